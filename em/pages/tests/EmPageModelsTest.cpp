// The view models of the engineering-mode pages: the texts and states each
// refresh shows for the value groups of the Parts' edge cases.
#include <gtest/gtest.h>

#include "BlkModel.h"
#include "EMInfoDecoder.h"
#include "EmPageFormat.h"
#include "EmPageKinds.h"
#include "EmPageScroll.h"
#include "NeighborCellModel.h"
#include "OthersModel.h"
#include "ServingCellModel.h"
#include "TargetTypeDB.h"

namespace {

// ------------------------------------------------------------ formats

TEST(EmPageFormatTest, QuarterRoundsHalfUpward) {
    // The half cases tell this rounding from truncation and from rounding away from zero: 6/4 =
    // 1.5 gives 2, yet -6/4 = -1.5 gives -1 and -262/4 = -65.5 gives -65. Just past the half,
    // -263/4 = -65.75 goes down to -66.
    const struct {
        int32_t v, q;
    } cases[] = {{-6, -1}, {6, 2}, {-262, -65}, {-261, -65}, {-263, -66}, {40, 10}, {20, 5}, {0, 0}, {2, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(EmFormat::Quarter(c.v), c.q) << c.v;
}

// Both texts have a fixed width: Binary8 pads to eight digits with the highest bit first, and Hex2
// pads to two lower-case digits, so a zero byte still fills its box.
TEST(EmPageFormatTest, BinaryAndHex) {
    EXPECT_EQ(EmFormat::Binary8(5), "00000101");
    EXPECT_EQ(EmFormat::Binary8(255), "11111111");
    EXPECT_EQ(EmFormat::Binary8(0), "00000000");
    EXPECT_EQ(EmFormat::Hex2(0x3A), "3a");
    EXPECT_EQ(EmFormat::Hex2(0x0F), "0f");
    EXPECT_EQ(EmFormat::Hex2(0x00), "00");
    EXPECT_EQ(EmFormat::Hex2(0xC1), "c1");
}

// Three outcomes are kept apart. A listed value shows its name, a value the enumeration lacks
// shows empty brackets, and an absent enumeration or a null database leaves just the number and a
// trailing space.
TEST(EmPageFormatTest, EnumTextWithAndWithoutTheEnumeration) {
    TargetTypeDB db;
    EnumContent modes;
    modes.enumerators.push_back({"CH_MODE_A", 1});
    modes.enumerators.push_back({"CH_MODE_DATA", 3});
    db.MutableEnums().InsertEnum("channel_mode_enum", modes);
    EXPECT_EQ(EmFormat::EnumText(&db, "channel_mode_enum", 3), "3 (CH_MODE_DATA)");
    EXPECT_EQ(EmFormat::EnumText(&db, "channel_mode_enum", 7), "7 ()");
    EXPECT_EQ(EmFormat::EnumText(&db, "channel_type_enum", 3), "3 ");
    EXPECT_EQ(EmFormat::EnumText(nullptr, "channel_mode_enum", 3), "3 ");
}

// ------------------------------------------------------------ kinds

TEST(EmPageKindsTest, TabsAndTimersOfTheKinds) {
    // The order of the list matters as well as its size, since each tab is checked by index. The
    // size is asserted first so that a shorter list ends the test before k12[3] is read.
    const auto& k12 = EmPagesOfKind(12);
    ASSERT_EQ(k12.size(), 4u);
    EXPECT_STREQ(k12[0].tabTitle, "3G Common");
    EXPECT_STREQ(k12[1].tabTitle, "3G Dedicated");
    EXPECT_STREQ(k12[2].tabTitle, "2G Reselect");
    EXPECT_STREQ(k12[3].tabTitle, "2G Dedicated");
    ASSERT_EQ(EmPagesOfKind(16).size(), 2u);
    for (int kind = 1; kind <= 16; ++kind) {
        if (kind != 12 && kind != 16)
            EXPECT_EQ(EmPagesOfKind(kind).size(), 1u) << kind;
    }
    // Kinds just outside 1 to 16 give an empty list, so a caller has to check for that before
    // taking element 0.
    EXPECT_TRUE(EmPagesOfKind(0).empty());
    EXPECT_TRUE(EmPagesOfKind(17).empty());
    // Kinds 6 and 7 share a title but not a page class, so the title cannot serve as a key for
    // finding the page.
    EXPECT_STREQ(EmKindTitle(6), "GPRS TBF Status");
    EXPECT_STREQ(EmKindTitle(7), "GPRS TBF Status");
    EXPECT_STRNE(EmPagesOfKind(6)[0].className, EmPagesOfKind(7)[0].className);
    EXPECT_EQ(EmRefreshTimerOfKind(1), kEmRefreshTimer);
    EXPECT_EQ(EmRefreshTimerOfKind(12), kEmFastRefreshTimer);
    // A timer value of 0 is returned both for a valid kind, 14, and for a kind that does not
    // exist, so 0 alone does not tell the two apart.
    EXPECT_EQ(EmRefreshTimerOfKind(14), 0);
    EXPECT_EQ(EmRefreshTimerOfKind(0), 0);
}

// ------------------------------------------------------------ scrolling

TEST(EmPageScrollTest, StepRule) {
    // StepFor returns the distance to move, not the new position, and cuts it at both ends. With
    // range 10 a page is 5: from 9 a page up gives -5, but from 3 only -3. A thumb dragged to 40
    // is held at 10, so from 3 the step is 10 - 3 = 7.
    const struct {
        EmScrollCode code;
        int32_t pos, range, track, step;
    } cases[] = {
        {EmScrollCode::kLineUp, 3, 10, 0, -1},   {EmScrollCode::kLineUp, 0, 10, 0, 0},
        {EmScrollCode::kLineDown, 3, 10, 0, 1},  {EmScrollCode::kLineDown, 10, 10, 0, 0},
        {EmScrollCode::kPageUp, 3, 10, 0, -3},   {EmScrollCode::kPageUp, 9, 10, 0, -5},
        {EmScrollCode::kPageDown, 3, 10, 0, 5},  {EmScrollCode::kPageDown, 8, 10, 0, 2},
        {EmScrollCode::kThumbTrack, 3, 10, 7, 4}, {EmScrollCode::kThumbTrack, 3, 10, 40, 7},
        {EmScrollCode::kTop, 6, 10, 0, -6},      {EmScrollCode::kBottom, 6, 10, 0, 4},
        {EmScrollCode::kOther, 6, 10, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmPageScroll::StepFor(c.code, c.pos, c.range, c.track), c.step)
            << static_cast<int>(c.code) << " at " << c.pos;
}

TEST(EmPageScrollTest, RangesFollowTheSizeWithMarginAndReadyTest) {
    // Each range is the page size less the window size plus the margin: 400 - 200 + 20 = 220
    // across and 300 - 150 + 20 = 170 down.
    EmPageScroll page(400, 300, 20);
    ASSERT_TRUE(page.Resize(200, 150));
    EXPECT_EQ(page.HRange(), 220);
    EXPECT_EQ(page.VRange(), 170);
    // The position has to stand at the far end before the window grows; otherwise the clamping
    // checked next would have nothing to pull back.
    page.Step(EmScrollCode::kBottom, true, 0);
    EXPECT_EQ(page.VPos(), 170);
    // A larger window clamps the position.
    page.Resize(400, 290);
    // 300 - 290 + 20 = 30, so the margin keeps a small range for a window nearly as tall as the
    // page, and the old position 170 is pulled back to 30.
    EXPECT_EQ(page.VRange(), 30);
    EXPECT_EQ(page.VPos(), 30);
    // Here the sum is negative, 300 - 1000 + 20 = -680, and the range stops at 0 instead, taking
    // the position with it.
    page.Resize(1000, 1000);
    EXPECT_EQ(page.VRange(), 0);
    EXPECT_EQ(page.VPos(), 0);

    // With the fourth argument set, Resize refuses and leaves the ranges at 0 until SetReady is
    // called. The size has to be given again afterwards, and then the range is 300 - 100 + 0 =
    // 200.
    EmPageScroll notReady(400, 300, 0, true);
    EXPECT_FALSE(notReady.Resize(100, 100));
    EXPECT_EQ(notReady.VRange(), 0);
    notReady.SetReady();
    EXPECT_TRUE(notReady.Resize(100, 100));
    EXPECT_EQ(notReady.VRange(), 200);
}

// ------------------------------------------------------------ serving cell

ServingCellModel ShowServing(const ServingCellModel::Groups& g) {
    // A new model for each call keeps texts of an earlier Show out of the result. Tests about what
    // a second Show changes must hold on to one model instead. The null database means enumeration
    // values appear without names.
    ServingCellModel model;
    model.Show(g, nullptr);
    return model;
}

TEST(ServingCellModelTest, ChannelAndBandFormats) {
    ServingCellModel::Groups g;
    g.channel.acs = 5;
    g.lai.supported_Band = 0;
    g.channel.channel_mode = 98;
    g.controlMsg.msg_type = 6;
    g.channel.imeisv_digit = {3, 5, 2, 0, 9, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1};
    g.measurement.serving_arfcn = 600;
    // The band decides the prefix of the channel number: 600 reads PCS600 with band 4 and plain
    // 600 with band 3, as the second half of the test shows.
    g.measurement.serving_current_band = 4;
    ServingCellModel m = ShowServing(g);
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAcs), "00000101");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kSupportedBand), "00000000");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kChannelMode), "DATA_29_0_DL_PLUS_14_5_UL");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kMsgType), "Handover Command");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kImeisv), "3520990123456781");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kServingArfcn), "PCS600");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kChannelType), "0 ");

    g.channel.acs = 255;
    // Message type 255 and channel mode 2 have no text to show here, and their boxes become empty
    // rather than falling back to the number.
    g.controlMsg.msg_type = 255;
    g.channel.channel_mode = 2;
    g.measurement.serving_current_band = 3;
    m = ShowServing(g);
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAcs), "11111111");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kMsgType), "");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kChannelMode), "");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kServingArfcn), "600");
}

