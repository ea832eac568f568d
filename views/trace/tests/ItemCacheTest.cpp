// The decoded-record cache: a hint that would take it past 1000 records
// clears it first, filling never goes past the 2048 slots, rows without a
// record and records that cannot be read take no slot, and records already
// cached are not read again.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ItemCache.h"
#include "SyntheticTraceSource.h"

namespace {

// Rows map to records 10 x row; every 7th row has no record, records of
// rows divisible by 5 fail, those of rows divisible by 11 throw.
class GappySource : public SyntheticTraceSource {
public:
    GappySource() : SyntheticTraceSource(1000000000) {}
    int64_t RowToRecord(int32_t, int64_t row) const override { return row % 7 == 6 ? -1 : 10 * row; }
    bool ReadRow(int64_t record, TraceRow& row) override {
        ++reads;
        if ((record / 10) % 11 == 0)
            throw std::runtime_error("damaged");
        if ((record / 10) % 5 == 0)
            return false;
        return SyntheticTraceSource::ReadRow(record, row);
    }
    int reads = 0;
};

TEST(ItemCache, HintsClearBeforeTheyPass1000AndNeverPassTheSlots) {
    SyntheticTraceSource source(100000);
    ItemCache cache;
    struct Step {
        int64_t from, to;
        int read; // records read by this hint
        int size; // records cached after it
    };
    const Step steps[] = {
        {0, 1000, 1001, 1001},    // 1001 rows on an empty cache: cleared (empty), then filled
        {0, 9, 10, 10},           // 1000 - 1001 < 10: cleared again
        {5, 994, 985, 995},       // rows 5..9 are cached already
        {995, 999, 5, 1000},      // 1000 - 995 = 5 rows: no clear
        {1000, 1000, 1, 1},       // 1000 - 1000 < 1: cleared
        {2000, 4999, 2048, 2048}, // more rows than slots: filling stops at the last slot
        {5000, 5000, 1, 1},       // a full cache is cleared by any hint
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        EXPECT_EQ(cache.Hint(s.from, s.to, source, 2), s.read);
        EXPECT_EQ(cache.Size(), s.size);
        EXPECT_LE(cache.Size(), ItemCache::kSlots);
    }
    // Every cached record reads back as itself; the one past the slots is not cached.
    cache.Hint(2000, 4999, source, 2);
    for (int64_t r = 2000; r < 2000 + ItemCache::kSlots; ++r) {
        const TraceRow* row = cache.Find(r);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->record, r);
        EXPECT_EQ(row->cells[0], std::to_string(r));
    }
    EXPECT_EQ(cache.Find(2000 + ItemCache::kSlots), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_EQ(cache.Find(2000), nullptr);
}

TEST(ItemCache, RowsWithoutRecordsAndFailedReadsTakeNoSlot) {
    GappySource source;
    ItemCache cache;
    // Rows 1..70: only rows with a record that reads take a slot.
    int expected = 0;
    for (int64_t row = 1; row <= 70; ++row) {
        if (row % 7 != 6 && row % 11 != 0 && row % 5 != 0)
            ++expected;
    }
    EXPECT_EQ(cache.Hint(1, 70, source, 2), expected);
    EXPECT_EQ(cache.Size(), expected);
    EXPECT_NE(cache.Find(10 * 1), nullptr);
    EXPECT_EQ(cache.Find(10 * 5), nullptr);
    EXPECT_EQ(cache.Find(10 * 11), nullptr);
    // A second hint over the same rows reads only what failed before.
    const int readsBefore = source.reads;
    EXPECT_EQ(cache.Hint(1, 70, source, 2), 0);
    EXPECT_EQ(source.reads - readsBefore, 70 - 10 - expected);
}

} // namespace
