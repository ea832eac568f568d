// The 3G groups of the GSM side of UMTS (inter-RAT progress, parameters,
// reselection, 3G neighbour measurements), layer 2 (data rates, buffer
// pools, radio bearers and RLC), the PLMN list, the SRNC identity, RRC
// configuration and the layer-1 HSPA configuration and error counters.
#include <algorithm>

#include "EMInfoDecoder.h"
#include "EmDecoderHost.h"
#include "EmReport.h"

// ------------------------------------------------------------------ inter-RAT

void EMInfoDecoder::DecodeRrmIrProgress(const uint8_t* data, int32_t length) {
    // Besides storing the progress, this decoder can ask the host to change page. The request is
    // made from the stored state, so the stores have to come first.
    Report r;
    if (!OpenReport("rrm_em_ir_progress_status_ind_struct", data, length, r))
        return;
    RrmEmIrProgressInfo& g = groups_.rrmIrProgress;
    const uint32_t progress = r.U32("ir_progress");
    // The progress values are not contiguous, so a range test would not do: 7 and 100 are stored,
    // whereas 8 or 105 keep the last known progress.
    switch (progress) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
    case 100: case 110: case 120: case 130: case 140: case 150: case 200: case 210: case 220:
        g.ir_progress = progress;
        break;
    default:
        break;
    }
    const uint32_t state = r.U32("rrm_state");
    // States 0 to 8 are accepted, independently of whether the progress value was, so a report can
    // update one of the two and not the other.
    if (state <= 8)
        g.rrm_state = state;
    // The page follows the stored state (a state out of range keeps the last).
    if (autoPageSwitch_.load() && host_) {
        // States 3 and 5 ask for page 2 and state 6 for page 3; the others post nothing. The
        // request is repeated with each report, not just on a change: if 6 is stored and a report
        // brings 9, the 6 remains and page 3 is posted again.
        if (g.rrm_state == 3 || g.rrm_state == 5)
            host_->PostSetPage(2);
        else if (g.rrm_state == 6)
            host_->PostSetPage(3);
    }
}

void EMInfoDecoder::DecodeRrmIrParameter(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rrm_em_ir_parameter_status_ind_struct", data, length, r))
        return;
    RrmEmIrParameterInfo& g = groups_.rrmIrParameter;
    const uint32_t source = r.U32("ir_source");
    // Sources 0 to 4 are stored; a larger number keeps the previous one, while the parameters
    // below are replaced in either case.
    if (source <= 4)
        g.ir_source = source;
    // The parameters are kept as the coded numbers read from the report, without conversion to dB
    // or seconds, so code that shows them has to apply the coding.
    g.umts_3g_search_priority = r.U8("umts_3g_search_priority");
    g.qsearch_i = r.U8("qsearch_i");
    g.qsearch_c = r.U8("qsearch_c");
    g.qsearch_c_initial = r.U8("qsearch_c_initial");
    g.qsearch_p = r.U8("qsearch_p");
    g.fdd_qoffset = r.U8("fdd_qoffset");
    g.fdd_rep_quant = r.U8("fdd_rep_quant");
    g.fdd_multirat_reporting = r.U8("fdd_multirat_reporting");
    g.fdd_qmin = r.U8("fdd_qmin");
    g.fdd_reporting_offset = r.U8("fdd_reporting_offset");
    g.fdd_reporting_threshold = r.U8("fdd_reporting_threshold");
    g.f_qmin_off = r.U8("f_qmin_off");
    g.f_rep_thr_2 = r.U8("f_rep_thr_2");
    // The one signed field of this group: a byte of 0xFF is stored as -1, not as 255.
    g.gsm_pri = r.S8("gsm_pri");
    g.thr_pri_srh = r.U8("thr_pri_srh");
    g.thr_gsm_low = r.U8("thr_gsm_low");
    g.h_pri = r.U8("h_pri");
    g.t_resel = r.U8("t_resel");
    g.tdd_qoffset = r.U8("tdd_qoffset");
    g.tdd_multirat_reporting = r.U8("tdd_multirat_reporting");
    g.tdd_reporting_offset = r.U8("tdd_reporting_offset");
    g.tdd_reporting_threshold = r.U8("tdd_reporting_threshold");
}

