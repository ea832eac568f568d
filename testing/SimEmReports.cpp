/*
 * Produces a repeating stream of simulated engineering-mode reports for the kinds a target's type
 * database knows, with field values computed from the report number. A static table gives a kind
 * its structure and a movement rule per field; the constructor filters that table against the
 * database into two parallel lists, kinds_ and items_. Report takes the remainder of n by the
 * number of kinds as the kind and the quotient as the round, sets the fields through the shared
 * builder_, then wraps the bytes. Item returns the enum value for the same n. Both test ready_
 * first, because the lists can be empty.
 */
#include "SimEmReports.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <numbers>
#include <stdexcept>

#include "EmReportBuilder.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace {
// How a field moves from round to round (one round: every kind once).
enum class SimValueRule {
    // The value also depends on the field's place, so counters of one report differ: in round 0
    // the first three fields of a kind get 1, 4 and 7.
    Counter, // grows by one a round (offset by the field's place)
    Fixed,   // stays centre: cell identities, so that labels keep their curve
    // The range is closed at both ends: centre 8 with swing 8 stays within 0 to 16, which suits a
    // count of bad blocks out of 100.
    Level,   // swings slowly around centre by up to swing, like a radio level
    // Here swing is the number of different values, not a distance: centre 1 with swing 3 gives 1,
    // 2 and 3. The field's place shifts the starting point.
    Cycle,   // steps through centre .. centre + swing - 1, one step a round
    // Uses neither centre nor swing, and gives the same characters in every round.
    Text,    // the characters of text from path[0] on (the rest of the array stays 0)
};
// Implicit on purpose, so that a bare string in a kind's list becomes a Counter field. Braces
// matter: two strings side by side in the list are two counters, while the same two in braces of
// their own are one Text field.
struct SimField {
    SimField(const char* p) : path(p) {} // NOLINT(google-explicit-constructor): the counters' lists
    // Leaving out s gives a swing of 0, which is right for Fixed. Level and Cycle accept it too,
    // but then stay at centre.
    SimField(const char* p, SimValueRule r, int64_t c, int64_t s = 0) : path(p), rule(r), centre(c), swing(s) {}
    // The way to make a Text field: it sets rule and text together, and SimSetField reads text
    // without testing it for null.
    SimField(const char* p, const char* t) : path(p), rule(SimValueRule::Text), text(t) {}
    // Not owned, like text below. The tables pass string literals, which live as long as the
    // program.
    const char* path; // a text's array without its index
    SimValueRule rule = SimValueRule::Counter;
    // In the unit of the report's own field, so a 3G level is already multiplied by kSimDb and a
    // 2G level by kSimQuarterDbm.
    int64_t centre = 0;
    // Level reads it as the largest distance from centre, Cycle as the number of steps; the other
    // rules ignore it.
    int64_t swing = 0;
    const char* text = nullptr;
};
// A kind, its report structure and the fields it moves.
struct SimKind {
    // The enumerator's name in "em_info_enum". It is the key for every lookup here, and a search
    // stops at the first match, so a second entry of the same name in the table would not be
    // reached.
    const char* kind;
    // Null for a kind that is a single raw value; Report then leaves the builder's structure out
    // and fills four bytes itself.
    const char* structName;
    // The order counts: a field's index is the step given to SimSetField, so inserting a field in
    // the middle shifts the Counter and Cycle values of those after it. Adding at the end leaves
    // the others as they were.
    std::vector<SimField> fields;
};

// Radio levels in the reports' encodings: 3G levels in 1/4096 dB, 2G levels
// in quarter dBm.
constexpr int64_t kSimDb = 4096;
// For example, the serving cell's -70 dBm is stored as -280 and its swing of 12 dB as 48, so the
// field moves between -328 and -232, or -82 and -58 dBm.
constexpr int64_t kSimQuarterDbm = 4;
// Short names that keep the field tables below readable.
constexpr SimValueRule kFixed = SimValueRule::Fixed;
constexpr SimValueRule kLevel = SimValueRule::Level;
constexpr SimValueRule kCycle = SimValueRule::Cycle;
// The camped 3G cell and a monitored neighbour.
constexpr int64_t kSimUarfcn = 10700;
// Used by each report that names the camped 3G cell, so that they agree on its identity. A literal
// in one entry would split the cell in two for a reader that matches cells by frequency and code.
constexpr int64_t kSimServingPsc = 33;
// Shares kSimUarfcn with the serving cell, so the scrambling code alone tells the two apart.
constexpr int64_t kSimNeighbourPsc = 120;

// A level of round: two slow sines (periods of about 40 and 13 rounds),
// never leaving centre +- swing. The phase follows centre and swing, so that
// one cell's level reported by two kinds (the serving cell's RSCP and the
// active set's) is the same wave.
int64_t SimLevel(const SimField& f, int64_t round) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    // The remainder by 628 is a phase in hundredths of a radian, just under a full turn. It takes
    // the sign of the sum, so a negative centre can give a negative phase, which a sine accepts.
    // For centre -85 dB and swing 22 dB the sum is -1265664, the remainder -244 and the phase
    // -2.44. Changing centre or swing in one table entry alone therefore moves that curve away
    // from its twin in another report.
    const auto phase = static_cast<double>((f.centre * 7 + f.swing * 13) % 628) / 100.0;
    const double a = kTwoPi * static_cast<double>(round) / 40.0 + phase;
    // Doubling the phase keeps the two sines from starting together in the same way for each
    // field. With periods of 40 and 13 the pair repeats after 520 rounds.
    const double b = kTwoPi * static_cast<double>(round) / 13.0 + 2.0 * phase;
    // The weights add up to 1, so wave stays within -1 and 1. This is what keeps the level inside
    // centre +- swing; other weights must keep that sum.
    const double wave = 0.75 * std::sin(a) + 0.25 * std::sin(b);
    // Rounds to the nearest integer, halves away from zero. With centre 8 and swing 8 the phase is
    // 1.6; round 0 gives a wave of about 0.735, so 5.88 rounds to 6 and the level is 14.
    return f.centre + std::llround(static_cast<double>(f.swing) * wave);
}

