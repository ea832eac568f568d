#pragma once
// The value groups of an engineering-mode decoder, one per kind of report,
// each named after its em_info kind and holding the last values of that
// report under the target's field names. The member initialisers are the
// values a group takes at construction and at every reset.
#include <array>
#include <cstdint>
#include <string>

// ------------------------------------------------------------------ 2G

struct RrEmCellSelectParaInfo { // RR_EM_CELL_SELECT_PARA_INFO
    uint8_t crh = 0;
    uint8_t ms_txpwr = 0;
    uint8_t rxlev_access_min = 0;
    bool operator==(const RrEmCellSelectParaInfo&) const = default;
};

struct RrEmChannelDescrInfo { // RR_EM_CHANNEL_DESCR_INFO
    uint8_t channel_type = 0;
    uint8_t tn = 0;
    uint8_t tsc = 0;
    uint8_t hopping_flag = 0; // the raw value
    uint8_t maio = 0;
    uint8_t hsn = 0;
    uint8_t num_of_carriers = 0;
    std::array<uint16_t, 64> arfcn{};
    bool is_BCCH_arfcn_valid = false;
    uint16_t BCCH_arfcn = 0;
    uint8_t cipher_algo = 0;
    std::array<uint8_t, 16> imeisv_digit{};
    uint8_t channel_mode = 0;
    bool amr_valid = false;
    uint32_t frame_number = 0;
    uint8_t cmip = 0;
    uint8_t mr_ver = 0;
    bool nscb = false;
    bool icmi = false;
    uint8_t start_codec_mode = 0;
    uint8_t acs = 0;
    std::array<uint8_t, 3> threshold{};
    std::array<uint8_t, 3> hysteresis{};
    bool operator==(const RrEmChannelDescrInfo&) const = default;
};

struct RrEmCtrlChannelDescrInfo { // RR_EM_CTRL_CHANNEL_DESCR_INFO
    uint8_t mscr = 0;
    uint8_t att = 0;
    uint8_t bs_ag_blks_res = 0;
    uint8_t ccch_conf = 0;
    uint8_t cbq2 = 0;
    uint8_t bs_pa_mfrms = 0;
    uint8_t t3212 = 0;
    bool operator==(const RrEmCtrlChannelDescrInfo&) const = default;
};

struct RrEmRachCtrlParaInfo { // RR_EM_RACH_CTRL_PARA_INFO
    uint8_t max_retrans = 0;
    uint8_t tx_integer = 0;
    uint8_t cba = 0;
    uint8_t re = 0;
    std::array<uint8_t, 2> acc_class{};
    bool CB_supported = false;
    bool operator==(const RrEmRachCtrlParaInfo&) const = default;
};

struct RrEmLaiInfo { // RR_EM_LAI_INFO
    std::array<uint8_t, 3> mcc{};
    std::array<uint8_t, 3> mnc{};
    std::array<uint8_t, 2> lac{};
    uint16_t cell_id = 0;
    uint8_t rac = 0;
    uint8_t nmo = 0;
    uint8_t supported_Band = 0;
    bool operator==(const RrEmLaiInfo&) const = default;
};

struct RrEmRadioLinkCounterInfo { // RR_EM_RADIO_LINK_COUNTER_INFO
    uint16_t max_value = 0;
    uint16_t current_value = 0; // read as an unsigned byte
    uint8_t dtx_ind = 0;
    uint8_t dtx_used = 0;
    bool is_dsf = false;
    bool operator==(const RrEmRadioLinkCounterInfo&) const = default;
};

struct RrEmControlMsgInfo { // RR_EM_CONTROL_MSG_INFO
    uint8_t msg_type = 255;
    uint8_t rr_cause = 0;
    bool operator==(const RrEmControlMsgInfo&) const = default;
};

struct RrEmSi2qInfo { // RR_EM_SI2Q_INFO_STRUCT_INFO
    bool present = false;
    uint8_t no_of_instance = 0;
    bool emr_report = false;
    bool pemr_report = false;
    bool umts_parameter_exist = false;
    bool operator==(const RrEmSi2qInfo&) const = default;
};

struct RrEmMiInfo { // RR_EM_MI_INFO_STRUCT_INFO
    bool present = false;
    uint8_t no_of_instance = 0;
    bool emr_report = false;
    bool umts_parameter_exist = false;
    bool operator==(const RrEmMiInfo&) const = default;
};

struct CcEmChannelInfo { // CC_EM_CHANNEL_INFO
    uint8_t cause = 0;
    uint8_t channel_type = 0;
    uint8_t channel_mode = 0;
    bool operator==(const CcEmChannelInfo&) const = default;
};

