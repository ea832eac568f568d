// The view models of the "3G/IRAT Status" pages and the "3G Measurement
// Parameters" page: what each refresh shows for the value groups given.
#include <gtest/gtest.h>

#include "EMInfoDecoder.h"
#include "GsmDedicatedModel.h"
#include "MeasModel.h"
#include "ReselectModel.h"
#include "UmtsDedicatedModel.h"

namespace {

// The columns an IratParameterRow shows, by title.
std::vector<std::string> IratShownTitles(const IratParameterRow& row) {
    // Shown and Titles run in parallel, one entry for each column, so one index serves both.
    std::vector<std::string> titles;
    for (size_t c = 0; c < row.Shown().size(); ++c)
        if (row.Shown()[c])
            titles.push_back(row.Titles()[c]);
    return titles;
}

// ------------------------------------------------------------ 2G reselect

TEST(ReselectModelTest, GsmCellCarriersAndLevels) {
    // The constructor's flag picks the layout: false for FDD, true for TD-SCDMA. It settles the
    // columns and rows of the grids as well as some of the texts.
    ReselectModel model(false);
    ReselectModel::Groups g;
    // The serving carrier gets its PCS prefix from the band, not from its number: 600 reads PCS600
    // with band 4 and plain 600 with band 3.
    g.measurement.serving_arfcn = 600;
    g.measurement.serving_current_band = 4;
    // Levels come in quarter dBm and the division drops the fraction towards zero: -246 / 4 is
    // -61.5 and shows as -61.
    g.measurement.serv_rla_in_quarter_dbm = -246;
    // A neighbour has its band coded in the number. From 1536 to 1834 it is a PCS carrier with
    // 1024 added, so 1560 shows as PCS536; 1535 and 1835 lie just outside and stay as they are.
    // The small levels check the rounding on both sides of zero: -3 gives 0, -9 gives -2 and 7
    // gives 1.
    const struct {
        uint16_t arfcn;
        int16_t rla;
        const char* arfcnText;
        const char* rlaText;
    } neighbours[] = {{1560, -3, "PCS536", "0"}, {1535, 8, "1535", "2"},   {1835, -9, "1835", "-2"},
                      {1536, 0, "PCS512", "0"},  {1834, -4, "PCS810", "-1"}, {20, 7, "20", "1"}};
    for (size_t i = 0; i < 6; ++i) {
        g.measurement.nc_arfcn[i] = neighbours[i].arfcn;
        g.measurement.rla_in_quarter_dbm[i] = neighbours[i].rla;
    }
    g.measurement.num_of_carriers = 0; // the six are shown whatever it says
    model.Show(g);
    const EmGridValues& cells = model.GsmCells();
    EXPECT_EQ(cells.Cell(0, 0), "Serving");
    EXPECT_EQ(cells.Cell(0, 1), "PCS600");
    EXPECT_EQ(cells.Cell(0, 2), "-61");
    // Row 0 belongs to the serving cell, so neighbour i stands in row i + 1.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells.Cell(i + 1, 0), "NC" + std::to_string(i + 1));
        EXPECT_EQ(cells.Cell(i + 1, 1), neighbours[i].arfcnText);
        EXPECT_EQ(cells.Cell(i + 1, 2), neighbours[i].rlaText);
    }
    g.measurement.serving_current_band = 3;
    model.Show(g);
    EXPECT_EQ(model.GsmCells().Cell(0, 1), "600");
}

// Ec/N0 is reported in half dB steps from -24.5, so the text is value / 2 - 24.5: 49 gives 0.0 and
// 1 gives -24.0. The same conversion is checked in the candidates and in the neighbours.
TEST(ReselectModelTest, CandidateAndNeighbourConversions) {
    const struct {
        int16_t ecN0;
        const char* text;
    } cases[] = {{49, "0.0"}, {1, "-24.0"}, {0, "-24.5"}, {2, "-23.5"}};
    for (const auto& c : cases) {
        ReselectModel model(false);
        ReselectModel::Groups g;
        g.reselect.cpich_ec_n0[1] = c.ecN0;
        // RSCP is shown less 116, so -3 becomes -119.
        g.reselect.cpich_rscp[1] = -3;
        // The hit criteria are shown bit by bit, as eight binary digits with leading zeros: 5 is
        // 00000101.
        g.reselect.hit_critiria[1] = 5;
        // More than a signed 32-bit number can hold, so a signed conversion on the way to the text
        // would show a negative duration.
        g.reselect.umts_resel_hit_duration[1] = 4000000000u;
        g.reselect.is_valid[1] = true;
        // Index 17 is the last of the 18 neighbour rows.
        g.neighbours.cpich_ec_n0[17] = c.ecN0;
        g.neighbours.priority[17] = -2;
        model.Show(g);
        SCOPED_TRACE(c.ecN0);
        EXPECT_EQ(model.Candidates().Cell(1, 4), c.text);
        EXPECT_EQ(model.Candidates().Cell(1, 3), "-119");
        EXPECT_EQ(model.Candidates().Cell(1, 8), "00000101");
        EXPECT_EQ(model.Candidates().Cell(1, 7), "4000000000");
        EXPECT_EQ(model.Candidates().Cell(1, 0), "true");
        // Candidate 0 was never filled, yet its row is written with the reset value instead of
        // being left blank.
        EXPECT_EQ(model.Candidates().Cell(0, 0), "false");
        EXPECT_EQ(model.Neighbours().Cell(17, 4), c.text);
        EXPECT_EQ(model.Neighbours().Cell(17, 6), "-2");
        EXPECT_EQ(model.Neighbours().Rows(), 18);
    }
}

