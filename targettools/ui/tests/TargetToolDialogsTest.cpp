// The memory-dump and read-variable dialogs offscreen, over the real engine
// and a loopback target: "&Exit" during a dump, a silent target's retry
// question on the UI thread, and the read-variable checks that send nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "CDlgDLDebugInfo.h"
#include "CDlgMemoryDumpInfo.h"
#include "CDlgReadVar.h"
#include "CommonHelpers.h"
#include "FakeControlChooser.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "MainFrameMessages.h"
#include "PsFrameBuilder.h"
#include "QtTestEnvironment.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"

namespace {

// These names tie the parts together: each command is declared in the database under its name, and
// the loopback target's answers and delivery modes are set by the same name.
constexpr const char* kRead = "TST_READ_MEMORY_ADDR_CMD";
constexpr const char* kRange = "TST_QUERY_MEMORY_RANGE_CMD";
constexpr const char* kVariable = "TST_READ_GLOBAL_VARIABLE";
// Start of the simulated memory: 64 blocks of 0x400 bytes from here, 0x10000 bytes in all.
constexpr uint32_t kBase = 0x10000;

// A file that cannot be opened gives an empty result, not an error, so the checks on the content
// have to notice it.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What the dialogs told the program.
struct Record {
    // Guards lines, posted and boxes, since a dump or a read runs on a worker thread beside the
    // test. The retry count is left out of it: the question is asked on the UI thread.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<unsigned> posted;
    std::vector<std::string> boxes;
    int retryQuestions = 0;
    // Compares whole lines and takes the mutex itself. The mutex is not recursive, so a caller
    // must not hold it already.
    bool LineSeen(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// The hooks refer to the record, which has to outlive the dialog they are given to. Tests add or
// replace single hooks before they build the dialog.
TargetToolHooks HooksFor(Record& record) {
    TargetToolHooks hooks;
    hooks.logLumInfo = [&record](const std::string& line) {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.lines.push_back(line);
    };
    hooks.postToMainFrame = [&record](unsigned id) {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.posted.push_back(id);
    };
    // Answers no, so a failed read is not tried again.
    hooks.askRetry = [&record](const std::string&) {
        ++record.retryQuestions;
        return false;
    };
    return hooks;
}

// Runs the UI thread's events until the condition holds, or returns false after the given seconds.
// The condition is tested first, so one that is already true returns without handling any event. A
// plain wait would not do, since the dialogs' work for the UI thread needs this loop to run.
template <class Done> bool Pump(Done done, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Gives the worker time to run instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Declares the few commands and report structures that the two dialogs use and answers the memory
// range query. Each test decides how memory reads and variable reads are answered.
class TargetToolDialogsTest : public ::testing::Test {
protected:
    TargetToolDialogsTest() {
        TestTargetDb db;
        PsFrameBuilder::DeclareHeaderTypes(db);
        db.TstCommands({{kRead, "unsigned char token; unsigned char pad[3]; unsigned int address; unsigned short "
                                "length; unsigned short pad2; unsigned int mem_type; unsigned int access_type"},
                        {kRange, ""},
                        {kVariable, "unsigned int token; int data"}});
        db.Typedef("tst_read_memory_addr_cmd_struct", "struct tst_read_memory_addr_cmd_struct");
        db.Struct("tst_read_memory_addr_report_struct",
                  "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; kal_uint32 address; kal_uint32 length; "
                  "kal_uint8 buf[4]");
        db.Struct("tst_query_memory_range_report_header_struct",
                  "kal_uint8 token; kal_uint8 last; kal_uint16 mem_type_num");
        db.Struct("tst_query_memory_range_report_struct",
                  "kal_uint8 token; kal_uint8 last; kal_uint16 mem_type_num; kal_uint32 buf[1]");
        db.Enum("tst_mem_type_string_enum", "sys_mem__size__0x400 = 1");
        db.Struct("GV_Struct", "unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; "
                               "unsigned int NbrOFPtr; unsigned short Ptrs[1]");
        // The offsets describe a packed report: a one-byte token, then the four-byte size at 1 to
        // 4, then the data from 5.
        db.Struct("tst_gv_return", "kal_uint8 token; kal_uint32 size @ 1; kal_uint8 data[3] @ 5");
        // The ids run against the order of the names: a_state has the higher id but sorts first,
        // which the read-all test relies on.
        db.Global("g_counter", "unsigned int", 7);
        db.Global("a_state", "unsigned int", 8);
        EXPECT_TRUE(db.LoadInto(rig.engine.primaryDb, &rig.engine.secondaryDb, &rig.engine.globalVariables));
        // Long waits, so a slow machine does not end a test by time-out; a test that needs a
        // time-out gives the dialog a short one.
        rig.engine.waitTimes.reply = 5000;
        rig.engine.waitTimes.limit = 60000;
        TargetCapability::Global().Clear();
        SetCommonMessageBox([this](std::string_view text, std::string_view) {
            std::lock_guard<std::mutex> lock(record.mutex);
            record.boxes.emplace_back(text);
        });
        // One memory type of many 1 KB blocks, so that a dump takes a while.
        rig.target->On(kRange, [](const TstCommand&, LoopbackTarget& t) {
            // Answers the range query with one final report, so the dump learns its whole list of
            // blocks at once.
            Bytes report = t.Encoder().Report("tst_query_memory_range_report_struct",
                                              {{"token", 0}, {"last", 1}, {"mem_type_num", 1}});
            // Token, last flag and type count take 1 + 1 + 2 = 4 bytes. The one-element array
            // behind them is cut off so that a list of any length can be appended.
            report.resize(4);
            // Appends a word with its lowest byte first: 0x400 becomes 00 04 00 00.
            auto word = [&report](uint32_t w) {
                for (int i = 0; i < 4; ++i)
                    report.push_back(uint8_t(w >> (8 * i)));
            };
            // Memory type 1, the value declared in the enumeration above, followed by its number
            // of blocks.
            word(1);
            word(64);
            // Each block is an address and a size. The last, b = 63, starts at 0x1FC00 and ends
            // just before 0x20000, exactly where the simulated memory ends.
            for (uint32_t b = 0; b < 64; ++b) {
                word(kBase + b * 0x400);
                word(0x400);
            }
            t.Answer(TstReportType::kMemoryRange, report);
        });
    }
    // The handler writes into the record, so it is removed before the members are destroyed.
    ~TargetToolDialogsTest() override { SetCommonMessageBox(nullptr); }

    BuilderEngine rig{BuilderEngine::Prepared{}};
    Record record;
};

} // namespace

// Leaves a dump in the middle of a read and checks that the file is still closed as a well-formed
// container without items.
TEST_F(TargetToolDialogsTest, ExitDuringADumpEndsTheContainerWithCode3) {
    // The answers are held: the dump is in its first read when it is left.
    rig.target->AnswerMemoryReads(kRead, kBase, Bytes(0x10000, 0x5A));
    rig.target->SetDelivery(kRead, LoopbackTarget::Delivery::Held);
    // Atomic, because the hook may be called on another thread than the one that checks it.
    std::atomic<bool> inProgress{false};
    TargetToolHooks hooks = HooksFor(record);
    hooks.setDumpInProgress = [&inProgress](bool on) { inProgress = on; };
    auto dialog = std::make_unique<CDlgDLDebugInfo>(rig.engine, hooks);
    dialog->show();
    // HOME must be set in the environment, as the path is built directly from it.
    dialog->SetDumpPath(std::string(std::getenv("HOME")), true);
    // Far longer than the test needs, so the held read cannot time out before Exit is clicked.
    dialog->Session().State().readTimeoutMs = 60000;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(CDlgDLDebugInfo::IDC_MEMORY_DUMP)),
                      Qt::LeftButton);
    EXPECT_EQ(dialog->StatusText(), "Downloading");
    // The first command is the range query and the second the first memory read, so from here the
    // worker is waiting for an answer that does not come.
    ASSERT_TRUE(Pump([&] { return rig.target->ReceivedCount() >= 2; }));
    EXPECT_TRUE(inProgress); // the worker reads
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton); // "&Exit"
    EXPECT_FALSE(inProgress);
    // Nothing is pumped between the click and these checks, so the click itself must end the
    // session before it returns.
    EXPECT_FALSE(dialog->Session().Running());
    const Bytes file = ReadFile(dialog->Session().State().writtenPath);
    DumpContainerContents contents;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), contents, error)) << error;
    EXPECT_EQ(contents.trailerCode, 3);
    EXPECT_TRUE(contents.items.empty());
    EXPECT_TRUE(record.LineSeen("[Memory Dump] Failed. Exit before dump finished."));
    // Locked only now, because LineSeen() above takes the same mutex.
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.posted, std::vector<unsigned>{UM_CLOSE_MEMDUMP_DLG});
}

