// The reports decoded at report level: a header and arrays of element
// records (each element handed to its record reader), the 2G measurement
// report with its ring sample, the PDP context reports, the lists that grow
// by one record per report and the FLC pool states.
#include <algorithm>
#include <utility>

#include "EMInfoDecoder.h"
#include "EmDecoderHost.h"
#include "EmReport.h"

namespace {
// Equals the size of RrEmMeasurementReportInfo::nc_lai. The LAI loop below indexes that array with
// nothing but this limit, so the two must change together.
constexpr size_t kNcLaiSlots = 6;
// Matches the seven slots of SmEmInfo::pdp and TcmEmContextInfo::dataSpeed. Raising it without
// them would let WalkArray hand out an index past the arrays.
constexpr size_t kPdpSlots = 7;
// Capacity of both neighbour lists in CsceEmNeighCellInfo, the 3G one and the GSM one.
constexpr size_t kNeighSlots = 16;
} // namespace

// Finds a nested record by field name and yields its first byte plus all bytes left in the report,
// not the record's own size. A reader must therefore check the length itself, as
// ReadHandoverStatus does through RecordFormat. On false, data and length keep their former
// values.
bool EMInfoDecoder::SubRecord(const Report& r, std::string_view field, const uint8_t*& data, size_t& length) const {
    const FieldCacheEntry* f = LookUpField(field, r.name);
    // The offset is compared unsigned, so a negative one would turn into a huge number and be
    // refused. An offset equal to the length passes and gives zero bytes, which keeps the
    // subtraction below from wrapping.
    if (!f || !f->found || !database_->FindStruct(f->field.typeName, false) ||
        static_cast<size_t>(f->offset) > r.length)
        return false;
    data = r.data + f->offset;
    length = r.length - static_cast<size_t>(f->offset);
    return true;
}

// ------------------------------------------------------------------ 2G measurement

