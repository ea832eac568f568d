// The save commands of the document: Save Log, Save Log As, Save Log & Find,
// the quick save, the save under a given path, the auto-save tick, the split
// of a log that grew too large and the full copy, each checked by opening
// what it wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "AutomaticNames.h"
#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "DocTestSupport.h"
#include "CaptureFiles.h"
#include "LiveLogCopy.h"
#include "LogBuilder.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RecordIndexFormat.h"
#include "RegData.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// The application seen by the document: its state is set by the test, every
// call the document makes is recorded.
class RecordingHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 1;
    int loggingState = 3;
    bool batch = false;
    bool offline = false;
    bool started = true;
    bool memoryDump = false;
    bool disconnectResult = true;
    bool progressOk = true;
    bool findOk = true;
    bool pathAutoOk = false;
    std::string pathAutoValue;
    std::string defaultLogPath;
    std::string currentSaveName;
    // Answers of the log path dialog, in order; none left: cancelled.
    std::vector<std::string> pathAnswers;
    std::vector<std::string> pathQuestions; // the initial path of each question
    std::vector<std::string> messages;
    std::vector<std::string> calls;
    std::vector<std::string> recent;
    std::vector<std::string> splitPaths;
    std::vector<std::vector<std::string>> notices;
    std::string caption;
    // Run inside the dialog or call named (a timer tick or request that
    // arrives while it is open).
    std::function<void()> duringPathDialog;
    std::function<void()> duringDisconnect;
    std::function<void()> duringConnect;
    std::function<void(const std::string&)> afterInfoBlock;
    // The decoding threads of the application (a test's feeding thread).
    std::function<void()> onStopProcessing;
    std::function<void()> onStartProcessing;
    // Runs the copy of a running capture (default: start and wait).
    std::function<void(LiveLogCopy&)> onLiveCopy;

    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string& text) override { caption = text; }
    int LoggingState() const override { return loggingState; }
    bool IsBatchDump() const override { return batch; }
    bool IsOffline() const override { return offline; }
    bool IsDocumentStarted() const override { return started; }
    std::string DefaultLogPath() const override { return defaultLogPath; }
    void SetDefaultLogPath(const std::string& path) override { defaultLogPath = path; }
    std::string CurrentSaveName() const override { return currentSaveName; }
    void SetCurrentSaveName(const std::string& name) override { currentSaveName = name; }
    void AddToRecentLogList(const std::string& path) override { recent.push_back(path); }
    // The companions of a saved log begin: its info block is written.
    void ExportEventInfo(const std::string& path) override {
        if (afterInfoBlock)
            afterInfoBlock(path);
    }
    bool AskSaveLogPath(std::string& path) override {
        pathQuestions.push_back(path);
        calls.push_back("AskSaveLogPath");
        if (duringPathDialog)
            duringPathDialog();
        if (pathAnswers.empty())
            return false;
        path = pathAnswers.front();
        pathAnswers.erase(pathAnswers.begin());
        return true;
    }
    bool OpenProgress() override {
        calls.push_back("OpenProgress");
        return progressOk;
    }
    void CloseProgress() override { calls.push_back("CloseProgress"); }
    void StartTimer(int id, int periodMs) override {
        calls.push_back("StartTimer " + std::to_string(id) + " " + std::to_string(periodMs));
    }
    void KillTimer(int id) override { calls.push_back("KillTimer " + std::to_string(id)); }
    bool Disconnect(const std::string& text, bool saveDump, const std::string& dumpName) override {
        calls.push_back("Disconnect '" + text + "' " + std::to_string(saveDump) + " " + dumpName);
        if (duringDisconnect)
            duringDisconnect();
        if (disconnectResult)
            loggingState = 5;
        return disconnectResult;
    }
    bool Connect() override {
        calls.push_back("Connect");
        if (duringConnect)
            duringConnect();
        return true;
    }
    void ResumeAndDisconnect() override {
        calls.push_back("ResumeAndDisconnect");
        loggingState = 5;
    }
    void StopProcessing() override {
        calls.push_back("StopProcessing");
        if (onStopProcessing)
            onStopProcessing();
    }
    void StartProcessing() override {
        calls.push_back("StartProcessing");
        if (onStartProcessing)
            onStartProcessing();
    }
    bool LoggingStateEvent(int event) override {
        calls.push_back("LoggingStateEvent " + std::to_string(event));
        return true;
    }
    bool RunFindResultDialog() override {
        calls.push_back("FindResultDialog");
        return findOk;
    }
    bool RunPathAutoDialog() override {
        calls.push_back("PathAutoDialog");
        if (pathAutoOk)
            defaultLogPath = pathAutoValue;
        return pathAutoOk;
    }
    bool IsMemoryDumpRunning() const override { return memoryDump; }
    void AddSplitPath(const std::string& path) override { splitPaths.push_back(path); }
    std::vector<std::string> SplitPaths() const override { return splitPaths; }
    void ShowAutoSaveNotify(const std::vector<std::string>& paths) override { notices.push_back(paths); }
    void RunLiveCopy(LiveLogCopy& copy) override {
        if (onLiveCopy)
            onLiveCopy(copy);
        else
            LumbrixDocHost::RunLiveCopy(copy);
    }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

// A decoding thread that the application can stop and start again: Stop
// returns once the thread is parked between two records.
class FeedingThread {
public:
    explicit FeedingThread(std::function<void()> feedOne)
        : thread_([this, feedOne] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!quit_) {
                  if (stopRequested_) {
                      parked_ = true;
                      changed_.notify_all();
                      changed_.wait(lock, [&] { return !stopRequested_ || quit_; });
                      parked_ = false;
                      continue;
                  }
                  lock.unlock();
                  feedOne();
                  lock.lock();
              }
          }) {}
    ~FeedingThread() { Quit(); }
    void Stop() {
        std::unique_lock<std::mutex> lock(mutex_);
        stopRequested_ = true;
        changed_.wait(lock, [&] { return parked_ || quit_; });
    }
    void Start() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = false;
        changed_.notify_all();
    }
    void Quit() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopRequested_ = false;
    bool parked_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// While it lives, every copy job holds its first chunk until the flag is
