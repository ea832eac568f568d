#include "EmReportBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TypedValue.h"

namespace {
const char* const kKinds[] = {
    "RR_EM_CELL_SELECT_PARA_INFO", "RR_EM_CHANNEL_DESCR_INFO", "RR_EM_CTRL_CHANNEL_DESCR_INFO",
    "RR_EM_RACH_CTRL_PARA_INFO", "RR_EM_LAI_INFO", "RR_EM_RADIO_LINK_COUNTER_INFO",
    "RR_EM_MEASUREMENT_REPORT_INFO", "RR_EM_CONTROL_MSG_INFO", "RR_EM_BLK_INFO", "RR_EM_TBF_INFO",
    "RR_EM_GPRS_GENERAL_INFO", "RR_EM_SI2Q_INFO_STRUCT_INFO", "RR_EM_MI_INFO_STRUCT_INFO", "CC_EM_CHANNEL_INFO",
    "CC_EM_CALL_INFO", "MM_EM_INFO", "TCM_EM_CONTEXT_INFO", "SM_EM_INFO", "GMM_EM_INFO", "LLC_EM_INFO",
    "MMRR_EM_PLMN_INFO_STRUCT_INFO", "UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO",
    "UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO", "SIBE_EM_3G_SIB_IND_STRUCT_INFO",
    "CSCE_EM_SERV_CELL_IND_STRUCT_INFO", "CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", "CSCE_EM_R_STATUS_IND_STRUCT_INFO",
    "CSCE_EM_H_STATUS_IND_STRUCT_INFO", "CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO",
    "CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO", "MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO",
    "MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", "MEME_EM_INFO_H_SERVING_CELL_INFO",
    "URR_EM_TGPS_STATUS_IND_STRUCT_INFO", "SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO",
    "MEME_EM_3G_BLER_IND_STRUCT_INFO", "RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO",
    "RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO", "RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO",
    "RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO", "MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO",
    "MEME_EM_INFO_EVENT_TYPE_2_PARAMETER_STRUCT_INFO", "MEME_EM_INFO_EVENT_TYPE_3_PARAMETER_STRUCT_INFO",
    "MEME_EM_INFO_EVENT_TYPE_4_PARAMETER_STRUCT_INFO", "MEME_EM_INFO_EVENT_TYPE_5_PARAMETER_STRUCT_INFO",
    "MEME_EM_INFO_EVENT_TYPE_6_PARAMETER_STRUCT_INFO", "UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO",
    "UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO",
    "UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO", "VT_EM_CALL_STATE_INFO", "VT_EM_MASTER_SLAVE_STATUS_INFO",
    "VT_EM_RETRANSMISSION_PROTOCOL_INFO", "VT_EM_INCOMING_AUDIO_CHANNEL_INFO", "VT_EM_OUTGOING_AUDIO_CHANNEL_INFO",
    "VT_EM_INCOMING_VIDEO_CHANNEL_INFO", "VT_EM_OUTGOING_VIDEO_CHANNEL_INFO", "VT_EM_ADM_MEM_MAX_USED_INFO",
    "VT_EM_STATISTIC_INFO", "VT_EM_ROUND_TRIP_DELAY_INFO", "VT_EM_INCOMING_XSRP_INFO", "VT_EM_OUTGOING_XSRP_INFO",
    "FLC_EM_INFO", "CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO", "URR_EM_INFO_UMTS_SRNC_ID_INFO",
    "RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO", "RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO",
    "RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO", "UL1_EM_HS_DSCH_CONFIGURATION_INFO",
    "UL1_EM_EDCH_CONFIGURATION_INFO", "UL1_EM_CPC_CONFIGURATION_INFO",
    "UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO", "UL1_EM_PRIMARY_HS_DSCH_BLER_INFO",
    "UL1_EM_SECONDARY_HS_DSCH_BLER_INFO", "UL1_EM_EDCH_ACK_RATE_INFO"};

constexpr const char* kU8 = "unsigned char";

// "t a; t b; ..." for names of one type.
std::string Members(const char* type, std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names)
        s += std::string(type) + " " + n + "; ";
    return s;
}
} // namespace

