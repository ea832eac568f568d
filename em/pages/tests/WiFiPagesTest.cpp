// The WiFi pages without a window: which samples a chart shows, the scales,
// the band layout, the texts of the grids and lists, and the chart models
// over a database fed with the target's own lines.
#include <gtest/gtest.h>

#include "CGraph.h"
#include "WiFiChartModels.h"
#include "WiFiEngineerDB.h"
#include "WiFiPageRules.h"
#include "WiFiRecords.h"

namespace {

// Copies a series into a vector, oldest sample first, so a test can compare the whole content or
// look at the tail with back().
std::vector<int> WiFiSeriesValues(CGraph& chart, int series = 0) {
    std::vector<int> values;
    CGraphSeries* s = chart.Series(series);
    for (int i = 0; i < s->GetDataCount(); ++i)
        values.push_back(s->GetData(i));
    return values;
}

// Sends one trace line through the record handler, so the parsing is tested along with the page.
// The time stamp only matters where a list shows it, as the voice events do.
void WiFiLine(WiFiEngineerDB& db, const std::string& text, uint32_t timeStamp = 0) {
    db.HandleRecord(WiFiTraceRecord(text, timeStamp));
}

TEST(WiFiWindowTest, WindowsOfShortAndLongRings) {
    // The expected window reads: first sample, number of samples, x minimum, x maximum, x
    // interval. The first sample fits count - ((write - start) modulo length). For the wrapped
    // writer, 100 - 1500 + 1600 = 200 and 1800 - 200 = 1600. With 120 samples the axis still spans
    // 0 to 199.
    struct Case {
        int32_t start, write, count, length;
        WiFiWindow expected;
    } cases[] = {
        {0, 0, 0, 1600, {0, 0, 0, 199, 10}},
        {0, 120, 120, 1600, {0, 120, 0, 199, 10}},
        {50, 250, 250, 1600, {50, 200, 50, 249, 10}},
        // Held: the window stays 500 samples behind the writer.
        {100, 600, 800, 1600, {300, 200, 300, 499, 10}},
        // Wrapped writer.
        {1500, 100, 1800, 1600, {1600, 200, 1600, 1799, 10}},
        {0, 200, 10200, 1600, {10000, 200, 10000, 10199, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WiFiLongWindow(c.start, c.write, c.count, c.length), c.expected) << c.count;
    // The short form knows only the total, so it shows the last 200: 250 - 200 = 50.
    EXPECT_EQ(WiFiShortWindow(250), (WiFiWindow{50, 200, 50, 249, 10}));
    EXPECT_EQ(WiFiShortWindow(450), (WiFiWindow{250, 200, 250, 449, 10}));
    // These two totals sit on either side of the step. 10200 starts the window at 10000 and takes
    // interval 20, while 10199 starts it at 9999 and keeps 10.
    EXPECT_EQ(WiFiShortWindow(10200).xInterval, 20);
    EXPECT_EQ(WiFiShortWindow(10199).xInterval, 10);
}

TEST(WiFiWindowTest, ValueSignalAndStateScales) {
    // The expected intervals fit one rule: c is a tenth of the range, rounded down. c = 0 gives 1,
    // otherwise the interval is the next multiple of 5 above c. So 49 gives c = 4 and 5, 50 gives
    // c = 5 and 10, 120 gives c = 12 and 15.
    EXPECT_EQ(WiFiValueScale(2), (WiFiScale{0, 2, 1}));
    EXPECT_EQ(WiFiValueScale(9).interval, 1);
    EXPECT_EQ(WiFiValueScale(10).interval, 5);
    EXPECT_EQ(WiFiValueScale(49).interval, 5);
    EXPECT_EQ(WiFiValueScale(50).interval, 10);
    EXPECT_EQ(WiFiValueScale(120).interval, 15);
    // RSSI from -80 with the reset maximum 2: c = 8, interval 10.
    EXPECT_EQ(WiFiSignalScale(-80, 2), (WiFiScale{-80, 2, 10}));
    EXPECT_EQ(WiFiSignalScale(0, 2), (WiFiScale{0, 2, 1}));
    // The range counts from the minimum, not from 0: 200 - (-100) = 300, c = 30, interval 35.
    EXPECT_EQ(WiFiSignalScale(-100, 200).interval, 35);
    // The range here is 4294967295, more than an int32_t can hold. The minimum must still come
    // through unchanged.
    EXPECT_EQ(WiFiSignalScale(INT32_MIN, INT32_MAX).minimum, INT32_MIN) << "no overflow";
    // With a minimum of 0 the signed scale equals the plain value scale. A negative minimum widens
    // the range: -60 to 60 is 120, so c = 12.
    EXPECT_EQ(WiFiSignedScale(0, 60), WiFiValueScale(60));
    EXPECT_EQ(WiFiSignedScale(-60, 60), (WiFiScale{-60, 60, 15}));
    // The maximum is derived from the size of the label table, so adding a label moves the axis.
    // The axis begins at -1, one step below state 0.
    EXPECT_EQ(WiFiStateScale(static_cast<int32_t>(WiFiMacStateLabels().size())), (WiFiScale{-1, 8, 1}));
    EXPECT_EQ(WiFiStateScale(static_cast<int32_t>(WiFiRateLabels().size())), (WiFiScale{-1, 11, 1}));
}

TEST(WiFiWindowTest, FeedOverwritesAppendsAndShrinks) {
    CGraphSeries series;
    WiFiFeedSeries(series, 3, [](int32_t i) { return i * 10; });
    // The second feed is longer than the first: index 2 changes from 20 to 2, and indexes 3 and 4
    // are appended.
    WiFiFeedSeries(series, 5, [](int32_t i) { return i; });
    EXPECT_EQ(series.GetDataCount(), 5);
    EXPECT_EQ(series.GetData(2), 2);
    EXPECT_EQ(series.GetData(4), 4);
    // A shorter feed must also drop the old tail, or samples of an earlier window would stay on
    // the chart.
    WiFiFeedSeries(series, 2, [](int32_t i) { return 7 + i; });
    EXPECT_EQ(series.GetDataCount(), 2);
    EXPECT_EQ(series.GetData(1), 8);
}

TEST(WiFiLayoutTest, BandsOfAGroupBox) {
    // 100 high box: top + 10 .. bottom - 5, (85 - 5) / 2 = 40 per band.
    const auto bands = WiFiChartBands({10, 0, 510, 100}, 60, 2);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].left, 65);
    EXPECT_EQ(bands[0].top, 10);
    EXPECT_EQ(bands[0].bottom, 50);
    // The second band starts exactly where the first ends, so stacked charts share an edge. Two
    // bands of 40 use 80 of the 85 pixels and end at 90.
    EXPECT_EQ(bands[1].top, 50);
    EXPECT_EQ(bands[1].bottom, 90);
    EXPECT_EQ(bands[1].right, 505);
    // Asking for no bands gives an empty list, so the height is never shared out among zero.
    EXPECT_TRUE(WiFiChartBands({0, 0, 10, 10}, 0, 0).empty());
    EXPECT_EQ(WiFiPaletteColor(0), ChartRgb(158, 0, 93));
    EXPECT_EQ(WiFiPaletteColor(5), ChartRgb(68, 140, 203));
}

TEST(WiFiTextsTest, ElapsedPositionAndStatisticForms) {
    // A base of 1000 seconds leaves room for a time before it, which the check of a clock set back
    // needs.
    const FileTime since = 1000 * kFileTimeTicksPerSecond;
    // 3661 seconds are 3600 + 60 + 1, so each field shows 1.
    EXPECT_EQ(WiFiElapsedText(since + 3661 * kFileTimeTicksPerSecond, since), "01:01:01");
    // Hours run on past 24 and past two digits; they are not turned into days.
    EXPECT_EQ(WiFiElapsedText(since + 100ull * 3600 * kFileTimeTicksPerSecond + 5 * kFileTimeTicksPerSecond, since),
              "100:00:05");
    EXPECT_EQ(WiFiElapsedText(since - 5, since), "00:00:00") << "a clock set back counts as 0";
    EXPECT_EQ(WiFiPosText(150), "Pos: 150");
    // The counter is held signed but shown as 32 bits unsigned, so -1 reads 2^32 - 1.
    EXPECT_EQ(WiFiUnsignedText(-1), "4294967295");
    EXPECT_EQ(WiFiAssociationText(0), "Idle");
    EXPECT_EQ(WiFiAssociationText(3), "Associate");
    // Blanks around the number are accepted and so is a minus sign, so the parser does not itself
    // refuse a negative interval.
    EXPECT_EQ(WiFiParseInterval(" 250 "), 250);
    EXPECT_EQ(WiFiParseInterval("-5"), -5);
    // Failure is a missing value, not 0: empty text, trailing letters and a number too large for
    // 32 bits give no result.
    EXPECT_FALSE(WiFiParseInterval(""));
    EXPECT_FALSE(WiFiParseInterval("25x"));
    EXPECT_FALSE(WiFiParseInterval("99999999999"));
}

TEST(WiFiTextsTest, BssGridColumnsAndCells) {
    // The results fit 375 of the 500 pixels shared among the data columns, with 120 as the least
    // width: 375 / 3 = 125, 375 / 10 = 37 raised to 120, and 375 / 1 = 375.
    EXPECT_EQ(WiFiBssColumnWidth(500, 3), 125);
    EXPECT_EQ(WiFiBssColumnWidth(500, 10), 120);
    EXPECT_EQ(WiFiBssColumnWidth(500, 0), 375) << "an empty list still has one data column";
    ASSERT_EQ(WiFiBssRowNames().size(), static_cast<size_t>(kWiFiBssRows));
    WiFiBssInfo e;
    e.bssid = "00: 11: 22: 33: 44: 55";
    e.privacy = 200;
    e.rssi = -70;
    e.channel_number = -1;
    e.ssid = "lab";
    // Row 0 is the heading and shows the index passed in, 4, not a field of the entry. The other
    // rows pick one field each.
    EXPECT_EQ(WiFiBssCellText(e, 4, 0), "[4]");
    EXPECT_EQ(WiFiBssCellText(e, 4, 1), e.bssid);
    EXPECT_EQ(WiFiBssCellText(e, 4, 2), "200");
    EXPECT_EQ(WiFiBssCellText(e, 4, 4), "lab");
    // The signal keeps its sign, while the channel number in row 8 is printed unsigned, so -1
    // looks quite different there.
    EXPECT_EQ(WiFiBssCellText(e, 4, 5), "-70");
    EXPECT_EQ(WiFiBssCellText(e, 4, 8), "4294967295");
}

TEST(WiFiTextsTest, StatisticsFields) {
    WiFiEngineerDB db;
    db.associationType = 1;
    // The negative values are chosen to tell signed fields from unsigned ones: intRssiMin must
    // read -90, and rxPacketCount must read 2^32 - 2.
    db.intRssiMin = -90;
    db.rxPacketCount = -2;
    db.packetType[2] = 7;
    db.intRateCrcErrNum[11] = 3;
    // An unknown label yields an empty field, so a renamed label fails as a text mismatch instead
    // of stopping the test.
    auto find = [](const std::vector<WiFiStatField>& fields, const std::string& label) {
        for (const WiFiStatField& f : fields)
            if (f.label == label)
                return f;
        return WiFiStatField{};
    };
    const auto supc = WiFiSupcFields(db);
    EXPECT_EQ(supc.size(), 32u);
    EXPECT_EQ(find(supc, "associationType").text, "Associate");
    const auto rx = WiFiRxFields(db);
    EXPECT_EQ(rx.size(), 28u);
    EXPECT_EQ(find(rx, "intRssiMin").text, "-90");
    EXPECT_EQ(find(rx, "rxPacketCount").text, "4294967294");
    // The group names are compared letter for letter, and their prefixes differ (wndv_ and
    // wndrv_).
    EXPECT_EQ(find(rx, "rxPacketCount").group, "wndv_hw_statistics_struct");
    EXPECT_EQ(find(rx, "weplcvErrorCount").group, "wndrv_wep_statistics_struct");
    const auto grids = WiFiRxGrids(db);
    // The count is asserted because the lines below index the grids. Row numbers equal the array
    // indexes of the database: intRateCrcErrNum[11] lands in row 11, packetType[2] in row 2.
    ASSERT_EQ(grids.size(), 3u);
    EXPECT_EQ(grids[0].rowNames[2], "5.5M");
    EXPECT_EQ(grids[0].cells[11][1], "3");
    EXPECT_EQ(grids[2].cells[2][0], "7");
}

TEST(WiFiVoiceListTest, ColumnsCellsColoursAndCombos) {
    // Session 12 has only uplink lines and session 3 only downlink lines, so a list that mixed up
    // directions or sessions would show wrong counts or cells.
    WiFiEngineerDB db;
    WiFiLine(db, "[VoRTP] Enter UL::Start; sid=12, ts=0", 77);
    WiFiLine(db, "[VoRTP] Enter DL::Start; sid=3");
    WiFiLine(db, "[VoRTP] UL-Born; sid=12, ts=160, type=2, payload_sz=33, m=1", 90);
    WiFiLine(db, "[VoRTP] DL-Arrival; sid=3, seq=9, ts=320, type=0, payload_sz=160, pt=8, m=0");
    const auto down = WiFiVoiceColumns(WiFiVoiceKind::Downlink, 700);
    ASSERT_EQ(down.size(), 10u);
    EXPECT_EQ(down.back().title, "Link");
    EXPECT_EQ(down.back().width, 49);
    EXPECT_EQ(WiFiVoiceColumns(WiFiVoiceKind::Events, 500).back().width, 79);
    EXPECT_EQ(WiFiVoiceColumns(WiFiVoiceKind::Uplink, 500).back().width, 29);

    // Four lines were fed, but only the two starts are events. The events list is not bound to a
    // session: with session 0 passed it still shows the row of session 12.
    EXPECT_EQ(WiFiVoiceRowCount(db, WiFiVoiceKind::Events, 0), 2);
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Events, 0, 0, 1), "UL start");
    // The 77 is the time stamp handed to WiFiLine, not the ts field of the line.
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Events, 0, 0, 2), "77");
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Events, 0, 0, 3), "12");
    EXPECT_EQ(WiFiVoiceRowCount(db, WiFiVoiceKind::Uplink, 12), 1);
    EXPECT_EQ(WiFiVoiceRowCount(db, WiFiVoiceKind::Uplink, 0), 0) << "no session 0";
    // Columns differ by direction: 5 is payload_sz for the uplink, while 3 is seq and 7 is pt for
    // the downlink.
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Uplink, 12, 0, 5), "33");
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Downlink, 3, 0, 3), "9");
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Downlink, 3, 0, 7), "8");
    EXPECT_EQ(WiFiVoiceCellText(db, WiFiVoiceKind::Downlink, 3, 1, 1), "") << "no such row";

    // The colour depends on the event text alone, and some texts share one colour.
    EXPECT_EQ(WiFiVoiceRowColor("Born"), WiFiVoiceRowColor("DL start"));
    EXPECT_EQ(WiFiVoiceRowColor("Sent"), WiFiVoiceRowColor("DL stop"));
    EXPECT_EQ(WiFiVoiceRowColor("UL start"), ChartRgb(242, 175, 204));
    // Empty text has a colour, white, but an unknown text has none, so a caller must check before
    // using the result.
    EXPECT_EQ(WiFiVoiceRowColor(""), ChartRgb(255, 255, 255));
    EXPECT_FALSE(WiFiVoiceRowColor("Other"));

    // The flag reverses the order of the entries; the sessions listed stay the same.
    EXPECT_EQ(WiFiSessionEntries(db, false), (std::vector<std::string>{"3", "12"}));
    EXPECT_EQ(WiFiSessionEntries(db, true), (std::vector<std::string>{"12", "3"}));
    EXPECT_EQ(WiFiVoiceTabTitles(12)[0], "VoRTP Session 12 Uplink Traffic");
    EXPECT_EQ(WiFiVoiceTabTitles(12)[3], "Session 12 Jitter Depth / Others");
}

