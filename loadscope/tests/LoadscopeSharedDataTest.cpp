// The placements of Loadscope's frames in the worksheets' window maps.
#include <gtest/gtest.h>

#include "LoadscopeSharedData.h"

namespace {
// Setting a placement is only recorded and doesn't change what GetPlacement returns, so a test can
// tell a placement read from the frame from one applied to it.
struct SdFakeFrame : LoadscopeFrame {
    WindowPlacement placement;
    std::vector<WindowPlacement> applied;
    WindowPlacement GetPlacement() const override { return placement; }
    void SetPlacement(const WindowPlacement& p) override { applied.push_back(p); }
};

// The size is fixed at 300 by 200, so the corner alone tells two placements apart.
WindowPlacement SdRect(int left, int top) {
    WindowPlacement p;
    p.showCmd = 1;
    p.left = left;
    p.top = top;
    p.right = left + 300;
    p.bottom = top + 200;
    return p;
}

class LoadscopeSharedDataTest : public testing::Test {
protected:
    Loadscope_Shared_Data_T data;
    SdFakeFrame frame;
};

// The first call finds no entry for slot 13 in worksheet 1, so it stores the frame's own placement
// with default split values and leaves the frame alone. The second finds the entry and works the
// other way: the stored rectangle goes to the frame, and the frame's current one is ignored.
TEST_F(LoadscopeSharedDataTest, NewSlotIsAddedThenApplied) {
    data.SetAdvWindowMap(std::vector<WindowMap>(2));
    data.SetCurTab(1);
    frame.placement = SdRect(10, 20);
    data.SetWindowPlacement(13, &frame);
    ASSERT_EQ(data.windowMaps[1].views.count(13), 1u);
    const ViewPlacement& added = data.windowMaps[1].views.at(13);
    EXPECT_EQ(added.placement, SdRect(10, 20));
    EXPECT_EQ(std::make_tuple(added.splitA, added.splitB, added.showState, added.splitC, added.splitD),
              std::make_tuple(1, 200, 5, 0, 0));
    EXPECT_TRUE(frame.applied.empty());
    EXPECT_TRUE(data.windowMaps[0].views.empty());

    // Show state 0 is what saving a closed slot leaves behind; applying the placement must set it
    // back to 5.
    data.windowMaps[1].views[13].showState = 0;
    frame.placement = SdRect(99, 99);
    data.SetWindowPlacement(13, &frame);
    EXPECT_EQ(frame.applied, std::vector<WindowPlacement>{SdRect(10, 20)});
    EXPECT_EQ(data.windowMaps[1].views[13].showState, 5);
}

TEST_F(LoadscopeSharedDataTest, PlacementOperationsOutsideTheWorksheetsChangeNothing) {
    struct Case {
        int tab;
        int slot;
        const char* what;
    };
    // There is one worksheet, so tabs -1 and 3 both miss it. Slot 12 belongs to a Loadscope kind
    // but has no entry in this map, and saving must not create one.
    const Case cases[] = {{-1, 9, "curTab -1"}, {3, 9, "tab past the end"}, {0, 12, "unknown slot"}};
    for (const Case& c : cases) {
        WindowMap map;
        map.views[9].placement = SdRect(1, 1);
        data.SetAdvWindowMap({map});
        data.SetCurTab(c.tab);
        const std::vector<WindowMap> before = data.windowMaps;
        frame.placement = SdRect(50, 60);
        data.frames[0] = &frame;
        data.SaveWindowPlacement(c.slot, &frame);
        // On tab 0 the update would rightly store frame 0 in slot 9, which would break the
        // comparison below.
        if (c.tab != 0)
            data.UpdateWindowMap();
        EXPECT_EQ(data.windowMaps, before) << c.what;
    }
    data.SetCurTab(0);
    data.SetWindowPlacement(9, nullptr);
    data.SaveWindowPlacement(9, nullptr);
    EXPECT_EQ(data.windowMaps[0].views.at(9).placement, SdRect(1, 1));
}

TEST_F(LoadscopeSharedDataTest, UpdateStoresEveryOpenFrameSlotSixteenIncluded) {
    WindowMap map;
    for (int slot : {9, 13, 16, 17})
        map.views[slot].placement = SdRect(slot, slot);
    // Were the update to mark open frames as shown, this 0 would turn into 5.
    map.views[16].showState = 0;
    data.SetAdvWindowMap({map});
    SdFakeFrame timeline, ipc, other;
    timeline.placement = SdRect(100, 100);
    ipc.placement = SdRect(160, 160);
    // Frames are indexed by kind, not by slot: kind 0 is stored in slot 9 and kind 6 in slot 16.
    data.frames[0] = &timeline;
    data.frames[6] = &ipc;
    data.UpdateWindowMap();
    const auto& views = data.windowMaps[0].views;
    EXPECT_EQ(views.at(9).placement, SdRect(100, 100));
    EXPECT_EQ(views.at(13).placement, SdRect(13, 13)); // its frame is closed
    EXPECT_EQ(views.at(16).placement, SdRect(160, 160));
    EXPECT_EQ(views.at(16).showState, 0);              // the show state is kept
    EXPECT_EQ(views.at(17).placement, SdRect(17, 17)); // not Loadscope's
}

// Unlike UpdateWindowMap, which keeps the show state, saving a single slot also sets it to 0.
TEST_F(LoadscopeSharedDataTest, SaveMarksTheSlotClosed) {
    WindowMap map;
    map.views[9].placement = SdRect(1, 1);
    data.SetAdvWindowMap({map});
    frame.placement = SdRect(7, 8);
    data.SaveWindowPlacement(9, &frame);
    EXPECT_EQ(data.windowMaps[0].views.at(9).placement, SdRect(7, 8));
    EXPECT_EQ(data.windowMaps[0].views.at(9).showState, 0);
}

TEST_F(LoadscopeSharedDataTest, KindsAndSlots) {
    // The mapping is no plain offset: kind 9 takes slot 13, which pushes kinds 4 to 6 up to slots
    // 14 to 16.
    const std::pair<int, int> kindSlot[] = {{0, 9}, {1, 10}, {2, 11}, {3, 12}, {9, 13}, {4, 14}, {5, 15}, {6, 16}};
    for (const auto& [kind, slot] : kindSlot) {
        EXPECT_EQ(LoadscopeSlotOfKind(kind), slot);
        EXPECT_EQ(LoadscopeKindOfSlot(slot), kind);
    }
    // An unknown kind falls back to slot 9, whereas an unknown slot gives -1, so the two functions
    // are inverses only for the pairs above.
    EXPECT_EQ(LoadscopeSlotOfKind(7), 9);
    EXPECT_EQ(LoadscopeKindOfSlot(8), -1);
    // An open frame of kind 6 doesn't count as a visible view, and ZeroOutFrmValue leaves its
    // pointer in place; the frame at index 8 counts and is cleared.
    data.frames[6] = &frame;
    EXPECT_FALSE(data.CheckVisibleView());
    data.frames[8] = &frame;
    EXPECT_TRUE(data.CheckVisibleView());
    data.ZeroOutFrmValue();
    EXPECT_FALSE(data.CheckVisibleView());
    EXPECT_EQ(data.frames[6], &frame);
}

// The two lookups find nothing; they exist to give registration non-null functions.
const DataFormat* SdNoStruct(const std::string&) {
    return nullptr;
}
const EnumContent* SdNoEnum(const std::string&) {
    return nullptr;
}

TEST_F(LoadscopeSharedDataTest, AFreedJobListRefusesToReadUntilTheLookupsComeAgain) {
    // Both lookups are needed: with one of them null, registration is refused and the flag stays
    // off.
    EXPECT_FALSE(data.registerDBCallback(&SdNoStruct, nullptr));
    EXPECT_FALSE(data.dbCallbacksRegistered);
    EXPECT_TRUE(data.registerDBCallback(&SdNoStruct, &SdNoEnum));
    EXPECT_TRUE(data.jobList->dbRegistered);
    data.free_joblist();
    EXPECT_FALSE(data.dbCallbacksRegistered);
    // Freeing leaves an unregistered list in place rather than a null pointer, so users of jobList
    // can still reach it.
    ASSERT_TRUE(data.jobList);
    EXPECT_FALSE(data.jobList->dbRegistered);
    std::string error;
    EXPECT_FALSE(data.jobList->ReadFile("/nonexistent/raze.bin", error));
}
} // namespace
