// The chart index: rows and modules, the "info of Msc view" block byte for
// byte (incremental rows, the whole module set every time), reading blocks
// back, and the rebased block of a log copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "HexBytes.h"
#include "MscViewIndex.h"
#include "ScratchFile.h"

namespace {

// Reads the rows back through GetCount and GetRecord, so a comparison covers order and repeated
// records as well as content.
std::vector<int32_t> Rows(const MscViewIndex& m) {
    std::vector<int32_t> out;
    for (int32_t row = 0; row < m.GetCount(); ++row)
        out.push_back(m.GetRecord(row));
    return out;
}

TEST(MscViewIndex, RowsAndModules) {
    MscViewIndex m;
    m.AddEntry(5, 3, 3); // one module when source and destination agree
    EXPECT_EQ(m.GetModuleCount(), 1);
    m.AddEntry(7, 9, -1);
    m.AddEntry(5, 2, 9);
    EXPECT_EQ(Rows(m), (std::vector<int32_t>{5, 7, 5}));
    // The pairs (3, 3), (9, -1) and (2, 9) fold into one ordered set of four, and -1 counts as a
    // module like the others.
    EXPECT_EQ(m.Modules(), (std::set<int32_t>{-1, 2, 3, 9}));
    EXPECT_EQ(m.FindRow(5), 0); // the lowest row
    EXPECT_EQ(m.FindRow(7), 1);
    EXPECT_EQ(m.FindRow(6), -1);
    EXPECT_EQ(m.GetRecord(-1), -1);
    EXPECT_EQ(m.GetRecord(3), -1);
    m.Clear();
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.GetModuleCount(), 0);
    EXPECT_EQ(m.RowsWritten(), 0);
}

TEST(MscViewIndex, AnEmptyIndexWritesTwoZeros) {
    MscViewIndex m;
    EXPECT_EQ(m.GetWriteSize(), 8);
    ScratchFile s;
    ASSERT_TRUE(m.WriteToFile(s.File()));
    EXPECT_EQ(s.Bytes(), HexBytes("00000000 00000000"));
}

TEST(MscViewIndex, BlocksHoldNewRowsAndTheWholeModuleSet) {
    MscViewIndex m;
    m.AddEntry(5, 3, 2);
    m.AddEntry(7, -1, 3);
    m.AddEntry(11, 2, 3);
    // Three new rows of 4 bytes, the modules -1, 2 and 3 at 4 bytes each, and two 4-byte counts:
    // 32 bytes.
    EXPECT_EQ(m.GetWriteSize(), 4 * 3 + 4 * 3 + 8);
    ScratchFile s;
    ASSERT_TRUE(m.WriteToFile(s.File()));
    EXPECT_EQ(m.RowsWritten(), 3);
    EXPECT_EQ(m.GetWriteSize(), 4 * 3 + 8);
    ASSERT_TRUE(m.WriteToFile(s.File())); // no new rows: R = 0, the set again
    m.AddEntry(12, 4, 4);
    ASSERT_TRUE(m.WriteToFile(s.File()));
    // Modules are written in ascending signed order, so -1 (FFFFFFFF) leads the list. Row 12 alone
    // makes up the third block's rows, while module 4 joins the full set.
    EXPECT_EQ(s.Bytes(), HexBytes("03000000 05000000 07000000 0B000000 | 03000000 FFFFFFFF 02000000 03000000"
                                  "00000000 | 03000000 FFFFFFFF 02000000 03000000"
                                  "01000000 0C000000 | 04000000 FFFFFFFF 02000000 03000000 04000000"));

    // The three blocks read back: rows in order, every module, and rows
    // added later are numbered after them.
    MscViewIndex read;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(read.ReadFromFile(s.File())) << i;
    EXPECT_EQ(Rows(read), (std::vector<int32_t>{5, 7, 11, 12}));
    EXPECT_EQ(read.Modules(), (std::set<int32_t>{-1, 2, 3, 4}));
    // Rows that were read count as written. Otherwise saving the loaded index would append the
    // four old rows again.
    EXPECT_EQ(read.RowsWritten(), 4);
    read.AddEntry(20, 1, 1);
    EXPECT_EQ(read.GetRecord(4), 20);
    // One new row, the five modules -1, 1, 2, 3 and 4, and the two counts: 32 bytes.
    EXPECT_EQ(read.GetWriteSize(), 4 * 1 + 4 * 5 + 8);
}

TEST(MscViewIndex, ShortBlocksFailAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        const char* bytes;
        std::vector<int32_t> rows;
        std::set<int32_t> modules;
    };
    // Each case stops at a different field. What came before the cut stays in the index although
    // the read returns false: "modules cut" announces three modules, holds two, and keeps 7 and 8.
    const Case cases[] = {
        {"no count", "0200", {}, {}},
        {"rows cut", "03000000 01000000 02000000", {1, 2}, {}},
        {"no module count", "01000000 04000000", {4}, {}},
        {"modules cut", "01000000 04000000 03000000 07000000 08000000", {4}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile s;
        s.Put(HexBytes(c.bytes));
        MscViewIndex m;
        EXPECT_FALSE(m.ReadFromFile(s.File()));
        EXPECT_EQ(Rows(m), c.rows);
        EXPECT_EQ(m.Modules(), c.modules);
    }
    EXPECT_FALSE(MscViewIndex().ReadFromFile(nullptr));
    EXPECT_FALSE(MscViewIndex().WriteToFile(nullptr));
}

