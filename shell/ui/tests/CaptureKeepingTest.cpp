// Keeping a capture, on the main window as the program builds it (the
// application, the Qt shell, the real document and stores) connected to the
// simulated target on a pseudo-terminal: Save Log As from the File menu after
// a capture and during one, a second connection after a disconnect, the
// capture file of a capture never saved, and a capture left by a run that
// ended without closing it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTableWidget>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "ASMTraceDB.h"
#include "CChildFrame.h"
#include "CDlgAutoSaveNotify.h"
#include "CFindResultDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPSChildFrame.h"
#include "CProgressDlg.h"
#include "CRecoverCapturesDlg.h"
#include "CTraceListView.h"
#include "CaptureFiles.h"
#include "CaptureSideFiles.h"
#include "CommonHelpers.h"
#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DocViewWindow.h"
#include "FakeControlChooser.h"
#include "FindResultMap.h"
#include "LiveLogCopy.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameClose.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "PsTraceSource.h"
#include "QtShell.h"
#include "PeerTransport.h"
#include "QtTestEnvironment.h"
#include "RemoteControl.h"
#include "SerialPorts.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "ThreadHandOver.h"
#include "TraceListCore.h"
#include "TraceViewAdapters.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 120000; // bound of every wait for the stream

// What a log holds when a document opens it as the tools do.
struct Held {
    int64_t l1 = 0, ps = 0, bufferFull = 0, sys = 0;
};
Held OpenedCounts(const std::string& path) {
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    Held held;
    if (!doc.OnOpenDocument(path))
        return {-1, -1, -1, -1};
    held.l1 = doc.Hub().GetL1DB().GetCount();
    held.ps = doc.Hub().GetPsDB().GetCount();
    held.sys = doc.Hub().GetSysDB().GetCount();
    for (int64_t i = 0; i < held.ps; ++i) {
        PS_Trc_Prim r;
        if (doc.Hub().GetPsDB().GetRecord(i, r, false) && r.text.find("processing buffer full") != std::string::npos)
            ++held.bufferFull;
    }
    return held;
}

// The records of the bus-monitor file saved beside the log at logPath, as
// the Bus Monitor Trace opens it (-1 when it cannot be opened).
int64_t SavedBusMonitorRecords(const std::string& logPath) {
    ACriticalSection lock;
    ASMTraceDB store;
    store.SetCriticalSection(&lock);
    CaptureSideFiles files;
    files.SetBusMonitorStore(&store, &lock);
    return files.OpenBusMonitorFile(SavedLogNameBase(logPath) + "_bm.bin") ? store.GetCount() : -1;
}

class CaptureKeepingTest : public testing::Test {
protected:
    // The database of the program and of the target (the fixtures of
    // bus-monitor records take the one that declares the bus monitor).
    const char* database = LUMBRIX_SAMPLE_DB;
    uint32_t busMonitorEvery = 0;
    double bytesPerSecond = 1.5e6; // 0: as fast as the port takes it
    uint64_t frames = 0;           // 0: until stopped

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(database, targetDb, &error)) << error;
        SimTargetOptions options;
        options.bytesPerSecond = bytesPerSecond;
        options.frames = frames;
        options.sysEvery = 40;
        options.busMonitorEvery = busMonitorEvery;
        target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
        slave = target->OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target->Start());
        NewWindow();
    }
    void TearDown() override {
        shell.reset();
        app.reset();
    }
    // The main window as the program builds it, set to capture from the
    // simulated target.
    void NewWindow() {
        shell.reset();
        app = std::make_unique<CLumbrixApp>();
        shell = std::make_unique<QtShell>(*app);
        shell->SetUnattended(true);
        app->SetWindows(shell.get());
        ASSERT_TRUE(shell->CreateMainFrame());
        shell->MainFrame()->resize(1300, 900);
        shell->MainFrame()->show();
        RegData& s = app->m_settings;
        s.databasePath = database;
        s.comPort = DeviceToComPort(slave);
        s.gpsComPort = -1;
        s.connMode = kConnOnePort;
        s.baudRate = 921600;
        s.flowControl = 1;
        s.relayConnectNotify = 0;
    }
    CLumbrixDoc& Doc() { return *app->CurrentDocument(); }
    // Runs the event loop until done holds (false when the stream never
    // brought it about).
    static bool PumpUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kBoundMs)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }
    void Connect() {
        app->OnConnect();
        ASSERT_EQ(app->m_loggingState.State(), LiveState::Connected)
            << testing::PrintToString(shell->MessagesShown());
    }
    void StartCapture(int64_t records) {
        app->ChooseMode(1);
        ASSERT_NE(app->CurrentDocument(), nullptr);
        Connect();
        ASSERT_TRUE(PumpUntil([&] { return Doc().Hub().GetRecordCount() >= records; }));
    }
    QAction* Action(int id) {
        shell->UpdateCommands();
        return shell->MainFrame()->Menus().Action(id);
    }
    // The file dialogs answer with path; the recovery dialog as choose says.
    void AnswerDialogs(const std::string& path, std::function<void(CRecoverCapturesDlg&)> choose = {}) {
        chooser.dialogAnswer = [path, choose](QDialog& dialog) {
            if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
                files->show();
                files->setDirectory(QString::fromStdString(fs::path(path).parent_path().string()));
                files->selectFile(QString::fromStdString(fs::path(path).filename().string()));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* recover = dynamic_cast<CRecoverCapturesDlg*>(&dialog)) {
                if (choose)
                    choose(*recover);
                recover->accept();
            } else if (auto* results = dynamic_cast<CFindResultDlg*>(&dialog)) {
                results->show(); // every result window offered, checked
                results->accept();
            } else {
                dialog.reject();
            }
        };
    }

    // The "Saving ..." progress window is up.
    bool SavingProgressUp() {
        for (CProgressDlg* progress : shell->MainFrame()->findChildren<CProgressDlg*>()) {
            if (progress->isVisible() && progress->windowTitle().startsWith(QStringLiteral("Saving")))
                return true;
        }
        return false;
    }
    // Until the hook is removed, each chunk of a copy is held (on the copy's
    // thread) until served grew, or for at most 30 s; chunks counts them and
    // answered those that saw served grow.
    static void HoldEachChunkUntilServed(std::atomic<int>& served, std::atomic<int>& chunks,
                                         std::atomic<int>& answered) {
        LiveLogCopy::SetChunkHook([&served, &chunks, &answered] {
            ++chunks;
            const int before = served.load();
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (served.load() == before && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (served.load() != before)
                ++answered;
        });
    }

    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    std::unique_ptr<CLumbrixApp> app;
    std::unique_ptr<QtShell> shell;
    FakeControlChooser chooser;
    TempDir dir;
};