// Writes field's value of round (step: the field's place in its kind).
void SimSetField(EmReportBuilder& b, const SimField& field, int64_t round, int64_t step) {
    // Set may throw std::invalid_argument for a path the structure lacks. It is not caught here,
    // because Report decides what a missing field means.
    switch (field.rule) {
    case SimValueRule::Counter:
        // The 1 keeps a counter from being 0 in round 0, and the factor 3 spreads neighbouring
        // fields. At step 2, round 0 gives 7 and round 5 gives 12.
        b.Set(field.path, round + 3 * step + 1);
        break;
    case SimValueRule::Fixed:
        b.Set(field.path, field.centre);
        break;
    case SimValueRule::Level:
        b.Set(field.path, SimLevel(field, round));
        break;
    case SimValueRule::Cycle:
        // Adding step staggers equal cycles: the four reconfig_info fields (steps 0 to 3, swing 8)
        // read 0, 1, 2, 3 in round 0 and 6, 7, 0, 1 in round 6. The lower bound of 1 avoids a
        // division by zero for a swing of 0, and the value then stays at centre.
        b.Set(field.path, field.centre + (round + step) % std::max<int64_t>(field.swing, 1));
        break;
    case SimValueRule::Text:
        // Writes one element per character and stops before the terminator: "mms" sets path[0] to
        // path[2]. If Set throws on the way, the characters before it have already been set.
        for (size_t k = 0; field.text[k]; ++k)
            b.Set(std::string(field.path) + "[" + std::to_string(k) + "]", field.text[k]);
        break;
    }
}

