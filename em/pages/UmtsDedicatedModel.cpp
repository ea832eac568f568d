/*
 * Turns a snapshot of decoder records into the ready-made texts and grids of a UMTS connected-mode
 * page. Refresh copies the groups first and formats from that copy, so Show needs no access to the
 * decoder. Show hands over to ShowFdd or ShowTdd for the layout fixed at construction, then fills
 * what both layouts share. The model keeps state between refreshes: a value that is out of range
 * or not yet received leaves the earlier text standing, while list rows beyond the current count
 * are cleared. The handover list grows incrementally, and its row count doubles as the position
 * reached in the decoder's sequence.
 */
#include "UmtsDedicatedModel.h"

#include <iterator>

#include "ACriticalSection.h"
#include "EMInfoDecoder.h"
#include "EmPageFormat.h"
#include "IratTables.h"

namespace {
// "label" followed by the value.
std::string UmtsText(const char* label, const std::string& value) {
    // Nothing is put between the two parts, so a label has to bring its own separator and trailing
    // space.
    std::string text = label;
    text += value;
    return text;
}

std::string UmtsOnOff(const char* label, bool on) {
    return UmtsText(label, on ? "true" : "false");
}

// "%d/1000".
std::string UmtsPerMille(int32_t v) {
    // The value is taken as already being in thousandths and is not scaled: 25 gives "25/1000".
    std::string text = std::to_string(v);
    text += "/1000";
    return text;
}

// "%u/%u" of the serving cell, or the dashes when both are 65535.
std::string UmtsServingCell(const char* label, uint16_t uarfcn, uint16_t psc) {
    // Both values must be 65535 for the dashes; if only one is, it is printed as a plain number
    // beside the other.
    if (uarfcn == 65535 && psc == 65535)
        return UmtsText(label, "-----/---");
    std::string value = std::to_string(uarfcn);
    value += '/';
    value += std::to_string(psc);
    return UmtsText(label, value);
}

// Converts a fixed-point value with 12 fraction bits: -389120 / 4096.0 is -95.0. The floating
// divisor keeps the fraction that an integer division would drop before formatting.
std::string UmtsQuarterKilo(int32_t v) {
    return IratText::Fixed1(v / 4096.0);
}
} // namespace

// The monitored grid takes its width from the titles, 4 columns for FDD and 10 for TD-SCDMA, so a
// title added there widens the grid too. The template texts are set for both layouts; those that
// only the other layout's method writes keep their template wording for the model's whole life.
UmtsDedicatedModel::UmtsDedicatedModel(bool tdd)
    : tdd_(tdd),
      active_(kUmtsCellRows, 4),
      monitored_(kUmtsCellRows, static_cast<int>(CellTitles(tdd).size())),
      detected_(kUmtsCellRows, 4),
      gsm_(kGsmRows, 5),
      gaps_(kGapRows, 3),
      bearers_(kBearerRows, 4),
      fdpch_(1, 7),
      primaryBler_(1, 3),
      secondaryBler_(1, 3),
      ackRate_(1, 1) {
    // The template's texts, until a refresh writes them.
    texts_.Set(kRrcState, "RRC state : ");
    texts_.Set(kCarrier, "Carrier freq :");
    texts_.Set(kWorkingFreq, "Working freq:");
    texts_.Set(kTxPower, "Tx power :");
    texts_.Set(kSrnc, "SRNC ID:");
    texts_.Set(kCsOverHspa, "CS over HSPA: ");
    texts_.Set(kQam64, "64 QAM: N/A");
    texts_.Set(kQam16, "16 QAM: N/A");
    texts_.Set(kDtx, "DTX: N/A");
    texts_.Set(kDrx, "DRX: N/A");
    texts_.Set(kHsdschCell, "HS-DSCH serving cell :");
    texts_.Set(kEdchCell, "E-DCH serving cell :");
    texts_.Set(kSecondHsdsch, "2nd HS-DSCH serving cell: N/A");
    texts_.Set(kDlMacType, "DL MAC HSPA type:");
    texts_.Set(kUlMacType, "UL MAC HSPA type:");
    // Column 0 is written only here; ShowFdd fills the columns from 1 on and relies on this label
    // staying.
    fdpch_.SetCell(0, 0, "F-DPCH slot format");
}