// set (or a bound passed): a copy that ran on the thread that sets the flag
// would never see it.
class CopyHeldUntil {
public:
    explicit CopyHeldUntil(const std::atomic<bool>& flag) {
        LiveLogCopy::SetChunkHook([&flag] {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!flag.load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~CopyHeldUntil() { LiveLogCopy::SetChunkHook({}); }
    CopyHeldUntil(const CopyHeldUntil&) = delete;
    CopyHeldUntil& operator=(const CopyHeldUntil&) = delete;
};

class SaveCommandsTest : public LogTest {
protected:
    void TearDown() override {
        doc.reset();
        LogTest::TearDown();
    }
    CLumbrixDoc& NewDoc() {
        doc = NewSampleDoc(host);
        return *doc;
    }
    // A capture being written into path (state 3 connected), n PS records.
    CLumbrixDoc& Capture(const std::string& path, uint32_t n) {
        host.loggingMode = 1;
        host.loggingState = 3;
        host.settings.SetLoggingMode(1);
        CLumbrixDoc& d = NewDoc();
        EXPECT_TRUE(d.StartCapture(1, path)) << d.Container().LastError();
        AddRecords(0, n);
        return d;
    }
    // A capture of stored records (no target frames) being written into
    // path, state 3 connected, no records yet; without checkpoints no
    // checkpoint block comes between the records.
    CLumbrixDoc& StoredRecordCapture(const std::string& path, bool checkpoints = true) {
        host.loggingMode = 1;
        host.loggingState = 3;
        host.settings.SetLoggingMode(1);
        CLumbrixDoc& d = NewDoc();
        d.Container().host.frameStoredLogs = false;
        if (!checkpoints)
            d.SetCheckpointInterval(0);
        EXPECT_TRUE(d.StartCapture(1, path));
        return d;
    }
    void AddRecords(uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i)
            doc->Intake().OnPsRecord(NumberedPs(i));
        doc->SetModifiedFlag(true);
    }
    // A complete 4.0 log of n PS records, opened by the document as a log
    // opened from disk (logging state 2).
    CLumbrixDoc& Opened(const std::string& path, uint32_t n) {
        TestLogSegment segment;
        for (uint32_t i = 0; i < n; ++i)
            segment.ps.push_back(NumberedPs(i));
        std::string error;
        EXPECT_TRUE(WriteTestLog(engine, path, {segment}, {}, {}, &error)) << error;
        return OpenFromDisk(path);
    }
    CLumbrixDoc& OpenFromDisk(const std::string& path) {
        host.loggingMode = 0;
        host.loggingState = 2;
        host.settings.SetLoggingMode(0);
        CLumbrixDoc& d = NewDoc();
        EXPECT_TRUE(d.OnOpenDocument(path)) << ::testing::PrintToString(host.messages);
        d.SetDocumentPath(path);
        d.SetTitlePath(path);
        host.calls.clear(); // what the opening asked of the application
        return d;
    }
    // A capture of n PS records saved at path that goes on (connected), the
    // document on that file.
    CLumbrixDoc& SavedCaptureGoingOn(const std::string& path, uint32_t n) {
        CLumbrixDoc& d = Capture(dir.File("capture.lmg"), n);
        host.pathAnswers = {path};
        EXPECT_TRUE(d.AutoSave()) << ::testing::PrintToString(host.messages);
        host.loggingState = 3;
        return d;
    }
    // The PS messages of the log at path, in order (-1 when it cannot be read).
    std::vector<int64_t> PsIds(const std::string& path) {
        LogReader r;
        if (!r.Open(path)) {
            ADD_FAILURE() << path << ": " << r.container.LastError();
            return {-1};
        }
        std::vector<int64_t> ids;
        for (int64_t i = 0; i < r.hub.GetPsDB().GetCount(); ++i) {
            PS_Trc_Prim p;
            ids.push_back(r.hub.GetPsDB().GetRecord(i, p, false) ? p.msgId : -1);
        }
        return ids;
    }
    static std::vector<int64_t> Range(int64_t from, int64_t to) {
        std::vector<int64_t> v;
        for (int64_t i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }

    RecordingHost host;
    std::unique_ptr<CLumbrixDoc> doc;
};

// ---------------------------------------------------------------------------
// Enable rules

TEST_F(SaveCommandsTest, EnableRulesOverEveryState) {
    CLumbrixDoc& d = NewDoc();
    // States in which each command is enabled whatever the pause.
    const std::set<int> saveLog = {1, 2, 5, 6, 8};
    const std::set<int> saveAs = {1, 2, 5, 6, 8};
    const std::set<int> quick = {1, 3, 5, 6, 8};
    for (int state = 0; state <= 8; ++state) {
        for (bool paused : {false, true}) {
            for (bool modified : {false, true}) {
                for (bool started : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "state " << state << " paused " << paused
                                                      << " modified " << modified << " started " << started);
                    host.loggingState = state;
                    host.started = started;
                    d.SetPaused(paused);
                    d.SetModifiedFlag(modified);
                    EXPECT_EQ(d.OnUpdateSaveLog(), modified && (saveLog.count(state) || paused));
                    EXPECT_EQ(d.OnUpdateSaveLogAs(),
                              started && (saveAs.count(state) || (paused && modified)));
                    EXPECT_EQ(d.OnUpdateSaveLogQuick(),
                              started && (quick.count(state) || (paused && modified)));
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A log opened from disk is saved by copying it

TEST_F(SaveCommandsTest, SaveAsOfAnOpenedLogCopiesItAndFollowsTheCopy) {
    const std::string source = dir.File("opened.lmg");
    const std::string target = dir.File("copy.lmg");
    CLumbrixDoc& d = Opened(source, 6);
    const std::vector<uint8_t> before = FileBytes(source);
    host.pathAnswers = {target};

    ASSERT_TRUE(d.OnSaveLogAs()) << ::testing::PrintToString(host.messages);

    EXPECT_EQ(d.DocumentPath(), target);
    EXPECT_EQ(d.OpenedLogPath(), target);
    EXPECT_EQ(d.TitlePath(), target);
    EXPECT_EQ(host.caption, "Lumbrix - " + target);
    EXPECT_EQ(d.Container().LogPath(), target);
    EXPECT_TRUE(d.Container().FrameFile().IsAttached());
    EXPECT_EQ(host.Count("StartTimer 40059 2000"), 1);
    EXPECT_EQ(host.Count("KillTimer 40059"), 1);
    EXPECT_EQ(FileBytes(source), before); // the original is not touched
    EXPECT_EQ(PsIds(target), Range(0, 6));
    // A 4.0 log keeps its header.
    const size_t at = DatabaseBlock().size();
    const std::vector<uint8_t> after = FileBytes(target);
    ASSERT_GE(after.size(), at + 12);
    EXPECT_TRUE(std::equal(before.begin() + at, before.begin() + at + 12, after.begin() + at));
    LogReader r;
    ASSERT_TRUE(r.Open(target));
    EXPECT_TRUE(r.container.LogHasInfoBlock());
    int64_t data;
    EXPECT_TRUE(r.container.FindInfoBlock(r.container.LogFile(), &data));
}

// Every command on a log opened from disk: the saved log holds every record
// and an info block; Save Log saves the log where it is.
TEST_F(SaveCommandsTest, EveryCommandOnAnOpenedLog) {
    using Command = std::function<bool(CLumbrixDoc&)>;
    struct Case {
        const char* name;
        Command command;
        std::string saved; // "" : the opened log itself
    };
    const std::string other = dir.File("other.lmg");
    const Case cases[] = {
        {"save log", [](CLumbrixDoc& d) { return d.AutoSave(); }, ""},
        {"save as", [](CLumbrixDoc& d) { return d.OnSaveLogAs(); }, other},
        {"save and find", [](CLumbrixDoc& d) { return d.OnSaveLogAndFind(); }, other},
        {"quick", [](CLumbrixDoc& d) { return d.OnSaveLogQuick(); }, dir.File("quick_1.lmg")},
        {"save to", [&](CLumbrixDoc& d) { return d.SaveLogTo(other); }, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.File("opened.lmg");
        fs::remove(other);
        fs::remove(dir.File("quick_1.lmg"));
        host = RecordingHost();
        CLumbrixDoc& d = Opened(source, 4);
        host.pathAnswers = {other};
        host.defaultLogPath = dir.File("quick");
        ASSERT_TRUE(c.command(d)) << ::testing::PrintToString(host.messages);
        const std::string saved = c.saved.empty() ? source : c.saved;
        EXPECT_EQ(d.DocumentPath(), saved);
        EXPECT_EQ(host.Count("Disconnect"), 0);
        EXPECT_EQ(host.Count("Connect"), 0);
        doc.reset();
        EXPECT_EQ(PsIds(saved), Range(0, 4));
        LogReader r;
        ASSERT_TRUE(r.Open(saved));
        int64_t data;
        EXPECT_TRUE(r.container.FindInfoBlock(r.container.LogFile(), &data));
    }
}

TEST_F(SaveCommandsTest, SaveAsToTheOwnPathSkipsTheCopy) {
    const std::string path = dir.File("own.lmg");
    CLumbrixDoc& d = Opened(path, 3);
    host.pathAnswers = {path};
    ASSERT_TRUE(d.OnSaveLogAs());
    EXPECT_EQ(host.Count("OpenProgress"), 0);
    EXPECT_EQ(host.Count("StartTimer"), 0);
    EXPECT_EQ(d.DocumentPath(), path);
    EXPECT_EQ(d.TitlePath(), path);
    EXPECT_EQ(PsIds(path), Range(0, 3));
}

// The copy is only made when it can be: a failed copy leaves the document
// with its own file, path and title.
TEST_F(SaveCommandsTest, AFailedSaveAsKeepsTheDocumentOnItsOwnLog) {
    const std::string source = dir.File("stay.lmg");
    const std::string bad = dir.File("missing-folder/copy.lmg");
    const std::string good = dir.File("good.lmg");
    CLumbrixDoc& d = Opened(source, 4);
    d.SetTitle();
    const std::string caption = host.caption;
    host.pathAnswers = {bad};

    EXPECT_FALSE(d.OnSaveLogAs());

    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to save as."});
    EXPECT_EQ(d.DocumentPath(), source);
    EXPECT_EQ(d.TitlePath(), source);
    EXPECT_EQ(host.caption, caption);
    ASSERT_NE(d.Container().LogFile(), nullptr);
    EXPECT_EQ(d.Container().LogPath(), source);
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(host.Count("KillTimer 40059"), 1);
    // The document goes on working with its log.
    host.pathAnswers = {good};
    ASSERT_TRUE(d.OnSaveLogAs());
    EXPECT_EQ(PsIds(good), Range(0, 4));
}

TEST_F(SaveCommandsTest, NoProgressWindowNoCopy) {
    const std::string source = dir.File("p.lmg");
    CLumbrixDoc& d = Opened(source, 2);
    host.progressOk = false;
    host.pathAnswers = {dir.File("p2.lmg")};
    EXPECT_FALSE(d.OnSaveLogAs());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to create progress dialog."});
    EXPECT_FALSE(fs::exists(dir.File("p2.lmg")));
    EXPECT_EQ(d.Container().LogPath(), source);
    EXPECT_NE(d.Container().LogFile(), nullptr);
    // In batch the save under a path shows no window at all.
    host.batch = true;
    ASSERT_TRUE(d.SaveLogTo(dir.File("p3.lmg")));
    EXPECT_EQ(PsIds(dir.File("p3.lmg")), Range(0, 2));
}

TEST_F(SaveCommandsTest, SaveLogAndFindRunsTheFindDialogFirst) {
    const std::string source = dir.File("f.lmg");
    CLumbrixDoc& d = Opened(source, 2);
    host.findOk = false;
    host.pathAnswers = {dir.File("f2.lmg")};
    EXPECT_FALSE(d.OnSaveLogAndFind());
    EXPECT_EQ(host.Count("AskSaveLogPath"), 0);
    host.findOk = true;
    ASSERT_TRUE(d.OnSaveLogAndFind());
    EXPECT_EQ(host.calls.front(), "FindResultDialog");
    EXPECT_EQ(PsIds(dir.File("f2.lmg")), Range(0, 2));
}

// Save Log & Find while the target feeds the capture: the copy made beside
// it carries the info block as a saved log does, with the comments and the
// find results chosen, and opens with its result window again; the capture
// goes on in its own file.
TEST_F(SaveCommandsTest, SaveLogAndFindDuringACaptureKeepsCommentsAndFindResults) {
    const std::string capture = dir.File("going.lmg");
    const std::string copy = dir.File("found.lmg");
    CLumbrixDoc& d = Capture(capture, 6);
    CommentItem comment;
    comment.kind = 2;
    comment.index = 3;
    comment.text = "looked at";
    ASSERT_TRUE(d.Comments().AppendLoaded(comment));
    const FindResultEntry found{-100, "found", {1, 4}};
    ASSERT_TRUE(d.FindResults().Set(found));
    host.pathAnswers = {copy};
    ASSERT_TRUE(d.OnSaveLogAndFind()) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(d.CapturePath(), capture);
    EXPECT_EQ(host.Count("Disconnect"), 0);

    RecordingHost reader;
    reader.loggingMode = 0;
    reader.loggingState = 2;
    auto opened = NewSampleDoc(reader);
    ASSERT_TRUE(opened->OnOpenDocument(copy)) << ::testing::PrintToString(reader.messages);
    EXPECT_EQ(opened->FindResults().Entries(), std::vector<FindResultEntry>{found});
    ASSERT_EQ(opened->Comments().Count(), 1u);
    EXPECT_EQ(opened->Comments().At(0).text, "looked at");
    EXPECT_EQ(opened->Comments().At(0).index, 3);
    opened.reset();
    EXPECT_EQ(PsIds(copy), Range(0, 6));
    std::vector<LogCommentEntry> comments;
    LogReader r;
    ASSERT_TRUE(r.Open(copy, &comments));
    int64_t data = -1;
    EXPECT_TRUE(r.container.FindInfoBlock(r.container.LogFile(), &data));
    EXPECT_TRUE(r.container.Warnings().empty());
}

// Header of an opened log after Save As and after the save under a path:
// only a 3.3 log is raised to 3.4 (the version from which readers take the
// info block, with the same record layout); every other version stays what
// it is, so that its records are read with their own layout.
TEST_F(SaveCommandsTest, OlderLogsStayReadableAsTheirVersion) {
    struct Case {
        const char* name;
        LogVersion version;
        bool header;
        LogVersion afterSaveAs;
        LogVersion afterSaveTo;
    };
    const Case cases[] = {
        {"1.1 headerless", {1, 1}, false, {1, 1}, {1, 1}},
        {"3.1", {3, 1}, true, {3, 1}, {3, 1}},
        {"3.3", {3, 3}, true, {3, 4}, {3, 3}},
        {"3.4", {3, 4}, true, {3, 4}, {3, 4}},
        {"3.5", {3, 5}, true, {3, 5}, {3, 5}},
    };
    for (const Case& c : cases) {
        for (bool saveAs : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (saveAs ? " save as" : " save to"));
            const std::string source = dir.File("old.lmg");
            const std::string target = dir.File("old-copy.lmg");
            fs::remove(target);
            WriteFileBytes(
                source, BuildOldLog(DatabaseBlock(), {},
                                    {c.name, c.header ? "LUML" : nullptr, c.version, false, false, 86400}));
            host = RecordingHost();
            CLumbrixDoc& d = OpenFromDisk(source);
            ASSERT_EQ(d.Container().Version(), c.version);
            if (saveAs) {
                host.pathAnswers = {target};
                ASSERT_TRUE(d.OnSaveLogAs());
            } else {
                ASSERT_TRUE(d.SaveLogTo(target));
            }
            doc.reset();
            const LogVersion expected = saveAs ? c.afterSaveAs : c.afterSaveTo;
            const std::vector<uint8_t> bytes = FileBytes(target);
            const size_t at = DatabaseBlock().size();
            if (c.header) {
                ASSERT_GE(bytes.size(), at + 12);
                EXPECT_EQ(ToString({bytes.begin() + at, bytes.begin() + at + 4}), "LUML");
                EXPECT_EQ(LoadLe32(bytes.data() + at + 4), static_cast<uint32_t>(expected.majorVersion));
                EXPECT_EQ(LoadLe32(bytes.data() + at + 8), static_cast<uint32_t>(expected.minorVersion));
            } else {
                // No header appears: the index map follows the database block.
                EXPECT_NE(ToString({bytes.begin() + at, bytes.begin() + at + 4}), "LUML");
            }
            LogReader r;
            ASSERT_TRUE(r.Open(target)) << r.container.LastError();
            EXPECT_EQ(r.container.Version(), expected);
            ASSERT_EQ(r.hub.GetSysDB().GetCount(), 1);
            SYS_Trace sys;
            ASSERT_TRUE(r.hub.GetSysDB().GetRecord(0, sys, false));
            EXPECT_EQ(sys.text, "hi");
            EXPECT_EQ(sys.frameNumber, 7u);
            if (expected.IsAtLeast(3, 3) && !expected.IsAtLeast(3, 5)) {
                EXPECT_EQ(sys.time, LegacyTimeToFileTime(86400));
            }
            if (expected.IsAtLeast(3, 4)) {
                std::vector<LogCommentEntry> comments;
                LogReader again;
                ASSERT_TRUE(again.Open(target, &comments));
                int64_t data;
                EXPECT_TRUE(again.container.FindInfoBlock(again.container.LogFile(), &data));
                EXPECT_TRUE(again.container.Warnings().empty());
            }
        }
    }
}

TEST_F(SaveCommandsTest, SaveToOfACurrentOpenedLogKeepsItsHeader) {
    const std::string source = dir.File("cur.lmg");
    CLumbrixDoc& d = Opened(source, 5);
    const std::vector<uint8_t> before = FileBytes(source);
    const size_t at = DatabaseBlock().size();
    ASSERT_TRUE(d.SaveLogTo(dir.File("cur2.lmg")));
    doc.reset();
    const std::vector<uint8_t> after = FileBytes(dir.File("cur2.lmg"));
    ASSERT_GE(after.size(), at + 12);
    EXPECT_TRUE(std::equal(before.begin() + at, before.begin() + at + 12, after.begin() + at));
    EXPECT_EQ(PsIds(dir.File("cur2.lmg")), Range(0, 5));
}

// ---------------------------------------------------------------------------
// A capture

TEST_F(SaveCommandsTest, PausedCaptureIsResumedAndDisconnectedBeforeSaveAs) {
    const std::string capture = dir.File("cap.lmg");
    const std::string target = dir.File("saved.lmg");
    CLumbrixDoc& d = Capture(capture, 10);
    d.SetPaused(true);
    host.pathAnswers = {target};
    host.duringPathDialog = [&] { EXPECT_EQ(host.loggingState, 5); };

    ASSERT_TRUE(d.OnSaveLogAs()) << ::testing::PrintToString(host.messages);

    EXPECT_FALSE(d.IsPaused());
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "ResumeAndDisconnect");
    EXPECT_EQ(d.DocumentPath(), target);
    EXPECT_EQ(host.caption, "Lumbrix - " + target);
    EXPECT_TRUE(d.CapturePath().empty());
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_EQ(host.recent, std::vector<std::string>{target});
    EXPECT_EQ(PsIds(target), Range(0, 10));

    // Records logged afterwards go into the saved file; Save Log appends them.
    AddRecords(10, 15);
    ASSERT_TRUE(d.AutoSave());
    EXPECT_EQ(PsIds(target), Range(0, 15));
}

TEST_F(SaveCommandsTest, EveryCommandPausedFirstResumesAndDisconnects) {
    using Command = std::function<bool(CLumbrixDoc&)>;
    const std::pair<const char*, Command> commands[] = {
        {"save log", [](CLumbrixDoc& d) { return d.AutoSave(); }},
        {"save as", [](CLumbrixDoc& d) { return d.OnSaveLogAs(); }},
        {"save and find", [](CLumbrixDoc& d) { return d.OnSaveLogAndFind(); }},
        {"quick", [](CLumbrixDoc& d) { return d.OnSaveLogQuick(); }},
        {"save to", [this](CLumbrixDoc& d) { return d.SaveLogTo(dir.File("to.lmg")); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        host = RecordingHost();
        fs::remove(dir.File("to.lmg"));
        fs::remove(dir.File("auto_1.lmg"));
        CLumbrixDoc& d = Capture(dir.File("c.lmg"), 4);
        host.defaultLogPath = dir.File("auto");
        host.pathAnswers = {dir.File("to.lmg")};
        d.SetPaused(true);
        EXPECT_TRUE(command(d)) << ::testing::PrintToString(host.messages);
        EXPECT_FALSE(d.IsPaused());
        EXPECT_EQ(host.Count("ResumeAndDisconnect"), 1);
        // Never a disconnect of a connection that the resume ended already.
        EXPECT_EQ(host.Count("Disconnect"), 0);
        EXPECT_EQ(PsIds(d.DocumentPath()), Range(0, 4));
        doc.reset();
    }
}

// Save Log of a capture with a default log path: the first free automatic
// name; a name that no longer follows the path is replaced; a dump name asks.
TEST_F(SaveCommandsTest, SaveLogNamesTheCaptureAutomatically) {
    const std::string base = dir.File("auto");
    ASSERT_TRUE(WriteWholeFile(base + "_1.lmg", "taken"));
    fs::create_directory(base + "_2.lmg"); // a folder takes the number too
    struct Case {
        const char* name;
        std::string current;
        std::string expected; // "" : the question is asked
    };
    const Case cases[] = {
        {"no name yet", "", base + "_3.lmg"},
        {"follows the path", base + "_7.lmg", base + "_7.lmg"},
        {"without underscore", dir.File("plain.lmg"), dir.File("plain.lmg")},
        {"another path", dir.File("other_4.lmg"), base + "_3.lmg"},
        {"a dump name", base + "_1.dmp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder with "_" in its name gives every path a part before it.
        if (std::string(c.name) == "without underscore" && c.current.find('_') != std::string::npos)
            continue;
        host = RecordingHost();
        CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 3);
        host.defaultLogPath = base;
        host.currentSaveName = c.current;
        const std::string asked = dir.File("asked.lmg");
        host.pathAnswers = {asked};
        ASSERT_TRUE(d.AutoSave()) << ::testing::PrintToString(host.messages);
        const std::string expected = c.expected.empty() ? asked : c.expected;
        EXPECT_EQ(host.Count("AskSaveLogPath"), c.expected.empty() ? 1 : 0);
        EXPECT_EQ(d.DocumentPath(), expected);
        EXPECT_EQ(PsIds(expected), Range(0, 3));
        if (!c.expected.empty()) {
            EXPECT_EQ(host.currentSaveName, expected);
        }
        doc.reset();
        fs::remove(expected);
    }
}

TEST_F(SaveCommandsTest, SaveLogWithADumpNameThatIsCancelledSavesNothing) {
    const std::string capture = dir.File("capture.lmg");
    CLumbrixDoc& d = Capture(capture, 3);
    host.defaultLogPath = dir.File("auto");
    host.currentSaveName = dir.File("auto_1.dmp");
    EXPECT_FALSE(d.AutoSave());
    EXPECT_EQ(host.Count("AskSaveLogPath"), 1);
    EXPECT_EQ(d.CapturePath(), capture);
    EXPECT_TRUE(host.recent.empty());
}

TEST_F(SaveCommandsTest, SaveLogWithoutDefaultPathAsksAndCancelSavesNothing) {
    const std::string capture = dir.File("capture.lmg");
    CLumbrixDoc& d = Capture(capture, 3);
    EXPECT_FALSE(d.AutoSave());
    EXPECT_EQ(d.CapturePath(), capture);
    host.pathAnswers = {dir.File("chosen.lmg")};
    ASSERT_TRUE(d.AutoSave());
    EXPECT_EQ(PsIds(dir.File("chosen.lmg")), Range(0, 3));
}

TEST_F(SaveCommandsTest, NoFreeAutomaticNameStopsTheSave) {
    const std::string base = dir.File("full");
    host.defaultLogPath = base;
    CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 1);
    host.defaultLogPath = base;
    for (int n = 1; n <= 9999; ++n)
        ASSERT_TRUE(WriteWholeFile(base + "_" + std::to_string(n) + ".lmg", ""));
    EXPECT_FALSE(d.AutoSave());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to auto save log file. Please save manually."});
    EXPECT_EQ(d.CapturePath(), dir.File("capture.lmg"));
}

// ---------------------------------------------------------------------------
// Quick save and the auto-save tick

TEST_F(SaveCommandsTest, QuickSaveEndsTheConnectionSavesAndReconnects) {
    CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 5);
    host.defaultLogPath = dir.File("q");
    ASSERT_TRUE(d.OnSaveLogQuick()) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(host.calls.front(), "Disconnect '' 1 ");
    EXPECT_EQ(host.calls.back(), "Connect");
    EXPECT_EQ(host.currentSaveName, dir.File("q_1.lmg"));
    EXPECT_EQ(PsIds(dir.File("q_1.lmg")), Range(0, 5));
}

TEST_F(SaveCommandsTest, QuickSaveAsksForTheDefaultPathWhenThereIsNone) {
    CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 2);
    EXPECT_FALSE(d.OnSaveLogQuick());
    EXPECT_EQ(host.Count("PathAutoDialog"), 1);
    EXPECT_EQ(d.CapturePath(), dir.File("capture.lmg"));
    host.loggingState = 3;
    host.pathAutoOk = true;
    host.pathAutoValue = dir.File("set");
    ASSERT_TRUE(d.OnSaveLogQuick());
    EXPECT_EQ(PsIds(dir.File("set_1.lmg")), Range(0, 2));
}

TEST_F(SaveCommandsTest, QuickSaveOfAFileFedConnectionOnlyRestartsIt) {
    CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 2);
    host.offline = true;
    host.currentSaveName = dir.File("dump_1.dmp");
    EXPECT_FALSE(d.OnSaveLogQuick());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Disconnect '' 1 " + dir.File("dump_1.dmp"), "Connect"}));
    EXPECT_EQ(d.CapturePath(), dir.File("capture.lmg"));
}

TEST_F(SaveCommandsTest, QuickSaveDuringValidationStopsItFirst) {
    CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 2);
    host.loggingState = 4;
    host.defaultLogPath = dir.File("v");
    ASSERT_TRUE(d.OnSaveLogQuick());
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], "LoggingStateEvent 9");
    EXPECT_EQ(host.Count("Disconnect '' 1"), 1);
    EXPECT_EQ(host.calls.back(), "Connect");
}

TEST_F(SaveCommandsTest, PeriodicAutoSaveOnlyWhenConnectedInModeOneOrSeven) {
    // A refused tick changes nothing, so one document serves until a tick saves.
    bool saved = true;
    for (int state = 0; state <= 8; ++state) {
        for (int mode = 0; mode <= 7; ++mode) {
            SCOPED_TRACE(::testing::Message() << "state " << state << " mode " << mode);
            host = RecordingHost();
            host.defaultLogPath = dir.File("tick");
            CLumbrixDoc& d = saved ? NewDoc() : *doc;
            host.loggingState = state;
            host.loggingMode = mode;
            const bool expected = state == 3 && (mode == 1 || mode == 7);
            EXPECT_EQ(d.PeriodicAutoSave(), expected);
            EXPECT_EQ(host.Count("Disconnect"), expected ? 1 : 0);
            saved = expected;
        }
    }
}

// Records keep arriving while the log is saved under another name (the
// disconnect of a quick save failed): every record lands in the copy.
TEST_F(SaveCommandsTest, SaveUnderAnotherNameWhileRecordsArriveLosesNothing) {
    const std::string first = dir.File("first.lmg");
    const std::string second = dir.File("second.lmg");
    CLumbrixDoc& d = SavedCaptureGoingOn(first, 3);
    std::atomic<uint32_t> sent{3};
    FeedingThread splitter([&] {
        d.Intake().OnPsRecord(NumberedPs(sent.load()));
        sent.fetch_add(1);
    });
    host.calls.clear();
    host.onStopProcessing = [&] { splitter.Stop(); };
    host.onStartProcessing = [&] { splitter.Start(); };
    bool saved = true;
    for (int i = 0; i < 5 && saved; ++i) {
        // Records came since the save before (the splitter runs between saves).
        const uint32_t before = sent.load();
        while (sent.load() == before)
            std::this_thread::yield();
        d.SetModifiedFlag(true);
        saved = d.SaveLogTo(i % 2 ? first : second);
    }
    splitter.Quit();
    EXPECT_EQ(host.Count("StopProcessing"), 5);
    EXPECT_EQ(host.Count("StartProcessing"), 5);
    ASSERT_TRUE(saved) << ::testing::PrintToString(host.messages);
    const std::string last = d.DocumentPath();
    EXPECT_EQ(last, second);
    // The records of the open segment are saved too.
    d.SetModifiedFlag(true);
    ASSERT_TRUE(d.AutoSave());
    doc.reset();
    EXPECT_EQ(PsIds(last), Range(0, sent.load()));
}

// A saved capture that goes on is saved under another name: its bytes are
// copied by the copy job while the thread that asked stores records (the job
// holds its first chunk until it did, so a copy made on that thread, or
// under the record lock, never ends), and the capture continues on the copy
// with every record, those stored during the copy too.
TEST_F(SaveCommandsTest, SaveOfAGoingCaptureUnderAnotherNameCopiesWhileRecordsArrive) {
    const std::string first = dir.File("first.lmg");
    const std::string second = dir.File("second.lmg");
    CLumbrixDoc& d = SavedCaptureGoingOn(first, 3);
    AddRecords(3, 10);
    std::atomic<bool> stored{false};
    CopyHeldUntil held(stored);
    int jobs = 0;
    host.onLiveCopy = [&](LiveLogCopy& job) {
        ++jobs;
        job.Start();
        AddRecords(10, 20);
        EXPECT_FALSE(job.Done());
        stored = true;
        job.Wait();
    };
    ASSERT_TRUE(d.SaveLogTo(second)) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(d.DocumentPath(), second);
    EXPECT_EQ(PsIds(second), Range(0, 20));
    // The file left behind keeps what it had saved.
    EXPECT_EQ(PsIds(first), Range(0, 3));
    AddRecords(20, 25);
    ASSERT_TRUE(d.AutoSave()) << ::testing::PrintToString(host.messages);
    doc.reset();
    EXPECT_EQ(PsIds(second), Range(0, 25));
}

// ---------------------------------------------------------------------------
// One save at a time

TEST_F(SaveCommandsTest, NothingElseSavesWhileASaveRuns) {
    CLumbrixDoc& d = Capture(dir.File("capture.lmg"), 4);
    host.loggingState = 5;
    host.pathAnswers = {dir.File("saved.lmg")};
    const std::string raw = CLumbrixDoc::RawDumpPath();
    ASSERT_TRUE(WriteWholeFile(raw, "raw dump bytes"));
    bool inside = false;
    host.duringPathDialog = [&] {
        inside = true;
        EXPECT_TRUE(d.IsSaving());
        // A timer tick, a remote save and the size check while the dialog is
        // open are refused.
        host.loggingState = 3;
        EXPECT_FALSE(d.PeriodicAutoSave());
        EXPECT_FALSE(d.AutoSave());
        EXPECT_FALSE(d.OnSaveLogQuick());
        EXPECT_FALSE(d.SaveLogTo(dir.File("other.lmg")));
        d.SplitLog();
        EXPECT_FALSE(d.OnUpdateSaveLog());
        EXPECT_FALSE(d.OnUpdateSaveLogAs());
        EXPECT_FALSE(d.OnUpdateSaveLogQuick());
        // A copy asked for meanwhile is made when the save ends.
        host.offline = true;
        host.loggingState = 5;
        EXPECT_FALSE(d.SaveLogCopy(dir.File("copy.dmp")));
        EXPECT_FALSE(fs::exists(dir.File("copy.dmp")));
    };
    ASSERT_TRUE(d.OnSaveLogAs()) << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(d.IsSaving());
    EXPECT_EQ(host.Count("Disconnect"), 0);
    EXPECT_EQ(host.Count("AskSaveLogPath"), 1);
    EXPECT_FALSE(fs::exists(dir.File("other.lmg")));
    EXPECT_EQ(ReadWholeFile(dir.File("copy.dmp")), "raw dump bytes");
    EXPECT_EQ(PsIds(dir.File("saved.lmg")), Range(0, 4));
}

// ---------------------------------------------------------------------------
// Split

TEST_F(SaveCommandsTest, SplitOfATemporaryCaptureRenamesItAndListsIt) {
    const std::string temp = dir.File("Lum0001.TMP");
    CLumbrixDoc& d = Capture(temp, 8);
    d.SplitLog();
    const std::string finished = dir.File("Lum0001.lmg");
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(host.calls.front(), "Disconnect '' 0 ");
    EXPECT_EQ(host.calls.back(), "Connect");
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(finished));
    EXPECT_EQ(host.splitPaths, std::vector<std::string>{finished});
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], host.splitPaths);
    EXPECT_EQ(CLumbrixDoc::AutoSaveNotifyText(host.notices[0]), finished + "\n");
    // The capture goes on in a new capture file, never in the finished log.
    ASSERT_NE(d.Container().LogFile(), nullptr);
    EXPECT_NE(d.CapturePath(), "");
    EXPECT_EQ(d.Container().LogPath(), d.CapturePath());
    EXPECT_NE(d.CapturePath(), finished);
    EXPECT_EQ(d.Hub().GetPsDB().GetCount(), 0);
    AddRecords(8, 11);
    doc.reset();
    EXPECT_EQ(PsIds(finished), Range(0, 8));
}