void EMInfoDecoder::DecodeMeasurementReport(const uint8_t* data, int32_t length) {
    // Copies the report field by field into the group, then the neighbour LAI records, and last
    // feeds the ring and restarts the timer. The plain fields are already stored when one of the
    // later returns is taken, so the group can be new while the ring gets no sample.
    Report r;
    if (!OpenReport("rr_em_measurement_report_info_struct", data, length, r))
        return;
    RrEmMeasurementReportInfo& g = groups_.rrMeasurementReport;
    using P = Report::Path;
    g.rr_state = r.U8("rr_state");
    g.serving_arfcn = r.U16("serving_arfcn");
    g.serving_bsic = r.U8("serving_bsic");
    g.serving_current_band = r.U8("serving_current_band");
    g.serv_gprs_supported = r.U8("serv_gprs_supported");
    g.serv_rla_in_quarter_dbm = r.S16("serv_rla_in_quarter_dbm");
    // Read as a signed byte, so Flag, which reads an unsigned one, is not used here.
    g.is_serv_BCCH_rla_valid = IsOne(r.Read("is_serv_BCCH_rla_valid", kS8));
    g.serv_BCCH_rla_in_dedi_state = r.S16("serv_BCCH_rla_in_dedi_state");
    g.quality = r.U8("quality");
    g.gprs_pbcch_present = r.Flag("gprs_pbcch_present");
    g.gprs_c31_c32_enable = r.Flag("gprs_c31_c32_enable");
    // All 32 slots are read whatever num_of_carriers says; the array's size sets the limit here
    // and in the loops below.
    for (size_t i = 0; i < g.c31.size(); ++i)
        g.c31[i] = r.S16(P("c31", i));
    g.c1_serv_cell = r.S16("c1_serv_cell");
    g.c2_serv_cell = r.S16("c2_serv_cell");
    g.c31_serv_cell = r.S16("c31_serv_cell");
    g.num_of_carriers = r.U8("num_of_carriers");
    r.U16s("nc_arfcn", g.nc_arfcn);
    for (size_t i = 0; i < g.rla_in_quarter_dbm.size(); ++i)
        g.rla_in_quarter_dbm[i] = r.S16(P("rla_in_quarter_dbm", i));
    r.U8s("nc_info_status", g.nc_info_status);
    r.U8s("nc_bsic", g.nc_bsic);
    // One index serves both arrays because frame_offset and ebit_offset have the same 32 slots.
    // Give each its own loop if one size changes.
    for (size_t i = 0; i < g.frame_offset.size(); ++i) {
        g.frame_offset[i] = r.S32(P("frame_offset", i));
        g.ebit_offset[i] = r.S32(P("ebit_offset", i));
    }
    for (size_t i = 0; i < g.c1.size(); ++i) {
        g.c1[i] = r.S16(P("c1", i));
        g.c2[i] = r.S16(P("c2", i));
    }
    g.multiband_report = r.U8("multiband_report");
    g.timing_advance = r.U8("timing_advance");
    g.tx_power_level = r.S16("tx_power_level");
    g.serv_rla_full_value_in_quater_dbm = r.S16("serv_rla_full_value_in_quater_dbm");
    g.nco = r.U8("nco");
    g.rxqual_sub = r.U8("rxqual_sub");
    g.rxqual_full = r.U8("rxqual_full");
    g.using_tx_power_in_dbm = r.S16("using_tx_power_in_dbm");
    g.amr_info_valid = r.Flag("amr_info_valid");
    g.cmr_cmc_cmiu_cmid = r.U8("cmr_cmc_cmiu_cmid");
    g.c_i = r.U8("c_i");
    g.icm = r.U16("icm");
    g.acs = r.U16("acs");
    g.dl_dtx_used = r.Flag("dl_dtx_used");
    // Stored as reported, even above the six slots; the clamp is applied to a local count further
    // down.
    g.num_of_nc_lai = r.U8("num_of_nc_lai");

    // Looked up once ahead of the loop, since every nc_lai element has the same structure.
    const DataFormat* lai = database_->FindStruct("rr_em_lai_info_struct", false);
    if (!lai)
        return;
    // With 9 reported, six records are read while num_of_nc_lai stays 9. With 2 reported, slots 2
    // to 5 keep what an earlier report left there.
    const size_t laiCount = std::min<size_t>(g.num_of_nc_lai, kNcLaiSlots);
    for (size_t i = 0; i < laiCount; ++i) {
        const FieldCacheEntry* f = LookUpField(P("nc_lai", i), r.name);
        // Without the record the report ends here: no ring sample, no timer.
        if (!f || !f->found || static_cast<size_t>(f->offset) > r.length)
            return;
        // Binds a new Report at the element's first byte, so ReadLaiRecord can use plain names
        // such as "mcc" relative to the record. Its length is what remains of the whole report,
        // which bounds the reads.
        const Report record(*this, lai->name, r.data + f->offset, r.length - static_cast<size_t>(f->offset));
        ReadLaiRecord(record, g.nc_lai[i]);
    }

    // Series 0 is the serving cell and series k is neighbour slot k - 1, so series 1 takes
    // nc_arfcn[0]. kRingSeries may be at most 33, as the neighbour arrays end at index 31.
    std::array<RingSample, kRingSeries> sample{};
    sample[0] = {g.serving_arfcn, g.serv_rla_in_quarter_dbm};
    for (size_t k = 1; k < sample.size(); ++k)
        sample[k] = {g.nc_arfcn[k - 1], g.rla_in_quarter_dbm[k - 1]};
    // Reached only after all counted LAI records were found. The timer is restarted after the
    // write, so what it repeats is this sample.
    WriteMeasurementSample(sample);
    // The main window repeats the last sample while no report comes.
    if (host_)
        host_->RestartMeasurementTimer(simIndex_, emActive_.load());
}

// ------------------------------------------------------------------ PDP contexts