TEST(MscViewIndex, NegativeRecordNumbersOfADamagedBlockAreSavedAsRead) {
    ScratchFile in;
    in.Put(HexBytes("02000000 FFFFFFFF 05000000 | 01000000 09000000"));
    MscViewIndex m;
    ASSERT_TRUE(m.ReadFromFile(in.File()));
    // -7 is F9FFFFFF in the block. The rows -1 and 5 were read, so they count as written and stay
    // out of the next block.
    m.AddEntry(-7, 9, 9);
    ScratchFile out;
    ASSERT_TRUE(m.WriteToFile(out.File())); // only the row added since
    EXPECT_EQ(out.Bytes(), HexBytes("01000000 F9FFFFFF | 01000000 09000000"));
}

TEST(MscViewIndex, ProgressRunsAfterRowsNPlusOneTwoNPlusTwo) {
    struct Case {
        int32_t n;
        int rows;
        int calls;
    };
    // The callback runs after each group of n + 1 rows, and an incomplete group gives no call:
    // with n = 3, eight rows call after rows 4 and 8, seven rows after row 4.
    const Case cases[] = {{0, 4, 4}, {1, 5, 2}, {3, 8, 2}, {3, 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        MscViewIndex m;
        int calls = 0;
        EXPECT_FALSE(m.SetProgressCallback(nullptr, 0));
        ASSERT_TRUE(m.SetProgressCallback([&] { ++calls; }, c.n));
        for (int i = 0; i < c.rows; ++i)
            m.AddEntry(i, 1, 2);
        ScratchFile s;
        ASSERT_TRUE(m.WriteToFile(s.File()));
        EXPECT_EQ(calls, c.calls);
        calls = 0;
        MscViewIndex read;
        ASSERT_TRUE(read.SetProgressCallback([&] { ++calls; }, c.n));
        std::rewind(s.File());
        ASSERT_TRUE(read.ReadFromFile(s.File()));
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(MscViewIndex, RebasedBlocksForACopyOfTheLog) {
    MscViewIndex m;
    m.AddEntry(3, 1, 2);
    m.AddEntry(8, 1, 2);
    m.AddEntry(10, 5, 2);
    int calls = 0;
    ASSERT_TRUE(m.SetProgressCallback([&] { ++calls; }, 0));
    ScratchFile s;
    // The modules come from the argument, sorted, not from the index, which holds 1, 2 and 5. The
    // rows become 3 - 3 = 0, 8 - 3 = 5 and 10 - 3 = 7.
    ASSERT_TRUE(m.WriteRebased(s.File(), 3, {5, 1}));
    EXPECT_EQ(calls, 0); // no progress
    EXPECT_EQ(m.RowsWrittenRebased(), 3);
    EXPECT_EQ(m.RowsWritten(), 0);                 // the log's own saves are apart
    ASSERT_TRUE(m.WriteRebased(s.File(), 11, {})); // nothing new
    EXPECT_EQ(s.Bytes(), HexBytes("03000000 00000000 05000000 07000000 | 02000000 01000000 05000000"
                                  "00000000 | 00000000"));

    // Refilled from record 0: rows before the copy's first record are left out.
    m.Clear();
    // Clear also takes the rebased row count back to 0; with the old count of 3 these two rows
    // would pass for already copied. Record 4 then becomes 4 - 3 = 1.
    m.AddEntry(1, 1, 2);
    m.AddEntry(4, 1, 2);
    ScratchFile again;
    ASSERT_TRUE(m.WriteRebased(again.File(), 3, {1, 2}));
    EXPECT_EQ(again.Bytes(), HexBytes("01000000 01000000 | 02000000 01000000 02000000"));
}

} // namespace

namespace {

TEST(MscViewIndex, StepZeroRunsTheProgressAfterEveryRow) {
    MscViewIndex m;
    for (int32_t r = 0; r < 5; ++r)
        m.AddEntry(r, 0, 1);
    int calls = 0;
    ASSERT_TRUE(m.SetProgressCallback([&calls] { ++calls; }, 0));
    ScratchFile file;
    ASSERT_TRUE(m.WriteToFile(file.File()));
    EXPECT_EQ(calls, 5);
    MscViewIndex back;
    ASSERT_TRUE(back.SetProgressCallback([&calls] { ++calls; }, 0));
    // A stream that was written must be flushed or repositioned before it is read; the rewind also
    // brings the read to the start of the block.
    std::fflush(file.File());
    std::rewind(file.File());
    ASSERT_TRUE(back.ReadFromFile(file.File()));
    EXPECT_EQ(calls, 10);
}

} // namespace