// The order of the titles is the column order that ShowFdd and ShowTdd write by fixed index, so
// both sides must change together. The vectors are static, so the returned reference stays valid.
const std::vector<const char*>& UmtsDedicatedModel::CellTitles(bool tdd) {
    static const std::vector<const char*> fdd = {"UARFCN", "PSC", "RSCP", "EcN0"};
    static const std::vector<const char*> td = {"UARFCN", "CELLPARAID", "RSCP", "TS1", "TS2",
                                                "TS3",    "TS4",        "TS5",  "TS6", "isServingCell"};
    return tdd ? td : fdd;
}

const char* UmtsDedicatedModel::MeasurePurpose(uint32_t purpose) {
    static const char* const names[] = {"TDD_MEASURE",   "FDD_MEASURE",  "GSM_RSSI",
                                        "GSM_BSIC_INIT", "GSM_BSIC_CNF", "MULTI_CARRIER"};
    return purpose < 6 ? names[purpose] : "unknown";
}

// The type is signed, so negative values are ruled out as well before it is used as an index.
const char* UmtsDedicatedModel::HandoverType(int32_t type) {
    static const char* const names[] = {"INTRA_TR_HHO", "INTRA_TM_HHO", "INTER_TR_HHO", "INTER_TM_HHO",
                                        "INTRA_TR_BHO", "INTRA_TM_BHO", "INTER_TR_BHO", "INTER_TM_BHO",
                                        "HHO_REVERT",   "BHO_REVERT"};
    return type >= 0 && type < 10 ? names[type] : "";
}

// On false, colour is left untouched, which lets Show pass the current lamp colour and keep it for
// an unknown status. The values have red in the low byte, so 0x0000FF is red and 0x00FFFF yellow;
// UasBasicModel's function of the same name yields 0xRRGGBB instead, and the two tables can't be
// swapped.
bool UmtsDedicatedModel::LampColourOf(uint32_t status, uint32_t& colour) {
    static const uint32_t colours[] = {0x00FF00, 0x00FFFF, 0x0080FF, 0x0000FF, 0xFFFFFF};
    if (status >= 5)
        return false;
    colour = colours[status];
    return true;
}

UmtsDedicatedModel::Groups UmtsDedicatedModel::Copy(const EMInfoDecoder& decoder) {
    Groups g;
    // One call copies all these groups, so the texts and lists of a refresh come from the same
    // moment. Only plain copying is done here; formatting waits until the call has returned.
    decoder.WithGroups([&g](const EmValueGroups& all) {
        g.status = all.uas3gGeneralStatus;
        g.shared = all.shared3g;
        g.cells = all.memeUmtsCellStatus;
        g.gsmCells = all.memeGsmCellStatus;
        g.hServing = all.memeHServingCell;
        g.gaps = all.urrTgpsStatus;
        g.bearers = all.slcePsDataRate;
        g.srnc = all.urrSrncId;
        g.dch = all.rrceDchConfig;
        g.csOverHspa = all.rrceCsOverHspa;
        g.hsdsch = all.ul1HsDschConfig;
        g.edch = all.ul1EdchConfig;
        g.cpc = all.ul1CpcConfig;
        g.secondaryHs = all.ul1SecondaryHsConfig;
        g.primaryBler = all.ul1PrimaryHsDschBler;
        g.secondaryBler = all.ul1SecondaryHsDschBler;
        g.ackRate = all.ul1EdchAckRate;
    });
    // This setting comes from a separate call, not from the groups, and so is not part of that
    // snapshot.
    g.autoSwitch = decoder.AutoPageSwitch();
    return g;
}