TEST(ServingCellModelTest, LevelsAndPathLossCriteria) {
    // This box rounds down, unlike EmFormat::Quarter: -250/4 = -62.5 gives -63, where Quarter's
    // rule would give -62, and 3/4 gives 0 where Quarter gives 1. Swapping one for the other
    // changes the levels shown.
    const struct {
        int16_t rla;
        const char* dbm;
    } levels[] = {{-250, "-63"}, {3, "0"}, {7, "1"}, {-1, "-1"}};
    for (const auto& l : levels) {
        ServingCellModel::Groups g;
        g.measurement.serv_rla_in_quarter_dbm = l.rla;
        EXPECT_EQ(ShowServing(g).Values().Text(ServingCellModel::kRlaInDbm), l.dbm) << l.rla;
    }
    ServingCellModel::Groups g;
    g.measurement.c1_serv_cell = -6;
    g.measurement.c2_serv_cell = 20;
    // A C31 value is present in the group but must stay hidden, because gprs_c31_c32_enable has
    // not been set yet.
    g.measurement.c31_serv_cell = 40;
    ServingCellModel m = ShowServing(g);
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC1ServCell), "-1");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC2ServCell), "5");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC31), "");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC32), "");
    // The flag moves the second criterion to another box: c2_serv_cell is still 20, but its 5 now
    // appears under C32 while the C2 box empties. C31 becomes visible as 40/4 = 10.
    g.measurement.gprs_c31_c32_enable = true;
    g.measurement.c1_serv_cell = 6;
    m = ShowServing(g);
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC1ServCell), "2");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC2ServCell), "");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC31), "10");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kC32), "5");
}

