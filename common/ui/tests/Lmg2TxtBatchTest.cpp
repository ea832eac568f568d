#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "CLmg2TxtBatchDlg.h"
#include "CLmg2TxtSettingDlg.h"
#include "CommonHelpers.h"
#include "DialogTestSupport.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

using State = CLmg2TxtBatchDlg::FileState;

struct ConverterRun {
    long pid = 0;
    std::vector<std::string> args;
};

// The runs the stand-in recorded, in order.
std::vector<ConverterRun> ReadRuns(const std::string& record) {
    // A "pid " line opens a run and the "arg " lines after it belong to that run. So "pid 41",
    // "arg a.lmg", "arg -l" gives one run with two arguments. Other lines are skipped, as are
    // arguments before the first pid.
    std::vector<ConverterRun> runs;
    const std::string text = ReadWholeFile(record);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a line break ends with the text.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("pid ", 0) == 0)
            runs.push_back(ConverterRun{std::stol(line.substr(4)), {}});
        else if (line.rfind("arg ", 0) == 0 && !runs.empty())
            runs.back().args.push_back(line.substr(4));
    }
    return runs;
}

// The settings dialog as the user would fill and confirm it.
ScriptedChooser::Answer ConfirmSettings(Lmg2TxtOptions options) {
    // Captures a copy, because the answer runs later, when the dialog is opened.
    return [options](QDialog& d) {
        auto& settings = dynamic_cast<CLmg2TxtSettingDlg&>(d);
        settings.SetOptions(options);
        settings.show();
        settings.accept();
        // Read after accept(), which can refuse the input, as it does for QLN without a library
        // path.
        return settings.result();
    };
}

class Lmg2TxtBatchTest : public testing::Test {
protected:
    void SetUp() override {
        record_ = dir_.File("runs.txt");
        // Set before a converter starts, because a child process takes over the environment at its
        // start.
        qputenv("LMG2TXT_STANDIN_RECORD", QByteArray::fromStdString(record_));
    }
    // A log file in the test folder (the converter stand-in never reads it).
    std::string Log(const std::string& name) {
        const std::string path = dir_.File(name);
        WriteWholeFile(path, "log");
        return path;
    }
    // Runs the batch over the paths with the options; true when it ended.
    bool RunBatch(CLmg2TxtBatchDlg& dlg, const Lmg2TxtOptions& options) {
        chooser_.Then(ConfirmSettings(options));
        dlg.SetConverterPath(LMG2TXT_STANDIN);
        dlg.show();
        dlg.OnNext();
        // False means that the batch was still running after the time limit of WaitUntil().
        return WaitUntil([&] { return !dlg.IsRunning(); });
    }

    TempDir dir_;
    std::string record_;
    ScriptedChooser chooser_;
    RecordedBoxes boxes_;
    // Shared by the batch dialogs of a test. They are local to the test body, so the settings
    // outlive them.
    CLmg2TxtSettingDlg settings_;
};

struct ArgvCase {
    const char* name;
    const char* file;
    Lmg2TxtOptions options;
    // Expected arguments; "@" stands for the log path, "#" for the log path
    // without its last four characters.
    std::vector<std::string> expected;
};

std::string Expand(const std::string& pattern, const std::string& log) {
    if (pattern.empty() || (pattern[0] != '@' && pattern[0] != '#'))
        return pattern;
    // For the log /t/plain.lmg, "#_L1.txt" becomes /t/plain_L1.txt. The cut is by length, not by
    // extension: /t/noext becomes /t/n_L1.txt.
    return (pattern[0] == '@' ? log : log.substr(0, log.size() - 4)) + pattern.substr(1);
}