void DeclareEmReportTypes(TestTypeDb& db, bool oldTbf, const std::vector<std::string>& omit) {
    std::string kinds;
    for (const char* k : kKinds)
        kinds += std::string(kinds.empty() ? "" : ", ") + k;
    kinds += ", EM_INFO_NOT_A_KIND";
    std::vector<TestDecl> decls{
        {TestDecl::Enum, "em_info_enum", kinds},
        {TestDecl::Enum, "tbf_rel_type_enum",
         "TBF_REL_NORMAL, TBF_REL_ABNORMAL, TBF_REL_T3168_EXPIRY, TBF_REL_T3192_EXPIRY, TBF_REL_CELL_CHANGE"},
        {TestDecl::Struct, "l4cps_em_info_req_struct",
         "unsigned char ref_count; unsigned char lp_reserved; unsigned short msg_len; unsigned int em_info"},
        {TestDecl::Struct, "peer_buff_struct",
         "unsigned short pdu_len; unsigned char ref_count; unsigned char pb_resvered; "
         "unsigned short free_header_space; unsigned short free_tail_space"},
        // 2G
        {TestDecl::Struct, "rr_em_cell_select_para_info_struct",
         Members(kU8, {"crh", "ms_txpwr", "rxlev_access_min"})},
        {TestDecl::Struct, "rr_em_channel_descr_info_struct",
         Members(kU8, {"channel_type", "tn", "tsc", "hopping_flag", "maio", "hsn", "num_of_carriers"}) +
             "unsigned short arfcn[64]; unsigned char is_BCCH_arfcn_valid; unsigned short BCCH_arfcn; "
             "unsigned char cipher_algo; unsigned char imeisv_digit[16]; unsigned char channel_mode; "
             "unsigned char amr_valid; unsigned int frame_number; " +
             Members(kU8, {"cmip", "mr_ver", "nscb", "icmi", "start_codec_mode", "acs"}) +
             "unsigned char threshold[3]; unsigned char hysteresis[3]"},
        {TestDecl::Struct, "rr_em_ctrl_channel_descr_info_struct",
         Members(kU8, {"mscr", "att", "bs_ag_blks_res", "ccch_conf", "cbq2", "bs_pa_mfrms", "t3212"})},
        {TestDecl::Struct, "rr_em_rach_ctrl_para_info_struct",
         Members(kU8, {"max_retrans", "tx_integer", "cba", "re", "acc_class[2]", "CB_supported"})},
        {TestDecl::Struct, "rr_em_lai_info_struct",
         "unsigned char mcc[3]; unsigned char mnc[3]; unsigned char lac[2]; unsigned short cell_id; " +
             Members(kU8, {"rac", "nmo", "supported_Band"})},
        {TestDecl::Struct, "rr_em_radio_link_counter_info_struct",
         "unsigned short max_value; " + Members(kU8, {"current_value", "dtx_ind", "dtx_used", "is_dsf"})},
        {TestDecl::Struct, "rr_em_control_msg_info_struct", Members(kU8, {"msg_type", "rr_cause"})},
        {TestDecl::Struct, "rr_em_si2q_info_struct",
         Members(kU8, {"present", "no_of_instance", "emr_report", "pemr_report", "umts_parameter_exist"})},
        {TestDecl::Struct, "rr_em_mi_info_struct",
         Members(kU8, {"present", "no_of_instance", "emr_report", "umts_parameter_exist"})},
        {TestDecl::Struct, "cc_em_channel_info_struct", Members(kU8, {"cause", "channel_type", "channel_mode"})},
        {TestDecl::Struct, "cc_em_call_info_struct",
         Members(kU8, {"call_id", "ti", "state", "aux_state", "pi"}) +
             "unsigned short cause; unsigned char cause_location"},
        {TestDecl::Struct, "mm_em_info_struct",
         Members(kU8, {"t3212_val", "att_flag", "mm_cause", "mm_state", "mcc[3]", "mnc[3]", "loc[2]", "rac",
                       "tmsi[4]", "is_t3212_running"}) +
             "unsigned short t3212_timer_value; unsigned short t3212_passed_time; " +
             Members(kU8, {"common_access_class", "cs_access_class", "ps_access_class"}) +
             "unsigned int paging_for_ppac; unsigned int lr_for_ppac; unsigned int lr_access_class; "
             "unsigned char lu_req_mobile_identity"},
        {TestDecl::Struct, "mmrr_plmn_info_struct",
         Members(kU8, {"is_higher_pri_plmn_srch", "hp_timeout_timer", "hp_count_down_timer", "rplmn[6]",
                       "eq_plmn[5][6]", "forbid_plmn[4][6]"})},
        // GPRS
        {TestDecl::Struct, "rr_em_gprs_general_info_struct",
         "unsigned int t3192; unsigned int t3168; " +
             Members(kU8, {"rp", "gprs_support", "egprs_support", "sgsn_r", "pfc_support", "epcr_support",
                           "bep_period"})},
        {TestDecl::Struct, "gmm_em_info_struct",
         "unsigned short ready_timer; unsigned short rau_timer; unsigned char ms_state; "
         "unsigned char is_rau_timer_running; unsigned short rau_timer_passed_time; "
         "unsigned char attach_req_mobile_identity"},
        {TestDecl::Struct, "llc_sapi_info_struct",
         "unsigned char sapi_id; unsigned short n201_ui; unsigned short n201_i; unsigned short kU; "
         "unsigned short kD; unsigned int num_fcs_error"},
        {TestDecl::Struct, "llc_em_info_struct", "llc_sapi_info_struct sapi_info[2]"},
        {TestDecl::Struct, "sm_em_pdp_info_struct",
         Members(kU8, {"nsapi", "pdp_context_status", "ip[16]", "apn[100]", "sm_cause",
                       "human_readable_neg_delay_class", "human_readable_neg_reliability_class",
                       "human_readable_neg_peak_throughput", "human_readable_neg_precedence_class",
                       "human_readable_neg_mean_throughput", "human_readable_neg_traffic_class",
                       "human_readable_neg_delivery_order", "human_readable_neg_delivery_of_err_sdu"}) +
             "unsigned short human_readable_neg_max_sdu_size; "
             "unsigned int human_readable_neg_max_bitrate_up_lnk; "
             "unsigned int human_readable_neg_max_bitrate_down_lnk; " +
             Members(kU8, {"human_readable_neg_residual_bit_err_rate", "human_readable_neg_sdu_err_ratio"}) +
             "unsigned short human_readable_neg_transfer_delay; "
             "unsigned char human_readable_neg_traffic_hndl_priority; "
             "unsigned int human_readable_neg_guarntd_bit_rate_up_lnk; "
             "unsigned int human_readable_neg_guarntd_bit_rate_down_lnk; " +
             Members(kU8, {"human_readable_neg_signalling_indication",
                           "human_readable_neg_source_statistics_descriptor"}) +
             Members("unsigned int",
                     {"human_readable_neg_ext_max_bitrate_down_lnk", "human_readable_neg_ext_guarntd_bit_rate_down_lnk",
                      "human_readable_neg_ext_max_bitrate_up_lnk", "human_readable_neg_ext_guarntd_bit_rate_up_lnk"})},
        {TestDecl::Struct, "tcm_mmi_em_data_speed_struct", Members(kU8, {"nsapi", "data_speed_value"})},
    };
    if (oldTbf) {
        decls.push_back({TestDecl::Struct, "rr_em_tbf_status_struct",
                     Members(kU8, {"ul_tbf_status", "ul_rel_cause", "ul_ts_allocation", "ul_coding_scheme",
                                   "ul_rlc_mode", "ul_mac_mode", "dl_tbf_status", "dl_rel_cause", "dl_ts_allocation",
                                   "dl_rlc_mode", "dl_mac_mode", "dl_coding_scheme"})});
    } else {
        decls.push_back({TestDecl::Struct, "rr_em_tbf_status_struct",
         Members(kU8, {"tbf_mode", "ul_tbf_status", "ul_rel_cause", "ul_ts_allocation", "ul_rlc_mode", "ul_mac_mode"}) +
             "unsigned short number_rlc_octect; " +
             Members(kU8, {"ul_tfi", "ul_granularity", "ul_usf", "ul_tai"}) +
             "unsigned short ul_tqi; unsigned short ul_window_size; " +
             Members(kU8, {"dl_tbf_status", "dl_rel_cause", "dl_ts_allocation", "dl_rlc_mode", "dl_mac_mode",
                           "dl_tfi", "dl_tai"}) +
             "unsigned short dl_window_size; unsigned char dl_out_of_memory"});
        decls.push_back({TestDecl::Struct, "rr_em_blk_info_struct",
         Members(kU8, {"ul_coding_scheme", "ul_cv", "ul_tlli"}) + "unsigned short ul_bsn1; unsigned short ul_bsn2; " +
             Members(kU8, {"ul_cps", "ul_rsb", "ul_spb", "dl_c_value_in_rx_level", "dl_rxqual", "dl_sign_var",
                           "dl_coding_scheme", "dl_fbi"}) +
             "unsigned short dl_bsn1; unsigned short dl_bsn2; " +
             Members(kU8, {"dl_cps", "dl_gmsk_mean_bep_lev", "dl_8psk_mean_bep_lev", "dl_tn_mean_bep_lev[8]",
                           "dl_tn_interference_lev[8]"})});
    }
    for (const TestDecl& d : decls) {
        if (std::find(omit.begin(), omit.end(), d.name) == omit.end())
            db.Declare({d});
    }
}

