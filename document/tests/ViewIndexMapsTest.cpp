#include <gtest/gtest.h>

#include "ViewIndexMaps.h"

namespace {

struct MapsView : DocumentView {};

TEST(ViewStateMapTest, LookupsOnPresentAndAbsentKeys) {
    ViewStateMap m;
    MapsView v;
    EXPECT_TRUE(m.Insert(2, {5, 10, 1, &v}));
    EXPECT_FALSE(m.Insert(2, {0, 99, 0, nullptr})); // an existing entry stays
    EXPECT_TRUE(m.Insert(-1, {0, 0, 0, nullptr}));

    EXPECT_EQ(m.GetView(2), &v);
    EXPECT_EQ(m.GetCount(2), 10);
    EXPECT_TRUE(m.IsShown(2));

    // Absent keys: neutral answers, nothing inserted.
    EXPECT_EQ(m.ToggleShow(7), 0);
    EXPECT_EQ(m.ToggleScroll(7), 0);
    EXPECT_EQ(m.GetScroll(7), 0);
    EXPECT_EQ(m.GetView(7), nullptr);
    EXPECT_FALSE(m.IsShown(7));
    m.SetCount(7, 3);
    m.SetShowState(7, 5);
    m.SetView(7, &v);
    EXPECT_EQ(m.Size(), 2u);
    EXPECT_FALSE(m.Contains(7));

    struct Case {
        int32_t before;
        int32_t after;
    };
    const Case toggles[] = {{5, 0}, {0, 5}, {1, 5}, {-3, 5}};
    for (const Case& c : toggles) {
        m.SetShowState(-1, c.before);
        EXPECT_EQ(m.ToggleShow(-1), c.after) << c.before;
        EXPECT_EQ(m.GetShowState(-1), c.after) << c.before;
    }
    EXPECT_EQ(m.ToggleScroll(-1), 1);
    EXPECT_EQ(m.ToggleScroll(-1), 0);

    m.SetCount(-1, 44);
    m.ClearCounts();
    EXPECT_EQ(m.GetCount(2), 0);
    EXPECT_EQ(m.GetCount(-1), 0);
    EXPECT_EQ(m.GetView(2), &v); // everything else stays
    m.Erase(2);
    EXPECT_FALSE(m.Contains(2));
}

TEST(ViewIndexMapTest, RecordNumbersAndWindows) {
    ViewIndexMap m;
    MapsView v;
    EXPECT_EQ(m.GetCount(100), 0);
    EXPECT_EQ(m.GetView(100), nullptr);
    EXPECT_EQ(m.Find(100), m.End());

    // A first record number creates the entry without a window.
    m.AddIndex(100, 42);
    m.AddIndex(100, 7);
    ASSERT_NE(m.Find(100), m.End());
    EXPECT_EQ(m.GetView(100), nullptr);
    EXPECT_EQ(m.GetCount(100), 2);
    EXPECT_EQ(m.Find(100)->second.appended, 2);
    // Display order, not sorted.
    EXPECT_EQ(m.GetRecord(100, 0), 42);
    EXPECT_EQ(m.GetRecord(100, 1), 7);
    EXPECT_EQ(m.GetRecord(100, 2), -1);
    EXPECT_EQ(m.GetRecord(101, 0), -1);

    // Setting the window of an existing key keeps its record numbers.
    m.SetView(100, &v);
    EXPECT_EQ(m.GetView(100), &v);
    EXPECT_EQ(m.GetCount(100), 2);
    // Of an absent key: inserted with an empty array.
    m.SetView(0, &v);
    EXPECT_EQ(m.GetCount(0), 0);
    EXPECT_EQ(m.Size(), 2u);

    m.Erase(100);
    EXPECT_EQ(m.GetCount(100), 0);
    EXPECT_EQ(m.Size(), 1u);
    m.ClearAll();
    EXPECT_EQ(m.Size(), 0u);
}

} // namespace
