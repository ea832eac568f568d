/*
 * Builds the serving cell page from a table of groups and fields and fills it from the decoder.
 * The layout gives each field one or more ids, and ServingCellModel delivers its values for the
 * form, so the ids are what ties the two together. The carrier grid and the neighbour list are
 * made by hand and put into two of the form's groups. Refresh runs one way: the decoder updates
 * the model, then the form, the grid and the list are redrawn from the model.
 */
#include "CServingCellPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "EMInfoDecoder.h"
#include "EmReportList.h"

namespace {
// Built once, on the first call, and shared by later pages. Labels repeat between groups ("acs" is
// 1109 under "Channel description" and 1087 under "AMR information"), so a field is told apart by
// its id, not by its text. One label may carry several ids, as "threshold" does with 1110, 1111
// and 1112. The titles "Channel description" and "Measure report" are also looked up by the
// constructor and must stay the same in both places.
const std::vector<EmGroupLayout>& ServingLayout() {
    static const std::vector<EmGroupLayout> groups = {
        {"Cell selection", 0, {{"crh", {1041}}, {"ms_txpwr", {1042}}, {"rxlev_access_min", {1043}}}, 3},
        {"Channel description",
         0,
         {{"channel_type", {1044}},
          {"hopping_flag", {1045}},
          {"hsn", {1049}},
          {"tn", {1046}},
          {"maio", {1047}},
          {"num_of_carriers", {1048}},
          {"tsc", {1050}},
          {"is_BCCH_arfcn_valid", {1091}},
          {"BCCH_arfcn", {1092}},
          {"cipher_algo", {1093}},
          {"frame_number", {1098}},
          {"amr_valid", {1097}},
          {"nscb", {1105}},
          {"icmi", {1106}},
          {"start_codec_mode", {1107}},
          {"acs", {1109}},
          {"cmip", {1099}},
          {"mr_ver", {1102}},
          {"threshold", {1110, 1111, 1112}},
          {"hysteresis", {1113, 1114, 1115}},
          {"channel mode", {ServingCellModel::kChannelMode}, ServingCellModel::LongestChannelModeName()},
          {"IMEISV", {ServingCellModel::kImeisv}, "0000000000000000"}},
         2},
        {"Radio link counter",
         0,
         {{"max_value", {1058}}, {"current_value", {1059}}, {"dtx_ind", {1094}}, {"dtx_used", {1096}}, {"is_dsf", {1117}}},
         3},
        {"AMR information",
         0,
         {{"cmr", {1077}},
          {"cmc", {1088}},
          {"cmi_uplink", {1089}},
          {"cmi_downlink", {1090}},
          {"c_i", {1085}},
          {"icm", {1086}},
          {"acs", {1087}}},
         2},
        {"Network command", 0, {{"msg_type", {1075}}, {"rr_cause", {1746}}}, 2},
        {"MI information",
         0,
         {{"present", {1108}}, {"no_of_instance", {1124}}, {"emr_report", {1125}}, {"umts_parameter_exist", {1128}}},
         2},
        {"Band information", 0, {{"Supported Band", {1747}}, {"Current Band", {1748}}}, 2},
        {"Control channel description",
         1,
         {{"mscr", {1052}},
          {"att", {1055}},
          {"bs_ag_blks_res", {1057}},
          {"ccch_conf", {1053}},
          {"cbq2", {1065}},
          {"bs_pa_mfrms", {1067}},
          {"t3212", {1066}}},
         3},
        {"RACH control",
         1,
         {{"max_retrans", {1068}},
          {"tx_integer", {1070}},
          {"cba", {1069}},
          {"re", {1071}},
          {"acc_class", {1073, 1076}},
          {"CB_supported", {1116}}},
         3},
        {"Measure report",
         1,
         {{"rr_state", {1074}},
          {"serving _arfcn", {1072}},
          {"rxlev_full", {1743}},
          {"serving_bsic", {1084}},
          {"serv_gprs_supported", {1100}},
          {"rla_in_dbm", {1095}},
          {"c1_serv_cell", {1080}},
          {"num_of_carriers", {1078}},
          {"multiband_report", {1082}},
          {"gprs_pbcch_present", {1101}},
          {"ordered TX power", {1741}},
          {"nco", {1749}},
          {"c2_serv_cell", {1081}},
          {"c31", {1103}},
          {"c32", {1104}},
          {"is_serv_BCCH_rla_valid", {1122}},
          {"serv_BCCH_rla", {1123}},
          {"quality", {1126}},
          {"gprs_c31_c32_enable", {1118}},
          {"timing_advance", {1119}},
          {"rxqual_sub", {1120}},
          {"rxqual_full", {1121}},
          {"dl_dtx_used", {1764}},
          {"current TX power", {1765}}},
         2},
        {"Lai Information",
         1,
         {{"mcc", {1051, 1054, 1056}},
          {"mnc", {1060, 1061, 1062}},
          {"lac", {1063, 1064}},
          {"cell_id", {1079}},
          {"nmo", {1745}},
          {"rac", {1766}}},
         2},
        {"SI2Q information",
         1,
         {{"present", {1129}},
          {"no_of_instance", {1130}},
          {"emr_report", {1131}},
          {"pemr_report", {1132}},
          {"umts_parameter_exist", {1133}}},
         3},
    };
    return groups;
}

// The design size is what gives a page its scroll ranges; CTopPage sets none and its ranges stay
// 0.
EmPageOptions ServingOptions() {
    EmPageOptions o;
    o.templateWidth = 479;
    o.templateHeight = 560;
    o.rangeMargin = 20;
    return o;
}
} // namespace