TEST(ServingCellModelTest, AmrCodecsAndIndexes) {
    ServingCellModel::Groups g;
    g.measurement.amr_info_valid = true;
    // Bits 0, 2 and 7 select the active codecs, listed from the lowest bit upward.
    g.measurement.acs = (1u << 0) | (1u << 2) | (1u << 7);
    // 0x1B is 00 01 10 11 in binary, two bits each for CMR, CMC, uplink CMI and downlink CMI. Each
    // is an index into the active set counted from its highest bit: 0 is AFS475, 1 is AFS795, 2 is
    // AFS1220. Index 3 points past the three active codecs, so the downlink box is empty.
    g.measurement.cmr_cmc_cmiu_cmid = 0x1B;
    // With bits 1 and 3 set, only the codec of the higher bit, AFS740, is shown. It comes from the
    // full codec table, as bit 3 is not in the active set above.
    g.measurement.icm = (1u << 1) | (1u << 3);
    g.measurement.c_i = 17;
    ServingCellModel m = ShowServing(g);
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrAcs), "AFS1220,AFS795,AFS475");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrCmr), "AFS475");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrCmc), "AFS795");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrCmiUplink), "AFS1220");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrCmiDownlink), "");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrIcm), "AFS740");
    EXPECT_EQ(m.Values().Text(ServingCellModel::kAmrCi), "17");
    EXPECT_TRUE(m.Values().Enabled(ServingCellModel::kAmrAcs));
    EXPECT_STREQ(ServingCellModel::CodecName(14), "not used");
}

