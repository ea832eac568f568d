// The GPRS value groups: radio blocks and temporary block flows, GPRS cell
// options, GMM, LLC, and the PDP context and data-speed records of the SM
// and TCM reports.
#include "EMInfoDecoder.h"
#include "EmReport.h"

// Both layouts go by the structure name rr_em_tbf_status_struct, so opening the report cannot tell
// them apart and oldTbfLayout_ has to. ReadTbfRelCauseNames goes by the same flag: running a
// decoder that does not match it would take the names from the record that was not just filled.
void EMInfoDecoder::DecodeRrTbfLayout(const uint8_t* data, int32_t length) {
    if (oldTbfLayout_)
        DecodeRrTbfOld(data, length);
    else
        DecodeRrTbf(data, length);
}

// Works on the causes stored in the group, not on the report, so each layout's decoder calls it
// after its own fields are in place.
void EMInfoDecoder::ReadTbfRelCauseNames() {
    // Without the enumeration both names keep their previous text, although the numeric causes are
    // already those of the new report.
    const EnumContent* causes = database_->FindEnum("tbf_rel_type_enum");
    if (!causes)
        return;
    RrEmTbfInfo& g = groups_.rrTbf;
    // One report fills either tbfOld or tbf; the flag picks the one that is current, as the other
    // still holds earlier or initial values.
    const bool old = oldTbfLayout_;
    GetEnumName(causes, old ? g.tbfOld.ul_rel_cause : g.tbf.ul_rel_cause, g.ulRelCauseName);
    GetEnumName(causes, old ? g.tbfOld.dl_rel_cause : g.tbf.dl_rel_cause, g.dlRelCauseName);
}

void EMInfoDecoder::DecodeRrTbf(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_tbf_status_struct", data, length, r))
        return;
    // Every field a database lacks reads as not reported.
    RrEmTbfRecord& g = groups_.rrTbf.tbf;
    // 255 is the highest value of a byte and marks a field the database does not have, which keeps
    // it distinct from a reported 0.
    g.tbf_mode = r.U8("tbf_mode", 255);
    g.ul_tbf_status = r.U8("ul_tbf_status", 255);
    g.ul_rel_cause = r.U8("ul_rel_cause", 255);
    g.ul_ts_allocation = r.U8("ul_ts_allocation", 255);
    g.ul_rlc_mode = r.U8("ul_rlc_mode", 255);
    g.ul_mac_mode = r.U8("ul_mac_mode", 255);
    // A two-byte field can hold 255 as an ordinary number, so the marker for this width is 65535.
    g.number_rlc_octect = r.U16("number_rlc_octect", 65535);
    g.ul_tfi = r.U8("ul_tfi", 255);
    g.ul_granularity = r.U8("ul_granularity", 255);
    g.ul_usf = r.U8("ul_usf", 255);
    g.ul_tai = r.U8("ul_tai", 255);
    g.ul_tqi = r.U16("ul_tqi", 65535);
    g.ul_window_size = r.U16("ul_window_size", 65535);
    g.dl_tbf_status = r.U8("dl_tbf_status", 255);
    g.dl_rel_cause = r.U8("dl_rel_cause", 255);
    g.dl_ts_allocation = r.U8("dl_ts_allocation", 255);
    g.dl_rlc_mode = r.U8("dl_rlc_mode", 255);
    g.dl_mac_mode = r.U8("dl_mac_mode", 255);
    g.dl_tfi = r.U8("dl_tfi", 255);
    g.dl_tai = r.U8("dl_tai", 255);
    g.dl_window_size = r.U16("dl_window_size", 65535);
    g.dl_out_of_memory = r.U8("dl_out_of_memory", 255);
    // Has to come last: any earlier and the names would be those of the previous report's causes.
    ReadTbfRelCauseNames();
}

// Fills tbfOld and leaves tbf alone. No fallback is passed to the reads, unlike in DecodeRrTbf, so
// code using this record must not count on 255 or 65535 to mark a missing field. This layout
// carries a coding scheme per direction but none of the TFI, TAI or window size fields.
void EMInfoDecoder::DecodeRrTbfOld(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_tbf_status_struct", data, length, r))
        return;
    RrEmTbfOldRecord& g = groups_.rrTbf.tbfOld;
    g.ul_tbf_status = r.U8("ul_tbf_status");
    g.ul_rel_cause = r.U8("ul_rel_cause");
    g.ul_ts_allocation = r.U8("ul_ts_allocation");
    g.ul_coding_scheme = r.U8("ul_coding_scheme");
    g.ul_rlc_mode = r.U8("ul_rlc_mode");
    g.ul_mac_mode = r.U8("ul_mac_mode");
    g.dl_tbf_status = r.U8("dl_tbf_status");
    g.dl_rel_cause = r.U8("dl_rel_cause");
    g.dl_ts_allocation = r.U8("dl_ts_allocation");
    g.dl_rlc_mode = r.U8("dl_rlc_mode");
    g.dl_mac_mode = r.U8("dl_mac_mode");
    g.dl_coding_scheme = r.U8("dl_coding_scheme");
    ReadTbfRelCauseNames();
}