TEST(ReselectModelTest, TdScdmaRowsAndColumns) {
    ReselectModel model(true);
    ReselectModel::Groups g;
    // The TD-SCDMA level takes the same offset as the FDD one: 30 - 116 is -86.
    g.reselect.rscp[1] = 30;
    g.reselect.cell_parameter[1] = 77;
    g.reselect.tstd[1] = true;
    // Index 5 is the last neighbour row of this layout.
    g.neighbours.rscp[5] = 30;
    g.neighbours.sctd[5] = 3;
    model.Show(g);
    EXPECT_EQ(model.Candidates().Rows(), 2);
    EXPECT_EQ(model.Candidates().Columns(), 7);
    EXPECT_EQ(model.Candidates().Cell(1, 3), "-86");
    EXPECT_EQ(model.Candidates().Cell(1, 2), "77");
    EXPECT_EQ(model.Candidates().Cell(1, 5), "true");
    EXPECT_EQ(model.Neighbours().Rows(), 6);
    EXPECT_EQ(model.Neighbours().Columns(), 6);
    EXPECT_EQ(model.Neighbours().Cell(5, 3), "-86");
    EXPECT_EQ(model.Neighbours().Cell(5, 4), "3");
    EXPECT_EQ(model.Parameters().Row().Columns(), 8);
}

// Which columns are visible depends on the source, while the values go into visible and hidden
// columns alike. A single model is used throughout, so each step also shows what the one before
// leaves behind.
TEST(ReselectModelTest, SourceSwitchesColumnsAndWritesEveryValue) {
    ReselectModel model(false);
    ReselectModel::Groups g;
    // A reference into the group, so that changes made through p are seen by the next Show.
    RrmEmIrParameterInfo& p = g.parameter;
    p.ir_source = 2;
    // Each value is its column number plus one, which makes a swapped column visible. The only
    // exception is -14 in column 13, which proves that this priority is written as a signed
    // number.
    p.umts_3g_search_priority = 1, p.qsearch_i = 2, p.qsearch_c = 3, p.qsearch_c_initial = 4, p.qsearch_p = 5;
    p.fdd_qoffset = 6, p.fdd_qmin = 7, p.f_qmin_off = 8, p.fdd_rep_quant = 9, p.fdd_multirat_reporting = 10;
    p.fdd_reporting_offset = 11, p.fdd_reporting_threshold = 12, p.f_rep_thr_2 = 13, p.gsm_pri = -14;
    p.thr_pri_srh = 15, p.thr_gsm_low = 16, p.h_pri = 17, p.t_resel = 18;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Source(), "MI");
    EXPECT_EQ(IratShownTitles(model.Parameters()),
              (std::vector<std::string>{"3g_srh_pri", "Qsrh_C", "Qsrh_c_ini", "f_rep_qua", "f_mul_rep", "f_rep_off",
                                        "f_rep_thr", "f_rep_thr_2"}));
    // All 18 cells are read although only eight columns are visible.
    for (int c = 0; c < 18; ++c)
        EXPECT_EQ(model.Parameters().Row().Cell(0, c), c == 13 ? "-14" : std::to_string(c + 1)) << c;

    // A source above 4 changes neither the name nor the columns; the values
    // are still written.
    p.ir_source = 5;
    p.t_resel = 99;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Source(), "MI");
    EXPECT_EQ(IratShownTitles(model.Parameters()).size(), 8u);
    EXPECT_EQ(model.Parameters().Row().Cell(0, 17), "99");

    // Source 0 empties the row and shows the columns of SI2Q.
    p.ir_source = 0;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Source(), "Invalid");
    EXPECT_EQ(model.Parameters().Row().Cell(0, 0), "");
    // Of the 18 columns only Qsrh_C is hidden.
    EXPECT_EQ(IratShownTitles(model.Parameters()).size(), 17u);
    EXPECT_FALSE(model.Parameters().Shown()[2]); // Qsrh_C

    // After the emptied row a valid source sets name and columns anew.
    p.ir_source = 3;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Source(), "PSI3Q");
    EXPECT_EQ(IratShownTitles(model.Parameters()).size(), 12u);
}