// The order of the table is the order of the reports, less the kinds the constructor drops. Values
// that belong together must be changed together: a count such as num_cells with the number of list
// entries filled, the nsapi of a PDP context with the one in the TCM report, and a cell's centre
// and swing wherever its level appears. The table is built on the first call and stays unchanged
// until the program ends, so pointers to its entries remain valid.
const std::vector<SimKind>& SimKinds() {
    // 2G, 3G, GPRS and video-telephony reports take turns, so that a short
    // capture sees every family. A kind without a structure is a raw single
    // value (four bytes).
    static const std::vector<SimKind> kinds = {
        {"RR_EM_LAI_INFO", "rr_em_lai_info_struct", {"mcc[0]", "mnc[1]", "lac[1]", "cell_id", "rac"}},
        // The 2G serving cell and six neighbours: their received levels
        // (about -70 and -80 to -95 dBm) fill the received-level history.
        {"RR_EM_MEASUREMENT_REPORT_INFO",
         "rr_em_measurement_report_info_struct",
         {{"serving_arfcn", kFixed, 62},
          {"serving_bsic", kFixed, 21},
          {"serv_rla_in_quarter_dbm", kLevel, -70 * kSimQuarterDbm, 12 * kSimQuarterDbm},
          {"num_of_carriers", kFixed, 6},
          {"nc_arfcn[0]", kFixed, 20},
          {"nc_arfcn[1]", kFixed, 35},
          {"nc_arfcn[2]", kFixed, 48},
          {"nc_arfcn[3]", kFixed, 71},
          {"nc_arfcn[4]", kFixed, 90},
          {"nc_arfcn[5]", kFixed, 112},
          {"rla_in_quarter_dbm[0]", kLevel, -80 * kSimQuarterDbm, 10 * kSimQuarterDbm},
          {"rla_in_quarter_dbm[1]", kLevel, -84 * kSimQuarterDbm, 10 * kSimQuarterDbm},
          {"rla_in_quarter_dbm[2]", kLevel, -87 * kSimQuarterDbm, 10 * kSimQuarterDbm},
          {"rla_in_quarter_dbm[3]", kLevel, -90 * kSimQuarterDbm, 10 * kSimQuarterDbm},
          {"rla_in_quarter_dbm[4]", kLevel, -93 * kSimQuarterDbm, 8 * kSimQuarterDbm},
          {"rla_in_quarter_dbm[5]", kLevel, -96 * kSimQuarterDbm, 8 * kSimQuarterDbm}}},
        {"CSCE_EM_SERV_CELL_IND_STRUCT_INFO",
         "csce_em_serv_cell_s_status_ind_struct",
         {{"serv_cell.cellidx", kFixed, 1},
          {"serv_cell.uarfcn_DL", kFixed, kSimUarfcn},
          {"serv_cell.psc", kFixed, kSimServingPsc},
          {"serv_cell.srxlev", kLevel, 20 * kSimDb, 8 * kSimDb},
          {"serv_cell.squal", kLevel, 12 * kSimDb, 4 * kSimDb},
          {"serv_cell.rscp", kLevel, -85 * kSimDb, 22 * kSimDb},
          {"serv_cell.ec_no", kLevel, -8 * kSimDb, 5 * kSimDb}}},
        {"RR_EM_BLK_INFO", "rr_em_blk_info_struct", {"ul_coding_scheme", "ul_bsn1", "dl_rxqual", "dl_bsn1"}},
        // A video call's media: the size fields are the streams' bit rates
        // (about 48 and 40 kbit/s of video, 12.2 kbit/s of audio, a little
        // control traffic), the frame counts grow.
        {"VT_EM_STATISTIC_INFO",
         "vt_em_statistic_info_struct",
         {"vt_DL_video_frame_num",
          {"vt_DL_video_frame_size", kLevel, 48000, 16000},
          "vt_DL_video_I_frame_num",
          "vt_DL_video_P_frame_num",
          "vt_DL_audio_frame_num",
          {"vt_DL_audio_frame_size", kLevel, 12200, 1200},
          "vt_UL_video_frame_num",
          {"vt_UL_video_frame_size", kLevel, 40000, 12000},
          {"vt_UL_video_drop_frame_num", kCycle, 0, 3},
          {"vt_UL_video_drop_frame_size", kLevel, 3000, 2000},
          "vt_UL_audio_frame_num",
          {"vt_UL_audio_frame_size", kLevel, 12200, 800},
          {"vt_UL_audio_drop_frame_size", kLevel, 1500, 1000},
          {"vt_UL_csr_size", kLevel, 2400, 1200},
          "vt_UL_csr_num",
          {"vt_DL_csr_size", kLevel, 2600, 1400},
          "vt_DL_csr_num",
          {"vt_csr_DL_Q_frame_num", kCycle, 0, 5},
          {"vt_MED_DL_Q_frame_num", kCycle, 2, 6}}},
        {"RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct",
         {"channel_type", "tn", "tsc", "num_of_carriers", "arfcn[0]", "arfcn[1]", "BCCH_arfcn", "frame_number"}},
        {"UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO",
         "csce_em_3g_general_status_ind_struct",
         {{"uas_3g_general_status.uarfcn_DL", kFixed, kSimUarfcn},
          {"uas_3g_general_status.psc", kFixed, kSimServingPsc},
          {"uas_3g_general_status.workingFreq", kFixed, kSimUarfcn}}},
        // Either TBF layout (the coding schemes only in the older one).
        {"RR_EM_TBF_INFO",
         "rr_em_tbf_status_struct",
         {{"ul_tbf_status", kCycle, 0, 3},
          {"ul_rel_cause", kCycle, 0, 5},
          {"ul_ts_allocation", kFixed, 0x0C},
          {"ul_rlc_mode", kFixed, 0},
          {"ul_mac_mode", kFixed, 1},
          {"ul_coding_scheme", kCycle, 0, 4},
          {"dl_tbf_status", kCycle, 0, 3},
          {"dl_rel_cause", kCycle, 0, 5},
          {"dl_ts_allocation", kFixed, 0x1E},
          {"dl_rlc_mode", kFixed, 0},
          {"dl_mac_mode", kFixed, 1},
          {"dl_coding_scheme", kCycle, 0, 4},
          {"number_rlc_octect", kLevel, 600, 400}}},
        {"VT_EM_CALL_STATE_INFO", nullptr, {}},
        {"RR_EM_CELL_SELECT_PARA_INFO", "rr_em_cell_select_para_info_struct", {"crh", "ms_txpwr", "rxlev_access_min"}},
        // The active-set cell (type 4) and a monitored one (type 0).
        {"MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO",
         "meme_em_info_umts_cell_status_struct",
         {{"num_cells", kFixed, 2},
          {"umts_cell_list[0].UARFCN", kFixed, kSimUarfcn},
          {"umts_cell_list[0].PSC", kFixed, kSimServingPsc},
          {"umts_cell_list[0].RSCP", kLevel, -85 * kSimDb, 22 * kSimDb},
          {"umts_cell_list[0].ECN0", kLevel, -8 * kSimDb, 5 * kSimDb},
          {"umts_cell_list[0].cell_type", kFixed, 4},
          {"umts_cell_list[1].UARFCN", kFixed, kSimUarfcn},
          {"umts_cell_list[1].PSC", kFixed, kSimNeighbourPsc},
          {"umts_cell_list[1].RSCP", kLevel, -97 * kSimDb, 10 * kSimDb},
          {"umts_cell_list[1].ECN0", kLevel, -14 * kSimDb, 4 * kSimDb},
          {"umts_cell_list[1].cell_type", kFixed, 0}}},
        {"RR_EM_GPRS_GENERAL_INFO", "rr_em_gprs_general_info_struct", {"t3192", "t3168", "gprs_support"}},
        {"VT_EM_INCOMING_VIDEO_CHANNEL_INFO", "vt_em_video_channel_info_struct", {"lcn", "max_sdu_size"}},
        {"MM_EM_INFO", "mm_em_info_struct", {"mm_state", "mcc[0]", "t3212_timer_value"}},
        {"CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO",
         "csce_em_s_satisfied_neigh_cell_s_status_ind_struct",
         {{"neigh_cell_count", kFixed, 1},
          {"neigh_cells[0].cellidx", kFixed, 2},
          {"neigh_cells[0].uarfcn_DL", kFixed, kSimUarfcn},
          {"neigh_cells[0].psc", kFixed, kSimNeighbourPsc},
          {"neigh_cells[0].rscp", kLevel, -97 * kSimDb, 10 * kSimDb},
          {"neigh_cells[0].ec_no", kLevel, -14 * kSimDb, 4 * kSimDb}}},
        {"GMM_EM_INFO", "gmm_em_info_struct", {"ready_timer", "rau_timer", "ms_state"}},
        {"VT_EM_INCOMING_XSRP_INFO", "vt_em_incoming_xSRP", {"sq"}},
        {"RR_EM_CTRL_CHANNEL_DESCR_INFO", "rr_em_ctrl_channel_descr_info_struct", {"mscr", "att", "t3212"}},
        // Two transport channels of 100 blocks a report: block error rates
        // of 0 to 16 and 0 to 6 percent.
        {"MEME_EM_3G_BLER_IND_STRUCT_INFO",
         "meme_em_periodic_bler_report_ind",
         {{"num_trch", kFixed, 2},
          {"TrCHBler[0].TrCHId", kFixed, 1},
          {"TrCHBler[0].TotalCRC", kFixed, 100},
          {"TrCHBler[0].BadCRC", kLevel, 8, 8},
          {"TrCHBler[1].TrCHId", kFixed, 2},
          {"TrCHBler[1].TotalCRC", kFixed, 100},
          {"TrCHBler[1].BadCRC", kLevel, 3, 3}}},
        {"LLC_EM_INFO", "llc_em_info_struct", {"sapi_info[0].sapi_id", "sapi_info[1].n201_ui"}},
        {"VT_EM_ROUND_TRIP_DELAY_INFO", nullptr, {}},
        {"RR_EM_RACH_CTRL_PARA_INFO", "rr_em_rach_ctrl_para_info_struct", {"max_retrans", "tx_integer"}},
        {"UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "ul2_em_ps_data_rate_status_ind_struct",
         {"rx_mac_data_rate", "rx_pdcp_data_rate", "tx_mac_data_rate", "tx_pdcp_data_rate"}},
        {"RR_EM_RADIO_LINK_COUNTER_INFO", "rr_em_radio_link_counter_info_struct", {"max_value", "current_value"}},
        {"UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", "ul2_em_adm_pool_status_ind_struct",
         {"dl_adm_pool_info.max_usage_kbytes", "ul_adm_pool_info[0].max_usage_kbytes"}},
        {"RR_EM_CONTROL_MSG_INFO", "rr_em_control_msg_info_struct", {"msg_type", "rr_cause"}},
        {"SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "slce_em_ps_data_rate_status_ind_struct",
         {"ps_number", "ps_data_status[0].RB_ID", "ps_data_status[0].DL_rate", "ps_data_status[0].UL_rate"}},
        {"RR_EM_SI2Q_INFO_STRUCT_INFO", "rr_em_si2q_info_struct", {"no_of_instance"}},
        {"RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", "rrm_em_ir_progress_status_ind_struct", {"rrm_state"}},
        {"RR_EM_MI_INFO_STRUCT_INFO", "rr_em_mi_info_struct", {"no_of_instance"}},
        {"CC_EM_CHANNEL_INFO", "cc_em_channel_info_struct", {"cause", "channel_type", "channel_mode"}},
        {"CC_EM_CALL_INFO", "cc_em_call_info_struct", {"call_id", "state", "cause"}},
        {"MMRR_EM_PLMN_INFO_STRUCT_INFO", "mmrr_plmn_info_struct", {"hp_timeout_timer", "rplmn[0]"}},
        // The GPRS NAS layer: two active PDP contexts (the data speed of
        // each in the TCM report).
        {"SM_EM_INFO",
         "sm_em_info_struct",
         {{"pdp[0].nsapi", kFixed, 5},
          {"pdp[0].pdp_context_status", kFixed, 1},
          {"pdp[0].ip[0]", kFixed, 10},
          {"pdp[0].ip[1]", kFixed, 64},
          {"pdp[0].ip[2]", kFixed, 12},
          {"pdp[0].ip[3]", kFixed, 7},
          {"pdp[0].apn", "internet"},
          {"pdp[0].human_readable_neg_traffic_class", kFixed, 3},
          {"pdp[0].human_readable_neg_max_sdu_size", kFixed, 1500},
          {"pdp[0].human_readable_neg_max_bitrate_up_lnk", kFixed, 384},
          {"pdp[0].human_readable_neg_max_bitrate_down_lnk", kFixed, 7200},
          {"pdp[0].human_readable_neg_transfer_delay", kFixed, 100},
          {"pdp[1].nsapi", kFixed, 6},
          {"pdp[1].pdp_context_status", kFixed, 1},
          {"pdp[1].ip[0]", kFixed, 10},
          {"pdp[1].ip[1]", kFixed, 64},
          {"pdp[1].ip[2]", kFixed, 12},
          {"pdp[1].ip[3]", kFixed, 8},
          {"pdp[1].apn", "mms"},
          {"pdp[1].human_readable_neg_traffic_class", kFixed, 2},
          {"pdp[1].human_readable_neg_max_bitrate_up_lnk", kFixed, 64},
          {"pdp[1].human_readable_neg_max_bitrate_down_lnk", kFixed, 384}}},
        {"TCM_EM_CONTEXT_INFO",
         "tcm_mmi_em_info_struct",
         {{"num_of_valid_entries", kFixed, 2},
          {"data_speed[0].nsapi", kFixed, 5},
          {"data_speed[0].data_speed_value", kLevel, 120, 100},
          {"data_speed[1].nsapi", kFixed, 6},
          {"data_speed[1].data_speed_value", kLevel, 20, 15}}},
        // The 3G measurement rules and the measurement events.
        {"CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO",
         "csce_em_meas_rule_status_ind_struct",
         {{"sx", kLevel, 14, 8},
          {"is_s_intra_search_valid", kFixed, 1},
          {"s_intra_search_value", kFixed, 12},
          {"is_s_inter_search_valid", kFixed, 1},
          {"s_inter_search_value", kFixed, 8},
          {"is_s_search_rat_valid", kFixed, 1},
          {"s_search_rat_value", kFixed, 4},
          {"is_s_limit_search_rat_valid", kFixed, 1},
          {"s_limit_search_rat_value", kFixed, 2},
          {"meas_tgt_cells", kCycle, 1, 7}}},
        {"MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO",
         "meme_em_info_event_type_1_parameter_struct",
         {{"num_event_info", kFixed, 2},
          {"em_event_info[0].MeasId", kFixed, 1},
          {"em_event_info[0].EventType", kFixed, 0},
          {"em_event_info[0].MeasQuantity", kFixed, 1},
          {"em_event_info[0].W", kFixed, 0},
          {"em_event_info[0].R", kFixed, 6},
          {"em_event_info[0].Hystersis", kFixed, 2},
          {"em_event_info[0].TimeToTrigger", kFixed, 320},
          {"em_event_info[1].MeasId", kFixed, 1},
          {"em_event_info[1].EventType", kFixed, 1},
          {"em_event_info[1].MeasQuantity", kFixed, 1},
          {"em_event_info[1].R", kFixed, 8},
          {"em_event_info[1].Hystersis", kFixed, 2},
          {"em_event_info[1].TimeToTrigger", kFixed, 640}}},
        {"MEME_EM_INFO_EVENT_TYPE_2_PARAMETER_STRUCT_INFO",
         "meme_em_info_event_type_2_parameter_struct",
         {{"num_event_info", kFixed, 1},
          {"em_event_info[0].MeasId", kFixed, 2},
          {"em_event_info[0].EventType", kFixed, 1},
          {"em_event_info[0].MeasQuantity", kFixed, 1},
          {"em_event_info[0].UsedT", kFixed, -100},
          {"em_event_info[0].nonUsedT", kFixed, -95},
          {"em_event_info[0].Hystersis", kFixed, 4},
          {"em_event_info[0].TimeToTrigger", kFixed, 640}}},
        {"MEME_EM_INFO_EVENT_TYPE_3_PARAMETER_STRUCT_INFO",
         "meme_em_info_event_type_3_parameter_struct",
         {{"num_event_info", kFixed, 1},
          {"em_event_info[0].MeasId", kFixed, 3},
          {"em_event_info[0].EventType", kFixed, 0},
          {"em_event_info[0].ThresholdOwnSystem", kFixed, -105},
          {"em_event_info[0].ThresholdOtherSystem", kFixed, -95},
          {"em_event_info[0].Hystersis", kFixed, 2},
          {"em_event_info[0].TimeToTrigger", kFixed, 320}}},
        {"MEME_EM_INFO_EVENT_TYPE_4_PARAMETER_STRUCT_INFO",
         "meme_em_info_event_type_4_parameter_struct",
         {{"num_event_info", kFixed, 1},
          {"em_event_info[0].MeasId", kFixed, 4},
          {"em_event_info[0].TrCHId", kFixed, 5},
          {"em_event_info[0].EventType", kFixed, 0},
          {"em_event_info[0].Threshold", kFixed, 8},
          {"em_event_info[0].TimeToTrigger", kFixed, 100},
          {"em_event_info[0].PendingTimeAfterTrigger", kFixed, 250}}},
        {"MEME_EM_INFO_EVENT_TYPE_5_PARAMETER_STRUCT_INFO",
         "meme_em_info_event_type_5_parameter_struct",
         {{"num_event_info", kFixed, 1},
          {"em_event_info[0].MeasId", kFixed, 5},
          {"em_event_info[0].TrCHId", kFixed, 1},
          {"em_event_info[0].TotalCRC", kFixed, 100},
          {"em_event_info[0].BadCRC", kLevel, 4, 4},
          {"em_event_info[0].PendingTimeAfterTrigger", kFixed, 500}}},
        {"MEME_EM_INFO_EVENT_TYPE_6_PARAMETER_STRUCT_INFO",
         "meme_em_info_event_type_6_parameter_struct",
         {{"num_event_info", kFixed, 1},
          {"em_event_info[0].MeasId", kFixed, 6},
          {"em_event_info[0].EventType", kFixed, 3},
          {"em_event_info[0].TxThreshold", kFixed, 21},
          {"em_event_info[0].TimeToTrigger", kFixed, 320}}},
        // The serving cell's reselection criteria.
        {"CSCE_EM_R_STATUS_IND_STRUCT_INFO",
         "csce_em_cell_r_status_ind_struct",
         {{"cell_count", kFixed, 2},
          {"cell_r_status[0].cellidx", kFixed, 1},
          {"cell_r_status[0].r_value", kLevel, -85, 10},
          {"cell_r_status[0].Treselection", kFixed, 1},
          {"cell_r_status[1].cellidx", kFixed, 2},
          {"cell_r_status[1].r_value", kLevel, -95, 10},
          {"cell_r_status[1].Treselection", kFixed, 1}}},
        {"CSCE_EM_H_STATUS_IND_STRUCT_INFO",
         "csce_em_cell_h_status_ind_struct",
         {{"cell_count", kFixed, 2},
          {"cell_h_status[0].cellidx", kFixed, 1},
          {"cell_h_status[0].h_value", kLevel, 10, 6},
          {"cell_h_status[0].HCS_PRIO", kFixed, 3},
          {"cell_h_status[1].cellidx", kFixed, 2},
          {"cell_h_status[1].h_value", kLevel, 4, 6},
          {"cell_h_status[1].HCS_PRIO", kFixed, 2}}},
        {"CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO",
         "csce_em_cell_apbcr_status_ind_struct",
         {{"cell_count", kFixed, 1},
          {"cell_apbcr_status[0].cellidx", kFixed, 2},
          {"cell_apbcr_status[0].celltype", kFixed, 0},
          {"cell_apbcr_status[0].Treselection", kFixed, 2}}},
        // System information of the camped cell and the PLMNs it shares.
        {"SIBE_EM_3G_SIB_IND_STRUCT_INFO",
         "sibe_em_sib_status_ind_struct",
         {{"sib_status.uarfcn_DL", kFixed, kSimUarfcn},
          {"sib_status.psc", kFixed, kSimServingPsc},
          {"sib_status.Sib_Scheduled", kFixed, 0x7FF},
          {"sib_status.received_Sib_Type", kCycle, 0x700, 0xFF},
          {"sib_status.is_finished", kCycle, 0, 2}}},
        {"CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO",
         "csce_em_info_multiple_plmn_struct",
         {{"multi_plmn_count", kFixed, 2},
          {"multi_plmn_id[0].mcc1", kFixed, 2},
          {"multi_plmn_id[0].mcc2", kFixed, 6},
          {"multi_plmn_id[0].mcc3", kFixed, 2},
          {"multi_plmn_id[0].mnc1", kFixed, 0},
          {"multi_plmn_id[0].mnc2", kFixed, 1},
          {"multi_plmn_id[0].mnc3", kFixed, 0xF},
          {"multi_plmn_id[1].mcc1", kFixed, 2},
          {"multi_plmn_id[1].mcc2", kFixed, 6},
          {"multi_plmn_id[1].mcc3", kFixed, 2},
          {"multi_plmn_id[1].mnc1", kFixed, 0},
          {"multi_plmn_id[1].mnc2", kFixed, 7},
          {"multi_plmn_id[1].mnc3", kFixed, 0xF}}},
        {"UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO",
         "rrce_em_3g_handover_sequence_ind_struct",
         {{"uas_3g_general_status.service_status", kCycle, 0, 3},
          {"uas_3g_general_status.old_cell_info.primary_uarfcn_DL", kFixed, kSimUarfcn},
          {"uas_3g_general_status.old_cell_info.working_uarfcn", kFixed, kSimUarfcn},
          {"uas_3g_general_status.old_cell_info.physicalCellId", kFixed, kSimServingPsc},
          {"uas_3g_general_status.target_cell_info.primary_uarfcn_DL", kFixed, kSimUarfcn},
          {"uas_3g_general_status.target_cell_info.working_uarfcn", kFixed, kSimUarfcn},
          {"uas_3g_general_status.target_cell_info.physicalCellId", kFixed, kSimNeighbourPsc}}},
        {"MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO",
         "meme_em_info_gsm_cell_status_struct",
         {{"num_cells", kFixed, 2},
          {"gsm_cell_list[0].frequency_band", kFixed, 1},
          {"gsm_cell_list[0].arfcn", kFixed, 62},
          {"gsm_cell_list[0].bsic", kFixed, 21},
          {"gsm_cell_list[0].rssi", kLevel, -78, 8},
          {"gsm_cell_list[0].verified", kFixed, 1},
          {"gsm_cell_list[1].frequency_band", kFixed, 1},
          {"gsm_cell_list[1].arfcn", kFixed, 35},
          {"gsm_cell_list[1].bsic", kFixed, 9},
          {"gsm_cell_list[1].rssi", kLevel, -90, 8},
          {"gsm_cell_list[1].verified", kFixed, 0}}},
        {"MEME_EM_INFO_H_SERVING_CELL_INFO",
         "meme_em_info_h_serving_cell_ind_struct",
         {{"HSDSCH_Serving_UARFCN", kFixed, kSimUarfcn},
          {"HSDSCH_Serving_PSC", kFixed, kSimServingPsc},
          {"EDCH_Serving_UARFCN", kFixed, kSimUarfcn},
          {"EDCH_Serving_PSC", kFixed, kSimServingPsc}}},
        {"URR_EM_TGPS_STATUS_IND_STRUCT_INFO",
         "urr_em_tgps_status_ind_struct",
         {{"tgps_status[0].existed", kFixed, 1},
          {"tgps_status[0].tgpsi", kFixed, 1},
          {"tgps_status[0].is_gap_deactive", kCycle, 0, 2},
          {"tgps_status[0].measure_purpose", kFixed, 2}}},
        // Inter-RAT parameters and the 3G cells measured from 2G.
        {"RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO",
         "rrm_em_ir_parameter_status_ind_struct",
         {{"ir_source", kFixed, 1},
          {"umts_3g_search_priority", kFixed, 1},
          {"qsearch_i", kFixed, 7},
          {"qsearch_c", kFixed, 15},
          {"qsearch_p", kFixed, 7},
          {"fdd_qoffset", kFixed, 8},
          {"fdd_rep_quant", kFixed, 1},
          {"fdd_qmin", kFixed, 5},
          {"thr_gsm_low", kFixed, 4},
          {"t_resel", kFixed, 1}}},
        {"RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO",
         "rrm_em_ir_reselect_status_ind_struct",
         {{"is_valid[0]", kFixed, 1},
          {"uarfcn[0]", kFixed, kSimUarfcn},
          {"scrambling_code[0]", kFixed, kSimServingPsc},
          {"cpich_rscp[0]", kLevel, -88, 10},
          {"cpich_ec_n0[0]", kLevel, -9, 4},
          {"umts_resel_counter[0]"},
          {"umts_resel_hit_duration[0]"}}},
        {"RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO",
         "rrm_em_ir_3g_neighbor_meas_status_ind_struct",
         {{"is_valid[0]", kFixed, 1},
          {"uarfcn[0]", kFixed, kSimUarfcn},
          {"scrambling_code[0]", kFixed, kSimServingPsc},
          {"cpich_rscp[0]", kLevel, -88, 10},
          {"cpich_ec_n0[0]", kLevel, -9, 4},
          {"priority[0]", kFixed, 3},
          {"is_valid[1]", kFixed, 1},
          {"uarfcn[1]", kFixed, kSimUarfcn},
          {"scrambling_code[1]", kFixed, kSimNeighbourPsc},
          {"cpich_rscp[1]", kLevel, -99, 8},
          {"cpich_ec_n0[1]", kLevel, -15, 4},
          {"priority[1]", kFixed, 3}}},
        // Layer 2: the RLC entities' events and the HS-DSCH
        // reconfigurations, a new one every round.
        {"UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO",
         "ul2_em_urlc_event_status_ind_struct",
         {{"rb_id", kCycle, 1, 8},
          {"rlc_action", kCycle, 0, 8},
          {"rb_info.is_srb", kCycle, 0, 2},
          {"rb_info.cn_domain", kCycle, 0, 2},
          {"rlc_info.rlc_mode", kCycle, 0, 3},
          {"rlc_info.direction", kCycle, 0, 3},
          {"rlc_parameter.pdu_Size", kFixed, 336},
          {"rlc_parameter.tx_window_size", kFixed, 512},
          {"rlc_parameter.rx_window_size", kFixed, 768},
          {"rlc_parameter.discard_mode", kCycle, 0, 2},
          {"rlc_parameter.discard_value", kFixed, 250},
          {"flush_data_indicator", kCycle, 0, 2},
          {"reset_cause", kCycle, 0, 4}}},
        {"UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO",
         "ul2_em_hsdsch_reconfig_status_ind_struct",
         {{"reconfig_info[0]", kCycle, 0, 8},
          {"reconfig_info[1]", kCycle, 0, 8},
          {"reconfig_info[2]", kCycle, 0, 8},
          {"reconfig_info[3]", kCycle, 0, 8}}},
        // The flow-control pools: normal most of the time, suspended or out
        // of memory now and then.
        {"FLC_EM_INFO",
         "flc_em_info_struct",
         {{"pool_status[0]", kCycle, 1, 3}, {"pool_status[1]", kCycle, 1, 2}, {"pool_status[2]", kFixed, 1}}},
        {"VT_EM_MASTER_SLAVE_STATUS_INFO", nullptr, {}},
        {"VT_EM_RETRANSMISSION_PROTOCOL_INFO", nullptr, {}},
        {"VT_EM_ADM_MEM_MAX_USED_INFO", nullptr, {}},
        {"VT_EM_INCOMING_AUDIO_CHANNEL_INFO",
         "vt_em_audio_channel_info_struct",
         {{"lcn", kFixed, 1},
          {"is_chan_duplex", kFixed, 0},
          {"codec_type", kFixed, 1},
          {"forward_al", kFixed, 1},
          {"max_sdu_size", kFixed, 32}}},
        {"VT_EM_OUTGOING_AUDIO_CHANNEL_INFO",
         "vt_em_audio_channel_info_struct",
         {{"lcn", kFixed, 2},
          {"is_chan_duplex", kFixed, 0},
          {"codec_type", kFixed, 1},
          {"forward_al", kFixed, 1},
          {"max_sdu_size", kFixed, 32}}},
        {"VT_EM_OUTGOING_VIDEO_CHANNEL_INFO",
         "vt_em_video_channel_info_struct",
         {{"lcn", kFixed, 4},
          {"is_chan_duplex", kFixed, 0},
          {"codec_type", kFixed, 2},
          {"resolution_choice", kFixed, 2},
          {"forward_al", kFixed, 2},
          {"max_sdu_size", kFixed, 256}}},
        {"VT_EM_OUTGOING_XSRP_INFO", "vt_em_outgoing_xSRP", {"sq", {"type", kCycle, 0, 2}}},
        // The 3G radio bearer set-up and the HSPA configuration.
        {"URR_EM_INFO_UMTS_SRNC_ID_INFO", "urr_umts_srnc_id_struct", {{"srnc", kFixed, 0x123}}},
        {"RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO",
         "rrce_em_dch_state_configuration_status_struct",
         {{"dl_mac_hspa_type", kFixed, 2}, {"ul_mac_hspa_type", kFixed, 1}, {"fdpch[0]", kCycle, 0, 2}}},
        {"RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO", "rrce_em_fach_state_configuration_status_struct",
         {{"eDRXcfgStatus", kCycle, 0, 2}}},
        {"RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO", "rrce_em_cs_over_hspa_status_struct",
         {{"cs_over_hspa_status", kCycle, 0, 2}}},
        {"UL1_EM_HS_DSCH_CONFIGURATION_INFO", "ul1_em_hs_dsch_configuration_struct", {{"dl_64QAM_on", kFixed, 1}}},
        {"UL1_EM_EDCH_CONFIGURATION_INFO", "ul1_em_edch_configuration_struct", {{"ul_16QAM_on", kFixed, 0}}},
        {"UL1_EM_CPC_CONFIGURATION_INFO", "ul1_em_cpc_configuration_struct",
         {{"dtx_on", kFixed, 1}, {"drx_on", kCycle, 0, 2}}},
        {"UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO",
         "ul1_em_secondary_hs_dsch_configuration_status_struct",
         {{"dc_on", kFixed, 1}, {"dl_freq", kFixed, kSimUarfcn + 25}, {"psc", kFixed, 77}, {"dl_64QAM_on", kFixed, 1}}},
        {"UL1_EM_PRIMARY_HS_DSCH_BLER_INFO",
         "ul1_em_primary_hs_dsch_bler_struct",
         {{"dsch_error_all", kLevel, 60, 40},
          {"dsch_error_new_data", kLevel, 40, 30},
          {"dsch_error_after_retx", kLevel, 6, 5}}},
        {"UL1_EM_SECONDARY_HS_DSCH_BLER_INFO",
         "ul1_em_secondary_hs_dsch_bler_struct",
         {{"dsch_error_all", kLevel, 80, 50},
          {"dsch_error_new_data", kLevel, 50, 30},
          {"dsch_error_after_retx", kLevel, 8, 6}}},
        {"UL1_EM_EDCH_ACK_RATE_INFO", "ul1_em_edch_ack_rate_struct", {{"edch_ack_cnt", kLevel, 85, 12}}},
    };
    return kinds;
}