void EMInfoDecoder::DecodeSmInfo(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("sm_em_info_struct", data, length, r))
        return;
    // The configured number is forced into 0 to 7: -1 reads no context and 11 reads seven. Slots
    // past the count are left as they were.
    const size_t count = static_cast<size_t>(std::clamp<int32_t>(maxPdpContexts_, 0, kPdpSlots));
    WalkArray(r, "pdp", count, [this](const uint8_t* d, size_t n, int32_t i) { ReadPdpContext(d, n, i); });
}

// Two targets' layouts arrive under one report, and pdpQosLayout_ picks the structure. The
// branches fill different stores: the first sets the entry count in groups_.tcmContext and walks
// the data-speed records, the second fills pdpContexts_.
void EMInfoDecoder::DecodeTcmContext(const uint8_t* data, int32_t length) {
    if (pdpQosLayout_)
        DecodeTcmDataSpeed(data, length);
    else
        DecodeTcmPdpContexts(data, length);
}

void EMInfoDecoder::DecodeTcmDataSpeed(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("tcm_mmi_em_info_struct", data, length, r))
        return;
    const uint8_t entries = r.U8("num_of_valid_entries");
    // The group keeps the raw number while the walk is capped: 200 is stored as 200, yet at most
    // seven records are read.
    groups_.tcmContext.num_of_valid_entries = entries;
    WalkArray(r, "data_speed", std::min<size_t>(entries, kPdpSlots),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadDataSpeed(d, n, i); });
}

// Fills pdpContexts_ slot by slot, each through the same name-to-member table. An element that
// cannot be located ends the method before the received flag is set, though slots handled earlier
// already hold new values.
void EMInfoDecoder::DecodeTcmPdpContexts(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("tcm_em_pdp_context_info_struct", data, length, r))
        return;
    const DataFormat* context = database_->FindStruct("tcm_em_context_struct", false);
    if (!context)
        return;
    using R = PdpContextRecord;
    // Pairs each field name with the member it fills, so one loop reads all 24. A new field needs
    // a row here and a uint8_t member in PdpContextRecord, because the member pointers have that
    // exact type.
    static constexpr std::pair<const char*, uint8_t R::*> kFields[] = {
        {"context_id", &R::context_id},
        {"pdp_context_status", &R::pdp_context_status},
        {"nsapi", &R::nsapi},
        {"delay_class", &R::delay_class},
        {"reliability_class", &R::reliability_class},
        {"peak_throughput", &R::peak_throughput},
        {"precedence_class", &R::precedence_class},
        {"mean_throughput", &R::mean_throughput},
        {"traffic_class", &R::traffic_class},
        {"delivery_order", &R::delivery_order},
        {"delivery_of_err_sdu", &R::delivery_of_err_sdu},
        {"max_sdu_size", &R::max_sdu_size},
        {"max_bitrate_up_lnk", &R::max_bitrate_up_lnk},
        {"max_bitrate_down_lnk", &R::max_bitrate_down_lnk},
        {"residual_bit_err_rate", &R::residual_bit_err_rate},
        {"sdu_err_ratio", &R::sdu_err_ratio},
        {"transfer_delay", &R::transfer_delay},
        {"traffic_hndl_priority", &R::traffic_hndl_priority},
        {"guarntd_bit_rate_up_lnk", &R::guarntd_bit_rate_up_lnk},
        {"guarntd_bit_rate_down_lnk", &R::guarntd_bit_rate_down_lnk},
        {"signalling_indication", &R::signalling_indication},
        {"source_statistics_descriptor", &R::source_statistics_descriptor},
        {"ext_max_bitrate_down_lnk", &R::ext_max_bitrate_down_lnk},
        {"ext_guarntd_bit_rate_down_lnk", &R::ext_guarntd_bit_rate_down_lnk},
    };
    // Every slot of the list is read, as no count is taken from the report; an unused context is
    // overwritten with its reported bytes like the others.
    for (size_t i = 0; i < pdpContexts_.size(); ++i) {
        const FieldCacheEntry* f = LookUpField(Report::Path("pdp", i), r.name);
        if (!f || !f->found || static_cast<size_t>(f->offset) > r.length)
            return;
        const Report c(*this, context->name, r.data + f->offset, r.length - static_cast<size_t>(f->offset));
        for (const auto& [name, member] : kFields)
            pdpContexts_[i].*member = c.U8(name);
    }
    // Set after the whole list was walked, so a true flag means at least one report supplied every
    // slot.
    pdpContextsReceived_ = true;
}