// Column 4 is t_qoff, visible for source 1 but hidden for 2 and 4. Its 42 must be there in every
// case, as a hidden column is still written.
TEST(ReselectModelTest, TdScdmaSourceColumns) {
    const struct {
        uint32_t source;
        const char* name;
        std::vector<std::string> shown;
    } cases[] = {
        {1, "SI2Q", {"3g_srh_pri", "Qsrh_I", "Qsrh_c_ini", "Qsrch_P", "t_qoff", "t_mul_rep", "t_rep_off", "t_rep_thr"}},
        {2, "MI", {"3g_srh_pri", "Qsrh_c_ini", "Qsrch_P", "t_mul_rep", "t_rep_off", "t_rep_thr"}},
        {4, "PMO", {"3g_srh_pri", "Qsrch_P", "t_mul_rep", "t_rep_off", "t_rep_thr"}},
    };
    for (const auto& c : cases) {
        ReselectModel model(true);
        ReselectModel::Groups g;
        g.parameter.ir_source = c.source;
        g.parameter.tdd_qoffset = 42;
        model.Show(g);
        SCOPED_TRACE(c.source);
        EXPECT_EQ(model.Parameters().Source(), c.name);
        EXPECT_EQ(IratShownTitles(model.Parameters()), c.shown);
        EXPECT_EQ(model.Parameters().Row().Cell(0, 4), "42");
    }
}

// The layouts have separate tables: 150 means one thing in FDD and another in TD-SCDMA. A code
// that the table lacks keeps the text before it, so 3 changes the text in FDD but not in TD-SCDMA,
// and 999 on a new model leaves the initial "Progress".
TEST(ReselectModelTest, ProgressTextsOfBothLayouts) {
    const struct {
        bool tdd;
        std::vector<uint32_t> progress; // shown one after another
        const char* text;
    } cases[] = {
        {false, {150}, "IRHO success"},
        {true, {150}, "Do reselection to UMTS cell"},
        {true, {150, 3}, "Do reselection to UMTS cell"},
        {false, {150, 3}, "Inter-Rat fixed period measurement start for ranking resel"},
        {false, {100}, "Serving RLC_C doesn't valid"},
        {true, {220}, "IRHO GSM_to_UMTS success"},
        {false, {0}, "Inter-Rat measurement not required"},
        {false, {999}, "Progress"},
    };
    // A new model for each case, because the progress text outlives a refresh.
    for (const auto& c : cases) {
        ReselectModel model(c.tdd);
        ReselectModel::Groups g;
        // The codes go to the same model in turn; only the text after the last one is compared.
        for (uint32_t progress : c.progress) {
            g.progress.ir_progress = progress;
            model.Show(g);
        }
        EXPECT_EQ(model.Parameters().Progress(), c.text) << c.tdd << " " << c.progress.back();
    }
}

// ------------------------------------------------------------ 2G dedicated

TEST(GsmDedicatedModelTest, ProgressOfItsOwnTable) {
    // One model takes the codes 1, 3 and 2 in turn. The 3 must leave the text of 1 standing, and
    // the 2 then shows that the text can still change.
    GsmDedicatedModel model;
    GsmDedicatedModel::Groups g;
    g.progress.ir_progress = 1;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Progress(), "Inter-Rat measurement no start due to fail to meet qsearch parameter");
    g.progress.ir_progress = 3; // the reselection page's code only
    model.Show(g);
    EXPECT_EQ(model.Parameters().Progress(), "Inter-Rat measurement no start due to fail to meet qsearch parameter");
    g.progress.ir_progress = 2;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Progress(), "Inter-Rat measurement start");
}