TEST(WiFiChartModelTest, EmptyDatabaseShowsEmptyChartsAndInitialTexts) {
    WiFiEngineerDB db;
    WiFiRssiModel rssi(&db);
    // The cursor starts at index 100, and its text is there before the first Refresh.
    EXPECT_EQ(rssi.Text(WiFiRssiModel::kSignalPos), "Pos: 100");
    rssi.Refresh();
    EXPECT_EQ(rssi.Chart(WiFiRssiModel::kRssi).XMinimum(), 0);
    EXPECT_EQ(rssi.Chart(WiFiRssiModel::kRssi).XMaximum(), 199);
    EXPECT_EQ(rssi.Chart(WiFiRssiModel::kRssi).Series(0)->GetDataCount(), 0);
    EXPECT_EQ(rssi.Text(WiFiRssiModel::kRssiValue), "0");
    EXPECT_EQ(rssi.Text(WiFiRssiModel::kQueuePos), "Pos: 100");
    // Session 0 was never started, so the depth model must cope with a session the database does
    // not know. Its empty axis ends at 200, not at 199 as on the signal chart.
    int32_t session = 0;
    WiFiJitterDepthModel depth(&db, &session);
    depth.Refresh();
    EXPECT_EQ(depth.Text(WiFiJitterDepthModel::kDepthPos), "Pos: 100");
    EXPECT_EQ(depth.Chart(WiFiJitterDepthModel::kDepth).XMaximum(), 200);
}

