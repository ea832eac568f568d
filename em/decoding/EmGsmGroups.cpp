// The 2G value groups: GSM radio resource, call control and mobility
// management reports. Each decoder reads its report's fields in table order
// and overwrites every field of its group (a field the database lacks takes
// its default).
#include "EMInfoDecoder.h"
#include "EmReport.h"

void EMInfoDecoder::DecodeRrCellSelectPara(const uint8_t* data, int32_t length) {
    Report r;
    // A report that cannot be opened leaves the group with the values of the last good one. The
    // decoders below all return the same way, before their first write.
    if (!OpenReport("rr_em_cell_select_para_info_struct", data, length, r))
        return;
    RrEmCellSelectParaInfo& g = groups_.rrCellSelectPara;
    g.crh = r.U8("crh");
    g.ms_txpwr = r.U8("ms_txpwr");
    g.rxlev_access_min = r.U8("rxlev_access_min");
}

void EMInfoDecoder::DecodeRrChannelDescr(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_channel_descr_info_struct", data, length, r))
        return;
    RrEmChannelDescrInfo& g = groups_.rrChannelDescr;
    g.channel_type = r.U8("channel_type");
    g.tn = r.U8("tn");
    g.tsc = r.U8("tsc");
    // maio and hsn are stored whatever this field says, so they need to be read together with it.
    // It is kept as a number, not reduced to a flag.
    g.hopping_flag = r.U8("hopping_flag");
    g.maio = r.U8("maio");
    g.hsn = r.U8("hsn");
    g.num_of_carriers = r.U8("num_of_carriers");
    // All carriers, whatever num_of_carriers says.
    r.U16s("arfcn", g.arfcn);
    // BCCH_arfcn is overwritten even when this flag is false; the flag must be tested before the
    // number is used.
    g.is_BCCH_arfcn_valid = r.Flag("is_BCCH_arfcn_valid");
    g.BCCH_arfcn = r.U16("BCCH_arfcn");
    g.cipher_algo = r.U8("cipher_algo");
    r.U8s("imeisv_digit", g.imeisv_digit);
    g.channel_mode = r.U8("channel_mode");
    // Does not gate the reads that follow: the codec settings, thresholds and hysteresis values
    // are stored either way.
    g.amr_valid = r.Flag("amr_valid");
    g.frame_number = r.U32("frame_number");
    g.cmip = r.U8("cmip");
    g.mr_ver = r.U8("mr_ver");
    g.nscb = r.Flag("nscb");
    g.icmi = r.Flag("icmi");
    g.start_codec_mode = r.U8("start_codec_mode");
    g.acs = r.U8("acs");
    // Threshold i belongs with hysteresis i. The bound comes from threshold, so hysteresis must be
    // at least as long.
    for (size_t i = 0; i < g.threshold.size(); ++i) {
        g.threshold[i] = r.U8(Report::Path("threshold", i));
        g.hysteresis[i] = r.U8(Report::Path("hysteresis", i));
    }
}

void EMInfoDecoder::DecodeRrCtrlChannelDescr(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_ctrl_channel_descr_info_struct", data, length, r))
        return;
    RrEmCtrlChannelDescrInfo& g = groups_.rrCtrlChannelDescr;
    g.mscr = r.U8("mscr");
    g.att = r.U8("att");
    g.bs_ag_blks_res = r.U8("bs_ag_blks_res");
    g.ccch_conf = r.U8("ccch_conf");
    g.cbq2 = r.U8("cbq2");
    g.bs_pa_mfrms = r.U8("bs_pa_mfrms");
    // Stored as reported, with no conversion to a time. DecodeMm fills a t3212_val of its own from
    // a different report, and neither updates the other.
    g.t3212 = r.U8("t3212");
}

void EMInfoDecoder::DecodeRrRachCtrlPara(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_rach_ctrl_para_info_struct", data, length, r))
        return;
    RrEmRachCtrlParaInfo& g = groups_.rrRachCtrlPara;
    // max_retrans and tx_integer are kept exactly as read, without translation into a count of
    // attempts or slots.
    g.max_retrans = r.U8("max_retrans");
    g.tx_integer = r.U8("tx_integer");
    g.cba = r.U8("cba");
    g.re = r.U8("re");
    r.U8s("acc_class", g.acc_class);
    g.CB_supported = r.Flag("CB_supported");
}

void EMInfoDecoder::DecodeRrLai(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_lai_info_struct", data, length, r))
        return;
    // The field list lives in ReadLaiRecord, which is handed the open report and the group to
    // fill; a change to the LAI fields belongs there.
    ReadLaiRecord(r, groups_.rrLai);
}