namespace {
// The cell fields both inter-RAT cell groups share, of element i.
template <size_t N, size_t M>
void ReadIrCell(const EMInfoDecoder::Report& r, RrmEmIrCellArrays<N, M>& g, size_t i) {
    using P = EMInfoDecoder::Report::Path;
    // The validity flag is stored but does not skip the remaining fields, so an entry marked
    // invalid still receives values and users have to test is_valid first. The caller keeps i
    // below N.
    g.is_valid[i] = r.Flag(P("is_valid", i));
    g.uarfcn[i] = r.U16(P("uarfcn", i));
    g.scrambling_code[i] = r.U16(P("scrambling_code", i));
    g.cpich_rscp[i] = r.S16(P("cpich_rscp", i));
    g.cpich_ec_n0[i] = r.S16(P("cpich_ec_n0", i));
    g.tx_diversity[i] = r.Flag(P("tx_diversity", i));
}
// The TDD arrays have their own length M, which need not equal the N of the common cell arrays.
// That is why they are walked here and not inside ReadIrCell, where an index valid for N could
// pass the end of M.
template <size_t N, size_t M> void ReadIrTddCells(const EMInfoDecoder::Report& r, RrmEmIrCellArrays<N, M>& g) {
    using P = EMInfoDecoder::Report::Path;
    for (size_t j = 0; j < M; ++j) {
        g.cell_parameter[j] = r.U16(P("cell_parameter", j));
        g.rscp[j] = r.U8(P("rscp", j));
        g.sctd[j] = r.U8(P("sctd", j));
        g.tstd[j] = r.Flag(P("tstd", j));
    }
}
} // namespace

void EMInfoDecoder::DecodeRrmIrReselect(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rrm_em_ir_reselect_status_ind_struct", data, length, r))
        return;
    RrmEmIrReselectInfo& g = groups_.rrmIrReselect;
    using P = Report::Path;
    // The loop covers each slot of the group, used or not, because the report carries no count
    // here; is_valid tells which entries matter.
    for (size_t i = 0; i < g.is_valid.size(); ++i) {
        ReadIrCell(r, g, i);
        g.umts_resel_counter[i] = r.U8(P("umts_resel_counter", i));
        g.umts_resel_hit_duration[i] = r.U32(P("umts_resel_hit_duration", i));
        g.hit_critiria[i] = r.U8(P("hit_critiria", i));
    }
    // Called once after the loop, since it walks all M entries itself.
    ReadIrTddCells(r, g);
}

void EMInfoDecoder::DecodeRrmIr3gNeighborMeas(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rrm_em_ir_3g_neighbor_meas_status_ind_struct", data, length, r))
        return;
    // The layout shares its common cell fields with the reselection group, so a change to
    // ReadIrCell affects both decoders.
    RrmEmIr3gNeighborMeasInfo& g = groups_.rrmIr3gNeighborMeas;
    using P = Report::Path;
    for (size_t i = 0; i < g.is_valid.size(); ++i) {
        ReadIrCell(r, g, i);
        // Priority is signed while the thresholds next to it are unsigned, so a byte of 0xFE is
        // stored as -2.
        g.priority[i] = r.S8(P("priority", i));
        g.thr_high[i] = r.U8(P("thr_high", i));
        g.thr_low[i] = r.U8(P("thr_low", i));
        g.qrx_lev_min[i] = r.U8(P("qrx_lev_min", i));
        g.fail_type[i] = r.U8(P("fail_type", i));
    }
    ReadIrTddCells(r, g);
}

// ------------------------------------------------------------------ layer 2 records