// ------------------------------------------------------------------ UAS, SIB, handover

void EMInfoDecoder::DecodeUas3gGeneralStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("csce_em_3g_general_status_ind_struct", data, length, r))
        return;
    // SubRecord assigns both variables before returning true; the initial values merely keep them
    // defined on the other path.
    const uint8_t* record = nullptr;
    size_t available = 0;
    if (SubRecord(r, "uas_3g_general_status", record, available))
        ReadUas3gStatus(record, available);
}

void EMInfoDecoder::DecodeSib3g(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("sibe_em_sib_status_ind_struct", data, length, r))
        return;
    const uint8_t* record = nullptr;
    size_t available = 0;
    if (SubRecord(r, "sib_status", record, available))
        ReadSibStatus(record, available);
}

void EMInfoDecoder::DecodeTdd128HandoverSequence(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("rrce_em_3g_handover_sequence_ind_struct", data, length, r))
        return;
    const uint8_t* record = nullptr;
    size_t available = 0;
    // The field has the same name as in the 3G general status report, but here its bytes are laid
    // out as "uas_em_handover_status". They must go to ReadHandoverStatus and not to
    // ReadUas3gStatus.
    if (SubRecord(r, "uas_3g_general_status", record, available))
        ReadHandoverStatus(record, available);
}