TEST_F(Lmg2TxtBatchTest, EachFileGetsItsArgumentVectorWithoutAShell) {
    // The blank and the quotes in the library path have to reach the converter unchanged, within
    // one argument.
    const Lmg2TxtOptions all{1, 1, 1, 1, 1, "/opt/codec dir/lib\"codec\".so"};
    // The five numbers switch -l, -qln, -p, -s and -slave, in that order. The converter gets them
    // in another one: log, -slave, -qln with its path, -l, -p, -s.
    const ArgvCase cases[] = {
        {"all options",
         "plain.lmg",
         all,
         {"@", "-slave", "-qln", "/opt/codec dir/lib\"codec\".so", "-l", "#_L1.txt", "-p", "#_PS.txt", "-s",
          "#_SYS.txt"}},
        {"no option", "plain.lmg", {}, {"@"}},
        {"SIM2 only", "plain.lmg", {0, 0, 0, 0, 1, ""}, {"@", "-slave"}},
        {"QLN unchecked drops the path", "plain.lmg", {1, 0, 0, 0, 0, "/lib.so"}, {"@", "-l", "#_L1.txt"}},
        {"blanks", "my log file.lmg", {1, 0, 0, 0, 0, ""}, {"@", "-l", "#_L1.txt"}},
        {"quotes", "say \"hi\".lmg", {0, 0, 1, 0, 0, ""}, {"@", "-p", "#_PS.txt"}},
        {"command substitution", "$(touch pwned).lmg", {0, 0, 0, 1, 0, ""}, {"@", "-s", "#_SYS.txt"}},
        {"separator",
         "a;touch pwned2;.lmg",
         all,
         {"@", "-slave", "-qln", all.libraryPath, "-l", "#_L1.txt", "-p", "#_PS.txt", "-s", "#_SYS.txt"}},
        {"no extension", "noext", {1, 0, 0, 0, 0, ""}, {"@", "-l", "#_L1.txt"}},
    };
    for (const ArgvCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one record file, so the runs of the previous case must go before the
        // count below.
        std::remove(record_.c_str());
        const std::string log = Log(c.file);
        CLmg2TxtBatchDlg dlg(settings_, {log});
        ASSERT_TRUE(RunBatch(dlg, c.options));
        const std::vector<ConverterRun> runs = ReadRuns(record_);
        // Stops the test here if the run is missing, since runs[0] is read next.
        ASSERT_EQ(runs.size(), 1u);
        std::vector<std::string> expected;
        for (const std::string& e : c.expected)
            expected.push_back(Expand(e, log));
        EXPECT_EQ(runs[0].args, expected);
        EXPECT_EQ(dlg.StateOf(0), State::Done);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible()); // every file converted: the dialog closed
    }
    EXPECT_EQ(FileExists(dir_.File("pwned")), 0);
    EXPECT_EQ(FileExists(dir_.File("pwned2")), 0);
    EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(Lmg2TxtBatchTest, AFailingFileIsMarkedAndTheNextOneRuns) {
    qputenv("LMG2TXT_STANDIN_FAIL", "broken");
    // The run for broken.lmg is to end with this exit code, which has to show up in the state, the
    // code and the text of its row.
    qputenv("LMG2TXT_STANDIN_CODE", "7");
    CLmg2TxtBatchDlg dlg(settings_, {Log("one.lmg"), Log("broken.lmg"), Log("three.lmg")});
    ASSERT_TRUE(RunBatch(dlg, {}));
    // Three runs: a failed conversion does not end the batch.
    EXPECT_EQ(ReadRuns(record_).size(), 3u);
    EXPECT_EQ(dlg.StateOf(0), State::Done);
    EXPECT_EQ(dlg.StateOf(1), State::Failed);
    EXPECT_EQ(dlg.ExitCodeOf(1), 7);
    EXPECT_EQ(dlg.StateOf(2), State::Done);
    EXPECT_EQ(dlg.List()->item(1, 1)->text(), "Failed (exit code 7)");
    EXPECT_EQ(dlg.List()->item(2, 1)->text(), "Done");
    // The results stay on screen, and the dialog can be used again.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Status()->text(), "Finished: 1 of 3 files failed.");
    // Failed files count as progress too.
    EXPECT_EQ(dlg.Progress()->value(), dlg.Progress()->maximum());
    EXPECT_TRUE(dlg.Control<QPushButton>(1)->isEnabled());
}

TEST_F(Lmg2TxtBatchTest, AConverterThatCannotStartIsReportedAndEndsTheBatch) {
    CLmg2TxtBatchDlg dlg(settings_, {Log("one.lmg"), Log("two.lmg")});
    chooser_.Then(ConfirmSettings({}));
    dlg.SetConverterPath(dir_.File("no-such-converter"));
    dlg.show();
    dlg.OnNext();
    // Works whether the failed start is reported at once or through the event loop.
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsRunning(); }));
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_NE(
        boxes_.texts[0].find("Failed to start the converter \"" + dir_.File("no-such-converter") + "\""),
        std::string::npos);
    // Unlike a failing file, a converter that cannot start ends the batch: the second file is not
    // tried and keeps its waiting state.
    EXPECT_EQ(dlg.StateOf(0), State::NotStarted);
    EXPECT_EQ(dlg.StateOf(1), State::Waiting);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Control<QPushButton>(1)->isEnabled());
    EXPECT_EQ(FileExists(record_), 0);
}

TEST_F(Lmg2TxtBatchTest, CancelStopsTheRunningConverter) {
    qputenv("LMG2TXT_STANDIN_HANG", "stuck");
    CLmg2TxtBatchDlg dlg(settings_, {Log("stuck.lmg"), Log("after.lmg")});
    chooser_.Then(ConfirmSettings({}));
    dlg.SetConverterPath(LMG2TXT_STANDIN);
    dlg.show();
    dlg.OnNext();
    // Only the record tells that the converter is really running, and under which process id.
    ASSERT_TRUE(WaitUntil([&] { return ReadRuns(record_).size() == 1; }));
    const long pid = ReadRuns(record_)[0].pid;
    // Signal 0 sends nothing; it only asks whether the process exists.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
    dlg.reject();
    // Checked without waiting: reject() has to have stopped the converter by the time it returns.
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.StateOf(0), State::Cancelled);
    // Stopped and reaped: no process of that id is left.
    errno = 0;
    // A process that was killed but not yet waited for would still be found, so this failure also
    // shows that it was reaped.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // And the next file never starts.
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadRuns(record_).size(), 1u);
}