TEST(WiFiChartModelTest, RssiWindowScaleAndCursorText) {
    WiFiEngineerDB db;
    // The signal repeats after 41 samples and the quality after 7, so a window off by one sample
    // shows up in the values.
    for (int i = 0; i < 250; ++i)
        db.AddRssiSq(-80 + (i % 41), i % 7);
    WiFiRssiModel model(&db);
    model.Refresh();
    CGraph& rssi = model.Chart(WiFiRssiModel::kRssi);
    EXPECT_EQ(rssi.XMinimum(), 50);
    EXPECT_EQ(rssi.XMaximum(), 249);
    EXPECT_EQ(rssi.Series(0)->GetDataCount(), 200);
    // Position text = first sample of the window + cursor index: 50 + 100 = 150. There the signal
    // is -80 + 27 = -53 and the quality 3.
    EXPECT_EQ(model.Text(WiFiRssiModel::kSignalPos), "Pos: 150");
    // Sample 150 is -80 + 150 % 41.
    EXPECT_EQ(model.Text(WiFiRssiModel::kRssiValue), std::to_string(-80 + 150 % 41));
    EXPECT_EQ(model.Text(WiFiRssiModel::kSqValue), std::to_string(150 % 7));
    // The highest signal fed is -40, yet the scale runs up to 2: the range is 82, c = 8, interval
    // 10.
    EXPECT_EQ(rssi.YInterval(), 10) << "-80 .. 2";
}