// The save commands are there whenever the document has records, connected
// or not; Save Log As after a capture writes a log that reopens with every
// record.
TEST_F(CaptureKeepingTest, SaveLogAsFromTheMenuAfterACaptureKeepsEveryRecord) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    for (int id : {kCmdSaveLog, kCmdSaveLogAs, kCmdSaveLogAsQuick, kCmdSaveLogAndFind})
        EXPECT_TRUE(Action(id)->isEnabled()) << "connected " << id;
    ASSERT_TRUE(app->Disconnect("", false, ""));
    for (int id : {kCmdSaveLog, kCmdSaveLogAs, kCmdSaveLogAsQuick, kCmdSaveLogAndFind})
        EXPECT_TRUE(Action(id)->isEnabled()) << "disconnected " << id;
    const int64_t l1 = Doc().Hub().GetL1DB().GetCount();
    const int64_t ps = Doc().Hub().GetPsDB().GetCount();
    const std::string capture = Doc().CapturePath();
    const std::string saved = dir.File("after.lmg");
    AnswerDialogs(saved);
    Action(kCmdSaveLogAs)->trigger();
    ASSERT_TRUE(fs::exists(saved)) << testing::PrintToString(shell->MessagesShown());
    EXPECT_FALSE(fs::exists(capture)); // the capture became the saved log
    EXPECT_FALSE(Action(kCmdSaveLog)->isEnabled()); // nothing new since the save
    const Held held = OpenedCounts(saved);
    EXPECT_EQ(held.l1, l1);
    EXPECT_EQ(held.ps, ps);
    EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Save Log As after a capture, to a folder on another file system (/dev/shm
// where that is one): the capture file cannot be renamed there and is copied
// by a job of its own under the "Saving ..." progress window while the
// window serves posts (each chunk of the copy waits for one); the saved log
// reopens with every record, the capture file is gone, and a second
// connection goes on logging into the saved log.
TEST_F(CaptureKeepingTest, SaveLogAsToAnotherFileSystemCopiesWhileTheWindowAnswers) {
    struct stat here {
    }, shm{};
    if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system";
    char folder[] = "/dev/shm/lumbrix-keep-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    struct Removed {
        std::string path;
        ~Removed() { fs::remove_all(path); }
    } removed{folder};
    ASSERT_NO_FATAL_FAILURE(StartCapture(20000));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    shell->MainFrame()->findChild<QCheckBox*>(QStringLiteral("ClearWhenConnect"))->setChecked(false);
    const int64_t l1 = Doc().Hub().GetL1DB().GetCount();
    const int64_t ps = Doc().Hub().GetPsDB().GetCount();
    const std::string capture = Doc().CapturePath();
    const std::string saved = std::string(folder) + "/moved.lmg";

    // A peer of the window posts a no-op every 5 ms; those served while the
    // progress window is up are counted.
    std::atomic<bool> posting{true};
    std::atomic<int> servedWhileCopying{0};
    QObject receiver;
    std::thread poster([this, &posting, &receiver, &servedWhileCopying] {
        for (; posting.load(); std::this_thread::sleep_for(std::chrono::milliseconds(5)))
            QMetaObject::invokeMethod(&receiver, HandedOver([this, &servedWhileCopying] {
                                          servedWhileCopying += SavingProgressUp() ? 1 : 0;
                                      }),
                                      Qt::QueuedConnection);
    });
    std::atomic<int> chunks{0}, chunksAnswered{0};
    HoldEachChunkUntilServed(servedWhileCopying, chunks, chunksAnswered);
    AnswerDialogs(saved);
    Action(kCmdSaveLogAs)->trigger();
    LiveLogCopy::SetChunkHook({});
    posting = false;
    poster.join();
    QApplication::processEvents(); // the last posts, before receiver goes

    ASSERT_TRUE(fs::exists(saved)) << testing::PrintToString(shell->MessagesShown());
    EXPECT_GT(chunks.load(), 0) << "the save made no copy";
    EXPECT_EQ(chunksAnswered.load(), chunks.load()) << "chunks the window served no post before";
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_EQ(Doc().CapturePath(), "");
    EXPECT_EQ(Doc().GetLogPath(), saved);
    const Held held = OpenedCounts(saved);
    EXPECT_EQ(held.l1, l1);
    EXPECT_EQ(held.ps, ps);
    EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The next connection logs into the saved log, which keeps both.
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(PumpUntil([&] { return Doc().Hub().GetRecordCount() >= l1 + ps + 3000; }));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    const int64_t l1All = Doc().Hub().GetL1DB().GetCount();
    const int64_t psAll = Doc().Hub().GetPsDB().GetCount();
    ASSERT_TRUE(Action(kCmdSaveLog)->isEnabled());
    Action(kCmdSaveLog)->trigger();
    const Held whole = OpenedCounts(saved);
    EXPECT_EQ(whole.l1, l1All);
    EXPECT_EQ(whole.ps, psAll);
}

