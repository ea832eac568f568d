// The Load Analysis commands over the real Loadscope: a RAZE file read
// through the document's clock enumeration and shown in the "Load Analysis
// Profile" frame of an MDI area; the frame's placement joins the worksheet's
// auxiliary map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "ActiveViewCommands.h"
#include "CMcuChildFrame.h"
#include "CMcuNoHeaderDlg.h"
#include "CMcuView.h"
#include "CommonHelpers.h"
#include "ConsoleDocHost.h"
#include "FakeControlChooser.h"
#include "FakeShellServices.h"
#include "LoadAnalysisAdapters.h"
#include "McuChartFactory.h"
#include "LoadscopeSharedData.h"
#include "LoadscopeWindows.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "RazeUiDoc.h"
#include "QtTestEnvironment.h"
#include "RazeFileBuilder.h"
#include "TargetCapability.h"
#include "TargetToolCommands.h"
#include "TempDir.h"

namespace {
// Stands in for the program around the tool commands. It hands out the document, the queued file
// paths and the auxiliary maps, and collects the messages shown; the target refuses its requests,
// and the remaining answers are null, empty or zero.
struct LaToolHost : TargetToolHost {
    struct NoTarget : ToolTargetActions {
        bool RequestGdiSnapshot(int*) override { return false; }
        bool QuickCaptureScreen(int*) override { return false; }
        bool EnableWdtIrq(int, int*) override { return false; }
    } target;
    // Not owned: the fixture holds the document and sets this pointer in SetUp.
    CLumbrixDoc* doc = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> fileAnswers;
    std::vector<WindowMap> auxMaps;

    CLumbrixDoc* Document() override { return doc; }
    ToolTargetActions& Target(CLumbrixDoc&) override { return target; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Each question takes the next path from the front of the queue. With the queue empty it
    // returns false and leaves the path as it was, like a cancelled file dialog, so a test must
    // queue one path for each open.
    bool AskOpenFilePath(const std::string&, std::string& path) override {
        if (fileAnswers.empty())
            return false;
        path = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return true;
    }
    ReceiverRef MainFrame() override { return {}; }
    std::string AutoDumpFolder() override { return {}; }
    CSyncSwitch* SyncSwitch() override { return nullptr; }
    const TargetCapability* Capability() override { return &TargetCapability::Global(); }
    // Hands out the address of the member itself, so changes made by the commands are seen in
    // auxMaps.
    std::vector<WindowMap>* AuxWindowMaps() override { return &auxMaps; }
    const FilterSetting* NamedFilter(const std::string&) override { return nullptr; }
    bool OpenBusMonitorFile(CLumbrixDoc&, const std::string&) override { return false; }
    void ShowBusMonitorTrace() override {}
    int64_t L2CoproRecordCount(CLumbrixDoc&) override { return 0; }
};

// Joins the real adapter and the real commands to a document, a fake host and an MDI area. Members
// are destroyed in reverse order, so the commands go before the adapter, and the adapter before
// the area, the host and the document.
class LoadAnalysisAdaptersTest : public testing::Test {
protected:
    void SetUp() override {
        docHost.quiet = true;
        doc = std::make_unique<CLumbrixDoc>(docHost);
        // No database file is loaded here, so the clock enumeration is put into the document's
        // database by hand, before a test opens a log.
        EnumContent clock;
        clock.enumerators = {{"RAZE_Clock_Wrap", 0x10000}, {"RAZE_Clock_Origin_Rate", 2}, {"RAZE_Clock_Rate", 1}};
        doc->Engine().primaryDb.MutableEnums().InsertEnum("Lumbrix_RAZE_Clock", clock);
        host.doc = doc.get();
        host.auxMaps.resize(1);
        area.resize(800, 600);
        area.show();
        // The commands receive this services object, so the adapter is put in place before they
        // are built.
        fakes.services.loadAnalysis = &adapter;
        commands = std::make_unique<TargetToolCommands>(host, fakes.services);
    }
    void TearDown() override {
        // The frames are closed while the area, the document and the adapter still exist.
        adapter.CloseAllFrames();
        // No event loop runs between the tests, so deletions queued by deleteLater are carried out
        // here. The null receiver means those of all objects.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The callback document is static and would outlive this fixture's document, so it is
        // cleared before the document is destroyed.
        TargetToolCommands::SetCallbackDocument(nullptr);
    }
    // Writes a log of three records, IDLE at 10, L1 at 30 and IDLE at 70, and returns its path.
    // The tests rely on this shape: three jobs, with L1 at index 1.
    std::string WriteLog(const std::string& name) {
        using B = RazeFileBuilder;
        B b;
        b.Flags(B::kOldClock).JobSize(12);
        b.Record(B::Task("IDLE"), 10, 1).Record(B::Task("L1"), 30, 1).Record(B::Task("IDLE"), 70, 1);
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteWholeFile(path, b.Version1()));
        return path;
    }