// The neighbour cells as a target that keeps engineering mode per item
// reports them: the report with the radio technology and its choice of
// lists (its decoder reads this one, the others the list of satisfied cells).
const SimKind& SimPerItemNeighbourKind() {
    // Bears the same kind name as an entry of SimKinds, which it replaces rather than adds to. The
    // neighbour's identity and its levels, with their centres and swings, match that entry, so the
    // cell shows the same curve in either layout; just the structure and the paths under "choice."
    // differ.
    static const SimKind kind{"CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO",
                              "csce_em_neigh_cell_s_status_ind_struct",
                              {{"neigh_cell_count", kFixed, 1},
                               {"RAT_type", kFixed, 0},
                               {"choice.neigh_cells[0].cellidx", kFixed, 2},
                               {"choice.neigh_cells[0].uarfcn_DL", kFixed, kSimUarfcn},
                               {"choice.neigh_cells[0].psc", kFixed, kSimNeighbourPsc},
                               {"choice.neigh_cells[0].rscp", kLevel, -97 * kSimDb, 10 * kSimDb},
                               {"choice.neigh_cells[0].ec_no", kLevel, -14 * kSimDb, 4 * kSimDb}}};
    return kind;
}

// The kind as the target reports it.
const SimKind* FindSimKind(const std::string& name, bool perItem) {
    // Must come before the table search, which would find the entry of the same name with the
    // other layout.
    if (perItem && name == SimPerItemNeighbourKind().kind)
        return &SimPerItemNeighbourKind();
    for (const SimKind& k : SimKinds())
        if (name == k.kind)
            return &k;
    // Reached for a name in neither table. The names in kinds_ come from SimKinds, so for those a
    // result is found.
    return nullptr;
}
} // namespace