void EMInfoDecoder::DecodeRrBlk(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_blk_info_struct", data, length, r))
        return;
    RrEmBlkInfo& g = groups_.rrBlk;
    // The fallback is 0 here, so a missing uplink scheme looks the same as a reported 0, while the
    // downlink scheme below falls back to 255.
    g.ul_coding_scheme = r.U8("ul_coding_scheme", 0);
    g.ul_cv = r.U8("ul_cv", 255);
    g.ul_tlli = r.U8("ul_tlli", 255);
    g.ul_bsn1 = r.U16("ul_bsn1", 65535);
    g.ul_bsn2 = r.U16("ul_bsn2", 65535);
    g.ul_cps = r.U8("ul_cps", 255);
    g.ul_rsb = r.U8("ul_rsb", 255);
    g.ul_spb = r.U8("ul_spb", 255);
    g.dl_c_value_in_rx_level = r.U8("dl_c_value_in_rx_level", 255);
    g.dl_rxqual = r.U8("dl_rxqual", 255);
    g.dl_sign_var = r.U8("dl_sign_var", 255);
    g.dl_coding_scheme = r.U8("dl_coding_scheme", 255);
    g.dl_fbi = r.U8("dl_fbi", 255);
    g.dl_bsn1 = r.U16("dl_bsn1", 65535);
    g.dl_bsn2 = r.U16("dl_bsn2", 65535);
    g.dl_cps = r.U8("dl_cps", 255);
    g.dl_gmsk_mean_bep_lev = r.U8("dl_gmsk_mean_bep_lev", 255);
    g.dl_8psk_mean_bep_lev = r.U8("dl_8psk_mean_bep_lev", 255);
    // One index serves both arrays and the bound comes from the first, so dl_tn_interference_lev
    // must have at least as many elements.
    for (size_t i = 0; i < g.dl_tn_mean_bep_lev.size(); ++i) {
        // Each element is looked up by its own path, so one the database lacks becomes 255 without
        // affecting its neighbours.
        g.dl_tn_mean_bep_lev[i] = r.U8(Report::Path("dl_tn_mean_bep_lev", i), 255);
        g.dl_tn_interference_lev[i] = r.U8(Report::Path("dl_tn_interference_lev", i), 255);
    }
}

void EMInfoDecoder::DecodeRrGprsGeneral(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_gprs_general_info_struct", data, length, r))
        return;
    RrEmGprsGeneralInfo& g = groups_.rrGprsGeneral;
    // The two timers are read as 32-bit numbers and stored without conversion; the remaining
    // fields are bytes, and the support fields keep their number instead of being reduced to a
    // flag.
    g.t3192 = r.U32("t3192");
    g.t3168 = r.U32("t3168");
    g.rp = r.U8("rp");
    g.gprs_support = r.U8("gprs_support");
    g.egprs_support = r.U8("egprs_support");
    g.sgsn_r = r.U8("sgsn_r");
    g.pfc_support = r.U8("pfc_support");
    g.epcr_support = r.U8("epcr_support");
    g.bep_period = r.U8("bep_period");
}

void EMInfoDecoder::DecodeGmm(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("gmm_em_info_struct", data, length, r))
        return;
    GmmEmInfo& g = groups_.gmm;
    g.ready_timer = r.U16("ready_timer");
    g.rau_timer = r.U16("rau_timer");
    g.ms_state = r.U8("ms_state");
    // The timer values are stored whether or not the timer runs, so rau_timer_passed_time has to
    // be read together with this flag.
    g.is_rau_timer_running = r.Flag("is_rau_timer_running");
    g.rau_timer_passed_time = r.U16("rau_timer_passed_time");
    g.attach_req_mobile_identity = r.U8("attach_req_mobile_identity");
}

void EMInfoDecoder::DecodeLlc(const uint8_t* data, int32_t length) {
    // Looked up before the report is opened: without the element's structure no entry could be
    // read, and the whole group stays as it was.
    const DataFormat* sapiFormat = database_->FindStruct("llc_sapi_info_struct", false);
    Report r;
    if (!sapiFormat || !OpenReport("llc_em_info_struct", data, length, r))
        return;
    for (size_t i = 0; i < groups_.llc.sapi_info.size(); ++i) {
        const int32_t offset = database_->GetFieldOffset(Report::Path("sapi_info", i), r.name, 0);
        // Stopping here leaves a mix: entries before i are new, the rest keep their earlier
        // values. An offset equal to the length still passes and gives an empty view; with 40
        // bytes, offset 40 leaves 0 bytes and offset 41 ends the loop.
        if (offset < 0 || static_cast<size_t>(offset) > r.length)
            break;
        // The view runs to the end of the whole report, not to the end of this element: with 60
        // bytes and an offset of 20 it spans 40 bytes.
        const Report s(*this, sapiFormat->name, r.data + offset, r.length - static_cast<size_t>(offset));
        LlcSapiInfo& g = groups_.llc.sapi_info[i];
        g.sapi_id = s.U8("sapi_id");
        g.n201_ui = s.U16("n201_ui");
        g.n201_i = s.U16("n201_i");
        g.kU = s.U16("kU");
        g.kD = s.U16("kD");
        g.num_fcs_error = s.U32("num_fcs_error");
    }
}