// Save Log As from the menu while the target goes on sending: the copy is
// made beside the running capture off the user-interface thread. The window
// keeps answering (calls posted to it every 10 ms are served while the copy
// runs), the copy reopens with every record stored before the
// command (those of an earlier connection included), holds no "processing
// buffer full" record, is the user's alone and its size per record is the
// saved capture's; the capture goes on and keeps every record.
TEST_F(CaptureKeepingTest, SaveLogAsFromTheMenuDuringACaptureKeepsEveryRecordAndTheWindowAnswers) {
    // Records of an earlier connection stay ("Clear when Connect" off): the
    // copy carries them too.
    ASSERT_NO_FATAL_FAILURE(StartCapture(20000));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    shell->MainFrame()->findChild<QCheckBox*>(QStringLiteral("ClearWhenConnect"))->setChecked(false);
    const int64_t earlier = Doc().Hub().GetRecordCount();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(PumpUntil([&] { return Doc().Hub().GetRecordCount() >= earlier + 3000; }));
    ASSERT_TRUE(Action(kCmdSaveLogAs)->isEnabled());

    // A poster thread plays a peer of the window: a no-op every 10 ms, each
    // stamped; the window notes how long each waited.
    using Clock = std::chrono::steady_clock;
    struct Served {
        Clock::time_point posted, ran;
        bool copying = false;
    };
    std::vector<Served> served;
    auto copying = [this] { return SavingProgressUp(); };
    std::atomic<bool> posting{true};
    std::atomic<int> servedWhileCopying{0};
    QObject receiver;
    std::thread poster([&] {
        while (posting.load()) {
            const Clock::time_point posted = Clock::now();
            // Carried by Qt's queue: the sanitizer is told of the hand-over.
            QMetaObject::invokeMethod(
                &receiver, HandedOver([&served, &copying, &servedWhileCopying, posted] {
                    served.push_back({posted, Clock::now(), copying()});
                    if (served.back().copying)
                        ++servedWhileCopying;
                }),
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const int64_t stored = Doc().Hub().GetRecordCount();
    const int64_t storedL1 = Doc().Hub().GetL1DB().GetCount();
    const int64_t storedPs = Doc().Hub().GetPsDB().GetCount();
    const std::string capture = Doc().CapturePath();
    const std::string copy = dir.File("during.lmg");
    AnswerDialogs(copy);
    // Before each chunk the copy is held (on its own thread) until the
    // window has served one more post with its progress window up, or for at
    // most 30 s: the window goes round its loop between every two chunks of
    // the copy, from the first to the last. A window held for the copy, or
    // for any stretch of it, serves none there and the checks below fail.
    std::atomic<int> chunks{0}, chunksAnswered{0};
    HoldEachChunkUntilServed(servedWhileCopying, chunks, chunksAnswered);
    Action(kCmdSaveLogAs)->trigger();
    LiveLogCopy::SetChunkHook({});
    ASSERT_TRUE(PumpUntil([&] { return Doc().Hub().GetRecordCount() >= stored + 3000; }));
    posting = false;
    poster.join();
    QApplication::processEvents(); // the last posts, before receiver goes

    ASSERT_TRUE(fs::exists(copy)) << testing::PrintToString(shell->MessagesShown());
    EXPECT_EQ(Doc().CapturePath(), capture); // the capture goes on in its file
    EXPECT_EQ(app->m_loggingState.State(), LiveState::Connected);
    // The window served posts while the copy was running: the copy never
    // holds the user-interface thread for its whole length. (How long a
    // post waits is measured by bench_save_while_capturing, not here.)
    const auto first = std::find_if(served.begin(), served.end(), [](const Served& s) { return s.copying; });
    ASSERT_NE(first, served.end()) << "no post was served while the copy's progress window was up";
    EXPECT_GT(chunks.load(), 0);
    EXPECT_EQ(chunksAnswered.load(), chunks.load()) << "chunks the window served no post before";
    // The longest wait of a post served while the copy ran, and of one
    // served before it (the machine's own delays), for the log: the bound of
    // 100 ms is the benchmark's ui_waits_over_100ms.
    Clock::duration longestDuring{}, longestBefore{};
    for (auto s = served.begin(); s != served.end(); ++s) {
        Clock::duration& longest = s->copying ? longestDuring : longestBefore;
        if (s->copying || s < first)
            longest = std::max(longest, s->ran - s->posted);
    }
    auto ms = [](Clock::duration d) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    RecordProperty("longest_post_wait_during_copy_ms", ms(longestDuring));
    RecordProperty("longest_post_wait_before_copy_ms", ms(longestBefore));

    const Held held = OpenedCounts(copy);
    EXPECT_GE(held.l1, storedL1);
    EXPECT_GE(held.ps, storedPs);
    EXPECT_EQ(held.bufferFull, 0);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The whole capture, saved after it ended, keeps every record, and the
    // copy's bytes per record are the saved log's.
    ASSERT_TRUE(app->Disconnect("", false, ""));
    const int64_t l1 = Doc().Hub().GetL1DB().GetCount();
    const int64_t psAll = Doc().Hub().GetPsDB().GetCount();
    const std::string saved = dir.File("whole.lmg");
    AnswerDialogs(saved);
    Action(kCmdSaveLogAs)->trigger();
    const Held whole = OpenedCounts(saved);
    EXPECT_EQ(whole.l1, l1);
    EXPECT_EQ(whole.ps, psAll);
    EXPECT_EQ(whole.bufferFull, 0);
    const double copyPerRecord = static_cast<double>(fs::file_size(copy)) / static_cast<double>(held.l1 + held.ps);
    const double savedPerRecord = static_cast<double>(fs::file_size(saved)) / static_cast<double>(whole.l1 + whole.ps);
    EXPECT_NEAR(copyPerRecord / savedPerRecord, 1.0, 0.1) << copyPerRecord << " " << savedPerRecord;
}

// A second connection after a disconnect: the layer-1 and PS views show the
// records of the new capture, with "Clear when Connect" on (the document
// starts over) and off (the rows go on growing).
TEST_F(CaptureKeepingTest, ViewsFollowTheCaptureOfASecondConnection) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(2000));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    LumbrixDocViews* views = shell->CurrentDocViews();
    ASSERT_NE(views, nullptr);
    auto rows = [&](bool l1) {
        DocViewWindow* view = l1 ? views->L1View(LumbrixDocViews::kL1TraceKey)
                                 : views->PSView(LumbrixDocViews::kPsIntegratedKey);
        return view ? view->RowCount() : -1;
    };
    // Clear when Connect (on by default): a new capture file, the old one
    // gone, the views empty and then filled by the new capture.
    const int64_t before = Doc().Hub().GetRecordCount();
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_LT(Doc().Hub().GetRecordCount(), before); // the document started over
    ASSERT_TRUE(PumpUntil([&] { return rows(true) >= 500 && rows(false) >= 100; }))
        << rows(true) << " " << rows(false);
    EXPECT_LE(rows(true), Doc().Hub().GetL1DB().GetCount());
    ASSERT_TRUE(app->Disconnect("", false, ""));
    // Without clearing: the rows go on from where they were.
    shell->MainFrame()->findChild<QCheckBox*>(QStringLiteral("ClearWhenConnect"))->setChecked(false);
    const int64_t l1Rows = rows(true), psRows = rows(false);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(PumpUntil([&] { return rows(true) >= l1Rows + 500 && rows(false) >= psRows + 100; }))
        << rows(true) << " " << rows(false);
    ASSERT_TRUE(app->Disconnect("", false, ""));
}

// Every view of the document, after a disconnect and a second connection
// with "Clear when Connect" on, shows the new capture as soon as Connect
// is done: none of them keeps a row of the capture that went (the old
// capture was several times longer than the new one can be by then), and
// each then fills with the new records. The main window's title is the
// first capture's.
TEST_F(CaptureKeepingTest, EveryViewKindFollowsANewCaptureAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(20000));
    const QString title = shell->MainFrame()->windowTitle();
    ASSERT_TRUE(PumpUntil([&] { return Doc().Hub().GetSysDB().GetCount() >= 200; }));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    LumbrixDocViews* views = shell->CurrentDocViews();
    ASSERT_NE(views, nullptr);

    // Each view with its key, kind and the store its rows show.
    struct Shown {
        std::string name;
        DocViewWindow* view;
        std::function<int64_t()> records;
    };
    std::vector<Shown> shown;
    LoggingDB& hub = Doc().Hub();
    for (const auto& [key, entry] : Doc().ViewStates().Entries()) {
        if (key == LumbrixDocViews::kSysTraceKey)
            shown.push_back({"system trace", views->TraceView(key), [&hub] { return hub.GetSysDB().GetCount(); }});
        else if (key == LumbrixDocViews::kInfoKey)
            shown.push_back({"information", views->TraceView(key), [&hub] { return hub.GetInfoDB().GetCount(); }});
        else
            shown.push_back({"L1 " + std::to_string(key), views->L1View(key),
                             [&hub] { return hub.GetL1DB().GetCount(); }});
    }
    for (const auto& [key, entry] : Doc().PsModules().Entries())
        shown.push_back({"PS " + std::to_string(key), views->PSView(key), [&hub] { return hub.GetPsDB().GetCount(); }});
    // (A view that shows none of the capture's records, such as TracePeer's
    // air messages, has nothing to keep.)
    std::erase_if(shown, [](const Shown& s) { return s.view == nullptr || s.view->RowCount() == 0; });
    std::set<std::string> kinds;
    for (const Shown& s : shown)
        kinds.insert(s.name.substr(0, s.name.find(' ')));
    EXPECT_EQ(kinds, (std::set<std::string>{"L1", "PS", "information", "system"}));

    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const Shown& s : shown)
        EXPECT_LE(s.view->RowCount(), s.records()) << s.name << ": rows of the capture that went";
    // The main window is titled as for the first capture (no database path).
    EXPECT_EQ(shell->MainFrame()->windowTitle().toStdString(), title.toStdString());
    // Then they fill with the new capture.
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(shown.begin(), shown.end(), [](const Shown& s) { return s.view->RowCount() > 0; });
    }));
    for (const Shown& s : shown)
        EXPECT_LE(s.view->RowCount(), s.records()) << s.name;
    ASSERT_TRUE(app->Disconnect("", false, ""));
}