// Decides once which kinds can be reported, so that Report and Item need only an index. A kind is
// kept if the database has both its enumerator and, where it has one, its structure; the rest are
// dropped silently, and the cycle gets shorter. The kept kinds stay in table order. A different
// database can thus give another kind for the same n.
SimEmReports::SimEmReports(const TargetTypeDB& db) : db_(db), builder_(std::make_unique<EmReportBuilder>(db)) {
    const EnumContent* kinds = db.FindEnum("em_info_enum");
    // The request and peer buffer structures are required as well as the enum. Without one of the
    // three, no kind is listed.
    if (!kinds || !db.FindStruct("l4cps_em_info_req_struct", false) || !db.FindStruct("peer_buff_struct", false))
        return;
    TargetCapability features;
    features.ReadFromDatabase(db);
    // Has to be set before the loop below, which picks layouts by it. It is a member because
    // Report must make the same choice later as was checked here.
    perItem_ = features.IsSupported(TargetCapability::kEngineeringModeIndependentUpdate);
    for (const SimKind& listed : SimKinds()) {
        // Looks the listed kind up again by name so that the neighbour kind is checked with the
        // layout this target uses. If that structure is missing, the kind is dropped even when the
        // table's own structure exists. The result can be dereferenced without a test, since the
        // name was just read from the table.
        const SimKind& k = *FindSimKind(listed.kind, perItem_);
        int32_t value = 0;
        // GetValue fills value, which is used only when it succeeds. A null structName skips the
        // structure test, so a raw kind needs just its enumerator.
        if (kinds->GetValue(k.kind, value) && (!k.structName || db.FindStruct(k.structName, false))) {
            // The two lists grow together, which makes one index valid for both; Report and Item
            // depend on this to agree on n.
            kinds_.push_back(k.kind);
            items_.push_back(value);
        }
    }
    const EnumContent* modules = db.GetModuleTypeEnum();
    int32_t module = 0;
    // Prefers MOD_RRC and otherwise takes the second enumerator, whatever it is called. The comma
    // expression assigns the value and then yields true, so a module whose value is 0 is accepted
    // as well. With no module enum, or with fewer than two enumerators and no MOD_RRC, module_
    // keeps its initial value.
    if (modules && (modules->GetValue("MOD_RRC", module) ||
                    (modules->enumerators.size() > 1 && (module = modules->enumerators[1].value, true))))
        module_ = static_cast<uint32_t>(module);
    // Also guarantees that the divisor in Report and Item is not 0.
    ready_ = !kinds_.empty();
}