// Two splits of captures without a default log path that took the same
// temporary name: the second split log does not replace the first.
TEST_F(SaveCommandsTest, ASplitNeverReplacesAnEarlierSplitLog) {
    const std::string temp = dir.File("Lum0004.TMP");
    CLumbrixDoc& d = Capture(temp, 3);
    d.SplitLog();
    doc.reset();
    CLumbrixDoc& again = Capture(temp, 5);
    again.SplitLog();
    const std::string second = dir.File("Lum0004_1.lmg");
    EXPECT_EQ(host.splitPaths, (std::vector<std::string>{dir.File("Lum0004.lmg"), second}));
    doc.reset();
    EXPECT_EQ(PsIds(dir.File("Lum0004.lmg")), Range(0, 3));
    EXPECT_EQ(PsIds(second), Range(0, 5));
}

TEST_F(SaveCommandsTest, SplitOfANamedCaptureFinishesItInPlace) {
    const std::string named = dir.File("auto_1.lmg");
    CLumbrixDoc& d = Capture(named, 5);
    host.splitPaths = {"/earlier/one.lmg"};
    d.SplitLog();
    EXPECT_EQ(host.splitPaths, (std::vector<std::string>{"/earlier/one.lmg", named}));
    EXPECT_EQ(CLumbrixDoc::AutoSaveNotifyText(host.notices.at(0)), "/earlier/one.lmg\n" + named + "\n");
    doc.reset();
    EXPECT_EQ(PsIds(named), Range(0, 5));
}