TEST(WiFiChartModelTest, HeldRingKeepsItsWindowUntilReleased) {
    WiFiEngineerDB db;
    // Each sample equals its own position, so a value read from the chart tells where the window
    // stands.
    for (int i = 0; i < 1600; ++i)
        db.AddMessageSize(i, 0, 0, 0);
    WiFiRssiModel model(&db);
    model.Refresh();
    const int before = model.Chart(WiFiRssiModel::kQueue).XMinimum();
    EXPECT_EQ(before, 1400);
    // Pressing sets both the cursor, to 30, and the hold of the ring behind this chart.
    ASSERT_TRUE(model.PressIndex(WiFiRssiModel::kQueue, 30));
    EXPECT_EQ(db.messageSizeHold, 1);
    EXPECT_EQ(db.rssiHold, 0) << "the queue chart holds the message sizes only";
    // Samples go on arriving during the hold. They start at 5000 so that one leaking into the held
    // window could not be mistaken for an old one.
    for (int i = 0; i < 300; ++i)
        db.AddMessageSize(5000 + i, 0, 0, 0);
    model.Refresh();
    EXPECT_EQ(model.Chart(WiFiRssiModel::kQueue).XMinimum(), before);
    EXPECT_EQ(model.Chart(WiFiRssiModel::kQueue).Series(0)->GetData(30), 1430);
    EXPECT_EQ(model.Text(WiFiRssiModel::kQueuePos), "Pos: 1430");
    model.Release();
    EXPECT_EQ(db.messageSizeHold, 0);
    db.AddMessageSize(9, 0, 0, 0);
    model.Refresh();
    // Samples taken during the hold count: 1600 + 300 + 1 = 1901, so the window starts at 1701 and
    // its last sample is the 9 just added.
    EXPECT_EQ(model.Chart(WiFiRssiModel::kQueue).XMinimum(), 1901 - 200);
    EXPECT_EQ(model.Chart(WiFiRssiModel::kQueue).Series(0)->GetData(199), 9);
}