// The remote save (WM_COPYDATA 1 on the main window's socket) during a
// capture is answered when the copy is written, with its result: the
// log it names is complete then.
TEST_F(CaptureKeepingTest, RemoteSaveAnswersWithItsResultOnceTheCopyIsWritten) {
    UiMessagePump pump; // the main window takes posted messages as the program does
    ASSERT_NO_FATAL_FAILURE(StartCapture(5000));
    const std::string saved = dir.File("remote.lmg");
    const std::vector<uint8_t> name(saved.begin(), saved.end());
    std::atomic<bool> done{false};
    bool answered = false;
    uint32_t result = 0;
    std::thread peer([&] {
        answered = SendPeerRecord("LumbrixClassName", kRemoteSaveLog, name, kBoundMs, &result);
        done = true;
    });
    const bool finished = PumpUntil([&] { return done.load(); });
    peer.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, 1u);
    const Held held = OpenedCounts(saved);
    // Every record counted before the save (layer 1, PS and system, as the
    // capture's wait counted them) is in the copy.
    EXPECT_GE(held.l1 + held.ps + held.sys, 5000) << "the copy is complete when the answer comes";
    ASSERT_TRUE(app->Disconnect("", false, ""));
}

// Quitting without saving a capture leaves no capture file; nobody holds a
// capture any more.
TEST_F(CaptureKeepingTest, QuittingWithoutSavingLeavesNoCaptureFile) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(1000));
    const std::string capture = Doc().CapturePath();
    ASSERT_TRUE(fs::exists(capture));
    EXPECT_TRUE(IsCaptureFileHeld(capture));
    shell->Closer()->SetNoSaveQuestion(true); // "No" to saving the logged messages
    shell->MainFrame()->close();
    shell.reset();
    app.reset();
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_TRUE(FindOrphanCaptures(CaptureFolder()).empty());
}