// form_ is built inside Content(), which works because the EmPage base is complete before the
// members are initialised.
CServingCellPage::CServingCellPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, ServingOptions(), parent), form_(Content(), ServingLayout()) {
    setObjectName(QStringLiteral("CServingCellPage"));
    // The carrier grid under its label: 8 x 8, no fixed rows or columns.
    form_.AddToGroup(QStringLiteral("Channel description"), new QLabel(QStringLiteral("arfcn")));
    // Made without a parent; the group it is added to below takes it in.
    carrierGrid_ = MakeEmGrid(ServingCellModel::kCarrierGrid, 8, 8, 0, 0, nullptr);
    carrierGrid_->setMinimumHeight(150);
    form_.AddToGroup(QStringLiteral("Channel description"), carrierGrid_, 1);
    // The neighbour list: 32 rows whose first cells read "[%2d]".
    neighbourList_ = new QTableWidget(ServingCellModel::kNeighbourRows, ServingCellModel::kNeighbourColumns);
    neighbourList_->setObjectName(QStringLiteral("list%1").arg(ServingCellModel::kNeighbourList));
    // The cells show decoded values, so the user cannot type into them.
    neighbourList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    neighbourList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    neighbourList_->verticalHeader()->hide();
    // The vertical header is hidden but still sets the row height. At 16 pixels the 32 rows need
    // 512, well over the minimum height of 140 set below, so a small page shows part of the list
    // and scrolls the rest.
    neighbourList_->verticalHeader()->setDefaultSectionSize(16);
    neighbourList_->setHorizontalHeaderLabels({"Index", "nc_arfcn", "nc_info_status", "nc_bsic"});
    KeepEmListTitlesWhole(neighbourList_);
    // One width per column: the loop reads widths[c] up to kNeighbourColumns, so a new column
    // needs an entry here and a title above, or the read runs past the array.
    const int widths[] = {50, 60, 80, 50};
    for (int c = 0; c < ServingCellModel::kNeighbourColumns; ++c)
        neighbourList_->setColumnWidth(c, widths[c]);
    // QTableWidget returns null for the item of a cell that was never set, so every cell gets an
    // empty item before any text is applied.
    for (int r = 0; r < ServingCellModel::kNeighbourRows; ++r)
        for (int c = 0; c < ServingCellModel::kNeighbourColumns; ++c)
            neighbourList_->setItem(r, c, new QTableWidgetItem);
    neighbourList_->setMinimumHeight(140);
    form_.AddToGroup(QStringLiteral("Measure report"), neighbourList_, 1);
    // Shows the rows of the still unfed model, so the list has its index texts before the first
    // Refresh.
    ApplyEmGrid(neighbourList_, model_.Neighbours());
    FinishSetUp();
}

// Without a decoder the page keeps what it last showed. The model has to be refreshed first, since
// the three steps after it read nothing but the model.
void CServingCellPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    form_.Apply(model_.Values());
    ApplyEmGrid(carrierGrid_, model_.Carriers());
    ApplyEmGrid(neighbourList_, model_.Neighbours());
}