struct CcEmCallInfo { // CC_EM_CALL_INFO
    uint8_t call_id = 0;
    uint8_t ti = 0;
    uint8_t state = 0;
    uint8_t aux_state = 0;
    uint8_t pi = 0;
    uint16_t cause = 0;
    uint8_t cause_location = 0;
    bool operator==(const CcEmCallInfo&) const = default;
};

struct MmEmInfo { // MM_EM_INFO
    uint8_t t3212_val = 0;
    uint8_t att_flag = 0; // the raw value
    uint8_t mm_cause = 0;
    uint8_t mm_state = 0;
    std::array<uint8_t, 3> mcc{};
    std::array<uint8_t, 3> mnc{};
    std::array<uint8_t, 2> loc{};
    uint8_t rac = 0;
    std::array<uint8_t, 4> tmsi{};
    bool is_t3212_running = false;
    uint16_t t3212_timer_value = 0;
    uint16_t t3212_passed_time = 0;
    uint8_t common_access_class = 3;
    uint8_t cs_access_class = 3;
    uint8_t ps_access_class = 3;
    uint32_t paging_for_ppac = 4;
    uint32_t lr_for_ppac = 4;
    uint32_t lr_access_class = 3;
    uint8_t lu_req_mobile_identity = 0;
    bool operator==(const MmEmInfo&) const = default;
};

struct MmrrEmPlmnInfo { // MMRR_EM_PLMN_INFO_STRUCT_INFO
    uint8_t is_higher_pri_plmn_srch = 0; // the raw value
    uint8_t hp_timeout_timer = 0;
    uint8_t hp_count_down_timer = 0;
    std::array<uint8_t, 6> rplmn{};
    std::array<std::array<uint8_t, 6>, 5> eq_plmn{};
    std::array<std::array<uint8_t, 6>, 4> forbid_plmn{};
    bool operator==(const MmrrEmPlmnInfo&) const = default;
};

// ------------------------------------------------------------------ GPRS

// The TBF record of targets with the block report.
struct RrEmTbfRecord {
    uint8_t tbf_mode = 255;
    uint8_t ul_tbf_status = 255;
    uint8_t ul_rel_cause = 255;
    uint8_t ul_ts_allocation = 255;
    uint8_t ul_rlc_mode = 255;
    uint8_t ul_mac_mode = 255;
    uint16_t number_rlc_octect = 65535;
    uint8_t ul_tfi = 255;
    uint8_t ul_granularity = 255;
    uint8_t ul_usf = 255;
    uint8_t ul_tai = 255;
    uint16_t ul_tqi = 65535;
    uint16_t ul_window_size = 65535;
    uint8_t dl_tbf_status = 255;
    uint8_t dl_rel_cause = 255;
    uint8_t dl_ts_allocation = 255;
    uint8_t dl_rlc_mode = 255;
    uint8_t dl_mac_mode = 255;
    uint8_t dl_tfi = 255;
    uint8_t dl_tai = 255;
    uint16_t dl_window_size = 65535;
    uint8_t dl_out_of_memory = 255;
    bool operator==(const RrEmTbfRecord&) const = default;
};

// The TBF record of older targets (no block report).
struct RrEmTbfOldRecord {
    uint8_t ul_tbf_status = 0;
    uint8_t ul_rel_cause = 0;
    uint8_t ul_ts_allocation = 0;
    uint8_t ul_coding_scheme = 0;
    uint8_t ul_rlc_mode = 0;
    uint8_t ul_mac_mode = 0;
    uint8_t dl_tbf_status = 0;
    uint8_t dl_rel_cause = 0;
    uint8_t dl_ts_allocation = 0;
    uint8_t dl_rlc_mode = 0;
    uint8_t dl_mac_mode = 0;
    uint8_t dl_coding_scheme = 0;
    bool operator==(const RrEmTbfOldRecord&) const = default;
};

struct RrEmTbfInfo { // RR_EM_TBF_INFO
    RrEmTbfRecord tbf;       // filled while the layout is the newer one
    RrEmTbfOldRecord tbfOld; // filled while it is the older one
    std::string ulRelCauseName; // "tbf_rel_type_enum" name of the last ul_rel_cause
    std::string dlRelCauseName;
    bool operator==(const RrEmTbfInfo&) const = default;
};

