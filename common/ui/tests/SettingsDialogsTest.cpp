/*
 * Drives settings dialogs without a user: a test hands a dialog its data, shows it, fills controls
 * found by id, then calls accept or a button handler directly. Results are read from what the
 * dialog wrote back, such as strings passed by pointer, a settings object or an ini file on disk.
 * RecordedBoxes collects message texts, ScriptedChooser supplies file chooser answers, and
 * FakeTargetActions and MainWindowSpy record what reaches the engine and the main window. Answers
 * must be scripted before the handler runs. Dialogs are shown before accept, because isVisible
 * then tells a refused OK from an accepted one.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "CASMBMDlg.h"
#include "CAssertWarningDlg.h"
#include "CAutoSaveDlg.h"
#include "CDlgLogStatistics.h"
#include "CDlgRUZIRUOptions.h"
#include "CPathAutoDlg.h"
#include "CPathDlg.h"
#include "CommonHelpers.h"
#include "DialogTestSupport.h"
#include "EngineConfig.h"
#include "FakeTargetActions.h"
#include "IniFile.h"
#include "MainWindowSpy.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

// Names of the plain files directly in the folder, without their paths. Subfolders do not appear,
// and neither do hidden files, since QDir leaves those out unless asked for them.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n :
         QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::NoDotAndDotDot))
        names.push_back(n.toStdString());
    return names;
}

// ------------------------------------------------------------ CPathAutoDlg

struct PathAutoCase {
    const char* name;
    const char* edit; // "@" stands for the test folder
    // Third argument of SetPath. With 0 an empty path is accepted; a path that is not empty is
    // checked in either case, as the last row of the table shows.
    int required;
    // True where OK is accepted, so the dialog must be hidden afterwards.
    bool closes;
    // The exact message texts in order; an empty list means that no box may appear.
    std::vector<std::string> boxes;
    const char* target; // after OK; "@" the test folder
};

TEST(CPathAutoDlgTest, OkChecksThePathTable) {
    TempDir dir;
    // This file has two uses: it stands where a folder is expected in the last row, and it is the
    // one name that may remain in the folder at the end.
    ASSERT_TRUE(WriteWholeFile(dir.File("plain"), "x"));
    // Replaces a leading "@" with the test folder: "@/quick" becomes the folder path followed by
    // "/quick". An empty string and texts such as "before" come back unchanged.
    auto expand = [&](const std::string& s) {
        return s.empty() || s[0] != '@' ? s : dir.Path() + s.substr(1);
    };
    // The last two rows expect the same message, because a path below a plain file has no existing
    // folder any more than one below a missing folder has.
    const PathAutoCase cases[] = {
        {"empty, not required", "", 0, true, {}, ""},
        {"empty, required", "", 1, false, {"Please specify the default log path."}, "before"},
        {"writable", "@/quick", 1, true, {}, "@/quick"},
        {"missing folder", "@/missing/quick", 1, false, {"The path does not exist."}, "before"},
        {"a file as folder", "@/plain/quick", 0, false, {"The path does not exist."}, "before"},
    };
    for (const PathAutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedBoxes boxes;
        // A start value that no path in the table equals. It separates a target left alone
        // ("before") from one that was written with an empty path, which is what the first row
        // expects.
        std::string target = "before";
        CPathAutoDlg dlg;
        dlg.SetPath(&target, 0, c.required);
        dlg.show();
        dlg.Control<QLineEdit>(CPathAutoDlg::IDC_PATH)->setText(QString::fromStdString(expand(c.edit)));
        dlg.accept();
        // A refused OK leaves the dialog open for another try, hence the negation.
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(target, expand(c.target));
    }
    // The probe left nothing behind.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"plain"});
}

// The log entered is "quick", and a file called "quick_10000.lmg" is already there. Checking that
// the folder can be written must neither change nor remove it, and OK must still succeed without a
// message.
TEST(CPathAutoDlgTest, AnExistingLogOfTheProbeNameSurvives) {
    TempDir dir;
    const std::string users = dir.File("quick_10000.lmg");
    ASSERT_TRUE(WriteWholeFile(users, "the user's log"));
    RecordedBoxes boxes;
    std::string target;
    CPathAutoDlg dlg;
    dlg.SetPath(&target);
    dlg.show();
    dlg.Control<QLineEdit>(CPathAutoDlg::IDC_PATH)->setText(QString::fromStdString(dir.File("quick")));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(target, dir.File("quick"));
    EXPECT_TRUE(boxes.texts.empty());
    // The content is compared as well as the name: a check that emptied the file but left it in
    // place would pass the list of names below.
    EXPECT_EQ(ReadWholeFile(users), "the user's log");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"quick_10000.lmg"});
}

TEST(CPathAutoDlgTest, BrowseStartsInTheRecentFolderAndDropsTheExtension) {
    TempDir dir;
    ScriptedChooser chooser;
    std::string target = "old";
    CPathAutoDlg dlg;
    // The second argument decides whether the note is shown: 1 here, 0 for the second dialog
    // further down. The edit starts with the value the target holds.
    dlg.SetPath(&target, 1, 1);
    dlg.SetRecentFolder(dir.Path());
    dlg.show();
    EXPECT_EQ(dlg.Control<QLineEdit>(CPathAutoDlg::IDC_PATH)->text(), "old");
    EXPECT_TRUE(dlg.Control<QLabel>(CPathAutoDlg::IDC_NOTE)->isVisible());
    // The folder name has a dot of its own, so this shows that the last extension alone is cut:
    // "my.logs/today.lmg" gives "my.logs/today", not "my". The folder does not exist, which
    // browsing accepts.
    chooser.ThenFile(dir.File("my.logs/today.lmg"));
    dlg.OnBrowse();
    EXPECT_EQ(chooser.lastDirectory.toStdString(), dir.Path());
    EXPECT_EQ(chooser.lastAcceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(chooser.lastFilters, (QStringList{"Log file (*.lmg)", "Dump file (*.dmp)"}));
    EXPECT_EQ(dlg.Control<QLineEdit>(CPathAutoDlg::IDC_PATH)->text().toStdString(),
              dir.File("my.logs/today"));

    CPathAutoDlg noNote;
    noNote.SetPath(&target, 0, 1);
    // A child widget counts as visible only once its window is shown. Without this call the check
    // below would hold whatever SetPath was given.
    noNote.show();
    EXPECT_FALSE(noNote.Control<QLabel>(CPathAutoDlg::IDC_NOTE)->isVisible());
}

// ---------------------------------------------------------------- CPathDlg

TEST(CPathDlgTest, AMissingSlaveIsRefusedEvenWithAnExistingMaster) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("master.db"), "db"));
    ASSERT_TRUE(WriteWholeFile(dir.File("slave.db"), "db"));
    RecordedBoxes boxes;
    // The master target already names the existing file, while the slave starts empty. Both facts
    // matter after the refusal, when the edits return to these values.
    std::string master = dir.File("master.db"), slave, dbgInfo = "/dbg";
    std::vector<std::string> recent;
    CPathDlg dlg;
    // The last argument is 1, which shows the slave edit; the next test passes 0 and finds the
    // edit and its label hidden.
    dlg.SetPaths(&master, &slave, &dbgInfo, 1);
    dlg.SetAddToRecent([&](const std::string& p) { recent.push_back(p); });
    dlg.show();
    auto* masterEdit = dlg.Control<QLineEdit>(CPathDlg::IDC_MASTER);
    auto* slaveEdit = dlg.Control<QLineEdit>(CPathDlg::IDC_SLAVE);
    masterEdit->setText(QString::fromStdString(dir.File("master.db")));
    slaveEdit->setText(QString::fromStdString(dir.File("no-slave.db")));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"File does not exist !"});
    EXPECT_EQ(boxes.captions, std::vector<std::string>{"Error"});
    EXPECT_EQ(slaveEdit->text(), ""); // back to what it held
    EXPECT_EQ(slave, "");
    // A refused OK reports nothing as recent, not even the master, which does exist. Both files
    // have to pass before anything is handed on.
    EXPECT_TRUE(recent.empty());

    // Only the slave is typed again. The master edit holds the valid path in any case, since the
    // value typed and the value it started with are the same.
    slaveEdit->setText(QString::fromStdString(dir.File("slave.db")));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(master, dir.File("master.db"));
    EXPECT_EQ(slave, dir.File("slave.db"));
    EXPECT_EQ(dbgInfo, "/dbg");
    // The master is the one path reported as recent; the slave is accepted but not added.
    EXPECT_EQ(recent, std::vector<std::string>{dir.File("master.db")});
}

// The old paths do not need to exist: after a refusal the edit goes back to the text it was opened
// with, and the target keeps its value.
TEST(CPathDlgTest, AMissingMasterIsRefusedAndTheEditsComeBack) {
    TempDir dir;
    RecordedBoxes boxes;
    std::string master = "/old/master", slave = "/old/slave", dbgInfo;
    CPathDlg dlg;
    dlg.SetPaths(&master, &slave, &dbgInfo, 0);
    dlg.show();
    EXPECT_FALSE(dlg.Control<QLineEdit>(CPathDlg::IDC_SLAVE)->isVisible());
    EXPECT_FALSE(dlg.Control<QLabel>(CPathDlg::IDC_SLAVE_LABEL)->isVisible());
    dlg.Control<QLineEdit>(CPathDlg::IDC_MASTER)->setText(QString::fromStdString(dir.File("typo.db")));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Control<QLineEdit>(CPathDlg::IDC_MASTER)->text(), "/old/master");
    EXPECT_EQ(master, "/old/master");
}

TEST(CPathDlgTest, BrowsingTheMasterAlsoSetsTheDbgInfoFolder) {
    TempDir dir;
    // The folder has to exist before the file can be written into it. A result of 0 from mkdir
    // means success.
    ASSERT_EQ(::mkdir(dir.File("dbs").c_str(), 0700), 0);
    ASSERT_TRUE(WriteWholeFile(dir.File("dbs/target.db"), "db"));
    ASSERT_EQ(::mkdir(dir.File("dbginfo").c_str(), 0700), 0);
    ScriptedChooser chooser;
    std::string master, slave, dbgInfo;
    CPathDlg dlg;
    dlg.SetPaths(&master, &slave, &dbgInfo, 1);
    dlg.SetRecentFolder(dir.Path());
    dlg.show();
    chooser.ThenFile(dir.File("dbs/target.db"));
    dlg.OnBrowseMaster();
    EXPECT_EQ(chooser.lastDirectory.toStdString(), dir.Path());
    EXPECT_EQ(chooser.lastFileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(dlg.Control<QLineEdit>(CPathDlg::IDC_MASTER)->text().toStdString(), dir.File("dbs/target.db"));
    // Choosing the master fills this edit with the folder of the chosen file: "dbs/target.db"
    // gives "dbs".
    EXPECT_EQ(dlg.Control<QLineEdit>(CPathDlg::IDC_DBGINFO)->text().toStdString(), dir.File("dbs"));
    // The chooser hands out its scripted answer for a folder in the same way as for a file. This
    // choice replaces the folder derived from the master.
    chooser.ThenFile(dir.File("dbginfo"));
    dlg.OnBrowseDbgInfo();
    EXPECT_EQ(chooser.lastTitle, "Set DbgInfo DB Path");
    EXPECT_EQ(dlg.Control<QLineEdit>(CPathDlg::IDC_DBGINFO)->text().toStdString(), dir.File("dbginfo"));
    // The slave edit is shown but still empty, and OK goes through: an empty slave is not looked
    // up as a file.
    dlg.accept();
    EXPECT_EQ(master, dir.File("dbs/target.db"));
    EXPECT_EQ(dbgInfo, dir.File("dbginfo"));
}

// ------------------------------------------------------------ CAutoSaveDlg

TEST(CAutoSaveDlgTest, MinutesThatDoNotParseKeepTheOldValue) {
    // Parsing takes the number at the start and ignores what follows, so "7 min" gives 7. Where no
    // number leads, as in "abc" or an empty edit, the 15 set below survives.
    struct Case {
        const char* minutes;
        int32_t expected;
    } cases[] = {{"abc", 15}, {"30", 30}, {"", 15}, {"7 min", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        RegData settings;
        settings.autoSaveMinutes = 15;
        std::vector<bool> exchanges;
        // The callback runs with true to bring the bar's state into the settings and with false
        // for the way back. Keeping the flags in a list checks their order as well as their
        // number.
        CAutoSaveDlg dlg(settings, [&](bool toSettings) { exchanges.push_back(toSettings); });
        dlg.show();
        EXPECT_EQ(dlg.Control<QLineEdit>(CAutoSaveDlg::IDC_MINUTES)->text(), "15");
        dlg.Control<QCheckBox>(CAutoSaveDlg::IDC_ENABLE)->setChecked(true);
        dlg.Control<QLineEdit>(CAutoSaveDlg::IDC_BASE)->setText("/logs/auto");
        dlg.Control<QLineEdit>(CAutoSaveDlg::IDC_MINUTES)->setText(c.minutes);
        dlg.accept();
        EXPECT_EQ(settings.autoSaveMinutes, c.expected);
        EXPECT_EQ(settings.autoSaveEnabled, 1);
        EXPECT_EQ(settings.autoSaveBase, "/logs/auto");
        // The bar is read when the dialog opens and written on OK.
        EXPECT_EQ(exchanges, (std::vector<bool>{true, false}));
    }
}

TEST(CAutoSaveDlgTest, BrowseStartsInTheBaseFolder) {
    TempDir dir;
    ScriptedChooser chooser;
    RegData settings;
    // The base is a path with a file name stem, not a folder. The chooser therefore starts in the
    // part before "auto", which is the test folder.
    settings.autoSaveBase = dir.File("auto");
    CAutoSaveDlg dlg(settings);
    dlg.show();
    chooser.ThenFile(dir.File("night.dmp"));
    dlg.OnBrowse();
    EXPECT_EQ(chooser.lastDirectory.toStdString(), dir.Path());
    // The default suffix stays "lmg" even though the scripted answer ends in ".dmp". The edit
    // receives neither, as the extension is cut off.
    EXPECT_EQ(chooser.lastSuffix, "lmg");
    EXPECT_EQ(dlg.Control<QLineEdit>(CAutoSaveDlg::IDC_BASE)->text().toStdString(), dir.File("night"));
}

// ------------------------------------------------------- CDlgLogStatistics

TEST(CDlgLogStatisticsTest, ShowsAndRewritesTheDiagnosticLogSettings) {
    TempDir dir;
    const std::string ini = dir.File("config.ini");
    // The section has no CT_PS_STATISTICS key, so the PS box must start unchecked, while L1 is
    // switched on. LOGFILE_1 holds a full path, which selects the "save to" button and fills the
    // path edit.
    ASSERT_TRUE(WriteWholeFile(ini, "[LUMBRIX_TRACE]\nLOGFILE_1=" + dir.File("stats.log") +
                                        "\nCT_L1_STATISTICS=1\nSHOW_AVG=1\n"));
    EngineConfig config(ini, dir.Path());
    config.Log().Open();
    CDlgLogStatistics dlg(config.Log());
    dlg.show();
    auto* enable = dlg.Control<QCheckBox>(CDlgLogStatistics::IDC_ENABLE);
    auto* l1 = dlg.Control<QCheckBox>(CDlgLogStatistics::IDC_L1);
    auto* ps = dlg.Control<QCheckBox>(CDlgLogStatistics::IDC_PS);
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(l1->isChecked());
    EXPECT_FALSE(ps->isChecked());
    EXPECT_TRUE(dlg.Control<QRadioButton>(CDlgLogStatistics::IDC_SAVE_TO)->isChecked());
    EXPECT_EQ(dlg.Control<QLineEdit>(CDlgLogStatistics::IDC_PATH)->text().toStdString(),
              dir.File("stats.log"));
    EXPECT_TRUE(dlg.Control<QCheckBox>(CDlgLogStatistics::IDC_SHOW_BYTES)->isChecked());

    // Beside the log, PS only.
    l1->setChecked(false);
    ps->setChecked(true);
    dlg.Control<QRadioButton>(CDlgLogStatistics::IDC_SAME_FOLDER)->setChecked(true);
    dlg.Control<QCheckBox>(CDlgLogStatistics::IDC_SHOW_BYTES)->setChecked(false);
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    // The file is loaded again from disk, so the checks see what accept saved and not what the
    // dialog or the configuration holds in memory.
    IniFile written = IniFile::Load(ini);
    // For the log's own folder the key holds this fixed word in place of a path.
    EXPECT_EQ(written.GetString("LUMBRIX_TRACE", "LOGFILE_1", ""), "LOG_SAVE_DIR");
    EXPECT_EQ(written.GetInt("LUMBRIX_TRACE", "CT_PS_STATISTICS", 0), 1);
    // With 0 as the default, a missing key and a stored 0 count alike. The line above needs a
    // stored 1 to pass.
    EXPECT_EQ(written.GetInt("LUMBRIX_TRACE", "CT_L1_STATISTICS", 0), 0);

    // Switching accounting off clears and disables the options, and removes the section.
    CDlgLogStatistics again(config.Log());
    // The second dialog is built on the same log object, so its buttons show what the first one
    // saved.
    again.show();
    EXPECT_TRUE(again.Control<QRadioButton>(CDlgLogStatistics::IDC_SAME_FOLDER)->isChecked());
    again.Control<QCheckBox>(CDlgLogStatistics::IDC_ENABLE)->setChecked(false);
    // The option is cleared and disabled as soon as the box changes, before OK is pressed.
    EXPECT_FALSE(again.Control<QCheckBox>(CDlgLogStatistics::IDC_PS)->isChecked());
    EXPECT_FALSE(again.Control<QCheckBox>(CDlgLogStatistics::IDC_PS)->isEnabled());
    again.accept();
    // The default "none" comes back only if the key is gone; a key kept with an empty or old value
    // would fail here.
    EXPECT_EQ(IniFile::Load(ini).GetString("LUMBRIX_TRACE", "LOGFILE_1", "none"), "none");
}

// ------------------------------------------------------ CDlgRUZIRUOptions

TEST(CDlgRUZIRUOptionsTest, BrowsingChoosesThePathSourceAndOkReportsAReload) {
    TempDir dir;
    ScriptedChooser chooser;
    CDlgRUZIRUOptions dlg(1, 0, "");
    dlg.show();
    EXPECT_TRUE(dlg.Control<QCheckBox>(CDlgRUZIRUOptions::IDC_SAVE)->isChecked());
    EXPECT_TRUE(dlg.Control<QRadioButton>(CDlgRUZIRUOptions::IDC_AUTO)->isChecked());
    chooser.ThenFile(dir.File("libcodec.so"));
    dlg.OnBrowse();
    EXPECT_EQ(chooser.lastFilters.first(), "Dll file (*.so)");
    // Browsing moves the selection from the automatic button to the path button without a click.
    // This is the choice that Source reports as 3 below.
    EXPECT_TRUE(dlg.Control<QRadioButton>(CDlgRUZIRUOptions::IDC_PATH_ONLY)->isChecked());
    dlg.Control<QCheckBox>(CDlgRUZIRUOptions::IDC_SAVE)->setChecked(false);
    dlg.accept();
    EXPECT_EQ(dlg.SaveToLog(), 0);
    EXPECT_EQ(dlg.Source(), 3);
    EXPECT_EQ(dlg.Path(), dir.File("libcodec.so"));
    // The arguments are the source and path in use before. A different source needs a reload, as
    // does the same source with another path; the last check has both equal and needs none.
    EXPECT_TRUE(dlg.ReloadNeeded(0, ""));
    EXPECT_TRUE(dlg.ReloadNeeded(3, "/other.so"));
    EXPECT_FALSE(dlg.ReloadNeeded(3, dir.File("libcodec.so")));
}

// --------------------------------------------------------------- CASMBMDlg

class CASMBMDlgTest : public testing::Test {
protected:
    // The capability flags are shared by the whole process. Without this, the feature set in one
    // test would still be on in the tests that follow.
    void TearDown() override { TargetCapability::Global().Clear(); }
    RecordedBoxes boxes_;
    // Dialogs get the address of this object. As a fixture member it outlives the dialogs, which
    // are local to the test bodies.
    FakeTargetActions engine_;
    std::vector<std::string> notes_;
};

TEST_F(CASMBMDlgTest, ResultTextsAreShownAndNoted) {
    struct Case {
        bool start;
        // What the engine call returns, with status as its second answer. Success needs both true
        // and 0: true with 3 and false with 0 lead to the same "can't send" text.
        bool ok;
        int status;
        const char* text;
    } cases[] = {
        {true, true, 0, "Start BM succeed."},
        {true, true, 3,
         "Start BM failed. Can't send Config BM command. \nPlease see [View] -> [Lumbrix information]"},
        {true, false, 0,
         "Start BM failed. Can't send Config BM command. \nPlease see [View] -> [Lumbrix information]"},
        {true, false, 1, "Start BM failed. Receive wrong report data.\r\n"},
        {true, false, 2, "Start BM failed. Timeout. The operation may be not successful.\r\n"},
        {false, true, 0, "Stop BM succeed."},
        {false, true, 3,
         "Stop BM failed. Can't send Config BM command. \nPlease see [View] -> [Lumbrix information]"},
        {false, false, 1, "Stop BM failed. Receive wrong report data.\r\n"},
        {false, false, 2, "Stop BM failed. Timeout. The operation may be not successful.\r\n"},
    };
    uint8_t option = 0;
    CASMBMDlg dlg(option);
    dlg.SetEngine(&engine_, true);
    dlg.SetLogLumInfo([this](const std::string& t) { notes_.push_back(t); });
    dlg.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One dialog serves all the rows, so the recorders are emptied before each; otherwise the
        // texts of earlier rows would still be in the lists.
        boxes_.texts.clear();
        notes_.clear();
        // The answer must be in place before the handler runs, because the handler asks the engine
        // and reports the outcome at once.
        engine_.Answer(c.ok, c.status);
        c.start ? dlg.OnStart() : dlg.OnStop();
        EXPECT_EQ(boxes_.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(notes_, std::vector<std::string>{c.text});
    }
}

TEST_F(CASMBMDlgTest, RangesAreReadAsHexInEditOrderAndEmptyEditsSendZero) {
    uint8_t option = 0;
    CASMBMDlg dlg(option);
    dlg.SetEngine(&engine_, true);
    dlg.show();
    // Hexadecimal is read up to the first character that does not fit: "12 34" gives 0x12, "zz"
    // and an empty edit give 0. The prefix in "0xB0" is allowed, and "ffffffff" is the largest
    // value of 32 bits.
    const char* texts[8] = {"1000", "1fff", "", "zz", "A0000000", "0xB0", "ffffffff", "12 34"};
    // The eight edits have consecutive ids, so the loop index is also the place in lastRanges.
    for (int i = 0; i < 8; ++i)
        dlg.Control<QLineEdit>(CASMBMDlg::IDC_RANGE_FIRST + i)->setText(texts[i]);
    dlg.Control<QRadioButton>(CASMBMDlg::IDC_3G_TIME)->setChecked(true);
    dlg.OnStart();
    EXPECT_EQ(engine_.lastRanges,
              (std::array<uint32_t, 8>{0x1000, 0x1fff, 0, 0, 0xA0000000, 0xB0, 0xffffffff, 0x12}));
    EXPECT_EQ(engine_.lastTimestampType, 1u);
}

TEST_F(CASMBMDlgTest, TheParsingOptionFollowsTheCheckBoxOnlyWithTheTargetFeature) {
    uint8_t option = 0;
    {
        CASMBMDlg dlg(option);
        dlg.SetEngine(&engine_, true);
        dlg.show();
        auto* parse = dlg.Control<QCheckBox>(CASMBMDlg::IDC_PARSE);
        EXPECT_FALSE(parse->isEnabled());
        // A program can check a disabled box although a user cannot. The option must stay 0 even
        // then, and nothing may be sent.
        parse->setChecked(true);
        dlg.accept();
        EXPECT_EQ(option, 0);
        EXPECT_TRUE(engine_.calls.empty());
    }
    // The feature is set before the second dialog is built. The first one lives in its own block,
    // so it is already gone by now.
    TargetCapability::Global().Set(TargetCapability::kBusMonitorWorkaround);
    CASMBMDlg dlg(option);
    dlg.SetEngine(&engine_, true);
    dlg.show();
    auto* parse = dlg.Control<QCheckBox>(CASMBMDlg::IDC_PARSE);
    EXPECT_TRUE(parse->isEnabled());
    parse->setChecked(true);
    // Start sends the changed option first and the start command second, as the recorded order
    // below shows.
    dlg.OnStart();
    dlg.accept(); // unchanged since Start: no second toggle
    EXPECT_EQ(option, 1);
    EXPECT_EQ(engine_.calls, (std::vector<std::string>{"workaround 1", "start"}));
}

TEST_F(CASMBMDlgTest, WithoutAConnectionStartAndStopAreDisabled) {
    uint8_t option = 1;
    CASMBMDlg dlg(option);
    dlg.SetEngine(&engine_, false);
    dlg.show();
    // False as the second argument of SetEngine means no connection, even with an engine present.
    // The parsing box still shows the option of 1.
    EXPECT_FALSE(dlg.Control<QPushButton>(CASMBMDlg::IDC_START)->isEnabled());
    EXPECT_FALSE(dlg.Control<QPushButton>(CASMBMDlg::IDC_STOP)->isEnabled());
    EXPECT_TRUE(dlg.Control<QCheckBox>(CASMBMDlg::IDC_PARSE)->isChecked());
}

TEST_F(CASMBMDlgTest, WithoutAnEngineNothingIsSent) {
    uint8_t option = 0;
    CASMBMDlg dlg(option);
    dlg.show();
    // SetEngine was not called, so both handlers have to return without a result box, success or
    // failure.
    dlg.OnStart();
    dlg.OnStop();
    EXPECT_TRUE(boxes_.texts.empty());
    EXPECT_TRUE(engine_.calls.empty());
}

// ------------------------------------------------------- CAssertWarningDlg

TEST(CAssertWarningDlgTest, CollectsTheWarningsAndTellsTheMainWindowOnExit) {
    MainWindowSpy spy;
    CAssertWarningDlg dlg(spy.Ref());
    dlg.AddMessage("assert 1");
    dlg.AddMessage("assert 2");
    dlg.show();
    EXPECT_EQ(dlg.List()->count(), 2);
    // The texts are joined with nothing between them, so a separator has to be part of the message
    // itself.
    EXPECT_EQ(dlg.Text(), "assert 1assert 2");
    dlg.Control<QPushButton>(2)->click();
    EXPECT_FALSE(dlg.isVisible());
    // Exactly one notice is expected; closing through the button must not report twice.
    EXPECT_EQ(spy.Events(CAssertWarningDlg::UM_CLOSE_AUX_FRAME_B).size(), 1u);
}

} // namespace
