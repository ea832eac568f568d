// The "Video Telephony" page's texts, multiplex tables and charts from
// hand-made video-telephony values.
#include <gtest/gtest.h>

#include "CGraph.h"
#include "VtStatusModel.h"

namespace {

using Vts = VtStatusModel;

// Each row names the function to call, so one loop covers all the tables. Several of them give -1
// a name of its own, so -1 is not simply out of range, while codes past the last name return null.
TEST(VtStatusModelTest, NameTables) {
    const struct {
        const char* (*table)(int32_t);
        int32_t code;
        const char* name; // null: no name
    } cases[] = {
        {Vts::CallStateName, -1, "INIT"},           {Vts::CallStateName, 0, "SYNCHRONIZED"},
        {Vts::CallStateName, 2, "CONNECTEDCHANNELS"}, {Vts::CallStateName, 5, "LOSTSYNC"},
        {Vts::CallStateName, 6, nullptr},           {Vts::CallStateName, -2, nullptr},
        {Vts::MasterSlaveName, -1, "INVALID"},      {Vts::MasterSlaveName, 1, "MASTER"},
        {Vts::MasterSlaveName, 2, nullptr},         {Vts::RetransmissionName, 2, "WNSRP"},
        {Vts::RetransmissionName, 3, nullptr},      {Vts::CodecTypeName, -1, "UNKNOWN"},
        {Vts::CodecTypeName, 0, "Amr"},             {Vts::CodecTypeName, 11, "H263"},
        {Vts::CodecTypeName, 18, "H249ModalInterface"}, {Vts::CodecTypeName, 19, "Last"},
        {Vts::CodecTypeName, 20, nullptr},          {Vts::ForwardAlName, 0, "AL1"},
        {Vts::ForwardAlName, 2, "AL3"},             {Vts::ForwardAlName, 3, nullptr},
        {Vts::ResolutionName, -1, "INVALID"},       {Vts::ResolutionName, 2, "CIF"},
        {Vts::ResolutionName, 3, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = c.table(c.code);
        // A null name in the row means the table must return a null pointer; an empty string would
        // not do, because null is what makes the page keep its text.
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.code;
        else
            EXPECT_EQ(name, nullptr) << c.code;
    }
}

// Refresh is called twice on one model. The second call has codes without names next to new
// numbers, to show that each box is updated or kept on its own.
TEST(VtStatusModelTest, ValuesAndCodesOutsideTheirListsKeepTheText) {
    VtEmGroups vt;
    vt.callState = 1;
    vt.masterSlaveStatus = 0;
    vt.retransmissionProtocol = 2;
    vt.roundTripDelay = -40;
    vt.admMemMaxUsed = 512;
    // Members left out of these initializers take their defaults, so each channel lists just the
    // values that matter here.
    vt.incomingVideo = {.lcn = 3, .is_chan_duplex = 1, .codec_type = 11, .resolution_choice = 1, .forward_al = 0,
                       .max_sdu_size = 160};
    vt.outgoingAudio = {.lcn = 4, .codec_type = 0, .forward_al = -1, .max_sdu_size = 32};
    vt.statistic.vt_DL_video_I_frame_num = 7;
    // This is above the signed 32-bit maximum of 2147483647, so the text is right only if the
    // counter is printed as unsigned.
    vt.statistic.vt_UL_csr_size = 4000000000u;
    vt.statistic.vt_incoming_control_total_packets = 9;
    Vts model;
    model.Refresh(vt);
    // The reference is used again after the second Refresh, so Values() has to return the model's
    // own object and not a copy.
    const EmFormValues& v = model.Values();
    EXPECT_EQ(v.Text(Vts::kCallState), "CONNECTED");
    EXPECT_EQ(v.Text(Vts::kMasterSlave), "SLAVE");
    EXPECT_EQ(v.Text(Vts::kRetransmission), "WNSRP");
    EXPECT_EQ(v.Text(Vts::kRoundTripDelay), "-40");
    EXPECT_EQ(v.Text(Vts::kAdmMemMaxUsed), "512");
    EXPECT_EQ(v.Text(1456), "3");
    EXPECT_EQ(v.Text(1457), "1");
    EXPECT_EQ(v.Text(1458), "H263");
    EXPECT_EQ(v.Text(1459), "AL1");
    EXPECT_EQ(v.Text(1460), "160");
    EXPECT_EQ(v.Text(1461), "QCIF");
    EXPECT_EQ(v.Text(1468), "Amr");
    // For the adaptation layer -1 is a listed code with the text "UNKNOWN", unlike 3 below, which
    // has no name and leaves "AL1" in place.
    EXPECT_EQ(v.Text(1469), "UNKNOWN");
    EXPECT_EQ(v.Text(1485), "7");
    EXPECT_EQ(v.Text(1507), "4000000000");
    EXPECT_EQ(v.Text(1521), "9");

    // Call state 6 and codes the lists lack leave the texts; the numbers follow.
    vt.callState = 6;
    vt.incomingVideo = {.lcn = 5, .codec_type = 20, .resolution_choice = 3, .forward_al = 3, .max_sdu_size = 8};
    vt.roundTripDelay = 12;
    model.Refresh(vt);
    EXPECT_EQ(v.Text(Vts::kCallState), "CONNECTED");
    EXPECT_EQ(v.Text(1456), "5");
    EXPECT_EQ(v.Text(1458), "H263");
    EXPECT_EQ(v.Text(1459), "AL1");
    EXPECT_EQ(v.Text(1460), "8");
    EXPECT_EQ(v.Text(1461), "QCIF");
    EXPECT_EQ(v.Text(Vts::kRoundTripDelay), "12");
}

// The 16 entries go into a grid of four columns, entry i in row i / 4 and column i % 4: entry 14
// lands in row 3, column 2.
TEST(VtStatusModelTest, MuxTablesFillRowByRow) {
    VtEmGroups vt;
    for (uint32_t i = 0; i < 16; ++i) {
        // Downlink entries belong to the incoming table and uplink ones to the outgoing table. The
        // offset of 100 would expose a mix-up of the two.
        vt.statistic.vt_downlink_mc_tbl[i] = i;
        vt.statistic.vt_uplink_mc_tbl[i] = 100 + i;
    }
    vt.statistic.vt_uplink_mc_tbl[15] = 0xFFFFFFFFu; // "%d"
    Vts model;
    model.Refresh(vt);
    EXPECT_EQ(model.IncomingMux().Cell(0, 0), "0");
    EXPECT_EQ(model.IncomingMux().Cell(0, 3), "3");
    EXPECT_EQ(model.IncomingMux().Cell(1, 0), "4");
    EXPECT_EQ(model.IncomingMux().Cell(3, 2), "14");
    EXPECT_EQ(model.OutgoingMux().Cell(2, 1), "109");
    EXPECT_EQ(model.OutgoingMux().Cell(3, 3), "-1");
}

// The axis covers 40 points. It stays at 0 to 40 while fewer than 40 samples exist, then slides
// along, ending at the count and starting at count - 39: 45 samples give 6 to 45.
TEST(VtStatusModelTest, RateLimitsAndPoints) {
    EXPECT_EQ(Vts::RateLimits(0), (Vts::AxisLimits{0, 40, 5}));
    EXPECT_EQ(Vts::RateLimits(25), (Vts::AxisLimits{0, 40, 5}));
    EXPECT_EQ(Vts::RateLimits(39), (Vts::AxisLimits{0, 40, 5}));
    EXPECT_EQ(Vts::RateLimits(40), (Vts::AxisLimits{1, 40, 5}));
    EXPECT_EQ(Vts::RateLimits(45), (Vts::AxisLimits{6, 45, 5}));
    // A point is the sample divided by 1000 and rounded to the nearest, so 1499 gives 1 and 1500
    // gives 2. INT32_MAX is included because adding 500 to it doesn't fit in 32 bits.
    const struct {
        int32_t sample;
        int point;
    } cases[] = {{64000, 64}, {1499, 1}, {1500, 2}, {499, 0}, {0, 0}, {INT32_MAX, 2147484}};
    for (const auto& c : cases)
        EXPECT_EQ(Vts::RatePoint(c.sample), c.point) << c.sample;
}

// The ring has 40 slots, and the chart starts with the oldest one, whatever its position. Once the
// count passes 40, all points are shown and the reading wraps from slot 39 to slot 0.
TEST(VtStatusModelTest, RateChartShowsTheSamplesFromTheOldest) {
    struct Case {
        int32_t count, oldest;
        int xMin, xMax;
        int shown; // points set, from group 0
    };
    const Case cases[] = {{0, 0, 0, 40, 0}, {25, 0, 0, 40, 25}, {45, 6, 6, 45, 40}};
    for (const Case& c : cases) {
        VtRings rings;
        for (int slot = 0; slot < 40; ++slot)
            rings.samples[2][static_cast<size_t>(slot)] = slot * 1000 + 500; // drawn as slot + 1
        // Only ring 2 is filled, and the same index is passed to UpdateRateChart, so reading
        // another ring would fail the 25 and 45 cases.
        rings.state[2] = {c.count, c.oldest, 0};
        std::unique_ptr<CGraph> chart = Vts::MakeRateChart();
        Vts::UpdateRateChart(*chart, rings, 2);
        EXPECT_EQ(chart->XMinimum(), c.xMin) << c.count;
        EXPECT_EQ(chart->XMaximum(), c.xMax) << c.count;
        const CGraphSeries& s = *chart->Series(0);
        // The series has 40 points even when there are fewer samples; the rest hold -1 and are not
        // cut off.
        ASSERT_EQ(s.GetDataCount(), 40);
        for (int i = 0; i < 40; ++i) {
            // With oldest 6, point 0 comes from slot 6, whose sample 6500 is drawn as 7, and point
            // 34 comes from slot 0 and is drawn as 1.
            const int expected = i < c.shown ? (c.oldest + i) % 40 + 1 : -1;
            EXPECT_EQ(s.GetData(i), expected) << c.count << " point " << i;
        }
    }
}

// Both charts must be complete before any data arrives, with their type, axis range and series
// already set, since the update functions are handed an existing chart.
TEST(VtStatusModelTest, InitialCharts) {
    std::unique_ptr<CGraph> rate = Vts::MakeRateChart();
    EXPECT_EQ(rate->GraphType(), 21);
    EXPECT_EQ(rate->GraphSubType(), 7);
    EXPECT_EQ(rate->XMinimum(), 0);
    EXPECT_EQ(rate->XMaximum(), 40);
    EXPECT_EQ(rate->GetDataColor(0), ChartRgb(158, 0, 93));

    // The mark is passed by pointer so that it can be absent. Without one the bars are still
    // created, each a series with a single zero point.
    std::unique_ptr<CGraph> bar = Vts::MakeBarChart(nullptr);
    EXPECT_EQ(bar->GraphType(), 0);
    EXPECT_EQ(bar->GraphSubType(), 6);
    ASSERT_EQ(bar->SeriesCount(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(bar->Series(i)->GetDataCount(), 1);
        EXPECT_EQ(bar->Series(i)->GetFirstGroup(), 0);
        EXPECT_EQ(bar->Series(i)->GetFirstValue(), 0);
    }
    const int32_t mark = 14;
    // Given a mark, the axis runs from mark - 15 to mark, which leaves one position free before
    // the first of the 15 bars.
    EXPECT_EQ(Vts::MakeBarChart(&mark)->XMinimum(), -1);
    EXPECT_EQ(Vts::MakeBarChart(&mark)->XMaximum(), 14);
}

// The bars show the counters from mark - 14 to mark, one per series. The last case uses mark 255,
// the highest index of the 256 counters.
TEST(VtStatusModelTest, BarChartShowsTheFifteenNumbersUpToTheMark) {
    VtXsrpTable table;
    for (int i = 0; i < 256; ++i)
        table.counters[static_cast<size_t>(i)] = i % 11;
    struct Case {
        int32_t mark;
        int xMin;
        int first; // sequence number of series 0
    };
    for (const Case& c : {Case{14, -1, 0}, Case{20, 5, 6}, Case{255, 240, 241}}) {
        // Only the mark changes between cases; the counters stay, so differing bars come from the
        // moved window alone.
        table.mark = c.mark;
        std::unique_ptr<CGraph> chart = Vts::MakeBarChart(nullptr);
        Vts::UpdateBarChart(*chart, table);
        EXPECT_EQ(chart->XMinimum(), c.xMin) << c.mark;
        EXPECT_EQ(chart->XMaximum(), c.mark) << c.mark;
        // The counters repeat every 11 entries, so a window off by one would change every bar. For
        // mark 20, series 0 shows counter 6 with value 6, and series 14 shows counter 20 with
        // value 9.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(chart->Series(i)->GetData(0), (c.first + i) % 11) << c.mark << " series " << i;
    }
}

} // namespace