struct RrEmBlkInfo { // RR_EM_BLK_INFO
    uint8_t ul_coding_scheme = 255;
    uint8_t ul_cv = 255;
    uint8_t ul_tlli = 255;
    uint16_t ul_bsn1 = 65535;
    uint16_t ul_bsn2 = 65535;
    uint8_t ul_cps = 255;
    uint8_t ul_rsb = 255;
    uint8_t ul_spb = 255;
    uint8_t dl_c_value_in_rx_level = 255;
    uint8_t dl_rxqual = 255;
    uint8_t dl_sign_var = 255;
    uint8_t dl_coding_scheme = 255;
    uint8_t dl_fbi = 255;
    uint16_t dl_bsn1 = 65535;
    uint16_t dl_bsn2 = 65535;
    uint8_t dl_cps = 255;
    uint8_t dl_gmsk_mean_bep_lev = 255;
    uint8_t dl_8psk_mean_bep_lev = 255;
    std::array<uint8_t, 8> dl_tn_mean_bep_lev{255, 255, 255, 255, 255, 255, 255, 255};
    std::array<uint8_t, 8> dl_tn_interference_lev{255, 255, 255, 255, 255, 255, 255, 255};
    bool operator==(const RrEmBlkInfo&) const = default;
};

struct RrEmGprsGeneralInfo { // RR_EM_GPRS_GENERAL_INFO
    uint32_t t3192 = 0;
    uint32_t t3168 = 0;
    uint8_t rp = 0;
    uint8_t gprs_support = 0;
    uint8_t egprs_support = 0;
    uint8_t sgsn_r = 0;
    uint8_t pfc_support = 0;
    uint8_t epcr_support = 0;
    uint8_t bep_period = 0;
    bool operator==(const RrEmGprsGeneralInfo&) const = default;
};

struct GmmEmInfo { // GMM_EM_INFO
    uint16_t ready_timer = 0;
    uint16_t rau_timer = 0;
    uint8_t ms_state = 0;
    bool is_rau_timer_running = false;
    uint16_t rau_timer_passed_time = 0;
    uint8_t attach_req_mobile_identity = 0;
    bool operator==(const GmmEmInfo&) const = default;
};

struct LlcSapiInfo { // one "llc_sapi_info_struct"
    uint8_t sapi_id = 0;
    uint16_t n201_ui = 0;
    uint16_t n201_i = 0;
    uint16_t kU = 0;
    uint16_t kD = 0;
    uint32_t num_fcs_error = 0;
    bool operator==(const LlcSapiInfo&) const = default;
};

struct LlcEmInfo { // LLC_EM_INFO
    std::array<LlcSapiInfo, 2> sapi_info{};
    bool operator==(const LlcEmInfo&) const = default;
};

// One "sm_em_pdp_info_struct" (the QoS fields under their full report names).
struct SmEmPdpContext {
    uint8_t nsapi = 0;
    uint8_t pdp_context_status = 0;
    std::array<uint8_t, 16> ip{};
    std::array<uint8_t, 100> apn{};
    uint8_t sm_cause = 0;
    uint8_t human_readable_neg_delay_class = 0;
    uint8_t human_readable_neg_reliability_class = 0;
    uint8_t human_readable_neg_peak_throughput = 0;
    uint8_t human_readable_neg_precedence_class = 0;
    uint8_t human_readable_neg_mean_throughput = 0;
    uint8_t human_readable_neg_traffic_class = 0;
    uint8_t human_readable_neg_delivery_order = 0;
    uint8_t human_readable_neg_delivery_of_err_sdu = 0;
    uint16_t human_readable_neg_max_sdu_size = 0;
    uint32_t human_readable_neg_max_bitrate_up_lnk = 0;
    uint32_t human_readable_neg_max_bitrate_down_lnk = 0;
    uint8_t human_readable_neg_residual_bit_err_rate = 0;
    uint8_t human_readable_neg_sdu_err_ratio = 0;
    uint16_t human_readable_neg_transfer_delay = 0;
    uint8_t human_readable_neg_traffic_hndl_priority = 0;
    uint32_t human_readable_neg_guarntd_bit_rate_up_lnk = 0;
    uint32_t human_readable_neg_guarntd_bit_rate_down_lnk = 0;
    uint8_t human_readable_neg_signalling_indication = 0;
    uint8_t human_readable_neg_source_statistics_descriptor = 0;
    uint32_t human_readable_neg_ext_max_bitrate_down_lnk = 0;
    uint32_t human_readable_neg_ext_guarntd_bit_rate_down_lnk = 0;
    uint32_t human_readable_neg_ext_max_bitrate_up_lnk = 0;
    uint32_t human_readable_neg_ext_guarntd_bit_rate_up_lnk = 0;
    bool operator==(const SmEmPdpContext&) const = default;
};

