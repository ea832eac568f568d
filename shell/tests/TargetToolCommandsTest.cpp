// The target tool commands of the main frame over faked neighbours and a
// faked target: what each command hands the tools, the fall-backs and the
// texts the user sees.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "FakeShellServices.h"
#include "FilterSetting.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MessageSink.h"
#include "PsRecordSource.h"
#include "TargetCapability.h"
#include "TargetToolCommands.h"
#include "TraceFilterSet.h"

namespace {

// The sent flag and the status are separate answers, and the status is written even when the
// command counts as not sent. This lets the tests tell a command that failed to go out from one
// the target refused.
struct FakeTarget : ToolTargetActions {
    std::vector<std::string> calls;
    bool quickSent = true;
    int quickStatus = 0;
    bool gdiSent = true;
    int gdiStatus = 0;
    bool wdtSent = true;
    int wdtStatus = 0;
    bool RequestGdiSnapshot(int* status) override {
        calls.push_back("gdi");
        *status = gdiStatus;
        return gdiSent;
    }
    bool QuickCaptureScreen(int* status) override {
        calls.push_back("quick");
        *status = quickStatus;
        return quickSent;
    }
    bool EnableWdtIrq(int enable, int* status) override {
        calls.push_back("wdt " + std::to_string(enable));
        *status = wdtStatus;
        return wdtSent;
    }
};

struct FakeToolHost : TargetToolHost {
    CLumbrixDoc* doc = nullptr;
    FakeTarget target;
    std::vector<std::string> messages;
    std::vector<std::string> filesAsked;
    // AskOpenFilePath takes one answer from the front for each question, so a command that asks
    // twice needs two entries. The filter is recorded before the answer is chosen, which makes a
    // cancelled question visible too.
    std::vector<std::string> fileAnswers; // in order; empty: cancel
    ReceiverRef mainFrame;
    std::string dumpFolder = "/dumps";
    std::vector<WindowMap> auxMaps;
    std::vector<FilterSetting> namedFilters;
    bool busMonitorOpens = true;
    std::vector<std::string> busMonitorCalls;
    int64_t l2CoproRecords = 0;

    CLumbrixDoc* Document() override { return doc; }
    ToolTargetActions& Target(CLumbrixDoc&) override { return target; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskOpenFilePath(const std::string& filter, std::string& path) override {
        filesAsked.push_back(filter);
        if (fileAnswers.empty())
            return false;
        path = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return true;
    }
    ReceiverRef MainFrame() override { return mainFrame; }
    std::string AutoDumpFolder() override { return dumpFolder; }
    CSyncSwitch* SyncSwitch() override { return nullptr; }
    const TargetCapability* Capability() override { return &TargetCapability::Global(); }
    std::vector<WindowMap>* AuxWindowMaps() override { return &auxMaps; }
    // The pointer leads into namedFilters, so it holds only until that vector is changed.
    const FilterSetting* NamedFilter(const std::string& name) override {
        for (const FilterSetting& f : namedFilters)
            if (f.name == name)
                return &f;
        return nullptr;
    }
    bool OpenBusMonitorFile(CLumbrixDoc&, const std::string& path) override {
        busMonitorCalls.push_back("open " + path);
        return busMonitorOpens;
    }
    void ShowBusMonitorTrace() override { busMonitorCalls.push_back("show"); }
    int64_t L2CoproRecordCount(CLumbrixDoc&) override { return l2CoproRecords; }
};

// Builds the commands over a real document with faked neighbours. The members are destroyed in
// reverse order, so the commands go first, while the host, the fakes and the document they refer
// to still exist.
class TargetToolCommandsTest : public ::testing::Test {
protected:
    ConsoleDocHost docHost;
    std::unique_ptr<CLumbrixDoc> doc;
    FakeShellServices fakes;
    FakeToolHost host;
    std::unique_ptr<TargetToolCommands> commands;