void EMInfoDecoder::ReadPsDataStatus(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.slcePsDataRate.ps_data_status;
    // Indices 0 to 4 are accepted, which requires ps_data_status to have at least five slots; the
    // limit is written out here and must follow a change of the array size.
    if (!database_ || !data || index < 0 || index > 4)
        return;
    const DataFormat* format = database_->FindStruct("slce_em_ps_data_status", false);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    SlceEmPsDataStatus& s = slots[static_cast<size_t>(index)];
    s.RAB_ID = r.U8("RAB_ID");
    // The field is read as a signed byte and then stored unsigned, so a reported -1 becomes 255.
    // That stored form is also the label of both rate series.
    s.RB_ID = static_cast<uint8_t>(r.Read("RB_ID", kS8));
    s.DL_rate = r.U32("DL_rate");
    // Downlink rates go to series 0 and uplink rates to series 1, told apart by RB_ID, which must
    // therefore be read before either call.
    AppendHistoryValue(static_cast<int32_t>(s.DL_rate), 0, s.RB_ID);
    s.UL_rate = r.U32("UL_rate");
    AppendHistoryValue(static_cast<int32_t>(s.UL_rate), 1, s.RB_ID);
}

// Handles one buffer pool of either direction and maintains two kinds of maximum beside the
// reported values: one over all pools and one per pool. These maxima are not reset here and so
// carry over from report to report.
void EMInfoDecoder::ReadAdmPool(const uint8_t* data, size_t length, int32_t index, bool downlink) {
    ALockGuard guard(lock_);
    Ul2EmAdmPoolStatusInfo& g = groups_.ul2AdmPoolStatus;
    // There is a single downlink pool, so downlink accepts index 0 alone; uplink is limited by its
    // array.
    const int32_t slots = downlink ? 1 : static_cast<int32_t>(g.ul_adm_pool_info.size());
    if (!database_ || !data || index < 0 || index >= slots)
        return;
    const DataFormat* format = database_->FindStruct("adm_pool_info_struct", false);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    AdmPoolInfo& pool = downlink ? g.dl_adm_pool_info : g.ul_adm_pool_info[static_cast<size_t>(index)];
    // Downlink uses series 23. Uplink pools follow from 27, so uplink index 1 writes to series 28.
    const int32_t series = (downlink ? 23 : 27) + index;
    // One series holds three lines told apart by these texts. They are static so that the strings
    // are built once and not on each report.
    static const std::string kMax = "Max_usage", kRecord = "MAX_record", kAverage = "Avg_usage";
    pool.max_usage_kbytes = r.U16("max_usage_kbytes");
    // The record is common to both directions: pools reporting 40, 60 and then 50 leave it at 60,
    // and the third pool's history gets 50 as its maximum with 60 as the record.
    if (pool.max_usage_kbytes > g.maxRecordKbytes)
        g.maxRecordKbytes = pool.max_usage_kbytes;
    // Slot 0 belongs to the downlink pool and uplink pool i uses slot i + 1, so poolMaxKbytes
    // needs one entry more than ul_adm_pool_info.
    uint16_t& poolMax = g.poolMaxKbytes[downlink ? 0 : static_cast<size_t>(index) + 1];
    poolMax = std::max(poolMax, pool.max_usage_kbytes);
    AppendHistoryText(pool.max_usage_kbytes, series, kMax);
    // Appended after the update above, so the record line never falls below the maximum appended
    // just before it.
    AppendHistoryText(g.maxRecordKbytes, series, kRecord);
    pool.avg_usage_kbytes = r.U16("avg_usage_kbytes");
    AppendHistoryText(pool.avg_usage_kbytes, series, kAverage);
}

