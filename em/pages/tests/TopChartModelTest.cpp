// The "Top 10 Power Level" chart: its initial points and colours and the
// values a measurement report gives each bar.
#include <gtest/gtest.h>

#include "CGraph.h"
#include "TopChartModel.h"

namespace {

TEST(TopChartModelTest, WholeRoundsHalvesUpward) {
    // The input is in quarters of a dBm. -290 is -72.5 and goes up to -72, -291 is -72.75 and goes
    // to -73, and -2 is -0.5 and gives 0. Plain integer division would turn -291 into -72.
    const struct {
        int32_t quarters, whole;
    } cases[] = {{-290, -72}, {-291, -73}, {-289, -72}, {-288, -72}, {2, 1}, {1, 0}, {-2, 0}, {-3, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TopChartModel::Whole(c.quarters), c.whole) << c.quarters;
}

TEST(TopChartModelTest, PcsChannels) {
    // Channels 1536 to 1834 lose 1024 and get flag 1, so 1600 becomes 576. Their neighbours 1535
    // and 1835 pass unchanged with flag 0, which fixes both ends of the range.
    const struct {
        uint16_t channel;
        int value, flag;
    } cases[] = {{1600, 576, 1}, {1536, 512, 1}, {1834, 810, 1}, {1535, 1535, 0}, {1835, 1835, 0}, {60, 60, 0}};
    for (const auto& c : cases) {
        // Neither -1 is an expected result, so an output that Channel leaves unwritten fails the
        // comparison.
        int value = -1, flag = -1;
        TopChartModel::Channel(c.channel, value, flag);
        EXPECT_EQ(value, c.value) << c.channel;
        EXPECT_EQ(flag, c.flag) << c.channel;
    }
}

TEST(TopChartModelTest, InitialChart) {
    std::unique_ptr<CGraph> chart = TopChartModel::MakeChart();
    EXPECT_EQ(chart->GraphType(), 30);
    ASSERT_EQ(chart->SeriesCount(), 1);
    // Point 0 is the serving cell and neighbour n of a report goes to point n + 1, as the report
    // test below reads them.
    EXPECT_EQ(chart->Series(0)->GetDataCount(), 11);
    for (int g = 0; g < 11; ++g) {
        EXPECT_EQ(chart->Series(0)->GetData(g), -50) << g;
        EXPECT_EQ(chart->GetDataColor(g), TopChartModel::Colours()[static_cast<size_t>(g)]) << g;
    }
    EXPECT_EQ(chart->GetDataColor(10), ChartRgb(128, 128, 128));
}

TEST(TopChartModelTest, ReportGivesTheBars) {
    std::unique_ptr<CGraph> chart = TopChartModel::MakeChart();
    RrEmMeasurementReportInfo m;
    m.serv_rla_in_quarter_dbm = -290;
    // 600 is below 1536, so the channel conversion alone would give flag 0; the flag of 1 expected
    // below goes with the serving band instead.
    m.serving_arfcn = 600;
    m.serving_current_band = 4;
    // C1 and C2 are in quarters as well: 41 is 10.25 and reads 10, and the C2 of 8 reads 2. The
    // frame offset of 12 is not scaled.
    m.c1_serv_cell = 41;
    m.serv_gprs_supported = 1;
    m.gprs_c31_c32_enable = true;
    m.rla_in_quarter_dbm[0] = -291;
    m.nc_arfcn[0] = 1600;
    // 7 sets the three low status bits, and each comes back with its own weight in flags: 1, 2 and
    // 4.
    m.nc_info_status[0] = 7;
    m.frame_offset[0] = 12;
    m.c2[0] = 8;
    m.nc_arfcn[1] = 1535;
    m.nc_info_status[1] = 0;
    TopChartModel::Update(*chart, m);
    CGraphSeries& s = *chart->Series(0);
    EXPECT_EQ(s.GetSeriesFlag(), 1);
    EXPECT_EQ(s.GetData(0), -72);
    int range = 0, flag = 0;
    s.GetDataRange(0, range, flag);
    EXPECT_EQ(range, 600); // the serving cell's PCS channel stays
    EXPECT_EQ(flag, 1);
    int details[6], flags[3];
    s.GetDataDetail(0, details, flags);
    EXPECT_EQ(details[0], 10);
    EXPECT_EQ(details[5], 1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(s.GetData(1), -73);
    s.GetDataRange(1, range, flag);
    EXPECT_EQ(range, 576);
    EXPECT_EQ(flag, 1);
    s.GetDataDetail(1, details, flags);
    EXPECT_EQ(details[1], 2);
    EXPECT_EQ(details[3], 12);
    EXPECT_EQ(details[5], 4);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 2);
    EXPECT_EQ(flags[2], 4);
    s.GetDataRange(2, range, flag);
    EXPECT_EQ(range, 1535);
    EXPECT_EQ(flag, 0);
    s.GetDataDetail(2, details, flags);
    // The OR is 0 only if all four values are 0, so one check covers them.
    EXPECT_EQ(flags[0] | flags[1] | flags[2] | details[5], 0);
}

} // namespace
