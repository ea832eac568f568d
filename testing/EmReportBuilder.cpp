/*
 * Builds engineering-mode records for tests: type declarations go into a test database, a report
 * is a byte buffer shaped by one of those structures, and the finished record wraps the buffer in
 * a request and a peer buffer. Types must be declared before a report is started, because sizes,
 * field offsets and kind numbers are all looked up in the database. The builder keeps its current
 * structure and buffer between calls, so one report can be changed and turned into records several
 * times. Fields, kinds or wrapper structures that cannot be found end in std::invalid_argument.
 */
#include "EmReportBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TypedValue.h"

namespace {
// The kinds in dispatch order with the report structure each is read from
// (none for the raw single values; the older neighbour-cell form).
const std::pair<const char*, const char*> kKinds[] = {
    {"RR_EM_CELL_SELECT_PARA_INFO", "rr_em_cell_select_para_info_struct"},
    {"RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct"},
    {"RR_EM_CTRL_CHANNEL_DESCR_INFO", "rr_em_ctrl_channel_descr_info_struct"},
    {"RR_EM_RACH_CTRL_PARA_INFO", "rr_em_rach_ctrl_para_info_struct"},
    {"RR_EM_LAI_INFO", "rr_em_lai_info_struct"},
    {"RR_EM_RADIO_LINK_COUNTER_INFO", "rr_em_radio_link_counter_info_struct"},
    {"RR_EM_MEASUREMENT_REPORT_INFO", "rr_em_measurement_report_info_struct"},
    {"RR_EM_CONTROL_MSG_INFO", "rr_em_control_msg_info_struct"},
    {"RR_EM_BLK_INFO", "rr_em_blk_info_struct"},
    {"RR_EM_TBF_INFO", "rr_em_tbf_status_struct"},
    {"RR_EM_GPRS_GENERAL_INFO", "rr_em_gprs_general_info_struct"},
    {"RR_EM_SI2Q_INFO_STRUCT_INFO", "rr_em_si2q_info_struct"},
    {"RR_EM_MI_INFO_STRUCT_INFO", "rr_em_mi_info_struct"},
    {"CC_EM_CHANNEL_INFO", "cc_em_channel_info_struct"},
    {"CC_EM_CALL_INFO", "cc_em_call_info_struct"},
    {"MM_EM_INFO", "mm_em_info_struct"},
    {"TCM_EM_CONTEXT_INFO", "tcm_mmi_em_info_struct"},
    {"SM_EM_INFO", "sm_em_info_struct"},
    {"GMM_EM_INFO", "gmm_em_info_struct"},
    {"LLC_EM_INFO", "llc_em_info_struct"},
    {"MMRR_EM_PLMN_INFO_STRUCT_INFO", "mmrr_plmn_info_struct"},
    {"UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO", "csce_em_3g_general_status_ind_struct"},
    {"UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO", "rrce_em_3g_handover_sequence_ind_struct"},
    {"SIBE_EM_3G_SIB_IND_STRUCT_INFO", "sibe_em_sib_status_ind_struct"},
    {"CSCE_EM_SERV_CELL_IND_STRUCT_INFO", "csce_em_serv_cell_s_status_ind_struct"},
    {"CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", "csce_em_s_satisfied_neigh_cell_s_status_ind_struct"},
    {"CSCE_EM_R_STATUS_IND_STRUCT_INFO", "csce_em_cell_r_status_ind_struct"},
    {"CSCE_EM_H_STATUS_IND_STRUCT_INFO", "csce_em_cell_h_status_ind_struct"},
    {"CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO", "csce_em_cell_apbcr_status_ind_struct"},
    {"CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO", "csce_em_meas_rule_status_ind_struct"},
    {"MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", "meme_em_info_umts_cell_status_struct"},
    {"MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", "meme_em_info_gsm_cell_status_struct"},
    {"MEME_EM_INFO_H_SERVING_CELL_INFO", "meme_em_info_h_serving_cell_ind_struct"},
    {"URR_EM_TGPS_STATUS_IND_STRUCT_INFO", "urr_em_tgps_status_ind_struct"},
    {"SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "slce_em_ps_data_rate_status_ind_struct"},
    {"MEME_EM_3G_BLER_IND_STRUCT_INFO", "meme_em_periodic_bler_report_ind"},
    {"RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", "rrm_em_ir_progress_status_ind_struct"},
    {"RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO", "rrm_em_ir_parameter_status_ind_struct"},
    {"RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO", "rrm_em_ir_reselect_status_ind_struct"},
    {"RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO", "rrm_em_ir_3g_neighbor_meas_status_ind_struct"},
    {"MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO", "meme_em_info_event_type_1_parameter_struct"},
    {"MEME_EM_INFO_EVENT_TYPE_2_PARAMETER_STRUCT_INFO", "meme_em_info_event_type_2_parameter_struct"},
    {"MEME_EM_INFO_EVENT_TYPE_3_PARAMETER_STRUCT_INFO", "meme_em_info_event_type_3_parameter_struct"},
    {"MEME_EM_INFO_EVENT_TYPE_4_PARAMETER_STRUCT_INFO", "meme_em_info_event_type_4_parameter_struct"},
    {"MEME_EM_INFO_EVENT_TYPE_5_PARAMETER_STRUCT_INFO", "meme_em_info_event_type_5_parameter_struct"},
    {"MEME_EM_INFO_EVENT_TYPE_6_PARAMETER_STRUCT_INFO", "meme_em_info_event_type_6_parameter_struct"},
    {"UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", "ul2_em_adm_pool_status_ind_struct"},
    {"UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "ul2_em_ps_data_rate_status_ind_struct"},
    {"UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO", "ul2_em_hsdsch_reconfig_status_ind_struct"},
    {"UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO", "ul2_em_urlc_event_status_ind_struct"},
    {"VT_EM_CALL_STATE_INFO", ""},
    {"VT_EM_MASTER_SLAVE_STATUS_INFO", ""},
    {"VT_EM_RETRANSMISSION_PROTOCOL_INFO", ""},
    {"VT_EM_INCOMING_AUDIO_CHANNEL_INFO", "vt_em_audio_channel_info_struct"},
    {"VT_EM_OUTGOING_AUDIO_CHANNEL_INFO", "vt_em_audio_channel_info_struct"},
    {"VT_EM_INCOMING_VIDEO_CHANNEL_INFO", "vt_em_video_channel_info_struct"},
    {"VT_EM_OUTGOING_VIDEO_CHANNEL_INFO", "vt_em_video_channel_info_struct"},
    {"VT_EM_ADM_MEM_MAX_USED_INFO", ""},
    {"VT_EM_STATISTIC_INFO", "vt_em_statistic_info_struct"},
    {"VT_EM_ROUND_TRIP_DELAY_INFO", ""},
    {"VT_EM_INCOMING_XSRP_INFO", "vt_em_incoming_xSRP"},
    {"VT_EM_OUTGOING_XSRP_INFO", "vt_em_outgoing_xSRP"},
    {"FLC_EM_INFO", "flc_em_info_struct"},
    {"CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO", "csce_em_info_multiple_plmn_struct"},
    {"URR_EM_INFO_UMTS_SRNC_ID_INFO", "urr_umts_srnc_id_struct"},
    {"RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO", "rrce_em_dch_state_configuration_status_struct"},
    {"RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO", "rrce_em_fach_state_configuration_status_struct"},
    {"RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO", "rrce_em_cs_over_hspa_status_struct"},
    {"UL1_EM_HS_DSCH_CONFIGURATION_INFO", "ul1_em_hs_dsch_configuration_struct"},
    {"UL1_EM_EDCH_CONFIGURATION_INFO", "ul1_em_edch_configuration_struct"},
    {"UL1_EM_CPC_CONFIGURATION_INFO", "ul1_em_cpc_configuration_struct"},
    {"UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO", "ul1_em_secondary_hs_dsch_configuration_status_struct"},
    {"UL1_EM_PRIMARY_HS_DSCH_BLER_INFO", "ul1_em_primary_hs_dsch_bler_struct"},
    {"UL1_EM_SECONDARY_HS_DSCH_BLER_INFO", "ul1_em_secondary_hs_dsch_bler_struct"},
    {"UL1_EM_EDCH_ACK_RATE_INFO", "ul1_em_edch_ack_rate_struct"},
};

// This is the type's spelling inside the declaration text, not a C++ type used here. Fields that
// can be negative are written out as "signed char" instead, so changing this constant would change
// the layout of nearly every structure below.
constexpr const char* kU8 = "unsigned char";

// "t a; t b; ..." for names of one type.
std::string Members(const char* type, std::initializer_list<const char*> names) {
    // The result keeps the order of the names, which is the order of the fields in the structure.
    // For the type "unsigned char" and the names msg_type and rr_cause it is "unsigned char
    // msg_type; unsigned char rr_cause; ". The closing "; " lets the text be followed directly by
    // another declaration, so fields of other widths can be spliced between two calls. A name may
    // carry array bounds, as in "acc_class[2]", because it is copied as it stands.
    std::string s;
    for (const char* n : names)
        s += std::string(type) + " " + n + "; ";
    return s;
}
} // namespace

// Collects all declarations in one ordered list and hands them to the database one at a time,
// leaving out the names in omit. The order matters: a structure used as a member stands before the
// structure that contains it. The flag oldTbf picks between two layouts that share the name
// rr_em_tbf_status_struct, so one database describes one of them, and a test of both needs two
// databases.
void DeclareEmReportTypes(TestTypeDb& db, bool oldTbf, const std::vector<std::string>& omit) {
    // The enumeration is generated from the kind table, so its names and their order cannot drift
    // from what EmReportKinds returns. No values are written, so by C's rules the names count up
    // from 0: RR_EM_CELL_SELECT_PARA_INFO is 0, RR_EM_LAI_INFO is 4 and the last of the 75 table
    // entries is 74. EM_INFO_NOT_A_KIND then gets 75 and NUM_OF_EM_INFO 76. Inserting a kind in
    // the middle of the table shifts the number of every later one.
    std::string kinds;
    // The separator goes before each name except the first, so the list never starts with a comma,
    // and the two closing names can be appended with a leading one.
    for (const auto& [k, structName] : kKinds)
        kinds += std::string(kinds.empty() ? "" : ", ") + k;
    // The count of the values before it closes the list, as a target's
    // database gives it (the host sizes its per-item requests by it).
    kinds += ", EM_INFO_NOT_A_KIND, NUM_OF_EM_INFO";
    // The first group holds the enumerations, the two wrapper structures that Wrap looks up by
    // name, and the 2G and GPRS structures. Some of these are also building blocks for the second
    // group: rr_em_lai_info_struct, sm_em_pdp_info_struct and tcm_mmi_em_data_speed_struct are
    // members of structures declared there. In the request structure em_info follows two single
    // bytes and a 16-bit field, so it lies at offset 4 of 8 bytes; free_header_space likewise lies
    // at offset 4 of the 8-byte peer buffer structure.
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
    // 2G measurement, PDP contexts.
    const std::string ncArrays = "unsigned short nc_arfcn[32]; short rla_in_quarter_dbm[32]; "
                                 "unsigned char nc_info_status[32]; unsigned char nc_bsic[32]; "
                                 "int frame_offset[32]; int ebit_offset[32]; short c1[32]; short c2[32]; ";
    // Array bounds here fix how many entries a report can hold, whatever its count field says: the
    // measurement report has room for 32 neighbour cells and 6 location areas, the UMTS cell list
    // for 64 cells. Two report layouts are declared although no kind in the table names them,
    // csce_em_neigh_cell_s_status_ind_struct and tcm_em_pdp_context_info_struct; a test that wants
    // one has to pass its name to Start itself. In the first of them the 3G and 2G cell arrays are
    // members of a union, so writing one overwrites the other.
    std::vector<TestDecl> more{
        {TestDecl::Struct, "rr_em_measurement_report_info_struct",
         "unsigned char rr_state; unsigned short serving_arfcn; " +
             Members(kU8, {"serving_bsic", "serving_current_band", "serv_gprs_supported"}) +
             "short serv_rla_in_quarter_dbm; signed char is_serv_BCCH_rla_valid; short serv_BCCH_rla_in_dedi_state; " +
             Members(kU8, {"quality", "gprs_pbcch_present", "gprs_c31_c32_enable"}) +
             "short c31[32]; short c1_serv_cell; short c2_serv_cell; short c31_serv_cell; "
             "unsigned char num_of_carriers; " + ncArrays +
             "unsigned char multiband_report; unsigned char timing_advance; short tx_power_level; "
             "short serv_rla_full_value_in_quater_dbm; " + Members(kU8, {"nco", "rxqual_sub", "rxqual_full"}) +
             "short using_tx_power_in_dbm; " + Members(kU8, {"amr_info_valid", "cmr_cmc_cmiu_cmid", "c_i"}) +
             "unsigned short icm; unsigned short acs; unsigned char dl_dtx_used; unsigned char num_of_nc_lai; "
             "rr_em_lai_info_struct nc_lai[6]"},
        {TestDecl::Struct, "sm_em_info_struct", "sm_em_pdp_info_struct pdp[7]"},
        {TestDecl::Struct, "tcm_mmi_em_info_struct",
         "unsigned char num_of_valid_entries; tcm_mmi_em_data_speed_struct data_speed[7]"},
        {TestDecl::Struct, "tcm_em_context_struct",
         Members(kU8, {"context_id", "pdp_context_status", "nsapi", "delay_class", "reliability_class",
                       "peak_throughput", "precedence_class", "mean_throughput", "traffic_class", "delivery_order",
                       "delivery_of_err_sdu", "max_sdu_size", "max_bitrate_up_lnk", "max_bitrate_down_lnk",
                       "residual_bit_err_rate", "sdu_err_ratio", "transfer_delay", "traffic_hndl_priority",
                       "guarntd_bit_rate_up_lnk", "guarntd_bit_rate_down_lnk", "signalling_indication",
                       "source_statistics_descriptor", "ext_max_bitrate_down_lnk",
                       "ext_guarntd_bit_rate_down_lnk"})},
        {TestDecl::Struct, "tcm_em_pdp_context_info_struct", "tcm_em_context_struct pdp[11]"},
        // 3G cells
        {TestDecl::Struct, "uas_em_3g_status",
         "unsigned int service_status; unsigned int umts_rrc_state; " +
             Members("unsigned short", {"uarfcn_DL", "psc", "workingFreq", "uppch_Position"})},
        {TestDecl::Struct, "csce_em_3g_general_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; uas_em_3g_status uas_3g_general_status"},
        {TestDecl::Struct, "uas_em_cell_info_struct",
         Members("unsigned short", {"primary_uarfcn_DL", "working_uarfcn", "physicalCellId"})},
        {TestDecl::Struct, "uas_em_handover_status",
         "unsigned int service_status; uas_em_cell_info_struct old_cell_info; "
         "uas_em_cell_info_struct target_cell_info"},
        {TestDecl::Struct, "rrce_em_3g_handover_sequence_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; uas_em_handover_status uas_3g_general_status"},
        {TestDecl::Struct, "sibe_em_sib_status",
         "unsigned short uarfcn_DL; unsigned short psc; unsigned int Sib_Scheduled; unsigned int received_Sib_Type; "
         "unsigned char is_finished; unsigned char deferredSIB11_ongoing"},
        {TestDecl::Struct, "sibe_em_sib_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; sibe_em_sib_status sib_status"},
        {TestDecl::Struct, "csce_em_serv_cell_s_status",
         "unsigned char cellidx; unsigned short uarfcn_DL; unsigned short psc; unsigned char is_s_criteria_satisfied; "
         "signed char qQualmin; signed char qRxlevmin; " + Members("int", {"srxlev", "squal", "rscp", "ec_no"}) +
             "unsigned short cycleLength; unsigned char quality_measure; unsigned int csg_id; "
             "signed char apbcr_priority; " +
             Members(kU8, {"sprio_search1", "sprio_search2", "threshserv_low"})},
        {TestDecl::Struct, "csce_em_serv_cell_s_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; csce_em_serv_cell_s_status serv_cell"},
        {TestDecl::Struct, "csce_em_neigh_cell_s_status",
         "unsigned char cellidx; unsigned short uarfcn_DL; unsigned short psc; unsigned char is_s_criteria_satisfied; "
         "signed char qQualmin; signed char qRxlevmin; " + Members("int", {"srxlev", "squal", "rscp", "ec_no"}) +
             "signed char apbcr_priority; unsigned char threshx_high; unsigned char threshx_low"},
        {TestDecl::Struct, "csce_em_2G_neigh_cell_s_status",
         "unsigned char cellidx; unsigned short arfcn; " +
             Members(kU8, {"bsic", "is_bsic_verified", "is_s_criteria_satisfied", "freq_band"}) +
             "signed char qRxlevmin; int srxlev; int rssi; signed char apbcr_priority; unsigned char threshx_high; "
             "unsigned char threshx_low"},
        {TestDecl::Union, "csce_em_neigh_cells_union",
         "csce_em_neigh_cell_s_status neigh_cells[16]; csce_em_2G_neigh_cell_s_status GSM_neigh_cells[16]"},
        {TestDecl::Struct, "csce_em_neigh_cell_s_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; unsigned int operation; unsigned char neigh_cell_count; "
         "unsigned int RAT_type; csce_em_neigh_cells_union choice"},
        {TestDecl::Struct, "csce_em_s_satisfied_neigh_cell_s_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; unsigned int operation; unsigned char neigh_cell_count; "
         "csce_em_neigh_cell_s_status neigh_cells[16]"},
        {TestDecl::Struct, "csce_em_cell_r_status",
         "unsigned char cellidx; unsigned char celltype; int r_value; int Treselection; unsigned char chan_fail_type"},
        {TestDecl::Struct, "csce_em_cell_r_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; unsigned char cell_count; "
         "csce_em_cell_r_status cell_r_status[9]"},
        {TestDecl::Struct, "csce_em_cell_h_status", "unsigned char cellidx; int h_value; unsigned char HCS_PRIO"},
        {TestDecl::Struct, "csce_em_cell_h_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; unsigned char cell_count; "
         "csce_em_cell_h_status cell_h_status[9]"},
        {TestDecl::Struct, "csce_em_cell_apbcr_status",
         "unsigned char cellidx; unsigned char celltype; int Treselection; unsigned char chan_fail_type"},
        {TestDecl::Struct, "csce_em_cell_apbcr_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; unsigned char cell_count; "
         "csce_em_cell_apbcr_status cell_apbcr_status[16]"},
        {TestDecl::Struct, "csce_em_meas_rule_status_ind_struct",
         "unsigned char ref_count; unsigned short msg_len; int sx; "
         "unsigned char is_s_intra_search_valid; int s_intra_search_value; "
         "unsigned char is_s_inter_search_valid; int s_inter_search_value; "
         "unsigned char is_s_search_hcs_valid; int s_search_hcs_value; "
         "unsigned char is_s_search_rat_valid; int s_search_rat_value; "
         "unsigned char is_s_hcs_rat_valid; int s_hcs_rat_value; "
         "unsigned char is_s_limit_search_rat_valid; int s_limit_search_rat_value; "
         "unsigned int meas_tgt_cells; unsigned char apbcr_enabled_type; unsigned int apbMeasTargetCells; "
         "unsigned char is_gsm_apbcr_enabled; unsigned short apbcr_uarfcn[2]"},
        {TestDecl::Struct, "meme_umts_cell_struct",
         Members("unsigned short", {"UARFCN", "PSC", "CELLPARAID"}) +
             "int RSCP; int ECN0; int ISCP[6]; unsigned char cell_type; unsigned char isServingCell"},
        {TestDecl::Struct, "meme_em_info_umts_cell_status_struct",
         "signed char tx_power; unsigned short workingFreq; unsigned char num_cells; "
         "meme_umts_cell_struct umts_cell_list[64]"},
        {TestDecl::Struct, "meme_gsm_cell_struct",
         "unsigned char frequency_band; unsigned short arfcn; unsigned char bsic; short rssi; unsigned char verified"},
        {TestDecl::Struct, "meme_em_info_gsm_cell_status_struct",
         "unsigned char num_cells; meme_gsm_cell_struct gsm_cell_list[6]"},
        {TestDecl::Struct, "meme_em_info_h_serving_cell_ind_struct",
         Members("unsigned short",
                 {"HSDSCH_Serving_UARFCN", "HSDSCH_Serving_PSC", "EDCH_Serving_UARFCN", "EDCH_Serving_PSC"})},
        {TestDecl::Struct, "urr_em_tgps_status",
         Members(kU8, {"existed", "tgpsi", "is_gap_deactive"}) + "unsigned int measure_purpose"},
        {TestDecl::Struct, "urr_em_tgps_status_ind_struct", "urr_em_tgps_status tgps_status[6]"},
        {TestDecl::Struct, "slce_em_ps_data_status",
         "unsigned char RAB_ID; signed char RB_ID; unsigned int DL_rate; unsigned int UL_rate"},
        {TestDecl::Struct, "slce_em_ps_data_rate_status_ind_struct",
         "unsigned char ps_number; slce_em_ps_data_status ps_data_status[8]"},
        {TestDecl::Struct, "trch_bler_struct", "unsigned char TrCHId; unsigned int TotalCRC; unsigned int BadCRC"},
        {TestDecl::Struct, "meme_em_periodic_bler_report_ind", "unsigned char num_trch; trch_bler_struct TrCHBler[8]"},
        // Inter-RAT
        {TestDecl::Struct, "rrm_em_ir_progress_status_ind_struct", "unsigned int ir_progress; unsigned int rrm_state"},
        {TestDecl::Struct, "rrm_em_ir_parameter_status_ind_struct",
         "unsigned int ir_source; " +
             Members(kU8, {"umts_3g_search_priority", "qsearch_i", "qsearch_c", "qsearch_c_initial", "qsearch_p",
                           "fdd_qoffset", "fdd_rep_quant", "fdd_multirat_reporting", "fdd_qmin",
                           "fdd_reporting_offset", "fdd_reporting_threshold", "f_qmin_off", "f_rep_thr_2"}) +
             "signed char gsm_pri; " +
             Members(kU8, {"thr_pri_srh", "thr_gsm_low", "h_pri", "t_resel", "tdd_qoffset", "tdd_multirat_reporting",
                           "tdd_reporting_offset", "tdd_reporting_threshold"})},
        {TestDecl::Struct, "rrm_em_ir_reselect_status_ind_struct",
         "unsigned char is_valid[6]; unsigned short uarfcn[6]; unsigned short scrambling_code[6]; "
         "short cpich_rscp[6]; short cpich_ec_n0[6]; unsigned char tx_diversity[6]; "
         "unsigned char umts_resel_counter[6]; unsigned int umts_resel_hit_duration[6]; unsigned char hit_critiria[6]; "
         "unsigned short cell_parameter[2]; unsigned char rscp[2]; unsigned char sctd[2]; unsigned char tstd[2]"},
        {TestDecl::Struct, "rrm_em_ir_3g_neighbor_meas_status_ind_struct",
         "unsigned char is_valid[18]; unsigned short uarfcn[18]; unsigned short scrambling_code[18]; "
         "short cpich_rscp[18]; short cpich_ec_n0[18]; unsigned char tx_diversity[18]; signed char priority[18]; "
         "unsigned char thr_high[18]; unsigned char thr_low[18]; unsigned char qrx_lev_min[18]; "
         "unsigned char fail_type[18]; unsigned short cell_parameter[6]; unsigned char rscp[6]; "
         "unsigned char sctd[6]; unsigned char tstd[6]"},
        // Measurement events
        {TestDecl::Struct, "event_1_struct",
         Members(kU8, {"MeasId", "EventType", "fc", "MeasQuantity"}) +
             Members("short", {"W", "R", "Threshold", "Hystersis"}) + "unsigned short TimeToTrigger"},
        {TestDecl::Struct, "event_2_struct",
         Members(kU8, {"MeasId", "EventType", "fc", "MeasQuantity"}) +
             Members("short", {"UsedW", "nonUsedW", "UsedT", "nonUsedT", "Hystersis"}) +
             "unsigned short TimeToTrigger"},
        {TestDecl::Struct, "event_3_struct",
         Members(kU8, {"MeasId", "EventType", "fc"}) + "int ThresholdOwnSystem; int ThresholdOtherSystem; " +
             "short W; short Hystersis; unsigned short TimeToTrigger"},
        {TestDecl::Struct, "event_4_struct",
         Members(kU8, {"MeasId", "TrCHId", "EventType", "Threshold"}) +
             Members("unsigned short", {"TimeToTrigger", "PendingTimeAfterTrigger", "TxInteruptionAfterTrigger"})},
        {TestDecl::Struct, "event_5_struct",
         Members(kU8, {"MeasId", "TrCHId"}) +
             Members("unsigned short", {"TotalCRC", "BadCRC", "PendingTimeAfterTrigger"})},
        {TestDecl::Struct, "event_6_struct",
         Members(kU8, {"MeasId", "EventType", "fc"}) + "short TxThreshold; unsigned short TimeToTrigger"},
        {TestDecl::Struct, "meme_em_info_event_type_1_parameter_struct",
         "unsigned char num_event_info; event_1_struct em_event_info[6]"},
        {TestDecl::Struct, "meme_em_info_event_type_2_parameter_struct",
         "unsigned char num_event_info; event_2_struct em_event_info[6]"},
        {TestDecl::Struct, "meme_em_info_event_type_3_parameter_struct",
         "unsigned char num_event_info; event_3_struct em_event_info[4]"},
        {TestDecl::Struct, "meme_em_info_event_type_4_parameter_struct",
         "unsigned char num_event_info; event_4_struct em_event_info[4]"},
        {TestDecl::Struct, "meme_em_info_event_type_5_parameter_struct",
         "unsigned char num_event_info; event_5_struct em_event_info[2]"},
        {TestDecl::Struct, "meme_em_info_event_type_6_parameter_struct",
         "unsigned char num_event_info; event_6_struct em_event_info[4]"},
        // Layer 2
        {TestDecl::Struct, "adm_pool_info_struct", "unsigned short max_usage_kbytes; unsigned short avg_usage_kbytes"},
        {TestDecl::Struct, "ul2_em_adm_pool_status_ind_struct",
         "adm_pool_info_struct dl_adm_pool_info; adm_pool_info_struct ul_adm_pool_info[4]"},
        {TestDecl::Struct, "ul2_em_ps_data_rate_status_ind_struct",
         Members("unsigned short",
                 {"rx_mac_data_rate", "rx_pdcp_data_rate", "tx_mac_data_rate", "tx_pdcp_data_rate"})},
        {TestDecl::Struct, "ul2_em_hsdsch_reconfig_status_ind_struct", "unsigned int reconfig_info[8]"},
        {TestDecl::Struct, "ul2_em_rb_info_struct", Members(kU8, {"is_srb", "cn_domain"})},
        {TestDecl::Struct, "ul2_em_rlc_info_struct", Members(kU8, {"rlc_mode", "direction"})},
        {TestDecl::Struct, "ul2_em_rlc_parameter_struct",
         Members("unsigned short", {"pdu_Size", "tx_window_size", "rx_window_size"}) +
             "unsigned char discard_mode; unsigned short discard_value"},
        {TestDecl::Struct, "ul2_em_urlc_event_status_ind_struct",
         "signed char rb_id; unsigned int rlc_action; ul2_em_rb_info_struct rb_info; "
         "ul2_em_rlc_info_struct rlc_info; ul2_em_rlc_parameter_struct rlc_parameter; "
         "unsigned char flush_data_indicator; unsigned char reset_cause"},
        // Video telephony
        {TestDecl::Struct, "vt_em_audio_channel_info_struct",
         "unsigned short lcn; unsigned char is_chan_duplex; unsigned int codec_type; unsigned int forward_al; "
         "unsigned int max_sdu_size"},
        {TestDecl::Struct, "vt_em_video_channel_info_struct",
         "unsigned short lcn; unsigned char is_chan_duplex; unsigned int codec_type; unsigned int resolution_choice; "
         "unsigned int forward_al; unsigned int max_sdu_size"},
        {TestDecl::Struct, "vt_em_statistic_info_struct",
         Members("unsigned int",
                 {"vt_csr_DL_Q_frame_num", "vt_csr_UL_Q_frame_num", "vt_MED_DL_Q_frame_num", "vt_MED_DL_Q_state",
                  "vt_DL_video_frame_num", "vt_DL_video_frame_size", "vt_DL_video_I_frame_num",
                  "vt_DL_video_P_frame_num", "vt_DL_audio_frame_num", "vt_DL_audio_frame_size",
                  "vt_UL_video_frame_num", "vt_UL_video_frame_size", "vt_UL_video_drop_frame_num",
                  "vt_UL_video_drop_frame_size", "vt_UL_audio_frame_num", "vt_UL_audio_frame_size",
                  "vt_UL_audio_drop_frame_num", "vt_UL_audio_drop_frame_size", "vt_UL_csr_size", "vt_UL_csr_num",
                  "vt_DL_csr_size", "vt_DL_csr_num", "vt_downlink_mc_tbl[16]", "vt_uplink_mc_tbl[16]",
                  "vt_ra_add_failures", "vt_incoming_audio_crc_errors", "vt_incoming_video_crc_errors",
                  "vt_incoming_control_crc_errors", "vt_incoming_control_total_packets"})},
        {TestDecl::Struct, "vt_em_incoming_xSRP", "unsigned char sq; unsigned int type"},
        {TestDecl::Struct, "vt_em_outgoing_xSRP", "unsigned char sq; unsigned int type"},
        // FLC, PLMN, SRNC, RRC, layer 1
        {TestDecl::Enum, "flc_pool_em_status_enum",
         "FLC_POOL_STATUS_NO_CHANGE, FLC_POOL_STATUS_NORMAL, FLC_POOL_STATUS_SUSPEND, FLC_POOL_STATUS_NO_MEMORY"},
        {TestDecl::Enum, "flc2_pool_id_enum", "FLC2_POOL_CTRL, FLC2_POOL_DATA, FLC2_POOL_PEER, FLC2_POOL_TOTAL"},
        {TestDecl::Struct, "flc_em_info_struct", "unsigned char pool_status[8]"},
        {TestDecl::Struct, "plmn_struct", Members(kU8, {"mcc1", "mcc2", "mcc3", "mnc1", "mnc2", "mnc3"})},
        {TestDecl::Struct, "csce_em_info_multiple_plmn_struct",
         "unsigned char multi_plmn_count; plmn_struct multi_plmn_id[6]"},
        {TestDecl::Struct, "urr_umts_srnc_id_struct", "unsigned short srnc"},
        {TestDecl::Struct, "rrce_em_dch_state_configuration_status_struct",
         Members(kU8, {"dl_mac_hspa_type", "ul_mac_hspa_type", "fdpch[6]"})},
        {TestDecl::Struct, "rrce_em_fach_state_configuration_status_struct", "unsigned char eDRXcfgStatus"},
        {TestDecl::Struct, "rrce_em_cs_over_hspa_status_struct", "unsigned char cs_over_hspa_status"},
        {TestDecl::Struct, "ul1_em_hs_dsch_configuration_struct", "unsigned char dl_64QAM_on"},
        {TestDecl::Struct, "ul1_em_edch_configuration_struct", "unsigned char ul_16QAM_on"},
        {TestDecl::Struct, "ul1_em_cpc_configuration_struct", Members(kU8, {"dtx_on", "drx_on"})},
        {TestDecl::Struct, "ul1_em_secondary_hs_dsch_configuration_status_struct",
         "unsigned char dc_on; unsigned short dl_freq; unsigned short psc; unsigned char dl_64QAM_on"},
        {TestDecl::Struct, "ul1_em_primary_hs_dsch_bler_struct",
         Members("unsigned short", {"dsch_error_all", "dsch_error_new_data", "dsch_error_after_retx"})},
        {TestDecl::Struct, "ul1_em_secondary_hs_dsch_bler_struct",
         Members("unsigned short", {"dsch_error_all", "dsch_error_new_data", "dsch_error_after_retx"})},
        {TestDecl::Struct, "ul1_em_edch_ack_rate_struct", "unsigned short edch_ack_cnt"},
    };
    // Appended behind the first group, not before it, because structures of the second group
    // contain types of the first.
    decls.insert(decls.end(), more.begin(), more.end());
    // Exactly one of the two branches declares rr_em_tbf_status_struct. Both are placed at the end
    // of the list, which is fine for the order because no other structure has them as members.
    if (oldTbf) {
        // The older layout is twelve single bytes, with ul_tbf_status first and both coding
        // schemes among them. In this case rr_em_blk_info_struct is not declared at all, although
        // RR_EM_BLK_INFO stays in the enumeration and in the kind table. A test that walks over
        // all kinds therefore has to expect a missing structure for that one.
        decls.push_back({TestDecl::Struct, "rr_em_tbf_status_struct",
                     Members(kU8, {"ul_tbf_status", "ul_rel_cause", "ul_ts_allocation", "ul_coding_scheme",
                                   "ul_rlc_mode", "ul_mac_mode", "dl_tbf_status", "dl_rel_cause", "dl_ts_allocation",
                                   "dl_rlc_mode", "dl_mac_mode", "dl_coding_scheme"})});
    } else {
        // In the newer layout tbf_mode comes first, which moves ul_tbf_status from offset 0 to
        // offset 1, and 16-bit fields stand between the single bytes. The coding schemes are no
        // longer members, so setting ul_coding_scheme on this structure throws. Fields common to
        // both layouts can be set by the same path in either, since the offset is looked up in the
        // database and not fixed in the test.
        decls.push_back({TestDecl::Struct, "rr_em_tbf_status_struct",
         Members(kU8, {"tbf_mode", "ul_tbf_status", "ul_rel_cause", "ul_ts_allocation", "ul_rlc_mode", "ul_mac_mode"}) +
             "unsigned short number_rlc_octect; " +
             Members(kU8, {"ul_tfi", "ul_granularity", "ul_usf", "ul_tai"}) +
             "unsigned short ul_tqi; unsigned short ul_window_size; " +
             Members(kU8, {"dl_tbf_status", "dl_rel_cause", "dl_ts_allocation", "dl_rlc_mode", "dl_mac_mode",
                           "dl_tfi", "dl_tai"}) +
             "unsigned short dl_window_size; unsigned char dl_out_of_memory"});
        // The block report goes with the newer layout only, and it is where ul_coding_scheme and
        // dl_coding_scheme are found in that case. Both dl_tn arrays have eight entries.
        decls.push_back({TestDecl::Struct, "rr_em_blk_info_struct",
         Members(kU8, {"ul_coding_scheme", "ul_cv", "ul_tlli"}) + "unsigned short ul_bsn1; unsigned short ul_bsn2; " +
             Members(kU8, {"ul_cps", "ul_rsb", "ul_spb", "dl_c_value_in_rx_level", "dl_rxqual", "dl_sign_var",
                           "dl_coding_scheme", "dl_fbi"}) +
             "unsigned short dl_bsn1; unsigned short dl_bsn2; " +
             Members(kU8, {"dl_cps", "dl_gmsk_mean_bep_lev", "dl_8psk_mean_bep_lev", "dl_tn_mean_bep_lev[8]",
                           "dl_tn_interference_lev[8]"})});
    }
    // Each declaration is passed on its own, in list order, so a member's type has been offered to
    // the database before the structure that contains it.
    for (const TestDecl& d : decls) {
        // Names are compared exactly, and an entry of omit that matches nothing has no effect.
        // Only the named type is skipped: structures that contain it are still declared, so
        // leaving out a member type affects its containers too. Leaving out em_info_enum makes
        // KindValue throw for every name, and leaving out either wrapper structure makes Wrap
        // throw, unless the database already had them from elsewhere.
        if (std::find(omit.begin(), omit.end(), d.name) == omit.end())
            db.Declare({d});
    }
}

// Reads the table and not a database, so it works before anything is declared and does not reflect
// what omit or oldTbf left out. The order is that of the enumeration, which makes an entry's index
// equal to its number there, counted from 0 as in C. The two closing names of the enumeration are
// not included. The strings are new copies that the caller may change.
std::vector<std::string> EmReportKinds() {
    std::vector<std::string> kinds;
    for (const auto& k : kKinds)
        kinds.emplace_back(k.first);
    return kinds;
}

// Searches the table from the front for an exact match. An empty result has two meanings that the
// caller cannot tell apart: the kind carries a raw single value, as VT_EM_CALL_STATE_INFO does, or
// the name is not in the table. The mapping is not one to one, since the incoming and outgoing
// audio channel kinds share vt_em_audio_channel_info_struct, so a structure name does not lead
// back to a single kind. RR_EM_TBF_INFO gives the same name for the older and the newer layout.
std::string EmReportStructName(std::string_view kind) {
    for (const auto& [k, structName] : kKinds) {
        if (kind == k)
            return structName;
    }
    return {};
}

// Begins a new report and discards the bytes of the previous one, including any change of size
// made by Resize. A structure the database does not know is not reported here: the buffer is just
// left empty, and the mistake shows up in the first Set, which cannot find its field. A caller
// that goes straight on to Record gets a record with an empty report, which is also a way to test
// one.
EmReportBuilder& EmReportBuilder::Start(std::string_view structName) {
    // Keeps its own copy of the name, because each later Set resolves its path against it after
    // the caller's text may be gone.
    struct_ = std::string(structName);
    const DataFormat* format = db_.FindStruct(structName, false);
    // The size test comes before the cast, since a negative size converted to size_t would ask for
    // an enormous buffer. Zero filling gives fields that a test does not set a known value, so the
    // result does not depend on what an earlier report held.
    report_.assign(format && format->byteSize > 0 ? static_cast<size_t>(format->byteSize) : 0, 0);
    return *this;
}

namespace {
// Writes one integer into a field named by its path. The database supplies the offset and the
// field description, and the value is then written into the buffer at that place. It serves the
// report as well as the two wrapper structures in Wrap, which is why buffer and structure name are
// parameters and not taken from the builder. Every failure throws, so a misspelt path stops the
// test at once instead of leaving a zero that could pass for a real value.
void Store(const TargetTypeDB& db, std::vector<uint8_t>& bytes, std::string_view structName, std::string_view path,
           int64_t value) {
    FieldFormat field;
    // Both lookups are needed: this one says where the field lies, the next one how it is
    // described. The offset is tested first, so a negative one is never used as a position.
    const int32_t offset = db.GetFieldOffset(path, structName, 0);
    if (offset < 0 || !db.FindFieldByPath(path, structName, field, 0))
        throw std::invalid_argument("no field " + std::string(path) + " in " + std::string(structName));
    // The cast keeps the two's complement bits of a negative number: -5 becomes
    // 0xFFFFFFFFFFFFFFFB, whose lowest byte 0xFB is again -5 in a signed char field. That is how
    // callers can set signed fields, such as signal levels, through the same unsigned value.
    const TypedValue v(TypedValue::kUInt64, static_cast<uint64_t>(value));
    // The actual buffer size is passed along with the offset, because Resize can make the buffer
    // shorter than the structure that the offset was computed for.
    if (!SetFieldValueAt(field, bytes.data(), bytes.size(), offset, v))
        throw std::invalid_argument("cannot write " + std::string(path) + " in " + std::string(structName));
}
} // namespace

// Changes one field of the report in place and leaves the others as they are. Start has to come
// first, since it supplies both the structure that the path is resolved in and the buffer. Setting
// the same field twice keeps the later value. No count field is adjusted when array entries are
// set, so a test has to set fields such as num_of_carriers or num_cells itself.
EmReportBuilder& EmReportBuilder::Set(std::string_view path, int64_t value) {
    Store(db_, report_, struct_, path, value);
    return *this;
}

// Makes the report shorter or longer than its structure, for tests of cut or oversized reports.
// Shortening drops bytes from the end: the twelve-byte older TBF report resized to 5 keeps
// ul_tbf_status to ul_rlc_mode. Growing it again brings zeros, not the dropped values. The chosen
// structure stays the same, so paths keep their offsets, and fields should be set before the
// report is cut. It also gives a size to a report that has no structure, as the raw single values
// need.
EmReportBuilder& EmReportBuilder::Resize(size_t size) {
    report_.resize(size, 0);
    return *this;
}

// Takes the number from the enumeration in the database and not from the position in the kind
// table, so a database that numbers the kinds differently still gets matching records. The closing
// names are accepted as well: EM_INFO_NOT_A_KIND gives a number that lies inside the enumeration
// but has no report structure.
uint32_t EmReportBuilder::KindValue(std::string_view kind) const {
    const EnumContent* kinds = db_.FindEnum("em_info_enum");
    int32_t value = 0;
    // The null test has to come first, as a database without em_info_enum gives no object to ask.
    // Both failures lead to the same exception, so its text names the kind even when the whole
    // enumeration is absent.
    if (!kinds || !kinds->GetValue(kind, value))
        throw std::invalid_argument("no em_info kind " + std::string(kind));
    // A negative enumerator would wrap here, -1 becoming 0xFFFFFFFF; the generated enumeration has
    // none.
    return static_cast<uint32_t>(value);
}

// Turns the current report into a record without changing it, so the same report can be wrapped
// again with another kind, gap or time. Whether the kind belongs to the structure given to Start
// is not checked: a mismatched pair goes through, which lets a test send a report under the wrong
// kind. An unknown kind name throws before anything is built.
PS_Trc_Prim EmReportBuilder::Record(std::string_view kind, uint32_t sourceModule, uint8_t freeHeaderSpace,
                                    uint32_t timeStamp, uint64_t time) const {
    return Wrap(KindValue(kind), report_, sourceModule, freeHeaderSpace, timeStamp, time);
}

// Builds the two parts of a record: the local parameter is the request structure carrying the kind
// number, and the peer message is the peer buffer header, a gap of free header space and then the
// report. The kind is a plain number, so values outside the enumeration can be tested too. Only
// the database is used from the builder, so neither Start nor Set has to be called, and the
// caller's report is taken as it is, at any length including zero.
PS_Trc_Prim EmReportBuilder::Wrap(uint32_t emInfo, const std::vector<uint8_t>& report, uint32_t sourceModule,
                                  uint8_t freeHeaderSpace, uint32_t timeStamp, uint64_t time) const {
    const DataFormat* request = db_.FindStruct("l4cps_em_info_req_struct", false);
    const DataFormat* peer = db_.FindStruct("peer_buff_struct", false);
    // Checked before either size is read, because both pointers are dereferenced right below. The
    // usual reasons are a database without the declarations, or one of the two names given in
    // omit.
    if (!request || !peer)
        throw std::invalid_argument("the database has no engineering-mode request or peer buffer");
    // Everything in the request except em_info stays zero, including ref_count and msg_len. A test
    // that needs a filled msg_len has to write it into the record afterwards.
    std::vector<uint8_t> local(static_cast<size_t>(request->byteSize), 0);
    Store(db_, local, "l4cps_em_info_req_struct", "em_info", emInfo);
    // This buffer begins as the bare header structure, because the field has to be stored while
    // the offsets still refer to the start of the buffer. The header's pdu_len stays zero, so the
    // length of the report follows only from the total size of the message.
    std::vector<uint8_t> buffer(static_cast<size_t>(peer->byteSize), 0);
    Store(db_, buffer, "peer_buff_struct", "free_header_space", freeHeaderSpace);
    // The gap has to be as long as the free_header_space value just stored, as that field tells a
    // reader how far behind the header the report begins. With the 8-byte header, a gap of 4 and a
    // report of 3 bytes, the report starts at offset 12 and the message is 15 bytes long. A gap of
    // 0 puts the report directly behind the header. The parameter is a single byte, so the gap
    // ends at 255.
    buffer.resize(buffer.size() + freeHeaderSpace, 0);
    buffer.insert(buffer.end(), report.begin(), report.end());
    PS_Trc_Prim record;
    // The kind of the record marks it as an engineering-mode primitive; which report it carries is
    // told only by em_info in the local parameter.
    record.kind = kPsEmPrimitive;
    record.srcModId = sourceModule;
    record.timeStamp = timeStamp;
    // The frame number repeats the time stamp, so a test cannot tell from these records which of
    // the two fields an output was taken from.
    record.frameNumber = timeStamp;
    record.time = time;
    record.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    // The length is passed as 16 bits, so header, gap and report together must stay within 65,535
    // bytes. With an 8-byte header and the largest gap of 255 that leaves 65,272 bytes for the
    // report; one byte more and the length would wrap to 0.
    record.SetPeerMsg(buffer.data(), static_cast<uint16_t>(buffer.size()));
    return record;
}