    ConsoleDocHost docHost;
    std::unique_ptr<CLumbrixDoc> doc;
    LaToolHost host;
    FakeShellServices fakes;
    QMdiArea area;
    // The adapter reads this through a lambda at the time it asks, so a test can switch it on
    // after the adapter has been built.
    bool askPerson = false;
    // The lambdas capture the fixture and are called later, so they follow its current state and
    // not a copy taken at construction.
    LoadAnalysisAdapters adapter{[this] { return &area; }, [this]() -> QWidget* { return &area; },
                                 [this] { return askPerson; }};
    std::unique_ptr<TargetToolCommands> commands;
    TempDir dir;
};

TEST_F(LoadAnalysisAdaptersTest, DisplayLoadAnalysisOpensTheProfileOverTheReadLog) {
    // The path is queued first, because the command asks the host for a file as soon as it runs.
    host.fileAnswers = {WriteLog("raze.bin")};
    commands->OnDisplayLoadAnalysis();
    EXPECT_EQ(host.messages, std::vector<std::string>{});
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    CMcuChildFrame* frame = adapter.Windows().ProfileFrame();
    EXPECT_EQ(frame->windowTitle(), "Load Analysis Profile");
    EXPECT_EQ(area.subWindowList().size(), 1);
    const McuJobList& list = *loadscope_shared_data.jobList;
    // An ASSERT, since the next line indexes the second job.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, "L1");
    EXPECT_TRUE(adapter.IsDBCallbackRegistered());
    // The new slot of the timeline, then the worksheet's map gets it.
    ASSERT_EQ(loadscope_shared_data.windowMaps.size(), 1u);
    EXPECT_EQ(loadscope_shared_data.windowMaps[0].views.count(9), 1u);
    // A distinctive position, so the left edge of 5 recorded below must come from the frame and
    // not from a default.
    frame->setGeometry(5, 6, 300, 200);
    WindowMap aux;
    adapter.RecordFramePlacements(aux);
    ASSERT_EQ(aux.views.count(9), 1u);
    EXPECT_EQ(aux.views[9].placement.left, 5);
    EXPECT_EQ(aux.views[9].showState, 5);
    // Displayed again: the open frame is closed first, a new one shows the
    // new log in the saved place.
    host.fileAnswers = {WriteLog("second.bin")};
    commands->OnDisplayLoadAnalysis();
    // The first frame is still waiting for its deletion. Once that has run, exactly one subwindow
    // must be left, with the geometry set on the first frame.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(adapter.Windows().ProfileFrame()->geometry(), QRect(5, 6, 300, 200));
    // The old frame went after the new one opened: the new view's document
    // stays, and the view paints over it.
    ASSERT_NE(global_raze_doc_ptr, nullptr);
    EXPECT_EQ(adapter.Windows().Document(), global_raze_doc_ptr);
    CMcuView* view = adapter.Windows().ProfileFrame()->TimelineView();
    ASSERT_NE(view, nullptr);
    // The view is drawn into an image and no pixels are compared: what counts is that painting
    // works on a document that is still alive after the old frame's deletion.
    QImage image(view->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view->Render(painter, view->rect());
    EXPECT_EQ(global_raze_doc_ptr->taskColors.ColorOf("IDLE"), kMcuIdleColor);
}

TEST_F(LoadAnalysisAdaptersTest, AReadFailureIsShownAndOpensNothing) {
    // The file is never written, so the read itself fails. Only the presence of one non-empty
    // message is checked, not its wording.
    host.fileAnswers = {dir.File("missing.bin")};
    commands->OnDisplayLoadAnalysis();
    EXPECT_FALSE(adapter.IsProfileFrameOpen());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(host.messages[0].empty());
}

// A log whose header names a parsing plug-in that is not installed: the
// program shows the reader's box once per such item, then the profile of the
// log without the plug-in's values.
TEST_F(LoadAnalysisAdaptersTest, AMissingParsingPluginIsShownAndTheLogStillOpens) {
    std::vector<std::string> boxes;
    // The hook is global and captures a local by reference. It has to be reset before this test
    // returns, or a later message would write into a destroyed vector.
    SetCommonMessageBox([&](std::string_view text, std::string_view) { boxes.emplace_back(text); });
    using B = RazeFileBuilder;
    B b;
    // Three extra items, two of them from plug-ins, so each record below carries three extra
    // values, one per item.
    b.Flags(B::kOldClock).JobSize(12).PluginItem(65542, 4, "NOPE").PluginItem(65551, 4, "GONE").Item(259, 4);
    b.Record(B::Task("IDLE"), 10, 1, {1, 2, 3}).Record(B::Task("L1"), 30, 1, {4, 5, 6});
    const std::string path = dir.File("plugin.bin");
    ASSERT_TRUE(WriteWholeFile(path, b.Version1()));
    host.fileAnswers = {path};
    commands->OnDisplayLoadAnalysis();
    SetCommonMessageBox(nullptr);
    // One box per plug-in item, in the order in which the header lists them.
    EXPECT_EQ(boxes, (std::vector<std::string>{"DLL doesn't exist. (NOPE)", "DLL doesn't exist. (GONE)"}));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    // The plug-in items leave no name behind; only the plain item is listed.
    EXPECT_EQ(loadscope_shared_data.jobList->extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));
}

// Damaged files through the command's whole open path: each gives its
// message and opens no timeline over what it held.
TEST_F(LoadAnalysisAdaptersTest, DamagedFilesAreReportedAndShowNothing) {
    using B = RazeFileBuilder;
    const std::string tooShort = "The file is too short for a RAZE file: it is damaged.";
    const std::string headerFailed = "Failed to parse RAZE header.";
    // 64 random bytes: no identifier, so header-less records; the second
    // one names its task with bytes that are no text.
    const unsigned char random[64] = {
        0xd3, 0x4f, 0xd0, 0x1f, 0x57, 0x15, 0x9d, 0x3e, 0x0c, 0x7f, 0xe6, 0x84, 0x67, 0xe7, 0x57, 0xcd,
        0x7e, 0xfe, 0xbf, 0xc3, 0xaa, 0x64, 0x20, 0x14, 0xb5, 0x2e, 0x4d, 0xb7, 0x22, 0x92, 0x83, 0xb7,
        0x43, 0x15, 0xf7, 0x77, 0x35, 0xe9, 0x40, 0x65, 0x1f, 0xa2, 0xb0, 0xc3, 0x27, 0x29, 0xbb, 0x2a,
        0x8b, 0xf2, 0x47, 0xcc, 0x4f, 0x68, 0x47, 0x4e, 0x37, 0xd5, 0x7a, 0x05, 0xf1, 0xc4, 0x5e, 0x86};
    // A valid log is the starting point for the cut and altered cases, so each of them differs
    // from a readable file only by its damage.
    B good;
    good.Flags(B::kOldClock).JobSize(12);
    good.Record(B::Task("IDLE"), 10, 1).Record(B::Task("L1"), 30, 1);
    const std::string whole = good.Version1();
    std::string lyingHeader = whole;
    // Flips a single bit and leaves the length of the file as it is, so the failure comes from
    // this field alone and not from missing data.
    lyingHeader[8] ^= 0x10; // the header length
    // Inputs of 0, 1 and 6 bytes stop at the length check, while 14 bytes get past it and fail in
    // the header. The version case gives its byte count explicitly, because a string built from
    // the bare literal would end at the first zero byte.
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "", tooShort},
        {"one byte", "R", tooShort},
        {"identifier cut", "RAZE_B", tooShort},
        {"64 random bytes", std::string(reinterpret_cast<const char*>(random), sizeof random),
         "The file has no RAZE identifier and is damaged as a header-less RAZE file: the record at byte 12 "
         "names its task with bytes that are no text."},
        {"header cut", whole.substr(0, 14), headerFailed},
        {"header length flipped", lyingHeader, headerFailed},
        {"version above 3", "RAZEBINV" + std::string("\x09\0\0\0", 4) + std::string(1024, '\0'),
         "The RAZE version is not supported. Please use the latest Lumbrix."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host only appends messages. Clearing them lets the comparison below demand exactly
        // one message for this case.
        host.messages.clear();
        // The same file name is overwritten in each round; the trace above names the case that
        // failed.
        const std::string path = dir.File("damaged.bin");
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        host.fileAnswers = {path};
        commands->OnDisplayLoadAnalysis();
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(adapter.IsProfileFrameOpen());
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
}

TEST_F(LoadAnalysisAdaptersTest, FreeingTheJobListClosesTheTimelineFirst) {
    host.fileAnswers = {WriteLog("raze.bin")};
    commands->OnDisplayLoadAnalysis();
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    // Called directly while the frame is still open, without closing it first, so the adapter has
    // to take the frame down and drop the callback on its own.
    adapter.free_joblist();
    // The queued deletions run first, so that the subwindow list below shows the final state.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(adapter.IsProfileFrameOpen());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_FALSE(adapter.IsDBCallbackRegistered());
}
TEST_F(LoadAnalysisAdaptersTest, TheSplitDialogComesBeforeTheReadAndCancelReadsNothing) {
    // No answer is set yet, and the fake then behaves as if the dialog had been cancelled.
    FakeControlChooser chooser; // the user cancels
    askPerson = true;
    host.fileAnswers = {WriteLog("raze.bin")};
    commands->OnDisplayLoadAnalysis();
    EXPECT_EQ(chooser.dialogCalls, 1);
    EXPECT_FALSE(adapter.IsProfileFrameOpen());
    // "Parse the whole file" with OK: the whole log.
    chooser.dialogAnswer = [](QDialog& dialog) { dialog.accept(); };
    // Assigning replaces the whole queue, so exactly one path is waiting, whatever the cancelled
    // attempt took from it.
    host.fileAnswers = {WriteLog("raze.bin")};
    commands->OnDisplayLoadAnalysis();
    // The count runs on from the cancelled attempt: one dialog for each open.
    EXPECT_EQ(chooser.dialogCalls, 2);
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    EXPECT_EQ(loadscope_shared_data.jobList->size(), 3u);
}
TEST_F(LoadAnalysisAdaptersTest, TheHeaderFileDialogGivesTheDataFileFirst) {
    std::string dataPath;
    std::string headerPath;
    // Nobody to ask: cancelled without a dialog.
    EXPECT_FALSE(adapter.RunNoHeaderDialog(dataPath, headerPath));
    FakeControlChooser chooser;
    askPerson = true;
    // Two different file names, so the comparison of pairs at the end would notice if the data and
    // header paths came back swapped.
    const std::string data = WriteLog("data.bin");
    const std::string header = WriteLog("header.bin");
    chooser.dialogAnswer = [&](QDialog& dialog) {
        // A cast to a reference throws if another kind of dialog is shown, so a wrong dialog can't
        // go unnoticed.
        auto& paths = dynamic_cast<CMcuNoHeaderDlg&>(dialog);
        paths.SetPaths(data, header);
        paths.accept();
    };
    ASSERT_TRUE(adapter.RunNoHeaderDialog(dataPath, headerPath));
    EXPECT_EQ(std::make_pair(dataPath, headerPath), std::make_pair(data, header));
}

// A switch that records the timeline's tokens.
struct LaSyncRecorder : TraceSyncSender {
    // Keeps a copy of each token in the order sent, so a test can check both the count and the
    // content.
    void SendSyncToken(const TraceSyncToken& token) override { sent.push_back(token); }
    std::vector<TraceSyncToken> sent;
};

TEST_F(LoadAnalysisAdaptersTest, TheOpenTimelineTakesItsMainMenuCommandsAndTheViewsTokens) {
    // With no timeline open the command isn't offered; the same query must succeed once the
    // profile is shown.
    EXPECT_FALSE(adapter.OffersCommand(kCmdLoadAnalysisStatistics));
    host.fileAnswers = {WriteLog("raze.bin")};
    commands->OnDisplayLoadAnalysis();
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    for (int id : {kCmdLoadAnalysisStatistics, kCmdLoadAnalysisExtraInfo, kCmdRazeExpand})
        EXPECT_TRUE(adapter.OffersCommand(id)) << id;
    // The chart windows come with their factory, which the Loadscope windows
    // install.
    ASSERT_NE(GetMcuChartFactory(), nullptr);
    for (int id : {kCmdUsageHistory, kCmdUsageDistribution, kCmdAverageEmiUsage, kCmdTaskFunctionEmiUsage,
                   kCmdIpcUsageRatio})
        EXPECT_TRUE(adapter.OffersCommand(id)) << id;
    FakeControlChooser chooser;
    chooser.dialogAnswer = [](QDialog& dialog) { dialog.accept(); };
    adapter.RunTimelineCommand(kCmdLoadAnalysisStatistics);
    // The profile stays open, so the statistics window makes two.
    ASSERT_EQ(area.subWindowList().size(), 2);
    // The cast gives null if the slot is empty or holds another type, and the next check then
    // stops the test before the title is read.
    auto* table = dynamic_cast<CMcuChildFrame*>(loadscope_shared_data.frames[1]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->windowTitle(), "Load Analysis Statistics");
    // A token of the main program's views with a load-analysis time moves
    // the timeline's cursor; the timeline's own sends go to the switch.
    LaSyncRecorder recorder;
    // The recorder lives on this test's stack, so it is unregistered at the end, before it goes
    // out of scope.
    adapter.registerRAZESyncSwitch(&recorder);
    const McuJobList& list = *loadscope_shared_data.jobList;
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kQbitTime, list[2].start);
    // Incoming direction: the token carries the start of the third job, and the cursor moves to
    // exactly that time.
    adapter.OnSyncToken(token);
    CMcuView* timeline = adapter.Windows().ProfileFrame()->TimelineView();
    EXPECT_EQ(timeline->geo.curTime, list[2].start);
    // Outgoing direction: a time exactly on the start of the third job is taken back to the start
    // of the second, L1. Both the token sent and the timeline's own cursor get that earlier time,
    // not the one passed in.
    timeline->SendSyncToken(list[2].start);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].Value(SyncToken_Struct::kQbitTime), list[1].start);
    EXPECT_EQ(timeline->geo.curTime, list[1].start);
    adapter.registerRAZESyncSwitch(nullptr);
}
} // namespace

