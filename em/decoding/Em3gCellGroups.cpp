// The 3G cell and measurement groups: the record readers the list reports
// hand their elements to, the value histories they feed, the camped cell's
// SIB records, and the groups decoded directly (measurement rule, HS serving
// cell, the six measurement-event groups).
#include <algorithm>

#include "EMInfoDecoder.h"
#include "EmReport.h"

namespace {
// The structure of an element reader (no size check: the caller placed the
// element inside the report, and every field is read within its bytes).
const DataFormat* ElementFormat(const TargetTypeDB* db, const char* name, const uint8_t* data, int32_t index,
                                size_t slots) {
    // A null database, null data or an index outside the slot array gives null, and each reader
    // that calls this then returns with its group untouched. With 4 slots, index 3 passes and
    // index 4 is refused. The slot count comes from the destination array, so a longer list in the
    // report cannot index past it.
    if (!db || !data || index < 0 || static_cast<size_t>(index) >= slots)
        return nullptr;
    // The lookup itself may find no such structure, so callers test the result even after their
    // index has passed.
    return db->FindStruct(name, false);
}
} // namespace

// ------------------------------------------------------------------ whole records

void EMInfoDecoder::ReadCell3gValues(const Report& r, CsceEm3gCellValues& c, const std::array<int32_t, 4>& series) {
    // Shared by the serving-cell and neighbour readers, which hold lock_ while it runs. The
    // identity fields uarfcn_DL and psc have to be read before the loop below, because they label
    // each history point; read later, the points would carry the slot's previous cell.
    c.cellidx = r.U8("cellidx");
    c.uarfcn_DL = r.U16("uarfcn_DL");
    c.psc = r.U16("psc");
    c.is_s_criteria_satisfied = r.Flag("is_s_criteria_satisfied");
    c.qQualmin = r.S8("qQualmin");
    c.qRxlevmin = r.S8("qRxlevmin");
    // srxlev, squal, rscp and Ec/N0 each feed a series, labelled with the cell.
    int32_t* values[] = {&c.srxlev, &c.squal, &c.rscp, &c.ec_no};
    // This order must match the pointer array above and the series argument, since one index walks
    // all three. Adding a value means extending the three together.
    const char* names[] = {"srxlev", "squal", "rscp", "ec_no"};
    // The bound is the fixed size of series, four, which is also the length of both local arrays.
    for (size_t i = 0; i < series.size(); ++i) {
        *values[i] = r.S32(names[i]);
        // For the serving cell's {6, 20, 5, 19}, srxlev goes to series 6, squal to 20, rscp to 5
        // and ec_no to 19. Neighbours pass {10, 22, 9, 21} in the same order.
        AppendHistoryPair(*values[i], series[i], c.uarfcn_DL, c.psc);
    }
}