TEST(ServingCellModelTest, InvalidAmrDisablesAndEmptiesTheSevenBoxes) {
    // One model is kept across both calls so that the boxes hold text before the AMR data turns
    // invalid. The codec bit stays set in the second call, so the flag alone has to clear them.
    ServingCellModel model;
    ServingCellModel::Groups g;
    g.measurement.amr_info_valid = true;
    g.measurement.acs = 1;
    model.Show(g, nullptr);
    ASSERT_EQ(model.Values().Text(ServingCellModel::kAmrAcs), "AFS1220");
    g.measurement.amr_info_valid = false; // the report's 2 is not 1
    model.Show(g, nullptr);
    for (int id : {ServingCellModel::kAmrCmr, ServingCellModel::kAmrCmc, ServingCellModel::kAmrCmiUplink,
                   ServingCellModel::kAmrCmiDownlink, ServingCellModel::kAmrCi, ServingCellModel::kAmrIcm,
                   ServingCellModel::kAmrAcs}) {
        EXPECT_FALSE(model.Values().Enabled(id)) << id;
        EXPECT_EQ(model.Values().Text(id), "") << id;
    }
}

TEST(ServingCellModelTest, AllNeighbourRowsAndCarriersShown) {
    ServingCellModel::Groups g;
    // The count of 3 does not limit this table: all 32 rows are shown, so entry 31 is still
    // visible. The neighbour cell page does cut its rows at the count.
    g.measurement.num_of_carriers = 3;
    g.measurement.nc_arfcn[31] = 812;
    g.measurement.nc_info_status[31] = 7;
    g.measurement.nc_bsic[31] = 44;
    // The carrier grid is eight wide, so entry 9 lands in row 9 / 8 = 1, column 9 % 8 = 1.
    g.channel.arfcn[9] = 77;
    ServingCellModel m = ShowServing(g);
    EXPECT_EQ(m.Neighbours().Rows(), 32);
    EXPECT_EQ(m.Neighbours().Cell(0, 0), "[ 0]");
    EXPECT_EQ(m.Neighbours().Cell(31, 0), "[31]");
    EXPECT_EQ(m.Neighbours().Cell(31, 1), "812");
    EXPECT_EQ(m.Neighbours().Cell(31, 2), "7");
    EXPECT_EQ(m.Neighbours().Cell(31, 3), "44");
    EXPECT_EQ(m.Carriers().Cell(1, 1), "77");
}

TEST(ServingCellModelTest, RefreshReadsTheDecodersGroupsAndEnumeration) {
    TargetTypeDB db;
    EnumContent types;
    types.enumerators.push_back({"TCH_F", 1});
    db.MutableEnums().InsertEnum("channel_type_enum", types);
    EMInfoDecoder decoder;
    decoder.SetDatabase(&db);
    EmValueGroups groups;
    groups.rrChannelDescr.channel_type = 1;
    groups.rrLai.cell_id = 4711;
    // Placing the groups directly avoids building a report. Refresh then has to fetch both the
    // groups and the database from the decoder, the latter giving the name TCH_F.
    decoder.ReplaceGroups(groups);
    ServingCellModel model;
    model.Refresh(decoder);
    EXPECT_EQ(model.Values().Text(ServingCellModel::kChannelType), "1 (TCH_F)");
    EXPECT_EQ(model.Values().Text(1079), "4711");
}

// ------------------------------------------------------------ neighbour cell

