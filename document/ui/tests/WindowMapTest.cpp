#include <gtest/gtest.h>

#include <QApplication>
#include <QSplitter>

#include "DocViewsRig.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "WorksheetLists.h"

namespace {

// Leaves the worksheet being shown for another one, as the worksheet tabs do.
void SwitchWorksheet(DocViewsRig& rig, int index) {
    // The order matters. Recording writes into the current worksheet's maps, so it must come
    // before the index changes, or the old arrangement would overwrite the new worksheet's.
    // Applying comes next, because placements can only be restored to windows that are open.
    rig.views->RecordWindowPlacements();
    rig.doc->SetCurrentWorksheet(index);
    ASSERT_EQ(rig.views->ApplyWindowMap(), 1);
    rig.views->SyncPSModuleViews();
    rig.views->RestoreWindowPlacements();
    rig.views->RefreshPSModuleViews(nullptr);
}

// Resizing takes effect through the event loop, so pending events are run before the splitter
// height is read.
int UpperPane(QMdiSubWindow* frame) {
    QApplication::processEvents();
    return FrameSplitterHeight(frame);
}

// Two worksheets get different arrangements, and switching 1, 2, 1, 2 must give back each one:
// position, visibility, maximised state and splitter height.
TEST(WindowMapTest, EachWorksheetGivesBackItsArrangement) {
    DocViewsRig rig(2);
    rig.SetUpModeViews();
    QMdiSubWindow* l1 = rig.FrameOfTrace(2);
    QMdiSubWindow* sys = rig.FrameOfTrace(0);
    QMdiSubWindow* ps = rig.FrameOfPs(-1);

    // Worksheet 1: the layer-1 trace at the top left, the system trace
    // maximised, the PS view's list 120 pixels high.
    l1->setGeometry(10, 20, 500, 300);
    // The mode's set-up leaves the system trace hidden, so this toggle shows it; the same call
    // further down hides it again.
    rig.views->ToggleTraceView(0);
    // Set before maximising, so that the frame has a normal geometry behind the maximised one.
    // Both must survive the round trip.
    sys->setGeometry(30, 40, 600, 350);
    sys->showMaximized();
    ps->setGeometry(100, 100, 400, 500);
    SetFrameSplitterHeight(ps, 120);
    ASSERT_EQ(UpperPane(ps), 120);

    // Worksheet 2 starts as a copy would: empty, so the windows stay; then
    // it gets its own arrangement.
    SwitchWorksheet(rig, 1);
    // What worksheet 1 recorded: the maximised system trace, shown.
    const ViewPlacement& stored = rig.Settings().viewMaps[0].views.at(0);
    // Trace views are stored in viewMaps under their trace key and PS views in listViewMaps under
    // their PS key, so 0 and -1 are looked up in different lists.
    EXPECT_EQ(stored.showState, kShowStateShown);
    EXPECT_EQ(stored.placement.showCmd, static_cast<uint32_t>(kSwShowMaximized));
    EXPECT_EQ(rig.Settings().listViewMaps[0].views.at(-1).splitB, 120);
    sys->showNormal();
    rig.views->ToggleTraceView(0);
    EXPECT_FALSE(sys->isVisible());
    l1->setGeometry(300, 200, 450, 250);
    SetFrameSplitterHeight(ps, 260);
    ASSERT_EQ(UpperPane(ps), 260);

    SwitchWorksheet(rig, 0);
    EXPECT_EQ(l1->geometry(), QRect(10, 20, 500, 300));
    EXPECT_TRUE(sys->isVisible());
    EXPECT_TRUE(sys->isMaximized());
    EXPECT_TRUE(rig.doc->ViewStates().IsShown(0));
    EXPECT_EQ(UpperPane(ps), 120);
    // Leaving the maximised state exposes the stored normal rectangle, which could not be seen
    // while the window filled the area.
    sys->showNormal();
    EXPECT_EQ(sys->geometry(), QRect(30, 40, 600, 350)) << "the normal geometry behind the maximised one";

    SwitchWorksheet(rig, 1);
    EXPECT_EQ(l1->geometry(), QRect(300, 200, 450, 250));
    EXPECT_FALSE(sys->isVisible());
    EXPECT_FALSE(rig.doc->ViewStates().IsShown(0));
    EXPECT_EQ(UpperPane(ps), 260);
}

// Each case is checked twice: by the plain decision function, and by a whole ApplyWindowMap run in
// a document with that state and mode. The two must agree.
TEST(WindowMapTest, AuxiliaryWindowsReopenByStateAndMode) {
    struct Case {
        int kind;
        int state;
        int mode;
        bool reopens;
    } cases[] = {
        {kAuxEventView, 2, 1, true},
        {kAuxEventView, 5, 4, true},
        {kAuxEventView, 3, 1, false},
        {kAuxEventView, 2, 5, false},
        {kAuxMsc, 5, 7, true},
        {kAuxMsc, 2, 5, false},
        {kAuxMsc, 3, 1, false},
        {kAuxComments, 3, 6, true},
        {kAuxTclEditor, 1, 0, true},
        {kAuxGdiSnapshot, 0, 0, true},
        {kAuxStatistics, 3, 7, true},
        {kAuxStatistics, 2, 5, true},
        {kAuxStatistics, 5, 1, false},
        {kAuxStatistics, 3, 6, false},
        {kAuxException, 2, 2, true},
        {kAuxException, 4, 1, false},
        {kAuxTxPower, 6, 6, true},
        {kAuxSleepMode, 5, 0, true},
        {9, 2, 1, false}, // a load analysis frame: Loadscope's own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AuxWindowReopens(c.kind, c.state, c.mode), c.reopens)
            << c.kind << " " << c.state << " " << c.mode;
        DocViewsRig rig(1, c.state, c.mode);
        rig.SetUpModeViews();
        rig.Settings().auxViewMaps[0].views[c.kind] = NewViewPlacement({}, kShowStateShown);
        // A second entry, marked hidden, must never open a window. It sits at kind 8, or at 7 when
        // the case itself is about kind 8, so that it cannot overwrite the entry under test.
        rig.Settings().auxViewMaps[0].views[c.kind == 8 ? 7 : 8] = NewViewPlacement({}, kShowStateHidden);
        ASSERT_EQ(rig.views->ApplyWindowMap(), 1);
        // The opened kinds are compared as a whole list, so an extra window fails the test just as
        // a missing one does.
        EXPECT_EQ(rig.windows.openedAuxKinds, c.reopens ? std::vector<int>{c.kind} : std::vector<int>{})
            << c.kind << " " << c.state << " " << c.mode;
    }
}

// A hidden entry for key 2 normally hides the trace. In modes 2 and 3 it counts only with state 2:
// {2, 2} hides the window, {3, 2} and {5, 2} leave it visible, and mode 1 obeys it with state 3
// too.
TEST(WindowMapTest, Layer1EntryIsIgnoredInTheUnitTestModesOutsideAnOpenedLog) {
    struct Case {
        int state;
        int mode;
        bool hiddenByWorksheet;
    } cases[] = {{3, 2, false}, {3, 3, false}, {5, 2, false}, {2, 2, true}, {2, 3, true}, {3, 1, true}};
    for (const Case& c : cases) {
        DocViewsRig rig(1, c.state, c.mode);
        rig.SetUpModeViews();
        rig.Settings().viewMaps[0].views[2] = NewViewPlacement({}, kShowStateHidden);
        ASSERT_EQ(rig.views->ApplyWindowMap(), 1);
        EXPECT_EQ(rig.FrameOfTrace(2)->isVisible(), !c.hiddenByWorksheet) << c.state << " " << c.mode;
        EXPECT_EQ(rig.doc->ViewStates().IsShown(2), !c.hiddenByWorksheet);
        EXPECT_TRUE(rig.doc->ViewStates().Contains(2)) << "hidden views keep their entry";
    }
}

// Zero worksheets and a single emptied list are treated alike: nothing is applied, and the user
// gets the same message.
TEST(WindowMapTest, AnEmptyListShowsTheMessage) {
    DocViewsRig rig(0);
    rig.SetUpModeViews();
    EXPECT_EQ(rig.views->ApplyWindowMap(), 0);
    ASSERT_FALSE(rig.docHost.messages.empty());
    EXPECT_EQ(rig.docHost.messages.back(), "The size of WindowMap is 0.");

    // One of the four lists empty is the same message.
    DocViewsRig partial(1);
    partial.SetUpModeViews();
    partial.Settings().emViewMaps.clear();
    EXPECT_EQ(partial.views->ApplyWindowMap(), 0);
    EXPECT_EQ(partial.docHost.messages.back(), "The size of WindowMap is 0.");
}

TEST(WindowMapTest, ListsThatDoNotMatchAreRefused) {
    DocViewsRig rig(2);
    rig.SetUpModeViews();
    rig.Settings().auxViewMaps.pop_back(); // 2, 2, 2, 1
    // The whole settings object is copied, so that a write to any of the lists by the three calls
    // below would show up in the comparison.
    const RegData before = rig.Settings();
    rig.doc->SetCurrentWorksheet(1);
    EXPECT_EQ(rig.views->ApplyWindowMap(), 0);
    rig.views->RecordWindowPlacements();
    // With unusable lists it cannot be told whether another worksheet has a window open, so no
    // close command may be posted.
    rig.views->CloseWhenNoViewLeft();
    EXPECT_EQ(rig.Settings(), before) << "nothing read or written past a list";
    EXPECT_TRUE(rig.windows.postedCommands.empty());
    ASSERT_FALSE(rig.docHost.messages.empty());
    EXPECT_NE(rig.docHost.messages.back().find("2, 2, 2 and 1"), std::string::npos)
        << rig.docHost.messages.back();

    // A worksheet index beyond the lists.
    DocViewsRig beyond(2);
    beyond.SetUpModeViews();
    // Indexes count from 0, so 2 is one past the end, and the message names it as worksheet 3.
    beyond.doc->SetCurrentWorksheet(2);
    EXPECT_EQ(beyond.views->ApplyWindowMap(), 0);
    beyond.views->RestorePSViewPlacement(-1);
    EXPECT_EQ(beyond.docHost.messages.back(), "Worksheet 3 does not exist: there are 2 worksheets.");
}

// Two entries are shown and one is hidden, and only the shown ones are opened, in ascending order
// of id.
TEST(WindowMapTest, EngineeringModeWindowsOfAWorksheet) {
    DocViewsRig rig(1, 3, 1);
    rig.SetUpModeViews();
    rig.Settings().emViewMaps[0].views[4] = NewViewPlacement({}, kShowStateShown);
    rig.Settings().emViewMaps[0].views[kEmGraphIdBase + 2] = NewViewPlacement({}, kShowStateShown);
    rig.Settings().emViewMaps[0].views[6] = NewViewPlacement({}, kShowStateHidden);
    ASSERT_EQ(rig.views->ApplyWindowMap(), 1);
    EXPECT_EQ(rig.windows.openedEmIds, (std::vector<int32_t>{4, kEmGraphIdBase + 2}));
    // One message for each opened window; the hidden id 6 gets none. The mode itself is entered
    // once per apply, not once per window.
    EXPECT_EQ(rig.Count("EmViewMessage 1157"), 2u);
    EXPECT_EQ(rig.Count("EnterEngineeringMode"), 1u);

    // Recording asks the open ones to save their layout.
    rig.views->EmFrame(4)->setGeometry(5, 6, 300, 200);
    rig.views->RecordWindowPlacements();
    EXPECT_EQ(rig.Count("EmViewMessage 1158"), 2u);
    EXPECT_EQ(rig.Settings().emViewMaps[0].views.at(4).placement.left, 5);

    // A worksheet without engineering-mode windows leaves the mode.
    rig.Settings().emViewMaps[0].views.clear();
    ASSERT_EQ(rig.views->ApplyWindowMap(), 1);
    EXPECT_EQ(rig.Count("LeaveEngineeringMode"), 1u);
    // The frame is kept and only hidden, which is why EmFrame(4) can still be used here.
    EXPECT_FALSE(rig.views->EmFrame(4)->isVisible());
}

// The console's placement and splitter come from the window host, not from a frame of the
// document, so the rig supplies them as plain values.
TEST(WindowMapTest, TheScriptConsoleIsRecordedWhileItHasAView) {
    DocViewsRig rig;
    rig.SetUpModeViews();
    rig.Settings().auxViewMaps[0].views[kAuxTclEditor] = NewViewPlacement({}, kShowStateShown);
    rig.windows.tclEditorExists = true;
    rig.windows.tclPlacement.left = 77;
    rig.windows.tclSplitter = 140;
    rig.views->RecordWindowPlacements();
    const ViewPlacement& console = rig.Settings().auxViewMaps[0].views.at(kAuxTclEditor);
    EXPECT_EQ(console.showState, kShowStateShown);
    EXPECT_EQ(console.placement.left, 77);
    EXPECT_EQ(console.splitB, 140);
    rig.windows.tclEditorExists = false;
    rig.views->RecordWindowPlacements();
    // Once the editor is gone its entry stays in the map and only changes to hidden.
    EXPECT_EQ(rig.Settings().auxViewMaps[0].views.at(kAuxTclEditor).showState, kShowStateHidden);
}

// The close command is posted when the last visible view goes and no worksheet has a window marked
// as shown. The toggles update the stored entries as they go, which this check relies on.
TEST(WindowMapTest, ClosingTheLastWindowClosesTheDocument) {
    DocViewsRig rig(2);
    rig.SetUpModeViews();
    rig.views->ToggleTraceView(2);
    EXPECT_TRUE(rig.windows.postedCommands.empty()) << "the integrated PS view is still open";
    rig.views->TogglePSView(-1);
    EXPECT_EQ(rig.windows.postedCommands, std::vector<int>{LumbrixDocViews::kCmdFileClose});
    EXPECT_FALSE(rig.Settings().viewMaps[0].views.at(2).showState == kShowStateShown);

    // A window open in another worksheet keeps it.
    DocViewsRig other(2);
    other.SetUpModeViews();
    // The entry is in the map of the second worksheet, which is not current, so its window is not
    // open now but would be after a switch.
    other.Settings().auxViewMaps[1].views[kAuxComments] = NewViewPlacement({}, kShowStateShown);
    other.views->ToggleTraceView(2);
    other.views->TogglePSView(-1);
    EXPECT_TRUE(other.windows.postedCommands.empty());

    // So does an open layer-2 coprocessor file view.
    DocViewsRig l2;
    l2.SetUpModeViews();
    ASSERT_TRUE(l2.views->ShowL2CoproView(LumbrixDocViews::kL2CoproFileKey, "trace.l2g"));
    l2.views->ToggleTraceView(2);
    l2.views->TogglePSView(-1);
    EXPECT_TRUE(l2.windows.postedCommands.empty());
}

} // namespace
