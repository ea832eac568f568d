/*
 * Describes the TBF status form as data: a table of groups, whose rows pair a caption with the ids
 * of its value controls, and the page's template size. The constructor hands both to
 * EmTimeslotFormPage, then calls FinishSetUp() once the base exists. Nothing here reads BlkModel.
 */
#include "CBlkPage.h"

namespace {
// Captions repeat between groups, so the control id is what tells rows apart: "TBF status" is 1106
// for uplink and 1109 for downlink. The ids of a row need not be consecutive: tn_mean_bep_lev
// takes 1361 and then 1363 to 1369, since 1362 belongs to sign_var.
const std::vector<EmGroupLayout>& BlkLayout() {
    static const std::vector<EmGroupLayout> groups = {
        {"Uplink TBF",
         0,
         {{"TBF mode", {1108}},
          {"TBF status", {1106}},
          {"Rel cause", {1107}},
          {"RLC mode", {1193}},
          {"MAC mode", {1110}},
          {"number_rlc_octect", {1197}},
          {"tfi", {1207}},
          {"granularity", {1211}},
          {"usf", {1212}},
          {"tai", {1213}},
          {"tqi", {1214}},
          {"window_size", {1215}}},
         1},
        {"Downlink TBF",
         0,
         {{"TBF status", {1109}},
          {"Rel cause", {1112}},
          {"RLC mode", {1216}},
          {"MAC mode", {1113}},
          {"tfi", {1220}},
          {"tai", {1221}},
          {"window_size", {1222}},
          {"out_of_memory", {1217}}},
         1},
        {"Uplink",
         1,
         {{"coding_scheme", {1194}},
          {"cv", {1195}},
          {"tlli", {1196}},
          {"bsn1", {1198}},
          {"bsn2", {1199}},
          {"cps", {1200}},
          {"rsb", {1201}},
          {"spb", {1202}}},
         2},
        {"Downlink ",
         1,
         {{"c_value_in_rx_level", {1359}},
          {"rxqual", {1360}},
          {"sign_var", {1362}},
          {"coding_scheme", {1209}},
          {"fbi", {1210}},
          {"bsn1", {1203}},
          {"bsn2", {1204}},
          {"cps", {1205}},
          {"gmsk_mean_bep_lev", {1206}},
          {"8psk_mean_bep_lev", {1208}}},
         2},
        {"",
         1,
         {{"tn_mean_bep_lev", {1361, 1363, 1364, 1365, 1366, 1367, 1368, 1369}},
          {"tn_interference_lev", {1370, 1371, 1372, 1373, 1378, 1379, 1380, 1381}}},
         1},
        {"GPRS general information",
         1,
         {{"T3192", {1126}},
          {"T3168", {1127}},
          {"Radio priority", {1128}},
          {"gprs_support", {1129}},
          {"egprs_support", {1131}},
          {"sgsn_r", {1132}},
          {"pfc_support", {1133}},
          {"epcr_support", {1134}},
          {"bep_period", {1135}}},
         3},
    };
    return groups;
}

EmPageOptions BlkOptions() {
    EmPageOptions o;
    o.templateWidth = 520;
    o.templateHeight = 400;
    return o;
}

} // namespace

// The two titles repeat those of the first two groups of BlkLayout() letter for letter; keep them
// the same.
CBlkPage::CBlkPage(int pageKind, QWidget* parent)
    : EmTimeslotFormPage(pageKind, BlkOptions(), BlkLayout(), "Uplink TBF", "Downlink TBF", parent) {
    setObjectName(QStringLiteral("CBlkPage"));
    FinishSetUp();
}
