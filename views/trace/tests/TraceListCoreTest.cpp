// The view's own mechanics without a window: cache hints and display
// requests through the row window, the save and copy texts with their
// messages, the position record, and the list a result view leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "SyntheticTraceSource.h"
#include "TempDir.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TraceListCore, DisplayRequestsTakeTheCacheAndDecodeTheRestOnce) {
    SyntheticTraceSource source(300000000);
    FakeList list;
    FakeHost host;
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    core.Refresh(true);
    ASSERT_EQ(core.Window().Base(), 200000000);
    // A page of 40 items hinted: every request of the page comes from the cache.
    EXPECT_EQ(core.CacheHint(100, 139), 40);
    TraceRow temp;
    for (int64_t item = 100; item < 140; ++item) {
        const TraceRow* row = core.RowOfItem(item, temp);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->record, 200000000 + item);
        EXPECT_NE(row, &temp);
    }
    EXPECT_EQ(core.MissedDecodes(), 0);
    // Outside the hint: decoded once into the temporary for all its columns.
    const int64_t reads = source.RowsRead();
    for (int column = 0; column < 4; ++column) {
        const TraceRow* row = core.RowOfItem(500, temp);
        ASSERT_EQ(row, &temp);
        EXPECT_EQ(row->cells[0], "200000500");
    }
    EXPECT_EQ(source.RowsRead() - reads, 1);
    EXPECT_EQ(core.MissedDecodes(), 1);
    // Items outside the window, and a detached view, give nothing.
    EXPECT_EQ(core.RowOfItem(core.Window().ItemCount(), temp), nullptr);
    EXPECT_EQ(core.RowOfItem(-1, temp), nullptr);
    core.DetachSource();
    EXPECT_EQ(core.RowOfItem(0, temp), nullptr);
    EXPECT_EQ(core.CacheHint(0, 10), 0);
}

TEST(TraceListCore, SaveToTextWritesTheRowsLinesOrSaysWhy) {
    SyntheticTraceSource source(100);
    FakeList list;
    FakeHost host;
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    core.Refresh(false);
    TempDir dir;
    const std::string path = dir.File("rows.txt");
    ASSERT_TRUE(core.SaveRowsToText(path, {3, 4, 98}));
    EXPECT_EQ(FileText(path),
              source.RecordText(3) + "\n" + source.RecordText(4) + "\n" + source.RecordText(98) + "\n");
    EXPECT_EQ(
        source.RecordText(3), "#3 frame 0 type 3 value " + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", SyntheticTraceSource::ValueOf(3));
            return std::string(hex);
        }());

    EXPECT_FALSE(core.SaveRowsToText(path, {}));
    const std::string missing = dir.File("no/such/folder/rows.txt");
    EXPECT_FALSE(core.SaveRowsToText(missing, {1}));
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"No items were selected.",
                                        "Can't create file : " + missing + ". Error code: 2"}));

    // Save to log hands the records on in row order; copy takes one line.
    ASSERT_TRUE(core.SaveRowsToLog({7, 9}));
    EXPECT_EQ(host.savedLogs, (std::vector<std::vector<int32_t>>{{7, 9}}));
    EXPECT_EQ(core.RowText(9), source.RecordText(9));
    EXPECT_EQ(core.RowText(100), "");
}

TEST(TraceListCore, ThePositionNamesTheRecordsOfTheMiddleAndSelectedRows) {
    SyntheticTraceSource source(1000);
    FakeList list;
    FakeHost host;
    TraceListCore core(TraceViewKind::Ps, 2, &source, host, list);
    core.SetDocumentId(4);
    core.Refresh(false);
    core.ReportPosition(500, -1);
    core.ReportPosition(20, 25);
    core.ReportPosition(20, 5000); // a row the list does not hold
    const std::vector<TracePosition> expected = {{4, TraceViewKind::Ps, 2, 500, -1},
                                                 {4, TraceViewKind::Ps, 2, 20, 25},
                                                 {4, TraceViewKind::Ps, 2, 20, -1}};
    EXPECT_EQ(host.positions, expected);
}

TEST(TraceListCore, AResultViewLeavesNoListBehind) {
    SyntheticTraceSource source(100);
    FakeList list;
    FakeHost host;
    const int32_t key = source.AddResultList(TraceViewKind::L1);
    source.AddFound(key, 5);
    {
        TraceListCore result(TraceViewKind::L1, key, &source, host, list);
        result.Refresh(false);
        EXPECT_EQ(result.Window().Total(), 1);
        EXPECT_EQ(result.RecordOfRow(0), 5);
    }
    EXPECT_FALSE(source.HoldsList(key));
}

} // namespace