    void SetUp() override {
        docHost.quiet = true;
        doc = std::make_unique<CLumbrixDoc>(docHost);
        host.doc = doc.get();
        commands = std::make_unique<TargetToolCommands>(host, fakes.services);
    }
    // The callback document is static and would outlive this test. It is cleared here, before the
    // fixture's members, and the document among them, are destroyed.
    void TearDown() override { TargetToolCommands::SetCallbackDocument(nullptr); }
};

// The quick capture counts as failed if it was not sent or came back with a non-zero status, such
// as 3. Only then is the snapshot tried, under the same rule, and one message appears if that
// fails as well.
TEST_F(TargetToolCommandsTest, ScreenCaptureFallsBackToGdiSnapshotAndReportsOnlyWhenBothFail) {
    struct Case {
        const char* name;
        bool quickSent;
        int quickStatus;
        bool gdiSent;
        int gdiStatus;
        std::vector<std::string> calls;
        bool message;
    };
    const std::vector<Case> cases = {
        {"quick capture works", true, 0, true, 0, {"quick"}, false},
        {"no quick capture command, snapshot works", false, 0, true, 0, {"quick", "gdi"}, false},
        {"quick capture reports a status, snapshot works", true, 3, true, 0, {"quick", "gdi"}, false},
        {"both fail", false, 0, false, 0, {"quick", "gdi"}, true},
        {"snapshot sent but reports a status", false, 0, true, 2, {"quick", "gdi"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target drops the calls and answers of the previous case.
        host.target = FakeTarget{};
        host.messages.clear();
        host.target.quickSent = c.quickSent;
        host.target.quickStatus = c.quickStatus;
        host.target.gdiSent = c.gdiSent;
        host.target.gdiStatus = c.gdiStatus;
        commands->OnScreenCapture();
        EXPECT_EQ(host.target.calls, c.calls);
        if (c.message)
            EXPECT_EQ(host.messages, std::vector<std::string>{TargetToolCommands::kScreenCaptureFailedText});
        else
            EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(TargetToolCommandsTest, GdiSnapshotReportsFailureAndStatus) {
    // The command is sent, as the default says, so the status alone must bring the message.
    host.target.gdiStatus = 1;
    commands->OnGdiSnapshotCapture();
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Failed to send GDI Snapshot command. Please see [View] -> [Lumbrix information]\r\n"});
}

// The meaning of the status depends on whether the command was sent. When it was, 3 is the failure
// shown and 1 passes without a message. When it was not, 1 and 2 have texts of their own, and 0
// gives the general failure text for the direction.
TEST_F(TargetToolCommandsTest, WatchdogDebugModeStatusTexts) {
    const std::string enableFailed =
        "Failed to send Enable WatchDog Debug Mode command.\nPlease see [View] -> [Lumbrix information]\r\n";
    const std::string disableFailed =
        "Failed to send Disable WatchDog Debug Mode command. Please see [View] -> [Lumbrix information]\r\n";
    struct Case {
        bool enable;
        bool sent;
        int status;
        std::string text; // "" none
    };
    const std::vector<Case> cases = {
        {true, true, 0, ""},
        {true, true, 1, ""}, // sent: only status 3 counts
        {true, true, 3, enableFailed},
        {false, true, 3, disableFailed},
        {true, false, 0, enableFailed},
        {false, false, 0, disableFailed},
        {true, false, 1, "Received wrong report data.\r\n"},
        {false, false, 2, "Timeout. The operation may be not successful.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enable) + " " + std::to_string(c.sent) + " " + std::to_string(c.status));
        host.target = FakeTarget{};
        host.messages.clear();
        host.target.wdtSent = c.sent;
        host.target.wdtStatus = c.status;
        commands->OnWatchdogDebugMode(c.enable);
        EXPECT_EQ(host.target.calls, std::vector<std::string>{c.enable ? "wdt 1" : "wdt 0"});
        // An empty text stands for no message at all, not for an empty message.
        EXPECT_EQ(host.messages, c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
}

TEST_F(TargetToolCommandsTest, NothingHappensWithoutADocument) {
    host.doc = nullptr;
    // Answers are provided so that a command that wrongly asked for a file would go on with it
    // instead of looking like a cancel.
    host.fileAnswers = {"a", "b"};
    commands->OnScreenCapture();
    commands->OnGdiSnapshotCapture();
    commands->OnWatchdogDebugMode(true);
    commands->OnWiFiEmDialog();
    commands->OnStaticRegisterRW();
    commands->OnMemoryDump();
    commands->OnL2CoproView();
    commands->OnDisplayLoadAnalysis();
    commands->OnDisplayBusMonitor();
    commands->OnValidation(kCmdValidationItemFirst);
    EXPECT_TRUE(host.target.calls.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.filesAsked.empty());
    // An empty log in the shared fakes also shows that no tool dialog was opened.
    EXPECT_TRUE(fakes.log.Calls().empty());
}

TEST_F(TargetToolCommandsTest, ModelessToolsOpenOnTheDocumentAndMemoryDumpGetsTheFolder) {
    commands->OnWiFiEmDialog();
    commands->OnWiFiVoiceDialog();
    commands->OnStaticRegisterRW();
    commands->OnReadTargetVariable();
    commands->OnMemoryDump();
    // The two Wi-Fi dialogs are opened through the EM pages, while the register, variable and
    // memory dump tools belong to the target tools, so each group is checked on its own fake.
    EXPECT_EQ(fakes.emPages.log.CountNamed("OpenDialog"), 2u);
    EXPECT_TRUE(fakes.emPages.IsDialogOpen(EmDialog::WiFiEngineer));
    EXPECT_TRUE(fakes.emPages.IsDialogOpen(EmDialog::WiFiVoiceDriver));
    EXPECT_TRUE(fakes.targetTools.IsDialogOpen(ToolDialog::RegisterRW));
    EXPECT_TRUE(fakes.targetTools.IsDialogOpen(ToolDialog::ReadVariable));
    EXPECT_TRUE(fakes.targetTools.log.Called("MemoryDumpSetDumpPath /dumps"));
    // Open again: brought forward, and the path follows the folder edit.
    host.dumpFolder = "/other";
    commands->OnMemoryDump();
    EXPECT_TRUE(fakes.targetTools.log.Called("MemoryDumpSetDumpPath /other"));
    // A dialog that cannot be made gets no path.
    fakes.targetTools.openDialogs.clear();
    // The set of open dialogs is emptied first, otherwise the dialog from before would still count
    // as open and the failing open would not be tested.
    fakes.targetTools.dialogsOpen = false;
    fakes.targetTools.log.Clear();
    commands->OnMemoryDump();
    EXPECT_EQ(fakes.targetTools.log.CountNamed("MemoryDumpSetDumpPath"), 0u);
}

// The option that comes back from one run is kept in the commands and handed to the next. The
// number at the end of each logged line is the option passed in: 0 for the first run, then 2, the
// first run's result. The 5 from the second run stays stored for a third.
TEST_F(TargetToolCommandsTest, CallerAddressSelectionIsHandedToTheNextRun) {
    fakes.targetTools.callerAddressResult.option = 2;
    commands->OnConvertCallerAddress();
    fakes.targetTools.callerAddressResult.option = 5;
    commands->OnConvertCallerAddress();
    const auto calls = fakes.targetTools.log.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "RunConvertCallerAddress       0");
    EXPECT_EQ(calls[1], "RunConvertCallerAddress       2");
    EXPECT_EQ(commands->CallerAddressOption(), 5);
}

// Walks one command through its stages with the same commands object, because the last step
// depends on the view made before it. The log is cleared between stages so that each comparison is
// complete.
TEST_F(TargetToolCommandsTest, L2CoproViewReadsTheFileThenMakesOrRefreshesTheView) {
    // Cancel asks and stops.
    commands->OnL2CoproView();
    EXPECT_EQ(host.filesAsked, std::vector<std::string>{"Log file (*.l2g)|*.l2g|All files (*.*)|*.*||"});
    EXPECT_TRUE(fakes.auxLogs.log.Calls().empty());
    // A file that cannot be read makes no view.
    fakes.auxLogs.l2gFileRead = false;
    host.fileAnswers = {"bad.l2g"};
    commands->OnL2CoproView();
    // The comparison covers the whole log, so it also proves that neither a view nor a row count
    // followed the failed read.
    EXPECT_EQ(fakes.auxLogs.log.Calls(), std::vector<std::string>{"OpenL2gFile & bad.l2g"});
    // The first good file makes the view, titled and sized.
    fakes.auxLogs.l2gFileRead = true;
    fakes.auxLogs.log.Clear();
    host.l2CoproRecords = 7;
    host.fileAnswers = {"one.l2g"};
    commands->OnL2CoproView();
    EXPECT_EQ(fakes.auxLogs.log.Calls(),
              (std::vector<std::string>{"OpenL2gFile & one.l2g", "CreateL2CoproView &",
                                        "SetViewIdAndTitle l2copro1 -1 L2 Coprocessor Log",
                                        "SetRowCount l2copro1 7"}));
    // The next one refreshes it.
    fakes.auxLogs.log.Clear();
    host.l2CoproRecords = 9;
    host.fileAnswers = {"two.l2g"};
    commands->OnL2CoproView();
    // No second view is created and no title is set: the view from the first file, l2copro1, only
    // gets the new count of 9.
    EXPECT_EQ(fakes.auxLogs.log.Calls(),
              (std::vector<std::string>{"OpenL2gFile & two.l2g", "SetRowCount l2copro1 9"}));
}

// The order of the calls is the point here. Open frames are closed before the file is read, the
// callbacks and the capability are registered before the read as well, and the frame is opened
// only after it.
TEST_F(TargetToolCommandsTest, DisplayLoadAnalysisClosesRegistersReadsAndShows) {
    fakes.loadAnalysis.profileFrameOpen = true;
    host.auxMaps.resize(2);
    host.fileAnswers = {"raze.bin"};
    // A text from the reader does not stop the command: it is shown to the user and the views
    // still open.
    fakes.loadAnalysis.readError = "warning: old header";
    commands->OnDisplayLoadAnalysis();
    const auto calls = fakes.loadAnalysis.log.Calls();
    const std::vector<std::string> expected = {
        "CloseAllFrames",      "registerDBCallback fn fn",   "registerRAZESyncSwitch null",
        "GetTargetCapability ptr", "ReadFile raze.bin",      "RecordFramePlacements &",
        "SetAdvWindowMap ptr", "SetCurTab 0",                "OpenProfileFrame Load Analysis Profile",
        "SetWindowPlacement 9", "InitRAZEColor"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(host.messages, std::vector<std::string>{"warning: old header"});
    // An open profile is reloaded instead.
    fakes.loadAnalysis.log.Clear();
    host.fileAnswers = {"raze.bin"};
    fakes.loadAnalysis.readError.clear();
    fakes.loadAnalysis.profileFrameOpen = false;
    commands->ShowLoadAnalysisViews();
    // The frame cannot be made for lack of a template, which has a message of its own. The
    // messages were emptied just before the call, so this text must be the only one.
    fakes.loadAnalysis.openResult = FrameOpenResult::TemplateFailed;
    fakes.loadAnalysis.profileFrameOpen = false;
    host.messages.clear();
    commands->ShowLoadAnalysisViews();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to new Mcu DocTemplate."});
}

TEST_F(TargetToolCommandsTest, AnotherHeaderRegistersOnlyOnce) {
    // With the callback marked as registered, the command must not register it again, but the read
    // and the profile frame still follow.
    fakes.loadAnalysis.dbCallbackRegistered = true;
    commands->OnDisplayLoadAnalysisWithAnotherHeader();
    EXPECT_EQ(fakes.loadAnalysis.log.CountNamed("registerDBCallback"), 0u);
    // The host has no file answers in this test, so these two names do not come from
    // AskOpenFilePath.
    EXPECT_TRUE(fakes.loadAnalysis.log.Called("ReadFileWithAnotherHeader data.bin header.bin"));
    EXPECT_TRUE(fakes.loadAnalysis.log.Called("OpenProfileFrame Load Analysis Profile"));
}

// The callbacks handed to the load analysis look up the current callback document each time they
// are called, rather than keeping the one they were made with. The test keeps the same callbacks
// and takes the document away under them.
TEST_F(TargetToolCommandsTest, ConfigurationCallbacksReachTheCurrentDocumentOnly) {
    EnumContent content;
    // An enum without entries is enough, since the test only asks whether the name is found.
    doc->Engine().primaryDb.MutableEnums().InsertEnum("RAZE_MODE", content);
    commands->OnConfigLoadAnalysis(true, false, true);
    const RazeConfigArgs& args = fakes.loadAnalysis.lastRazeConfig;
    ASSERT_NE(args.findEnum, nullptr);
    EXPECT_TRUE(fakes.loadAnalysis.log.Called("OnAdvanceConfigRAZE true false true"));
    EXPECT_NE(args.findEnum("RAZE_MODE"), nullptr);
    EXPECT_EQ(args.findEnum("NOT_THERE"), nullptr);
    // From here the same callbacks have no document to work on: the lookup gives null and both
    // target commands return false, with no crash on the document they once served.
    TargetToolCommands::SetCallbackDocument(nullptr);
    EXPECT_EQ(args.findEnum("RAZE_MODE"), nullptr);
    int status = 0;
    EXPECT_FALSE(args.startStop(true, false, status));
    EXPECT_FALSE(args.enableAtPowerOn(true, status));
}

// The first file fails to load, so the trace must stay hidden; the second loads and is followed by
// the show call. The recorded calls are not cleared in between, which is why the failed open
// appears in the second list too.
TEST_F(TargetToolCommandsTest, DisplayBusMonitorShowsTheTraceOnlyAfterTheFileLoads) {
    host.fileAnswers = {"bm.bin"};
    host.busMonitorOpens = false;
    commands->OnDisplayBusMonitor();
    EXPECT_EQ(host.busMonitorCalls, std::vector<std::string>{"open bm.bin"});
    // The first command used up its answer, so the list has to be filled again.
    host.fileAnswers = {"bm.bin"};
    host.busMonitorOpens = true;
    commands->OnDisplayBusMonitor();
    EXPECT_EQ(host.busMonitorCalls, (std::vector<std::string>{"open bm.bin", "open bm.bin", "show"}));
    EXPECT_EQ(host.filesAsked.back(), "Bin file (*.bin)|*.bin|All files (*.*)|*.*||");
}

// A validation is found in three steps: the command id gives an index into the list of
// validations, the entry's message id is looked up in the primary database, and that message's
// type name must be a known structure. Each of the entries set up here gets one step further or
// fails at its own place.
TEST_F(TargetToolCommandsTest, ValidationItemFindsEntryMessageAndStructure) {
    LumbrixTran& engine = doc->Engine();
    L1ValidationDef entry;
    entry.name = "[L1][Power]Step 1";
    entry.messageId = 77;
    // The list stores a copy, so the same variable can be changed and pushed again for the next
    // entry.
    engine.filterSet.l1Validations.push_back(entry);
    entry.name = "Unknown message";
    entry.messageId = 78;
    engine.filterSet.l1Validations.push_back(entry);
    entry.name = "Unknown structure";
    entry.messageId = 79;
    engine.filterSet.l1Validations.push_back(entry);
    FieldFormat local;
    local.typeName = "l1_step_t";
    // Message 77 and its structure both exist, so index 0 can pass. Message 78 is never inserted
    // and message 79 names a structure that is not there, which gives indexes 1 and 2 their
    // failures.
    engine.primaryDb.MutableMessages().Insert(77, local);
    FieldFormat missing;
    missing.typeName = "not_a_struct";
    engine.primaryDb.MutableMessages().Insert(79, missing);
    engine.primaryDb.InsertStruct("l1_step_t", DataFormat());
    FilterSetting filter;
    // The filter carries the same name as the entry, because NamedFilter finds filters by exact
    // name.
    filter.name = "[L1][Power]Step 1";
    host.namedFilters.push_back(filter);

    struct Case {
        int index;
        std::string message;
    };
    // The list has three entries, so 3 is the first index past the end and -1 the first before it;
    // both must be turned away before the list is read.
    for (const Case& c : std::vector<Case>{{3, "No such validation."},
                                           {-1, "No such validation."},
                                           {1, "No such messageID in InternalDB."},
                                           {2, "No such structure."}}) {
        host.messages.clear();
        commands->OnValidation(kCmdValidationItemFirst + c.index);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.index;
    }
    EXPECT_EQ(fakes.targetTools.log.CountNamed("OpenValidationDialog"), 0u);

    host.messages.clear();
    // A validation dialog that is already open is closed first and then opened anew for the chosen
    // item.
    fakes.targetTools.openDialogs.insert(ToolDialog::Validation);
    commands->OnValidation(kCmdValidationItemFirst);
    const auto calls = fakes.targetTools.log.Calls();
    // Two calls in the whole log also mean that the failed lookups above never touched the
    // dialogs.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "CloseDialog 4");
    EXPECT_EQ(calls[1], "OpenValidationDialog & & & ptr &");
    EXPECT_TRUE(host.messages.empty());

    fakes.targetTools.dialogsOpen = false;
    commands->OnValidation(kCmdValidationItemFirst);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to create validation dialog."});
}

// The rows of the integrated PS view over a few records; row 2 has none,
// record 30 cannot be read, record 40 is damaged.
class FakePsView : public PsRecordSource {
public:
    std::map<int64_t, int64_t> rows = {{0, 10}, {1, 20}, {3, 30}, {4, 40}, {5, 50}};
    int64_t RowCount(int32_t) const override { return 6; }
    // Gives -1 for another view's key and for a row without a record, which is what tells the
    // sender to stop.
    int64_t RowToRecord(int32_t key, int64_t row) const override {
        if (key != kIntegratedKey)
            return -1;
        const auto it = rows.find(row);
        return it == rows.end() ? -1 : it->second;
    }
    bool HoldsKey(int32_t key) const override { return key == kIntegratedKey; }
    int32_t AddResultList() override { return -100; }
    void AddFound(int32_t, int64_t) override {}
    int64_t HitCount(int32_t) const override { return 0; }
    int64_t RecordCount() const override { return 100; }
    bool ReadRecord(int64_t record, PS_Trc_Prim& out) override {
        if (record == 30)
            return false;
        if (record == 40)
            throw std::runtime_error("damaged");
        // The record number doubles as the message id, so the receiving window can show which
        // record it was given.
        out.msgId = static_cast<uint32_t>(record);
        return true;
    }
    int64_t MatchRecordText(std::string_view, int64_t, bool, const bool*, std::string_view) override { return -1; }
};

struct RecordWindow : MessageReceiver {
    explicit RecordWindow(MessageQueue* queue) : MessageReceiver(queue) {}
    // Detaches before the members are destroyed, so that messages still in the queue are not
    // delivered to a window that is gone.
    ~RecordWindow() override { DetachReceiver(); }
    // Takes the record out of the message and owns it from then on, so it is freed when this
    // returns. The message keeps nothing to free a second time.
    void OnMessage(WindowMessage& message) override {
        ASSERT_EQ(message.id, 1132u);
        std::unique_ptr<PS_Trc_Prim> record(message.payload.Release<PS_Trc_Prim>());
        ASSERT_NE(record, nullptr);
        shown.push_back(record->msgId);
    }
    std::vector<uint32_t> shown;
};

TEST_F(TargetToolCommandsTest, SelectedPsRecordsArePostedInOrderWithOwnedCopies) {
    MessageQueue queue;
    RecordWindow window(&queue);
    FakePsView view;
    struct Case {
        std::vector<int64_t> rows;
        std::vector<uint32_t> shown;
    };
    // Sending stops at the first row that gives no record, and what was posted before it stays
    // posted. With rows 1, 2 and 0 only record 20 arrives: row 2 has no record, and row 0 is not
    // tried although it would work.
    const std::vector<Case> cases = {
        {{0, 1}, {10, 20}},
        {{1, 2, 0}, {20}}, // a row without a record stops
        {{0, 3, 1}, {10}}, // a record that cannot be read stops
        {{5, 4, 0}, {50}}, // a damaged record stops
    };
    for (const Case& c : cases) {
        window.shown.clear();
        // The return value counts the records posted, not the rows asked for. The exception for
        // record 40 must not come out of this call.
        EXPECT_EQ(commands->SendSelectedPSRecords(&view, c.rows, window.Ref()), c.shown.size());
        // Sending only puts the records in the queue; the window sees them when the queue is
        // pumped.
        queue.Pump();
        EXPECT_EQ(window.shown, c.shown);
    }
    // Stopping early is not reported to the user. Only an empty selection brings a message.
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(commands->SendSelectedPSRecords(&view, {}, window.Ref()), 0u);
    EXPECT_EQ(host.messages, std::vector<std::string>{"No items were selected."});
}

TEST_F(TargetToolCommandsTest, RecordsPostedToAGoneWindowAreFreed) {
    // Declared before the window so that it outlives it: the two messages are still waiting here
    // when the window is destroyed.
    MessageQueue queue;
    FakePsView view;
    ReceiverRef gone;
    {
        RecordWindow window(&queue);
        gone = window.Ref();
        EXPECT_EQ(commands->SendSelectedPSRecords(&view, {0, 1}, gone), 2u);
    }
    // Under ASan a record left behind would show as a leak.
    queue.Pump();
    // The reference knows that its window is gone, so nothing is posted and the count is 0.
    EXPECT_EQ(commands->SendSelectedPSRecords(&view, {0}, gone), 0u);
}

} // namespace
