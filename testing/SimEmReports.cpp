#include "SimEmReports.h"

#include <cmath>
#include <numbers>

#include "EmReportBuilder.h"
#include "TargetTypeDB.h"

namespace {
// How a field moves from round to round (one round: every kind once).
enum class SimValueRule {
    Counter, // grows by one a round (offset by the field's place)
    Fixed,   // stays centre: cell identities, so that labels keep their curve
    Level,   // swings slowly around centre by up to swing, like a radio level
};
struct SimField {
    SimField(const char* p) : path(p) {} // NOLINT(google-explicit-constructor): the counters' lists
    SimField(const char* p, SimValueRule r, int64_t c, int64_t s = 0) : path(p), rule(r), centre(c), swing(s) {}
    const char* path;
    SimValueRule rule = SimValueRule::Counter;
    int64_t centre = 0;
    int64_t swing = 0;
};
// A kind, its report structure and the fields it moves.
struct SimKind {
    const char* kind;
    const char* structName;
    std::vector<SimField> fields;
};

// Radio levels in the reports' encodings: 3G levels in 1/4096 dB, 2G levels
// in quarter dBm.
constexpr int64_t kSimDb = 4096;
constexpr int64_t kSimQuarterDbm = 4;
constexpr SimValueRule kFixed = SimValueRule::Fixed;
constexpr SimValueRule kLevel = SimValueRule::Level;
// The camped 3G cell and a monitored neighbour.
constexpr int64_t kSimUarfcn = 10700;
constexpr int64_t kSimServingPsc = 33;
constexpr int64_t kSimNeighbourPsc = 120;

// A level of round: two slow sines (periods of about 40 and 13 rounds),
// never leaving centre +- swing. The phase follows centre and swing, so that
// one cell's level reported by two kinds (the serving cell's RSCP and the
// active set's) is the same wave.
int64_t SimLevel(const SimField& f, int64_t round) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    const auto phase = static_cast<double>((f.centre * 7 + f.swing * 13) % 628) / 100.0;
    const double a = kTwoPi * static_cast<double>(round) / 40.0 + phase;
    const double b = kTwoPi * static_cast<double>(round) / 13.0 + 2.0 * phase;
    const double wave = 0.75 * std::sin(a) + 0.25 * std::sin(b);
    return f.centre + std::llround(static_cast<double>(f.swing) * wave);
}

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
        {"VT_EM_STATISTIC_INFO", "vt_em_statistic_info_struct",
         {"vt_DL_video_frame_size", "vt_UL_video_frame_size", "vt_DL_audio_frame_size", "vt_UL_csr_size"}},
        {"RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct",
         {"channel_type", "tn", "tsc", "num_of_carriers", "arfcn[0]", "arfcn[1]", "BCCH_arfcn", "frame_number"}},
        {"UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO",
         "csce_em_3g_general_status_ind_struct",
         {{"uas_3g_general_status.uarfcn_DL", kFixed, kSimUarfcn},
          {"uas_3g_general_status.psc", kFixed, kSimServingPsc},
          {"uas_3g_general_status.workingFreq", kFixed, kSimUarfcn}}},
        {"RR_EM_TBF_INFO", "rr_em_tbf_status_struct", {"ul_tbf_status", "ul_rel_cause", "dl_tbf_status"}},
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
    };
    return kinds;
}
} // namespace

SimEmReports::SimEmReports(const TargetTypeDB& db) : db_(db), builder_(std::make_unique<EmReportBuilder>(db)) {
    const EnumContent* kinds = db.FindEnum("em_info_enum");
    if (!kinds || !db.FindStruct("l4cps_em_info_req_struct", false) || !db.FindStruct("peer_buff_struct", false))
        return;
    for (const SimKind& k : SimKinds()) {
        int32_t value = 0;
        if (kinds->GetValue(k.kind, value) && (!k.structName || db.FindStruct(k.structName, false)))
            kinds_.push_back(k.kind);
    }
    const EnumContent* modules = db.GetModuleTypeEnum();
    int32_t module = 0;
    if (modules && (modules->GetValue("MOD_RRC", module) ||
                    (modules->enumerators.size() > 1 && (module = modules->enumerators[1].value, true))))
        module_ = static_cast<uint32_t>(module);
    ready_ = !kinds_.empty();
}

SimEmReports::~SimEmReports() = default;

void SimEmReports::Report(uint64_t n, Bytes& local, Bytes& peer) const {
    local.clear();
    peer.clear();
    if (!ready_)
        return;
    const std::string& kind = kinds_[n % kinds_.size()];
    for (const SimKind& k : SimKinds()) {
        if (kind != k.kind)
            continue;
        const auto round = static_cast<int64_t>(n / kinds_.size());
        std::vector<uint8_t> report;
        if (k.structName) {
            builder_->Start(k.structName);
            int64_t step = 0;
            for (const SimField& field : k.fields) {
                // Values that move slowly with the report's number.
                switch (field.rule) {
                case SimValueRule::Counter:
                    builder_->Set(field.path, round + 3 * step + 1);
                    break;
                case SimValueRule::Fixed:
                    builder_->Set(field.path, field.centre);
                    break;
                case SimValueRule::Level:
                    builder_->Set(field.path, SimLevel(field, round));
                    break;
                }
                ++step;
            }
            report = builder_->Bytes();
        } else {
            // A single value: a call state (0 to 5) or a delay.
            const auto value = static_cast<uint8_t>(round % 6);
            report = {value, 0, 0, 0};
        }
        const PS_Trc_Prim record = builder_->Wrap(builder_->KindValue(kind), report, module_);
        local.assign(record.localParam.get(), record.localParam.get() + record.localLen);
        peer.assign(record.peerMsg.get(), record.peerMsg.get() + record.peerLen);
        return;
    }
}