// Appends one HandoverRecord per call. RecordFormat demands that the whole structure fits in the
// bytes given, so a truncated record adds nothing to the list.
void EMInfoDecoder::ReadHandoverStatus(const uint8_t* data, size_t length) {
    const DataFormat* format = RecordFormat(database_, "uas_em_handover_status", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    HandoverRecord h;
    const uint32_t status = r.U32("service_status");
    // Codes 0 to 9 are kept; a 12, for example, leaves the record's initial 0. A stored 0 can
    // therefore mean either a reported 0 or a code out of range.
    if (status <= 9)
        h.service_status = static_cast<int32_t>(status);
    // A sub-structure the database lacks reads as 0 (the record's own value).
    h.old_primary_uarfcn_DL = r.U16("old_cell_info.primary_uarfcn_DL");
    h.old_working_uarfcn = r.U16("old_cell_info.working_uarfcn");
    h.old_physicalCellId = r.U16("old_cell_info.physicalCellId");
    h.target_primary_uarfcn_DL = r.U16("target_cell_info.primary_uarfcn_DL");
    h.target_working_uarfcn = r.U16("target_cell_info.working_uarfcn");
    h.target_physicalCellId = r.U16("target_cell_info.physicalCellId");
    lists_.handoverSequence.push_back(h);
}

// ------------------------------------------------------------------ CSCE cells

void EMInfoDecoder::DecodeServCell(const uint8_t* data, int32_t length) {
    // Header fields first, then the nested cell record, then the page request. The request is made
    // even if the record could not be located, as it depends on the switch and the host alone.
    Report r;
    if (!OpenReport("csce_em_serv_cell_s_status_ind_struct", data, length, r))
        return;
    groups_.csceServCell.ref_count = r.U8("ref_count");
    groups_.csceServCell.msg_len = r.U16("msg_len");
    const uint8_t* record = nullptr;
    size_t available = 0;
    if (SubRecord(r, "serv_cell", record, available))
        ReadServCellStatus(record, available);
    // The host is optional, so it is tested before use. Page 0 goes with the serving cell report,
    // while the two cell status reports further down ask for page 1.
    if (autoPageSwitch_.load() && host_)
        host_->PostSetPage(0);
}

void EMInfoDecoder::DecodeNeighCells(const uint8_t* data, int32_t length) {
    Report r;
    // The two target layouts differ in the structure's name; the field names read below are the
    // same for both.
    const char* structName = independentUpdate_ ? "csce_em_neigh_cell_s_status_ind_struct"
                                                : "csce_em_s_satisfied_neigh_cell_s_status_ind_struct";
    if (!OpenReport(structName, data, length, r))
        return;
    // One neighbour list may be spread over several reports. The counts in the group carry the
    // fill level from one call to the next, so each report continues behind the records of the one
    // before.
    CsceEmNeighCellInfo& g = groups_.csceNeighCell;
    g.ref_count = r.U8("ref_count");
    g.msg_len = r.U16("msg_len");
    // Operation 0 begins new lists; any other adds to them.
    if (r.U32("operation") == 0) {
        // Clearing the counts is enough to begin anew: the old records stay in their slots until
        // they are overwritten, and readers must stop at the count.
        g.neigh_cells_count = 0;
        g.GSM_neigh_cells_count = 0;
    }
    size_t n = r.U8("neigh_cell_count");
    bool gsm = false;
    const char* array = "neigh_cells";
    // Layouts with a "choice" member hold either 3G or GSM cells, told apart by RAT_type, where 1
    // is GSM. Without that member the records are taken as 3G cells.
    const FieldCacheEntry* choice = LookUpField("choice", r.name);
    if (choice && choice->found) {
        gsm = r.U32("RAT_type") == 1;
        array = gsm ? "choice.GSM_neigh_cells" : "choice.neigh_cells";
    }
    // A reference to the counter of the chosen list, so the assignment below updates the right one
    // and the other list is untouched.
    uint8_t& count = gsm ? g.GSM_neigh_cells_count : g.neigh_cells_count;
    // Start slot and room left: with 14 cells stored and 5 reported, c is 14, n becomes 2 and the
    // count 16. Capping c first keeps kNeighSlots - c from wrapping below zero.
    const size_t c = std::min<size_t>(count, kNeighSlots);
    n = std::min(n, kNeighSlots - c);
    count = static_cast<uint8_t>(c + n);
    WalkArray(r, array, n, [&](const uint8_t* d, size_t size, int32_t i) {
        // WalkArray counts from 0 within this report, so the start slot is added: element 1 of a
        // report that begins at slot 14 goes to slot 15.
        const auto slot = static_cast<int32_t>(c) + i;
        if (gsm)
            Read2gNeighCellStatus(d, size, slot);
        else
            ReadNeighCellStatus(d, size, slot);
    });
}

void EMInfoDecoder::DecodeRStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("csce_em_cell_r_status_ind_struct", data, length, r))
        return;
    // The raw cell_count stays in the group and the walk is capped by the slots. A count of 12 is
    // stored as 12 while nine records are read; the H and APBCR decoders work the same way.
    CsceEmRStatusInfo& g = groups_.csceRStatus;
    g.ref_count = r.U8("ref_count");
    g.msg_len = r.U16("msg_len");
    g.cell_count = r.U8("cell_count");
    WalkArray(r, "cell_r_status", std::min<size_t>(g.cell_count, g.cells.size()),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadCellRStatus(d, n, i); });
}

void EMInfoDecoder::DecodeHStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("csce_em_cell_h_status_ind_struct", data, length, r))
        return;
    CsceEmHStatusInfo& g = groups_.csceHStatus;
    g.ref_count = r.U8("ref_count");
    g.msg_len = r.U16("msg_len");
    g.cell_count = r.U8("cell_count");
    WalkArray(r, "cell_h_status", std::min<size_t>(g.cell_count, g.cells.size()),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadCellHStatus(d, n, i); });
}