TEST_F(Lmg2TxtBatchTest, AnEmptyListClosesAtOnce) {
    CLmg2TxtBatchDlg dlg(settings_);
    chooser_.Then(ConfirmSettings({1, 0, 1, 1, 0, ""}));
    dlg.show();
    dlg.OnNext();
    // No converter path and no wait are needed, because with no files the batch ends inside
    // OnNext().
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(Lmg2TxtBatchTest, CancelledSettingsStartNothing) {
    CLmg2TxtBatchDlg dlg(settings_, {Log("one.lmg")});
    chooser_.ThenCancel();
    dlg.SetConverterPath(LMG2TXT_STANDIN);
    dlg.show();
    dlg.OnNext();
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_TRUE(dlg.isVisible());
    // Cancelling the settings comes before the start, so no process object has been created.
    EXPECT_EQ(dlg.Process(), nullptr);
    EXPECT_TRUE(dlg.Control<QPushButton>(CLmg2TxtBatchDlg::IDC_ADD)->isEnabled());
}

TEST_F(Lmg2TxtBatchTest, SettingsRefuseQlnWithoutALibraryPath) {
    settings_.show();
    settings_.Control<QCheckBox>(CLmg2TxtSettingDlg::IDC_QLN)->setChecked(true);
    EXPECT_TRUE(settings_.Control<QLineEdit>(CLmg2TxtSettingDlg::IDC_PATH)->isEnabled());
    // Refused because the path is still empty: a message is recorded and the dialog stays open.
    settings_.accept();
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Please set the path of RUZIRU."});
    EXPECT_TRUE(settings_.isVisible());
    // The codec library is chosen among shared objects.
    chooser_.ThenFile(dir_.File("libcodec.so"));
    // Opens the file chooser, whose answer was queued just before.
    settings_.OnSetPath();
    EXPECT_EQ(chooser_.lastFilters.first(), "DLL file (*.so)");
    settings_.accept();
    EXPECT_EQ(settings_.result(), QDialog::Accepted);
    EXPECT_EQ(settings_.Options().libraryPath, dir_.File("libcodec.so"));
    EXPECT_EQ(settings_.Options().qln, 1);
    // Clearing QLN disables the path again.
    settings_.show();
    settings_.Control<QCheckBox>(CLmg2TxtSettingDlg::IDC_QLN)->setChecked(false);
    EXPECT_FALSE(settings_.Control<QLineEdit>(CLmg2TxtSettingDlg::IDC_PATH)->isEnabled());
}

TEST_F(Lmg2TxtBatchTest, AddAppendsTheChosenLogsAndDeleteRemovesTheSelectedRows) {
    const std::string a = Log("a.lmg"), b = Log("b.lmg"), c = Log("c.lmg");
    CLmg2TxtBatchDlg dlg(settings_, {a});
    dlg.show();
    // Both names go through a single chooser answer; the new logs are placed after the one already
    // listed.
    chooser_.ThenFiles(dir_.Path(), {"b.lmg", "c.lmg"});
    dlg.OnAdd();
    EXPECT_EQ(chooser_.lastTitle, "Lmg2Txt");
    EXPECT_EQ(chooser_.lastFileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(dlg.Paths(), (std::vector<std::string>{a, b, c}));
    // Rows 0 and 2 are selected with a gap between them. Removing row 0 first would move c.lmg
    // from row 2 to row 1, so deleting by the old numbers in rising order would leave it in the
    // list.
    dlg.List()->selectRow(0);
    dlg.List()->selectionModel()->select(dlg.List()->model()->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(dlg.List(), Qt::Key_Delete);
    EXPECT_EQ(dlg.Paths(), std::vector<std::string>{b});
}

TEST(Lmg2TxtArguments, TheConverterIsLookedUpBesideOurExecutable) {
    EXPECT_EQ(QString::fromStdString(DefaultLmg2TxtPath()),
              QCoreApplication::applicationDirPath() + "/Lmg2Txt");
    RecordedBoxes boxes;
    CLmg2TxtSettingDlg settings;
    // No path is set here, so the dialog must report the default one.
    CLmg2TxtBatchDlg dlg(settings);
    EXPECT_EQ(dlg.ConverterPath(), DefaultLmg2TxtPath());
}

} // namespace
