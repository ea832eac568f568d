// The snapshot list's rows: texts, the searches of the view synchronisation,
// rows whose report cannot be fetched, and the buffer encoding.
#include <gtest/gtest.h>

#include <vector>

#include "FakeGdiSnapshotRows.h"
#include "TestTargetDb.h"

namespace {

using Rows = FakeGdiSnapshotRows;

TEST(GdiSnapshotRows, RecordSearch) {
    const std::pair<int64_t, int64_t> cases[] = {
        {10, 0}, {40, 3}, {20, 1}, {25, 1}, {35, 2}, {5, 0}, {0, 0}, {99, 3},
    };
    for (const auto& [record, row] : cases) {
        SCOPED_TRACE(record);
        Rows rows;
        EXPECT_EQ(FindGdiRowByRecord(rows, record), row);
    }
    // A row that cannot be fetched is passed over downwards.
    Rows broken;
    broken.gone = {1};
    EXPECT_EQ(FindGdiRowByRecord(broken, 30), 2);
    broken.gone = {0, 1, 2, 3};
    EXPECT_EQ(FindGdiRowByRecord(broken, 30), -1);
}

TEST(GdiSnapshotRows, PcTimeSearchRefinedByTheTimeStamp) {
    struct Case {
        FileTime pc;
        int64_t stamp;
        int64_t row;
    } cases[] = {
        {300, -1, 2}, {250, -1, 1}, {50, -1, 0}, {900, -1, 3},
        // Below the found row's stamp: back to the first row not above it.
        {400, 7, 2}, {400, 6, 0}, {400, 4, 3},
        // Above it: the row before the first row not below it.
        {100, 7, 0}, {100, 8, 2}, {100, 10, 0},
        {300, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pc << " " << c.stamp);
        Rows rows;
        EXPECT_EQ(FindGdiRowByPcTime(rows, c.pc, c.stamp), c.row);
    }
    // The high word counts first.
    Rows wide;
    wide.list[3].pcTime = 1ull << 32;
    EXPECT_EQ(FindGdiRowByPcTime(wide, (1ull << 32) - 1, -1), 2);
}

TEST(GdiSnapshotRows, Texts) {
    GdiSnapshotRow row;
    row.frameNumber = 0xFFFFFFFF;
    row.timeStamp = 1234;
    row.status = 0;
    row.n = 17;
    EXPECT_EQ(GdiRowText(row, 0), "-1");
    EXPECT_EQ(GdiRowText(row, 1), "1234");
    EXPECT_EQ(GdiRowText(row, 2), "Normal Mode, success! 17.log");
    row.status = -1;
    EXPECT_EQ(GdiRowText(row, 2), "Capture screen mode, success!");
    row.status = 9;
    EXPECT_EQ(GdiRowText(row, 2), "");
    EXPECT_STREQ(GdiListColumnTitle(0), "Frame #");
    EXPECT_EQ(GdiListDefaultWidth(2), 200);
}

TEST(GdiSnapshotRows, BuffersAreCompressedWhenTheReportHasALayerCount) {
    TestTypeDb with;
    with.Struct("tst_gdi_snapshot_report_struct", "unsigned int status; unsigned char layer_count");
    EXPECT_TRUE(GdiBuffersCompressed(with.Db()));
    TestTypeDb without;
    without.Struct("tst_gdi_snapshot_report_struct", "unsigned int status");
    EXPECT_FALSE(GdiBuffersCompressed(without.Db()));
    EXPECT_FALSE(GdiBuffersCompressed(TestTypeDb().Db()));
}

} // namespace