TEST(NeighborCellModelTest, RowsByStatusBits) {
    RrEmMeasurementReportInfo m;
    m.num_of_carriers = 2;
    m.gprs_c31_c32_enable = true;
    // Status 1 shows the level, offsets and BSIC but hides the criteria, although c1[0] is filled.
    // Status 6 on the second neighbour does the reverse for the offset and the criteria, and also
    // turns the GPRS column to Yes.
    m.nc_info_status[0] = 1;
    m.nc_arfcn[0] = 1600;
    // -262 and -263 lie on either side of the rounding step: -65.5 goes up to -65 and -65.75 goes
    // down to -66.
    m.rla_in_quarter_dbm[0] = -262;
    m.frame_offset[0] = 12;
    m.ebit_offset[0] = -3;
    m.nc_bsic[0] = 21;
    m.c1[0] = 40;
    m.nc_info_status[1] = 6;
    m.nc_arfcn[1] = 1024;
    m.rla_in_quarter_dbm[1] = -263;
    m.c1[1] = 40;
    m.c2[1] = 20;
    m.c31[1] = 8;
    NeighborCellModel model;
    model.Show(m);
    const EmGridValues& g = model.Grid();
    using C = NeighborCellModel::Column;
    // Row 0 holds the headings and row 1 the serving cell, so neighbour i stands in row i + 2
    // under the label N(i + 1).
    EXPECT_EQ(g.Cell(2, 0), "N1");
    // A number above 1024 is shown with 1024 taken off and the PCS prefix, 1600 - 1024 = 576,
    // while exactly 1024 on the next neighbour stays as it is.
    EXPECT_EQ(g.Cell(2, C::kArfcn), "PCS576");
    EXPECT_EQ(g.Cell(2, C::kRssi), "-65");
    EXPECT_EQ(g.Cell(2, C::kOffset), "12");
    EXPECT_EQ(g.Cell(2, C::kEbit), "-3");
    EXPECT_EQ(g.Cell(2, C::kBsic), "21");
    for (int c : {C::kC1, C::kC2, C::kC31, C::kC32})
        EXPECT_EQ(g.Cell(2, c), "") << c;
    EXPECT_EQ(g.Cell(2, C::kGprs), "No");

    EXPECT_EQ(g.Cell(3, C::kArfcn), "1024");
    EXPECT_EQ(g.Cell(3, C::kRssi), "-66");
    EXPECT_EQ(g.Cell(3, C::kC1), "10");
    // As on the serving cell page, the enabled flag moves the c2 value to the C32 column: 20/4 = 5
    // appears there and C2 stays empty.
    EXPECT_EQ(g.Cell(3, C::kC2), "");
    EXPECT_EQ(g.Cell(3, C::kC31), "2");
    EXPECT_EQ(g.Cell(3, C::kC32), "5");
    EXPECT_EQ(g.Cell(3, C::kOffset), "");
    EXPECT_EQ(g.Cell(3, C::kGprs), "Yes");
    EXPECT_EQ(g.Cell(0, C::kArfcn), "arfcn");
    EXPECT_EQ(g.Cell(1, 0), "Serving Cell");
}

TEST(NeighborCellModelTest, ServingRowAndRowsPastTheCountEmptied) {
    RrEmMeasurementReportInfo m;
    // The count comes from the group and may exceed the arrays, so it has to be held at 32. The
    // last neighbour, index 31, then fills row 33 with 100 + 31 = 131.
    m.num_of_carriers = 40; // at most 32
    for (size_t i = 0; i < 32; ++i) {
        m.nc_arfcn[i] = static_cast<uint16_t>(100 + i);
        m.nc_info_status[i] = 7;
    }
    m.serving_arfcn = 50;
    m.serv_rla_in_quarter_dbm = -261;
    m.c2_serv_cell = 8;
    m.serv_gprs_supported = 1;
    NeighborCellModel model;
    model.Show(m);
    EXPECT_EQ(model.Grid().Cell(33, NeighborCellModel::kArfcn), "131");
    EXPECT_EQ(model.Grid().Cell(1, NeighborCellModel::kArfcn), "50");
    EXPECT_EQ(model.Grid().Cell(1, NeighborCellModel::kRssi), "-65");
    EXPECT_EQ(model.Grid().Cell(1, NeighborCellModel::kC2), "2");
    EXPECT_EQ(model.Grid().Cell(1, NeighborCellModel::kGprs), "Yes");
    // The arrays still hold 32 filled entries, so only the smaller count can empty the rows.
    // Neighbours 0 to 2 keep rows 2 to 4, and the loop starts at column 1 because the row labels
    // stay.
    m.num_of_carriers = 3;
    model.Show(m);
    EXPECT_EQ(model.Grid().Cell(4, NeighborCellModel::kArfcn), "102");
    for (int row = 5; row < NeighborCellModel::kRows; ++row)
        for (int c = 1; c < NeighborCellModel::kColumns; ++c)
            ASSERT_EQ(model.Grid().Cell(row, c), "") << row << "," << c;
    EXPECT_EQ(model.Grid().Cell(5, 0), "N4");
}