// A capture left by a run that ended without closing it (its file as a kill
// leaves it) is offered at the next start, opened with the records the
// tools recover from it and saved under the name given.
TEST_F(CaptureKeepingTest, ACaptureLeftByAnEndedRunIsOfferedAndOpenedWithItsRecords) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    ASSERT_TRUE(Doc().WriteCheckpoint());
    const std::string left = (fs::path(CaptureFolder()) / "Lum0F00.TMP").string();
    fs::copy_file(Doc().CapturePath(), left);
    const std::string probe = dir.File("probe.lmg");
    fs::copy_file(left, probe);
    const Held recovered = OpenedCounts(probe);
    ASSERT_GT(recovered.l1, 0);
    ASSERT_TRUE(app->Disconnect("", false, ""));
    shell->Closer()->SetNoSaveQuestion(true);
    shell->MainFrame()->close();

    // The next start.
    ASSERT_NO_FATAL_FAILURE(NewWindow());
    ASSERT_EQ(FindOrphanCaptures(CaptureFolder()).size(), 1u);
    const std::string saved = dir.File("recovered.lmg");
    int offered = 0;
    AnswerDialogs(saved, [&](CRecoverCapturesDlg& d) {
        offered = d.Table()->rowCount();
        d.show();
        d.grab().save(QStringLiteral("recover_captures.png"), "PNG"); // to look at
    });
    app->InitInstance({"lumbrix"});
    EXPECT_EQ(offered, 1);
    ASSERT_NE(app->CurrentDocument(), nullptr) << testing::PrintToString(shell->MessagesShown());
    EXPECT_EQ(Doc().Hub().GetL1DB().GetCount(), recovered.l1);
    EXPECT_EQ(Doc().Hub().GetPsDB().GetCount(), recovered.ps);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(FindOrphanCaptures(CaptureFolder()).empty());
    shell.reset();
    app.reset();
    const Held kept = OpenedCounts(saved);
    EXPECT_EQ(kept.l1, recovered.l1);
    EXPECT_EQ(kept.ps, recovered.ps);
}

