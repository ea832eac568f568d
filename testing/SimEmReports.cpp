#include "SimEmReports.h"

#include "EmReportBuilder.h"
#include "TargetTypeDB.h"

namespace {
// A kind, its report structure and the fields it moves.
struct SimKind {
    const char* kind;
    const char* structName;
    std::vector<const char*> fields;
};
const std::vector<SimKind>& SimKinds() {
    // 2G, 3G, GPRS and video-telephony reports take turns, so that a short
    // capture sees every family. A kind without a structure is a raw single
    // value (four bytes).
    static const std::vector<SimKind> kinds = {
        {"RR_EM_LAI_INFO", "rr_em_lai_info_struct", {"mcc[0]", "mnc[1]", "lac[1]", "cell_id", "rac"}},
        {"CSCE_EM_SERV_CELL_IND_STRUCT_INFO", "csce_em_serv_cell_s_status_ind_struct",
         {"serv_cell.cellidx", "serv_cell.uarfcn_DL", "serv_cell.psc", "serv_cell.rscp", "serv_cell.ec_no"}},
        {"RR_EM_BLK_INFO", "rr_em_blk_info_struct", {"ul_coding_scheme", "ul_bsn1", "dl_rxqual", "dl_bsn1"}},
        {"VT_EM_STATISTIC_INFO", "vt_em_statistic_info_struct",
         {"vt_DL_video_frame_size", "vt_UL_video_frame_size", "vt_DL_audio_frame_size", "vt_UL_csr_size"}},
        {"RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct",
         {"channel_type", "tn", "tsc", "num_of_carriers", "arfcn[0]", "arfcn[1]", "BCCH_arfcn", "frame_number"}},
        {"UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO", "csce_em_3g_general_status_ind_struct",
         {"uas_3g_general_status.uarfcn_DL", "uas_3g_general_status.psc", "uas_3g_general_status.workingFreq"}},
        {"RR_EM_TBF_INFO", "rr_em_tbf_status_struct", {"ul_tbf_status", "ul_rel_cause", "dl_tbf_status"}},
        {"VT_EM_CALL_STATE_INFO", nullptr, {}},
        {"RR_EM_CELL_SELECT_PARA_INFO", "rr_em_cell_select_para_info_struct", {"crh", "ms_txpwr", "rxlev_access_min"}},
        {"MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", "meme_em_info_umts_cell_status_struct",
         {"num_cells", "umts_cell_list[0].UARFCN", "umts_cell_list[0].RSCP", "umts_cell_list[1].PSC"}},
        {"RR_EM_GPRS_GENERAL_INFO", "rr_em_gprs_general_info_struct", {"t3192", "t3168", "gprs_support"}},
        {"VT_EM_INCOMING_VIDEO_CHANNEL_INFO", "vt_em_video_channel_info_struct", {"lcn", "max_sdu_size"}},
        {"MM_EM_INFO", "mm_em_info_struct", {"mm_state", "mcc[0]", "t3212_timer_value"}},
        {"CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", "csce_em_s_satisfied_neigh_cell_s_status_ind_struct",
         {"neigh_cell_count", "neigh_cells[0].uarfcn_DL", "neigh_cells[0].psc", "neigh_cells[0].rscp"}},
        {"GMM_EM_INFO", "gmm_em_info_struct", {"ready_timer", "rau_timer", "ms_state"}},
        {"VT_EM_INCOMING_XSRP_INFO", "vt_em_incoming_xSRP", {"sq"}},
        {"RR_EM_CTRL_CHANNEL_DESCR_INFO", "rr_em_ctrl_channel_descr_info_struct", {"mscr", "att", "t3212"}},
        {"MEME_EM_3G_BLER_IND_STRUCT_INFO", "meme_em_periodic_bler_report_ind",
         {"num_trch", "TrCHBler[0].TrCHId", "TrCHBler[0].TotalCRC", "TrCHBler[0].BadCRC"}},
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
            for (const char* field : k.fields) {
                // Values that move slowly with the report's number.
                builder_->Set(field, round + 3 * step + 1);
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