// A read without an answer must lead to one question, asked on the thread that owns the windows,
// and a "no" must still finish the dump.
TEST_F(TargetToolDialogsTest, ASilentTargetTimesOutAndTheRetryQuestionComesFromTheUiThread) {
    // No memory answers at all.
    rig.target->SetDelivery(kRead, LoopbackTarget::Delivery::Never);
    auto dialog = std::make_unique<CDlgDLDebugInfo>(rig.engine, HooksFor(record));
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id askedOn;
    TargetToolHooks hooks = HooksFor(record);
    // The hook captures the pointer by reference, so when it is asked it sees the dialog assigned
    // below, not the first one.
    hooks.askRetry = [&](const std::string& question) {
        askedOn = std::this_thread::get_id();
        EXPECT_EQ(question, "Failed to read memory.");
        EXPECT_NE(dialog->InfoDialog(), nullptr); // the error window is open first
        ++record.retryQuestions;
        return false;
    };
    dialog = std::make_unique<CDlgDLDebugInfo>(rig.engine, hooks);
    dialog->show();
    dialog->SetDumpPath(std::string(std::getenv("HOME")), true);
    // Short, so the unanswered read fails quickly.
    dialog->Session().State().readTimeoutMs = 50;
    dialog->StartMemoryDump();
    // The worker's question can reach this thread only while events are handled, so the wait has
    // to pump.
    ASSERT_TRUE(Pump([&] { return dialog->StatusText() == "Done"; }));
    EXPECT_EQ(record.retryQuestions, 1);
    EXPECT_EQ(askedOn, uiThread);
    EXPECT_TRUE(record.LineSeen("[Memory Dump] Cancel retry."));
    const Bytes file = ReadFile(dialog->Session().State().writtenPath);
    // Declining the retry ends the container with code 0, unlike the 3 that leaving the dialog
    // gives.
    EXPECT_EQ(DumpContainer::TrailerCodeAtEnd(file.data(), file.size()), 0);
    dialog->OnCancel();
}