void UmtsDedicatedModel::Refresh(const EMInfoDecoder& decoder) {
    Show(Copy(decoder));
    // Only the TD-SCDMA layout has a handover list, so FDD is finished here and doesn't take the
    // lock below.
    if (!tdd_)
        return;
    // The generation and the records together: a reset since the last look
    // empties the list, however long the sequence grew again.
    ALockGuard guard(decoder.Lock());
    const uint64_t generation = decoder.ListsGeneration();
    // Comparing lengths alone would miss a reset after which the sequence grew past the old row
    // count, and new records would be put on top of rows from before it.
    if (generation != handoverGeneration_) {
        handovers_.clear();
        handoverGeneration_ = generation;
    }
    size_t length = 0;
    // The row count is the index of the first record still lacking: with 3 rows and a sequence of
    // 5, records 3 and 4 are fetched and length becomes 5.
    std::vector<HandoverRecord> records = decoder.CopyHandoverSequence(handovers_.size(), length);
    // A sequence shorter than the list can't be continued, so it is fetched whole; ShowHandovers
    // then drops the old rows and starts at record 0.
    if (length < handovers_.size())
        records = decoder.CopyHandoverSequence(0, length);
    ShowHandovers(records, length);
}

void UmtsDedicatedModel::Show(const Groups& g) {
    if (tdd_)
        ShowTdd(g);
    else
        ShowFdd(g);

    texts_.Set(kSrnc, g.srnc.srnc == 65535 ? std::string("SRNC ID: N/A") : UmtsText("SRNC ID: ", std::to_string(g.srnc.srnc)));
    autoSwitch_ = g.autoSwitch;
    // The result can be ignored, since an unknown status leaves the previous colour in place.
    LampColourOf(g.status.service_status, lampColour_);
    static const char* const rrcStates[] = {"Idle", "Cell_FACH", "Cell_PCH", "URA_PCH",
                                            "Cell_DCH", "Inactive", "No Change"};
    // A state of 7 or more keeps the text of the last known state.
    if (g.status.umts_rrc_state < 7)
        texts_.Set(kRrcState, UmtsText("RRC State : ", rrcStates[g.status.umts_rrc_state]));
    texts_.Set(kHsdschCell, UmtsServingCell("HS-DSCH Serving Cell : ", g.hServing.HSDSCH_Serving_UARFCN,
                                            g.hServing.HSDSCH_Serving_PSC));
    texts_.Set(kEdchCell,
               UmtsServingCell("E-DCH Serving Cell : ", g.hServing.EDCH_Serving_UARFCN, g.hServing.EDCH_Serving_PSC));

    // The reported count is capped by the array's size, so a larger count can't lead the loop past
    // its end.
    const size_t gsmCount = std::min<size_t>(g.gsmCells.num_cells, g.gsmCells.gsm_cell_list.size());
    for (size_t i = 0; i < gsmCount; ++i) {
        const MemeGsmCell& c = g.gsmCells.gsm_cell_list[i];
        const int row = static_cast<int>(i);
        gsm_.SetCell(row, 0, EmFormat::Unsigned(c.frequency_band));
        gsm_.SetCell(row, 1, EmFormat::Unsigned(c.arfcn));
        gsm_.SetCell(row, 2, EmFormat::Unsigned(c.bsic));
        // Integer division drops the quarters: 303 is shown as 75.
        gsm_.SetCell(row, 3, std::to_string(c.rssi / 4));
        gsm_.SetCell(row, 4, IratText::Bool(c.verified));
    }
    // Starts at the first row not written above, so cells from a longer earlier report don't
    // linger.
    gsm_.ClearRows(static_cast<int>(gsmCount), 0);

    int gapRow = 0;
    for (const UrrEmTgpsStatus& gap : g.gaps.tgps_status) {
        // Unused entries are skipped without advancing gapRow, so the rows stay contiguous: if
        // only entries 1 and 4 exist, they fill rows 0 and 1.
        if (!gap.existed)
            continue;
        gaps_.SetCell(gapRow, 0, EmFormat::Unsigned(gap.tgpsi));
        gaps_.SetCell(gapRow, 1, MeasurePurpose(gap.measure_purpose));
        gaps_.SetCell(gapRow, 2, gap.is_gap_deactive ? "DEACTIVE" : "ACTIVE");
        ++gapRow;
    }
    gaps_.ClearRows(gapRow, 0);

    // At most 5 bearers are read, whatever ps_number says; the grid's remaining rows stay blank.
    const size_t bearerCount = std::min<size_t>(g.bearers.ps_number, 5);
    for (size_t k = 0; k < bearerCount; ++k) {
        const SlceEmPsDataStatus& b = g.bearers.ps_data_status[k];
        const int row = static_cast<int>(k);
        bearers_.SetCell(row, 0, EmFormat::Unsigned(b.RAB_ID));
        bearers_.SetCell(row, 1, std::to_string(b.RB_ID));
        // Dividing by 1000.0 rather than 1000 keeps the decimals: 64500 becomes 64.5.
        bearers_.SetCell(row, 2, IratText::Fixed1(b.DL_rate / 1000.0));
        bearers_.SetCell(row, 3, IratText::Fixed1(b.UL_rate / 1000.0));
    }
    bearers_.ClearRows(static_cast<int>(bearerCount), 0);
}