void EMInfoDecoder::DecodeRrRadioLinkCounter(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_radio_link_counter_info_struct", data, length, r))
        return;
    RrEmRadioLinkCounterInfo& g = groups_.rrRadioLinkCounter;
    // The limit is read as two bytes and the running counter as one, so current_value cannot
    // exceed 255 even where max_value does.
    g.max_value = r.U16("max_value");
    g.current_value = r.U8("current_value");
    g.dtx_ind = r.U8("dtx_ind");
    g.dtx_used = r.U8("dtx_used");
    g.is_dsf = r.Flag("is_dsf");
}

void EMInfoDecoder::DecodeRrControlMsg(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_control_msg_info_struct", data, length, r))
        return;
    RrEmControlMsgInfo& g = groups_.rrControlMsg;
    // One message is kept, not a list: the next report overwrites both fields, so rr_cause belongs
    // to the msg_type beside it.
    g.msg_type = r.U8("msg_type");
    g.rr_cause = r.U8("rr_cause");
}

void EMInfoDecoder::DecodeRrSi2q(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_si2q_info_struct", data, length, r))
        return;
    RrEmSi2qInfo& g = groups_.rrSi2q;
    // The other fields are read even when this is false, so a user of the group has to test it
    // first.
    g.present = r.Flag("present");
    g.no_of_instance = r.U8("no_of_instance");
    g.emr_report = r.Flag("emr_report");
    g.pemr_report = r.Flag("pemr_report");
    g.umts_parameter_exist = r.Flag("umts_parameter_exist");
}

// Near twin of DecodeRrSi2q with its own structure and group; this record has no pemr_report, so
// the two cannot share one field list as they stand.
void EMInfoDecoder::DecodeRrMi(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rr_em_mi_info_struct", data, length, r))
        return;
    RrEmMiInfo& g = groups_.rrMi;
    g.present = r.Flag("present");
    g.no_of_instance = r.U8("no_of_instance");
    g.emr_report = r.Flag("emr_report");
    g.umts_parameter_exist = r.Flag("umts_parameter_exist");
}

void EMInfoDecoder::DecodeCcChannel(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("cc_em_channel_info_struct", data, length, r))
        return;
    CcEmChannelInfo& g = groups_.ccChannel;
    // A byte here, whereas the cause of DecodeCcCall has 16 bits; the two groups are filled from
    // separate reports and may differ at a given moment.
    g.cause = r.U8("cause");
    g.channel_type = r.U8("channel_type");
    g.channel_mode = r.U8("channel_mode");
}

void EMInfoDecoder::DecodeCcCall(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("cc_em_call_info_struct", data, length, r))
        return;
    CcEmCallInfo& g = groups_.ccCall;
    // call_id is stored but does not select a slot. With reports for call 1 and then call 2, the
    // group describes call 2 alone.
    g.call_id = r.U8("call_id");
    g.ti = r.U8("ti");
    g.state = r.U8("state");
    g.aux_state = r.U8("aux_state");
    g.pi = r.U8("pi");
    g.cause = r.U16("cause");
    g.cause_location = r.U8("cause_location");
}

void EMInfoDecoder::DecodeMm(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("mm_em_info_struct", data, length, r))
        return;
    MmEmInfo& g = groups_.mm;
    g.t3212_val = r.U8("t3212_val");
    g.att_flag = r.U8("att_flag");
    g.mm_cause = r.U8("mm_cause");
    g.mm_state = r.U8("mm_state");
    // The identity fields, from mcc to tmsi, are copied as bytes; turning them into digits or text
    // is not done here.
    r.U8s("mcc", g.mcc);
    r.U8s("mnc", g.mnc);
    r.U8s("loc", g.loc);
    g.rac = r.U8("rac");
    r.U8s("tmsi", g.tmsi);
    // Both timer values below are written regardless of this flag, so they need it to be
    // interpreted.
    g.is_t3212_running = r.Flag("is_t3212_running");
    g.t3212_timer_value = r.U16("t3212_timer_value");
    g.t3212_passed_time = r.U16("t3212_passed_time");
    g.common_access_class = r.U8("common_access_class");
    g.cs_access_class = r.U8("cs_access_class");
    g.ps_access_class = r.U8("ps_access_class");
    g.paging_for_ppac = r.U32("paging_for_ppac");
    g.lr_for_ppac = r.U32("lr_for_ppac");
    g.lr_access_class = r.U32("lr_access_class");
    g.lu_req_mobile_identity = r.U8("lu_req_mobile_identity");
}

void EMInfoDecoder::DecodeMmrrPlmn(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("mmrr_plmn_info_struct", data, length, r))
        return;
    MmrrEmPlmnInfo& g = groups_.mmrrPlmn;
    g.is_higher_pri_plmn_srch = r.U8("is_higher_pri_plmn_srch");
    g.hp_timeout_timer = r.U8("hp_timeout_timer");
    g.hp_count_down_timer = r.U8("hp_count_down_timer");
    // The three lists replace those of the previous report; nothing is merged with earlier
    // entries.
    r.U8s("rplmn", g.rplmn);
    r.U8s("eq_plmn", g.eq_plmn);
    r.U8s("forbid_plmn", g.forbid_plmn);
}
