#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "CDBWarningDlg.h"
#include "DecodedRecords.h"
#include "DocViewsRig.h"
#include "TempDir.h"
#include "QtTestEnvironment.h"
#include "RegData.h"

namespace {

// Sets only the name and the view slot; the rest of FilterSetting keeps its defaults, because the
// titles under test depend on these two alone.
FilterSetting NamedFilter(const std::string& name, int slot) {
    FilterSetting f;
    f.name = name;
    f.viewSlot = slot;
    return f;
}

// A filter view's key is derived from its slot: trace key = 3 + slot, PS key = -2 - slot. Slot 1
// therefore gives keys 4 and -3, which carry the name "second", while keys 3 and -2 belong to the
// empty slot 0 and get the title without a name.
TEST(LumbrixDocViewsTest, FilterViewsOfDeletedFiltersKeepThePlainTitle) {
    DocViewsRig rig;
    // Filter "second" sits in slot 1; slot 0 belonged to a deleted filter.
    rig.Settings().namedFilters = {NamedFilter("second", 1)};
    PsModuleItem module;
    module.name = "MM";
    // Only module 7 has an entry. Key 8 is looked up in vain, which is why its expected title is
    // "Module " with nothing after the blank.
    rig.doc->Engine().filterSet.psModules[7] = module;
    struct Case {
        int key;
        bool ps;
        const char* title;
    } cases[] = {
        {3, false, "L1 : Filter"}, {4, false, "L1 : Filter (second)"},
        {-2, true, "Filter"},      {-3, true, "Filter (second)"},
        {0, false, "Sys Trace"},   {1, false, "Lumbrix Information"},
        {2, false, "L1 Trace"},    {-1, false, "Default"},
        {-1, true, "Integrated"},  {-50, true, "TracePeer Window for Air Message Trace Only."},
        {7, true, "Module MM"},    {8, true, "Module "},
    };
    for (const Case& c : cases) {
        // The frames are set up hidden, so the titles must be right before a window is ever shown.
        QMdiSubWindow* frame = c.ps ? rig.PsFrame(c.key, kSwHide) : rig.TraceFrame(c.key, kSwHide);
        EXPECT_EQ(frame->windowTitle().toStdString(), c.title) << c.key << (c.ps ? " PS" : "");
        auto* view =
            static_cast<PlaceholderTraceView*>(c.ps ? rig.views->PSView(c.key) : rig.views->TraceView(c.key));
        ASSERT_NE(view, nullptr);
        // The frame's caption and the view's own title are stored apart, so both are compared.
        EXPECT_EQ(view->Title(), c.title);
        EXPECT_EQ(view->ViewKey(), c.key);
    }
}

// Both keys are set up with kSwShow, yet only key 0 becomes visible. Key 150 is still registered
// in the view states, so hidden does not mean unknown.
TEST(LumbrixDocViewsTest, SetUpShowsOnlyTheFixedKeys) {
    DocViewsRig rig;
    QMdiSubWindow* sys = rig.TraceFrame(0, kSwShow);
    QMdiSubWindow* found = rig.TraceFrame(150, kSwShow);
    EXPECT_TRUE(sys->isVisible());
    EXPECT_FALSE(found->isVisible()) << "the opener of a further view shows it";
    EXPECT_TRUE(rig.doc->ViewStates().Contains(150));
    // The system trace is reachable through two indexes, and both must hand out the same view, not
    // two views for one key.
    EXPECT_EQ(rig.doc->SysViewIndexes().GetView(0), rig.doc->ViewStates().GetView(0));
    // A second set-up of a key keeps its entry.
    rig.doc->ViewStates().SetCount(0, 12);
    // The count of 12 is the marker here: if the second set-up replaced the entry, the count would
    // no longer be 12.
    rig.TraceFrame(0, kSwHide);
    EXPECT_EQ(rig.doc->ViewStates().GetCount(0), 12);
}

// A hidden system trace is not shown by the refresh itself. The refresh posts a command to the
// main frame, and the rig only records it, so the test performs the toggle in its place.
TEST(LumbrixDocViewsTest, NewSystemTraceRecordsShowTheHiddenView) {
    DocViewsRig rig;
    rig.TraceFrame(0, kSwHide);
    auto* view = static_cast<PlaceholderTraceView*>(rig.views->TraceView(0));
    // Setting the count stands for five arrived records; the refresh compares and passes on
    // counts, so no record contents are needed.
    rig.doc->ViewStates().SetCount(0, 5);
    rig.views->RefreshAllViews(false);
    EXPECT_EQ(view->RowCount(), 5);
    EXPECT_EQ(rig.windows.postedCommands, std::vector<int>{LumbrixDocViews::kCmdShowSysTrace});
    // The main frame's command toggles it on; more records then only add rows.
    rig.views->ToggleTraceView(0);
    EXPECT_TRUE(rig.FrameOfTrace(0)->isVisible());
    rig.doc->ViewStates().SetCount(0, 9);
    rig.views->RefreshAllViews(false);
    EXPECT_EQ(view->RowCount(), 9);
    // Still the one command from the first refresh: the view is visible by now, so the second
    // refresh has nothing to ask for.
    EXPECT_EQ(rig.windows.postedCommands.size(), 1u);
    EXPECT_GT(view->scrollsToEnd, 0) << "auto-scroll is on by default";
}

// The time is fixed because the local-time test computes its expected value from it. A failing
// ASSERT_TRUE here leaves only this helper, and the calling test runs on.
void AddInfo(CLumbrixDoc& doc, const std::string& text) {
    InfoText record;
    record.time = 133000000000000000LL;
    record.text = text;
    ASSERT_TRUE(doc.Hub().AddInfoRecord(3, record));
}

// Records and dialogs are counted separately. One plain record, two warnings and three more
// warnings give 6 rows, while the dialogs stop at 3.
TEST(LumbrixDocViewsTest, AtMostThreeDatabaseWarningDialogs) {
    DocViewsRig rig;
    rig.TraceFrame(1, kSwShow);
    auto* info = rig.views->TraceView(1);
    AddInfo(*rig.doc, "[LumInfo] connected");
    rig.views->RefreshAllViews(false);
    EXPECT_EQ(info->RowCount(), 1) << "the view is told the count; it reads the rows itself";
    EXPECT_EQ(rig.views->WarningDialogsShown(), 0);

    // A warning while the dialog is open shows no second one.
    AddInfo(*rig.doc, "Database WARNING: version");
    // Two warnings arrive before one refresh, so the single dialog also covers several new
    // warnings found in the same pass.
    AddInfo(*rig.doc, "Database WARNING: version");
    rig.views->RefreshAllViews(false);
    ASSERT_NE(rig.views->WarningDialog(), nullptr);
    EXPECT_TRUE(rig.views->WarningDialog()->isVisible());
    EXPECT_EQ(rig.views->WarningDialogsShown(), 1);

    // The counter starts at 2 because one dialog was already shown. Passes 2 and 3 open a dialog
    // again; pass 4 brings a warning but must leave the screen without one.
    for (int shown = 2; shown <= 4; ++shown) {
        if (CDBWarningDlg* dialog = rig.views->WarningDialog())
            dialog->reject();
        // No event loop runs here, so the deletion of the rejected dialog has to be flushed by
        // hand before the next warning is added.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AddInfo(*rig.doc, "Database WARNING: again");
        rig.views->RefreshAllViews(false);
        const bool visible = rig.views->WarningDialog() && rig.views->WarningDialog()->isVisible();
        EXPECT_EQ(visible, shown <= 3) << "warning " << shown;
    }
    EXPECT_EQ(rig.views->WarningDialogsShown(), 3);
    EXPECT_EQ(info->RowCount(), 6);
}

// The shift has to reach three places: the stored record, the document's modified flag and the
// view, which must drop its cached rows and paint again.
TEST(LumbrixDocViewsTest, LocalTimeShiftMakesTheInformationViewReadItsRowsAgain) {
    DocViewsRig rig;
    rig.TraceFrame(1, kSwShow);
    AddInfo(*rig.doc, "one");
    rig.views->FillInformationView();
    auto* info = dynamic_cast<PlaceholderTraceView*>(rig.views->TraceView(1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->RowCount(), 1);
    // Filling the view may already have cleared and repainted, so the counters are noted first and
    // only their growth is checked.
    const int clears = info->cacheClears;
    const int repaints = info->repaints;
    // One hour is 3600 seconds, so 36000000000 means ten million units a second, or 100
    // nanoseconds each, the same unit as the record's time.
    rig.views->AdjustLocalTime(36000000000LL); // one hour
    rig.views->OnLocalTimeAdjusted();
    EXPECT_GT(info->cacheClears, clears);
    EXPECT_GT(info->repaints, repaints);
    InfoText record;
    ASSERT_TRUE(rig.doc->Hub().GetInfoDB().GetRecord(0, record));
    EXPECT_EQ(record.time, 133000000000000000LL + 36000000000LL);
    EXPECT_TRUE(rig.doc->IsModified());
}

// The entry in the module table leads and the window follows: a sync makes the frame when the
// entry says shown and closes it when the entry says hidden.
TEST(LumbrixDocViewsTest, ModuleWindowsFollowTheirTableEntries) {
    DocViewsRig rig;
    PsModuleItem module;
    module.name = "RRC";
    rig.doc->Engine().filterSet.psModules[12] = module;
    // No frame is handed over, so the module starts as a list without a window, and the frame
    // found further down must come from the sync.
    rig.views->SetUpPSModuleView(12, nullptr, kSwHide);
    rig.doc->PsModules().AddMessage(12, 40);
    rig.doc->PsModules().SetShowState(12, kShowStateShown);
    rig.views->SyncPSModuleViews();
    QMdiSubWindow* frame = rig.FrameOfPs(12);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Module RRC");
    EXPECT_TRUE(frame->isVisible());
    // AddMessage stored one index, 40. The row count is the number of indexes held, 1, and has
    // nothing to do with the index value.
    EXPECT_EQ(rig.views->PSView(12)->RowCount(), 1);

    // A QPointer turns null when its object is destroyed, which tells a deleted frame from one
    // that is merely hidden.
    QPointer<QMdiSubWindow> watched(frame);
    rig.doc->PsModules().SetShowState(12, kShowStateHidden);
    rig.views->SyncPSModuleViews();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the hidden module's frame is closed";
    // The table must give up its window pointer along with the frame, or later lookups would reach
    // a destroyed window.
    EXPECT_EQ(rig.doc->PsModules().FindWindow(12), nullptr);
}

// The Show methods make a frame on the first call for a key. A later call with the same key finds
// that frame, shows it and activates it, even if it was hidden in between.
TEST(LumbrixDocViewsTest, ShowFamilyMakesOneFrameAndRaisesItAfterwards) {
    DocViewsRig rig;
    ASSERT_TRUE(rig.views->ShowSysView(150, "Find All: x"));
    QMdiSubWindow* first = rig.FrameOfTrace(150);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Find All: x");
    first->hide();
    ASSERT_TRUE(rig.views->ShowSysView(150, "Find All: y"));
    EXPECT_EQ(rig.FrameOfTrace(150), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(rig.windows.area.activeSubWindow(), first);
    // The count covers both calls with key 150, so the second one made no frame of its own.
    EXPECT_EQ(rig.Count("CreateViewFrame 0"), 1u);

    ASSERT_TRUE(rig.views->ShowPSModuleView(-100, "Find All: PS"));
    EXPECT_TRUE(rig.doc->PsModules().IsShown(-100));
    ASSERT_TRUE(rig.views->ShowL1View(30, "Find All: L1"));
    EXPECT_NE(rig.views->L1View(30), nullptr);

    // No frame to be had: nothing registered.
    rig.windows.framesCanBeMade = false;
    // Failure must be reported and leave no trace: an index entry without a frame would make the
    // next call believe the view exists.
    EXPECT_FALSE(rig.views->ShowL2CoproView(4, "L2"));
    EXPECT_EQ(rig.doc->L2CoproViewIndexes().GetView(4), nullptr);
}

// Toggling key 2 has a side effect on the time panel: hiding the trace hides the panel and showing
// it brings the panel back.
TEST(LumbrixDocViewsTest, ToggleOfTheLayer1TraceTakesTheTimePanelAlong) {
    DocViewsRig rig;
    rig.SetUpModeViews();
    QMdiSubWindow* l1 = rig.FrameOfTrace(2);
    l1->showMaximized();
    rig.views->ToggleTraceView(2);
    EXPECT_FALSE(l1->isVisible());
    EXPECT_FALSE(l1->isMaximized()) << "restored to normal size before it is hidden";
    EXPECT_FALSE(rig.doc->ViewStates().IsShown(2));
    rig.views->ToggleTraceView(2);
    EXPECT_TRUE(l1->isVisible());
    // ShowTimePanel has to be the last recorded call, and the single HideTimePanel stems from the
    // first toggle.
    EXPECT_EQ(rig.windows.calls.back(), "ShowTimePanel");
    EXPECT_EQ(rig.Count("HideTimePanel"), 1u);
    EXPECT_EQ(rig.windows.area.activeSubWindow(), l1);
}

// The chosen font goes to the views' main font, while the detail font stays "Courier New" although
// the setting says "Arial".
TEST(LumbrixDocViewsTest, FontAndColumnWidthsReachTheViews) {
    DocViewsRig rig;
    rig.Settings().SetFontName("Arial");
    // The size is kept in tenths of a point: 120 becomes 12.0.
    rig.Settings().fontSize = 120;
    // 0x50064 carries 5 in its upper half and 0x64, which is 100, in its lower half; only the
    // lower half is a width.
    rig.Settings().psColumns = {0x50064, 70};
    rig.Settings().psKeyColumns = {45};
    rig.SetUpModeViews();
    rig.views->ApplyFont();
    rig.views->ApplyPSColumnWidths(false);
    // The flag picks the column list: false applies psColumns, seen here in view -1, and true
    // applies psKeyColumns, seen in view -50.
    rig.views->ApplyPSColumnWidths(true);
    auto* integrated = static_cast<PlaceholderTraceView*>(rig.views->PSView(-1));
    auto* peer = static_cast<PlaceholderTraceView*>(rig.views->PSView(-50));
    EXPECT_EQ(integrated->font().pointSizeF(), 12.0);
    ASSERT_NE(integrated->DetailFont(), nullptr);
    EXPECT_EQ(integrated->DetailFont()->family(), "Courier New");
    EXPECT_EQ(integrated->ColumnWidth(0), 100) << "the low 16 bits of the stored width";
    EXPECT_EQ(integrated->ColumnWidth(1), 70);
    EXPECT_EQ(peer->ColumnWidth(0), 45);
    EXPECT_EQ(rig.views->TraceView(2)->Widget()->font().pointSizeF(), 12.0);
}

// A log's PS lists registered after its records are filled off this
// thread, behind the progress window: the call returns at once, a message
// posted to this thread is answered while they fill, and the PS windows
// follow their lists when the pass ended. The pass needs the record lock
// this thread holds until the posted call lets it go, so it cannot end
// before this thread answered.
TEST(LumbrixDocViewsTest, UiThreadAnswersPostedWorkWhileTheLogsPsListsFill) {
    DocViewsRig rig;
    TempDir dir;
    rig.doc->Container().host.frameStoredLogs = false; // records stored whole
    ASSERT_TRUE(rig.doc->StartCapture(1, dir.File("opened.lmg")));
    constexpr int kRecords = 3000;
    for (int i = 0; i < kRecords; ++i) {
        PS_Trc_Prim r;
        r.kind = kPsTrace;
        // Record i goes to module i % 3, so each of the three modules gets 1000 records and row r
        // of module m is record 3 * r + m. Row 2 of module 1 is record 7.
        r.srcModId = static_cast<uint32_t>(i % 3);
        r.text = "r";
        rig.doc->Hub().AddPsRecord(r);
    }
    // The integrated list and module 1 in windows, the others without.
    for (int32_t key : {-1, 0, 1, 2}) {
        QMdiSubWindow* frame =
            key == -1 || key == 1 ? rig.windows.NewFrame(DocViewTemplate::PsLog).frame : nullptr;
        // Later only registers the list as pending; the records are sorted into it when
        // FillPendingPsLists is called.
        rig.views->SetUpPSModuleView(key, frame, kSwHide, LumbrixDocViews::PsListFilling::Later);
    }
    EXPECT_EQ(rig.doc->PsModules().GetMessageCount(1), 0) << "filled later";
    auto* integrated = static_cast<PlaceholderTraceView*>(rig.views->PSView(-1));
    auto* module = static_cast<PlaceholderTraceView*>(rig.views->PSView(1));
    ASSERT_NE(integrated, nullptr);
    ASSERT_NE(module, nullptr);

    bool answered = false;
    int32_t filledWhenAnswered = -1;
    // The lock is taken before the fill starts and released only inside the posted call. That
    // order makes the test deterministic: the fill cannot end early, however fast its thread is.
    rig.doc->RecordLock().Lock();
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            answered = true;
            filledWhenAnswered = rig.doc->PsModules().GetMessageCount(1);
            rig.doc->RecordLock().Unlock();
        },
        Qt::QueuedConnection);
    // The queued call has not run yet, since it needs the event loop, which first turns in
    // qWaitFor below.
    rig.views->FillPendingPsLists();
    EXPECT_TRUE(rig.views->PsListsFilling()) << "returned before the lists were filled";
    // The windows take the rows there are and stay where they are.
    rig.views->RefreshPSModuleViews(nullptr);
    EXPECT_EQ(integrated->RowCount(), kRecords) << "counted at once";
    EXPECT_EQ(module->RowCount(), 0);
    // The refresh during the fill updates row counts but must not scroll.
    EXPECT_EQ(integrated->scrollsToEnd + module->scrollsToEnd, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered && !rig.views->PsListsFilling(); }, 60000));
    EXPECT_TRUE(answered);
    EXPECT_EQ(filledWhenAnswered, 0) << "answered while the lists were still to fill";
    EXPECT_FALSE(rig.doc->PsListFillThreadRunning());
    // Then they follow (auto-scroll is on by default).
    EXPECT_EQ(module->RowCount(), kRecords / 3);
    EXPECT_GT(module->scrollsToEnd, 0);
    EXPECT_GT(integrated->scrollsToEnd, 0);

    // The lists are shared with the filling thread, so they are read under the record lock even
    // though the pass has ended.
    ALockGuard lock(rig.doc->RecordLock());
    EXPECT_EQ(rig.doc->PsModules().GetMessageCount(-1), kRecords);
    // Modules 0 and 2 have no window, yet their lists must be filled just like that of module 1.
    for (int32_t key : {0, 1, 2}) {
        const PSModuleEntry* e = rig.doc->PsModules().Find(key);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->messageIndexes.Count(), kRecords / 3) << key;
        for (int64_t row = 0; row < e->messageIndexes.Count(); ++row)
            ASSERT_EQ(e->messageIndexes.At(row), 3 * row + key) << key;
    }
}

} // namespace