TEST_F(SaveCommandsTest, SplitOfAFileFedConnectionSavesAndListsTheDump) {
    struct Case {
        const char* name;
        std::string current;
        std::string dump;
    };
    const std::string automatic = AutomaticDumpBase() + "_1.dmp";
    const Case cases[] = {
        {"current save name", dir.File("given.dmp"), dir.File("given.dmp")},
        {"automatic dump name", "", automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = RecordingHost();
        CLumbrixDoc& d = Capture(dir.File("file-fed.lmg"), 2);
        host.offline = true;
        host.currentSaveName = c.current;
        d.SplitLog();
        EXPECT_EQ(host.calls.front(), "Disconnect '' 1 " + c.dump);
        EXPECT_EQ(host.splitPaths, (std::vector<std::string>{dir.File("file-fed.lmg"), c.dump}));
        doc.reset();
    }
}

TEST_F(SaveCommandsTest, SplitDoesNothingOutsideAConnectionOrWhenTheDisconnectFails) {
    for (int state : {0, 1, 2, 5, 6, 7, 8}) {
        SCOPED_TRACE(state);
        host = RecordingHost();
        CLumbrixDoc& d = Capture(dir.File("s.lmg"), 1);
        host.loggingState = state;
        d.SplitLog();
        EXPECT_TRUE(host.calls.empty());
        doc.reset();
    }
    host = RecordingHost();
    CLumbrixDoc& d = Capture(dir.File("s2.lmg"), 1);
    host.disconnectResult = false;
    d.SplitLog();
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_TRUE(host.splitPaths.empty());
    EXPECT_EQ(d.CapturePath(), dir.File("s2.lmg"));
}

// A split whose save fails keeps the capture in the document, unsaved, and
// does not start a new one over it.
TEST_F(SaveCommandsTest, SplitWhoseSaveFailsKeepsTheCapture) {
    const std::string capture = dir.File("Lum0003.TMP");
    CLumbrixDoc& d = Capture(capture, 5);
    host.progressOk = false;
    d.SplitLog();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to create progress dialog."});
    EXPECT_EQ(host.Count("Connect"), 0);
    EXPECT_TRUE(host.splitPaths.empty());
    EXPECT_EQ(d.CapturePath(), capture);
    ASSERT_TRUE(d.SaveCaptureSegment()); // the capture holds every record
    EXPECT_EQ(PsIds(capture), Range(0, 5));
}

// The split log cannot be opened again (every descriptor is taken): the
// capture stops with a message naming the file, which holds every record.
TEST_F(SaveCommandsTest, SplitWhoseReopenFailsStopsWithAMessageAndLosesNothing) {
    const std::string temp = dir.File("Lum0002.TMP");
    const std::string finished = dir.File("Lum0002.lmg");
    CLumbrixDoc& d = Capture(temp, 6);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> fillers;
    bool limited = false;
    host.afterInfoBlock = [&](const std::string&) {
        // The log's descriptor is the highest one that may be open: when it
        // is closed for the rename no new one can be had.
        const int logFd = fileno(d.Container().LogFile());
        for (int fd = dup(0); fd >= 0 && fd < logFd; fd = dup(0))
            fillers.push_back(fd);
        for (int& fd : fillers) {
            if (fd > logFd) {
                close(fd);
                fd = -1;
            }
        }
        struct rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(logFd);
        limited = setrlimit(RLIMIT_NOFILE, &low) == 0;
    };
    d.SplitLog();
    setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : fillers) {
        if (fd >= 0)
            close(fd);
    }
    ASSERT_TRUE(limited);
    char expected[512];
    std::snprintf(expected, sizeof expected, CLumbrixDoc::kSplitReopenFailedFormat, finished.c_str());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), expected);
    EXPECT_EQ(host.Count("Connect"), 0);
    EXPECT_TRUE(host.notices.empty());
    EXPECT_EQ(host.splitPaths, std::vector<std::string>{finished});
    EXPECT_EQ(d.Container().LogFile(), nullptr);
    doc.reset();
    EXPECT_TRUE(fs::exists(finished));
    EXPECT_EQ(PsIds(finished), Range(0, 6));
}