void EMInfoDecoder::DecodeApbcrStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("csce_em_cell_apbcr_status_ind_struct", data, length, r))
        return;
    CsceEmApbcrStatusInfo& g = groups_.csceApbcrStatus;
    g.ref_count = r.U8("ref_count");
    g.msg_len = r.U16("msg_len");
    g.cell_count = r.U8("cell_count");
    // The APBCR list has 16 slots where the R and H lists have nine; taking the limit from
    // cells.size() keeps each decoder right for its own group.
    WalkArray(r, "cell_apbcr_status", std::min<size_t>(g.cell_count, g.cells.size()),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadCellApbcrStatus(d, n, i); });
}

// ------------------------------------------------------------------ MEME, URR, SLCE

void EMInfoDecoder::DecodeUmtsCellStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("meme_em_info_umts_cell_status_struct", data, length, r))
        return;
    MemeEmUmtsCellStatusInfo& g = groups_.memeUmtsCellStatus;
    // Transmit power can be negative, so the byte is sign-extended: 246 becomes -10.
    g.tx_power = r.S8("tx_power");
    g.workingFreq = r.U16("workingFreq");
    g.num_cells = r.U8("num_cells");
    WalkArray(r, "umts_cell_list", std::min<size_t>(g.num_cells, g.umts_cell_list.size()),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadUmtsCell(d, n, i); });
    // Asked for after the walk, so the cells are in the group by the time the host gets the page
    // request.
    if (autoPageSwitch_.load() && host_)
        host_->PostSetPage(1);
}

void EMInfoDecoder::DecodeGsmCellStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("meme_em_info_gsm_cell_status_struct", data, length, r))
        return;
    MemeEmGsmCellStatusInfo& g = groups_.memeGsmCellStatus;
    g.num_cells = r.U8("num_cells");
    WalkArray(r, "gsm_cell_list", std::min<size_t>(g.num_cells, g.gsm_cell_list.size()),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadGsmCell(d, n, i); });
    if (autoPageSwitch_.load() && host_)
        host_->PostSetPage(1);
}

void EMInfoDecoder::DecodeTgpsStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("urr_em_tgps_status_ind_struct", data, length, r))
        return;
    // The report gives no count, so all six slots are tried; WalkArray stops early if the bytes
    // run out.
    WalkArray(r, "tgps_status", groups_.urrTgpsStatus.tgps_status.size(),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadTgpsStatus(d, n, i); });
}

void EMInfoDecoder::DecodePsDataRateStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("slce_em_ps_data_rate_status_ind_struct", data, length, r))
        return;
    SlceEmPsDataRateInfo& g = groups_.slcePsDataRate;
    g.ps_number = r.U8("ps_number");
    // The walk ends at five records although the group's array has eight slots.
    WalkArray(r, "ps_data_status", std::min<size_t>(g.ps_number, 5),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadPsDataStatus(d, n, i); });
}

