/*
 * Holds decoded report values as plain data with no behaviour beyond comparison. The groups are
 * gathered in EmValueGroups, so they can be copied, compared or put back to their initial values
 * as one object, while the growing lists, the PDP context record and the statistic rings are types
 * of their own. Decoders overwrite a group in place, so slots a report does not reach keep older
 * data. Many counts are stored as reported and can exceed the array beside them, so a consumer has
 * to bound them by the array's size. Nothing here locks; that is left to the owner.
 */
#pragma once
// The value groups of an engineering-mode decoder, one per kind of report,
// each named after its em_info kind and holding the last values of that
// report under the target's field names. The member initialisers are the
// values a group takes at construction and at every reset.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ------------------------------------------------------------------ 2G

struct RrEmCellSelectParaInfo { // RR_EM_CELL_SELECT_PARA_INFO
    uint8_t crh = 0;
    uint8_t ms_txpwr = 0;
    uint8_t rxlev_access_min = 0;
    // Compares member by member and also supplies !=. A member added later takes part without any
    // change here, which holds for all the defaulted comparisons below.
    bool operator==(const RrEmCellSelectParaInfo&) const = default;
};

struct RrEmChannelDescrInfo { // RR_EM_CHANNEL_DESCR_INFO
    uint8_t channel_type = 0;
    uint8_t tn = 0;
    uint8_t tsc = 0;
    uint8_t hopping_flag = 0; // the raw value
    uint8_t maio = 0;
    uint8_t hsn = 0;
    // A byte can reach 255 while arfcn has 64 slots, so limit it to the array's size before using
    // it as a loop bound.
    uint8_t num_of_carriers = 0;
    std::array<uint16_t, 64> arfcn{};
    // Needed beside the number because 0 is itself a valid ARFCN and cannot serve as the mark for
    // "none".
    bool is_BCCH_arfcn_valid = false;
    uint16_t BCCH_arfcn = 0;
    uint8_t cipher_algo = 0;
    // Sixteen entries, one for each digit of an IMEISV.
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
    // Two bytes make 16 bits, as many as GSM has access classes (0 to 15).
    std::array<uint8_t, 2> acc_class{};
    bool CB_supported = false;
    bool operator==(const RrEmRachCtrlParaInfo&) const = default;
};

// Serves two places: the LAI report's own group and the nc_lai records of the measurement report.
// ReadLaiRecord fills both, so a new field belongs there too.
struct RrEmLaiInfo { // RR_EM_LAI_INFO
    std::array<uint8_t, 3> mcc{};
    std::array<uint8_t, 3> mnc{};
    // Left as two separate bytes in the order reported; whoever needs the 16-bit area code has to
    // join them.
    std::array<uint8_t, 2> lac{};
    uint16_t cell_id = 0;
    uint8_t rac = 0;
    uint8_t nmo = 0;
    uint8_t supported_Band = 0;
    bool operator==(const RrEmLaiInfo&) const = default;
};

struct RrEmRadioLinkCounterInfo { // RR_EM_RADIO_LINK_COUNTER_INFO
    // Shares its 16-bit type with current_value, although that one is filled from a single byte
    // and so stays within 0 to 255.
    uint16_t max_value = 0;
    uint16_t current_value = 0; // read as an unsigned byte
    uint8_t dtx_ind = 0;
    uint8_t dtx_used = 0;
    bool is_dsf = false;
    bool operator==(const RrEmRadioLinkCounterInfo&) const = default;
};

struct RrEmControlMsgInfo { // RR_EM_CONTROL_MSG_INFO
    // Starts at 255 where its neighbour starts at 0, so an untouched group can be told from a
    // reported message type 0.
    uint8_t msg_type = 255;
    uint8_t rr_cause = 0;
    bool operator==(const RrEmControlMsgInfo&) const = default;
};

// Differs from RrEmMiInfo below by pemr_report, which is why the two are separate types and cannot
// be assigned to each other.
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

// Room for one call. A report about another call_id replaces the values, so this is the last call
// reported and not a list of the active ones.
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

// Some members start at values other than 0, so filling this structure with zero bytes is not the
// same as resetting it. Assign a freshly constructed object instead.
struct MmEmInfo { // MM_EM_INFO
    uint8_t t3212_val = 0;
    uint8_t att_flag = 0; // the raw value
    uint8_t mm_cause = 0;
    uint8_t mm_state = 0;
    std::array<uint8_t, 3> mcc{};
    std::array<uint8_t, 3> mnc{};
    std::array<uint8_t, 2> loc{};
    uint8_t rac = 0;
    // Four bytes, the 32 bits of a TMSI, kept separate in the order reported.
    std::array<uint8_t, 4> tmsi{};
    bool is_t3212_running = false;
    uint16_t t3212_timer_value = 0;
    uint16_t t3212_passed_time = 0;
    // This member and the five after it, up to lr_access_class, start at 3 or 4, which differs
    // from a reported 0.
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
    // Indexed by PLMN first and byte second: eq_plmn[2][0] is the first byte of the third PLMN.
    // The shape fits the two-index U8s of Report, which reads "field[i][j]".
    std::array<std::array<uint8_t, 6>, 5> eq_plmn{};
    std::array<std::array<uint8_t, 6>, 4> forbid_plmn{};
    bool operator==(const MmrrEmPlmnInfo&) const = default;
};

// ------------------------------------------------------------------ GPRS