// Takes the general 3G status of the protocol stack and publishes two things other decoders depend
// on: the RRC state, and the camped UARFCN in shared3g. Without a usable format nothing is
// changed.
void EMInfoDecoder::ReadUas3gStatus(const uint8_t* data, size_t length) {
    ALockGuard guard(lock_);
    const DataFormat* format = RecordFormat(database_, "uas_em_3g_status", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    Uas3gGeneralStatusInfo& g = groups_.uas3gGeneralStatus;
    const uint32_t service = r.U32("service_status");
    // The report may set 0 to 3; a larger number keeps the last stored status. The value 4 is
    // never taken from this field, it comes from the RRC state below.
    if (service <= 3)
        g.service_status = service;
    const uint32_t state = r.U32("umts_rrc_state");
    // States 0 to 13 are accepted except 6. For 6, or for 14 and above, the earlier state stays in
    // place, and code that tests umts_rrc_state goes on seeing it.
    if (state <= 13 && state != 6) {
        g.umts_rrc_state = state;
        // This has to follow the service_status store above, because it overrides it: a report
        // with service 1 and state 5 ends with service_status 4. A later report carrying a service
        // of 0 to 3 and another state replaces the 4 again.
        if (state == 5)
            g.service_status = 4;
    }
    g.uarfcn_DL = r.U16("uarfcn_DL");
    g.psc = r.U16("psc");
    g.workingFreq = r.U16("workingFreq");
    g.uppch_Position = r.U16("uppch_Position");
    // ReadUmtsCell writes the same shared field, so it holds the UARFCN of whichever of the two
    // reports came last.
    groups_.shared3g.campedUarfcn = g.uarfcn_DL;
}

// Files a SIB report under the serving cell or under the pending one, so that system information
// read from a target cell before the change is not mixed with the camped cell's.
// ReadServCellStatus later moves the pending record over.
void EMInfoDecoder::ReadSibStatus(const uint8_t* data, size_t length) {
    ALockGuard guard(lock_);
    const DataFormat* format = RecordFormat(database_, "sibe_em_sib_status", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    const uint16_t uarfcn = r.U16("uarfcn_DL");
    const uint16_t psc = r.U16("psc");
    const CsceEmServCellStatus& serving = groups_.csceServCell.serv_cell;
    // Both numbers have to match, since a scrambling code is reused on other carriers: psc 100 on
    // another UARFCN is a different cell.
    const bool ofServing = uarfcn == serving.uarfcn_DL && psc == serving.psc;
    // The record and the mask below are chosen by the same test and must stay a pair, because the
    // finished flag of the record decides when its mask restarts.
    SibeEmSibStatus& s = ofServing ? groups_.sib3g.current : groups_.sib3g.pending;
    uint32_t& mask = ofServing ? groups_.shared3g.servingSibMask : groups_.shared3g.pendingSibMask;
    // A finished reading: the next report begins a new cycle.
    if (s.is_finished)
        mask = 0;
    // From here on the record is overwritten. The check above relies on is_finished still holding
    // the value of the preceding report, so it cannot move below these stores.
    s.uarfcn_DL = uarfcn;
    s.psc = psc;
    s.Sib_Scheduled = r.U32("Sib_Scheduled");
    s.received_Sib_Type = r.U32("received_Sib_Type");
    // The record keeps the types of the latest report alone, while the mask gathers them over the
    // cycle. Reports with 0x1 and then 0x4 leave received_Sib_Type at 0x4 and the mask at 0x5.
    mask |= s.received_Sib_Type;
    // Storing the flag does not clear the mask, so a completed set stays readable until the next
    // report for this record arrives. If that one brings 0x2, the mask goes from 0x5 to 0x2.
    s.is_finished = r.Flag("is_finished");
    // A zero does not clear an earlier nonzero value; the field changes with a nonzero report or
    // when the whole record is replaced.
    const uint8_t deferred = r.U8("deferredSIB11_ongoing");
    if (deferred != 0)
        s.deferredSIB11_ongoing = deferred;
}

// Updates the serving cell and, when its identity changes, promotes SIB information already
// gathered for the new cell. ReadSibStatus compares against the identity stored here, so the order
// in which the two reports arrive decides where a SIB record lands.
void EMInfoDecoder::ReadServCellStatus(const uint8_t* data, size_t length) {
    ALockGuard guard(lock_);
    const DataFormat* format = RecordFormat(database_, "csce_em_serv_cell_s_status", data, length);
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    CsceEmServCellStatus& c = groups_.csceServCell.serv_cell;
    // This must be a copy taken before the read. A reference would see the new values after
    // ReadCell3gValues has written them, and no cell change would be noticed.
    const CsceEm3gCellValues previous = c;
    // Series 5 and 19 are also fed by ReadUmtsCell for cells of type 4, so the RSCP and Ec/N0
    // histories of the serving cell come from two reports.
    ReadCell3gValues(r, c, {6, 20, 5, 19});
    const uint16_t uarfcn = c.uarfcn_DL;
    const uint16_t psc = c.psc;
    // A change of either number counts as a new cell, so a handover between two codes on one
    // carrier is noticed as well.
    const bool changed = uarfcn != previous.uarfcn_DL || psc != previous.psc;
    c.cycleLength = r.U16("cycleLength");
    c.quality_measure = r.U8("quality_measure");
    c.csg_id = r.U32("csg_id", 4294967295u);
    c.apbcr_priority = r.S8("apbcr_priority", -2);
    c.sprio_search1 = r.U8("sprio_search1");
    c.sprio_search2 = r.U8("sprio_search2");
    c.threshserv_low = r.U8("threshserv_low");
    // The target now serves the cell whose SIBs were gathered as pending.
    SibeEm3gSibInfo& sib = groups_.sib3g;
    // Promotion needs a real change of cell and a pending record for exactly the new one. If the
    // cell moves from (10700, 100) to (10700, 212) and pending holds (10700, 212), the pending
    // record becomes current; with pending for (10700, 300) both records stay as they are.
    if (changed && sib.pending.uarfcn_DL == uarfcn && sib.pending.psc == psc) {
        // The record and its mask move together, and both copies come before the clearing below,
        // which would otherwise wipe what is being promoted.
        sib.current = sib.pending;
        groups_.shared3g.servingSibMask = groups_.shared3g.pendingSibMask;
        // Resetting the record and its mask makes the next cell that is not serving start from an
        // empty set instead of inheriting the promoted cell's SIB types.
        sib.pending = SibeEmSibStatus{};
        groups_.shared3g.pendingSibMask = 0;
    }
}

// ------------------------------------------------------------------ indexed records

void EMInfoDecoder::ReadNeighCellStatus(const uint8_t* data, size_t length, int32_t index) {
    // The lock is taken before the slot array is looked at and is held until the return, so the
    // record and its history points are written as one step for others that take lock_.
    ALockGuard guard(lock_);
    auto& slots = groups_.csceNeighCell.neigh_cells;
    const DataFormat* format = ElementFormat(database_, "csce_em_neigh_cell_s_status", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    CsceEmNeighCellStatus& c = slots[static_cast<size_t>(index)];
    // Series 9 for rscp and 21 for ec_no are shared with the type 0 cells of ReadUmtsCell; 10 for
    // srxlev and 22 for squal get their neighbour points here.
    ReadCell3gValues(r, c, {10, 22, 9, 21});
    c.apbcr_priority = r.S8("apbcr_priority", -2);
    c.threshx_high = r.U8("threshx_high");
    c.threshx_low = r.U8("threshx_low");
}

void EMInfoDecoder::Read2gNeighCellStatus(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    // GSM neighbours have their own slot array beside the 3G ones, so the same index in the two
    // lists names unrelated cells.
    auto& slots = groups_.csceNeighCell.GSM_neigh_cells;
    const DataFormat* format =
        ElementFormat(database_, "csce_em_2G_neigh_cell_s_status", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    CsceEm2gNeighCellStatus& c = slots[static_cast<size_t>(index)];
    c.cellidx = r.U8("cellidx");
    c.arfcn = r.U16("arfcn");
    c.bsic = r.U8("bsic");
    c.is_bsic_verified = r.Flag("is_bsic_verified");
    c.is_s_criteria_satisfied = r.Flag("is_s_criteria_satisfied");
    c.freq_band = r.U8("freq_band");
    c.qRxlevmin = r.S8("qRxlevmin");
    c.srxlev = r.S32("srxlev");
    // A GSM point is labelled by band, ARFCN and BSIC together, as an ARFCN can repeat between
    // bands and a BSIC between cells. All three have been read above, which this call needs.
    AppendHistoryTriple(c.srxlev, 14, c.freq_band, c.arfcn, c.bsic);
    c.rssi = r.S32("rssi");
    c.apbcr_priority = r.S8("apbcr_priority", -2);
    c.threshx_high = r.U8("threshx_high");
    c.threshx_low = r.U8("threshx_low");
    // Series 13 is shared with ReadGsmCell, which multiplies its 16-bit rssi by 1024 before
    // appending, whereas this value goes in as read. A change of scale in either reader shows up
    // in the common history.
    AppendHistoryTriple(c.rssi, 13, c.freq_band, c.arfcn, c.bsic);
}

void EMInfoDecoder::ReadCellRStatus(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.csceRStatus.cells;
    const DataFormat* format = ElementFormat(database_, "csce_em_cell_r_status", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    CsceEmCellRStatus& c = slots[static_cast<size_t>(index)];
    c.cellidx = r.U8("cellidx");
    c.celltype = r.U8("celltype");
    c.r_value = r.S32("r_value");
    c.Treselection = r.S32("Treselection");
    c.chan_fail_type = r.U8("chan_fail_type");
    // The point is labelled with cellidx alone, not with a frequency and code, so the history
    // follows the index the modem gives the cell. Both arguments must have been read by now.
    AppendCellRValue(c.r_value, c.cellidx);
}

void EMInfoDecoder::ReadCellHStatus(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.csceHStatus.cells;
    const DataFormat* format = ElementFormat(database_, "csce_em_cell_h_status", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    CsceEmCellHStatus& c = slots[static_cast<size_t>(index)];
    c.cellidx = r.U8("cellidx");
    c.h_value = r.S32("h_value");
    c.HCS_PRIO = r.U8("HCS_PRIO");
    // As with the R values, the history is keyed by cellidx, so a reused index continues the same
    // line.
    AppendCellHValue(c.h_value, c.cellidx);
}

void EMInfoDecoder::ReadCellApbcrStatus(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.csceApbcrStatus.cells;
    const DataFormat* format = ElementFormat(database_, "csce_em_cell_apbcr_status", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    // This record feeds no history; each report simply replaces the slot's previous contents.
    CsceEmCellApbcrStatus& c = slots[static_cast<size_t>(index)];
    c.cellidx = r.U8("cellidx");
    c.celltype = r.U8("celltype");
    c.Treselection = r.S32("Treselection");
    c.chan_fail_type = r.U8("chan_fail_type");
}

// Stores one measured UMTS cell and sends its levels to the series of its cell type, using the
// numbers the serving and neighbour readers use where the types correspond. A cell of type 4 also
// updates the camped UARFCN.
void EMInfoDecoder::ReadUmtsCell(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.memeUmtsCellStatus.umts_cell_list;
    const DataFormat* format = ElementFormat(database_, "meme_umts_cell_struct", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    MemeUmtsCell& c = slots[static_cast<size_t>(index)];
    c.UARFCN = r.U16("UARFCN");
    c.PSC = r.U16("PSC");
    c.CELLPARAID = r.U16("CELLPARAID");
    c.RSCP = r.S32("RSCP");
    c.ECN0 = r.S32("ECN0");
    // The array length sets how many elements are read, and Path builds the indexed field name for
    // each.
    for (size_t i = 0; i < c.ISCP.size(); ++i)
        c.ISCP[i] = r.S32(Report::Path("ISCP", i));
    c.cell_type = r.U8("cell_type");
    c.isServingCell = r.Flag("isServingCell");
    // RSCP and Ec/N0 series by cell type: monitored, detected, active set.
    int32_t rscpSeries = -1, ecn0Series = -1;
    // Both series numbers are set in the same case, so they are either both valid or both -1. Type
    // 4, for example, gives 5 and 19, the pair used for rscp and ec_no in ReadServCellStatus.
    switch (c.cell_type) {
    case 0:
        rscpSeries = 9;
        ecn0Series = 21;
        break;
    case 2:
        rscpSeries = 17;
        ecn0Series = 18;
        break;
    case 4:
        rscpSeries = 5;
        ecn0Series = 19;
        break;
    // Other types, such as 1 or 3, are kept in the slot but leave no trace in the histories.
    default:
        break;
    }
    // Testing one number is enough because the switch never sets one without the other; a new case
    // has to keep that.
    if (rscpSeries >= 0) {
        AppendHistoryPair(c.RSCP, rscpSeries, c.UARFCN, c.PSC);
        AppendHistoryPair(c.ECN0, ecn0Series, c.UARFCN, c.PSC);
    }
    // Older targets report no cell types: every cell is the camped one.
    if (c.cell_type == 4 || !format->FindField("cell_type"))
        groups_.shared3g.campedUarfcn = c.UARFCN;
}

void EMInfoDecoder::ReadGsmCell(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.memeGsmCellStatus.gsm_cell_list;
    const DataFormat* format = ElementFormat(database_, "meme_gsm_cell_struct", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    MemeGsmCell& c = slots[static_cast<size_t>(index)];
    c.frequency_band = r.U8("frequency_band");
    c.arfcn = r.U16("arfcn");
    c.bsic = r.U8("bsic");
    c.rssi = r.S16("rssi");
    // The product is computed as int, not in the 16 bits of rssi: -70 becomes -71680, which a
    // 16-bit value could not hold. Even -32768 gives -33554432, well within 32 bits.
    AppendHistoryTriple(c.rssi * 1024, 13, c.frequency_band, c.arfcn, c.bsic);
    c.verified = r.Flag("verified");
}

void EMInfoDecoder::ReadTgpsStatus(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.urrTgpsStatus.tgps_status;
    const DataFormat* format = ElementFormat(database_, "urr_em_tgps_status", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    UrrEmTgpsStatus& t = slots[static_cast<size_t>(index)];
    t.existed = r.Flag("existed");
    t.tgpsi = r.U8("tgpsi");
    t.is_gap_deactive = r.Flag("is_gap_deactive");
    // Purposes 0 to 5 are accepted. A larger number leaves the slot's previous purpose while the
    // other fields are already updated.
    const uint32_t purpose = r.U32("measure_purpose");
    if (purpose <= 5)
        t.measure_purpose = purpose;
}

void EMInfoDecoder::ReadTrchBler(const uint8_t* data, size_t length, int32_t index) {
    ALockGuard guard(lock_);
    auto& slots = groups_.meme3gBler.TrCHBler;
    const DataFormat* format = ElementFormat(database_, "trch_bler_struct", data, index, slots.size());
    if (!format)
        return;
    const Report r(*this, format->name, data, length);
    // The two CRC counters are stored as read and no ratio is formed here, so code that derives an
    // error rate must handle a TotalCRC of zero.
    TrchBler& t = slots[static_cast<size_t>(index)];
    t.TrCHId = r.U8("TrCHId");
    t.TotalCRC = r.U32("TotalCRC");
    t.BadCRC = r.U32("BadCRC");
}

// ------------------------------------------------------------------ direct decoders

void EMInfoDecoder::DecodeCsceMeasRule(const uint8_t* data, int32_t length) {
    // The report is opened first and the group is touched after that succeeds, so a refused report
    // leaves the previous rule in place.
    Report r;
    if (!OpenReport("csce_em_meas_rule_status_ind_struct", data, length, r))
        return;
    CsceEmMeasRuleInfo& g = groups_.csceMeasRule;
    g.ref_count = r.U8("ref_count");
    g.msg_len = r.U16("msg_len");
    g.sx = r.S32("sx");
    // Each search value is stored whatever its own flag says. Code that uses s_intra_search_value
    // or one of the others has to test the matching flag first.
    g.is_s_intra_search_valid = r.Flag("is_s_intra_search_valid");
    g.s_intra_search_value = r.S32("s_intra_search_value");
    g.is_s_inter_search_valid = r.Flag("is_s_inter_search_valid");
    g.s_inter_search_value = r.S32("s_inter_search_value");
    g.is_s_search_hcs_valid = r.Flag("is_s_search_hcs_valid");
    g.s_search_hcs_value = r.S32("s_search_hcs_value");
    g.is_s_search_rat_valid = r.Flag("is_s_search_rat_valid");
    g.s_search_rat_value = r.S32("s_search_rat_value");
    g.is_s_hcs_rat_valid = r.Flag("is_s_hcs_rat_valid");
    g.s_hcs_rat_value = r.S32("s_hcs_rat_value");
    g.is_s_limit_search_rat_valid = r.Flag("is_s_limit_search_rat_valid");
    g.s_limit_search_rat_value = r.S32("s_limit_search_rat_value");
    g.meas_tgt_cells = r.U32("meas_tgt_cells");
    // The shared flags split the low three bits of the mask: 3 covers bits 0 and 1, 4 covers bit
    // 2. A mask of 6 sets both flags, 4 sets just the second and 8 sets neither.
    groups_.shared3g.measTgtCellsLow = (g.meas_tgt_cells & 3u) != 0;
    groups_.shared3g.measTgtCellsBit2 = (g.meas_tgt_cells & 4u) != 0;
    g.apbcr_enabled_type = r.U8("apbcr_enabled_type", 1);
    g.apbMeasTargetCells = r.U32("apbMeasTargetCells");
    g.is_gsm_apbcr_enabled = r.Flag("is_gsm_apbcr_enabled");
    r.U16s("apbcr_uarfcn", g.apbcr_uarfcn);
}

void EMInfoDecoder::DecodeMemeHServingCell(const uint8_t* data, int32_t length) {
    Report r;
    if (!OpenReport("meme_em_info_h_serving_cell_ind_struct", data, length, r))
        return;
    MemeEmHServingCellInfo& g = groups_.memeHServingCell;
    // The downlink HS-DSCH and uplink E-DCH serving cells are kept as separate pairs and are not
    // compared, so code that needs them to agree has to check for itself.
    g.HSDSCH_Serving_UARFCN = r.U16("HSDSCH_Serving_UARFCN");
    g.HSDSCH_Serving_PSC = r.U16("HSDSCH_Serving_PSC");
    g.EDCH_Serving_UARFCN = r.U16("EDCH_Serving_UARFCN");
    g.EDCH_Serving_PSC = r.U16("EDCH_Serving_PSC");
}

// The shared walk of the six event groups: the count as reported, then the
// records of the slots below it, each read by read(element report, record).
template <class Group, class ReadEvent>
void EMInfoDecoder::DecodeMemeEvents(const uint8_t* data, int32_t length, const char* reportStruct,
                                     const char* elementStruct, Group& g, ReadEvent&& read) {
    Report r;
    if (!OpenReport(reportStruct, data, length, r))
        return;
    // The count is stored unclamped and may exceed the number of slots, so code that walks the
    // group must limit it again.
    g.num_event_info = r.U8("num_event_info");
    const DataFormat* element = database_->FindStruct(elementStruct, false);
    if (!element)
        return;
    // A report announcing 20 events for an array of 8 would fill 8 slots. Slots at or above the
    // count are not cleared and may hold events of an earlier report.
    const size_t count = std::min<size_t>(g.num_event_info, g.em_event_info.size());
    for (size_t i = 0; i < count; ++i) {
        // The position of each element is looked up in the layout of the enclosing report, whereas
        // its fields are later resolved in the element structure.
        const FieldCacheEntry* f = LookUpField(Report::Path("em_event_info", i), r.name);
        // This keeps the subtraction below from wrapping: offset 40 in a report of 36 bytes would
        // otherwise give a huge remaining length. On a stop, the events read so far stay, though
        // num_event_info still shows the reported count.
        if (!f || !f->found || static_cast<size_t>(f->offset) > r.length)
            return;
        // The element view runs to the end of the report, not to the end of the element, so its
        // length is no measure of the element's size.
        const Report e(*this, element->name, r.data + f->offset, r.length - static_cast<size_t>(f->offset));
        read(e, g.em_event_info[i]);
    }
}

// The six decoders differ in their structure names, target group and field list; the walk is
// common. The lambdas capture nothing and receive the element and its slot, so they run while
// DecodeMemeEvents is still working and keep no reference to the report.
void EMInfoDecoder::DecodeMemeEvent1(const uint8_t* data, int32_t length) {
    DecodeMemeEvents(data, length, "meme_em_info_event_type_1_parameter_struct", "event_1_struct",
                     groups_.memeEvent1, [](const Report& e, MemeEvent1& v) {
                         v.MeasId = e.U8("MeasId");
                         v.EventType = e.U8("EventType");
                         v.fc = e.U8("fc");
                         v.MeasQuantity = e.U8("MeasQuantity");
                         v.W = e.S16("W");
                         v.R = e.S16("R");
                         v.Threshold = e.S16("Threshold");
                         v.Hystersis = e.S16("Hystersis");
                         v.TimeToTrigger = e.U16("TimeToTrigger");
                     });
}

// This type carries separate weights and thresholds for used and non-used frequencies, and a
// single hysteresis and trigger time for both.
void EMInfoDecoder::DecodeMemeEvent2(const uint8_t* data, int32_t length) {
    DecodeMemeEvents(data, length, "meme_em_info_event_type_2_parameter_struct", "event_2_struct",
                     groups_.memeEvent2, [](const Report& e, MemeEvent2& v) {
                         v.MeasId = e.U8("MeasId");
                         v.EventType = e.U8("EventType");
                         v.fc = e.U8("fc");
                         v.MeasQuantity = e.U8("MeasQuantity");
                         v.UsedW = e.S16("UsedW");
                         v.nonUsedW = e.S16("nonUsedW");
                         v.UsedT = e.S16("UsedT");
                         v.nonUsedT = e.S16("nonUsedT");
                         v.Hystersis = e.S16("Hystersis");
                         v.TimeToTrigger = e.U16("TimeToTrigger");
                     });
}

// Both thresholds are read as 32-bit signed values here, unlike the 16-bit ones of types 1 and 2,
// so the widths must not be unified.
void EMInfoDecoder::DecodeMemeEvent3(const uint8_t* data, int32_t length) {
    DecodeMemeEvents(data, length, "meme_em_info_event_type_3_parameter_struct", "event_3_struct",
                     groups_.memeEvent3, [](const Report& e, MemeEvent3& v) {
                         v.MeasId = e.U8("MeasId");
                         v.EventType = e.U8("EventType");
                         v.fc = e.U8("fc");
                         v.ThresholdOwnSystem = e.S32("ThresholdOwnSystem");
                         v.ThresholdOtherSystem = e.S32("ThresholdOtherSystem");
                         v.W = e.S16("W");
                         v.Hystersis = e.S16("Hystersis");
                         v.TimeToTrigger = e.U16("TimeToTrigger");
                     });
}

// These events concern a transport channel, hence TrCHId and an unsigned one-byte threshold in
// place of a radio level.
void EMInfoDecoder::DecodeMemeEvent4(const uint8_t* data, int32_t length) {
    DecodeMemeEvents(data, length, "meme_em_info_event_type_4_parameter_struct", "event_4_struct",
                     groups_.memeEvent4, [](const Report& e, MemeEvent4& v) {
                         v.MeasId = e.U8("MeasId");
                         v.TrCHId = e.U8("TrCHId");
                         v.EventType = e.U8("EventType");
                         v.Threshold = e.U8("Threshold");
                         v.TimeToTrigger = e.U16("TimeToTrigger");
                         v.PendingTimeAfterTrigger = e.U16("PendingTimeAfterTrigger");
                         v.TxInteruptionAfterTrigger = e.U16("TxInteruptionAfterTrigger");
                     });
}

// There is no EventType in this record. Its CRC counts are 16 bits wide, while the counters of the
// same name in ReadTrchBler are 32 bits.
void EMInfoDecoder::DecodeMemeEvent5(const uint8_t* data, int32_t length) {
    DecodeMemeEvents(data, length, "meme_em_info_event_type_5_parameter_struct", "event_5_struct",
                     groups_.memeEvent5, [](const Report& e, MemeEvent5& v) {
                         v.MeasId = e.U8("MeasId");
                         v.TrCHId = e.U8("TrCHId");
                         v.TotalCRC = e.U16("TotalCRC");
                         v.BadCRC = e.U16("BadCRC");
                         v.PendingTimeAfterTrigger = e.U16("PendingTimeAfterTrigger");
                     });
}

// The transmit threshold is read as signed, so levels below zero keep their sign.
void EMInfoDecoder::DecodeMemeEvent6(const uint8_t* data, int32_t length) {
    DecodeMemeEvents(data, length, "meme_em_info_event_type_6_parameter_struct", "event_6_struct",
                     groups_.memeEvent6, [](const Report& e, MemeEvent6& v) {
                         v.MeasId = e.U8("MeasId");
                         v.EventType = e.U8("EventType");
                         v.fc = e.U8("fc");
                         v.TxThreshold = e.S16("TxThreshold");
                         v.TimeToTrigger = e.U16("TimeToTrigger");
                     });
}