// ------------------------------------------------------------ CC/MM/RR

OthersModel::Clock FixedClock(int hour, int minute) {
    // Hour and minute are captured by value, since the returned clock outlives this call. A fixed
    // time makes the computed start times predictable.
    return [hour, minute] { return OthersModel::TimeOfDay{hour, minute}; };
}

TEST(OthersModelTest, IdentityHexAndTables) {
    OthersModel model(false, FixedClock(0, 0));
    OthersModel::Groups g;
    g.mm.lu_req_mobile_identity = 4;
    g.mm.tmsi = {0x3A, 0x0F, 0x00, 0xC1};
    g.mm.common_access_class = 1;
    // 7 here and 9 below lie outside their tables and must read N/A rather than index past the
    // end.
    g.mm.cs_access_class = 7;
    g.mm.paging_for_ppac = 3;
    g.mm.lr_for_ppac = 9;
    g.mm.lr_access_class = 0x102; // the low byte counts
    model.Show(g, nullptr);
    EXPECT_EQ(model.Values().Text(OthersModel::kIdentity), "TMSI");
    EXPECT_EQ(model.Values().Text(OthersModel::kTmsi0), "3a");
    EXPECT_EQ(model.Values().Text(OthersModel::kTmsi1), "0f");
    EXPECT_EQ(model.Values().Text(OthersModel::kTmsi2), "00");
    EXPECT_EQ(model.Values().Text(OthersModel::kTmsi3), "c1");
    EXPECT_EQ(model.Values().Text(OthersModel::kCommonAccess), "ECC only");
    EXPECT_EQ(model.Values().Text(OthersModel::kCsAccess), "N/A");
    EXPECT_EQ(model.Values().Text(OthersModel::kPaging), "CS/PS domain");
    EXPECT_EQ(model.Values().Text(OthersModel::kRegistration), "N/A");
    EXPECT_EQ(model.Values().Text(OthersModel::kLrAccess), "all barred");
    g.mm.lu_req_mobile_identity = 0;
    model.Show(g, nullptr);
    EXPECT_EQ(model.Values().Text(OthersModel::kIdentity), "NONE");
    g.mm.lu_req_mobile_identity = 1;
    model.Show(g, nullptr);
    EXPECT_EQ(model.Values().Text(OthersModel::kIdentity), "IMSI");
}

TEST(OthersModelTest, T3212StartTimeTakenOnceWhenTheTimerStarts) {
    // The start is the clock less the minutes passed, wrapped into one day. 0:10 less 30 is -20,
    // which becomes 1420, or 23:40. 12:00 less 1500 is -780, which becomes 660, or 11:0, so more
    // than a day also wraps. Hours and minutes are not padded with zeros.
    const struct {
        int hour, minute, passed;
        const char* start;
    } cases[] = {{0, 10, 30, "23:40"}, {9, 5, 0, "9:5"}, {12, 0, 1440 + 60, "11:0"}};
    for (const auto& c : cases) {
        OthersModel model(false, FixedClock(c.hour, c.minute));
        OthersModel::Groups g;
        // A stopped timer on the very first Show leaves the box empty. NOT_RUNNING appears only
        // after the timer has run, so the model acts on the change of state.
        model.Show(g, nullptr);
        EXPECT_EQ(model.Values().Text(OthersModel::kT3212Timer), "");
        g.mm.is_t3212_running = true;
        g.mm.t3212_passed_time = static_cast<uint16_t>(c.passed);
        model.Show(g, nullptr);
        EXPECT_EQ(model.Values().Text(OthersModel::kT3212Timer), "RUNNING");
        EXPECT_EQ(model.Values().Text(OthersModel::kT3212Start), c.start);
        // Not recomputed while the timer keeps running.
        g.mm.t3212_passed_time = static_cast<uint16_t>(c.passed + 7);
        // The clock stands still while seven more minutes have passed, so computing the start
        // again would move it seven minutes back and fail the check.
        model.Show(g, nullptr);
        EXPECT_EQ(model.Values().Text(OthersModel::kT3212Start), c.start);
        g.mm.is_t3212_running = false;
        model.Show(g, nullptr);
        EXPECT_EQ(model.Values().Text(OthersModel::kT3212Timer), "NOT_RUNNING");
        EXPECT_EQ(model.Values().Text(OthersModel::kT3212Start), "0");
    }
}

