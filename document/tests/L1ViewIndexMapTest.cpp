// The lists of the layer-1 views: the complete trace's direct rows, the
// binary search of a record, counts and hits, clearing and views.
#include <gtest/gtest.h>

#include "ViewIndexMaps.h"

namespace {

struct View : DocumentView {};

TEST(L1ViewIndexMapTest, RowsRecordsCountsAndClearing) {
    L1ViewIndexMap map;
    // Key 2 without a list: row n is record n.
    EXPECT_EQ(map.RowToRecord(2, 41), 41);
    EXPECT_EQ(map.RecordToRow(2, 41), 41);
    EXPECT_EQ(map.RowToRecord(5, 0), -1);
    EXPECT_EQ(map.RecordToRow(5, 0), -1);
    for (uint32_t r : {3u, 8u, 20u})
        map.AddRecord(5, r);
    map.CountHit(5);
    EXPECT_EQ(map.GetCount(5), 3);
    EXPECT_EQ(map.GetHits(5), 1);
    EXPECT_EQ(map.RowToRecord(5, 1), 8);
    EXPECT_EQ(map.RowToRecord(5, 3), -1);
    EXPECT_EQ(map.RecordToRow(5, 20), 2);
    EXPECT_EQ(map.RecordToRow(5, 9), -1);
    // Key 2 with a list: past it, records map to themselves.
    map.AddRecord(2, 0);
    map.AddRecord(2, 4);
    EXPECT_EQ(map.RecordToRow(2, 4), 1);
    EXPECT_EQ(map.RecordToRow(2, 2), -1);
    EXPECT_EQ(map.RecordToRow(2, 9), 9);
    View v;
    map.SetView(7, &v);
    EXPECT_EQ(map.GetView(7), &v);
    map.Clear(5);
    EXPECT_EQ(map.GetCount(5), 0);
    EXPECT_EQ(map.GetHits(5), 0);
    EXPECT_TRUE(map.Contains(5));
    map.ClearAll();
    EXPECT_EQ(map.GetCount(2), 0);
    EXPECT_EQ(map.GetView(7), &v); // views stay registered
    map.Erase(7);
    EXPECT_FALSE(map.Contains(7));
}

} // namespace
