/*
 * Formats the GSM serving cell's state into numbered fields, a carrier grid and a neighbour grid.
 * A refresh copies ten groups in one decoder callback, then writes the fields from that copy,
 * section by section. The AMR fields are handled apart, because they depend on a validity flag and
 * on a codec list built from a bit mask. The code-to-name lookups are static and need no model.
 */
#include "ServingCellModel.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

using namespace EmFormat;

// Column 0 gets its labels only here, as Show starts at column 1. The width of two gives "[ 0]" to
// "[31]", four characters and the terminator, which fits the buffer.
ServingCellModel::ServingCellModel() {
    for (int row = 0; row < kNeighbourRows; ++row) {
        char index[8];
        std::snprintf(index, sizeof index, "[%2d]", row);
        neighbours_.SetCell(row, 0, index);
    }
}

// The code is the index: 0 is "Assignment Command", 8 is "Channel Mode Modify", and anything from
// 9 up gives an empty text.
const char* ServingCellModel::MessageName(uint32_t msgType) {
    static const char* const names[] = {"Assignment Command",     "Channel Release",         "Additional Assignment",
                                        "Classmark Enquiry",      "Ciphering Mode Command",  "Configure Change Command",
                                        "Handover Command",       "Frequency Redefinition",  "Channel Mode Modify"};
    return msgType < std::size(names) ? names[msgType] : "";
}

namespace {
// Mode values are sparse, running from 0 to 255 with wide gaps, so each name carries its value
// instead of relying on its position.
struct ChannelModeEntry {
    uint32_t value;
    const char* name;
};
const ChannelModeEntry kChannelModeNames[] = {
    {0, "SIGNALLING_ONLY"},
    {1, "SPEECH_FULL_OR_HALF_VER_1"},
    {3, "DATA_12_0_RADIO_INTF_RATE"},
    {11, "DATA_06_0_RADIO_INTF_RATE"},
    {15, "DATA_14_5_RADIO_INTF_RATE"},
    {19, "DATA_03_6_RADIO_INTF_RATE"},
    {33, "SPEECH_FULL_OR_HALF_VER_2"},
    {39, "DATA_43_5_RADIO_INTF_RATE"},
    {65, "SPEECH_FULL_OR_HALF_VER_3"},
    {67, "DATA_29_0_RADIO_INTF_RATE"},
    {97, "DATA_43_5_DL_PLUS_14_5_UL"},
    {98, "DATA_29_0_DL_PLUS_14_5_UL"},
    {99, "DATA_32_0_RADIO_INTF_RATE"},
    {100, "DATA_43_5_DL_PLUS_29_0_UL"},
    {101, "DATA_14_5_DL_PLUS_29_0_UL"},
    {102, "DATA_29_0_DL_PLUS_43_5_UL"},
    {103, "DATA_14_5_DL_PLUS_43_5_UL"},
    {112, "UMTS_RAB_SPEECH"},
    {129, "SPEECH_FULL_OR_HALF_VER_4"},
    {130, "SPEECH_FULL_OR_HALF_VER_5"},
    {193, "SPEECH_FULL_OR_HALF_VER_1_VAMOS"},
    {194, "SPEECH_FULL_OR_HALF_VER_2_VAMOS"},
    {195, "SPEECH_FULL_OR_HALF_VER_3_VAMOS"},
    {197, "SPEECH_FULL_OR_HALF_VER_5_VAMOS"},
    {255, "CH_MODE_NONE"},
};
} // namespace

// A linear search, so the table's order does not matter. A value without an entry, such as 2,
// gives an empty text and not a null pointer.
const char* ServingCellModel::ChannelModeName(uint32_t channelMode) {
    for (const ChannelModeEntry& e : kChannelModeNames)
        if (e.value == channelMode)
            return e.name;
    return "";
}

// Measures the table itself, so the answer follows when names are added. The strict comparison
// keeps the first of equally long names: four VAMOS entries have 31 characters, and the one for
// 193 is returned.
const char* ServingCellModel::LongestChannelModeName() {
    const char* longest = "";
    for (const ChannelModeEntry& e : kChannelModeNames)
        if (std::strlen(e.name) > std::strlen(longest))
            longest = e.name;
    return longest;
}