// The TBF record of targets with the block report.
struct RrEmTbfRecord {
    // Every byte here starts at 255 and every 16-bit value at 65535, all bits set, so a reset
    // record looks different from one reported as zeros.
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
    // Starts at zero, unlike the newer record above, so a zero here does not show whether a report
    // has come.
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

// Keeps both layouts side by side, and the layout in use decides which record is written. A
// consumer must make the same choice, as the other record still holds its initial or older values.
struct RrEmTbfInfo { // RR_EM_TBF_INFO
    RrEmTbfRecord tbf;       // filled while the layout is the newer one
    RrEmTbfOldRecord tbfOld; // filled while it is the older one
    // These two strings are the only members of the value groups that are not plain fixed-size
    // data. Because of them the groups must not be copied with memcpy, and a copy may allocate.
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
    // All eight values are written out on purpose: a single {255} would set the first entry and
    // leave the other seven at 0. The same holds for the array below.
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
    // Two fixed slots without a count; sapi_id inside the record names the entry, so do not take
    // the slot index for it.
    std::array<LlcSapiInfo, 2> sapi_info{};
    bool operator==(const LlcEmInfo&) const = default;
};

// One "sm_em_pdp_info_struct" (the QoS fields under their full report names).
struct SmEmPdpContext {
    uint8_t nsapi = 0;
    uint8_t pdp_context_status = 0;
    // Sixteen bytes, enough for an IPv6 address; an IPv4 address needs only four of them.
    std::array<uint8_t, 16> ip{};
    // Raw bytes of fixed length with no promise of a terminating zero: a name that fills all 100
    // leaves no room for one. Bound any conversion to text by the array's size.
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
    // Rates are 32 bits wide here, whereas PdpContextRecord keeps its fields of similar names in
    // single bytes. The two records cannot be copied into each other field by field without care.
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
    // The extended rates are stored beside the basic ones and not merged with them; a consumer has
    // to decide which one applies.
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

// Carries no count. DecodeSmInfo reads as many slots as the decoder's configured maximum allows,
// at most seven, and the rest keep their former values.
struct SmEmInfo { // SM_EM_INFO (its PDP context records)
    std::array<SmEmPdpContext, 7> pdp{};
    bool operator==(const SmEmInfo&) const = default;
};

struct TcmEmContextInfo { // TCM_EM_CONTEXT_INFO (its data-speed records)
    // Seven slots while num_of_valid_entries may hold up to 255. Use the smaller of the two as the
    // loop bound.
    std::array<TcmEmDataSpeed, 7> dataSpeed{};
    uint8_t num_of_valid_entries = 0; // as reported; the records below it are valid
    bool operator==(const TcmEmContextInfo&) const = default;
};

// ------------------------------------------------------------------ 2G measurement

struct RrEmMeasurementReportInfo { // RR_EM_MEASUREMENT_REPORT_INFO
    uint8_t rr_state = 0;
    uint16_t serving_arfcn = 0;
    uint8_t serving_bsic = 0;
    uint8_t serving_current_band = 0;
    uint8_t serv_gprs_supported = 0;
    // Signed, as received levels are negative in dBm. The ring sample pairs this value with
    // serving_arfcn.
    int16_t serv_rla_in_quarter_dbm = 0;
    bool is_serv_BCCH_rla_valid = false;
    int16_t serv_BCCH_rla_in_dedi_state = 0;
    uint8_t quality = 0;
    bool gprs_pbcch_present = false;
    bool gprs_c31_c32_enable = false;
    // Like the other arrays of 32 in this group it is read in full with each report, so entries
    // beyond the reported carriers hold whatever the report had there.
    std::array<int16_t, 32> c31{};
    int16_t c1_serv_cell = 0;
    int16_t c2_serv_cell = 0;
    int16_t c31_serv_cell = 0;
    uint8_t num_of_carriers = 0;
    // This array and those down to c2 run in parallel: index i means the same neighbour in each.
    // The measurement decoder relies on it when it pairs nc_arfcn[k - 1] with rla_in_quarter_dbm[k
    // - 1].
    std::array<uint16_t, 32> nc_arfcn{};
    std::array<int16_t, 32> rla_in_quarter_dbm{};
    std::array<uint8_t, 32> nc_info_status{};
    std::array<uint8_t, 32> nc_bsic{};
    std::array<int32_t, 32> frame_offset{};
    std::array<int32_t, 32> ebit_offset{};
    std::array<int16_t, 32> c1{};
    std::array<int16_t, 32> c2{};
    uint8_t multiband_report = 0;
    uint8_t timing_advance = 0;
    int16_t tx_power_level = 0;
    int16_t serv_rla_full_value_in_quater_dbm = 0;
    uint8_t nco = 0;
    uint8_t rxqual_sub = 0;
    uint8_t rxqual_full = 0;
    int16_t using_tx_power_in_dbm = 0;
    bool amr_info_valid = false;
    uint8_t cmr_cmc_cmiu_cmid = 0;
    uint8_t c_i = 0;
    uint16_t icm = 0;
    uint16_t acs = 0;
    bool dl_dtx_used = false;
    uint8_t num_of_nc_lai = 0; // as reported; at most 6 records are filled
    // The size is repeated as kNcLaiSlots in the decoder. Records beyond the reported number are
    // not cleared and may stem from an earlier report.
    std::array<RrEmLaiInfo, 6> nc_lai{};
    bool operator==(const RrEmMeasurementReportInfo&) const = default;
};

// ------------------------------------------------------------------ 3G cells

struct Uas3gGeneralStatusInfo { // UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO ("uas_em_3g_status")
    uint32_t service_status = 0;
    uint32_t umts_rrc_state = 0;
    uint16_t uarfcn_DL = 0;
    // Sixteen bits wide because a primary scrambling code runs from 0 to 511 and would not fit in
    // a byte.
    uint16_t psc = 0;
    uint16_t workingFreq = 0;
    uint16_t uppch_Position = 0;
    bool operator==(const Uas3gGeneralStatusInfo&) const = default;
};

// One "sibe_em_sib_status".
struct SibeEmSibStatus {
    uint16_t uarfcn_DL = 0;
    uint16_t psc = 0;
    uint32_t Sib_Scheduled = 0;
    uint32_t received_Sib_Type = 0;
    bool is_finished = false;
    uint8_t deferredSIB11_ongoing = 0;
    bool operator==(const SibeEmSibStatus&) const = default;
};

// Two fixed places and no list: a record of a second non-serving cell replaces the pending one.
struct SibeEm3gSibInfo { // SIBE_EM_3G_SIB_IND_STRUCT_INFO
    SibeEmSibStatus current; // the serving cell's
    SibeEmSibStatus pending; // any other cell's
    bool operator==(const SibeEm3gSibInfo&) const = default;
};

// Values several 3G groups share.
struct Em3gSharedValues {
    // Lies inside the value groups like any report's group, so resetting or copying them takes
    // these values along too.
    uint16_t campedUarfcn = 0;
    uint32_t servingSibMask = 0;
    uint32_t pendingSibMask = 0;
    bool measTgtCellsLow = false;
    bool measTgtCellsBit2 = false;
    bool operator==(const Em3gSharedValues&) const = default;
};

// The cell values the 3G serving and neighbour cell records share.
struct CsceEm3gCellValues {
    // Common base of the serving and neighbour records, which lets one piece of code handle the
    // shared part of both. It has no virtual members, so copying a derived record into this type
    // drops the rest.
    uint8_t cellidx = 0;
    uint16_t uarfcn_DL = 0;
    uint16_t psc = 0;
    bool is_s_criteria_satisfied = false;
    // The levels and S values from here on are signed. In 3GPP cell selection an S value of zero
    // or below fails the criterion, so the sign must survive the decoding.
    int32_t qQualmin = 0;
    int32_t qRxlevmin = 0;
    int32_t srxlev = 0;
    int32_t squal = 0;
    int32_t rscp = 0;
    int32_t ec_no = 0;
    bool operator==(const CsceEm3gCellValues&) const = default;
};

// One "csce_em_serv_cell_s_status".
struct CsceEmServCellStatus : CsceEm3gCellValues {
    uint16_t cycleLength = 0;
    uint8_t quality_measure = 0;
    // All 32 bits set. A CSG identity has 27 bits, so no real one can equal this initial value.
    uint32_t csg_id = 4294967295u;
    // Starts at -2, whereas the neighbour record's member of the same name starts at 0. That
    // difference is why it is not part of the shared base.
    int32_t apbcr_priority = -2;
    uint8_t sprio_search1 = 0;
    uint8_t sprio_search2 = 0;
    uint8_t threshserv_low = 0;
    // A defaulted comparison includes the base class, so the shared cell values count as well.
    bool operator==(const CsceEmServCellStatus&) const = default;
};

// One "csce_em_neigh_cell_s_status".
struct CsceEmNeighCellStatus : CsceEm3gCellValues {
    int32_t apbcr_priority = 0;
    uint8_t threshx_high = 0;
    uint8_t threshx_low = 0;
    bool operator==(const CsceEmNeighCellStatus&) const = default;
};

// One "csce_em_2G_neigh_cell_s_status".
struct CsceEm2gNeighCellStatus {
    // Does not derive from the 3G cell values, as a GSM cell is identified by ARFCN and BSIC
    // instead of UARFCN and scrambling code.
    uint8_t cellidx = 0;
    uint16_t arfcn = 0;
    uint8_t bsic = 0;
    bool is_bsic_verified = false;
    bool is_s_criteria_satisfied = false;
    // Needed next to the ARFCN, because the 1800 and 1900 bands both use the numbers 512 to 810.
    uint8_t freq_band = 0;
    int32_t qRxlevmin = 0;
    int32_t srxlev = 0;
    int32_t rssi = 0;
    int32_t apbcr_priority = 0;
    uint8_t threshx_high = 0;
    uint8_t threshx_low = 0;
    bool operator==(const CsceEm2gNeighCellStatus&) const = default;
};

struct CsceEmServCellInfo { // CSCE_EM_SERV_CELL_IND_STRUCT_INFO
    uint8_t ref_count = 0;
    uint16_t msg_len = 0;
    // One record, replaced by each serving cell report whose nested record is read.
    CsceEmServCellStatus serv_cell;
    bool operator==(const CsceEmServCellInfo&) const = default;
};

struct CsceEmNeighCellInfo { // CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO
    uint8_t ref_count = 0;
    uint16_t msg_len = 0;
    // Unlike the raw counts of other groups, this is the fill level built up over several reports
    // and capped at the slots. A report with operation 0 sets it and the GSM count back to 0
    // before adding its cells.
    uint8_t neigh_cells_count = 0;     // 0 to 16
    uint8_t GSM_neigh_cells_count = 0; // 0 to 16
    // Slots at or above the count may hold records of an older list, since a new list resets only
    // the counts. The comparison below looks at those slots too, so two groups can differ although
    // their visible cells agree.
    std::array<CsceEmNeighCellStatus, 16> neigh_cells{};
    std::array<CsceEm2gNeighCellStatus, 16> GSM_neigh_cells{};
    bool operator==(const CsceEmNeighCellInfo&) const = default;
};

struct CsceEmCellRStatus {
    uint8_t cellidx = 0;
    uint8_t celltype = 0;
    // Signed, as a ranking value may fall below zero.
    int32_t r_value = 0;
    int32_t Treselection = 0;
    uint8_t chan_fail_type = 0;
    bool operator==(const CsceEmCellRStatus&) const = default;
};

struct CsceEmCellHStatus {
    uint8_t cellidx = 0;
    int32_t h_value = 0;
    uint8_t HCS_PRIO = 0;
    bool operator==(const CsceEmCellHStatus&) const = default;
};

// Same members as CsceEmCellRStatus except for r_value; kept as its own type because its reader
// and its number of slots differ.
struct CsceEmCellApbcrStatus {
    uint8_t cellidx = 0;
    uint8_t celltype = 0;
    int32_t Treselection = 0;
    uint8_t chan_fail_type = 0;
    bool operator==(const CsceEmCellApbcrStatus&) const = default;
};

// The R, H and APBCR status groups: cell_count as reported, its records in
// the slots.
template <class Cell, size_t N> struct CsceEmCellStatusList {
    uint8_t ref_count = 0;
    uint16_t msg_len = 0;
    // May be larger than N. With 12 reported, the nine-slot R list holds nine records and this
    // still says 12.
    uint8_t cell_count = 0;
    // The decoders take their limit from cells.size(), so changing N in an alias below adapts the
    // walk without further edits.
    std::array<Cell, N> cells{};
    bool operator==(const CsceEmCellStatusList&) const = default;
};
using CsceEmRStatusInfo = CsceEmCellStatusList<CsceEmCellRStatus, 9>;         // CSCE_EM_R_STATUS_IND_STRUCT_INFO
using CsceEmHStatusInfo = CsceEmCellStatusList<CsceEmCellHStatus, 9>;         // CSCE_EM_H_STATUS_IND_STRUCT_INFO
using CsceEmApbcrStatusInfo = CsceEmCellStatusList<CsceEmCellApbcrStatus, 16>; // CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO

struct CsceEmMeasRuleInfo { // CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO
    uint8_t ref_count = 0;
    uint16_t msg_len = 0;
    int32_t sx = 0;
    // From here down to s_limit_search_rat_value a flag precedes each threshold. Check the flag
    // first, because a threshold of 0 is also what an absent one looks like.
    bool is_s_intra_search_valid = false;
    int32_t s_intra_search_value = 0;
    bool is_s_inter_search_valid = false;
    int32_t s_inter_search_value = 0;
    bool is_s_search_hcs_valid = false;
    int32_t s_search_hcs_value = 0;
    bool is_s_search_rat_valid = false;
    int32_t s_search_rat_value = 0;
    bool is_s_hcs_rat_valid = false;
    int32_t s_hcs_rat_value = 0;
    bool is_s_limit_search_rat_valid = false;
    int32_t s_limit_search_rat_value = 0;
    uint32_t meas_tgt_cells = 0;
    uint8_t apbcr_enabled_type = 0;
    uint32_t apbMeasTargetCells = 0;
    bool is_gsm_apbcr_enabled = false;
    std::array<uint16_t, 2> apbcr_uarfcn{};
    bool operator==(const CsceEmMeasRuleInfo&) const = default;
};

struct MemeUmtsCell { // one "meme_umts_cell_struct"
    uint16_t UARFCN = 0;
    // UMTS FDD tells cells apart by scrambling code and TDD by cell parameter id; the record has
    // room for both.
    uint16_t PSC = 0;
    uint16_t CELLPARAID = 0;
    int32_t RSCP = 0;
    int32_t ECN0 = 0;
    std::array<int32_t, 6> ISCP{};
    uint8_t cell_type = 0;
    bool isServingCell = false;
    bool operator==(const MemeUmtsCell&) const = default;
};

struct MemeEmUmtsCellStatusInfo { // MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO
    // Reported as one signed byte and widened to 32 bits, so the values run from -128 to 127.
    int32_t tx_power = 0;
    uint16_t workingFreq = 0;
    uint8_t num_cells = 0; // as reported
    // 64 slots, and the walk stops there. num_cells can be as high as 255, so it must not be used
    // alone as the bound.
    std::array<MemeUmtsCell, 64> umts_cell_list{};
    bool operator==(const MemeEmUmtsCellStatusInfo&) const = default;
};

struct MemeGsmCell { // one "meme_gsm_cell_struct"
    uint8_t frequency_band = 0;
    uint16_t arfcn = 0;
    uint8_t bsic = 0;
    int16_t rssi = 0;
    bool verified = false;
    bool operator==(const MemeGsmCell&) const = default;
};

struct MemeEmGsmCellStatusInfo { // MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO
    uint8_t num_cells = 0; // as reported
    // Six slots against a reported count of up to 255; the decoder fills no more than the slots.
    std::array<MemeGsmCell, 6> gsm_cell_list{};
    bool operator==(const MemeEmGsmCellStatusInfo&) const = default;
};

struct MemeEmHServingCellInfo { // MEME_EM_INFO_H_SERVING_CELL_INFO
    // All four start at 65535, beyond the 14 bits of a UARFCN and the 0 to 511 of a scrambling
    // code, so an unreported serving cell cannot be mistaken for a real one.
    uint16_t HSDSCH_Serving_UARFCN = 65535;
    uint16_t HSDSCH_Serving_PSC = 65535;
    uint16_t EDCH_Serving_UARFCN = 65535;
    uint16_t EDCH_Serving_PSC = 65535;
    bool operator==(const MemeEmHServingCellInfo&) const = default;
};

struct UrrEmTgpsStatus { // one "urr_em_tgps_status"
    // The group has no count of its own, so this flag is what tells a slot in use from an empty
    // one.
    bool existed = false;
    uint8_t tgpsi = 0;
    bool is_gap_deactive = false;
    uint32_t measure_purpose = 0;
    bool operator==(const UrrEmTgpsStatus&) const = default;
};

struct UrrEmTgpsStatusInfo { // URR_EM_TGPS_STATUS_IND_STRUCT_INFO
    std::array<UrrEmTgpsStatus, 6> tgps_status{};
    bool operator==(const UrrEmTgpsStatusInfo&) const = default;
};

struct SlceEmPsDataStatus { // one "slce_em_ps_data_status"
    // Kept per record, so a rate belongs to the RAB_ID stored next to it and not to the slot's
    // position.
    uint8_t RAB_ID = 0;
    int32_t RB_ID = 0; // the low byte of the reported value
    uint32_t DL_rate = 0;
    uint32_t UL_rate = 0;
    bool operator==(const SlceEmPsDataStatus&) const = default;
};

struct SlceEmPsDataRateInfo { // SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO
    uint8_t ps_number = 0; // as reported; the reader fills slots 0 to 4
    std::array<SlceEmPsDataStatus, 8> ps_data_status{};
    bool operator==(const SlceEmPsDataRateInfo&) const = default;
};

struct TrchBler { // one "trch_bler_struct"
    uint8_t TrCHId = 0;
    // The divisor of the block error rate. DecodeBler skips a channel whose total is 0 and
    // otherwise forms BadCRC * 1000 / TotalCRC, so 5 bad of 400 give 12.
    uint32_t TotalCRC = 0;
    uint32_t BadCRC = 0;
    bool operator==(const TrchBler&) const = default;
};

struct MemeEm3gBlerInfo { // MEME_EM_3G_BLER_IND_STRUCT_INFO
    uint8_t num_trch = 0; // as reported
    std::array<TrchBler, 8> TrCHBler{};
    bool operator==(const MemeEm3gBlerInfo&) const = default;
};

// The six measurement-event groups: num_event_info as reported, then the
// event records.
template <class Event, size_t N> struct MemeEmEventInfo {
    // The number of slots differs by event type, from 2 to 6, so bound this count by
    // em_event_info.size() and not by a fixed figure.
    uint8_t num_event_info = 0;
    std::array<Event, N> em_event_info{};
    bool operator==(const MemeEmEventInfo&) const = default;
};
struct MemeEvent1 {
    // Each name has its own initialiser. Writing "= 0" once at the end of the line would cover the
    // last member alone and leave the others undefined in a default-constructed local.
    uint8_t MeasId = 0, EventType = 0, fc = 0, MeasQuantity = 0;
    int16_t W = 0, R = 0, Threshold = 0, Hystersis = 0;
    uint16_t TimeToTrigger = 0;
    bool operator==(const MemeEvent1&) const = default;
};
struct MemeEvent2 {
    uint8_t MeasId = 0, EventType = 0, fc = 0, MeasQuantity = 0;
    // Two sets of values where event 1 has one, for used and non-used frequencies, so the records
    // of the two types cannot share a reader.
    int16_t UsedW = 0, nonUsedW = 0, UsedT = 0, nonUsedT = 0, Hystersis = 0;
    uint16_t TimeToTrigger = 0;
    bool operator==(const MemeEvent2&) const = default;
};
struct MemeEvent3 {
    uint8_t MeasId = 0, EventType = 0, fc = 0;
    // These thresholds are 32 bits wide, while the other event records keep theirs in 16 bits or
    // fewer.
    int32_t ThresholdOwnSystem = 0, ThresholdOtherSystem = 0;
    int16_t W = 0, Hystersis = 0;
    uint16_t TimeToTrigger = 0;
    bool operator==(const MemeEvent3&) const = default;
};
// Identified by transport channel as well as by measurement id; the same goes for event 5.
struct MemeEvent4 {
    uint8_t MeasId = 0, TrCHId = 0, EventType = 0, Threshold = 0;
    uint16_t TimeToTrigger = 0, PendingTimeAfterTrigger = 0, TxInteruptionAfterTrigger = 0;
    bool operator==(const MemeEvent4&) const = default;
};
struct MemeEvent5 {
    uint8_t MeasId = 0, TrCHId = 0;
    // 16-bit counts, unlike the 32-bit ones in TrchBler. Widen them before multiplying if a rate
    // is to be formed.
    uint16_t TotalCRC = 0, BadCRC = 0, PendingTimeAfterTrigger = 0;
    bool operator==(const MemeEvent5&) const = default;
};
struct MemeEvent6 {
    uint8_t MeasId = 0, EventType = 0, fc = 0;
    int16_t TxThreshold = 0;
    uint16_t TimeToTrigger = 0;
    bool operator==(const MemeEvent6&) const = default;
};
using MemeEmEvent1Info = MemeEmEventInfo<MemeEvent1, 6>; // MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO
using MemeEmEvent2Info = MemeEmEventInfo<MemeEvent2, 6>;
using MemeEmEvent3Info = MemeEmEventInfo<MemeEvent3, 4>;
using MemeEmEvent4Info = MemeEmEventInfo<MemeEvent4, 4>;
using MemeEmEvent5Info = MemeEmEventInfo<MemeEvent5, 2>;
using MemeEmEvent6Info = MemeEmEventInfo<MemeEvent6, 4>;

// ------------------------------------------------------------------ 3G inter-RAT

struct RrmEmIrProgressInfo { // RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO
    // Both members hold the numeric code in full 32 bits; turning it into a name is left to the
    // consumer.
    uint32_t ir_progress = 0;
    uint32_t rrm_state = 0;
    bool operator==(const RrmEmIrProgressInfo&) const = default;
};

struct RrmEmIrParameterInfo { // RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO
    uint32_t ir_source = 0;
    uint8_t umts_3g_search_priority = 0;
    uint8_t qsearch_i = 0;
    uint8_t qsearch_c = 0;
    uint8_t qsearch_c_initial = 0;
    uint8_t qsearch_p = 0;
    uint8_t fdd_qoffset = 0;
    uint8_t fdd_rep_quant = 0;
    uint8_t fdd_multirat_reporting = 0;
    uint8_t fdd_qmin = 0;
    uint8_t fdd_reporting_offset = 0;
    uint8_t fdd_reporting_threshold = 0;
    uint8_t f_qmin_off = 0;
    uint8_t f_rep_thr_2 = 0;
    // The one signed member of this group, so a negative priority can be stored as such.
    int32_t gsm_pri = 0;
    uint8_t thr_pri_srh = 0;
    uint8_t thr_gsm_low = 0;
    uint8_t h_pri = 0;
    uint8_t t_resel = 0;
    // The TDD counterparts of the FDD members above, stored separately so that both sets can be
    // present at once.
    uint8_t tdd_qoffset = 0;
    uint8_t tdd_multirat_reporting = 0;
    uint8_t tdd_reporting_offset = 0;
    uint8_t tdd_reporting_threshold = 0;
    bool operator==(const RrmEmIrParameterInfo&) const = default;
};

// The reselection (N 6, M 2) and 3G neighbour measurement (N 18, M 6)
// groups: arrays stored field by field.
template <size_t N, size_t M> struct RrmEmIrCellArrays {
    // One cell is spread over all the arrays at the same index. The first seven arrays have N
    // entries and the last four M, so an index valid for the former may be out of range for the
    // latter: 10 is fine in uarfcn of the 18/6 group but not in its rscp.
    std::array<bool, N> is_valid{};
    std::array<uint16_t, N> uarfcn{};
    std::array<uint16_t, N> scrambling_code{};
    std::array<int16_t, N> cpich_rscp{};
    std::array<int16_t, N> cpich_ec_n0{};
    std::array<bool, N> tx_diversity{};
    // The M-sized arrays begin here. Cell parameter, SCTD and TSTD belong to UMTS TDD, whereas the
    // scrambling code and CPICH values above belong to FDD.
    std::array<uint16_t, M> cell_parameter{};
    std::array<uint8_t, M> rscp{};
    std::array<uint8_t, M> sctd{};
    std::array<bool, M> tstd{};
    bool operator==(const RrmEmIrCellArrays&) const = default;
};

struct RrmEmIrReselectInfo : RrmEmIrCellArrays<6, 2> { // RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO
    // The arrays added here must keep the base's N, 6, because they describe the same cells by
    // index.
    std::array<uint8_t, 6> umts_resel_counter{};
    std::array<uint32_t, 6> umts_resel_hit_duration{};
    std::array<uint8_t, 6> hit_critiria{};
    bool operator==(const RrmEmIrReselectInfo&) const = default;
};

struct RrmEmIr3gNeighborMeasInfo : RrmEmIrCellArrays<18, 6> { // RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO
    // Eighteen entries to match the base's N; changing the template argument means changing these
    // five arrays as well.
    std::array<int32_t, 18> priority{};
    std::array<uint8_t, 18> thr_high{};
    std::array<uint8_t, 18> thr_low{};
    std::array<uint8_t, 18> qrx_lev_min{};
    std::array<uint8_t, 18> fail_type{};
    bool operator==(const RrmEmIr3gNeighborMeasInfo&) const = default;
};

// ------------------------------------------------------------------ 3G layer 2

struct AdmPoolInfo { // one "adm_pool_info_struct"
    uint16_t max_usage_kbytes = 0;
    uint16_t avg_usage_kbytes = 0;
    bool operator==(const AdmPoolInfo&) const = default;
};

struct Ul2EmAdmPoolStatusInfo { // UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO
    AdmPoolInfo dl_adm_pool_info;
    std::array<AdmPoolInfo, 4> ul_adm_pool_info{};
    // Lives in the group beside the current values, so it survives each new report but goes back
    // to 0 with the reset.
    uint16_t maxRecordKbytes = 0; // the largest max_usage_kbytes since the reset
    // The largest max_usage_kbytes of each pool since the reset: the downlink
    // pool, then the four uplink pools.
    std::array<uint16_t, 5> poolMaxKbytes{};
    bool operator==(const Ul2EmAdmPoolStatusInfo&) const = default;
};

struct PlmnRecord { // one "plmn_struct"
    // Each digit has a byte of its own, while other groups hold a PLMN as a six-byte array; the
    // two forms need an explicit conversion.
    uint8_t mcc1 = 0, mcc2 = 0, mcc3 = 0, mnc1 = 0, mnc2 = 0, mnc3 = 0;
    bool operator==(const PlmnRecord&) const = default;
};

struct CsceEmMultiplePlmnInfo { // CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO
    uint8_t multi_plmn_count = 0; // as reported
    // Six slots limit what is read. The count above may be larger, and slots beyond a smaller
    // count keep older records.
    std::array<PlmnRecord, 6> multi_plmn_id{};
    bool operator==(const CsceEmMultiplePlmnInfo&) const = default;
};

// ------------------------------------------------------------------ 3G RRC and layer 1

struct UrrEmUmtsSrncIdInfo { // URR_EM_INFO_UMTS_SRNC_ID_INFO
    // All bits set at the start, so an identity of 0 can be recognised as reported.
    uint16_t srnc = 65535;
    bool operator==(const UrrEmUmtsSrncIdInfo&) const = default;
};

struct RrceEmDchConfigInfo { // RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO
    uint8_t dl_mac_hspa_type = 0;
    uint8_t ul_mac_hspa_type = 0;
    // Six initialisers for six entries, since {10} would leave the last five at 0.
    std::array<uint8_t, 6> fdpch{10, 10, 10, 10, 10, 10}; // read only in RRC state 4
    bool operator==(const RrceEmDchConfigInfo&) const = default;
};

struct RrceEmFachConfigInfo { // RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO
    bool eDRXcfgStatus = false;
    bool operator==(const RrceEmFachConfigInfo&) const = default;
};

struct RrceEmCsOverHspaInfo { // RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO
    bool cs_over_hspa_status = false;
    bool operator==(const RrceEmCsOverHspaInfo&) const = default;
};

struct Ul1EmHsDschConfigInfo { // UL1_EM_HS_DSCH_CONFIGURATION_INFO
    bool dl_64QAM_on = false;
    // Separates "reported as off" from "not reported yet", which dl_64QAM_on alone cannot do as it
    // is false in both cases. The next three configuration groups carry the same flag for the same
    // reason.
    bool received = false;
    bool operator==(const Ul1EmHsDschConfigInfo&) const = default;
};

struct Ul1EmEdchConfigInfo { // UL1_EM_EDCH_CONFIGURATION_INFO
    bool ul_16QAM_on = false;
    bool received = false;
    bool operator==(const Ul1EmEdchConfigInfo&) const = default;
};

struct Ul1EmCpcConfigInfo { // UL1_EM_CPC_CONFIGURATION_INFO
    bool dtx_on = false;
    bool drx_on = false;
    bool received = false;
    bool operator==(const Ul1EmCpcConfigInfo&) const = default;
};

struct Ul1EmSecondaryHsConfigInfo { // UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO
    bool dc_on = false;
    uint16_t dl_freq = 0;
    uint16_t psc = 0;
    bool dl_64QAM_on = false;
    bool received = false;
    bool operator==(const Ul1EmSecondaryHsConfigInfo&) const = default;
};

// One type for two members of EmValueGroups, the primary and the secondary cell, so that both can
// go through the same code.
struct Ul1EmHsDschBlerInfo { // UL1_EM_PRIMARY_ and UL1_EM_SECONDARY_HS_DSCH_BLER_INFO
    uint16_t dsch_error_all = 0;
    uint16_t dsch_error_new_data = 0;
    uint16_t dsch_error_after_retx = 0;
    bool operator==(const Ul1EmHsDschBlerInfo&) const = default;
};

struct Ul1EmEdchAckRateInfo { // UL1_EM_EDCH_ACK_RATE_INFO
    uint16_t edch_ack_cnt = 0;
    bool operator==(const Ul1EmEdchAckRateInfo&) const = default;
};

// ------------------------------------------------------------------ video telephony

struct VtEmChannelInfo { // the four channel groups
    // The audio and video groups of both directions share this type, which is why an audio channel
    // also has a resolution_choice that stays at -1.
    uint16_t lcn = 0;
    uint8_t is_chan_duplex = 0; // the raw value
    // The members that start at -1 are signed so that "not reported" lies outside the codes, where
    // 0 may be a real one.
    int32_t codec_type = -1;
    int32_t resolution_choice = -1; // video channels only
    int32_t forward_al = -1;
    uint32_t max_sdu_size = 0;
    bool operator==(const VtEmChannelInfo&) const = default;
};

struct VtEmStatisticInfo { // VT_EM_STATISTIC_INFO ("vt_em_statistic_info_struct")
    uint32_t vt_csr_DL_Q_frame_num = 0;
    uint32_t vt_csr_UL_Q_frame_num = 0;
    uint32_t vt_MED_DL_Q_frame_num = 0;
    uint32_t vt_MED_DL_Q_state = 0;
    uint32_t vt_DL_video_frame_num = 0;
    uint32_t vt_DL_video_frame_size = 0;
    uint32_t vt_DL_video_I_frame_num = 0;
    uint32_t vt_DL_video_P_frame_num = 0;
    uint32_t vt_DL_audio_frame_num = 0;
    uint32_t vt_DL_audio_frame_size = 0;
    uint32_t vt_UL_video_frame_num = 0;
    uint32_t vt_UL_video_frame_size = 0;
    uint32_t vt_UL_video_drop_frame_num = 0;
    uint32_t vt_UL_video_drop_frame_size = 0;
    uint32_t vt_UL_audio_frame_num = 0;
    uint32_t vt_UL_audio_frame_size = 0;
    uint32_t vt_UL_audio_drop_frame_num = 0;
    uint32_t vt_UL_audio_drop_frame_size = 0;
    uint32_t vt_UL_csr_size = 0;
    uint32_t vt_UL_csr_num = 0;
    uint32_t vt_DL_csr_size = 0;
    uint32_t vt_DL_csr_num = 0;
    std::array<uint32_t, 16> vt_downlink_mc_tbl{};
    std::array<uint32_t, 16> vt_uplink_mc_tbl{};
    uint32_t vt_ra_add_failures = 0;
    uint32_t vt_incoming_audio_crc_errors = 0;
    uint32_t vt_incoming_video_crc_errors = 0;
    uint32_t vt_incoming_control_crc_errors = 0;
    uint32_t vt_incoming_control_total_packets = 0;
    bool operator==(const VtEmStatisticInfo&) const = default;
};

struct VtEmXsrpInfo { // VT_EM_INCOMING_ and VT_EM_OUTGOING_XSRP_INFO
    // Every byte value is a possible sequence number, including the initial 255, so look at type,
    // which starts at -1, to see whether a frame was reported.
    uint8_t sq = 255;
    int32_t type = -1;
    bool operator==(const VtEmXsrpInfo&) const = default;
};

// The counters of xSRP frames per sequence number, one table per direction
// and type, each with its high mark.
struct VtXsrpTable {
    // One counter for each of the 256 sequence numbers, so a byte can index the table without a
    // range check.
    std::array<int32_t, 256> counters{};
    // Begins at 14 even though all counters are 0. Clearing a table therefore means assigning
    // VtXsrpTable{} and not filling it with zeros.
    int32_t mark = 14;
    bool operator==(const VtXsrpTable&) const = default;
};

struct VtEmGroups {
    // This status and the two below it start at -1, so that a reported 0 is recognisable.
    int32_t callState = -1;              // VT_EM_CALL_STATE_INFO
    int32_t masterSlaveStatus = -1;      // VT_EM_MASTER_SLAVE_STATUS_INFO
    int32_t retransmissionProtocol = -1; // VT_EM_RETRANSMISSION_PROTOCOL_INFO
    VtEmChannelInfo incomingAudio;       // VT_EM_INCOMING_AUDIO_CHANNEL_INFO
    VtEmChannelInfo outgoingAudio;       // VT_EM_OUTGOING_AUDIO_CHANNEL_INFO
    VtEmChannelInfo incomingVideo;       // VT_EM_INCOMING_VIDEO_CHANNEL_INFO
    VtEmChannelInfo outgoingVideo;       // VT_EM_OUTGOING_VIDEO_CHANNEL_INFO
    int32_t admMemMaxUsed = 0;           // VT_EM_ADM_MEM_MAX_USED_INFO
    VtEmStatisticInfo statistic;         // VT_EM_STATISTIC_INFO
    int32_t roundTripDelay = 0;          // VT_EM_ROUND_TRIP_DELAY_INFO
    VtEmXsrpInfo incomingXsrp;           // VT_EM_INCOMING_XSRP_INFO
    VtEmXsrpInfo outgoingXsrp;           // VT_EM_OUTGOING_XSRP_INFO
    // Incoming type 0, incoming type 1, outgoing type 0, outgoing type 1.
    std::array<VtXsrpTable, 4> xsrpTables{};
    bool operator==(const VtEmGroups&) const = default;
};

// ------------------------------------------------------------------ all

struct EmValueGroups {
    // Every group is a direct member, so a new kind of report added here joins the copy, the
    // comparison and the return to initial values without further code.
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
    RrEmMeasurementReportInfo rrMeasurementReport;
    Uas3gGeneralStatusInfo uas3gGeneralStatus;
    SibeEm3gSibInfo sib3g;
    // The one member not tied to a single report; several 3G groups rely on it, so a change to one
    // report's reader can affect what another shows.
    Em3gSharedValues shared3g;
    CsceEmServCellInfo csceServCell;
    CsceEmNeighCellInfo csceNeighCell;
    CsceEmRStatusInfo csceRStatus;
    CsceEmHStatusInfo csceHStatus;
    CsceEmApbcrStatusInfo csceApbcrStatus;
    CsceEmMeasRuleInfo csceMeasRule;
    MemeEmUmtsCellStatusInfo memeUmtsCellStatus;
    MemeEmGsmCellStatusInfo memeGsmCellStatus;
    MemeEmHServingCellInfo memeHServingCell;
    UrrEmTgpsStatusInfo urrTgpsStatus;
    SlceEmPsDataRateInfo slcePsDataRate;
    MemeEm3gBlerInfo meme3gBler;
    RrmEmIrProgressInfo rrmIrProgress;
    RrmEmIrParameterInfo rrmIrParameter;
    RrmEmIrReselectInfo rrmIrReselect;
    RrmEmIr3gNeighborMeasInfo rrmIr3gNeighborMeas;
    MemeEmEvent1Info memeEvent1;
    MemeEmEvent2Info memeEvent2;
    MemeEmEvent3Info memeEvent3;
    MemeEmEvent4Info memeEvent4;
    MemeEmEvent5Info memeEvent5;
    MemeEmEvent6Info memeEvent6;
    Ul2EmAdmPoolStatusInfo ul2AdmPoolStatus;
    VtEmGroups vt;
    CsceEmMultiplePlmnInfo csceMultiplePlmn;
    UrrEmUmtsSrncIdInfo urrSrncId;
    RrceEmDchConfigInfo rrceDchConfig;
    RrceEmFachConfigInfo rrceFachConfig;
    RrceEmCsOverHspaInfo rrceCsOverHspa;
    Ul1EmHsDschConfigInfo ul1HsDschConfig;
    Ul1EmEdchConfigInfo ul1EdchConfig;
    Ul1EmCpcConfigInfo ul1CpcConfig;
    Ul1EmSecondaryHsConfigInfo ul1SecondaryHsConfig;
    Ul1EmHsDschBlerInfo ul1PrimaryHsDschBler;
    Ul1EmHsDschBlerInfo ul1SecondaryHsDschBler;
    Ul1EmEdchAckRateInfo ul1EdchAckRate;
    // Walks all groups, including array slots beyond their counts. Equal objects thus hold the
    // same stored data and not merely the same visible values.
    bool operator==(const EmValueGroups&) const = default;
};

// One PDP context of the decoder's list (24 fields of "tcm_em_context_struct").
struct PdpContextRecord {
    // Every member must stay a uint8_t: DecodeTcmPdpContexts reaches them through pointers of type
    // uint8_t PdpContextRecord::*, and a wider member would no longer compile in its table.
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

// One TDD128 handover (UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO).
struct HandoverRecord {
    // Holds 0 to 9. A code above 9 is not stored and leaves the 0 set here.
    int32_t service_status = 0;
    // The old and target cells are nested structures in the report but flat members here; the
    // reader uses dotted paths such as "old_cell_info.working_uarfcn" to bridge the two.
    uint16_t old_primary_uarfcn_DL = 0; // old_cell_info.primary_uarfcn_DL
    uint16_t old_working_uarfcn = 0;
    uint16_t old_physicalCellId = 0;
    uint16_t target_primary_uarfcn_DL = 0; // target_cell_info.primary_uarfcn_DL
    uint16_t target_working_uarfcn = 0;
    uint16_t target_physicalCellId = 0;
    bool operator==(const HandoverRecord&) const = default;
};

// One layer-2 data-rate report (UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO).
struct PsDataRateSample {
    // Carries no time of its own, so the order in the list is the sole record of when a sample
    // came.
    uint16_t rx_mac_data_rate = 0;
    uint16_t rx_pdcp_data_rate = 0;
    uint16_t tx_mac_data_rate = 0;
    uint16_t tx_pdcp_data_rate = 0;
    bool operator==(const PsDataRateSample&) const = default;
};

// One HS-DSCH reconfiguration (UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO).
struct HsdschReconfigRecord {
    // Taken from the decoder's own frame counters when the record is made; the report does not
    // supply either time.
    int32_t frame_number = 0;
    int32_t time_stamp = 0;
    // Eight entries with codes 0 to 7. A code beyond that range appears as 0, so 0 does not prove
    // that the report said 0.
    std::array<int32_t, 8> reconfig_info{};
    bool operator==(const HsdschReconfigRecord&) const = default;
};

// This and the next two structures are parts of one URLC event. Each is read from its own nested
// record, and a part that is absent from the report keeps the values set here.
struct Ul2EmRbInfo { // "ul2_em_rb_info_struct"
    bool is_srb = false;
    uint8_t cn_domain = 0;
    bool operator==(const Ul2EmRbInfo&) const = default;
};
struct Ul2EmRlcInfo { // "ul2_em_rlc_info_struct"
    uint8_t rlc_mode = 0;
    uint8_t direction = 0;
    bool operator==(const Ul2EmRlcInfo&) const = default;
};
struct Ul2EmRlcParameter { // "ul2_em_rlc_parameter_struct"
    uint16_t pdu_Size = 0;
    uint16_t tx_window_size = 0;
    uint16_t rx_window_size = 0;
    uint8_t discard_mode = 0;
    uint16_t discard_value = 0;
    bool operator==(const Ul2EmRlcParameter&) const = default;
};

// One URLC event (UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO).
struct UrlcEventRecord {
    int32_t time_stamp = 0;
    int32_t rb_id = 0;
    // Codes 0 to 7 are stored as they are; anything larger leaves 0.
    int32_t rlc_action = 0;
    Ul2EmRbInfo rb_info;
    Ul2EmRlcInfo rlc_info;
    Ul2EmRlcParameter rlc_parameter;
    bool flush_data_indicator = false;
    uint8_t reset_cause = 0;
    bool operator==(const UrlcEventRecord&) const = default;
};

// The lists that grow by one record per report until the decoder's reset.
struct EmListRecords {
    // Kept outside EmValueGroups, so resetting the groups does not empty the lists; both have to
    // be reset. An append may move a vector's storage, so do not hold pointers or iterators into
    // it across reports.
    std::vector<HandoverRecord> handoverSequence;
    std::vector<PsDataRateSample> psDataRateSamples;
    std::vector<HsdschReconfigRecord> hsdschReconfigEvents;
    std::vector<UrlcEventRecord> urlcEvents;
    bool operator==(const EmListRecords&) const = default;
};

// The eight VT statistic rings of 40 samples: 0 DL video, 1 UL video, 2 UL
// video drop, 3 DL audio, 4 UL audio, 5 UL audio drop, 6 DL csr, 7 UL csr
// frame sizes.
struct VtRings {
    // Ring r uses samples[r] together with state[r]; the two arrays share this size so that the
    // index means the same in both.
    static constexpr int kRings = 8;
    static constexpr int kSlots = 40;
    struct State {
        // Since it keeps growing, the number of samples present is the smaller of count and 40:
        // after 45 writes the ring holds 40 and the first five are gone.
        int32_t count = 0; // samples ever written (not capped)
        int32_t oldest = 0;
        int32_t write = 0;
        bool operator==(const State&) const = default;
    };
    // Slots not yet written read as 0, which looks like a frame size of 0; consult the ring's
    // count before using them.
    std::array<std::array<int32_t, kSlots>, kRings> samples{};
    std::array<State, kRings> state{};
    bool operator==(const VtRings&) const = default;
};