// Stores the transport channels, then derives the highest and lowest block error rate of this
// report and appends both to the history texts.
void EMInfoDecoder::DecodeBler(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("meme_em_periodic_bler_report_ind", data, length, r))
        return;
    MemeEm3gBlerInfo& g = groups_.meme3gBler;
    g.num_trch = r.U8("num_trch");
    // WalkArray may stop before num_trch when the report is short. Counting the elements really
    // read keeps records of an earlier report out of the two extremes.
    size_t filled = 0;
    WalkArray(r, "TrCHBler", std::min<size_t>(g.num_trch, g.TrCHBler.size()),
              [&](const uint8_t* d, size_t n, int32_t i) {
                  ReadTrchBler(d, n, i);
                  filled = static_cast<size_t>(i) + 1;
              });
    // Starting values for a search over per-mille rates. If no channel has a CRC count, they are
    // appended unchanged, 0 as the maximum and 1000 as the minimum.
    uint32_t largest = 0;
    uint32_t smallest = 1000;
    for (size_t i = 0; i < filled; ++i) {
        const TrchBler& t = g.TrCHBler[i];
        // A channel without any CRC has no rate; skipping it also avoids a division by zero.
        if (t.TotalCRC == 0)
            continue;
        // Rate in thousandths, rounded down: 3 bad of 200 gives 15. The product is formed in 64
        // bits because a BadCRC above 4294967 times 1000 no longer fits in 32.
        const auto bler = static_cast<uint32_t>(static_cast<uint64_t>(t.BadCRC) * 1000 / t.TotalCRC);
        largest = std::max(largest, bler);
        smallest = std::min(smallest, bler);
    }
    AppendHistoryText(static_cast<int32_t>(largest), 2, "Max BLER");
    AppendHistoryText(static_cast<int32_t>(smallest), 3, "Min BLER");
}

// ------------------------------------------------------------------ layer 2

void EMInfoDecoder::DecodeAdmPoolStatus(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul2_em_adm_pool_status_ind_struct", data, length, r))
        return;
    const uint8_t* record = nullptr;
    size_t available = 0;
    // The downlink pool and uplink pool 0 share index 0, so the last argument tells ReadAdmPool
    // which of the two it has. A missing downlink record does not stop the uplink walk.
    if (SubRecord(r, "dl_adm_pool_info", record, available))
        ReadAdmPool(record, available, 0, true);
    WalkArray(r, "ul_adm_pool_info", groups_.ul2AdmPoolStatus.ul_adm_pool_info.size(),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadAdmPool(d, n, i, false); });
}

void EMInfoDecoder::DecodeL2PsDataRate(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul2_em_ps_data_rate_status_ind_struct", data, length, r))
        return;
    // Collected in a local record first, so the list and the four history texts get the same
    // values.
    PsDataRateSample s;
    s.rx_mac_data_rate = r.U16("rx_mac_data_rate");
    s.rx_pdcp_data_rate = r.U16("rx_pdcp_data_rate");
    s.tx_mac_data_rate = r.U16("tx_mac_data_rate");
    s.tx_pdcp_data_rate = r.U16("tx_pdcp_data_rate");
    lists_.psDataRateSamples.push_back(s);
    // Built once, on the first call, instead of two strings for each report.
    static const std::string kMac = "mac_data_rate";
    static const std::string kPdcp = "pdcp_data_rate";
    // The receive rates share history 31 and the transmit rates 32; within each, the name
    // separates the MAC value from the PDCP value.
    AppendHistoryText(s.rx_mac_data_rate, 31, kMac);
    AppendHistoryText(s.rx_pdcp_data_rate, 31, kPdcp);
    AppendHistoryText(s.tx_mac_data_rate, 32, kMac);
    AppendHistoryText(s.tx_pdcp_data_rate, 32, kPdcp);
}

void EMInfoDecoder::DecodeHsdschReconfig(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul2_em_hsdsch_reconfig_status_ind_struct", data, length, r))
        return;
    HsdschReconfigRecord h;
    // Both times come from the decoder's current frame and not from the report, so they must be up
    // to date before this method is called.
    h.frame_number = static_cast<int32_t>(currentFrameNumber_);
    h.time_stamp = static_cast<int32_t>(currentFrame_);
    for (size_t i = 0; i < h.reconfig_info.size(); ++i) {
        const uint32_t v = r.U32(Report::Path("reconfig_info", i));
        // Codes 0 to 7 are kept; a larger one leaves the entry at 0 and does not drop the event.
        if (v <= 7)
            h.reconfig_info[i] = static_cast<int32_t>(v);
    }
    lists_.hsdschReconfigEvents.push_back(h);
}