// ---------------------------------------------------------------------------
// Full copy

// The copy of a running capture is made while records go on arriving: the
// decoding never stops for it, the copy holds every record stored before it
// began (in the capture's own format, so about its size), it is the user's
// alone, and the capture goes on with every record.
TEST_F(SaveCommandsTest, CopyOfARunningCaptureNeverStopsIntakeAndHoldsEveryRecordBeforeIt) {
    // Records made here carry no target frames: the stored-record form.
    for (const bool frameStored : {false}) {
        SCOPED_TRACE(frameStored);
        host = RecordingHost();
        const std::string capture = dir.File(frameStored ? "Lum0010.TMP" : "Lum0011.TMP");
        const std::string copy = dir.File(frameStored ? "copy-frames.lmg" : "copy-records.lmg");
        const std::string saved = dir.File(frameStored ? "saved-frames.lmg" : "saved-records.lmg");
        // A copy made over an existing file readable by everyone.
        ASSERT_TRUE(WriteWholeFile(copy, "old"));
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        host.loggingMode = 1;
        host.loggingState = 3;
        host.settings.SetLoggingMode(1);
        CLumbrixDoc& d = NewDoc();
        d.Container().host.frameStoredLogs = frameStored;
        ASSERT_TRUE(d.StartCapture(1, capture));
        AddRecords(0, 7);
        int64_t captureSize = 0;
        host.onLiveCopy = [&](LiveLogCopy& job) {
            ASSERT_TRUE(job.TakeSnapshot());
            captureSize = job.Length();
            job.Start();
            AddRecords(7, 12); // the intake goes on while the copy runs
            job.Wait();
        };
        ASSERT_TRUE(d.SaveLogCopy(copy)) << ::testing::PrintToString(host.messages);
        EXPECT_TRUE(host.calls.empty()) << ::testing::PrintToString(host.calls);
        EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
        EXPECT_EQ(d.CapturePath(), capture); // the capture is still the one being written
        EXPECT_EQ(PsIds(copy), Range(0, 7));
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(copy)), captureSize);
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        const std::vector<uint8_t> bytes = FileBytes(copy);
        const size_t at = DatabaseBlock().size();
        ASSERT_GE(bytes.size(), at + 4);
        EXPECT_EQ(ToString({bytes.begin() + at, bytes.begin() + at + 4}), frameStored ? "LDXP" : "LUML");
        d.SetModifiedFlag(true);
        ASSERT_TRUE(d.DoSave(saved, true));
        EXPECT_EQ(PsIds(saved), Range(0, 12));
        doc.reset();
    }
}