// Bits 0 to 13 have names, full-rate (AFS) codecs first and then half-rate (AHS), each from the
// highest rate down. Bits 14 and 15 give "not used"; anything outside 0 to 15 gives an empty text.
const char* ServingCellModel::CodecName(int bit) {
    static const char* const names[] = {"AFS1220", "AFS1020", "AFS795", "AFS740", "AFS670", "AFS590", "AFS515",
                                        "AFS475",  "AHS795",  "AHS740", "AHS670", "AHS590", "AHS515", "AHS475"};
    if (bit < 0 || bit > 15)
        return "";
    return bit < static_cast<int>(std::size(names)) ? names[bit] : "not used";
}

// One callback takes all ten groups, so they are not gathered over several separate calls. The
// copy is returned by value and stays usable after the callback ends.
ServingCellModel::Groups ServingCellModel::Copy(const EMInfoDecoder& decoder) {
    Groups g;
    decoder.WithGroups([&g](const EmValueGroups& v) {
        g.cellSelect = v.rrCellSelectPara;
        g.channel = v.rrChannelDescr;
        g.ctrlChannel = v.rrCtrlChannelDescr;
        g.rach = v.rrRachCtrlPara;
        g.lai = v.rrLai;
        g.radioLink = v.rrRadioLinkCounter;
        g.controlMsg = v.rrControlMsg;
        g.mi = v.rrMi;
        g.si2q = v.rrSi2q;
        g.measurement = v.rrMeasurementReport;
    });
    return g;
}

void ServingCellModel::Refresh(const EMInfoDecoder& decoder) {
    Show(Copy(decoder), decoder.Database());
}