TEST(GsmDedicatedModelTest, SourceHidesAndShowsColumns) {
    GsmDedicatedModel model;
    GsmDedicatedModel::Groups g;
    RrmEmIrParameterInfo& p = g.parameter;
    // The values follow this page's column order, which is not that of the reselection page: here
    // fdd_qmin comes ninth, after the two reporting fields.
    p.umts_3g_search_priority = 1, p.qsearch_i = 2, p.qsearch_c = 3, p.qsearch_c_initial = 4, p.qsearch_p = 5;
    p.fdd_qoffset = 6, p.fdd_rep_quant = 7, p.fdd_multirat_reporting = 8, p.fdd_qmin = 9;
    p.fdd_reporting_offset = 10, p.fdd_reporting_threshold = 11;
    g.measurement.serving_arfcn = 77;
    g.neighbours.uarfcn[0] = 10700;
    g.neighbours.uarfcn[6] = 10800; // beyond the six shown

    p.ir_source = 4;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Source(), "PMO");
    EXPECT_EQ(IratShownTitles(model.Parameters()),
              (std::vector<std::string>{"3g_srh_pri", "Qsrch_P", "f_rep_qua", "f_mul_rep", "f_rep_off", "f_rep_thr"}));
    // All eleven values are written, though source 4 shows six columns.
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(model.Parameters().Row().Cell(0, c), std::to_string(c + 1)) << c;

    // Source 1 brings back every column that source 4 had hidden.
    p.ir_source = 1;
    model.Show(g);
    EXPECT_EQ(IratShownTitles(model.Parameters()).size(), 11u);

    p.ir_source = 2;
    model.Show(g);
    EXPECT_EQ(IratShownTitles(model.Parameters()),
              (std::vector<std::string>{"3g_srh_pri", "Qsrh_C", "Qsrh_c_ini", "Qsrch_P", "f_rep_qua", "f_mul_rep",
                                        "f_qmin", "f_rep_off", "f_rep_thr"}));

    // Source 0 empties the parameter row only.
    p.ir_source = 0;
    model.Show(g);
    EXPECT_EQ(model.Parameters().Source(), "Invalid");
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(model.Parameters().Row().Cell(0, c), "");
    // The cell and neighbour lists do not depend on the source, so they keep their values while
    // the parameter row is blank.
    EXPECT_EQ(model.GsmCells().Cell(0, 1), "77");
    EXPECT_EQ(model.Neighbours().Rows(), 6);
    EXPECT_EQ(model.Neighbours().Cell(0, 1), "10700");
    // The sixth neighbour was not set and shows its 0; the 10800 in the seventh place appears
    // nowhere.
    EXPECT_EQ(model.Neighbours().Cell(5, 1), "0");
}

// ------------------------------------------------------------ 3G dedicated

TEST(UmtsDedicatedModelTest, ResetValuesShowTheirTexts) {
    UmtsDedicatedModel model(false);
    // The reset values are markers rather than zeros for the SRNC and the serving cells: they
    // appear as N/A and as dashes.
    UmtsDedicatedModel::Groups g; // a decoder's groups after a reset
    model.Show(g);
    const EmFormValues& t = model.Texts();
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kSrnc), "SRNC ID: N/A");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kHsdschCell), "HS-DSCH Serving Cell : -----/---");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kEdchCell), "E-DCH Serving Cell : -----/---");
    // Column 0 carries the row's label, so the six slot formats start at column 1.
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(model.Fdpch().Cell(0, c), "N/A") << c;
    EXPECT_EQ(model.Fdpch().Cell(0, 0), "F-DPCH slot format");
    // Groups not received keep the template's texts.
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kQam64), "64 QAM: N/A");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kDrx), "DRX: N/A");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kSecondHsdsch), "2nd HS-DSCH serving cell: N/A");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kCsOverHspa), "CS over HSPA: off");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kDlMacType), "DL MAC HSPA type: N/A");
    EXPECT_EQ(t.Text(UmtsDedicatedModel::kRrcState), "RRC State : Idle");
    EXPECT_EQ(model.LampColour(), 0x00FF00u);
}