TEST(WiFiChartModelTest, StateAndRateCharts) {
    WiFiEngineerDB db;
    for (int i = 0; i < 450; ++i)
        WiFiLine(db, "[WIFI] MAC_State: " + std::to_string(i % 9));
    WiFiLine(db, "[WIFI] RATE: 22");
    WiFiLine(db, "[WIFI] RATE: 2");
    // Both models read this variable through the clock function, which captures it by reference,
    // so it must outlive them. The time is exactly 100 hours after the last MAC state.
    FileTime now = db.macStateTime + 100ull * 3600 * kFileTimeTicksPerSecond;
    WiFiStateModel state(&db, [&now] { return now; });
    state.Refresh();
    CGraph& mac = state.Chart(WiFiStateModel::kMac);
    // 452 - 200 = 252: each rate line adds a MAC sample as well.
    EXPECT_EQ(mac.XMinimum(), 252) << "450 lines and two rate lines";
    EXPECT_EQ(mac.YInterval(), 1);
    EXPECT_EQ(state.Text(WiFiStateModel::kElapsed), "100:00:00");
    WiFiRateModel rate(&db, [&now] { return now; });
    rate.Refresh();
    const auto values = WiFiSeriesValues(rate.Chart(WiFiRateModel::kRate));
    // The rate series is filled by MAC lines too, so only its last two samples belong to the rate
    // lines. The codes are turned into rows of the label table, 22 into 3 and 2 into 0.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[values.size() - 2], 3) << "code 22: WNDRV_RATE_11M";
    EXPECT_EQ(values.back(), 0) << "code 2: WNDRV_RATE_1M";
    EXPECT_EQ(WiFiRateLabels()[3], "WNDRV_RATE_11M");
}