// Reads one context record into the slot the caller names. The lock is taken before database_ is
// tested, so that the database and the slot stay the same for this call as far as other holders of
// the lock are concerned.
void EMInfoDecoder::ReadPdpContext(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    // The index is compared as a signed number first, because -1 cast to size_t would become a
    // huge subscript.
    if (!database_ || !data || index < 0 || index >= static_cast<int32_t>(groups_.sm.pdp.size()))
        return;
    const DataFormat* format = database_->FindStruct("sm_em_pdp_info_struct", false);
    if (!format)
        return;
    // The view is built directly over the bytes, without OpenReport, so data must point at the
    // start of the structure itself.
    const Report r(*this, format->name, data, length);
    // The slot follows from index alone; the nsapi in the record plays no part, and a second
    // record with the same index replaces the first.
    SmEmPdpContext& g = groups_.sm.pdp[static_cast<size_t>(index)];
    g.nsapi = r.U8("nsapi");
    g.pdp_context_status = r.U8("pdp_context_status");
    // Address and access point name are kept as bytes; no text is formed here.
    r.U8s("ip", g.ip);
    r.U8s("apn", g.apn);
    g.sm_cause = r.U8("sm_cause");
    g.human_readable_neg_delay_class = r.U8("human_readable_neg_delay_class");
    g.human_readable_neg_reliability_class = r.U8("human_readable_neg_reliability_class");
    g.human_readable_neg_peak_throughput = r.U8("human_readable_neg_peak_throughput");
    g.human_readable_neg_precedence_class = r.U8("human_readable_neg_precedence_class");
    g.human_readable_neg_mean_throughput = r.U8("human_readable_neg_mean_throughput");
    g.human_readable_neg_traffic_class = r.U8("human_readable_neg_traffic_class");
    g.human_readable_neg_delivery_order = r.U8("human_readable_neg_delivery_order");
    g.human_readable_neg_delivery_of_err_sdu = r.U8("human_readable_neg_delivery_of_err_sdu");
    g.human_readable_neg_max_sdu_size = r.U16("human_readable_neg_max_sdu_size");
    g.human_readable_neg_max_bitrate_up_lnk = r.U32("human_readable_neg_max_bitrate_up_lnk");
    g.human_readable_neg_max_bitrate_down_lnk = r.U32("human_readable_neg_max_bitrate_down_lnk");
    g.human_readable_neg_residual_bit_err_rate = r.U8("human_readable_neg_residual_bit_err_rate");
    g.human_readable_neg_sdu_err_ratio = r.U8("human_readable_neg_sdu_err_ratio");
    g.human_readable_neg_transfer_delay = r.U16("human_readable_neg_transfer_delay");
    g.human_readable_neg_traffic_hndl_priority = r.U8("human_readable_neg_traffic_hndl_priority");
    g.human_readable_neg_guarntd_bit_rate_up_lnk = r.U32("human_readable_neg_guarntd_bit_rate_up_lnk");
    g.human_readable_neg_guarntd_bit_rate_down_lnk = r.U32("human_readable_neg_guarntd_bit_rate_down_lnk");
    g.human_readable_neg_signalling_indication = r.U8("human_readable_neg_signalling_indication");
    g.human_readable_neg_source_statistics_descriptor = r.U8("human_readable_neg_source_statistics_descriptor");
    // The extended rates are stored beside the plain ones and nothing here decides which of the
    // two applies.
    g.human_readable_neg_ext_max_bitrate_down_lnk = r.U32("human_readable_neg_ext_max_bitrate_down_lnk");
    g.human_readable_neg_ext_guarntd_bit_rate_down_lnk = r.U32("human_readable_neg_ext_guarntd_bit_rate_down_lnk");
    g.human_readable_neg_ext_max_bitrate_up_lnk = r.U32("human_readable_neg_ext_max_bitrate_up_lnk");
    g.human_readable_neg_ext_guarntd_bit_rate_up_lnk = r.U32("human_readable_neg_ext_guarntd_bit_rate_up_lnk");
}

// Has the same guards and locking as ReadPdpContext, but index is checked against the dataSpeed
// array, whose size is independent of the number of PDP slots.
void EMInfoDecoder::ReadDataSpeed(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    if (!database_ || !data || index < 0 || index >= static_cast<int32_t>(groups_.tcmContext.dataSpeed.size()))
        return;
    const DataFormat* format = database_->FindStruct("tcm_mmi_em_data_speed_struct", false);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    TcmEmDataSpeed& g = groups_.tcmContext.dataSpeed[static_cast<size_t>(index)];
    // Slot i here is not tied to slot i of sm.pdp; nsapi is the field both records carry and by
    // which they can be matched.
    g.nsapi = r.U8("nsapi");
    g.data_speed_value = r.U8("data_speed_value");
}