namespace {
TEST_F(LoadAnalysisAdaptersTest, MainCommandsReachTheActiveTimeline) {
    host.fileAnswers = {WriteLog("raze.bin")};
    commands->OnDisplayLoadAnalysis();
    ASSERT_TRUE(adapter.IsProfileFrameOpen());
    // The offer is checked at the adapter, while the commands below are run through the active
    // frame.
    EXPECT_TRUE(adapter.OffersCommand(kCmdRazeSetMarker));
    CMcuChildFrame* frame = adapter.Windows().ProfileFrame();
    CMcuView* view = frame->TimelineView();
    ASSERT_NE(view, nullptr);
    // "RAZE - Set Marker" at the cursor, zoom in and out, F3 before a find.
    ASSERT_TRUE(ActiveViewHandles(frame, kCmdRazeSetMarker));
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdRazeSetMarker));
    ASSERT_NE(global_raze_doc_ptr, nullptr);
    EXPECT_EQ(global_raze_doc_ptr->markers.markers.size(), 1u);
    // The marker takes the cursor's time, with no position passed along with the command.
    EXPECT_EQ(global_raze_doc_ptr->markers.GetMarkerTime(0), view->geo.curTime);
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdZoomIn));
    // Each step doubles or halves the zoom: one step in gives 2, and the two steps out that follow
    // go through 1 to 0.5.
    EXPECT_EQ(view->geo.zoomLevel, 2.0f);
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdZoomOut));
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdZoomOut));
    EXPECT_EQ(view->geo.zoomLevel, 0.5f);
    const uint64_t cursor = view->geo.curTime;
    // With nothing searched for yet, the command still counts as handled but must leave the cursor
    // where it was.
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdFindNext));
    EXPECT_EQ(view->geo.curTime, cursor);
    EXPECT_TRUE(ActiveViewHandles(frame, kCmdFind));
    EXPECT_TRUE(ActiveViewHandles(frame, kCmdGoTo));
    // A command the timeline doesn't take is reported as not handled, so the query doesn't simply
    // agree to everything.
    EXPECT_FALSE(ActiveViewHandles(frame, kCmdCopy));
    // At the zoom limit the command is disabled for the timeline.
    view->geo.zoomLevel = 128.0f;
    // The level is set directly and not reached by zooming, and only the availability is asked
    // for; no zoom command is run at the limit.
    EXPECT_FALSE(ActiveViewHandles(frame, kCmdZoomIn));
}
} // namespace
