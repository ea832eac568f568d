// The main window keeps answering while a large log is opened, searched and
// saved: a peer thread posts a no-op to the user-interface thread every few
// milliseconds, and some of them are served while the work is under way (the
// PS module lists' "Filtering ..." progress window of the open is up, a find
// next or find all is running, the "Saving ..." progress window of Save Log
// As is up). Work that held the thread for its whole length would serve
// none of them until it ended. How long a post waits is for the benchmarks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ACriticalSection.h"
#include "CChildFrame.h"
#include "CL1TraceView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPSChildFrame.h"
#include "CProgressDlg.h"
#include "ConsoleDocHost.h"
#include "DialogTestSupport.h"
#include "FakeControlChooser.h"
#include "LiveLogCopy.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "PsListFill.h"
#include "PsModuleTable.h"
#include "PsTraceSource.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"
#include "ThreadHandOver.h"
#include "TraceListCore.h"
#include "TraceViewAdapters.h"

namespace {

namespace fs = std::filesystem;

// Enough records that a pass over them outlasts many posts, even in a
// sanitizer build on a loaded machine.
constexpr int32_t kAnswersPsRecords = 50000;
constexpr int32_t kAnswersL1Records = 50000;
constexpr int kAnswersPostEveryMs = 2;
constexpr int kAnswersBoundMs = 120000;
constexpr const char* kAnswersMissingText = "shown in no row of the log";

// A peer of the window: while it lives, a thread posts a no-op to the
// user-interface thread every few milliseconds; each post served notes
// whether busy() held then. A post is queued before the constructor returns,
// however late the thread starts.
class UiNoOpPoster {
public:
    explicit UiNoOpPoster(std::function<bool()> busy) : busy_(std::move(busy)) {
        thread_ = std::thread([this] {
            while (posting_.load()) {
                // Carried by Qt's queue: the sanitizer is told of the hand-over.
                QMetaObject::invokeMethod(
                    &receiver_,
                    HandedOver([this] {
                        ++served_;
                        if (busy_())
                            ++servedBusy_;
                    }),
                    Qt::QueuedConnection);
                posted_ = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(kAnswersPostEveryMs));
            }
        });
        while (!posted_.load())
            std::this_thread::yield();
    }
    ~UiNoOpPoster() { Stop(); }
    UiNoOpPoster(const UiNoOpPoster&) = delete;
    UiNoOpPoster& operator=(const UiNoOpPoster&) = delete;

    // Ends the posting and serves what is still queued.
    void Stop() {
        if (!thread_.joinable())
            return;
        posting_ = false;
        thread_.join();
        QApplication::processEvents();
    }
    int Served() const { return served_; }
    int ServedWhileBusy() const { return servedBusy_.load(); }
    // For a hook on a worker's thread: holds the worker until a post was
    // served while busy() held (or a bound passed), so that a job however
    // short lets the window go round its loop while it runs, and a job that
    // held the window for its whole length fails the test. On the window's
    // own thread it returns at once (nothing is served while it waits).
    void WaitServedWhileBusy() const {
        if (QThread::currentThread() == receiver_.thread())
            return;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (servedBusy_.load() == 0 && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::function<bool()> busy_;
    std::atomic<bool> posting_{true};
    std::atomic<bool> posted_{false};
    QObject receiver_;
    int served_ = 0;
    std::atomic<int> servedBusy_{0};
    std::thread thread_;
};

bool AnswersPumpUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return done();
        },
        kAnswersBoundMs);
}

