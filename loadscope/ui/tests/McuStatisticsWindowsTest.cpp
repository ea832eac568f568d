// The timeline's range dialogs, statistic windows, marker and text commands
// and synchronisation, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <iterator>

#include "CMcuChildFrame.h"
#include "CMcuTSTModelingDlg.h"
#include "CMcuTSTModelingStatisticsView.h"
#include "CMcuTableDlg.h"
#include "CMcuTableView.h"
#include "CMcuView.h"
#include "DialogTestSupport.h"
#include "LoadscopeSharedData.h"
#include "MCUMarkerPairDialog.h"
#include "McuChartFactory.h"
#include "RazeUiDoc.h"
#include "TempDir.h"

namespace {
// Keeps the combo's order, so comparing the result checks the texts, their order and their number
// at once.
QStringList SwItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST(McuRangeDialogs, NoMarkersOfferOnlyStartAndEnd) {
    McuMarkerList none;
    // Asks for markers 3 and 4, which an empty list does not have; both combos fall back to their
    // first entry.
    CMcuTableDlg table(&none, 1, 3, 4, 0, 2, 0, false);
    EXPECT_EQ(table.windowTitle(), "Set Duration");
    EXPECT_EQ(SwItems(table.StartCombo()), QStringList{"Start"});
    EXPECT_EQ(SwItems(table.EndCombo()), QStringList{"End"});
    EXPECT_EQ(table.StartCombo()->currentIndex(), 0);
    MCUMarkerPairDialog pair(&none, 0, -1, -1);
    EXPECT_EQ(pair.windowTitle(), "Specify Time Range");
    EXPECT_EQ(SwItems(pair.StartCombo()), QStringList{"Start"});
    EXPECT_EQ(SwItems(pair.EndCombo()), QStringList{"End"});
    pair.accept();
    // Accepting with Start and End still chosen leaves -1 on both sides, which means no marker and
    // not marker 0.
    EXPECT_EQ(pair.chosenStart, -1);
    EXPECT_EQ(pair.chosenEnd, -1);
}

TEST(McuRangeDialogs, MarkersPreselectedOrFirstEntry) {
    McuMarkerList markers;
    markers.markers = {{0, 10}, {2, 20}};
    // Start asks for marker 2, which exists. End asks for marker 7, which does not, and so falls
    // back to "End".
    CMcuTableDlg table(&markers, 1, 2, 7, 1, 0, 1, true);
    EXPECT_EQ(SwItems(table.StartCombo()), (QStringList{"Start", "Marker 0", "Marker 2"}));
    EXPECT_EQ(table.StartCombo()->currentText(), "Marker 2");
    EXPECT_EQ(table.EndCombo()->currentText(), "End");
    // Entry 1 is the first marker, because entry 0 is the fixed "End".
    table.EndCombo()->setCurrentIndex(1);
    table.RatioRadio(1)->setChecked(true);
    table.accept();
    // The results are marker numbers, not combo positions: "Marker 2" is entry 2 only by
    // coincidence, while entry 1 of the end combo gives marker 0.
    EXPECT_EQ(table.startMarker, 2);
    EXPECT_EQ(table.endMarker, 0);
    EXPECT_EQ(table.statisticsKind, 1);
    EXPECT_EQ(table.ratioMode, 1);
    EXPECT_EQ(table.deductOverhead, 1);
}

TEST(McuRangeDialogs, KindChoiceShowsItsOptions) {
    McuMarkerList none;
    CMcuTableDlg table(&none, 1, -1, -1, 0, 0, 0, false);
    // isHidden tells whether the control itself was hidden. isVisible would be false for all of
    // them here, since the dialog is not shown.
    EXPECT_TRUE(table.RatioRadio(0)->isHidden());
    EXPECT_FALSE(table.IdleCheck()->isHidden());
    EXPECT_FALSE(table.OverheadCheck()->isEnabled());
    // click acts as a user would and also emits clicked, which setChecked does not.
    table.FunctionRadio()->click();
    EXPECT_FALSE(table.RatioRadio(2)->isHidden());
    EXPECT_TRUE(table.IdleCheck()->isHidden());
    table.TaskRadio()->click();
    EXPECT_TRUE(table.RatioRadio(2)->isHidden());
    // The software trace's build: function options hidden whatever the kind.
    CMcuTableDlg trace(&none, 1, -1, -1, 1);
    EXPECT_TRUE(trace.hideFunctionOptions);
    EXPECT_TRUE(trace.OverheadCheck()->isHidden());
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_TRUE(trace.RatioRadio(mode)->isHidden());
    // Switching the kind both ways must not bring the options back.
    trace.TaskRadio()->click();
    trace.FunctionRadio()->click();
    EXPECT_TRUE(trace.RatioRadio(0)->isHidden());
}

// A switch that records what it is sent and can send back while sending.
class SwRecorder : public TraceSyncSender {
public:
    // Stores the token before running the callback, so a nested send that got through would show
    // up as a further entry.
    void SendSyncToken(const TraceSyncToken& token) override {
        sent.push_back(token);
        if (during)
            during();
    }
    // Copies in the order of arrival.
    std::vector<TraceSyncToken> sent;
    // May be empty; then a send only records.
    std::function<void()> during;
};

// The timeline in a frame of an MDI area, remembered as frame kind 0, over
// T0 0-100, T1 100-200, T2 200-300, T3 300-400 (frame numbers 40-43).
class McuStatisticsWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        // Four jobs of 100 QBits without gaps: each end is the next job's start, which the
        // synchronisation tests need for their exact-start case.
        for (uint32_t k = 0; k < 4; ++k) {
            McuJob job("T" + std::to_string(k), k * 100, k * 100 + 100);
            job.frameNo = 40 + k;
            list.push_back(job);
            // The counts are filled by hand because the list is built without loading a log.
            list.jobCount[job.name] = 1;
        }
        list.endTime = 400;
        list.fileName = dir.File("raze.bin");
        doc.InitRAZEColor(list);
        area.resize(1200, 800);
        frame = new CMcuChildFrame(0);
        view = new CMcuView(list, doc, frame);
        frame->setWidget(view);
        // The area takes over the frame, and the frame its view, so the fixture holds plain
        // pointers and deletes neither.
        area.addSubWindow(frame);
        frame->resize(1110, 600);
        area.show();
        frame->show();
        // Registers the timeline by hand in slot 0, where Frame(0) looks for it.
        loadscope_shared_data.frames[0] = frame;
        // One window map for tab 0; the saved show states are read back from windowMaps[0].
        loadscope_shared_data.SetAdvWindowMap({WindowMap()});
        loadscope_shared_data.SetCurTab(0);
        // Lets the show and resize events run, so that the tests start from a settled geometry.
        QApplication::processEvents();
    }
    // The shared data outlives each test, so pointers left in it would dangle in the next one.
    // This runs before the members are destroyed, hence the slots are already empty when the area
    // deletes its frames. The switch is reset because the recorders are locals of the test bodies.
    void TearDown() override {
        for (auto& kept : loadscope_shared_data.frames)
            kept = nullptr;
        loadscope_shared_data.syncSwitch = nullptr;
        loadscope_shared_data.SetAdvWindowMap({});
    }
    // Null for an empty slot as well as for a window of another type.
    CMcuChildFrame* Frame(int kind) const {
        return dynamic_cast<CMcuChildFrame*>(loadscope_shared_data.frames[static_cast<size_t>(kind)]);
    }
    // Counts the windows in the area rather than the shared slots: a slot holds one pointer and
    // would not reveal a second window of the same kind.
    int FramesOfKind(int kind) const {
        int n = 0;
        for (QMdiSubWindow* sub : area.subWindowList())
            if (auto* f = dynamic_cast<CMcuChildFrame*>(sub); f && f->FrameKind() == kind)
                ++n;
        return n;
    }

    TempDir dir;
    McuJobList list;
    RAZEUIDoc doc;
    // Declared after list and doc, so it is destroyed before them: the view inside refers to both
    // and must go first.
    QMdiArea area;
    CMcuChildFrame* frame = nullptr;
    CMcuView* view = nullptr;
    ScriptedChooser person;
    RecordedBoxes boxes;
};