void UmtsDedicatedModel::ShowFdd(const Groups& g) {
    const uint16_t camped = g.shared.campedUarfcn;
    // 65535 shows the label without a number, while 65534 matches neither branch and keeps the
    // previous text.
    if (camped == 65535)
        texts_.Set(kCarrier, "Carrirer Freq :");
    else if (camped != 65534)
        texts_.Set(kCarrier, UmtsText("Carrier Freq : ", std::to_string(camped)));
    texts_.Set(kTxPower, UmtsText("Tx Power : ", std::to_string(g.cells.tx_power)));
    // Until a configuration has been received, its text stays at the template's N/A. The same goes
    // for the other received checks below.
    if (g.hsdsch.received)
        texts_.Set(kQam64, UmtsOnOff("64 QAM: ", g.hsdsch.dl_64QAM_on));
    if (g.edch.received)
        texts_.Set(kQam16, UmtsOnOff("16 QAM: ", g.edch.ul_16QAM_on));
    if (g.cpc.received) {
        texts_.Set(kDtx, UmtsOnOff("DTX: ", g.cpc.dtx_on));
        texts_.Set(kDrx, UmtsOnOff("DRX: ", g.cpc.drx_on));
    }
    texts_.Set(kCsOverHspa, g.csOverHspa.cs_over_hspa_status ? "CS over HSPA: on" : "CS over HSPA: off");
    if (g.secondaryHs.received) {
        const Ul1EmSecondaryHsConfigInfo& s = g.secondaryHs;
        std::string text = UmtsOnOff("2nd HS-DSCH serving cell: ", s.dc_on);
        text += " / ";
        text += std::to_string(s.dl_freq);
        text += " / ";
        text += std::to_string(s.psc);
        text += " / ";
        text += IratText::Bool(s.dl_64QAM_on);
        texts_.Set(kSecondHsdsch, std::move(text));
    }
    static const char* const dlTypes[] = {"DL MAC HSPA type: N/A", "DL MAC HSPA type: MAC-hs",
                                          "DL MAC HSPA type: MAC-ehs"};
    static const char* const ulTypes[] = {"UL MAC HSPA type: N/A", "UL MAC HSPA type: MAC-ees",
                                          "UL MAC HSPA type: MAC-iis"};
    // A type of 3 or more falls back to entry 0, the N/A text, instead of keeping the old one.
    texts_.Set(kDlMacType, dlTypes[g.dch.dl_mac_hspa_type < 3 ? g.dch.dl_mac_hspa_type : 0]);
    texts_.Set(kUlMacType, ulTypes[g.dch.ul_mac_hspa_type < 3 ? g.dch.ul_mac_hspa_type : 0]);

    // The cell lists by cell type: active set 4, monitored set 0, detected set 2.
    const size_t count = std::min<size_t>(g.cells.num_cells, g.cells.umts_cell_list.size());
    const struct {
        uint8_t type;
        EmGridValues* grid;
    } lists[] = {{4, &active_}, {0, &monitored_}, {2, &detected_}};
    // Each list makes its own pass over the cells and counts its own rows, so types 4, 0, 4 give
    // active rows 0 and 1 and monitored row 0. Cells of other types appear in no list.
    for (const auto& list : lists) {
        int row = 0;
        for (size_t i = 0; i < count; ++i) {
            const MemeUmtsCell& c = g.cells.umts_cell_list[i];
            if (c.cell_type != list.type)
                continue;
            list.grid->SetCell(row, 0, EmFormat::Unsigned(c.UARFCN));
            list.grid->SetCell(row, 1, EmFormat::Unsigned(c.PSC));
            list.grid->SetCell(row, 2, UmtsQuarterKilo(c.RSCP));
            list.grid->SetCell(row, 3, UmtsQuarterKilo(c.ECN0));
            ++row;
        }
        list.grid->ClearRows(row, 0);
    }

    for (size_t j = 0; j < g.dch.fdpch.size(); ++j) {
        // Format 10 is shown as N/A; other values are printed as they are, one column to the right
        // of their index because of the label.
        const uint8_t format = g.dch.fdpch[j];
        fdpch_.SetCell(0, static_cast<int>(j) + 1, format == 10 ? std::string("N/A") : std::to_string(format));
    }
    const struct {
        const Ul1EmHsDschBlerInfo& bler;
        EmGridValues& grid;
    } blers[] = {{g.primaryBler, primaryBler_}, {g.secondaryBler, secondaryBler_}};
    for (const auto& b : blers) {
        b.grid.SetCell(0, 0, UmtsPerMille(b.bler.dsch_error_all));
        b.grid.SetCell(0, 1, UmtsPerMille(b.bler.dsch_error_new_data));
        b.grid.SetCell(0, 2, UmtsPerMille(b.bler.dsch_error_after_retx));
    }
    ackRate_.SetCell(0, 0, UmtsPerMille(g.ackRate.edch_ack_cnt));
}

