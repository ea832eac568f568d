// The "3G Common" page's texts: status labels, lamp, SIB and PLMN boxes and
// the eight cell lists over hand-made decoder values.
#include <gtest/gtest.h>

#include "EMInfoDecoder.h"
#include "UasBasicModel.h"

namespace {
using M = UasBasicModel;

TEST(UasBasicModelTest, RrcStateTexts) {
    // The index in this table is the state value, so the order of the texts is part of what is
    // tested.
    const char* expected[] = {"RRC State : Idle",
                              "RRC State : CELL_FACH",
                              "RRC State : CELL_PCH",
                              "RRC State : URA_PCH",
                              "RRC State : CELL_DCH",
                              "RRC State : Inactive",
                              "RRC State : No Change",
                              "RRC State : CELL_FACH_HSDPA",
                              "RRC State : CELL_PCH_HSDPA_DATA",
                              "RRC State : CELL_PCH_HSDPA_PAGING",
                              "RRC State : URA_PCH_HSDPA_PAGING",
                              "RRC State : CELL_FACH_HSUPA",
                              "RRC State : CELL_PCH_HSUPA_DATA",
                              "RRC State : CELL_PCH_READYtoHSPA"};
    for (uint32_t s = 0; s < 14; ++s)
        EXPECT_STREQ(M::RrcStateText(s), expected[s]) << s;
    // A null pointer, not an empty string, marks a state without a text, which keeps it apart from
    // a text that would clear the label.
    EXPECT_EQ(M::RrcStateText(14), nullptr);

    // 14 leaves the label as it was.
    M model;
    M::Groups g;
    g.general.umts_rrc_state = 4;
    model.Show(g, false);
    g.general.umts_rrc_state = 14;
    model.Show(g, false);
    EXPECT_EQ(model.Labels().Text(M::kRrcState), "RRC State : CELL_DCH");
}

TEST(UasBasicModelTest, LampColoursAndUnknownStatusKeepsTheColour) {
    const struct {
        uint32_t status, colour;
    } cases[] = {{0, 0x00FF00}, {1, 0xFFFF00}, {2, 0xFF8000}, {3, 0xFF0000}, {4, 0xFFFFFF}};
    // The lamp is white before the first refresh, the same colour that status 4 gives.
    M model;
    EXPECT_EQ(model.LampColour(), 0xFFFFFFu);
    M::Groups g;
    for (const auto& c : cases) {
        g.general.service_status = c.status;
        model.Show(g, false);
        EXPECT_EQ(model.LampColour(), c.colour) << c.status;
    }
    // The loop ended on status 4, whose white is also the starting colour. Going to orange first
    // makes it visible that status 5 keeps the last colour and does not fall back to white.
    g.general.service_status = 2;
    model.Show(g, false);
    g.general.service_status = 5;
    model.Show(g, false);
    EXPECT_EQ(model.LampColour(), 0xFF8000u);
}

TEST(UasBasicModelTest, SibBoxesByBit) {
    M model;
    M::Groups g;
    // The schedule enables a box and the received mask picks its mark. Bit 0 is scheduled only and
    // shows "-", bit 3 is both and shows "V", and bit 5 is received only and shows "V" in a
    // disabled box. A bit in neither, such as the one of box 1621, leaves its box empty and
    // disabled.
    g.sib.current.Sib_Scheduled = (1u << 0) | (1u << 3);
    g.shared.servingSibMask = (1u << 3) | (1u << 13) | (1u << 5); // SIB3 received but not scheduled
    model.Show(g, false);
    const EmFormValues& b = model.Boxes();
    EXPECT_EQ(b.Text(1620), "      -"); // MIB
    EXPECT_TRUE(b.Enabled(1620));
    EXPECT_EQ(b.Text(1623), "      V"); // SIB1
    EXPECT_TRUE(b.Enabled(1623));
    EXPECT_EQ(b.Text(1625), "      V"); // SIB3: disabled
    EXPECT_FALSE(b.Enabled(1625));
    EXPECT_EQ(b.Text(1621), "");
    EXPECT_FALSE(b.Enabled(1621));
    // Bit 13 has no box; bit 12 is SIB18, bit 14 SIB16.
    EXPECT_EQ(M::SibBox(13, false), 0);
    // Box numbers do not simply follow the bit numbers, so a bit has to go through SibBox to find
    // its box.
    EXPECT_EQ(M::SibBox(12, false), 1633);
    EXPECT_EQ(M::SibBox(14, true), 1646);
    // The neighbour block stays empty and disabled.
    for (int bit = 0; bit < M::kSibBits; ++bit)
        if (int id = M::SibBox(bit, true)) {
            // SibBox gives 0 for a bit without a box, and the condition above passes over those
            // bits.
            EXPECT_EQ(b.Text(id), "") << bit;
            EXPECT_FALSE(b.Enabled(id)) << bit;
        }
    // A second refresh without schedule empties the boxes again.
    g.sib.current.Sib_Scheduled = 0;
    g.shared.servingSibMask = 0;
    model.Show(g, false);
    EXPECT_EQ(model.Boxes().Text(1620), "");
    EXPECT_FALSE(model.Boxes().Enabled(1623));
}

TEST(UasBasicModelTest, PlmnTexts) {
    // The record holds six digits, three of the MCC and then three of the MNC. A last digit of 15
    // is left out, which makes "46001" a five-digit text. 12 is written as the hexadecimal digit
    // C, and 20, which is no hexadecimal digit, as "*".
    const struct {
        PlmnRecord plmn;
        const char* text;
    } cases[] = {
        {{4, 6, 0, 0, 1, 15}, "46001"},
        {{3, 1, 0, 2, 6, 0}, "310260"},
        {{12, 1, 0, 2, 6, 0}, "C10260"},
        {{20, 1, 0, 2, 6, 15}, "*1026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::PlmnText(c.plmn), c.text) << c.text;

    // FDD fills the boxes below the count and disables the rest; TD-SCDMA
    // leaves them alone.
    M model;
    M::Groups g;
    g.plmn.multi_plmn_count = 2;
    g.plmn.multi_plmn_id[0] = {4, 6, 0, 0, 1, 15};
    g.plmn.multi_plmn_id[1] = {3, 1, 0, 2, 6, 0};
    // The second argument of Show selects TD-SCDMA when true. The two records are already in place
    // here, so the empty text comes from the mode and not from missing data.
    model.Show(g, true);
    EXPECT_EQ(model.Boxes().Text(M::kFirstPlmn), "");
    model.Show(g, false);
    EXPECT_EQ(model.Boxes().Text(M::kFirstPlmn), "46001");
    EXPECT_EQ(model.Boxes().Text(M::kFirstPlmn + 1), "310260");
    EXPECT_TRUE(model.Boxes().Enabled(M::kFirstPlmn + 1));
    EXPECT_FALSE(model.Boxes().Enabled(M::kFirstPlmn + 2));
    // Even a count of 0 does not clear the boxes in TD-SCDMA: the text of the FDD refresh before
    // it is still there.
    g.plmn.multi_plmn_count = 0;
    model.Show(g, true);
    EXPECT_EQ(model.Boxes().Text(M::kFirstPlmn), "46001");
}

TEST(UasBasicModelTest, StatusLabelsOfAResetDecoder) {
    EMInfoDecoder decoder;
    decoder.Reset(0, 0);
    M model;
    // Refresh takes its values from a decoder, while the other tests on this page hand ready-made
    // Groups to Show. A reset decoder must therefore already give a complete page.
    model.Refresh(decoder, false);
    const EmFormValues& l = model.Labels();
    EXPECT_EQ(l.Text(M::kRrcState), "RRC State : Idle");
    // Green is the colour of service status 0, the value a reset leaves.
    EXPECT_EQ(model.LampColour(), 0x00FF00u);
    EXPECT_EQ(l.Text(M::kSrnc), "SRNC ID: N/A");
    EXPECT_EQ(l.Text(M::kServingUarfcn), "UARFCN : 0");
    EXPECT_EQ(l.Text(M::kServingPsc), "PSC : 0");
    EXPECT_EQ(l.Text(M::kFachDrx), "FACH DRX: off");
    EXPECT_EQ(l.Text(M::kCsOverHspa), "CS over HSPA: off");
    EXPECT_EQ(l.Text(M::kServingFinished), "Finished : false");
    EXPECT_EQ(l.Text(M::kCarrierFreq), "Carrier Freq : 0");
    EXPECT_TRUE(model.AutoSwitch());
    // The serving row: zeros, empty reselection, H, APBCR and CsgId columns.
    const EmGridValues& s = model.List(M::kServingList);
    // The serving row is written even when nothing was reported, so plain values read as zeros.
    // Values that need a matching entry in another list, or that are marked as absent, stay empty.
    const char* row[] = {"0", "0", "0.0", "0.0", "false", "0.0", "0.0", "", "", "", "", "", "", "", "", "", ""};
    for (int c = 0; c < 17; ++c)
        EXPECT_EQ(s.Cell(0, c), row[c]) << c;
    // These lists take their rows from a count, which is 0 after a reset, so unlike the serving
    // list they show no zeros.
    for (int id : {M::kUmtsNeighbourList, M::kGsmNeighbourList, M::kUmtsParamList, M::kGsmParamList, M::kPsList})
        for (int r = 0; r < M::Rows(id); ++r)
            EXPECT_EQ(model.List(id).Cell(r, 0), "") << id << " " << r;
}

TEST(UasBasicModelTest, FrequencyLabelsAndTheirSpecialValues) {
    M model;
    M::Groups g;
    g.shared.campedUarfcn = 10700;
    // 0xFFFF means no value for the PSC: the label keeps its title and drops the number. The
    // camped UARFCN and the UpPCH position treat 0xFFFF the same way below.
    g.general.psc = 0xFFFF;
    g.general.workingFreq = 9500;
    g.general.uppch_Position = 0xFFFF;
    model.Show(g, false);
    EXPECT_EQ(model.Labels().Text(M::kCarrierFreq), "Carrier Freq : 10700");
    EXPECT_EQ(model.Labels().Text(M::kServingCell), "Serving Cell :");
    g.shared.campedUarfcn = 0xFFFF;
    g.general.psc = 0xFFFE; // unchanged
    model.Show(g, false);
    EXPECT_EQ(model.Labels().Text(M::kCarrierFreq), "Carrirer Freq :");
    EXPECT_EQ(model.Labels().Text(M::kServingCell), "Serving Cell :");
    // TD-SCDMA writes labels of its own from the same groups, so the primary frequency has no
    // number here because the UARFCN is 0xFFFF.
    model.Show(g, true);
    EXPECT_EQ(model.Labels().Text(M::kPrimaryFreq), "Primary Freq :");
    // The PSC is 0xFFFE in the one TD-SCDMA refresh of this model, so this label has never been
    // written. Has tells that apart from a label with an empty text.
    EXPECT_FALSE(model.Labels().Has(M::kCellParamId));
    EXPECT_EQ(model.Labels().Text(M::kWorkingFreq), "Working Freq : 9500");
    EXPECT_EQ(model.Labels().Text(M::kUppchPosition), "UpPCH Position :");
}

TEST(UasBasicModelTest, SrncDeferredAndFinishedTexts) {
    M model;
    M::Groups g;
    g.srnc = 12;
    // The pending SIB block feeds the neighbour labels and the current block the serving ones, so
    // values set here must not show up on the serving side.
    g.sib.pending.deferredSIB11_ongoing = 1;
    g.sib.pending.is_finished = true;
    g.fachDrx = true;
    model.Show(g, false);
    EXPECT_EQ(model.Labels().Text(M::kSrnc), "SRNC ID: 12");
    EXPECT_EQ(model.Labels().Text(M::kNeighbourDeferred), "Deferred SIB 11/11bis/12 : ongoing");
    EXPECT_EQ(model.Labels().Text(M::kNeighbourFinished), "Finished : ture");
    EXPECT_EQ(model.Labels().Text(M::kFachDrx), "FACH DRX: on");
    // 0 after 1 keeps "ongoing"; 2 says done.
    g.sib.pending.deferredSIB11_ongoing = 0;
    model.Show(g, false);
    EXPECT_EQ(model.Labels().Text(M::kNeighbourDeferred), "Deferred SIB 11/11bis/12 : ongoing");
    g.sib.pending.deferredSIB11_ongoing = 2;
    model.Show(g, false);
    EXPECT_EQ(model.Labels().Text(M::kNeighbourDeferred), "Deferred SIB 11/11bis/12 : done");
    // The deferred state of the current block stayed 0 throughout, and 0 writes no text, so the
    // serving label was never created.
    EXPECT_FALSE(model.Labels().Has(M::kServingDeferred));
}

TEST(UasBasicModelTest, NumberFormats) {
    // These values are fixed-point numbers with 12 fraction bits: 8192 / 4096 is 2.0 and -409600 /
    // 4096 is -100.0.
    EXPECT_EQ(M::Q12(8192), "2.0");
    EXPECT_EQ(M::Q12(-409600), "-100.0");
    EXPECT_EQ(M::DrxCycleText(7), "1.28");
    EXPECT_EQ(M::DrxCycleText(0), "0.2");
    // The rate is divided by 1000 and keeps one decimal.
    EXPECT_EQ(M::RateText(384000), "384.0");
    EXPECT_STREQ(M::QualityMeasureText(2), "unknow");
    EXPECT_STREQ(M::CellTypeText(5), "Detected NieghCell");
    EXPECT_STREQ(M::CellTypeText(6), "unknown");
    // The failure codes have a gap: 3 has no text of its own while 4 does, so a simple upper limit
    // on the code would not be enough.
    EXPECT_STREQ(M::ChanFailText(3), "unknown");
    EXPECT_STREQ(M::ChanFailText(4), "MainCH failure");
    EXPECT_STREQ(M::MeasTargetText(8), "unknown");
    EXPECT_STREQ(M::ApbcrEnabledText(0), "unknown");
    EXPECT_STREQ(M::ApbMeasTargetText(11), "IntraFreq/interFreq/LTE Cell");
    EXPECT_STREQ(M::ApbMeasTargetText(16), "unknown");
    // The band has no "unknown" text. Null lets the GSM rows keep the band they showed before, as
    // a later test checks.
    EXPECT_EQ(M::FreqBandText(2), nullptr);
}

// Builds one entry of the R list. The R value is given in plain units and scaled by 4096 here, so
// 2.0 is stored as 8192. The defaults describe an intra-frequency neighbour with a normal channel.
CsceEmCellRStatus RCell(uint8_t cellidx, double r, uint8_t chanFail = 0, uint8_t type = 2) {
    CsceEmCellRStatus c;
    c.cellidx = cellidx;
    c.celltype = type;
    c.r_value = static_cast<int32_t>(r * 4096);
    c.Treselection = 3;
    c.chan_fail_type = chanFail;
    return c;
}

TEST(UasBasicModelTest, NeighbourOrder) {
    CsceEmRStatusInfo r;
    r.cell_count = 5;
    r.cells[0] = RCell(1, 2.0);
    r.cells[1] = RCell(2, 5.0);
    r.cells[2] = RCell(3, 5.0);
    // This cell has the highest R value but a failed channel, so sorting by R alone would put it
    // first.
    r.cells[3] = RCell(4, 9.0, 2);
    r.cells[4] = RCell(5, 1.0);
    const struct {
        const char* name;
        // Each entry says whether the S criterion is met and gives the cell index that is looked
        // up in the R list. The resulting order holds positions in entries, not cell indexes.
        std::vector<M::OrderEntry> entries;
        // Satisfied cells with a working channel come first by falling R, and equal values keep
        // the report order: 5.0, 5.0, 2.0 gives {1, 2, 0}. Failed channels follow, so cell 4 comes
        // after cell 5 despite its 9.0. Then come cells missing from R, and last the unsatisfied
        // ones, even cell 2 with its 5.0.
        std::vector<int> order;
    } cases[] = {
        {"R 2.0, 5.0, 5.0 -> B, C, A", {{true, 1}, {true, 2}, {true, 3}}, {1, 2, 0}},
        {"failed channel after group 1", {{true, 4}, {true, 5}, {true, 1}}, {2, 1, 0}},
        {"not in R, then unsatisfied", {{false, 2}, {true, 9}, {true, 5}, {true, 8}}, {2, 1, 3, 0}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::NeighbourOrder(c.entries, r), c.order) << c.name;
    // Entries beyond the R count are not looked at.
    r.cell_count = 1;
    // With one valid entry, cell 2 counts as missing from R although its old 5.0 is still in the
    // array. Cell 1 therefore goes first; reading past the count would give {0, 1}.
    EXPECT_EQ(M::NeighbourOrder({{true, 2}, {true, 1}}, r), (std::vector<int>{1, 0}));
}

// Gives five neighbours with cell indexes 1 to 5 on UARFCNs 10000 to 10004, so a row's UARFCN
// tells which cell it holds. The first three meet the S criterion and have R entries; just cell 2
// has an H entry.
M::Groups NeighbourGroups() {
    M::Groups g;
    g.r.cell_count = 3;
    g.r.cells[0] = RCell(1, 2.0);
    g.r.cells[1] = RCell(2, 5.0);
    g.r.cells[2] = RCell(3, 5.0);
    g.h.cell_count = 1;
    // Cell 2, an H value of 3.0 and an HCS priority of 7.
    g.h.cells[0] = {2, 4096 * 3, 7};
    g.neighbours.neigh_cells_count = 5;
    for (uint8_t k = 0; k < 5; ++k) {
        CsceEmNeighCellStatus& c = g.neighbours.neigh_cells[k];
        c.cellidx = static_cast<uint8_t>(k + 1);
        c.uarfcn_DL = static_cast<uint16_t>(10000 + k);
        c.psc = k;
        c.is_s_criteria_satisfied = k < 3;
        c.rscp = -409600;
        // -2 stands for no priority, and the priority column stays empty for it.
        c.apbcr_priority = -2;
    }
    return g;
}

TEST(UasBasicModelTest, UmtsNeighbourRowsInOrderAndEmptiedBelowTheCount) {
    M model;
    M::Groups g = NeighbourGroups();
    model.Show(g, false);
    const EmGridValues& n = model.List(M::kUmtsNeighbourList);
    // Cells 2 and 3 share an R of 5.0 and keep their report order, and cell 1 with 2.0 follows
    // them.
    EXPECT_EQ(n.Cell(0, 0), "10001");
    EXPECT_EQ(n.Cell(1, 0), "10002");
    EXPECT_EQ(n.Cell(2, 0), "10000");
    EXPECT_EQ(n.Cell(0, 3), "-100.0");
    EXPECT_EQ(n.Cell(0, 7), "IntraFreq NeighCell");
    EXPECT_EQ(n.Cell(0, 8), "5.0");
    EXPECT_EQ(n.Cell(0, 9), "3");
    EXPECT_EQ(n.Cell(0, 10), "Normal");
    EXPECT_EQ(n.Cell(0, 11), "3.0"); // H value of cell 2
    // Row 1 is cell 3, which has no H entry, so the column is empty and does not show 0.0.
    EXPECT_EQ(n.Cell(1, 11), "");
    EXPECT_EQ(n.Cell(0, 12), ""); // no APBCR priority
    EXPECT_EQ(n.Cell(4, 4), "false");
    // Report order in the parameter list, HCS_PRIO of the H list.
    const EmGridValues& p = model.List(M::kUmtsParamList);
    EXPECT_EQ(p.Cell(1, 0), "10001");
    EXPECT_EQ(p.Cell(1, 4), "7");
    EXPECT_EQ(p.Cell(0, 4), "");
    // Five to two: rows 2 to 15 and 2 to 7 are emptied.
    g.neighbours.neigh_cells_count = 2;
    model.Show(g, false);
    for (int row = 2; row < 16; ++row)
        for (int c = 0; c < 15; ++c)
            EXPECT_EQ(model.List(M::kUmtsNeighbourList).Cell(row, c), "") << row << " " << c;
    for (int row = 2; row < 8; ++row)
        EXPECT_EQ(model.List(M::kUmtsParamList).Cell(row, 0), "") << row;
    // The row just below the new count is kept, so emptying starts exactly at the count.
    EXPECT_EQ(model.List(M::kUmtsParamList).Cell(1, 0), "10001");
}

TEST(UasBasicModelTest, ApbcrFallbackAndServingLookups) {
    M model;
    M::Groups g = NeighbourGroups();
    g.neighbours.neigh_cells_count = 1;
    g.neighbours.neigh_cells[0].cellidx = 40; // not in the R list
    g.neighbours.neigh_cells[0].apbcr_priority = 3;
    g.neighbours.neigh_cells[0].threshx_high = 4;
    g.neighbours.neigh_cells[0].threshx_low = 5;
    g.apbcr.cell_count = 0; // slots beyond the count are still looked at
    // The entry holds cell 40, type 3, a reselection time of -5 and channel failure 1. It supplies
    // the type, time and failure columns that the R list would otherwise fill, while the R column
    // itself stays empty.
    g.apbcr.cells[7] = {40, 3, -5, 1};
    // The serving cell is looked up by its index in the same R and H lists as the neighbours, so
    // index 2 gives 5.0 and 3.0.
    g.serving.cellidx = 2;
    g.serving.apbcr_priority = 6;
    g.serving.csg_id = 17;
    model.Show(g, false);
    const EmGridValues& n = model.List(M::kUmtsNeighbourList);
    EXPECT_EQ(n.Cell(0, 7), "InterFreq NeighCell");
    EXPECT_EQ(n.Cell(0, 8), "");
    EXPECT_EQ(n.Cell(0, 9), "-5");
    EXPECT_EQ(n.Cell(0, 10), "BCH failure");
    EXPECT_EQ(n.Cell(0, 12), "3");
    EXPECT_EQ(n.Cell(0, 13), "4");
    EXPECT_EQ(n.Cell(0, 14), "5");
    const EmGridValues& s = model.List(M::kServingList);
    EXPECT_EQ(s.Cell(0, 8), "5.0");
    EXPECT_EQ(s.Cell(0, 11), "3.0");
    EXPECT_EQ(s.Cell(0, 12), "6");
    EXPECT_EQ(s.Cell(0, 16), "17");
    // The serving cell has no APBCR step.
    g.serving.cellidx = 40;
    model.Show(g, false);
    EXPECT_EQ(model.List(M::kServingList).Cell(0, 7), "");
    // TD-SCDMA: no EcNo or Squal, the H value in column 9.
    g.serving.cellidx = 2;
    model.Show(g, true);
    EXPECT_EQ(model.List(M::kServingList).Cell(0, 9), "3.0");
}

TEST(UasBasicModelTest, GsmNeighboursKeepTheBandOfAnUnknownBand) {
    M model;
    M::Groups g;
    g.neighbours.GSM_neigh_cells_count = 1;
    // A reference into the groups, so the later changes to c reach the next Show without another
    // copy.
    CsceEm2gNeighCellStatus& c = g.neighbours.GSM_neigh_cells[0];
    c.freq_band = 1;
    c.arfcn = 512;
    c.bsic = 33;
    c.rssi = -4096 * 80;
    c.is_bsic_verified = true;
    c.apbcr_priority = -2;
    model.Show(g, false);
    const EmGridValues& n = model.List(M::kGsmNeighbourList);
    EXPECT_EQ(n.Cell(0, 0), "1900Band");
    EXPECT_EQ(n.Cell(0, 1), "512");
    EXPECT_EQ(n.Cell(0, 3), "-80.0");
    EXPECT_EQ(n.Cell(0, 6), "true");
    EXPECT_EQ(model.List(M::kGsmParamList).Cell(0, 0), "1900Band");
    c.freq_band = 2;
    // The new channel number proves that the row was written again, so the old band text was kept
    // on purpose and is not left from a skipped row.
    c.arfcn = 600;
    model.Show(g, false);
    EXPECT_EQ(model.List(M::kGsmNeighbourList).Cell(0, 0), "1900Band");
    EXPECT_EQ(model.List(M::kGsmNeighbourList).Cell(0, 1), "600");
    EXPECT_EQ(model.List(M::kGsmParamList).Cell(0, 0), "1900Band");
}

TEST(UasBasicModelTest, MeasurementRuleAndParameters) {
    M model;
    M::Groups g;
    g.measRule.sx = 4096;
    g.measRule.is_s_inter_search_valid = true;
    g.measRule.s_inter_search_value = 8192;
    g.measRule.s_intra_search_value = 8192; // not valid
    g.measRule.meas_tgt_cells = 3;
    // With type 1 the APBCR target columns stay empty although a target is set below; type 2 later
    // shows that same target as "GSM Cell" in column 9.
    g.measRule.apbcr_enabled_type = 1;
    g.measRule.apbMeasTargetCells = 4;
    g.serving.cycleLength = 7;
    g.serving.quality_measure = 1;
    // The two minimum levels are whole numbers and are printed as they are, without the division
    // by 4096 used for measured values.
    g.serving.qQualmin = -18;
    g.serving.qRxlevmin = -115;
    g.ps.ps_number = 5;
    g.ps.ps_data_status[0] = {5, 7, 384000, 64000};
    model.Show(g, false);
    const EmGridValues& m = model.List(M::kMeasRuleList);
    const char* rule[] = {"1.0", "", "2.0", "", "", "", "", "Serv with Intra/InterFreq Cell", "MEAS_RULE", "", "", "", ""};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(m.Cell(0, c), rule[c]) << c;
    g.measRule.apbcr_enabled_type = 2;
    model.Show(g, false);
    EXPECT_EQ(model.List(M::kMeasRuleList).Cell(0, 9), "GSM Cell");
    EXPECT_EQ(model.List(M::kMeasRuleList).Cell(0, 10), "false");
    const EmGridValues& s = model.List(M::kServingParamList);
    EXPECT_EQ(s.Cell(0, 0), "1.28");
    EXPECT_EQ(s.Cell(0, 1), "EcN0");
    EXPECT_EQ(s.Cell(0, 2), "-18");
    EXPECT_EQ(s.Cell(0, 3), "-115");
    const EmGridValues& ps = model.List(M::kPsList);
    EXPECT_EQ(ps.Cell(0, 2), "384.0");
    EXPECT_EQ(ps.Cell(0, 3), "64.0");
    EXPECT_EQ(ps.Cell(3, 0), "0"); // four rows shown of five bearers
    // Going from five bearers to one must empty the second row, since the lists keep their cells
    // between refreshes.
    g.ps.ps_number = 1;
    model.Show(g, false);
    EXPECT_EQ(model.List(M::kPsList).Cell(1, 0), "");
}

TEST(UasBasicModelTest, ListFlagsEnableTheNeighbourLists) {
    M model;
    M::Groups g;
    // One flag enables the UMTS list alone, and no neighbour has to be present for it.
    g.shared.measTgtCellsLow = true;
    model.Show(g, false);
    EXPECT_TRUE(model.UmtsListEnabled());
    EXPECT_FALSE(model.GsmListEnabled());
}

TEST(UasBasicModelTest, ColumnsPerLayout) {
    // A column number has a meaning only together with its layout: the H value of the serving cell
    // is column 11 of 17 in FDD but column 9, the last of 10, in TD-SCDMA. Adding a column moves
    // the indexes used in the tests above.
    EXPECT_EQ(M::Columns(M::kServingList, true).size(), 10u);
    EXPECT_EQ(M::Columns(M::kServingList, false).size(), 17u);
    EXPECT_STREQ(M::Columns(M::kUmtsNeighbourList, true)[7].title, "Tresel_acc");
    EXPECT_EQ(M::Columns(M::kGsmNeighbourList, false).size(), 15u);
    EXPECT_EQ(M::Columns(M::kGsmNeighbourList, true).size(), 12u);
    EXPECT_EQ(M::Columns(M::kMeasRuleList, false).size(), 13u);
    EXPECT_EQ(M::Columns(M::kServingParamList, false)[0].width, -5);
}

} // namespace