TEST_F(McuStatisticsWindowsTest, ExpandStartEndReversedAndSameMarker) {
    // Accepts without touching the combos, so the range is Start to End, the whole log from 0 to
    // 400.
    person.Then([](QDialog&) { return int(QDialog::Accepted); });
    view->OnEditExpand();
    EXPECT_EQ(view->geo.timeOffset, 0u);
    // The visible width follows from a floating-point zoom, so it is compared with a tolerance of
    // one QBit.
    EXPECT_NEAR(static_cast<double>(view->geo.visibleQBits), 400.0, 1.0);
    // Marker 0 lies later than marker 1, so choosing 0 as start and 1 as end is a reversed range.
    // Both orders must show 100 to 300, that is offset 100 and width 200.
    doc.markers.markers = {{0, 300}, {1, 100}};
    for (auto [first, second] : {std::pair{0, 1}, std::pair{1, 0}}) {
        // The structured bindings are copied through init-captures, as C++17 does not let a lambda
        // capture them directly.
        person.Then([first = first, second = second](QDialog& d) {
            auto& pair = dynamic_cast<MCUMarkerPairDialog&>(d);
            // Plus one because entry 0 is "Start"; the markers follow in the order of their
            // numbers.
            pair.StartCombo()->setCurrentIndex(first + 1);
            pair.EndCombo()->setCurrentIndex(second + 1);
            pair.accept();
            return int(QDialog::Accepted);
        });
        view->OnEditExpand();
        EXPECT_EQ(view->geo.timeOffset, 100u);
        EXPECT_NEAR(static_cast<double>(view->geo.visibleQBits), 200.0, 1.0);
    }
    // The dialog remembers the last choice; the same marker twice keeps the zoom.
    EXPECT_EQ(view->geo.rangeSelection[0], 1);
    EXPECT_EQ(view->geo.rangeSelection[1], 0);
    // Compared exactly below: an empty range must leave the zoom untouched, not compute an equal
    // one.
    const float zoom = view->geo.zoomLevel;
    person.Then([](QDialog& d) {
        auto& pair = dynamic_cast<MCUMarkerPairDialog&>(d);
        // Entry 1 is marker 0 in both combos, so the range is 300 to 300.
        pair.StartCombo()->setCurrentIndex(1);
        pair.EndCombo()->setCurrentIndex(1);
        pair.accept();
        return int(QDialog::Accepted);
    });
    view->OnEditExpand();
    EXPECT_EQ(view->geo.zoomLevel, zoom);
    EXPECT_EQ(view->geo.timeOffset, 100u);
}

