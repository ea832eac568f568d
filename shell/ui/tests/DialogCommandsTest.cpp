/*
 * Drives the dialog and tool commands of the main window from the menu action to the stored
 * result. A test first hands the chooser an answer, then triggers an action by its command id. The
 * dialog opens and is answered inside that trigger, so the outcome can be read on the next line.
 * Results are looked up in the application object, the profile, the settings files or the shell's
 * recorded messages. Target capabilities, the engine configuration and the program folder outlive
 * a single test, so tests clear or rewrite what they depend on.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CDlgPlaySoundEffects.h"
#include "CDlgPostProcess.h"
#include "CDlgTimePanel.h"
#include "CLmg2TxtBatchDlg.h"
#include "CLmg2TxtSettingDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPathDlg.h"
#include "CSoundListCtrl.h"
#include "CTwoRecentFileList.h"
#include "DialogCommands.h"
#include "DocChannels.h"
#include "EngineConfig.h"
#include "FakeControlChooser.h"
#include "IniFile.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "ProgramFolder.h"
#include "ProgramOptionFiles.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "SampleTargetDatabase.h"
#include "SoundEffects.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "ToolCommands.h"

namespace {

// Controls carry their numeric id as object name, so id 1724 is found as "1724". T may be a base
// class such as QAbstractButton, which matches check boxes and radio buttons alike. The result is
// null when the dialog has no such child, and the callers below use it without a test.
template <class T> T* ControlOf(QDialog& dialog, int id) {
    return dialog.findChild<T*>(QString::number(id));
}

// The program with its main frame and the dialog commands, unattended (the
// shell's messages are recorded, never shown), and a chooser that answers
// the dialogs.
struct Rig {
    // The frame has to exist before the two Install calls, which take it by reference. EXPECT is
    // used because a fatal ASSERT cannot return from a constructor.
    Rig() {
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        EXPECT_TRUE(shell.CreateMainFrame());
        app.CreateRecentLists();
        InstallDialogCommands(*shell.MainFrame(), app, shell);
        InstallToolCommands(*shell.MainFrame(), app, shell);
    }
    // The capabilities belong to the whole process, so those set by OpenLog would otherwise still
    // be on in the next test.
    ~Rig() { TargetCapability::Global().Clear(); }

    // A log opened as the File menu opens it (state 2), on a target with
    // frame numbers, the bus monitor and its parsing option.
    void OpenLog() {
        log = temp.File("small.lmg");
        OpenSampleLog(app, log);
        // A fatal failure in a helper only returns from that helper, so it has to be asked for
        // here. The calling test still continues after OpenLog returns.
        if (testing::Test::HasFatalFailure())
            return;
        for (uint32_t feature : {TargetCapability::kPsNoFn, TargetCapability::kBusMonitorWorkaround,
                                 TargetCapability::kTarskBusMonitor})
            TargetCapability::Global().Set(feature);
    }
    MainMenus& Menus() { return shell.MainFrame()->Menus(); }
    // Chooses the command from the main window as the user would: false when
    // the command is not there or not enabled.
    bool Trigger(int id) {
        // The enabled states are brought up to date first, because the test may have changed the
        // application's state since the last refresh. A disabled action would ignore trigger()
        // silently; the check below turns that into a false the test can assert on.
        shell.UpdateCommands();
        QAction* action = Menus().Action(id);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    // Unlike Trigger, this expects the command to be in the menus: a missing action is not caught.
    bool Checked(int id) {
        shell.UpdateCommands();
        return Menus().Action(id)->isChecked();
    }
    // The user fills the dialog in and presses OK, or presses Cancel.
    void AnswerOk(std::function<void(QDialog&)> fill) {
        // The function is copied into the answer, which stays in force for every later dialog
        // until another one replaces it. An empty fill accepts the dialog just as it opened.
        chooser.dialogAnswer = [fill](QDialog& dialog) {
            dialog.show();
            if (fill)
                fill(dialog);
            dialog.accept();
        };
    }
    void AnswerCancel() {
        chooser.dialogAnswer = [](QDialog& dialog) {
            dialog.show();
            dialog.reject();
        };
    }
    // A path with the test folder written as "@".
    std::string Rel(const std::string& path) const {
        // The path must start with the folder, not merely contain it. With the folder /tmp/t,
        // "/tmp/t/quick" becomes "@/quick", "/tmp/t" itself becomes "@", and other paths come back
        // unchanged. This keeps expected texts independent of the folder's name.
        return path.rfind(temp.Path(), 0) == 0 ? "@" + path.substr(temp.Path().size()) : path;
    }
    std::string LastMessage() const {
        return shell.MessagesShown().empty() ? std::string() : shell.MessagesShown().back();
    }
    QDockWidget* TimeDock() const { return shell.MainFrame()->TimePanel(); }

    // Members are built in this order and destroyed in reverse. The shell refers to the
    // application, so app must stand before it, and the folder declared first outlives everything
    // that may use its files.
    TempDir temp;
    std::string log;
    CLumbrixApp app;
    QtShell shell{app};
    FakeControlChooser chooser;
};

// setText emits textChanged but not textEdited, so a dialog sees a changed field rather than
// typing.
void SetText(QDialog& dialog, int id, const std::string& text) {
    ControlOf<QLineEdit>(dialog, id)->setText(QString::fromStdString(text));
}
// Goes through the button's clicked signal as a real press does, and does nothing on a disabled
// button.
void Click(QDialog& dialog, int id) {
    ControlOf<QAbstractButton>(dialog, id)->click();
}
// Sets the state outright, whatever it was before. Only toggled is emitted, and only on a change,
// so code waiting for clicked does not run.
void Check(QDialog& dialog, int id, bool on) {
    ControlOf<QAbstractButton>(dialog, id)->setChecked(on);
}

// ------------------------------------------------------------ dialogs

struct DialogCase {
    const char* name;
    int id;
    // The rig is passed along for rows whose input is a path in the test folder.
    std::function<void(QDialog&, Rig&)> fill; // what the user enters before OK
    // Runs three times per row: at the start, after Cancel and after OK. It must therefore only
    // read.
    std::function<std::string(Rig&)> value;   // what the command stores
    std::string afterOk;
};

// One rig serves all the rows, so what a row stores with OK is still there for the rows after it.
// Each row is cancelled first, while its starting value is intact, and accepted second.
TEST(DialogCommandsTest, EachDialogStoresItsValuesOnOkOnly) {
    Rig rig;
    rig.OpenLog();
    const DialogCase cases[] = {
        {"Conversion Type", kCmdConversionType, [](QDialog& d, Rig&) { Click(d, 1568); },
         [](Rig& r) { return std::to_string(r.app.m_nConversionType); }, "2"},
        {"GPS baud rate", kCmdOptGpsBaudRate, [](QDialog& d, Rig&) { SetText(d, 1724, "9600"); },
         [](Rig& r) {
             // Joins the value in memory with the one in the profile, so the row fails if the
             // command updates only one of them. The -1 is the fallback for an entry that is not
             // there.
             return std::to_string(r.app.m_settings.gpsBaudRate) + " stored " +
                    std::to_string(GetProfileInt(kProgramOptionsSection, "GPS Baud Rate", -1));
         },
         "9600 stored 9600"},
        {"Register handler", kCmdRegisterHandler, [](QDialog& d, Rig&) { SetText(d, 1558, "Nowhere"); },
         [](Rig& r) { return r.app.m_strRegisterClass + " | " + r.LastMessage(); },
         "Nowhere | Can't find the window : NowhereClassName."},
        {"Auto Save", kCmdOptAutoSave,
         [](QDialog& d, Rig&) {
             Check(d, 1978, true);
             SetText(d, 1966, "30");
         },
         [](Rig& r) {
             return std::to_string(r.app.m_settings.autoSaveEnabled) + " " +
                    std::to_string(r.app.m_settings.autoSaveMinutes);
         },
         "1 30"},
        {"Default log path", kCmdSetDefaultLogPath,
         [](QDialog& d, Rig& r) { SetText(d, 1000, r.temp.File("quick")); },
         [](Rig& r) { return r.Rel(r.app.m_strAutoSaveBase); }, "@/quick"},
        {"Database path", kCmdSetDatabasePath,
         [](QDialog& d, Rig& r) {
             // The log opened by the rig doubles as the database file, since it is a file that
             // exists in the test folder.
             SetText(d, 1000, r.log);
             SetText(d, 1750, r.temp.Path());
         },
         [](Rig& r) {
             // Three results in one text: the file, the folder and the newest entry of the recent
             // list. The folder is the test folder itself, which Rel shortens to a bare "@".
             return r.Rel(r.app.m_settings.databasePath) + " " + r.Rel(r.app.m_settings.databaseFolder) +
                    " recent " + r.Rel((*r.app.RecentDatabases())[0]);
         },
         "@/small.lmg @ recent @/small.lmg"},
        {"RUZIRU options", kCmdOptRuziru,
         [](QDialog& d, Rig&) {
             Check(d, 1882, false);
             Click(d, 1880);
         },
         [](Rig& r) {
             // The first number is the unchecked box, the second the source picked by the click;
             // the profile must repeat the source.
             return std::to_string(r.app.m_settings.saveRuzIruToLog) + " " +
                    std::to_string(r.app.m_settings.ruzIruSource) + " stored " +
                    std::to_string(GetProfileInt(kProgramOptionsSection, "RUZIRU Source", -1));
         },
         "0 2 stored 2"},
        {"Log statistics", kCmdOptLogStatistics,
         [](QDialog& d, Rig&) {
             Check(d, 1898, true);
             Check(d, 1883, true);
         },
         [](Rig&) {
             // This option is looked up in the process-wide engine configuration, not in the
             // application. The row needs the stream to be off at the start, which the ASSERT_NE
             // in the loop checks.
             return std::string(EngineConfig::Global().Log().HasStream(CT_L1_STATISTICS) ? "L1" : "-");
         },
         "L1"},
        {"PS module style", kCmdPsModuleStyle, [](QDialog& d, Rig&) { Click(d, 2011); },
         [](Rig& r) { return std::to_string(r.app.m_settings.listOption2); }, "1"},
        {"Show frame info", kCmdOptShowFrameInfo, [](QDialog& d, Rig&) { Check(d, 1875, true); },
         [](Rig& r) { return std::to_string(r.app.m_bShowFrameInfo); }, "1"},
        {"Bus monitor", kCmdConfigBusMonitor, [](QDialog& d, Rig&) { Check(d, 1956, true); },
         [](Rig& r) { return std::to_string(r.app.m_settings.busMonitorParseOption); }, "1"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.value(rig);
        // If the starting value already equalled the expected one, the OK step would pass without
        // the command storing anything.
        ASSERT_NE(before, c.afterOk);
        const int runs = rig.chooser.dialogCalls;
        rig.AnswerCancel();
        ASSERT_TRUE(rig.Trigger(c.id));
        // Exactly one more dialog: the command really asked, and it did not ask twice.
        EXPECT_EQ(rig.chooser.dialogCalls, runs + 1);
        EXPECT_EQ(c.value(rig), before);
        rig.AnswerOk([&](QDialog& d) { c.fill(d, rig); });
        ASSERT_TRUE(rig.Trigger(c.id));
        EXPECT_EQ(rig.chooser.dialogCalls, runs + 2);
        EXPECT_EQ(c.value(rig), c.afterOk);
    }
}

// The same answer serves both kinds of dialog and tells them apart by type. No log is opened here,
// so the command must be enabled without one.
TEST(DialogCommandsTest, BatchConversionKeepsTheApplicationsSettingsDialog) {
    Rig rig;
    std::vector<std::string> seen;
    rig.chooser.dialogAnswer = [&](QDialog& d) {
        d.show();
        if (auto* batch = dynamic_cast<CLmg2TxtBatchDlg*>(&d)) {
            seen.push_back("batch");
            batch->accept(); // "&Next...": asks for the outputs first
        } else if (dynamic_cast<CLmg2TxtSettingDlg*>(&d)) {
            QCheckBox* l1 = ControlOf<QCheckBox>(d, CLmg2TxtSettingDlg::IDC_L1);
            // The state is noted before the box is ticked. The first run finds it off; the second
            // finds it on only if the tick of the first run was kept.
            seen.push_back(l1->isChecked() ? "L1 on" : "L1 off");
            l1->setChecked(true);
            d.accept();
        } else {
            // Any other dialog is cancelled and leaves no entry in seen.
            d.reject();
        }
    };
    ASSERT_TRUE(rig.Trigger(kCmdLmg2TxtBatch));
    ASSERT_TRUE(rig.Trigger(kCmdLmg2TxtBatch));
    EXPECT_EQ(seen, (std::vector<std::string>{"batch", "L1 off", "batch", "L1 on"}));
}

// Each mode gets a rig of its own, so neither the mode nor the recent list carries over.
TEST(DialogCommandsTest, DatabasePathAskedByTheApplicationShowsTheSlaveOnlyForDnt) {
    for (const bool dnt : {false, true}) {
        SCOPED_TRACE(dnt ? "DNT" : "logging");
        Rig rig;
        // The rig starts unattended; here the shell is meant to ask, and the chooser answers in
        // the user's place.
        rig.shell.SetUnattended(false);
        if (dnt) {
            ASSERT_TRUE(rig.app.m_loggingState.EnterMode(LiveMode::Dnt));
        }
        const std::string db = rig.temp.File("target.db");
        ASSERT_TRUE(WriteWholeFile(db, "x"));
        // Starts as the opposite of the expected result, so the comparison below fails if the
        // dialog never comes up.
        bool slaveShown = !dnt;
        rig.AnswerOk([&](QDialog& d) {
            // isVisibleTo asks whether the field would show once its dialog does, so the answer
            // does not depend on the window being on screen.
            slaveShown = ControlOf<QLineEdit>(d, CPathDlg::IDC_SLAVE)->isVisibleTo(&d);
            SetText(d, CPathDlg::IDC_MASTER, db);
        });
        std::string path;
        ASSERT_TRUE(rig.app.GetDatabasePath(path));
        EXPECT_EQ(path, db);
        EXPECT_EQ(slaveShown, dnt);
        EXPECT_EQ((*rig.app.RecentDatabases())[0], db);
    }
}

// The last check relies on a new application starting with an empty database path; the call count
// shows that the false came from a cancelled dialog and not from a question left out.
TEST(DialogCommandsTest, CancelledDatabasePathLeavesNoDatabase) {
    Rig rig;
    rig.shell.SetUnattended(false);
    rig.AnswerCancel();
    std::string path;
    EXPECT_FALSE(rig.app.GetDatabasePath(path));
    EXPECT_EQ(rig.chooser.dialogCalls, 1);
    EXPECT_TRUE(rig.app.m_settings.databasePath.empty());
}

TEST(DialogCommandsTest, KdwpPortIsKeptForTheNextSwitch) {
    Rig rig;
    rig.OpenLog();
    // The mode is entered first and the connection made second; the channel command is used on a
    // connected log.
    ASSERT_TRUE(rig.app.m_loggingState.EnterMode(LiveMode::Logging));
    ASSERT_TRUE(rig.app.m_loggingState.Transit(StateEvent::Connect));
    rig.AnswerOk([](QDialog& d) { SetText(d, 1172, "5005"); });
    ASSERT_TRUE(rig.Trigger(kCmdKdwpChannelOn));
    // No target answers the KDWP control of the switch.
    EXPECT_NE(rig.LastMessage().find("KDWP Channel Error: Fail to send command to Target!"),
              std::string::npos);
    // The dialog comes again once the channel is closed.
    ASSERT_NE(rig.app.CurrentDocument(), nullptr);
    rig.app.CurrentDocument()->CloseKdwpChannel();
    std::string shown;
    // Reads the port the dialog offers, then cancels, so the second trigger changes nothing. The
    // text must be 5005 although the first switch ended in an error message.
    rig.chooser.dialogAnswer = [&](QDialog& d) {
        d.show();
        shown = ControlOf<QLineEdit>(d, 1172)->text().toStdString();
        d.reject();
    };
    ASSERT_TRUE(rig.Trigger(kCmdKdwpChannelOn));
    EXPECT_EQ(shown, "5005");
}

// ------------------------------------------------------------ time panel

TEST(DialogCommandsTest, TimePanelLivesInItsDockAndItsCloseButtonHidesIt) {
    Rig rig;
    auto* panel = dynamic_cast<CDlgTimePanel*>(rig.TimeDock()->widget());
    ASSERT_NE(panel, nullptr);
    // isVisible is true only when the parents are shown as well, so the frame has to be shown
    // before the dock is checked.
    rig.shell.MainFrame()->show();
    rig.shell.PrepareTimePanel(true);
    ASSERT_TRUE(rig.TimeDock()->isVisible());
    panel->CloseButton()->click();
    EXPECT_FALSE(rig.TimeDock()->isVisible());
    // The close button must also clear the stored setting, not just hide the dock.
    EXPECT_EQ(rig.app.m_settings.timePanelShown, 0);
}

TEST(DialogCommandsTest, ShowL1TimeInfoShowsOrHidesThePanelAfterTheDialog) {
    Rig rig;
    rig.OpenLog();
    rig.shell.MainFrame()->show();
    struct Step {
        const char* name;
        int answer; // 1 OK with the switch on, 0 OK with it off, -1 Cancel
        bool shown;
    };
    // The order matters, as each step starts from what the one before left. Cancel is tried once
    // with the panel shown and once with it hidden, and must keep either state.
    const Step steps[] = {{"switched on", 1, true},
                          {"cancelled", -1, true},
                          {"switched off", 0, false},
                          {"cancelled while off", -1, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.answer < 0)
            rig.AnswerCancel();
        else
            rig.AnswerOk([on = step.answer == 1](QDialog& d) { Check(d, 1875, on); });
        ASSERT_TRUE(rig.Trigger(kCmdOptShowL1TimeInfo));
        // The stored setting and the dock on screen are checked separately, so they cannot drift
        // apart unnoticed.
        EXPECT_EQ(rig.app.m_settings.timePanelShown != 0, step.shown);
        EXPECT_EQ(rig.TimeDock()->isVisible(), step.shown);
    }
}

// ------------------------------------------------------------ option toggles

struct ToggleCase {
    int id;
    std::function<bool(const CLumbrixApp&)> option;
};

TEST(DialogCommandsTest, OptionTogglesFlipAndTheirCheckMarksFollow) {
    Rig rig;
    rig.OpenLog();
    // The updater's option changes only with its settings file.
    std::filesystem::create_directories(GetProgramFolder() + "/Uplift");
    ASSERT_TRUE(WriteWholeFile(UpliftSettingsPath(), "[UPDATE_CONFIG]\ncheck_update = 1\n"));
    // A reference, so the rows that read it see each change the commands make.
    const RegData& s = rig.app.m_settings;
    const ToggleCase cases[] = {
        {kCmdOptSyncViews, [](const CLumbrixApp& a) { return a.m_bSyncViews; }},
        {kCmdOptAutoReadStatistics, [&](const CLumbrixApp&) { return s.autoReadStatistics != 0; }},
        {kCmdOptCompareStructure, [](const CLumbrixApp& a) { return a.m_bCompareStructure; }},
        {kCmdOptAutoRetry, [](const CLumbrixApp& a) { return a.m_bAutoRetryTransfer; }},
        {kCmdOptParseL1Offline, [](const CLumbrixApp& a) { return a.m_bParseL1Offline; }},
        {kCmdLabLogging, [](const CLumbrixApp& a) { return a.m_bLabLogging; }},
        {kCmdOptAutoSaveAbnormal, [&](const CLumbrixApp&) { return s.autoSaveAbnormalEventInfo != 0; }},
        {kCmdOptOnDemandDecoding, [](const CLumbrixApp& a) { return a.m_bNewLogFormat; }},
        {kCmdOptUsbAutoReconnect, [&](const CLumbrixApp&) { return s.usbReconnectSamePort != 0; }},
        {kCmdOptAddThroughputInfo, [&](const CLumbrixApp&) { return s.addThroughputInfo != 0; }},
        {kCmdOptFilterL1OnOpen, [](const CLumbrixApp& a) { return a.m_bParseL1; }},
        {kCmdDisableUplift, [](const CLumbrixApp& a) { return a.m_bUpdateCheckDisabled; }},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.id);
        const bool before = c.option(rig.app);
        EXPECT_EQ(rig.Checked(c.id), before);
        // Two flips: an option that starts false is expected true, then false again. Both
        // directions are covered whatever the default is, and every option ends where it began.
        for (const bool expected : {!before, before}) {
            ASSERT_TRUE(rig.Trigger(c.id));
            EXPECT_EQ(c.option(rig.app), expected);
            EXPECT_EQ(rig.Checked(c.id), expected);
        }
    }
    // These commands switch at once; none of them may ask through a dialog.
    EXPECT_EQ(rig.chooser.dialogCalls, 0);
}

TEST(DialogCommandsTest, FilterL1OptionIsReadBackFromConfigIni) {
    Rig rig;
    const std::string config = ProgramConfigPath();
    // The file starts with a section of its own, to show that saving the option adds a section
    // behind it and leaves the existing l1=0 alone.
    ASSERT_TRUE(WriteWholeFile(config, "[LUMBRIX_TRACE]\nl1=0\n"));
    ASSERT_TRUE(rig.app.m_bParseL1);
    ASSERT_TRUE(rig.Trigger(kCmdOptFilterL1OnOpen));
    EXPECT_EQ(ReadWholeFile(config), "[LUMBRIX_TRACE]\nl1=0\n\n[LUMBRIX_PARSE_L1]\nparse_L1=0\n");
    // A second application object has not seen the toggle, so it can learn the value only from the
    // file.
    CLumbrixApp next;
    next.ReadUpdateConfig();
    EXPECT_FALSE(next.m_bParseL1);
}

TEST(DialogCommandsTest, DisableUpliftRewritesTheUpdaterSettings) {
    Rig rig;
    const std::string folder = GetProgramFolder() + "/Uplift";
    // Another test creates this folder and the program folder is shared, so it is removed first.
    // remove_all does not mind when it is absent.
    std::filesystem::remove_all(folder);
    // Without the updater's settings the option stays; the user is told.
    ASSERT_TRUE(rig.Trigger(kCmdDisableUplift));
    EXPECT_FALSE(rig.app.m_bUpdateCheckDisabled);
    EXPECT_EQ(rig.LastMessage(), "Failed to open Uplift.ini.");

    const std::string uplift = UpliftSettingsPath();
    // create_directory returns true only for a folder it made, so this also confirms that the
    // failed command above did not create one.
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_TRUE(WriteWholeFile(uplift, "[UPDATE_CONFIG]\ncheck_update = never\nserver = here\n"));
    ASSERT_TRUE(rig.Trigger(kCmdDisableUplift));
    EXPECT_TRUE(rig.app.m_bUpdateCheckDisabled);
    // The option went from off to on, which is written as "never". The file already said so and
    // stays the same, byte for byte.
    EXPECT_EQ(ReadWholeFile(uplift), "[UPDATE_CONFIG]\ncheck_update = never\nserver = here\n");
    ASSERT_TRUE(rig.Trigger(kCmdDisableUplift));
    EXPECT_FALSE(rig.app.m_bUpdateCheckDisabled);
    // Switching back changes the one value to 1 and keeps the server line.
    EXPECT_EQ(ReadWholeFile(uplift), "[UPDATE_CONFIG]\ncheck_update = 1\nserver = here\n");
    // Disabled for the second time, now starting from 1, so the new application below can report
    // the option as set only if "never" was written again.
    ASSERT_TRUE(rig.Trigger(kCmdDisableUplift));
    CLumbrixApp next;
    next.ReadUpdateConfig();
    EXPECT_TRUE(next.m_bUpdateCheckDisabled);
}

TEST(DialogCommandsTest, PlaySoundEffectsOpensTheRulesOfTheProgramFoldersSoundIni) {
    Rig rig;
    rig.OpenLog();
    ASSERT_TRUE(WriteWholeFile(ProgramFilePath("Sound.ini"),
                               "[Trace]\nCall = [MSG_ID_CC_SETUP_REQ] TRUE ring\nOff = [x] FALSE beep\n"
                               "[Event]\nAny = [MSG_ID_CC_ALERT_IND, alert] TRUE bell\n"));
    std::vector<std::string> shown;
    rig.chooser.dialogAnswer = [&shown](QDialog& dialog) {
        auto* sounds = dynamic_cast<CDlgPlaySoundEffects*>(&dialog);
        // Returns from this answer only, leaving the dialog unaccepted; the test itself goes on
        // and fails at the comparisons.
        ASSERT_NE(sounds, nullptr);
        dialog.show();
        // Trace rules come before event rules, which gives the order Call, Off, Any. The sign
        // shows the TRUE or FALSE of the rule's line.
        for (CSoundListCtrl* list : {sounds->TraceList(), sounds->EventList()})
            for (int row = 0; row < list->rowCount(); ++row)
                shown.push_back(list->item(row, 0)->text().toStdString() + (list->IsRuleOn(row) ? "+" : "-"));
        dialog.accept(); // "&Start Play"
    };
    EXPECT_FALSE(rig.Checked(kCmdPlaySoundEffects));
    ASSERT_TRUE(rig.Trigger(kCmdPlaySoundEffects));
    EXPECT_EQ(shown, (std::vector<std::string>{"Call+", "Off-", "Any+"}));
    SoundEffects& sounds = rig.app.CurrentDocument()->Sounds();
    EXPECT_EQ(sounds.SettingsPath(), ProgramFilePath("Sound.ini"));
    EXPECT_EQ(sounds.SoundFolder(), ProgramFilePath("Sound") + "/");
    // The rule names just "ring"; the path is made of the sound folder, that name and ".wav".
    EXPECT_EQ(sounds.Rules().traceRules[0].soundPath, ProgramFilePath("Sound/ring.wav"));
    EXPECT_TRUE(sounds.IsPlaying());
    EXPECT_TRUE(rig.Checked(kCmdPlaySoundEffects));

    // The second time the rules already loaded are shown, not read again.
    ASSERT_TRUE(WriteWholeFile(ProgramFilePath("Sound.ini"), "[Trace]\nOther = TRUE x\n"));
    // The answer appends, so the first three entries must go before the second run. Reading the
    // new file could not give three rows, as it holds a single line.
    shown.clear();
    ASSERT_TRUE(rig.Trigger(kCmdPlaySoundEffects));
    EXPECT_EQ(shown.size(), 3u);
}

} // namespace

namespace {

// A loopback port nobody listens on just now.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave the port at zero, which asks the system to choose a free one when binding.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    // The steps depend on each other and stop at the first failure, which leaves port at 0. Only
    // after bind can getsockname tell which number was chosen.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket never listens; closing it releases the number so that the channel can take it.
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Tools > Channels > GPS on a connected log: the port dialog, then the
// channel's own report shows in status pane 5 (and in a picture of the
// window).
TEST(DialogCommandsTest, GpsChannelOnShowsListeningInPaneFive) {
    Rig rig;
    rig.OpenLog();
    ASSERT_TRUE(rig.app.m_loggingState.EnterMode(LiveMode::Logging));
    ASSERT_TRUE(rig.app.m_loggingState.Transit(StateEvent::Connect));
    const std::string port = std::to_string(FreeLoopbackPort());
    // "0" means that no port could be found, so there is nothing sensible to type into the dialog.
    ASSERT_NE(port, "0");
    rig.AnswerOk([port](QDialog& d) { SetText(d, 1172, port); });
    CMainFrame* frame = rig.shell.MainFrame();
    frame->resize(1300, 800);
    frame->show();
    ASSERT_TRUE(rig.Trigger(kCmdGpsChannel));
    // The channel itself is listening as soon as the command returns; the status pane follows
    // later, by way of the message queue.
    EXPECT_EQ(rig.app.CurrentDocument()->Channels().Channel(0)->GetState(),
              VirtualChannel_Socket::kListening);
    QElapsedTimer clock;
    clock.start();
    // Nothing runs an event loop here, so the test drives the program's queue and Qt's events
    // itself, for ten seconds at most. The loop also ends when time runs out, so the check after
    // it decides.
    while (frame->StatusText(5) != "GPS Channel: Listening" && clock.elapsed() < 10000) {
        MessageQueue::Main().Pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(frame->StatusText(5), "GPS Channel: Listening");
    EXPECT_TRUE(rig.Checked(kCmdGpsChannel));
    EXPECT_TRUE(frame->grab().save(QString::fromStdString(rig.temp.File("gps_listening.png")), "PNG"));
    // Off: Cancel keeps it listening (the unattended shell cancels every question).
    ASSERT_TRUE(rig.Trigger(kCmdGpsChannel));
    EXPECT_EQ(rig.app.CurrentDocument()->Channels().Channel(0)->GetState(),
              VirtualChannel_Socket::kListening);
    // The cancelled question left the channel open, so the test closes it before the rig goes
    // away.
    rig.app.CurrentDocument()->Channels().CloseVirtualChannel(0);
}

} // namespace

// The document's post-process range comes from the "Log Post Process"
// dialog: a range only when it is accepted with "Set range" checked.
TEST(DialogCommandsTest, PostProcessRangeIsAskedThroughTheDialog) {
    // Built by hand instead of with Rig, whose shell is unattended from the start; here the dialog
    // has to come up first.
    CLumbrixApp app;
    QtShell shell{app};
    app.SetWindows(&shell);
    ASSERT_TRUE(shell.CreateMainFrame());
    FakeControlChooser chooser;
    struct Case {
        const char* name;
        bool accept;
        bool range;
        const char* first;
        const char* last;
        bool asked;
    };
    // The middle row gives its numbers in reverse and leaves the box off: accepting alone must not
    // produce a range. The last row has the box on but is cancelled, which must not either.
    const Case cases[] = {
        {"range", true, true, "5", "9", true},
        {"no range", true, false, "9", "5", false},
        {"cancel", false, true, "5", "9", false},
    };
    for (const Case& c : cases) {
        chooser.dialogAnswer = [&](QDialog& d) {
            d.show();
            ControlOf<QLineEdit>(d, CDlgPostProcess::IDC_FIRST)->setText(c.first);
            ControlOf<QLineEdit>(d, CDlgPostProcess::IDC_LAST)->setText(c.last);
            ControlOf<QCheckBox>(d, CDlgPostProcess::IDC_SET_RANGE)->setChecked(c.range);
            if (c.accept)
                d.accept();
            else
                d.reject();
        };
        // Starting from -1, the 5 and 9 expected below can only have come out of the dialog.
        int first = -1;
        int last = -1;
        EXPECT_EQ(shell.DocHost().AskPostProcessRange(&first, &last), c.asked) << c.name;
        // The two numbers are looked at only after a true result; nothing is expected of them
        // otherwise.
        if (c.asked) {
            EXPECT_EQ(first, 5);
            EXPECT_EQ(last, 9);
        }
    }
    // Unattended: the whole log, no dialog.
    const int calls = chooser.dialogCalls;
    shell.SetUnattended(true);
    int first = 0;
    int last = 0;
    EXPECT_FALSE(shell.DocHost().AskPostProcessRange(&first, &last));
    EXPECT_EQ(chooser.dialogCalls, calls);
    // The shell is destroyed before the application, which therefore has to let go of it first.
    app.SetWindows(nullptr);
}
