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
    // 2G and GPRS reports alternate, so that a short capture sees both.
    static const std::vector<SimKind> kinds = {
        {"RR_EM_LAI_INFO", "rr_em_lai_info_struct", {"mcc[0]", "mnc[1]", "lac[1]", "cell_id", "rac"}},
        {"RR_EM_BLK_INFO", "rr_em_blk_info_struct", {"ul_coding_scheme", "ul_bsn1", "dl_rxqual", "dl_bsn1"}},
        {"RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct",
         {"channel_type", "tn", "tsc", "num_of_carriers", "arfcn[0]", "arfcn[1]", "BCCH_arfcn", "frame_number"}},
        {"RR_EM_TBF_INFO", "rr_em_tbf_status_struct", {"ul_tbf_status", "ul_rel_cause", "dl_tbf_status"}},
        {"RR_EM_CELL_SELECT_PARA_INFO", "rr_em_cell_select_para_info_struct", {"crh", "ms_txpwr", "rxlev_access_min"}},
        {"RR_EM_GPRS_GENERAL_INFO", "rr_em_gprs_general_info_struct", {"t3192", "t3168", "gprs_support"}},
        {"MM_EM_INFO", "mm_em_info_struct", {"mm_state", "mcc[0]", "t3212_timer_value"}},
        {"GMM_EM_INFO", "gmm_em_info_struct", {"ready_timer", "rau_timer", "ms_state"}},
        {"RR_EM_CTRL_CHANNEL_DESCR_INFO", "rr_em_ctrl_channel_descr_info_struct", {"mscr", "att", "t3212"}},
        {"LLC_EM_INFO", "llc_em_info_struct", {"sapi_info[0].sapi_id", "sapi_info[1].n201_ui"}},
        {"RR_EM_RACH_CTRL_PARA_INFO", "rr_em_rach_ctrl_para_info_struct", {"max_retrans", "tx_integer"}},
        {"RR_EM_RADIO_LINK_COUNTER_INFO", "rr_em_radio_link_counter_info_struct", {"max_value", "current_value"}},
        {"RR_EM_CONTROL_MSG_INFO", "rr_em_control_msg_info_struct", {"msg_type", "rr_cause"}},
        {"RR_EM_SI2Q_INFO_STRUCT_INFO", "rr_em_si2q_info_struct", {"no_of_instance"}},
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
        if (kinds->GetValue(k.kind, value) && db.FindStruct(k.structName, false))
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
        builder_->Start(k.structName);
        int64_t step = 0;
        for (const char* field : k.fields) {
            // Values that move slowly with the report's number.
            builder_->Set(field, static_cast<int64_t>(n / kinds_.size()) + 3 * step + 1);
            ++step;
        }
        const PS_Trc_Prim record = builder_->Record(kind, module_);
        local.assign(record.localParam.get(), record.localParam.get() + record.localLen);
        peer.assign(record.peerMsg.get(), record.peerMsg.get() + record.peerLen);
        return;
    }
}