// The segment of a copy is closed on the copy's own thread: the thread that
// asked for the copy is never held by it, even while the record lock is
// taken elsewhere (a view reading, the intake storing), and every record
// stored before the copy's thread got the lock is in the copy.
TEST_F(SaveCommandsTest, CopyClosesItsSegmentOnItsOwnThreadWithEveryRecordStoredBefore) {
    CLumbrixDoc& d = StoredRecordCapture(dir.File("Lum0012.TMP"));
    AddRecords(0, 5);
    const std::string copy = dir.File("copy.lmg");
    host.onLiveCopy = [&](LiveLogCopy& job) {
        {
            ALockGuard held(d.RecordLock());
            job.Start();
            // The copy's thread waits for the lock; this one goes on.
            AddRecords(5, 9);
            EXPECT_FALSE(job.Done());
            EXPECT_EQ(job.Length(), 0);
        }
        job.Wait();
        AddRecords(9, 11);
    };
    ASSERT_TRUE(d.SaveLogCopy(copy)) << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(PsIds(copy), Range(0, 9));
    d.SetModifiedFlag(true);
    ASSERT_TRUE(d.DoSave(dir.File("saved.lmg"), true));
    EXPECT_EQ(PsIds(dir.File("saved.lmg")), Range(0, 11));
}

// Four layer-1 records (frames of their own) before each PS record
// numbered from .. to - 1, stored as a capture stores them.
void AddMixedRecords(CLumbrixDoc& d, uint32_t from, uint32_t to, bool modified = true) {
    L1_Trace l1;
    l1.recordType = 5;
    l1.text = "l1";
    for (uint32_t p = from; p < to; ++p) {
        for (uint32_t k = 0; k < 4; ++k) {
            l1.frame = 4 * p + k;
            l1.time = 10000ull * (5 * p + k);
            d.Intake().OnL1Record(l1);
        }
        d.Intake().OnPsRecord(NumberedPs(p));
    }
    if (modified)
        d.SetModifiedFlag(true);
}