// In the one-file-per-entry mode a dump without a path shows the folder
// dialog "Set Output Path" on the UI thread: the chosen folder gets one raw
// file per entry; a cancelled dialog writes nothing and reports no success.
TEST_F(TargetToolDialogsTest, ADumpWithoutAPathAsksForAFolderAndACancelIsNoSuccess) {
    rig.target->AnswerMemoryReads(kRead, kBase, Bytes(0x10000, 0x5A));
    const std::thread::id uiThread = std::this_thread::get_id();
    // Both rounds share the fixture's target and record but have their own folder, chooser and
    // dialog.
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        TempDir dir;
        const std::string folder = dir.File("out");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        FakeControlChooser chooser;
        QString title;
        std::thread::id askedOn;
        // Stands in for the user: it notes the title and the thread, then either rejects the
        // dialog or selects the folder and accepts.
        chooser.dialogAnswer = [&](QDialog& d) {
            title = d.windowTitle();
            askedOn = std::this_thread::get_id();
            if (!choose) {
                d.reject();
                return;
            }
            static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(folder));
            d.accept();
        };
        {
            // Text left from the first round would otherwise satisfy or break the checks of the
            // second.
            std::lock_guard<std::mutex> lock(record.mutex);
            record.lines.clear();
            record.boxes.clear();
        }
        std::atomic<int> finishedOk{0}, finishedFailed{0};
        TargetToolHooks hooks = HooksFor(record);
        hooks.finishTclMemoryDump = [&](bool ok) { ++(ok ? finishedOk : finishedFailed); };
        auto dialog = std::make_unique<CDlgDLDebugInfo>(rig.engine, hooks);
        dialog->show();
        // Only this mode together with the empty path below leads to the folder question.
        dialog->Session().State().singleMode = false;
        dialog->SetDumpPath("", true);
        dialog->StartMemoryDump();
        ASSERT_TRUE(Pump([&] { return dialog->StatusText() == "Done"; }));
        EXPECT_EQ(chooser.dialogCalls, 1);
        EXPECT_EQ(title, "Set Output Path");
        EXPECT_EQ(askedOn, uiThread);
        // Exactly one of the two counts rises in each round, so a cancelled dump is reported as
        // finished, but not as a success.
        EXPECT_EQ(finishedOk, choose ? 1 : 0);
        EXPECT_EQ(finishedFailed, choose ? 0 : 1);
        const bool finished = record.LineSeen("[Memory Dump] Finish. Please see *.bin in " + folder + "/.");
        EXPECT_EQ(finished, choose);
        EXPECT_EQ(record.LineSeen("[Memory Dump] Failed. Exit before dump finished."), !choose);
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            EXPECT_EQ(std::count(record.boxes.begin(), record.boxes.end(), "Finish Memory Dump."), choose ? 1 : 0);
        }
        const QStringList files = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
        if (choose) {
            // One file for each of the 64 blocks, named by its address; the first covers 0x10000
            // to 0x103FF, 1024 bytes.
            EXPECT_EQ(files.size(), 64);
            EXPECT_EQ(ReadFile(folder + "/sys_mem_0x00010000.bin"), Bytes(0x400, 0x5A));
            // The chosen folder is written back to the path field with a slash at its end.
            EXPECT_EQ(dialog->findChild<QLineEdit*>(QString::number(CDlgDLDebugInfo::IDC_PATH))->text().toStdString(),
                      folder + "/");
        } else {
            EXPECT_TRUE(files.isEmpty());
        }
        dialog->OnCancel();
    }
}