// Fills a record owned by the caller and not a slot of groups_, which is why the method can be
// const. If no format is found the record keeps what the caller put in it, so it should be
// initialised beforehand.
void EMInfoDecoder::ReadRbInfo(const uint8_t* data, size_t length, Ul2EmRbInfo& record) const {
    ALockGuard guard(lock_);
    const DataFormat* format = RecordFormat(database_, "ul2_em_rb_info_struct", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    record.is_srb = r.Flag("is_srb");
    record.cn_domain = r.U8("cn_domain");
}

// Follows the same contract as ReadRbInfo: the caller chooses the destination, and a failed lookup
// leaves it unchanged.
void EMInfoDecoder::ReadRlcInfo(const uint8_t* data, size_t length, Ul2EmRlcInfo& record) const {
    ALockGuard guard(lock_);
    const DataFormat* format = RecordFormat(database_, "ul2_em_rlc_info_struct", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    record.rlc_mode = r.U8("rlc_mode");
    record.direction = r.U8("direction");
}

// The discard value has to be read together with discard_mode, and both are stored without being
// checked against each other.
void EMInfoDecoder::ReadRlcParameter(const uint8_t* data, size_t length, Ul2EmRlcParameter& record) const {
    ALockGuard guard(lock_);
    const DataFormat* format = RecordFormat(database_, "ul2_em_rlc_parameter_struct", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    record.pdu_Size = r.U16("pdu_Size");
    record.tx_window_size = r.U16("tx_window_size");
    record.rx_window_size = r.U16("rx_window_size");
    record.discard_mode = r.U8("discard_mode");
    record.discard_value = r.U16("discard_value");
}

void EMInfoDecoder::ReadPlmn(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.csceMultiplePlmn.multi_plmn_id;
    // The index is checked against the PLMN array before any lookup, so surplus list entries are
    // ignored and leave the stored ones intact.
    if (!database_ || !data || index < 0 || static_cast<size_t>(index) >= slots.size())
        return;
    const DataFormat* format = database_->FindStruct("plmn_struct", false);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    // Each digit of the country and network code has its own byte. They are stored without a range
    // check, and mnc3 is kept as reported even when the network code has two digits, so formatting
    // code must deal with that.
    PlmnRecord& p = slots[static_cast<size_t>(index)];
    p.mcc1 = r.U8("mcc1");
    p.mcc2 = r.U8("mcc2");
    p.mcc3 = r.U8("mcc3");
    p.mnc1 = r.U8("mnc1");
    p.mnc2 = r.U8("mnc2");
    p.mnc3 = r.U8("mnc3");
}

// ------------------------------------------------------------------ single structures

void EMInfoDecoder::DecodeUrrSrncId(const uint8_t* data, int32_t length) {
    Report r;
    // The identity is overwritten when the report opens; otherwise the previous SRNC stays.
    if (OpenReport("urr_umts_srnc_id_struct", data, length, r))
        groups_.urrSrncId.srnc = r.U16("srnc");
}

void EMInfoDecoder::DecodeRrceDchConfig(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rrce_em_dch_state_configuration_status_struct", data, length, r))
        return;
    RrceEmDchConfigInfo& g = groups_.rrceDchConfig;
    // The two MAC types are stored in any RRC state, but fdpch below depends on the state last
    // stored by ReadUas3gStatus. Outside state 4 it keeps its earlier contents, so a DCH report
    // that arrives before the state update does not refresh it.
    g.dl_mac_hspa_type = r.U8("dl_mac_hspa_type");
    g.ul_mac_hspa_type = r.U8("ul_mac_hspa_type");
    // F-DPCH is only meaningful in the DCH state (RRC state 4).
    if (groups_.uas3gGeneralStatus.umts_rrc_state == 4)
        r.U8s("fdpch", g.fdpch);
}

void EMInfoDecoder::DecodeRrceFachConfig(const uint8_t* data, int32_t length) {
    Report r;
    if (OpenReport("rrce_em_fach_state_configuration_status_struct", data, length, r))
        groups_.rrceFachConfig.eDRXcfgStatus = r.Flag("eDRXcfgStatus");
}

void EMInfoDecoder::DecodeRrceCsOverHspa(const uint8_t* data, int32_t length) {
    Report r;
    if (OpenReport("rrce_em_cs_over_hspa_status_struct", data, length, r))
        groups_.rrceCsOverHspa.cs_over_hspa_status = r.Flag("cs_over_hspa_status");
}

void EMInfoDecoder::DecodeUl1HsDschConfig(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul1_em_hs_dsch_configuration_struct", data, length, r))
        return;
    groups_.ul1HsDschConfig.dl_64QAM_on = r.Flag("dl_64QAM_on");
    // The flag separates a reported off from no report so far, which dl_64QAM_on alone cannot
    // express. It is set once the report has opened and is not cleared here.
    groups_.ul1HsDschConfig.received = true;
}

void EMInfoDecoder::DecodeUl1EdchConfig(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul1_em_edch_configuration_struct", data, length, r))
        return;
    groups_.ul1EdchConfig.ul_16QAM_on = r.Flag("ul_16QAM_on");
    // Set after the value, so a reader that sees received finds the reported modulation flag in
    // place if both are read under the same protection.
    groups_.ul1EdchConfig.received = true;
}

void EMInfoDecoder::DecodeUl1CpcConfig(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul1_em_cpc_configuration_struct", data, length, r))
        return;
    groups_.ul1CpcConfig.dtx_on = r.Flag("dtx_on");
    groups_.ul1CpcConfig.drx_on = r.Flag("drx_on");
    // One flag covers both DTX and DRX, since they arrive in the same report.
    groups_.ul1CpcConfig.received = true;
}

void EMInfoDecoder::DecodeUl1SecondaryHsConfig(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul1_em_secondary_hs_dsch_configuration_status_struct", data, length, r))
        return;
    Ul1EmSecondaryHsConfigInfo& g = groups_.ul1SecondaryHsConfig;
    // The frequency, code and modulation are stored even when dc_on is false, so users of the
    // secondary carrier should test dc_on first.
    g.dc_on = r.Flag("dc_on");
    g.dl_freq = r.U16("dl_freq");
    g.psc = r.U16("psc");
    g.dl_64QAM_on = r.Flag("dl_64QAM_on");
    g.received = true;
}

namespace {
// Primary and secondary carriers use different report structures with the same three field names,
// so one reader serves both. It stores the error counts as read, without turning them into a rate.
void ReadHsDschBler(const EMInfoDecoder::Report& r, Ul1EmHsDschBlerInfo& g) {
    g.dsch_error_all = r.U16("dsch_error_all");
    g.dsch_error_new_data = r.U16("dsch_error_new_data");
    g.dsch_error_after_retx = r.U16("dsch_error_after_retx");
}
} // namespace

void EMInfoDecoder::DecodeUl1PrimaryHsDschBler(const uint8_t* data, int32_t length) {
    Report r;
    if (OpenReport("ul1_em_primary_hs_dsch_bler_struct", data, length, r))
        ReadHsDschBler(r, groups_.ul1PrimaryHsDschBler);
}

// Kept in a group of its own, so a report for one carrier never overwrites the counters of the
// other.
void EMInfoDecoder::DecodeUl1SecondaryHsDschBler(const uint8_t* data, int32_t length) {
    Report r;
    if (OpenReport("ul1_em_secondary_hs_dsch_bler_struct", data, length, r))
        ReadHsDschBler(r, groups_.ul1SecondaryHsDschBler);
}

void EMInfoDecoder::DecodeUl1EdchAckRate(const uint8_t* data, int32_t length) {
    Report r;
    // The stored number is a 16-bit count, not a percentage, and each report replaces it without
    // adding to the previous one.
    if (OpenReport("ul1_em_edch_ack_rate_struct", data, length, r))
        groups_.ul1EdchAckRate.edch_ack_cnt = r.U16("edch_ack_cnt");
}