EmReportBuilder& EmReportBuilder::Start(std::string_view structName) {
    struct_ = std::string(structName);
    const DataFormat* format = db_.FindStruct(structName, false);
    report_.assign(format && format->byteSize > 0 ? static_cast<size_t>(format->byteSize) : 0, 0);
    return *this;
}

namespace {
void Store(const TargetTypeDB& db, std::vector<uint8_t>& bytes, std::string_view structName, std::string_view path,
           int64_t value) {
    FieldFormat field;
    const int32_t offset = db.GetFieldOffset(path, structName, 0);
    if (offset < 0 || !db.FindFieldByPath(path, structName, field, 0))
        throw std::invalid_argument("no field " + std::string(path) + " in " + std::string(structName));
    const TypedValue v(TypedValue::kUInt64, static_cast<uint64_t>(value));
    if (!SetFieldValueAt(field, bytes.data(), bytes.size(), offset, v))
        throw std::invalid_argument("cannot write " + std::string(path) + " in " + std::string(structName));
}
} // namespace

EmReportBuilder& EmReportBuilder::Set(std::string_view path, int64_t value) {
    Store(db_, report_, struct_, path, value);
    return *this;
}

EmReportBuilder& EmReportBuilder::Resize(size_t size) {
    report_.resize(size, 0);
    return *this;
}