// The close of a copy's segment encodes the bulk of its sections before it
// takes the record lock, and adds under the lock what arrived meanwhile: the
// log is byte for byte the one a close made wholly under the lock writes,
// also when lists were emptied in between. More records than one step of
// the encoding takes.
TEST_F(SaveCommandsTest, CopyOfARunningCaptureClosesItsSegmentAsASaveDoes) {
    constexpr uint32_t kBefore = 20000, kMeanwhile = 300, kAfter = 20;
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied);
        auto start = [&](const std::string& path) -> CLumbrixDoc& {
            CLumbrixDoc& d = StoredRecordCapture(path, false);
            AddMixedRecords(d, 0, kBefore);
            return d;
        };
        auto meanwhile = [&](CLumbrixDoc& d) {
            if (emptied)
                d.PsModules().ClearModuleMessages();
            // On the copy's thread: the document is marked modified after.
            AddMixedRecords(d, kBefore, kBefore + kMeanwhile, false);
        };
        auto bytesOf = [](CLumbrixDoc& d, const std::string& path) {
            d.Container().FrameFile().Flush();
            std::fflush(d.Container().LogFile());
            return FileBytes(path);
        };
        // Closed wholly under the lock, as a save closes it.
        const std::string reference = dir.File(emptied ? "Lum0030.TMP" : "Lum0031.TMP");
        CLumbrixDoc& first = start(reference);
        meanwhile(first);
        ASSERT_TRUE(first.SaveCaptureSegment());
        AddMixedRecords(first, kBefore + kMeanwhile, kBefore + kMeanwhile + kAfter);
        const std::vector<uint8_t> expected = bytesOf(first, reference);
        doc.reset();

        const std::string live = dir.File(emptied ? "Lum0032.TMP" : "Lum0033.TMP");
        const std::string copy = dir.File(emptied ? "emptied.lmg" : "copy.lmg");
        CLumbrixDoc& d = start(live);
        int hooked = 0;
        CLumbrixDoc::SetSegmentPreparedHook([&] {
            ++hooked;
            meanwhile(d);
        });
        host.onLiveCopy = [&](LiveLogCopy& job) {
            job.Start();
            job.Wait();
            // After the close: the next segment's.
            AddMixedRecords(d, kBefore + kMeanwhile, kBefore + kMeanwhile + kAfter);
        };
        const bool copied = d.SaveLogCopy(copy);
        CLumbrixDoc::SetSegmentPreparedHook({});
        ASSERT_TRUE(copied) << ::testing::PrintToString(host.messages);
        EXPECT_EQ(hooked, 1);
        d.SetModifiedFlag(true);
        const std::vector<uint8_t> bytes = bytesOf(d, live);
        EXPECT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected) << "the live log differs from the one closed under the lock";
        EXPECT_EQ(PsIds(copy), Range(0, kBefore + kMeanwhile));
        const std::string saved = dir.File(emptied ? "emptied-saved.lmg" : "saved.lmg");
        ASSERT_TRUE(d.DoSave(saved, true)) << ::testing::PrintToString(host.messages);
        EXPECT_EQ(PsIds(saved), Range(0, kBefore + kMeanwhile + kAfter));
        LogReader r;
        ASSERT_TRUE(r.Open(saved)) << r.container.LastError();
        EXPECT_EQ(r.hub.GetL1DB().GetCount(), 4 * int64_t{kBefore + kMeanwhile + kAfter});
        doc.reset();
    }
}

// Records stored by another thread all the while the segment of a copy is
// closed: the copy holds every record up to its close in order, and the
// records after it are in the capture's next segment, so that the capture,
// saved when it ended, holds every record in order.
TEST_F(SaveCommandsTest, RecordsStoredWhileACopyClosesItsSegmentAreAllKept) {
    constexpr uint32_t kBefore = 20000;
    CLumbrixDoc& d = StoredRecordCapture(dir.File("Lum0034.TMP"));
    AddMixedRecords(d, 0, kBefore);
    std::atomic<uint32_t> next{kBefore};
    FeedingThread feeder([&] {
        const uint32_t p = next.load();
        AddMixedRecords(d, p, p + 1, false);
        next.store(p + 1);
    });
    // The close waits until records were stored after the sections were
    // prepared (or a bound passed): the close adds them.
    uint32_t prepared = 0;
    CLumbrixDoc::SetSegmentPreparedHook([&] {
        prepared = next.load();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (next.load() < prepared + 50 && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const std::string copy = dir.File("copy.lmg");
    uint32_t afterCopy = 0;
    host.onLiveCopy = [&](LiveLogCopy& job) {
        job.Start();
        job.Wait();
        afterCopy = next.load();
        while (next.load() < afterCopy + 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const bool copied = d.SaveLogCopy(copy);
    CLumbrixDoc::SetSegmentPreparedHook({});
    feeder.Stop();
    ASSERT_TRUE(copied) << ::testing::PrintToString(host.messages);
    d.SetModifiedFlag(true);
    const uint32_t total = next.load();
    const std::vector<int64_t> inCopy = PsIds(copy);
    ASSERT_GE(inCopy.size(), size_t{prepared} + 50);
    EXPECT_LE(inCopy.size(), size_t{afterCopy});
    EXPECT_EQ(inCopy, Range(0, static_cast<int64_t>(inCopy.size())));
    LogReader r;
    ASSERT_TRUE(r.Open(copy)) << r.container.LastError();
    // The close may come between a PS record and the layer-1 records before
    // the next one.
    const int64_t l1 = r.hub.GetL1DB().GetCount();
    EXPECT_GE(l1, 4 * static_cast<int64_t>(inCopy.size()));
    EXPECT_LE(l1, 4 * static_cast<int64_t>(inCopy.size()) + 4);
    const std::string saved = dir.File("saved.lmg");
    ASSERT_TRUE(d.DoSave(saved, true)) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(PsIds(saved), Range(0, total));
    feeder.Quit();
}

TEST_F(SaveCommandsTest, CopyOntoTheRunningLogIsRefused) {
    const std::string capture = dir.File("running.lmg");
    CLumbrixDoc& d = Capture(capture, 4);
    EXPECT_FALSE(d.SaveLogCopy(dir.File("./running.lmg")));
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Failed to open filename: " + dir.File("./running.lmg") + " to save."});
    EXPECT_TRUE(host.calls.empty());
    d.SetModifiedFlag(true);
    ASSERT_TRUE(d.DoSave(capture, true));
    EXPECT_EQ(PsIds(capture), Range(0, 4));
}

TEST_F(SaveCommandsTest, CopyThatCannotBeWrittenSaysSoAndLeavesNothing) {
    const std::string capture = dir.File("running.lmg");
    CLumbrixDoc& d = Capture(capture, 2);
    EXPECT_FALSE(d.SaveLogCopy(dir.File("no-folder/copy.lmg")));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"Failed to open filename: " + dir.File("no-folder/copy.lmg") + " to save."});
    EXPECT_FALSE(fs::exists(dir.File("no-folder")));
    // The capture goes on whole.
    AddRecords(2, 5);
    ASSERT_TRUE(d.DoSave(capture, true));
    EXPECT_EQ(PsIds(capture), Range(0, 5));
}

// A capture being written is held; once saved, or closed never saved (the
// file then goes), it is not; a reset starts a new held capture and deletes
// the old one.
TEST_F(SaveCommandsTest, ACaptureIsHeldWhileWrittenAndANeverSavedOneGoesWhenItCloses) {
    const std::string capture = dir.File("Lum0004.TMP");
    CLumbrixDoc& d = Capture(capture, 3);
    EXPECT_TRUE(d.HoldsCaptureLock());
    EXPECT_TRUE(IsCaptureFileHeld(capture));
    EXPECT_TRUE(FindOrphanCaptures(dir.Path()).empty());
    doc.reset();
    EXPECT_FALSE(fs::exists(capture));

    const std::string other = dir.File("Lum0005.TMP");
    CLumbrixDoc& reset = Capture(other, 2);
    host.batch = true;
    reset.ResetApplication();
    EXPECT_FALSE(fs::exists(other));
    ASSERT_FALSE(reset.CapturePath().empty());
    EXPECT_TRUE(IsCaptureFileHeld(reset.CapturePath()));
    const std::string next = reset.CapturePath();
    doc.reset();
    EXPECT_FALSE(fs::exists(next));

    const std::string kept = dir.File("Lum0006.TMP");
    const std::string saved = dir.File("kept.lmg");
    CLumbrixDoc& s = Capture(kept, 4);
    ASSERT_TRUE(s.DoSave(saved, true));
    EXPECT_FALSE(s.HoldsCaptureLock());
    EXPECT_FALSE(IsCaptureFileHeld(saved));
    AddRecords(4, 6);
    doc.reset(); // a saved log keeps what came after its save
    EXPECT_EQ(PsIds(saved), Range(0, 6));
}

TEST(CaptureFilesTest, CaptureFileNames) {
    const struct {
        const char* name;
        bool capture;
    } cases[] = {{"Lum0000.TMP", true}, {"LumFFFF.tmp", true}, {"Lum00a1.Tmp", true}, {"Lum000.TMP", false},
                 {"Lum0000.lmg", false}, {"lum0000.TMP", false}, {"Lum00G0.TMP", false}, {"Lum00000.TMP", false},
                 {"XLum0000.TMP", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsCaptureFileName(c.name), c.capture) << c.name;
    EXPECT_TRUE(IsCaptureFilePath("/some/where/Lum0A00.TMP"));
    EXPECT_FALSE(IsCaptureFilePath("/some/Lum0A00.TMP/x.lmg"));
}

// Only capture files with data that nobody holds are left by an ended run.
TEST(CaptureFilesTest, OrphansAreTheUnheldCaptureFilesWithData) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("Lum0001.TMP"), "data"));
    ASSERT_TRUE(WriteWholeFile(dir.File("Lum0002.TMP"), "da"));
    ASSERT_TRUE(WriteWholeFile(dir.File("Lum0003.TMP"), ""));
    ASSERT_TRUE(WriteWholeFile(dir.File("other.lmg"), "d"));
    CaptureFileLock lock;
    ASSERT_TRUE(lock.Acquire(dir.File("Lum0002.TMP")));
    // The same file cannot be taken twice.
    CaptureFileLock second;
    EXPECT_FALSE(second.Acquire(dir.File("Lum0002.TMP")));
    const std::vector<OrphanCapture> found = FindOrphanCaptures(dir.Path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, dir.File("Lum0001.TMP"));
    EXPECT_EQ(found[0].size, 4);
    lock.Release();
    EXPECT_EQ(FindOrphanCaptures(dir.Path()).size(), 2u);
}

TEST_F(SaveCommandsTest, CopyAskedForDuringAMemoryDumpRunsOnceAfterwardsWithTheLastName) {
    CLumbrixDoc& d = Capture(dir.File("running.lmg"), 3);
    host.memoryDump = true;
    EXPECT_FALSE(d.SaveLogCopy(dir.File("first.lmg")));
    EXPECT_FALSE(d.SaveLogCopy(dir.File("last.lmg")));
    EXPECT_TRUE(d.IsCopyPending());
    EXPECT_EQ(d.PendingCopyName(), dir.File("last.lmg"));
    EXPECT_TRUE(host.calls.empty());
    // The dump ends: its message brings the kept name back once.
    host.memoryDump = false;
    ASSERT_TRUE(d.SaveLogCopy(d.PendingCopyName()));
    EXPECT_FALSE(d.IsCopyPending());
    EXPECT_EQ(host.Count("StopProcessing"), 0); // the capture never stops for a copy
    EXPECT_FALSE(fs::exists(dir.File("first.lmg")));
    EXPECT_EQ(PsIds(dir.File("last.lmg")), Range(0, 3));
}

TEST_F(SaveCommandsTest, CopyOfAFileFedConnection) {
    const std::string raw = CLumbrixDoc::RawDumpPath();
    ASSERT_TRUE(WriteWholeFile(raw, "dump"));
    CLumbrixDoc& d = Capture(dir.File("running.lmg"), 1);
    host.offline = true;

    // Connected: the disconnect saves the dump under the name, then the
    // connection starts again.
    ASSERT_TRUE(d.SaveLogCopy(dir.File("a.dmp")));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Disconnect '' 1 " + dir.File("a.dmp"), "Connect"}));
    // Paused: resumed and ended instead.
    host.calls.clear();
    host.loggingState = 3;
    d.SetPaused(true);
    ASSERT_TRUE(d.SaveLogCopy(dir.File("b.dmp")));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ResumeAndDisconnect", "Connect"}));
    EXPECT_FALSE(d.IsPaused());
    // A failed disconnect ends the copy.
    host.calls.clear();
    host.loggingState = 3;
    host.disconnectResult = false;
    EXPECT_FALSE(d.SaveLogCopy(dir.File("c.dmp")));
    EXPECT_EQ(host.Count("Connect"), 0);

    // Not connected: the raw dump is copied by the copy job while the
    // thread that asked goes on.
    host.loggingState = 5;
    {
        std::atomic<bool> answered{false};
        CopyHeldUntil held(answered);
        int jobs = 0;
        host.onLiveCopy = [&](LiveLogCopy& job) {
            ++jobs;
            job.Start();
            EXPECT_FALSE(job.Done());
            answered = true;
            job.Wait();
        };
        ASSERT_TRUE(d.SaveLogCopy(dir.File("d.dmp")));
        EXPECT_EQ(jobs, 1);
        host.onLiveCopy = nullptr;
    }
    EXPECT_EQ(ReadWholeFile(dir.File("d.dmp")), "dump");
    // A copy that fails is reported.
    EXPECT_FALSE(d.SaveLogCopy(dir.File("gone/e.dmp")));
    EXPECT_EQ(host.messages.back(), "Failed to save as " + dir.File("gone/e.dmp") + ".");
}

TEST(SaveCommandTexts, RawDumpPathAndNoticeText) {
    EXPECT_EQ(CLumbrixDoc::RawDumpPath(), AutomaticDumpBase() + ".dmp");
    EXPECT_EQ(fs::path(CLumbrixDoc::RawDumpPath()).filename(), "Lumbrix_Raw.dmp");
    EXPECT_EQ(CLumbrixDoc::AutoSaveNotifyText({}), "");
    EXPECT_EQ(CLumbrixDoc::AutoSaveNotifyText({"/a.lmg", "/b.dmp"}), "/a.lmg\n/b.dmp\n");
}

} // namespace

