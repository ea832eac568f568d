/*
 * Shows call and mobility state as a form of labelled read-only boxes with two PLMN grids below
 * its last group. A static table describes the form, EmForm builds the boxes from it, and the
 * constructor then adds the grids. Each Refresh updates the model once and copies its values to
 * the form and both grids, so all of them show the same reading.
 */
#include "COthersPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "EMInfoDecoder.h"
#include "TargetCapability.h"

namespace {
// Each row pairs a label with the ids of its boxes, so "tmsi" has four boxes and "loc" has two.
// The constructor finds "MMRR information", "Access class" and "PPAC Info" by their titles, so a
// title changed here must be changed there too. The table is static, so the returned reference
// stays valid after the call.
const std::vector<EmGroupLayout>& OthersLayout() {
    static const std::vector<EmGroupLayout> groups = {
        {"MM information",
         0,
         {{"ID used in last location update", {1059}},
          {"T3212 value", {1058}},
          {"T3212 timer", {1591}},
          {"T3212 start time", {1592}},
          {"att_flag", {1067}},
          {"registered_lai (rac)", {1082}},
          {"mm_cause", {1088}},
          {"tmsi", {1089, 1095, 1096, 1097}},
          {"mcc", {1053, 1070, 1071}},
          {"mnc", {1072, 1073, 1074}},
          {"loc", {1075, 1076}}},
         1},
        {"Access class", 0, {{"Common:", {1062}}, {"CS common:", {1063}}, {"PS common:", {1064}}}, 1},
        {"PPAC Info", 0, {{"Paging:", {1065}}, {"Registration:", {1066}}, {"", {1068}}}, 1},
        {"CC channel", 1, {{"cause", {1051}}, {"channel_mode", {1093}}, {"channel_type", {1052}}}, 1},
        {"CC call",
         1,
         {{"call_id", {1055}},
          {"ti", {1054}},
          {"pi", {1094}},
          {"state", {1056}},
          {"cause", {1057}},
          {"cause_location", {1060}},
          {"aux_state", {1061}}},
         2},
        {"MMRR information",
         1,
         {{"is_higher_pri_plmn_srch", {1077}},
          {"hp_timeout_timer", {1078}},
          {"hp_count_down_timer", {1099}},
          {"rplmn", {1079, 1080, 1081, 1084, 1085, 1086}}},
         1},
    };
    return groups;
}

EmPageOptions OthersOptions() {
    EmPageOptions o;
    o.templateWidth = 420;
    o.templateHeight = 330;
    return o;
}

// Handed to the form as the maker of its boxes. The text can still be selected and copied, but not
// edited.
QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}
} // namespace

// A tdd pointer overrides the target feature, and its value is read once here. The EmPage base is
// constructed before the members, so Content() can be used to set up form_.
COthersPage::COthersPage(int pageKind, QWidget* parent, const bool* tdd, OthersModel::Clock clock)
    : EmPage(pageKind, OthersOptions(), parent),
      model_(tdd ? *tdd : TargetCapability::Global().IsSupported(TargetCapability::kDbForTdd), std::move(clock)),
      form_(Content(), OthersLayout(), ReadOnlyEdit) {
    setObjectName(QStringLiteral("COthersPage"));
    const QString group = QStringLiteral("MMRR information");
    form_.AddToGroup(group, new QLabel(QStringLiteral("eq_plmn")));
    eqPlmn_ = MakeEmGrid(OthersModel::kEqPlmnGrid, 5, 6, 0, 0, nullptr);
    // The 5 equals the grid's number of rows, as the 4 does for the forbidden list below.
    form_.AddToGroup(group, eqPlmn_, 5);
    form_.AddToGroup(group, new QLabel(QStringLiteral("forbid_plmn")));
    forbidPlmn_ = MakeEmGrid(OthersModel::kForbidPlmnGrid, 4, 6, 0, 0, nullptr);
    form_.AddToGroup(group, forbidPlmn_, 4);
    // The groups are hidden, not taken out of the form, so one layout table serves both kinds of
    // target.
    if (model_.Tdd()) {
        form_.Group(QStringLiteral("Access class"))->hide();
        form_.Group(QStringLiteral("PPAC Info"))->hide();
    }
    FinishSetUp();
}

void COthersPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    form_.Apply(model_.Values());
    ApplyEmGrid(eqPlmn_, model_.EqPlmn());
    ApplyEmGrid(forbidPlmn_, model_.ForbidPlmn());
}