TEST(UmtsDedicatedModelTest, TextsOfReportedValues) {
    UmtsDedicatedModel model(false);
    UmtsDedicatedModel::Groups g;
    g.srnc.srnc = 12;
    // For the serving cell 65535 is a number like others and is printed, and so is the scrambling
    // code 0; neither counts as absent here.
    g.hServing.HSDSCH_Serving_UARFCN = 65535;
    g.hServing.HSDSCH_Serving_PSC = 0;
    g.hServing.EDCH_Serving_UARFCN = 10700;
    g.hServing.EDCH_Serving_PSC = 33;
    // For the camped carrier, on the other hand, 65535 leaves the template's text unchanged.
    g.shared.campedUarfcn = 65535;
    g.cells.tx_power = -7;
    g.hsdsch = {true, true};
    // The first two values are DTX and DRX, one false and one true, so that swapped texts would
    // fail.
    g.cpc = {false, true, true};
    // The first four values make up the text of the second serving cell, in this order and
    // separated by slashes.
    g.secondaryHs = {true, 10725, 99, false, true};
    g.csOverHspa.cs_over_hspa_status = true;
    g.dch.dl_mac_hspa_type = 2;
    // 7 has no name in the uplink table, so the text is N/A; the downlink's 2 reads MAC-ehs.
    g.dch.ul_mac_hspa_type = 7;
    // Slot formats 0 and 9 are shown as numbers, while 10 stands for none and gives N/A.
    g.dch.fdpch = {0, 9, 10, 3, 10, 10};
    // Error and acknowledge counts are shown as shares of 1000, so 12 becomes 12/1000.
    g.primaryBler = {12, 5, 1};
    g.ackRate.edch_ack_cnt = 987;
    g.status.umts_rrc_state = 4;
    model.Show(g);
    const EmFormValues& t = model.Texts();
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {UmtsDedicatedModel::kSrnc, "SRNC ID: 12"},
        {UmtsDedicatedModel::kHsdschCell, "HS-DSCH Serving Cell : 65535/0"},
        {UmtsDedicatedModel::kEdchCell, "E-DCH Serving Cell : 10700/33"},
        {UmtsDedicatedModel::kCarrier, "Carrirer Freq :"},
        {UmtsDedicatedModel::kTxPower, "Tx Power : -7"},
        {UmtsDedicatedModel::kQam64, "64 QAM: true"},
        {UmtsDedicatedModel::kQam16, "16 QAM: N/A"},
        {UmtsDedicatedModel::kDtx, "DTX: false"},
        {UmtsDedicatedModel::kDrx, "DRX: true"},
        {UmtsDedicatedModel::kSecondHsdsch, "2nd HS-DSCH serving cell: true / 10725 / 99 / false"},
        {UmtsDedicatedModel::kCsOverHspa, "CS over HSPA: on"},
        {UmtsDedicatedModel::kDlMacType, "DL MAC HSPA type: MAC-ehs"},
        {UmtsDedicatedModel::kUlMacType, "UL MAC HSPA type: N/A"},
        {UmtsDedicatedModel::kRrcState, "RRC State : Cell_DCH"},
        {UmtsDedicatedModel::kWorkingFreq, "Working freq:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Text(c.id), c.text) << c.id;
    EXPECT_EQ(model.Fdpch().Cell(0, 1), "0");
    EXPECT_EQ(model.Fdpch().Cell(0, 2), "9");
    EXPECT_EQ(model.Fdpch().Cell(0, 3), "N/A");
    EXPECT_EQ(model.PrimaryBler().Cell(0, 0), "12/1000");
    EXPECT_EQ(model.PrimaryBler().Cell(0, 2), "1/1000");
    // The secondary group was not set, and its zero is still written as a share.
    EXPECT_EQ(model.SecondaryBler().Cell(0, 0), "0/1000");
    EXPECT_EQ(model.AckRate().Cell(0, 0), "987/1000");

    // 65534 keeps the carrier text; another value writes it.
    g.shared.campedUarfcn = 65534;
    model.Show(g);
    EXPECT_EQ(model.Texts().Text(UmtsDedicatedModel::kCarrier), "Carrirer Freq :");
    // A usable carrier number replaces the whole text, label included.
    g.shared.campedUarfcn = 10700;
    model.Show(g);
    EXPECT_EQ(model.Texts().Text(UmtsDedicatedModel::kCarrier), "Carrier Freq : 10700");
}

// Codes without an entry must leave the lamp and the RRC text alone. Status 7 after 2 keeps the
// colour of 2, and status 9 on a new model keeps the initial 0xFFFFFF.
TEST(UmtsDedicatedModelTest, LampAndRrcStateKeepOnUnknownValues) {
    const struct {
        std::vector<uint32_t> status; // shown one after another
        uint32_t colour;
    } lamps[] = {{{2}, 0x0080FF}, {{2, 7}, 0x0080FF}, {{3}, 0x0000FF}, {{1, 4}, 0xFFFFFF}, {{9}, 0xFFFFFF}};
    for (const auto& c : lamps) {
        // A new model for each case, as the colour carries over from one Show to the next.
        UmtsDedicatedModel model(false);
        UmtsDedicatedModel::Groups g;
        for (uint32_t s : c.status) {
            g.status.service_status = s;
            g.status.umts_rrc_state = s == 2 ? 1 : 9;
            model.Show(g);
        }
        EXPECT_EQ(model.LampColour(), c.colour) << c.status.back();
    }
    // The same rule for the RRC state: 3 writes URA_PCH and the unknown 9 after it changes
    // nothing.
    UmtsDedicatedModel model(false);
    UmtsDedicatedModel::Groups g;
    g.status.umts_rrc_state = 3;
    model.Show(g);
    g.status.umts_rrc_state = 9;
    model.Show(g);
    EXPECT_EQ(model.Texts().Text(UmtsDedicatedModel::kRrcState), "RRC State : URA_PCH");
}

// One list of cells is split by type into three grids: 4 goes to the active set, 0 to the
// monitored set and 2 to the detected set. Each grid fills from its own row 0, so a row number
// says nothing about the cell's place in the group.
TEST(UmtsDedicatedModelTest, ListsOfCellsGapsAndBearers) {
    UmtsDedicatedModel model(false);
    UmtsDedicatedModel::Groups g;
    // With six cells counted, indices 0, 2 and 4 are active, 1 and 5 monitored and 3 detected. The
    // seventh is active too, so ignoring the count would fill a fourth active row.
    const uint8_t types[] = {4, 0, 4, 2, 4, 0, 4};
    g.cells.num_cells = 6; // the seventh cell is beyond the count
    for (size_t i = 0; i < 7; ++i) {
        g.cells.umts_cell_list[i].cell_type = types[i];
        g.cells.umts_cell_list[i].UARFCN = static_cast<uint16_t>(10700 + i);
        // Levels are fixed-point numbers with 4096 to the dB: -4096 * 90 - 2048 is -90.5, and 4096
        // * 3 is 3.0.
        g.cells.umts_cell_list[i].RSCP = -4096 * 90 - 2048;
        g.cells.umts_cell_list[i].ECN0 = 4096 * 3;
    }
    g.gsmCells.num_cells = 9; // more than the group holds
    g.gsmCells.gsm_cell_list[0] = {2, 60, 7, -333, true};
    // Only entries marked as existing get a row, and the rows close up: entry 1 is absent, so
    // entry 2 lands in row 1. The third value is read the other way round from what one may
    // expect, as false gives ACTIVE and true DEACTIVE. The purpose 17 has no name and reads
    // unknown.
    g.gaps.tgps_status[0] = {true, 4, false, 2};
    g.gaps.tgps_status[2] = {true, 6, true, 17};
    // The count exceeds the five entries held, so five rows are written and the sixth stays empty.
    g.bearers.ps_number = 9;
    // Rates are given in units and shown in thousands with one decimal: 64500 reads 64.5.
    g.bearers.ps_data_status[0] = {5, 21, 384000, 64500};
    g.bearers.ps_data_status[5] = {9, 9, 1000, 1000}; // beyond the five held
    model.Show(g);

    EXPECT_EQ(model.ActiveSet().Cell(0, 0), "10700");
    EXPECT_EQ(model.ActiveSet().Cell(1, 0), "10702");
    EXPECT_EQ(model.ActiveSet().Cell(2, 0), "10704");
    EXPECT_EQ(model.ActiveSet().Cell(3, 0), "");
    EXPECT_EQ(model.ActiveSet().Cell(0, 2), "-90.5");
    EXPECT_EQ(model.ActiveSet().Cell(0, 3), "3.0");
    EXPECT_EQ(model.MonitoredSet().Cell(0, 0), "10701");
    EXPECT_EQ(model.MonitoredSet().Cell(1, 0), "10705");
    EXPECT_EQ(model.MonitoredSet().Cell(2, 0), "");
    EXPECT_EQ(model.DetectedSet().Cell(0, 0), "10703");

    // The GSM level is in quarter dBm here as well: -333 / 4 is -83.25, shown as -83.
    EXPECT_EQ(model.GsmCells().Cell(0, 3), "-83");
    EXPECT_EQ(model.GsmCells().Cell(0, 4), "true");
    EXPECT_EQ(model.GsmCells().Cell(5, 4), "false");

    EXPECT_EQ(model.Gaps().Cell(0, 0), "4");
    EXPECT_EQ(model.Gaps().Cell(0, 1), "GSM_RSSI");
    EXPECT_EQ(model.Gaps().Cell(0, 2), "ACTIVE");
    EXPECT_EQ(model.Gaps().Cell(1, 0), "6");
    EXPECT_EQ(model.Gaps().Cell(1, 1), "unknown");
    EXPECT_EQ(model.Gaps().Cell(1, 2), "DEACTIVE");
    EXPECT_EQ(model.Gaps().Cell(2, 0), "");

    EXPECT_EQ(model.Bearers().Cell(0, 2), "384.0");
    EXPECT_EQ(model.Bearers().Cell(0, 3), "64.5");
    // The fifth bearer was not set but lies within the limit, so it shows 0 where the row after it
    // is blank.
    EXPECT_EQ(model.Bearers().Cell(4, 0), "0");
    EXPECT_EQ(model.Bearers().Cell(5, 0), "");

    // Fewer cells later: the rows past them are emptied.
    g.cells.num_cells = 1;
    g.gaps.tgps_status[2].existed = false;
    g.gsmCells.num_cells = 0;
    model.Show(g);
    EXPECT_EQ(model.ActiveSet().Cell(1, 0), "");
    EXPECT_EQ(model.MonitoredSet().Cell(0, 0), "");
    EXPECT_EQ(model.Gaps().Cell(1, 0), "");
    EXPECT_EQ(model.GsmCells().Cell(0, 3), "");
}

TEST(UmtsDedicatedModelTest, TdScdmaCells) {
    UmtsDedicatedModel model(true);
    UmtsDedicatedModel::Groups g;
    g.cells.workingFreq = 10055;
    g.cells.num_cells = 2;
    // The six timeslot values share the scale of the level: 4096 is 1.0, -2048 is -0.5 and 409600
    // is 100.0. Cell 0 keeps its reset values and is still listed, so this cell comes in row 1.
    g.cells.umts_cell_list[1] = {10080, 0, 31, -4096 * 80, 0, {4096, -2048, 0, 0, 0, 409600}, 0, true};
    model.Show(g);
    // In this layout the working frequency is written, while the carrier text stays as its
    // template has it.
    EXPECT_EQ(model.Texts().Text(UmtsDedicatedModel::kWorkingFreq), "Working Freq : 10055");
    EXPECT_EQ(model.Texts().Text(UmtsDedicatedModel::kCarrier), "Carrier freq :");
    EXPECT_EQ(model.MonitoredSet().Columns(), 10);
    // The type 0 that follows the carrier number has no column; it only chooses the monitored set.
    const std::vector<std::string> row = {"10080", "31", "-80.0", "1.0", "-0.5", "0.0", "0.0", "0.0", "100.0", "true"};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(model.MonitoredSet().Cell(1, c), row[static_cast<size_t>(c)]) << c;
    EXPECT_EQ(model.MonitoredSet().Cell(0, 9), "false");
    EXPECT_EQ(model.MonitoredSet().Cell(2, 0), "");
}

// ShowHandovers takes the records not yet listed and the length of the whole sequence. The length
// tells the model whether the sequence has only grown or has started again.
TEST(UmtsDedicatedModelTest, HandoversNewestOnTopAndRebuiltAfterAReset) {
    UmtsDedicatedModel model(true);
    std::vector<HandoverRecord> sequence;
    for (int32_t n = 0; n < 3; ++n) {
        // The third record has the type 42, which has no name: its row is kept, with an empty name
        // cell.
        sequence.push_back({n == 2 ? 42 : n, static_cast<uint16_t>(100 + n), 2, 3, 4, 5, 6});
        // One at a time, as the refresh reads the records the list lacks.
        const std::vector<HandoverRecord> tail(sequence.begin() + n, sequence.end());
        model.ShowHandovers(tail, sequence.size());
    }
    // Rows are numbered from 0 in order of arrival, and the newest stands first, so index 0 has
    // number 2.
    ASSERT_EQ(model.Handovers().size(), 3u);
    EXPECT_EQ(model.Handovers()[0][0], "2");
    EXPECT_EQ(model.Handovers()[0][1], "");
    EXPECT_EQ(model.Handovers()[1][0], "1");
    EXPECT_EQ(model.Handovers()[1][1], "INTRA_TM_HHO");
    EXPECT_EQ(model.Handovers()[2][0], "0");
    EXPECT_EQ(model.Handovers()[2][2], "100");
    EXPECT_EQ(model.Handovers()[2][7], "6");
    // Nothing new: nothing changes.
    model.ShowHandovers({}, 3);
    EXPECT_EQ(model.Handovers().size(), 3u);

    // A reset emptied the sequence, then one record came: the list is that one.
    model.ShowHandovers({{9, 7, 7, 7, 8, 8, 8}}, 1);
    ASSERT_EQ(model.Handovers().size(), 1u);
    EXPECT_EQ(model.Handovers()[0][0], "0");
    EXPECT_EQ(model.Handovers()[0][1], "BHO_REVERT");
}

TEST(UmtsDedicatedModelTest, RefreshReadsTheDecodersHandoverSequence) {
    EMInfoDecoder decoder;
    UmtsDedicatedModel model(true);
    // A new decoder has no handovers, so the refresh must leave the list empty.
    model.Refresh(decoder);
    EXPECT_TRUE(model.Handovers().empty());
    // Started at 7 to prove that CopyHandoverSequence writes the length even when it returns no
    // records.
    size_t length = 7;
    EXPECT_TRUE(decoder.CopyHandoverSequence(0, length).empty());
    EXPECT_EQ(length, 0u);
}

// ------------------------------------------------------------ measurement

TEST(MeasModelTest, EmptyGroupsGiveEmptyRowsAndFirstNames) {
    MeasModel model(false);
    MeasModel::Groups g;
    g.event1.em_event_info[3].MeasId = 5; // beyond num_event_info 0
    model.Show(g);
    // The number of rows is fixed for each list, so an empty group gives blank rows rather than a
    // shorter grid.
    for (int list = 0; list < MeasModel::kListCount; ++list) {
        const EmGridValues& grid = model.Grid(MeasModel::List(list));
        EXPECT_EQ(grid.Rows(), MeasModel::kListRows[static_cast<size_t>(list)]);
        for (int r = 0; r < grid.Rows(); ++r)
            for (int c = 0; c < grid.Columns(); ++c)
                EXPECT_EQ(grid.Cell(r, c), "") << list << " " << r << " " << c;
    }
    EXPECT_EQ(model.Texts().Text(MeasModel::kFc1), "fc = fc0");
    EXPECT_EQ(model.Texts().Text(MeasModel::kQuantity1), "meas quantity = ECN0");
    EXPECT_EQ(model.Texts().Text(MeasModel::kFc6), "fc = fc0");
}

// Each table is tried inside its range and just past the end, where the name is empty: frequency
// 14 is still fc19, while 15 has no name. The functions need no model, so the cases hold plain
// pointers to them.
TEST(MeasModelTest, NameTables) {
    const struct {
        std::string (*name)(uint32_t);
        uint32_t code;
        const char* text;
    } cases[] = {
        {MeasModel::Frequency, 10, "fc11"},     {MeasModel::Frequency, 14, "fc19"},
        {MeasModel::Frequency, 15, ""},         {MeasModel::TrafficVolume, 8, "2k"},
        {MeasModel::TrafficVolume, 25, "768k"}, {MeasModel::TrafficVolume, 26, ""},
        {MeasModel::PendingTime, 2, "1s"},      {MeasModel::PendingTime, 7, ""},
        {MeasModel::EventLetter, 3, "D"},       {MeasModel::EventLetter, 9, ""},
        {MeasModel::Quantity, 2, "pathloss"},   {MeasModel::Quantity, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name(c.code), c.text) << c.code;
}

// The same groups go to both layouts, so that the differences come from the layout alone.
TEST(MeasModelTest, CriteriaRowsOfBothLayouts) {
    MeasModel::Groups g;
    g.event2.num_event_info = 1;
    // FDD puts the codes 10 and 1 into the texts above the list, as fc11 and RSCP, and shows -2
    // and 4 in the row. TD-SCDMA has the frequency as a column and shows 5 in place of those two.
    g.event2.em_event_info[0] = {7, 3, 10, 1, -2, 4, 5, 6, 3, 640};
    g.event4.num_event_info = 1;
    // Type 1 gives the letter B behind the list's digit, 8 gives 2k and the first time code 2
    // gives 1s. The last code, 30, is past the end of its table and leaves the cell empty.
    g.event4.em_event_info[0] = {2, 9, 1, 8, 100, 2, 30};
    // Three are counted, but the list has two rows, so the third is not shown.
    g.event5.num_event_info = 3;
    for (uint8_t k = 0; k < 2; ++k)
        g.event5.em_event_info[k] = {static_cast<uint8_t>(k + 1), 4, 100, 3, 0};
    g.event1.num_event_info = 9; // more than the six rows
    g.event1.em_event_info[5].MeasId = 66;
    g.event1.em_event_info[0].EventType = 12; // beyond the letters

    MeasModel fdd(false);
    fdd.Show(g);
    EXPECT_EQ(fdd.Texts().Text(MeasModel::kFc2), "fc = fc11");
    EXPECT_EQ(fdd.Texts().Text(MeasModel::kQuantity2), "meas quantity = RSCP");
    const std::vector<std::string> event2 = {"7", "2D", "-2", "4", "6", "3", "640"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(fdd.Grid(MeasModel::kEvent2).Cell(0, c), event2[static_cast<size_t>(c)]) << c;
    const std::vector<std::string> event4 = {"2", "9", "4B", "2k", "100", "1s", ""};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(fdd.Grid(MeasModel::kEvent4).Cell(0, c), event4[static_cast<size_t>(c)]) << c;
    EXPECT_EQ(fdd.Grid(MeasModel::kEvent5).Rows(), 2);
    EXPECT_EQ(fdd.Grid(MeasModel::kEvent5).Cell(1, 0), "2");
    EXPECT_EQ(fdd.Grid(MeasModel::kEvent5).Cell(1, 4), "250ms");
    EXPECT_EQ(fdd.Grid(MeasModel::kEvent1).Cell(5, 0), "66");
    // Without a letter the whole cell stays empty, rather than showing the digit 1 alone.
    EXPECT_EQ(fdd.Grid(MeasModel::kEvent1).Cell(0, 1), "");
    // Row 1 is inside the count with all values at reset, and type 0 is the letter A.
    EXPECT_EQ(fdd.Grid(MeasModel::kEvent1).Cell(1, 1), "1A");

    MeasModel tdd(true);
    tdd.Show(g);
    // This layout has no such text at all, which is not the same as an empty one.
    EXPECT_FALSE(tdd.Texts().Has(MeasModel::kFc2));
    const std::vector<std::string> event2Tdd = {"7", "2D", "fc11", "5", "6", "3", "640"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(tdd.Grid(MeasModel::kEvent2).Cell(0, c), event2Tdd[static_cast<size_t>(c)]) << c;

    // Fewer criteria later: the rows past them are empty again.
    g.event2.num_event_info = 0;
    tdd.Show(g);
    EXPECT_EQ(tdd.Grid(MeasModel::kEvent2).Cell(0, 0), "");
}

} // namespace