namespace {
std::string ReadFileText(const std::string& path) {
    return ReadWholeFile(path);
}
} // namespace

// A copy is written beside its target and takes the target's name only when
// whole: a failed copy over a file the user already had leaves that file.
TEST(LiveLogCopyTarget, AFailedCopyKeepsWhatStoodThereAndAWholeOneReplacesIt) {
    char folderTemplate[] = "/tmp/livecopy.XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string target = folder + "/saved.lmg";
    const std::string source = folder + "/capture.tmp";
    std::ofstream(source, std::ios::binary) << "new bytes of the capture";
    struct Case {
        const char* what;
        bool readable; // a regular source; else a pipe, which pread refuses
        bool ok;
        std::string expected;
    };
    for (const Case& c : {Case{"a read fails", false, false, "the user's old log"},
                          Case{"the copy is whole", true, true, "new bytes of the capture"}}) {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "the user's old log";
        int fds[2] = {-1, -1};
        int sourceFd = -1;
        if (c.readable) {
            sourceFd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        } else {
            ASSERT_EQ(::pipe(fds), 0);
            sourceFd = fds[0];
        }
        ASSERT_GE(sourceFd, 0);
        LiveLogCopy copy(target, [&](LiveCopySnapshot& s, std::vector<std::string>&) {
            s.sourceFd = sourceFd;
            s.length = 24;
            return true;
        });
        EXPECT_EQ(copy.Run(), c.ok) << c.what << ": " << copy.Error();
        EXPECT_EQ(ReadFileText(target), c.expected) << c.what;
        if (fds[1] >= 0)
            ::close(fds[1]);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        if (c.ok)
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Nothing half-written is left beside it.
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, 2u) << c.what;
    }
    std::filesystem::remove_all(folder);
}

TEST(LiveLogCopyTarget, ADeviceIsNeverATarget) {
    struct stat before {};
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    LiveLogCopy copy("/dev/null", [](LiveCopySnapshot& s, std::vector<std::string>&) {
        s.sourceFd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        s.length = 16;
        return true;
    });
    EXPECT_FALSE(copy.Run());
    EXPECT_EQ(copy.Error(), "Failed to open filename: /dev/null to save.");
    struct stat after {};
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
}

// A copy of many write-behind windows (its pages sent to the disk and
// dropped from the cache as it goes) is the source byte for byte, the map's
// bytes put back at their place, whether the length ends inside a window or
// on a chunk's edge.
TEST(LiveLogCopyTarget, ACopyOfManyWindowsIsTheSourceWithTheMapPutBack) {
    char folderTemplate[] = "/tmp/livecopy.XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string source = folder + "/capture.tmp";
    std::string bytes(static_cast<size_t>(37 << 20) + 4321, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    std::ofstream(source, std::ios::binary) << bytes;
    for (const int64_t length : {int64_t{static_cast<int64_t>(bytes.size())}, int64_t{32 << 20}}) {
        const std::string target = folder + "/saved.lmg";
        const int64_t mapPosition = length - 1000;
        const std::vector<uint8_t> map(100, 0xA5);
        LiveLogCopy copy(target, [&](LiveCopySnapshot& s, std::vector<std::string>&) {
            s.sourceFd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            s.length = length;
            s.mapPosition = mapPosition;
            s.mapBytes = map;
            return s.sourceFd >= 0;
        });
        ASSERT_TRUE(copy.Run()) << copy.Error();
        std::string expected = bytes.substr(0, static_cast<size_t>(length));
        expected.replace(static_cast<size_t>(mapPosition), map.size(), std::string(map.size(), '\xA5'));
        EXPECT_TRUE(ReadFileText(target) == expected) << length;
        EXPECT_EQ(copy.Copied(), length);
    }
    std::filesystem::remove_all(folder);
}