// Save Log & Find during a capture: the copy made beside the running capture
// keeps the find result chosen in the dialog, and opens with its result
// window again.
TEST_F(CaptureKeepingTest, SaveLogAndFindDuringACaptureKeepsTheFindResults) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    CChildFrame* frame = shell->RegisteredFrame("PS -1");
    ASSERT_NE(frame, nullptr);
    auto* adapter = dynamic_cast<TraceViewAdapter*>(frame->widget());
    ASSERT_NE(adapter, nullptr);
    auto* ps = dynamic_cast<CPSChildFrame*>(adapter->InnerView());
    ASSERT_NE(ps, nullptr);
    adapter->List()->Refresh(false);
    ps->SetTextSearch("MSG_ID", false, 1, PsTraceSource::kAllFindOptions);
    ASSERT_TRUE(ps->FindAll(0, 999));
    // The search reports through the program's message queue.
    ASSERT_TRUE(PumpUntil([&] {
        MessageQueue::Main().Pump();
        return !adapter->List()->Core().IsFindAllRunning();
    }));
    LumbrixDocViews* views = shell->CurrentDocViews();
    const std::vector<LumbrixDocViews::FindResultWindow> windows = views->FindResultWindows();
    ASSERT_EQ(windows.size(), 1u);
    const std::vector<uint32_t> found = views->FindResultRecords(windows[0].key);
    ASSERT_FALSE(found.empty());

    const std::string copy = dir.File("found.lmg");
    AnswerDialogs(copy);
    Action(kCmdSaveLogAndFind)->trigger();
    ASSERT_TRUE(fs::exists(copy)) << testing::PrintToString(shell->MessagesShown());
    EXPECT_EQ(app->m_loggingState.State(), LiveState::Connected);
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc opened(host);
    ASSERT_TRUE(opened.OnOpenDocument(copy));
    const std::vector<FindResultEntry> kept = opened.FindResults().Entries();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].key, windows[0].key);
    EXPECT_EQ(kept[0].title, windows[0].title);
    EXPECT_EQ(kept[0].records, found);
    ASSERT_TRUE(app->Disconnect("", false, ""));
}

// Save Log As during a capture (the capture goes on in its file), records
// after it, then the run ends without closing the capture (its file as a kill
// leaves it): the next start recovers it, and every view shows every record
// the file holds, those after the save included.
TEST_F(CaptureKeepingTest, ACaptureLeftAfterASaveComesBackWholeInEveryView) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    const std::string copy = dir.File("during.lmg");
    AnswerDialogs(copy);
    Action(kCmdSaveLogAs)->trigger();
    ASSERT_TRUE(fs::exists(copy)) << testing::PrintToString(shell->MessagesShown());
    const int64_t psAtSave = Doc().Hub().GetPsDB().GetCount();
    const int64_t sysAtSave = Doc().Hub().GetSysDB().GetCount();
    ASSERT_TRUE(PumpUntil([&] {
        return Doc().Hub().GetPsDB().GetCount() >= psAtSave + 2000 && Doc().Hub().GetSysDB().GetCount() > sysAtSave;
    }));
    ASSERT_TRUE(Doc().WriteCheckpoint());
    const std::string left = (fs::path(CaptureFolder()) / "Lum0F01.TMP").string();
    fs::copy_file(Doc().CapturePath(), left);
    const std::string probe = dir.File("probe.lmg");
    fs::copy_file(left, probe);
    const Held recovered = OpenedCounts(probe);
    ASSERT_GT(recovered.ps, psAtSave);
    ASSERT_GT(recovered.sys, sysAtSave);
    ASSERT_TRUE(app->Disconnect("", false, ""));
    shell->Closer()->SetNoSaveQuestion(true);
    shell->MainFrame()->close();

    ASSERT_NO_FATAL_FAILURE(NewWindow());
    AnswerDialogs(dir.File("recovered.lmg"));
    app->InitInstance({"lumbrix"});
    ASSERT_NE(app->CurrentDocument(), nullptr) << testing::PrintToString(shell->MessagesShown());
    ASSERT_EQ(Doc().Hub().GetPsDB().GetCount(), recovered.ps);
    LumbrixDocViews* views = shell->CurrentDocViews();
    ASSERT_NE(views, nullptr);
    struct Shown {
        const char* name;
        DocViewWindow* view;
        int64_t records;
    };
    const Shown shown[] = {
        {"layer-1 trace", views->L1View(LumbrixDocViews::kL1TraceKey), recovered.l1},
        {"PS integrated", views->PSView(LumbrixDocViews::kPsIntegratedKey), recovered.ps},
        {"system trace", views->TraceView(LumbrixDocViews::kSysTraceKey), recovered.sys},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.view, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return s.view->RowCount() >= s.records; }))
            << s.view->RowCount() << " rows of " << s.records;
        EXPECT_EQ(s.view->RowCount(), s.records);
    }
}