TEST_F(McuStatisticsWindowsTest, SyncSendsTheJobBeforeAnExactStartAndTheTimelineFollows) {
    SwRecorder recorder;
    loadscope_shared_data.registerRAZESyncSwitch(&recorder);
    // The J key at a cursor inside job 2 hands job 2's start over.
    view->SendSyncToken(200);
    ASSERT_EQ(recorder.sent.size(), 1u);
    // 200 is both the end of T1 and the start of T2. The earlier job wins, so the token carries
    // T1's frame number 41 and its start 100.
    EXPECT_EQ(recorder.sent[0].Value(SyncToken_Struct::kTargetTime), 41u);
    EXPECT_EQ(recorder.sent[0].Value(SyncToken_Struct::kQbitTime), 100u);
    // The sender's own cursor moves to the time it sent, not to the 200 it was given.
    EXPECT_EQ(view->geo.curTime, 100u);
    // The first job sends itself; the very end of the log nothing.
    view->SendSyncToken(0);
    EXPECT_EQ(recorder.sent.back().Value(SyncToken_Struct::kQbitTime), 0u);
    view->SendSyncToken(400);
    // One token for 200 and one for 0; the call with 400, the log's end, adds none.
    EXPECT_EQ(recorder.sent.size(), 2u);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(McuStatisticsWindowsTest, TokenArrivingWhileSendingIsIgnored) {
    SwRecorder recorder;
    loadscope_shared_data.registerRAZESyncSwitch(&recorder);
    TraceSyncToken other;
    other.Insert(SyncToken_Struct::kQbitTime, 350);
    // Tries both ways back in while the send is still running: a token from outside and a second
    // send.
    recorder.during = [&] {
        view->OnSyncToken(other);
        view->SendSyncToken(350);
    };
    view->SendSyncToken(250);
    EXPECT_EQ(recorder.sent.size(), 1u);
    // The start of T2, which holds 250. Had either nested call got through, the cursor would stand
    // elsewhere.
    EXPECT_EQ(view->geo.curTime, 200u);
    // Outside a send the timeline follows another window's token; one
    // without a load-analysis time moves nothing and tells nothing.
    view->OnSyncToken(other);
    // A received time is taken as it is: 350 is not moved back to 300, the start of its job.
    EXPECT_EQ(view->geo.curTime, 350u);
    TraceSyncToken frameOnly;
    // Carries a frame number only, without the kQbitTime entry the timeline needs.
    frameOnly.Insert(SyncToken_Struct::kTargetTime, 3);
    view->OnSyncToken(frameOnly);
    EXPECT_EQ(view->geo.curTime, 350u);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(McuStatisticsWindowsTest, WithoutASwitchSyncIsRefused) {
    // Relies on no switch being registered, which TearDown ensures after the tests that register
    // one.
    view->SendSyncToken(150);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Sync manager is not enabled."});
    TraceSyncToken token;
    token.Insert(SyncToken_Struct::kQbitTime, 350);
    view->SyncBySyncToken(&token);
    // The token is refused too, although it holds a usable time.
    EXPECT_NE(view->geo.curTime, 350u);
    // Moving by a plain time needs no switch.
    view->SyncByQbits(350);
    EXPECT_EQ(view->geo.curTime, 350u);
}

TEST_F(McuStatisticsWindowsTest, StatisticsTwiceReloadsOneWindowAndClosingSavesItsSlot) {
    auto answer = [this](int kind) {
        // The script runs later, from inside the command, so kind is captured by value.
        person.Then([kind](QDialog& d) {
            auto& table = dynamic_cast<CMcuTableDlg&>(d);
            (kind == 0 ? table.TaskRadio() : table.FunctionRadio())->setChecked(true);
            table.accept();
            return int(QDialog::Accepted);
        });
    };
    answer(0);
    view->OnAdvanceMcutable();
    ASSERT_NE(Frame(1), nullptr);
    EXPECT_EQ(Frame(1)->windowTitle(), "Load Analysis Statistics");
    // This pointer is kept across the second command: the window must be reloaded in place,
    // because a rebuilt one would leave it dangling.
    auto* table = dynamic_cast<CMcuTableView*>(Frame(1)->widget());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Table().results.size(), 4u);
    // The whole log, 0 to 400, is the base for the ratios; each of the four tasks has 100 of it.
    EXPECT_EQ(table->Table().denominator, 400u);
    EXPECT_EQ(list.durationEnd, 400u);
    answer(1);
    view->OnAdvanceMcutable();
    EXPECT_EQ(FramesOfKind(1), 1);
    EXPECT_TRUE(table->Table().results.empty()); // reloaded: functions, none in this log
    // Cancel keeps everything.
    view->OnAdvanceMcutable();
    // Still 1 from the second run: the cancelled dialog must not write its choice back to the
    // list.
    EXPECT_EQ(list.statisticsKind, 1);
    // The window's entry is under key 10, although its frame kind is 1. Its showState is 5 while
    // open and 0 once closed.
    ASSERT_EQ(loadscope_shared_data.windowMaps[0].views.count(10), 1u);
    EXPECT_EQ(loadscope_shared_data.windowMaps[0].views.at(10).showState, 5);
    Frame(1)->close();
    // Lets the events posted by the close run before the slot is read.
    QApplication::processEvents();
    EXPECT_EQ(Frame(1), nullptr);
    EXPECT_EQ(loadscope_shared_data.windowMaps[0].views.at(10).showState, 0);
    EXPECT_NE(Frame(0), nullptr);
}

TEST_F(McuStatisticsWindowsTest, ClosingTheTimelineClosesTheWindowsOnItsDocument) {
    person.Then([](QDialog& d) {
        d.accept();
        return int(QDialog::Accepted);
    });
    view->OnAdvanceMcutable();
    ASSERT_NE(Frame(1), nullptr);
    frame->close();
    // Deferred deletions are asked for by type, since outside an event loop processEvents may
    // leave them waiting. The second pass takes those that are still posted after the first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frame(1), nullptr);
    // Both windows are gone, so frame and view must not be used from here on; TearDown touches
    // only the shared slots.
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(McuStatisticsWindowsTest, ExtraInformationOpensOnlyWithTheStatisticsDisplay) {
    list.extraInfoCount = 1;
    list.extraInfoNames = {"EMI"};
    // Two samples, at 10 in T0 with value 4 and at 150 in T1 with value 12.
    list.extraInfos = {{10, {4}, "T0"}, {150, {12}, "T1"}};
    auto answer = [this](bool statistics) {
        person.Then([statistics](QDialog& d) {
            auto& dialog = dynamic_cast<CMcuTSTModelingDlg&>(d);
            // Clears the three boxes first, so the outcome does not depend on what the dialog
            // preselects.
            for (int flag : {1, 2, 4})
                dialog.DisplayCheck(flag)->setChecked(false);
            dialog.DisplayCheck(4)->setChecked(statistics);
            dialog.accept();
            return int(QDialog::Accepted);
        });
    };
    answer(false);
    view->OnAdvanceMcuTSTModeling();
    EXPECT_EQ(Frame(9), nullptr);
    EXPECT_EQ(list.tstModelling.type, 1);
    // With no box ticked the flags come out as 1, not 0.
    EXPECT_EQ(doc.extraInfoStatistic.displayFlags, 1);
    answer(true);
    view->OnAdvanceMcuTSTModeling();
    ASSERT_NE(Frame(9), nullptr);
    EXPECT_EQ(Frame(9)->windowTitle(), "Load Analysis Extra Info (Statisitcs)");
    auto* stats = dynamic_cast<CMcuTSTModelingStatisticsView*>(Frame(9)->widget());
    ASSERT_NE(stats, nullptr);
    // Whole log in periods of 5000 QBits: both samples.
    EXPECT_EQ(stats->Statistics().denominators, std::vector<uint64_t>{16});
    // T1's part of the only period: 12 of 4 + 12 = 16.
    EXPECT_FLOAT_EQ(stats->Statistics().groups[0].at("T1"), 0.75f);
    QImage image(Frame(9)->widget()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    // Nothing is compared; the step only requires that drawing with data runs through.
    stats->Render(painter, stats->rect());
}

TEST_F(McuStatisticsWindowsTest, ChartCommandsWithoutAFactoryDoNothing) {
    // The test needs a process in which no chart factory is registered, so it stops here if one
    // is.
    ASSERT_EQ(GetMcuChartFactory(), nullptr);
    // True means that the id is known, even though nothing opens; the unknown id 1 gives false.
    for (int id : {40184, 40194, 40424, 40425, 40452})
        EXPECT_TRUE(view->RunStatisticsCommand(id));
    EXPECT_EQ(person.runs, 0);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_FALSE(view->RunStatisticsCommand(1));
}

TEST_F(McuStatisticsWindowsTest, MarkerFilesAndTextExportsThroughTheirDialogs) {
    // The numbers have gaps, as after deletions.
    doc.markers.markers = {{0, 10}, {2, 20}, {5, 30}};
    const std::string slam = dir.File("m.slam");
    person.ThenFile(slam);
    view->OnMcuExportMarker();
    std::ifstream in(slam, std::ios::binary);
    // Read in binary so that the count is that of the bytes on disk.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).size(), 40u);
    EXPECT_EQ(person.lastSuffix, "slam");
    // Emptied first, so the three markers found afterwards can only come from the file.
    doc.markers.markers.clear();
    person.ThenFile(slam);
    view->OnMcuImportMarker();
    EXPECT_EQ(doc.markers.markers.size(), 3u);
    // The folders do not exist, so creating the file fails. The single text below also shows that
    // the marker export and import raised no box.
    const std::string bad = dir.File("no/such/t.txt");
    person.ThenFile(bad);
    view->OnViewSavetext();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Can't create file : " + bad + ". Error code: 2"});
}

TEST(McuTableViewPaint, ZeroValuesDrawTwoPixelBarsAndZeroPercent) {
    McuJobList list;
    list.push_back(McuJob("TaskA", 0, 100));
    list.jobCount = {{"TaskA", 1}};
    list.endTime = 100;
    list.durationStart = 50;
    list.durationEnd = 50; // an empty range
    RAZEUIDoc doc;
    CMcuTableView view(list, doc);
    view.resize(600, 300);
    view.OnInitialUpdate();
    EXPECT_TRUE(view.Table().results.empty());
    // Without rows there is no value to scale by, so the scale is 0 and a bar still gets its two
    // pixels.
    EXPECT_EQ(view.scale, 0.0f);
    EXPECT_EQ(view.BarWidth(0), 2);
    QImage image(view.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view.Render(painter, view.rect()); // the axes without any row
    list.durationEnd = 100;
    view.ReloadView();
    // The job runs from 0 to 100 but only its part inside 50 to 100 counts.
    EXPECT_EQ(view.Table().results.at("TaskA"), 50u);
    EXPECT_GT(view.scale, 0.0f);
    std::string name;
    uint64_t value = 0;
    FunctionStatistics stats;
    // Ten pixels above the axis at x 90 is inside the only bar; x 50 at the same height is beside
    // it.
    EXPECT_TRUE(view.HitTest(QPoint(90, view.axisY - 10), name, value, stats));
    EXPECT_EQ(name, "TaskA");
    EXPECT_FALSE(view.HitTest(QPoint(50, view.axisY - 10), name, value, stats));
    // The total comes from the clipped range, while the per-call lines stay 0 for this task.
    EXPECT_EQ(view.ToolTipText("TaskA").toStdString(),
              "Function  = TaskA\r\nTotal = 50 QBits\r\nMean  = 0 QBits\r\nStandard Deviation  = 0 QBits\r\n"
              "Longest Time = 0 QBits\r\n  @TimeStamp : 0");
}
} // namespace