class UiThreadAnswersTest : public testing::Test {
protected:
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        std::vector<int32_t> modules;
        for (const auto& [key, module] : engine.filterSet.psModules)
            modules.push_back(key);
        ASSERT_FALSE(modules.empty());
        log = temp.File("large.lmg");
        LogBuilder builder(engine, log);
        ASSERT_TRUE(builder.Begin()) << builder.Error();
        PS_Trc_Prim ps;
        ps.kind = kPsTrace;
        for (int32_t i = 0; i < kAnswersPsRecords; ++i) {
            ps.srcModId = static_cast<uint32_t>(modules[static_cast<size_t>(i) % modules.size()]);
            ps.frameNumber = static_cast<uint32_t>(i);
            ps.text = "trace line " + std::to_string(i);
            builder.AddPs(ps);
        }
        L1_Trace l1;
        l1.moduleId = 1;
        for (int32_t i = 0; i < kAnswersL1Records; ++i) {
            l1.frame = static_cast<uint32_t>(i);
            l1.text = "layer-1 line " + std::to_string(i);
            builder.AddL1(l1);
        }
        ASSERT_NO_FATAL_FAILURE(FinishWithIntegratedView(builder, kAnswersPsRecords));

        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(shell.CreateMainFrame());
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
    }

    // A progress window of the main window whose title begins with title is up.
    bool ProgressUp(const char* title) {
        for (CProgressDlg* progress : shell.MainFrame()->findChildren<CProgressDlg*>()) {
            if (progress->isVisible() && progress->windowTitle().startsWith(QLatin1String(title)))
                return true;
        }
        return false;
    }
    // The log opened by the File menu's Open command (its path given).
    void OpenLog() {
        app.m_strCmdLineLogPath = log;
        app.OnModeCommand(kCmdOpen);
        ASSERT_NE(app.CurrentDocument(), nullptr);
        ASSERT_EQ(app.CurrentDocument()->Hub().GetPsDB().GetCount(), kAnswersPsRecords);
    }
    TraceViewAdapter* Adapter(const std::string& name) {
        CChildFrame* frame = shell.RegisteredFrame(name);
        return frame ? dynamic_cast<TraceViewAdapter*>(frame->widget()) : nullptr;
    }
    QAction* Action(int id) {
        shell.UpdateCommands();
        return shell.MainFrame()->Menus().Action(id);
    }

    TempDir temp;
    std::string log;
    CLumbrixApp app;
    QtShell shell{app};
    RecordedBoxes boxes;
    FakeControlChooser chooser;
};

// The records the module lists of the document hold so far.
int64_t AnswersListed(CLumbrixDoc& doc) {
    int64_t listed = 0;
    for (const auto& [key, entry] : doc.PsModules().Entries()) {
        if (key >= 0)
            listed += entry.messageCount;
    }
    return listed;
}

