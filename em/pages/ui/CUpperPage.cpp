/*
 * Shows decoder values in a form of titled groups, plus a combo box that picks which NSAPI the
 * detail boxes describe. A static layout table ties each label to its box ids, and the form is
 * filled by applying the model's values to those ids. Refresh updates the model, brings the combo
 * box in line with the model's entries and selection, and then fills the form. A choice by the
 * user goes the other way: it is stored in the model first and then shown through the same
 * Refresh.
 */
#include "CUpperPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "EMInfoDecoder.h"

namespace {
using U = UpperModel;

// Asks the given function for the box id of each slot, from 0 up to kSlots - 1, so that one label
// can head a whole run of boxes in slot order.
std::vector<int> UpperSlots(int (*box)(int)) {
    std::vector<int> ids;
    for (int i = 0; i < U::kSlots; ++i)
        ids.push_back(box(i));
    return ids;
}

const std::vector<EmGroupLayout>& UpperLayout() {
    // Built once, on the first call, and shared by later pages through the reference. A field with
    // several ids, such as "SAPI Id" with 1585 and 1591, has one box for each SAPI.
    static const std::vector<EmGroupLayout> groups = {
        {"GMM information",
         0,
         {{"ID used in last gprs attach", {U::kAttachIdentity}},
          {"Ready timer", {U::kReadyTimer}},
          {"RAU timer", {U::kRauTimer}},
          {"MS state", {U::kMsState}},
          {"RAU timer status", {U::kRauStatus}},
          {"RAU timer start time", {U::kRauStart}}},
         2},
        {"LLC information (SAPI 1, SAPI 2)",
         1,
         {{"SAPI Id", {1585, 1591}},
          {"N201 UI", {1586, 1592}},
          {"N201 I", {1587, 1593}},
          {"kU", {1588, 1594}},
          {"kD", {1589, 1595}},
          {"RCS error", {1590, 1596}}},
         1},
        {"TCM information", 0, {{"NSAPI", UpperSlots(U::TcmNsapiBox)}, {"Data speed", UpperSlots(U::DataSpeedBox)}}, 1},
        {"SM information",
         0,
         {{"NSAPI", UpperSlots(U::SmNsapiBox)}, {"PDP context status", UpperSlots(U::SmStatusBox)}},
         1},
        {"NSAPI detailed information",
         1,
         {{"PDP context status", {U::kDetailStatus}},
          {"IPv4 addr", {U::kIpv4}},
          {"APN", {U::kApn}},
          {"Cause", {U::kCause}}},
         1},
        {"Negotiated QoS",
         1,
         {{"Delay class", {U::kDelayClass}},
          {"Reliability class", {U::kReliabilityClass}},
          {"Peak throughput", {U::kPeakThroughput}},
          {"Precedence class", {U::kPrecedenceClass}},
          {"Mean throughput", {U::kMeanThroughput}},
          {"Traffic class", {U::kTrafficClass}},
          {"Delivery order", {U::kDeliveryOrder}},
          {"Delivery of Err SDUs", {U::kDeliveryOfErrSdu}},
          {"Max SDU size", {U::kMaxSduSize}},
          {"Max bit rate UL", {U::kMaxBitRateUl}},
          {"Max bit rate DL", {U::kMaxBitRateDl}},
          {"Residual BER", {U::kResidualBer}},
          {"SDU error ratio", {U::kSduErrorRatio}},
          {"Transfer delay (ms)", {U::kTransferDelay}},
          {"Traffic Hndl priority", {U::kTrafficHndlPriority}},
          {"Gtd bit rate UL", {U::kGtdBitRateUl}},
          {"Gtd bit rate DL", {U::kGtdBitRateDl}},
          {"Signalling indication", {U::kSignallingIndication}},
          {"Source stat descriptor", {U::kSourceStatDescriptor}},
          {"Max bit rate DL(Ext)", {U::kMaxBitRateDlExt}},
          {"Gtd bit rate DL(Ext)", {U::kGtdBitRateDlExt}},
          {"Max bit rate UL(Ext)", {U::kMaxBitRateUlExt}},
          {"Gtd bit rate UL(Ext)", {U::kGtdBitRateUlExt}}},
         1},
    };
    return groups;
}

// Passed to the form as its edit factory, so the boxes it makes can be read and copied from but
// not typed in.
QLineEdit* UpperEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}
} // namespace

// The model gets the clock parameter, and clock_ keeps it as well because SetDatabase has to build
// a new model later.
CUpperPage::CUpperPage(int pageKind, QWidget* parent, EmClock clock)
    : EmPage(pageKind, EmPageOptionsOfSize(523, 607), parent),
      clock_(clock),
      model_(false, clock),
      form_(Content(), UpperLayout(), UpperEdit) {
    setObjectName(QStringLiteral("CUpperPage"));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("NSAPI")));
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("combo%1").arg(U::kNsapiCombo));
    h->addWidget(combo_, 1);
    // The group is found by its title, so this text must stay the same as the one in UpperLayout.
    form_.AddToGroup(QStringLiteral("NSAPI detailed information"), row);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so the
    // index changes made in Refresh do not call back into it.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        model_.Select(index);
        Refresh();
    });
    form_.Apply(model_.Values());
    FinishSetUp();
}

void CUpperPage::SetDatabase(const TargetTypeDB* database) {
    // Replaces the whole model, so the values and the selection gathered so far are dropped. The
    // form is applied at once to show the new model's state without waiting for a refresh.
    model_ = UpperModel(UpperModel::ReadableForm(database), clock_);
    form_.Apply(model_.Values());
}

void CUpperPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    // The combo box follows the model's entries, keeping the chosen NSAPI.
    QStringList items;
    for (const std::string& item : model_.ComboItems())
        items << QString::fromStdString(item);
    QStringList shown;
    for (int i = 0; i < combo_->count(); ++i)
        shown << combo_->itemText(i);
    // The list is rebuilt only when its texts differ, which leaves an open drop-down undisturbed
    // on the other refreshes. For example, one shown entry against two in the model leads to a
    // rebuild, while two equal lists are left alone.
    if (shown != items) {
        combo_->clear();
        combo_->addItems(items);
    }
    // Must follow the rebuild: filling an empty combo box selects entry 0, so if the model's
    // selection is 1 the index is moved from 0 to 1 here.
    if (combo_->currentIndex() != model_.Selection())
        combo_->setCurrentIndex(model_.Selection());
    form_.Apply(model_.Values());
    // Done after Apply so that a non-empty address has the last word in its box.
    if (!model_.Ipv4().empty())
        SetTextIfChanged(form_.Edit(U::kIpv4), model_.Ipv4());
}