void EMInfoDecoder::DecodeUrlcEvent(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("ul2_em_urlc_event_status_ind_struct", data, length, r))
        return;
    // The record starts with its defaults and is appended in any case. A sub-record that cannot be
    // located leaves its part at those defaults.
    UrlcEventRecord e;
    e.time_stamp = static_cast<int32_t>(currentFrame_);
    e.rb_id = r.S8("rb_id");
    const uint32_t action = r.U32("rlc_action");
    if (action <= 7)
        e.rlc_action = static_cast<int32_t>(action);
    const uint8_t* record = nullptr;
    size_t available = 0;
    // The same two variables serve all three sub-records; they are used only after SubRecord
    // returned true and thus set them afresh.
    if (SubRecord(r, "rb_info", record, available))
        ReadRbInfo(record, available, e.rb_info);
    if (SubRecord(r, "rlc_info", record, available))
        ReadRlcInfo(record, available, e.rlc_info);
    if (SubRecord(r, "rlc_parameter", record, available))
        ReadRlcParameter(record, available, e.rlc_parameter);
    e.flush_data_indicator = r.Flag("flush_data_indicator");
    e.reset_cause = r.U8("reset_cause");
    lists_.urlcEvents.push_back(e);
}

// ------------------------------------------------------------------ FLC, PLMN

void EMInfoDecoder::DecodeFlcInfo(const uint8_t* data, int32_t length) {
    static constexpr const char* kFlcEnum = "flc_pool_em_status_enum";
    // Tested before the report is opened: without the enumeration the pool states are left alone.
    // A missing database takes the same path.
    if (!database_ || !database_->FindEnum(kFlcEnum)) {
        // Told once per binding; the user-interface thread shows it and this
        // thread goes on at once.
        if (!flcEnumReported_ && host_)
            host_->ReportMissingEnum(kFlcEnum);
        flcEnumReported_ = true;
        return;
    }
    Report r;
    if (!OpenReport("flc_em_info_struct", data, length, r))
        return;
    for (size_t i = 0; i < flcPoolStatus_.size(); ++i) {
        const uint8_t state = r.U8(Report::Path("pool_status", i));
        // A 0 keeps the pool's last known state, in line with the NO_CHANGE text below: a pool at
        // 2 that reports 0 stays at 2. Values above 3 are ignored as well.
        if (state >= 1 && state <= 3)
            flcPoolStatus_[i] = state;
    }
}

std::string EMInfoDecoder::GetFlcPoolStatusText(int32_t index) const {
    // Indexed by the state value, so the order must follow the codes 0 to 3 that DecodeFlcInfo
    // works with.
    static constexpr const char* kTexts[] = {"FLC_POOL_STATUS_NO_CHANGE", "FLC_POOL_STATUS_NORMAL",
                                             "FLC_POOL_STATUS_SUSPEND", "FLC_POOL_STATUS_NO_MEMORY"};
    // Guards the read of a state the decoding side may be changing. The decode methods here do not
    // take the lock themselves. An index outside the list gives an empty text.
    ALockGuard guard(lock_);
    if (index < 0 || static_cast<size_t>(index) >= flcPoolStatus_.size())
        return {};
    const int32_t state = flcPoolStatus_[static_cast<size_t>(index)];
    return state >= 0 && state <= 3 ? kTexts[state] : std::string();
}

void EMInfoDecoder::DecodeMultiplePlmn(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("csce_em_info_multiple_plmn_struct", data, length, r))
        return;
    CsceEmMultiplePlmnInfo& g = groups_.csceMultiplePlmn;
    g.multi_plmn_count = r.U8("multi_plmn_count");
    // At most six PLMN records are read, whatever count was reported and stored above.
    WalkArray(r, "multi_plmn_id", std::min<size_t>(g.multi_plmn_count, g.multi_plmn_id.size()),
              [this](const uint8_t* d, size_t n, int32_t i) { ReadPlmn(d, n, i); });
}