// The open: the Open command returns while the PS module lists are still
// filled by one pass off this thread, under a progress window the window
// keeps serving posts beside. The posts take the record lock as the views'
// paints do, and find the lists part filled: the pass leaves the lock to
// others between its chunks. However fast the pass, it waits after its
// first chunk until a post saw that and the command returned. The lists
// then hold the rows a pass on this thread gave them.
TEST_F(UiThreadAnswersTest, OpeningALargeLogAnswersWhileTheModuleListsFill) {
    UiNoOpPoster poster([this] {
        CLumbrixDoc* doc = app.CurrentDocument();
        if (!doc || !ProgressUp("Filtering"))
            return false;
        ALockGuard guard(doc->RecordLock());
        const int64_t listed = AnswersListed(*doc);
        return listed > 0 && listed < kAnswersPsRecords;
    });
    // The pass holds its chunks until the Open command has returned; a pass
    // run inside the command (or a failed step below) lets them go after
    // 30 s, so the test fails instead of hanging.
    std::atomic<bool> returned{false};
    struct Unhook {
        std::atomic<bool>& returned;
        ~Unhook() {
            returned = true;
            PsListFill::SetChunkHook({});
        }
    } unhook{returned};
    PsListFill::SetChunkHook([&poster, &returned] {
        poster.WaitServedWhileBusy();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!returned.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    ASSERT_NO_FATAL_FAILURE(OpenLog());
    LumbrixDocViews* views = shell.CurrentDocViews();
    ASSERT_NE(views, nullptr);
    EXPECT_TRUE(views->PsListsFilling()) << "the command returned with the lists still to fill";
    returned = true;
    EXPECT_TRUE(AnswersPumpUntil([views] { return !views->PsListsFilling(); }));
    EXPECT_FALSE(ProgressUp("Filtering")) << "taken down when the lists were filled";
    PsListFill::SetChunkHook({});
    poster.Stop();
    EXPECT_GT(poster.ServedWhileBusy(), 0) << "served " << poster.Served() << ", none while the lists filled";
    // The pass did fill them: every module of the database lists its records.
    CLumbrixDoc& doc = *app.CurrentDocument();
    ALockGuard guard(doc.RecordLock());
    EXPECT_EQ(AnswersListed(doc), kAnswersPsRecords);
    std::vector<int32_t> modules;
    for (const auto& [key, module] : doc.Engine().filterSet.psModules)
        modules.push_back(key);
    for (size_t m = 0; m < modules.size(); ++m) {
        const PSModuleEntry* entry = doc.PsModules().Find(modules[m]);
        ASSERT_NE(entry, nullptr) << modules[m];
        int64_t row = 0;
        for (int64_t record = static_cast<int64_t>(m); record < kAnswersPsRecords;
             record += static_cast<int64_t>(modules.size()), ++row) {
            ASSERT_LT(row, entry->messageIndexes.Count()) << modules[m];
            ASSERT_EQ(entry->messageIndexes.At(row), record) << modules[m];
        }
        EXPECT_EQ(row, entry->messageIndexes.Count()) << modules[m];
    }
}

// Find next and find all over every row of the PS and layer-1 views, for a
// text shown nowhere: the search runs while the window serves posts.
TEST_F(UiThreadAnswersTest, FindNextAndFindAllAnswerWhileTheySearch) {
    ASSERT_NO_FATAL_FAILURE(OpenLog());
    for (const char* name : {"PS -1", "L1 2"}) {
        SCOPED_TRACE(name);
        TraceViewAdapter* adapter = Adapter(name);
        ASSERT_NE(adapter, nullptr);
        CTraceListView* list = adapter->List();
        ASSERT_NE(list, nullptr);
        auto* ps = dynamic_cast<CPSChildFrame*>(adapter->InnerView());
        FindCriteria criteria;
        criteria.text = kAnswersMissingText;
        list->Core().SetCriteria(criteria);
        if (ps)
            ps->SetTextSearch(criteria.text, false, 1, PsTraceSource::kAllFindOptions);
        {
            list->Table()->selectionModel()->clear();
            UiNoOpPoster poster([list] { return list->IsFindNextRunning(); });
            if (ps)
                ps->OnFindNext(true);
            else
                list->FindNext(true);
            ASSERT_TRUE(AnswersPumpUntil([&] { return !list->IsFindNextRunning(); }));
            poster.Stop();
            EXPECT_EQ(list->Core().LastFindResult(), FindNextSearch::State::NotFound);
            EXPECT_GT(poster.ServedWhileBusy(), 0) << "find next: served " << poster.Served();
        }
        {
            const int64_t last = list->Core().Window().Total() - 1;
            ASSERT_GT(last, 1000);
            UiNoOpPoster poster([list] { return list->Core().IsFindAllRunning(); });
            bool started = false;
            if (ps) {
                started = ps->FindAll(0, last);
            } else if (auto* l1 = dynamic_cast<CL1TraceView*>(adapter->InnerView())) {
                started = l1->StartFindAll(criteria, 0, last);
            }
            ASSERT_TRUE(started);
            ASSERT_TRUE(AnswersPumpUntil([&] { return !list->Core().IsFindAllRunning(); }));
            poster.Stop();
            EXPECT_GT(poster.ServedWhileBusy(), 0) << "find all: served " << poster.Served();
        }
    }
}

// Save Log As of the opened log from the File menu: the copy is made while
// the window serves posts, and the copy holds every record.
TEST_F(UiThreadAnswersTest, SaveLogAsOfALargeLogAnswersWhileItCopies) {
    ASSERT_NO_FATAL_FAILURE(OpenLog());
    const std::string copy = temp.File("copy.lmg");
    chooser.dialogAnswer = [copy](QDialog& dialog) {
        if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
            files->show();
            files->setDirectory(QString::fromStdString(fs::path(copy).parent_path().string()));
            files->selectFile(QString::fromStdString(fs::path(copy).filename().string()));
            static_cast<QDialog*>(files)->accept();
        } else {
            dialog.reject();
        }
    };
    ASSERT_TRUE(Action(kCmdSaveLogAs)->isEnabled());
    UiNoOpPoster poster([this] { return ProgressUp("Saving"); });
    // However short the copy, it waits (on its own thread) until a post was
    // served with its progress window up.
    struct Unhook {
        ~Unhook() { LiveLogCopy::SetChunkHook({}); }
    } unhook;
    LiveLogCopy::SetChunkHook([&poster] { poster.WaitServedWhileBusy(); });
    Action(kCmdSaveLogAs)->trigger();
    LiveLogCopy::SetChunkHook({});
    poster.Stop();
    ASSERT_TRUE(fs::exists(copy)) << testing::PrintToString(shell.MessagesShown());
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc reopened(host);
    ASSERT_TRUE(reopened.OnOpenDocument(copy));
    EXPECT_EQ(reopened.Hub().GetPsDB().GetCount(), kAnswersPsRecords);
    EXPECT_EQ(reopened.Hub().GetL1DB().GetCount(), kAnswersL1Records);
    EXPECT_GT(poster.ServedWhileBusy(), 0) << "served " << poster.Served() << ", none while the copy ran";
}

} // namespace