void ServingCellModel::Show(const Groups& g, const TargetTypeDB* database) {
    EmFormValues& v = values_;
    // Cell selection.
    v.Set(1041, Unsigned(g.cellSelect.crh));
    v.Set(1042, Unsigned(g.cellSelect.ms_txpwr));
    v.Set(1043, Unsigned(g.cellSelect.rxlev_access_min));

    // Channel description.
    const RrEmChannelDescrInfo& c = g.channel;
    // Only this field uses the database; the channel mode below is named from the fixed table in
    // this code.
    v.Set(kChannelType, EnumText(database, "channel_type_enum", c.channel_type));
    v.Set(1045, Unsigned(c.hopping_flag));
    v.Set(1049, Unsigned(c.hsn));
    v.Set(1047, Unsigned(c.maio));
    v.Set(1048, Unsigned(c.num_of_carriers));
    v.Set(1046, Unsigned(c.tn));
    v.Set(1050, Unsigned(c.tsc));
    v.Set(1091, TrueFalse(c.is_BCCH_arfcn_valid));
    v.Set(1092, Unsigned(c.BCCH_arfcn));
    v.Set(1093, Unsigned(c.cipher_algo));
    v.Set(1097, TrueFalse(c.amr_valid));
    v.Set(1098, Unsigned(c.frame_number));
    v.Set(1099, Unsigned(c.cmip));
    v.Set(1102, Unsigned(c.mr_ver));
    v.Set(1105, Unsigned(c.nscb));
    v.Set(1106, Unsigned(c.icmi));
    v.Set(1107, Unsigned(c.start_codec_mode));
    v.Set(kAcs, Binary8(c.acs));
    // Two runs of three ids lie side by side: thresholds take 1110 to 1112 and hysteresis values
    // 1113 to 1115.
    for (int i = 0; i < 3; ++i) {
        v.Set(1110 + i, Unsigned(c.threshold[static_cast<size_t>(i)]));
        v.Set(1113 + i, Unsigned(c.hysteresis[static_cast<size_t>(i)]));
    }
    v.Set(kChannelMode, ChannelModeName(c.channel_mode));
    std::string imeisv;
    // The digits are stored as numbers, not characters. Without std::to_string, a 7 would be
    // appended as the control character with code 7 instead of the text "7".
    for (uint8_t digit : c.imeisv_digit)
        imeisv += std::to_string(digit);
    v.Set(kImeisv, imeisv);
    // The 64 entries fill an 8 x 8 grid row by row: entry 19 lands in row 2, column 3. All are
    // written, whatever num_of_carriers says.
    for (int i = 0; i < 64; ++i)
        carriers_.SetCell(i / 8, i % 8, std::to_string(c.arfcn[static_cast<size_t>(i)]));

    // Control channel description.
    const RrEmCtrlChannelDescrInfo& cc = g.ctrlChannel;
    v.Set(1052, Unsigned(cc.mscr));
    v.Set(1055, Unsigned(cc.att));
    v.Set(1057, Unsigned(cc.bs_ag_blks_res));
    v.Set(1053, Unsigned(cc.ccch_conf));
    v.Set(1065, Unsigned(cc.cbq2));
    v.Set(1067, Unsigned(cc.bs_pa_mfrms));
    v.Set(1066, Unsigned(cc.t3212));

    // RACH control.
    v.Set(1068, Unsigned(g.rach.max_retrans));
    v.Set(1070, Unsigned(g.rach.tx_integer));
    v.Set(1069, Unsigned(g.rach.cba));
    v.Set(1071, Unsigned(g.rach.re));
    v.Set(1073, Unsigned(g.rach.acc_class[0]));
    v.Set(1076, Unsigned(g.rach.acc_class[1]));
    v.Set(1116, TrueFalse(g.rach.CB_supported));

    // Lai information.
    const RrEmLaiInfo& lai = g.lai;
    // The digits go to separate fields, and the ids jump (1051, 1054, 1056), so this is not a loop
    // over consecutive ids.
    v.Set(1051, Unsigned(lai.mcc[0]));
    v.Set(1054, Unsigned(lai.mcc[1]));
    v.Set(1056, Unsigned(lai.mcc[2]));
    v.Set(1060, Unsigned(lai.mnc[0]));
    v.Set(1061, Unsigned(lai.mnc[1]));
    v.Set(1062, Unsigned(lai.mnc[2]));
    v.Set(1063, Unsigned(lai.lac[0]));
    v.Set(1064, Unsigned(lai.lac[1]));
    v.Set(1079, Unsigned(lai.cell_id));
    v.Set(1745, Unsigned(lai.nmo));
    v.Set(1766, Unsigned(lai.rac));

    // Radio link counter.
    v.Set(1058, Unsigned(g.radioLink.max_value));
    v.Set(1059, Unsigned(g.radioLink.current_value));
    v.Set(1094, Unsigned(g.radioLink.dtx_ind));
    v.Set(1096, Unsigned(g.radioLink.dtx_used));
    v.Set(1117, TrueFalse(g.radioLink.is_dsf));

    // Measure report.
    const RrEmMeasurementReportInfo& m = g.measurement;
    v.Set(1074, Unsigned(m.rr_state));
    v.Set(kServingArfcn, Arfcn(m.serving_arfcn, m.serving_current_band == 4));
    v.Set(1743, Signed(m.serv_rla_full_value_in_quater_dbm));
    v.Set(1084, Unsigned(m.serving_bsic));
    v.Set(1100, Unsigned(m.serv_gprs_supported));
    // Integer division truncates toward zero, so 3 is subtracted first to round a negative level
    // down: -101 quarters give -104 / 4 = -26, and -100 give -103 / 4 = -25.
    v.Set(kRlaInDbm, Signed((m.serv_rla_in_quarter_dbm - 3) / 4));
    v.Set(kC1ServCell, Signed(Quarter(m.c1_serv_cell)));
    v.Set(1078, Unsigned(m.num_of_carriers));
    v.Set(1082, Unsigned(m.multiband_report));
    v.Set(1101, Unsigned(m.gprs_pbcch_present));
    v.Set(1741, Signed(m.tx_power_level));
    v.Set(1749, Unsigned(m.nco));
    // There is one value, c2_serv_cell, for two fields: it shows as C32 when the flag is set and
    // as C2 otherwise. Each branch also empties the fields it does not use, or a change of the
    // flag would leave the previous reading on screen.
    if (m.gprs_c31_c32_enable) {
        v.Set(kC2ServCell, "");
        v.Set(kC31, Signed(Quarter(m.c31_serv_cell)));
        v.Set(kC32, Signed(Quarter(m.c2_serv_cell)));
    } else {
        v.Set(kC2ServCell, Signed(Quarter(m.c2_serv_cell)));
        v.Set(kC31, "");
        v.Set(kC32, "");
    }
    v.Set(1122, TrueFalse(m.is_serv_BCCH_rla_valid));
    v.Set(1123, Signed(m.serv_BCCH_rla_in_dedi_state));
    v.Set(1126, Unsigned(m.quality));
    v.Set(1118, TrueFalse(m.gprs_c31_c32_enable));
    v.Set(1119, Unsigned(m.timing_advance));
    v.Set(1120, Unsigned(m.rxqual_sub));
    v.Set(1121, Unsigned(m.rxqual_full));
    v.Set(1764, TrueFalse(m.dl_dtx_used));
    v.Set(1765, Signed(m.using_tx_power_in_dbm));
    // All 32 rows, whatever num_of_carriers says.
    for (int row = 0; row < kNeighbourRows; ++row) {
        const auto i = static_cast<size_t>(row);
        // These are raw numbers. The status is printed as it is and does not blank the bsic,
        // unlike in the neighbour page's grid, which hides it by a status bit.
        neighbours_.SetCell(row, 1, Unsigned(m.nc_arfcn[i]));
        neighbours_.SetCell(row, 2, Unsigned(m.nc_info_status[i]));
        neighbours_.SetCell(row, 3, Unsigned(m.nc_bsic[i]));
    }

    // Network command.
    v.Set(kMsgType, MessageName(g.controlMsg.msg_type));
    v.Set(1746, Unsigned(g.controlMsg.rr_cause));

    // Uses the same measurement copy, so the AMR fields belong to the same report as the values
    // above.
    ShowAmr(m);

    // MI and SI2Q information.
    v.Set(1108, TrueFalse(g.mi.present));
    v.Set(1124, Unsigned(g.mi.no_of_instance));
    v.Set(1125, TrueFalse(g.mi.emr_report));
    v.Set(1128, TrueFalse(g.mi.umts_parameter_exist));
    v.Set(1129, TrueFalse(g.si2q.present));
    v.Set(1130, Unsigned(g.si2q.no_of_instance));
    v.Set(1131, TrueFalse(g.si2q.emr_report));
    v.Set(1132, TrueFalse(g.si2q.pemr_report));
    v.Set(1133, TrueFalse(g.si2q.umts_parameter_exist));

    // Band information.
    v.Set(kSupportedBand, Binary8(lai.supported_Band));
    v.Set(1748, Unsigned(m.serving_current_band));
}