// The size check splits a capture without a default log path twice (its
// memory watch told of a working set above the limit): each split finishes
// its log under the capture's name with ".lmg" (the next free automatic name
// of that stem when an earlier split took it: the new capture file may get
// the same temporary name) and the capture goes on in a new capture file, so
// each split log stays as it was finished while the capture runs on; the
// notice lists both, and the stores start over with each new file.
TEST_F(CaptureKeepingTest, ASplitFinishesItsLogAndTheCaptureGoesOnInANewFile) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    shell->MainFrame()->SetProcessProbes({[] { return int64_t{2} << 30; }, {}});
    auto notice = [&]() -> CDlgAutoSaveNotify* {
        for (QDialog* dialog : shell->MainFrame()->findChildren<QDialog*>())
            if (auto* shown = dynamic_cast<CDlgAutoSaveNotify*>(dialog))
                return shown;
        return nullptr;
    };
    struct Split {
        std::string log;
        Held held;
        uintmax_t size = 0;
    };
    std::vector<Split> splits;
    std::string listed;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int64_t l1 = Doc().Hub().GetL1DB().GetCount(), ps = Doc().Hub().GetPsDB().GetCount();
        const std::string capture = Doc().CapturePath();
        const std::string stem = capture.substr(0, capture.size() - 4);
        shell->MainFrame()->OnTimer(294);
        ASSERT_EQ(app->m_loggingState.State(), LiveState::Connected)
            << testing::PrintToString(shell->MessagesShown());
        const std::string log = round == 0 ? stem + ".lmg" : stem + "_1.lmg";
        ASSERT_TRUE(fs::exists(log)) << log;
        ASSERT_NE(notice(), nullptr);
        listed += log + "\n";
        EXPECT_EQ(notice()->ShownText(), listed);
        EXPECT_NE(Doc().GetLogPath(), log);
        EXPECT_TRUE(fs::exists(Doc().CapturePath()));
        EXPECT_LT(Doc().Hub().GetL1DB().GetCount(), l1); // the stores started over
        const Held held = OpenedCounts(log);
        EXPECT_GE(held.l1, l1);
        EXPECT_GE(held.ps, ps);
        splits.push_back({log, held, fs::file_size(log)});
        ASSERT_TRUE(PumpUntil([&] { return Doc().Hub().GetRecordCount() >= 3000; }));
    }
    // Neither split log is written on by the capture that followed it.
    for (const Split& split : splits) {
        SCOPED_TRACE(split.log);
        EXPECT_EQ(fs::file_size(split.log), split.size);
        const Held now = OpenedCounts(split.log);
        EXPECT_EQ(now.l1, split.held.l1);
        EXPECT_EQ(now.ps, split.held.ps);
    }
    // The capture folder holds the two split logs and the running capture.
    int logs = 0, temporary = 0;
    for (const auto& entry : fs::directory_iterator(CaptureFolder())) {
        logs += entry.path().extension() == ".lmg";
        temporary += IsCaptureFileName(entry.path().filename().string());
    }
    EXPECT_EQ(logs, 2);
    EXPECT_EQ(temporary, 1);
    ASSERT_TRUE(app->Disconnect("", false, ""));
}

// A stream at the port's full rate.
class FullRateCaptureTest : public CaptureKeepingTest {
protected:
    FullRateCaptureTest() {
        bytesPerSecond = 0;
        frames = 120000;
    }
};