TEST(WiFiChartModelTest, MacWindowOf450Samples) {
    WiFiEngineerDB db;
    // Added directly, the samples number exactly 450, so the window starts at 250. Its first value
    // is 250 % 9 = 7.
    for (int i = 0; i < 450; ++i)
        db.AddMacState(i % 9);
    WiFiStateModel state(&db);
    state.Refresh();
    EXPECT_EQ(state.Chart(WiFiStateModel::kMac).XMinimum(), 250);
    EXPECT_EQ(state.Chart(WiFiStateModel::kMac).XMaximum(), 449);
    EXPECT_EQ(state.Chart(WiFiStateModel::kMac).Series(0)->GetData(0), 250 % 9);
}

TEST(WiFiChartModelTest, JitterReadSignedAndScaledFromTheWindowMinimum) {
    WiFiEngineerDB db;
    int32_t session = 4;
    WiFiLine(db, "[VoRTP] Enter DL::Start; sid=4");
    // The estimate fits (new_ts - old_ts) / 8: 480 / 8 = 60, and the next line, with the stamps
    // swapped, gives -60. Read as unsigned, it would be a huge number.
    WiFiLine(db, "[VoRTP] DL-Jitter; sid=4, depth=3, curJit=7, old_ts=1000, new_ts=1480");
    WiFiLine(db, "[VoRTP] DL-Jitter; sid=4, depth=3, curJit=7, old_ts=1480, new_ts=1000");
    WiFiJitterTimeModel model(&db, &session);
    // With only two samples the initial cursor at 100 would point past the data, so it is moved to
    // the first one.
    model.SetCursor(0, 0);
    model.Refresh();
    EXPECT_EQ(WiFiSeriesValues(model.Chart(WiFiJitterTimeModel::kEstimated)), (std::vector<int>{60, -60}));
    EXPECT_EQ(model.Text(WiFiJitterTimeModel::kEstimatedAtCursor), "60");
    EXPECT_EQ(model.Text(WiFiJitterTimeModel::kEstimatedLatest), "-60");
    EXPECT_EQ(model.Text(WiFiJitterTimeModel::kEstimatedMax), "60");
    EXPECT_EQ(model.Chart(WiFiJitterTimeModel::kEstimated).YInterval(), 15) << "-60 .. 60: c = 12";
    EXPECT_EQ(model.Chart(WiFiJitterTimeModel::kCurrent).YInterval(), 1) << "0 .. 7";
    // The model holds the address of the session number, so the change takes effect at the next
    // Refresh. An unknown session must clear the old samples and texts.
    session = 9;
    model.Refresh();
    EXPECT_EQ(model.Chart(WiFiJitterTimeModel::kEstimated).Series(0)->GetDataCount(), 0);
    EXPECT_EQ(model.Text(WiFiJitterTimeModel::kEstimatedLatest), "0");
    EXPECT_EQ(model.Text(WiFiJitterTimeModel::kEstimatedPos), "Pos: 0");
}