// Resets the seven AMR boxes, then builds the codec list from acs and uses it to translate the
// four packed mode indexes. The list must be finished first, because the indexes count from its
// end.
void ServingCellModel::ShowAmr(const RrEmMeasurementReportInfo& m) {
    static const int boxes[] = {kAmrCmr, kAmrCmc, kAmrCmiUplink, kAmrCmiDownlink, kAmrCi, kAmrIcm, kAmrAcs};
    const bool valid = m.amr_info_valid == 1;
    // Every box gets an empty text first, since the steps below may skip some: icm can have no bit
    // set, and an index can lie beyond the list.
    for (int id : boxes)
        values_.SetOrDisable(id, valid, "");
    if (!valid)
        return;
    std::vector<const char*> active;
    std::string acs;
    for (int bit = 0; bit < 16; ++bit) {
        // Codecs are collected from the lowest bit up, so acs = 0x91 (bits 0, 4 and 7) gives
        // "AFS1220,AFS670,AFS475". Bits 14 and 15 count as entries too, under the name "not used".
        if (m.acs & (1u << bit)) {
            if (!active.empty())
                acs += ',';
            acs += CodecName(bit);
            active.push_back(CodecName(bit));
        }
        // With several bits set in icm, the highest one is written last and stays.
        if (m.icm & (1u << bit))
            values_.Set(kAmrIcm, CodecName(bit));
    }
    values_.Set(kAmrAcs, acs);
    // Index 0 names the last (highest-bit) codec of the list.
    const int n = static_cast<int>(active.size());
    const int shifts[] = {6, 4, 2, 0};
    const int targets[] = {kAmrCmr, kAmrCmc, kAmrCmiUplink, kAmrCmiDownlink};
    for (int k = 0; k < 4; ++k) {
        // Each index takes two bits, cmr on top and cmid at the bottom. With the three codecs of
        // acs = 0x91, the byte 0x1B holds 0, 1, 2 and 3: cmr shows AFS475, cmc AFS670 and the
        // uplink cmi AFS1220, while 3 is outside the list and leaves the downlink box empty.
        const int index = (m.cmr_cmc_cmiu_cmid >> shifts[k]) & 0x3;
        if (index < n)
            values_.Set(targets[k], active[static_cast<size_t>(n - 1 - index)]);
    }
    values_.Set(kAmrCi, Signed(m.c_i));
}