// Defined here, where EmReportBuilder is a complete type, because the unique_ptr needs that to
// delete it.
SimEmReports::~SimEmReports() = default;

// Fills local and peer with the two parts of report n. Reports can be asked for in any order,
// since the values follow from n and not from earlier calls. Although const, it works through the
// shared builder_: the sequence Start, Set, Bytes must finish for one report before another
// begins, so calls from several threads need a lock around them.
void SimEmReports::Report(uint64_t n, Bytes& local, Bytes& peer) const {
    // Cleared before the test of ready_, so that a caller who reuses its buffers gets two empty
    // ones, not the previous report, when nothing can be reported.
    local.clear();
    peer.clear();
    if (!ready_)
        return;
    // With 50 kinds, for example, report 123 is the kind at index 23 in round 2, and report 173 is
    // the same kind in round 3.
    const std::string& kind = kinds_[n % kinds_.size()];
    if (const SimKind* found = FindSimKind(kind, perItem_)) {
        const SimKind& k = *found;
        // Counts full passes through the kinds, so a value moves one step each time its own kind
        // comes up, not with each report.
        const auto round = static_cast<int64_t>(n / kinds_.size());
        std::vector<uint8_t> report;
        if (k.structName) {
            // Begins a new report of this structure; fields that are not set afterwards are not
            // filled by this code.
            builder_->Start(k.structName);
            int64_t step = 0;
            for (const SimField& field : k.fields) {
                // Values that move slowly with the report's number; a field
                // the database's layout of the report lacks is left out.
                try {
                    // The try covers one field, so a missing one does not cost the report its
                    // remaining fields. Exceptions of other types are not caught and leave Report.
                    SimSetField(*builder_, field, round, step);
                } catch (const std::invalid_argument&) {
                }
                // Stands outside the try so that a skipped field still counts. The fields after it
                // then keep the same Counter and Cycle values, whichever layout the database has.
                ++step;
            }
            report = builder_->Bytes();
        } else {
            // A single value: a call state (0 to 5) or a delay.
            const auto value = static_cast<uint8_t>(round % 6);
            // The value goes into the first byte, so the four bytes read low byte first: round 5
            // gives 5, 0, 0, 0 and round 6 starts again at 0.
            report = {value, 0, 0, 0};
        }
        // Puts the report into a complete primitive under its kind's enum value, with the module
        // chosen in the constructor. Structured and raw reports take the same path from here.
        const PS_Trc_Prim record = builder_->Wrap(builder_->KindValue(kind), report, module_);
        // Copies the bytes out because the record's buffers are held by the record, which ends
        // with this block. The lengths come from the record as well, since a raw pointer carries
        // none.
        local.assign(record.localParam.get(), record.localParam.get() + record.localLen);
        peer.assign(record.peerMsg.get(), record.peerMsg.get() + record.peerLen);
    }
}

// Gives the "em_info_enum" value of the kind that Report would produce for the same n, without
// building the report.
int32_t SimEmReports::Item(uint64_t n) const {
    // The test of ready_ comes before the remainder, which would divide by zero on an empty list.
    // A caller has to check for -1 before using the result as an item.
    return ready_ ? items_[n % items_.size()] : -1;
}