// One "tcm_mmi_em_data_speed_struct".
struct TcmEmDataSpeed {
    uint8_t nsapi = 0;
    uint8_t data_speed_value = 0;
    bool operator==(const TcmEmDataSpeed&) const = default;
};

struct SmEmInfo { // SM_EM_INFO (its PDP context records)
    std::array<SmEmPdpContext, 7> pdp{};
    bool operator==(const SmEmInfo&) const = default;
};

struct TcmEmContextInfo { // TCM_EM_CONTEXT_INFO (its data-speed records)
    std::array<TcmEmDataSpeed, 7> dataSpeed{};
    bool operator==(const TcmEmContextInfo&) const = default;
};

// ------------------------------------------------------------------ 3G cell lists

// The cells the R and H values of the cell status reports are filed under.
struct CsceEmCell3g {
    uint8_t cellidx = 0;
    uint16_t uarfcn_DL = 0;
    uint16_t psc = 0;
    bool operator==(const CsceEmCell3g&) const = default;
};

struct CsceEmCell2g {
    uint8_t cellidx = 0;
    uint16_t arfcn = 0;
    uint8_t bsic = 0;
    uint8_t freq_band = 0;
    bool operator==(const CsceEmCell2g&) const = default;
};

struct CsceEmServCellInfo { // CSCE_EM_SERV_CELL_IND_STRUCT_INFO (its cell)
    CsceEmCell3g cell;
    bool operator==(const CsceEmServCellInfo&) const = default;
};

struct CsceEmNeighCellInfo { // CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO (its lists)
    uint8_t neigh_cell_count = 0;
    std::array<CsceEmCell3g, 16> neigh_cells{};
    uint8_t GSM_neigh_cell_count = 0;
    std::array<CsceEmCell2g, 16> GSM_neigh_cells{};
    bool operator==(const CsceEmNeighCellInfo&) const = default;
};

// ------------------------------------------------------------------ all

struct EmValueGroups {
    RrEmCellSelectParaInfo rrCellSelectPara;
    RrEmChannelDescrInfo rrChannelDescr;
    RrEmCtrlChannelDescrInfo rrCtrlChannelDescr;
    RrEmRachCtrlParaInfo rrRachCtrlPara;
    RrEmLaiInfo rrLai;
    RrEmRadioLinkCounterInfo rrRadioLinkCounter;
    RrEmControlMsgInfo rrControlMsg;
    RrEmBlkInfo rrBlk;
    RrEmTbfInfo rrTbf;
    RrEmGprsGeneralInfo rrGprsGeneral;
    RrEmSi2qInfo rrSi2q;
    RrEmMiInfo rrMi;
    CcEmChannelInfo ccChannel;
    CcEmCallInfo ccCall;
    MmEmInfo mm;
    TcmEmContextInfo tcmContext;
    SmEmInfo sm;
    GmmEmInfo gmm;
    LlcEmInfo llc;
    MmrrEmPlmnInfo mmrrPlmn;
    CsceEmServCellInfo csceServCell;
    CsceEmNeighCellInfo csceNeighCell;
    bool operator==(const EmValueGroups&) const = default;
};

// One PDP context of the decoder's list (24 fields of "tcm_em_context_struct").
struct PdpContextRecord {
    uint8_t context_id = 0;
    uint8_t pdp_context_status = 0;
    uint8_t nsapi = 0;
    uint8_t delay_class = 0;
    uint8_t reliability_class = 0;
    uint8_t peak_throughput = 0;
    uint8_t precedence_class = 0;
    uint8_t mean_throughput = 0;
    uint8_t traffic_class = 0;
    uint8_t delivery_order = 0;
    uint8_t delivery_of_err_sdu = 0;
    uint8_t max_sdu_size = 0;
    uint8_t max_bitrate_up_lnk = 0;
    uint8_t max_bitrate_down_lnk = 0;
    uint8_t residual_bit_err_rate = 0;
    uint8_t sdu_err_ratio = 0;
    uint8_t transfer_delay = 0;
    uint8_t traffic_hndl_priority = 0;
    uint8_t guarntd_bit_rate_up_lnk = 0;
    uint8_t guarntd_bit_rate_down_lnk = 0;
    uint8_t signalling_indication = 0;
    uint8_t source_statistics_descriptor = 0;
    uint8_t ext_max_bitrate_down_lnk = 0;
    uint8_t ext_guarntd_bit_rate_down_lnk = 0;
    bool operator==(const PdpContextRecord&) const = default;
};