// The target sends a long burst as fast as the port carries it (what piles
// up while it is not read comes so): the capture takes every record. While
// the processing is behind, the transport waits for room in its buffer and
// the port holds the target back; the splitter says so with its notices,
// which are counted for the log.
TEST_F(FullRateCaptureTest, ABurstAtThePortsFullRateIsTakenWhole) {
    app->ChooseMode(1);
    ASSERT_NE(app->CurrentDocument(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(target->WaitStreamed(kBoundMs));
    const SimStreamTotals totals = target->Schedule().Totals(frames);
    auto l1 = [&] { return Doc().Hub().GetL1DB().GetCount(); };
    auto ps = [&] { return Doc().Hub().GetPsDB().GetCount(); };
    ASSERT_TRUE(PumpUntil([&] {
        return l1() >= static_cast<int64_t>(totals.l1Records + totals.l1Losses) &&
               ps() >= static_cast<int64_t>(totals.primitives);
    })) << l1() << " " << ps() << " of " << totals.l1Records << " " << totals.primitives;
    ASSERT_TRUE(app->Disconnect("", false, ""));
    int64_t bufferFull = 0, errors = 0, primitives = 0;
    for (int64_t i = 0; i < ps(); ++i) {
        PS_Trc_Prim r;
        ASSERT_TRUE(Doc().Hub().GetPsDB().GetRecord(i, r, false)) << i;
        if (r.text.find("processing buffer full") != std::string::npos)
            ++bufferFull;
        else if (r.kind == kPsErrorText)
            ++errors;
        else if (r.kind == kPsPrimitive)
            ++primitives;
    }
    RecordProperty("wire_bytes", std::to_string(totals.bytes));
    RecordProperty("buffer_full_notices", static_cast<int>(bufferFull));
    EXPECT_EQ(l1(), static_cast<int64_t>(totals.l1Records + totals.l1Losses));
    EXPECT_EQ(primitives, static_cast<int64_t>(totals.primitives));
    EXPECT_EQ(errors, static_cast<int64_t>(totals.corrupted));
    EXPECT_EQ(Doc().Intake().DroppedCount(), 0u);
}

// Captures with bus-monitor records.
class BusMonitorKeepingTest : public CaptureKeepingTest {
protected:
    BusMonitorKeepingTest() {
        database = LUMBRIX_SAMPLE_BM_DB;
        busMonitorEvery = 3;
    }
    int64_t BusMonitorRecords() { return Doc().Hub().GetAsmDB().GetCount(); }
};

// Every record the Bus Monitor Trace showed is kept beside the saved log,
// whichever way it was saved: Save Log As during the capture (a copy, the
// capture goes on), the remote save (the full copy) and Save Log As after
// Disconnect; each saved bus-monitor file opens with its records.
TEST_F(BusMonitorKeepingTest, EverySaveKeepsTheBusMonitorRecords) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    ASSERT_TRUE(PumpUntil([&] { return BusMonitorRecords() >= 300; })) << BusMonitorRecords();

    const int64_t beforeCopy = BusMonitorRecords();
    const std::string during = dir.File("during.lmg");
    AnswerDialogs(during);
    Action(kCmdSaveLogAs)->trigger();
    ASSERT_TRUE(fs::exists(during)) << testing::PrintToString(shell->MessagesShown());
    const int64_t afterCopy = BusMonitorRecords();
    const int64_t copied = SavedBusMonitorRecords(during);
    EXPECT_GE(copied, beforeCopy);
    EXPECT_LE(copied, afterCopy);

    ASSERT_TRUE(PumpUntil([&] { return BusMonitorRecords() >= afterCopy + 300; }));
    const int64_t beforeRemote = BusMonitorRecords();
    const std::string remote = dir.File("remote.lmg");
    ASSERT_TRUE(Doc().SaveLogCopy(remote)) << testing::PrintToString(shell->MessagesShown());
    EXPECT_GE(SavedBusMonitorRecords(remote), beforeRemote);
    EXPECT_EQ(app->m_loggingState.State(), LiveState::Connected);

    ASSERT_TRUE(PumpUntil([&] { return BusMonitorRecords() >= beforeRemote + 300; }));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    const int64_t all = BusMonitorRecords();
    const std::string after = dir.File("after.lmg");
    AnswerDialogs(after);
    Action(kCmdSaveLogAs)->trigger();
    ASSERT_TRUE(fs::exists(after)) << testing::PrintToString(shell->MessagesShown());
    EXPECT_EQ(SavedBusMonitorRecords(after), all);
    EXPECT_TRUE(shell->MessagesShown().empty()) << testing::PrintToString(shell->MessagesShown());
}

// A capture with bus-monitor records left by a run that ended without
// closing it (its log and its bus-monitor file as a kill leaves them, beside
// the capture of a run that goes on and then quits): the next start offers it
// with its bus-monitor file, and the recovered log has the whole records of
// that file beside it.
TEST_F(BusMonitorKeepingTest, ACaptureLeftWithBusMonitorRecordsBringsThemBack) {
    ASSERT_NO_FATAL_FAILURE(StartCapture(3000));
    const std::string running = AsmTempFolder() + CaptureStem(Doc().CapturePath()) + "_bm.tmp";
    auto onDisk = [&] {
        std::error_code ec;
        const auto size = fs::file_size(running, ec);
        return ec ? int64_t{0} : static_cast<int64_t>(size);
    };
    ASSERT_TRUE(PumpUntil([&] { return onDisk() >= 21 + 11 * 100; })) << onDisk();
    ASSERT_TRUE(Doc().WriteCheckpoint());
    const std::string left = (fs::path(CaptureFolder()) / "Lum0F03.TMP").string();
    fs::copy_file(Doc().CapturePath(), left);
    const std::string leftBm = AsmTempFolder() + "Lum0F03_bm.tmp";
    fs::copy_file(running, leftBm);
    const int64_t frames = (static_cast<int64_t>(fs::file_size(leftBm)) - 21) / 11;
    ASSERT_TRUE(app->Disconnect("", false, ""));
    shell->Closer()->SetNoSaveQuestion(true);
    shell->MainFrame()->close();
    shell.reset();
    app.reset();
    EXPECT_FALSE(fs::exists(running)); // the run's own capture went with it
    ASSERT_TRUE(fs::exists(leftBm));

    ASSERT_NO_FATAL_FAILURE(NewWindow());
    const std::string saved = dir.File("recovered.lmg");
    QString offered;
    AnswerDialogs(saved, [&](CRecoverCapturesDlg& d) {
        for (int column = 0; column < d.Table()->columnCount(); ++column)
            if (QTableWidgetItem* item = d.Table()->item(0, column))
                offered += item->text() + QStringLiteral("|");
    });
    app->InitInstance({"lumbrix"});
    EXPECT_TRUE(offered.contains(QStringLiteral("Lum0F03_bm.tmp"))) << offered.toStdString();
    ASSERT_NE(app->CurrentDocument(), nullptr) << testing::PrintToString(shell->MessagesShown());
    EXPECT_EQ(SavedBusMonitorRecords(saved), frames);
    EXPECT_FALSE(fs::exists(leftBm));
}

} // namespace