TEST(OthersModelTest, TddNeverWritesTheAccessFieldsAndGridsAreFilled) {
    OthersModel model(true, FixedClock(0, 0));
    OthersModel::Groups g;
    g.plmn.eq_plmn[4][5] = 9;
    g.plmn.forbid_plmn[3][0] = 4;
    model.Show(g, nullptr);
    // Has tells a box that was never written from one written with an empty text, which comparing
    // Text with an empty string could not do.
    for (int id : OthersModel::AccessFieldIds())
        EXPECT_FALSE(model.Values().Has(id)) << id;
    EXPECT_EQ(model.EqPlmn().Cell(4, 5), "9");
    EXPECT_EQ(model.ForbidPlmn().Cell(3, 0), "4");
    EXPECT_EQ(model.ForbidPlmn().Rows(), 4);
}

// ------------------------------------------------------------ EGPRS TBF

TEST(BlkModelTest, TbfModeStatusAndCause) {
    BlkModel model;
    BlkModel::Groups g;
    // Mode 7 has no name and is shown as a number with the box enabled. This differs from 255
    // further down, which empties and disables the box, and from 1, which has a name.
    g.tbf.tbf.tbf_mode = 7;
    g.tbf.tbf.ul_tbf_status = 5;
    g.tbf.tbf.ul_rel_cause = 4;
    // 0x81 has bits 0 and 7 set, so the first and last timeslots get 0 and the others -1. An
    // allocation of 0 gives -1 throughout.
    g.tbf.tbf.ul_ts_allocation = 0x81;
    g.tbf.tbf.dl_ts_allocation = 0;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(BlkModel::kTbfMode), "7");
    EXPECT_TRUE(model.Values().Enabled(BlkModel::kTbfMode));
    EXPECT_EQ(model.Values().Text(BlkModel::kUlTbfStatus), "");
    EXPECT_TRUE(model.Values().Enabled(BlkModel::kUlTbfStatus));
    EXPECT_EQ(model.Values().Text(BlkModel::kUlRelCause), "4");
    const std::array<int32_t, 8> ul = {0, -1, -1, -1, -1, -1, -1, 0};
    EXPECT_EQ(model.UlTimeslots(), ul);
    const std::array<int32_t, 8> dl = {-1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(model.DlTimeslots(), dl);

    g.tbf.tbf.tbf_mode = 255;
    // The cause's name, once there, replaces the number 4 that was shown while no name was set.
    g.tbf.ulRelCauseName = "TBF_REL_NORMAL";
    g.tbf.tbf.ul_tbf_status = 1;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(BlkModel::kTbfMode), "");
    EXPECT_FALSE(model.Values().Enabled(BlkModel::kTbfMode));
    EXPECT_EQ(model.Values().Text(BlkModel::kUlRelCause), "TBF_REL_NORMAL");
    EXPECT_EQ(model.Values().Text(BlkModel::kUlTbfStatus), "Access");
    g.tbf.tbf.tbf_mode = 1;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(BlkModel::kTbfMode), "EGPRS_TBF");
}

TEST(BlkModelTest, SixteenBitBlockNumbersAndGeneralValues) {
    BlkModel model;
    BlkModel::Groups g;
    // For this sixteen-bit field 255 is an ordinary block number and must stay visible. Only 65535
    // marks it as absent, unlike the coding scheme, where 255 does.
    g.blk.dl_bsn1 = 255;
    g.general.t3192 = 500;
    g.general.bep_period = 3;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(BlkModel::kDlBsn1), "255");
    EXPECT_TRUE(model.Values().Enabled(BlkModel::kDlBsn1));
    EXPECT_EQ(model.Values().Text(1126), "500");
    EXPECT_EQ(model.Values().Text(1135), "3");
    EXPECT_FALSE(model.Values().Enabled(1194)); // ul_coding_scheme 255
    g.blk.dl_bsn1 = 65535;
    // Both fields change in one Show, in opposite directions: the block number's box is disabled
    // while the coding scheme's is enabled again, so a disabled box must not stay that way once a
    // value arrives.
    g.blk.ul_coding_scheme = 2;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(BlkModel::kDlBsn1), "");
    EXPECT_FALSE(model.Values().Enabled(BlkModel::kDlBsn1));
    EXPECT_EQ(model.Values().Text(1194), "2");
    EXPECT_TRUE(model.Values().Enabled(1194));
}

} // namespace