void UmtsDedicatedModel::ShowTdd(const Groups& g) {
    texts_.Set(kWorkingFreq, UmtsText("Working Freq : ", std::to_string(g.cells.workingFreq)));
    const size_t count = std::min<size_t>(g.cells.num_cells, g.cells.umts_cell_list.size());
    // Unlike in FDD, cells are not sorted by type: each one keeps its report position as its row.
    for (size_t i = 0; i < count; ++i) {
        const MemeUmtsCell& c = g.cells.umts_cell_list[i];
        const int row = static_cast<int>(i);
        monitored_.SetCell(row, 0, EmFormat::Unsigned(c.UARFCN));
        monitored_.SetCell(row, 1, EmFormat::Unsigned(c.CELLPARAID));
        monitored_.SetCell(row, 2, UmtsQuarterKilo(c.RSCP));
        // Time slots start at column 3, so index 2, titled TS3, lands in column 5. Column 9 is
        // fixed for the serving flag, leaving 3 to 8 for the slots.
        for (size_t ts = 0; ts < c.ISCP.size(); ++ts)
            monitored_.SetCell(row, 3 + static_cast<int>(ts), UmtsQuarterKilo(c.ISCP[ts]));
        monitored_.SetCell(row, 9, c.isServingCell ? "true" : "false");
    }
    monitored_.ClearRows(static_cast<int>(count), 0);
}

void UmtsDedicatedModel::ShowHandovers(const std::vector<HandoverRecord>& records, size_t length) {
    if (length < handovers_.size())
        handovers_.clear();
    // Index of the first record passed in, since the records are the tail of the sequence: length
    // 5 with 2 records gives 3. The min keeps the unsigned subtraction from wrapping. With nothing
    // new, it equals the row count and no row is added.
    const size_t first = length - std::min(length, records.size());
    if (first != handovers_.size())
        return; // not the records the list lacks
    // Newest on top: the new rows, newest first, go in front in one move
    // (a row put in front per record would move the whole list each time).
    std::vector<HandoverRow> added;
    added.reserve(records.size());
    // Testing before decrementing lets the unsigned index count down to 0 without wrapping, and
    // skips the loop for empty records.
    for (size_t k = records.size(); k-- > 0;) {
        const HandoverRecord& h = records[k];
        HandoverRow& row = added.emplace_back();
        // The number is the record's place in the whole sequence, counted from 0, so rows already
        // listed need no renumbering when newer ones go above them.
        row[0] = std::to_string(first + k);
        row[1] = HandoverType(h.service_status);
        row[2] = std::to_string(h.old_primary_uarfcn_DL);
        row[3] = std::to_string(h.old_working_uarfcn);
        row[4] = std::to_string(h.old_physicalCellId);
        row[5] = std::to_string(h.target_primary_uarfcn_DL);
        row[6] = std::to_string(h.target_working_uarfcn);
        row[7] = std::to_string(h.target_physicalCellId);
    }
    handovers_.insert(handovers_.begin(), std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
}