TEST(WiFiChartModelTest, JitterDepthMarkerAndOverrunHolds) {
    WiFiEngineerDB db;
    int32_t session = 1;
    WiFiLine(db, "[VoRTP] Enter DL::Start; sid=1");
    // The depth equals the sample position, and depth and marker rings get different lengths, so
    // their windows must differ: 300 - 200 = 100 and 410 - 200 = 210.
    for (int i = 0; i < 300; ++i)
        db.AddJitter(1, i, 0, 0);
    for (int i = 0; i < 410; ++i)
        db.AddArrivalMarker(1, i % 2);
    WiFiJitterDepthModel model(&db, &session);
    model.Refresh();
    EXPECT_EQ(model.Chart(WiFiJitterDepthModel::kDepth).XMinimum(), 100);
    EXPECT_EQ(model.Chart(WiFiJitterDepthModel::kDepth).XMaximum(), 299);
    EXPECT_EQ(model.Text(WiFiJitterDepthModel::kDepthPos), "Pos: 200");
    EXPECT_EQ(model.Text(WiFiJitterDepthModel::kDepthAtCursor), "200");
    EXPECT_EQ(model.Chart(WiFiJitterDepthModel::kMarker).XMinimum(), 210);
    EXPECT_EQ(model.Chart(WiFiJitterDepthModel::kMarker).XMaximum(), 409);
    EXPECT_FALSE(model.PressIndex(WiFiJitterDepthModel::kMarker, 5)) << "no cursor on the marker chart";
    // The overrun chart has its own hold and its own cursor, number 1; the depth chart uses cursor
    // 0.
    ASSERT_TRUE(model.PressIndex(WiFiJitterDepthModel::kOverrun, 20));
    EXPECT_EQ(db.overrunHold, 1);
    EXPECT_EQ(db.jitterHold, 0);
    EXPECT_EQ(model.Cursor(0), 100) << "the depth cursor stays";
    EXPECT_EQ(model.Cursor(1), 20);
    model.Release();
    EXPECT_EQ(db.overrunHold, 0);
}

TEST(WiFiChartModelTest, OneCursorForTheFourQueues) {
    WiFiEngineerDB db;
    // After the queue number come six values. The first counts up, so it gives the cursor position
    // back; the last is a constant 60 and sets the scale.
    for (int i = 0; i < 50; ++i)
        WiFiLine(db, "[WIFI] TXQueueNumSize: 2, " + std::to_string(i) + ", 2, 3, 4, 5, 60");
    WiFiTxQueueModel model(&db);
    // The press goes to chart 2 only, yet the loop below expects the cursor at 40 on the four
    // charts.
    ASSERT_TRUE(model.PressIndex(2, 40));
    EXPECT_EQ(db.txQueueHold, 1);
    model.Refresh();
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(model.Chart(q).CursorPosition(), 40) << q;
        EXPECT_EQ(model.Text(WiFiTxQueueModel::PosText(q)), "Pos: 40");
    }
    EXPECT_EQ(model.Text(WiFiTxQueueModel::ValueText(2, 0)), "40");
    EXPECT_EQ(model.Text(WiFiTxQueueModel::ValueText(2, 5)), "60");
    EXPECT_EQ(model.Chart(2).YInterval(), 10) << "maximum 60";
    // Queue 0 received no line, so its value stays 0 even though the shared cursor moved.
    EXPECT_EQ(model.Text(WiFiTxQueueModel::ValueText(0, 0)), "0");
    model.Release();
    EXPECT_EQ(db.txQueueHold, 0);
}

} // namespace