uint32_t EmReportBuilder::KindValue(std::string_view kind) const {
    const EnumContent* kinds = db_.FindEnum("em_info_enum");
    int32_t value = 0;
    if (!kinds || !kinds->GetValue(kind, value))
        throw std::invalid_argument("no em_info kind " + std::string(kind));
    return static_cast<uint32_t>(value);
}

PS_Trc_Prim EmReportBuilder::Record(std::string_view kind, uint32_t sourceModule, uint8_t freeHeaderSpace,
                                    uint32_t timeStamp, uint64_t time) const {
    return Wrap(KindValue(kind), report_, sourceModule, freeHeaderSpace, timeStamp, time);
}

PS_Trc_Prim EmReportBuilder::Wrap(uint32_t emInfo, const std::vector<uint8_t>& report, uint32_t sourceModule,
                                  uint8_t freeHeaderSpace, uint32_t timeStamp, uint64_t time) const {
    const DataFormat* request = db_.FindStruct("l4cps_em_info_req_struct", false);
    const DataFormat* peer = db_.FindStruct("peer_buff_struct", false);
    if (!request || !peer)
        throw std::invalid_argument("the database has no engineering-mode request or peer buffer");
    std::vector<uint8_t> local(static_cast<size_t>(request->byteSize), 0);
    Store(db_, local, "l4cps_em_info_req_struct", "em_info", emInfo);
    std::vector<uint8_t> buffer(static_cast<size_t>(peer->byteSize), 0);
    Store(db_, buffer, "peer_buff_struct", "free_header_space", freeHeaderSpace);
    buffer.resize(buffer.size() + freeHeaderSpace, 0);
    buffer.insert(buffer.end(), report.begin(), report.end());
    PS_Trc_Prim record;
    record.kind = kPsEmPrimitive;
    record.srcModId = sourceModule;
    record.timeStamp = timeStamp;
    record.frameNumber = timeStamp;
    record.time = time;
    record.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    record.SetPeerMsg(buffer.data(), static_cast<uint16_t>(buffer.size()));
    return record;
}