TEST_F(TargetToolDialogsTest, ReadVariableChecksItsValuesBeforeSendingAnything) {
    CDlgReadVar dialog(rig.engine, HooksFor(record));
    dialog.show();
    auto* length = dialog.findChild<QLineEdit*>(QString::number(CDlgReadVar::IDC_LENGTH));
    auto* address = dialog.findChild<QLineEdit*>(QString::number(CDlgReadVar::IDC_ADDRESS));
    EXPECT_EQ(length->text(), "4");
    EXPECT_EQ(address->text(), "0x00000123");
    // The lengths 0 and 1025 lie just outside 1 to 1024, and "x" is no number; these bring up the
    // box. The last two have a good length but an address without any digit, which is refused
    // silently.
    struct Case {
        const char* length;
        const char* address;
        bool box;
    } cases[] = {{"0", "0x100", true}, {"1025", "0x100", true}, {"x", "0x100", true}, {"4", "  x X ", false},
                 {"4", "", false}};
    for (const Case& c : cases) {
        // Cleared for each case, so the count below belongs to this case alone.
        record.boxes.clear();
        length->setText(c.length);
        address->setText(c.address);
        dialog.OnReadAddr();
        EXPECT_FALSE(dialog.Reading()) << c.length << " " << c.address;
        EXPECT_EQ(record.boxes.size(), c.box ? 1u : 0u) << c.length << " " << c.address;
        if (c.box) {
            EXPECT_EQ(record.boxes.front(), "Please enter an integer between 1 and 1024.");
        }
    }
    EXPECT_EQ(rig.target->ReceivedCount(), 0u);
}

TEST_F(TargetToolDialogsTest, ReadAllReadsEveryVariableAndReportsAnUnansweredOne) {
    // Only variable 7 gets an answer. The batch starts with 8, fails there and never comes to 7.
    rig.target->AnswerVariables(kVariable, {{7, Bytes{1, 2, 3, 4}}});
    CDlgReadVar dialog(rig.engine, HooksFor(record), nullptr, 50);
    dialog.show();
    dialog.OnReadAll();
    ASSERT_TRUE(Pump([&] { return !dialog.Reading(); }));
    // "a_state" (ID 8) comes first in name order and is never answered.
    ASSERT_EQ(record.boxes.size(), 1u);
    EXPECT_EQ(record.boxes.front(),
              "Can't read the global variable: a_state.\n\n Please see [View] -> [Lumbrix information]");
    EXPECT_EQ(rig.target->ReceivedCount(), 1u); // the first failure ends the batch
}

TEST_F(TargetToolDialogsTest, ReadAddrReadsTheRangeOnTheWorker) {
    // The simulated memory is exactly the 16 bytes from 0x100, so a wrongly parsed address or
    // length would fall outside it.
    rig.target->AnswerMemoryReads(kRead, 0x100, Bytes(16, 0x11));
    CDlgReadVar dialog(rig.engine, HooksFor(record));
    // Spaces before and inside the address are accepted: this text must be read as 0x100.
    dialog.findChild<QLineEdit*>(QString::number(CDlgReadVar::IDC_ADDRESS))->setText(" 0x 100");
    dialog.findChild<QLineEdit*>(QString::number(CDlgReadVar::IDC_LENGTH))->setText("16");
    dialog.OnReadAddr();
    // Still reading when the call returns, so the work is not done in the click handler; the end
    // is seen only by pumping events.
    EXPECT_TRUE(dialog.Reading());
    ASSERT_TRUE(Pump([&] { return !dialog.Reading(); }));
    EXPECT_TRUE(record.boxes.empty());
    // The 16 bytes fit in a single read command.
    ASSERT_EQ(rig.target->ReceivedCount(), 1u);
}
