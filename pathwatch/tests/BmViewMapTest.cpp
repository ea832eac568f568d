// The view map, the item window over 100,000,001 records, Go To's bounds,
// the rows' texts and colours, and "Save All to Text..." of a result view.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "BMViewMap.h"
#include "BmFakeStore.h"
#include "BmRowText.h"
#include "BmViewCommands.h"
#include "RowWindow.h"
#include "ScopedTempFolder.h"
#include "TraceListFakes.h"

namespace {

CBMTraceView* FakeView(int n) {
    return reinterpret_cast<CBMTraceView*>(static_cast<uintptr_t>(0x1000 * n));
}

TEST(BMViewMap, OperationsOnPresentAndAbsentModules) {
    BMViewMap map;
    // Absent: neutral answers, nothing changes.
    int show = 42;
    EXPECT_EQ(map.GetOrder(3, 0), -1);
    EXPECT_EQ(map.GetOrder(-1, 7), -1);
    EXPECT_EQ(map.GetShow(3, show), 0);
    EXPECT_EQ(show, 42);
    EXPECT_EQ(map.SetShow(3, 5), 0);
    EXPECT_EQ(map.SetScroll(3), 0);
    EXPECT_EQ(map.GetOrderSize(3), 0);
    map.InsertOrder(3, 1);
    EXPECT_FALSE(map.Has(3));

    map.Insert(-1, FakeView(1), 5);
    map.Insert(3, FakeView(2), 5);
    // Module -1 keeps no list: position and index coincide whatever the count.
    EXPECT_EQ(map.GetOrder(-1, 7), 7);
    EXPECT_EQ(map.GetOrder(-1, -1), -1);
    map.InsertOrder(-1, 12);
    EXPECT_EQ(map.GetOrderSize(-1), 1);
    EXPECT_EQ(map.GetOrder(-1, 0), 0);
    for (int i : {10, 20, 30, 40, 50, 60, 70})
        map.InsertOrder(3, i);
    EXPECT_EQ(map.GetOrder(3, 6), 70);
    EXPECT_EQ(map.GetOrder(3, 7), -1);
    EXPECT_EQ(map.GetOrderSelf(3, 40), 3);
    EXPECT_EQ(map.GetOrderSelf(3, 45), -1);
    EXPECT_EQ(map.GetOrderSelf(-1, 45), 45);
    // SetScroll toggles from the initial 1.
    EXPECT_EQ(map.SetScroll(3), 0);
    EXPECT_EQ(map.SetScroll(3), 1);
    EXPECT_EQ(map.SetScroll(3), 0);
    // Insert on a present module keeps its rows and auto-scroll.
    map.Insert(3, FakeView(3), 0);
    EXPECT_EQ(map.GetView(3), FakeView(3));
    EXPECT_EQ(map.GetOrderSize(3), 7);
    EXPECT_EQ(map.GetScroll(3), 0);
    EXPECT_EQ(map.GetShow(3, show), 1);
    EXPECT_EQ(show, 0);
    // SetView on an absent module adds it hidden.
    map.SetView(4, FakeView(4));
    EXPECT_EQ(map.GetShow(4, show), 1);
    EXPECT_EQ(show, 0);
    EXPECT_EQ(map.FirstFreeModule(), 0);
    map.Insert(0, nullptr, 0);
    EXPECT_EQ(map.FirstFreeModule(), 1);
    // Closing: module -1 is hidden with its view; a result loses it.
    map.Hide(-1);
    map.Hide(3);
    EXPECT_EQ(map.GetView(-1), FakeView(1));
    EXPECT_EQ(map.GetView(3), nullptr);
    EXPECT_EQ(map.GetShow(-1, show), 1);
    EXPECT_EQ(show, 0);
    map.ClearOrder();
    EXPECT_EQ(map.GetOrderSize(3), 0);
    EXPECT_EQ(map.GetOrder(3, 0), -1);
    // A new document: every entry goes, the views are not listed any more.
    map.Clear();
    EXPECT_EQ(map.GetView(-1), nullptr);
    EXPECT_TRUE(map.Views().empty());
}

TEST(BmItemWindow, FollowsACaptureOfMoreThanTheListHolds) {
    FakeList list;
    RowWindow window(list);
    window.SetRecordCount(100000001, true);
    EXPECT_EQ(window.Base(), 50000000);
    EXPECT_EQ(list.count, 50000001);
    EXPECT_EQ(list.lastVisible, 50000000);
    // Selecting row 3 brings the window back to the start.
    EXPECT_TRUE(window.SelectRow(3));
    EXPECT_EQ(window.Base(), 0);
    EXPECT_EQ(list.selected, 3);
}

TEST(BmGoto, BoundsByViewKind) {
    struct Case {
        int module, rows, log, value;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {-1, 10, 99, 0, true, ""},
        {-1, 10, 99, 9, true, ""},
        {-1, 10, 99, 10, false, "Error: The index is between 0 ~ 9."},
        {-1, 0, 99, 0, false, "Error: The index is between 0 ~ -1."},
        {-1, 10, 99, -1, false, "Error: The index is between 0 ~ 9."},
        // A result view: its numbers are record indices of the log.
        {2, 2, 1000, 700, true, ""},
        {2, 2, 1000, 1000, false, "Error: The index is between 0 ~ 999."},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(BmGotoCheck(c.value, BmGotoBound(c.module, c.rows, c.log), message), c.ok) << c.value;
        EXPECT_EQ(message, c.message);
    }
}

TEST(BmRowText, TimeTextsLocalTimeAndColours) {
    ASMTrace r;
    struct Case {
        uint32_t type, id, field;
        const char* time;
        uint32_t back, fore;
    };
    const Case cases[] = {
        {0, 1234, 0, "FRC: 1234", 0xDDDDEE, 0x0000FF},  {1, 77, 3, "Slot, Chip: 3, 77", 0xDDDDEE, 0x007000},
        {2, 0, 0, "", 0xDDDDEE, 0xFF0000},              {3, 4000000000u, 0, "Time: -294967296", 0xEEEEEE, 0x0000FF},
        {4, 0, 0, "", 0xDDDDEE, 0xFF0000},              {9, 1, 1, "", bm::kNoColour, bm::kNoColour},
    };
    for (const Case& c : cases) {
        r.type = c.type;
        r.id = c.id;
        r.field = c.field;
        EXPECT_EQ(BmTimeText(&r), c.time);
        EXPECT_EQ(BmRowBackground(c.type), c.back);
        EXPECT_EQ(BmRowForeground(c.type), c.fore);
    }
    EXPECT_EQ(BmTimeText(nullptr), "");
    // 1601-01-01 + 1 day + 13:05:09.123
    const uint64_t t = ((((24ull + 13) * 60 + 5) * 60 + 9) * 1000 + 123) * 10000 + 9999;
    EXPECT_EQ(BmLocalTimeText(t), "13:05:09:123");
    std::string s = "abz{AZ}1x";
    BmMakeUpper(s);
    EXPECT_EQ(s, "ABZ{AZ}1X");
}

TEST(BmTextExport, SaveAllOfAResultViewWritesItsRowsInViewOrder) {
    BM_DLL_Shared_Data_T shared;
    BmFakeStore::records = {BmFakeStore::Write("*0x10000000 = 0x1", 5, 10000), BmFakeStore::Stamp(300, 20000),
                            BmFakeStore::Write("*0x10000004 = 0x2", 6, 30000), BmFakeStore::Lost(3)};
    BmFakeStore::Install(shared);
    shared.AppendPostProcessText(2, "not exported");
    shared.m_ViewMap.Insert(0, nullptr, 5);
    for (int i : {1, 2, 3})
        shared.m_ViewMap.InsertOrder(0, i);
    ScopedTempFolder folder;
    const std::string path = folder.Path() + "/rows.txt";
    std::string message;
    const auto fileText = [&] {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ASSERT_TRUE(BmSaveAllRowsToText(shared, 0, shared.m_ViewMap.GetOrderSize(0), path, message));
    EXPECT_EQ(fileText(), "1\tTime: 300\t00:00:00:002\tTimeStamp\n"
                          "2\tFRC: 6\t00:00:00:003\t*0x10000004 = 0x2\n"
                          "3\t\t00:00:00:000\tBM trace lost. Drop 3 bytes\n");
    // Selected rows in the order given.
    ASSERT_TRUE(BmSaveRowsToText(shared, 0, {2, 0}, path, message));
    EXPECT_EQ(fileText(), "3\t\t00:00:00:000\tBM trace lost. Drop 3 bytes\n"
                          "1\tTime: 300\t00:00:00:002\tTimeStamp\n");
    // Nothing selected, and a file that cannot be made.
    EXPECT_FALSE(BmSaveRowsToText(shared, 0, {}, path, message));
    EXPECT_EQ(message, "No items were selected.");
    EXPECT_FALSE(BmSaveRowsToText(shared, 0, {0}, folder.Path() + "/none/x.txt", message));
    EXPECT_EQ(message, "Can't create file.");
    EXPECT_FALSE(BmSaveAllRowsToText(shared, 0, 3, folder.Path() + "/none/x.txt", message));
    EXPECT_EQ(message, "Can't create file.");
}

} // namespace
