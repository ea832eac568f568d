/*
 * Drives the main window's command bars through their controls and handlers and checks what
 * reaches the host, the timers and the settings. The fixture builds a real frame over fake
 * services and gives its bars a fake host, which answers their questions from preset fields and
 * records what they send, report and show. A test therefore sets the host's fields first, calls a
 * handler or clicks a control, then reads the host's lists and the widgets. Command lists load in
 * the background and arrive on the event loop, so each such load has to be waited for before its
 * result is read. Settings live in two places: those of the frame's owner, used when the frame
 * exchanges the auto-save bar, and those of the host, used by the bars' own handlers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CCommandBars.h"
#include "CMainFrame.h"
#include "CommandRules.h"
#include "DialogFrameRig.h"
#include "QtTestEnvironment.h"
#include "QtTestInput.h"
#include "TempDir.h"

namespace {

// The frame asks its owner for the live state whenever it needs it, so a test changes `state`
// between steps to play a connection coming or going.
struct BarsOwner : DialogFrameOwner {
    LiveState State() const override { return state; }
    LiveState state = LiveState::ModeReady;
};

// Stands in for everything the bars ask of the program. The send calls, the filter switch and the
// clearing of the save base all append to `sent`, so one comparison checks both the content and
// the order of calls.
struct FakeBarHost : CommandBarHost {
    bool HasDocument() const override { return true; }
    int ConnectionState() const override { return state; }
    // The text is recorded even when sendOk makes the call fail, so an entry in `sent` means that
    // the bars tried to send, not that the send succeeded.
    bool InjectAtCommand(const std::string& text) override {
        sent.push_back("AT " + text);
        return sendOk;
    }
    bool InjectString(int module, int index, const std::string& text) override {
        sent.push_back(std::to_string(module) + " " + std::to_string(index) + " " + text);
        return sendOk;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // An empty preset path plays a dialog that was cancelled; the folder and save dialogs below
    // follow the same rule.
    bool AskOpenFilePath(const std::string&, const std::string&, std::string& path) override {
        path = openPath;
        return !openPath.empty();
    }
    bool AskSaveFilePath(const std::string&, const std::string&, const std::string& folder,
                         std::string& path) override {
        // Keeps the folder the dialog was asked to start in, so that a test can check how the bars
        // derive it from their edit field.
        saveFolder = folder;
        path = savePath;
        return !savePath.empty();
    }
    bool AskFolder(const std::string&, const std::string&, std::string& folder) override {
        folder = chosenFolder;
        return !chosenFolder.empty();
    }
    RegData* Settings() override { return &settings; }
    bool IsOfflineParse() const override { return offline; }
    // Refuses every time, which lets a test see the message for a filter that could not be set.
    bool SetVisibleFilter(bool on) override {
        sent.push_back(on ? "visible on" : "visible off");
        return false;
    }
    void ClearAutoSaveBase() override { sent.push_back("clear base"); }
    void SetDumpOutputFolder(const std::string& folder) override { dumpFolder = folder; }
    // Passes the choice on to the real frame, so picking a period runs the whole way from the list
    // to the timer service. `frame` must be set before a period is picked; the fixture's
    // constructor does that.
    void OnAutoClearChoice(int index) override { frame->OnAutoClearChoice(index); }
    bool OpenProgress() override {
        ++progressOpened;
        return true;
    }
    // Notes the calling thread with each report, because a background load must still show its
    // progress from the window's own thread.
    void ShowProgress(const std::string& caption, int64_t top, int64_t position) override {
        progress.push_back({caption, top, position, std::this_thread::get_id()});
    }
    bool ProgressCancelled() const override { return cancelled; }
    void CloseProgress() override { ++progressClosed; }

    struct Step {
        std::string caption;
        int64_t top = 0, position = 0;
        std::thread::id thread;
    };
    std::vector<Step> progress;
    int progressOpened = 0, progressClosed = 0;
    bool cancelled = false;
    CMainFrame* frame = nullptr;
    // State 3 is one of the two in which Send is enabled, so tests can send without setting up a
    // connection first.
    int state = 3;
    bool sendOk = true;
    bool offline = false;
    std::string openPath, savePath, saveFolder, chosenFolder, dumpFolder;
    RegData settings;
    std::vector<std::string> sent, messages;
};

// The order of the members matters, as they are constructed in the order they are declared: the
// locator needs `sys`, the frame needs the owner, the timers and the locator, and `bars` refers to
// an object obtained from the frame.
struct CommandBarsTest : testing::Test {
    CommandBarsTest() : locator(sys.Roots("VID_0E8D")), frame(owner, &timers, &locator), bars(frame.CommandBarControls()) {
        host.frame = &frame;
        bars.SetHost(&host);
        // Without a delay even a short load opens the progress window, and the counts of opened
        // and closed windows checked below rely on that.
        bars.SetProgressDelay(0);
    }
    // A load ends on this thread's event loop.
    bool LoadEnds() {
        // Waiting runs the event loop, which is what lets the load finish; a blocking sleep would
        // never see it end. The wait returns at once when nothing is loading and gives false after
        // two minutes, so callers assert on it.
        return QTest::qWaitFor([&] { return !bars.IsLoadingCommands(); }, 120000);
    }
    std::vector<std::string> Items(QComboBox* box) const {
        std::vector<std::string> items;
        for (int i = 0; i < box->count(); ++i)
            items.push_back(box->itemText(i).toStdString());
        return items;
    }
    BarsOwner owner;
    FakeTimerService timers;
    FakeSysfs sys;
    UsbPortLocator locator;
    CMainFrame frame;
    CCommandBars& bars;
    FakeBarHost host;
    TempDir dir;
};

TEST_F(CommandBarsTest, BarsHoldTheirControlsAndItems) {
    const struct {
        QToolBar* bar;
        std::vector<const char*> children;
    } bars_[] = {
        {frame.CommandBar(), {"CommandLabel", "ModuleList", "IndexBox", "StringBox", "NameLabel", "NameList",
                              "CommandSend", "CommandLoad"}},
        {frame.AtCommandBar(), {"AtLabel", "AtCommandBox", "AtSend", "AtLoad"}},
        {frame.AutoClearBar(), {"AutoClearLabel", "PeriodList", "ClearWhenConnect"}},
        {frame.AutoDumpBar(), {"AutoDumpCheck", "DumpFolder", "DumpFolderBrowse"}},
        {frame.AutoSaveBar(), {"AutoSaveCheck", "AutoSaveFolder", "AutoSaveFolderBrowse", "AutoSaveMinutes",
                               "MinutesLabel"}},
    };
    for (const auto& b : bars_) {
        for (const char* name : b.children) {
            // Controls are found by object name, at any depth below the bar, so renaming or moving
            // one to another bar fails here.
            QWidget* child = b.bar->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(child, nullptr) << name;
            EXPECT_EQ(child->font(), frame.BarFont()) << name;
        }
    }
    EXPECT_EQ(bars.ModuleList()->width(), 160);
    EXPECT_EQ(bars.AtCommandBox()->width(), 230);
    EXPECT_FALSE(bars.ModuleList()->isEditable());
    EXPECT_TRUE(bars.StringBox()->isEditable());
    EXPECT_TRUE(bars.AtCommandBox()->isEditable());
    // The indexes run from 0 to 255, and each entry carries its number as item data as well as
    // text; the last entry stands for the rest.
    ASSERT_EQ(bars.IndexBox()->count(), 256);
    EXPECT_EQ(bars.IndexBox()->itemText(255), "255");
    EXPECT_EQ(bars.IndexBox()->itemData(255).toInt(), 255);
    EXPECT_EQ(Items(bars.PeriodList()),
              (std::vector<std::string>{"Disabled", "Every 5 minutes", "Every 10 minutes", "Every 15 minutes",
                                        "Every 20 minutes", "Every 25 minutes", "Every 30 minutes"}));
    EXPECT_EQ(bars.PeriodList()->currentIndex(), 0);
    EXPECT_TRUE(bars.ClearWhenConnect()->isChecked());
    EXPECT_EQ(bars.ClearWhenConnect()->text(), "Clear when Connect");
    EXPECT_FALSE(bars.AutoDumpCheck()->isChecked());
    EXPECT_EQ(bars.AutoDumpCheck()->text(), "Auto Dump when Crash");
    EXPECT_EQ(bars.CommandSend()->text(), "Send");
    EXPECT_EQ(bars.CommandLoad()->text(), "Load");
    EXPECT_EQ(bars.DumpFolderButton()->text(), "...");
}

TEST_F(CommandBarsTest, EnablingFollowsStateAndMode) {
    // Send: state 3 or 4 with mode 1-4 or 7; Load: modes 1-4 and 7; the
    // auto-save controls: state 1 or 5.
    for (int state = 0; state <= 8; ++state) {
        for (int mode = 0; mode <= 7; ++mode) {
            CommandContext context;
            context.state = state;
            context.mode = mode;
            context.hasDocument = true;
            bars.UpdateEnabling(context);
            // Three rules are checked over all 72 pairs. State 3 with mode 7 enables Send and
            // Load; state 3 with mode 5 enables neither; state 1 with mode 7 enables Load and the
            // auto-save controls but not Send.
            const bool targetMode = (mode >= 1 && mode <= 4) || mode == 7;
            const bool send = (state == 3 || state == 4) && targetMode;
            const bool save = state == 1 || state == 5;
            const std::string where = "state " + std::to_string(state) + " mode " + std::to_string(mode);
            EXPECT_EQ(bars.CommandSend()->isEnabled(), send) << where;
            EXPECT_EQ(bars.AtSend()->isEnabled(), send) << where;
            EXPECT_EQ(bars.CommandLoad()->isEnabled(), targetMode) << where;
            EXPECT_EQ(bars.AtLoad()->isEnabled(), targetMode) << where;
            for (QWidget* w : {static_cast<QWidget*>(bars.AutoSaveCheck()),
                               static_cast<QWidget*>(bars.AutoSaveFolderEdit()),
                               static_cast<QWidget*>(bars.AutoSaveFolderButton()),
                               static_cast<QWidget*>(bars.AutoSaveMinutesEdit())})
                EXPECT_EQ(w->isEnabled(), save) << where << " " << w->objectName().toStdString();
        }
    }
}

TEST_F(CommandBarsTest, ChoosingANameFillsModuleIndexAndString) {
    // The modules are given out of order to show that the list sorts them by name, while each name
    // keeps its own number for sending.
    bars.SetModules({{"MOD_B", 22}, {"MOD_A", 11}});
    EXPECT_EQ(Items(bars.ModuleList()), (std::vector<std::string>{"MOD_A", "MOD_B"}));
    // In a line the first word is the module, the second the index, the last the name, and the
    // words between form the string, joined by single spaces: the first line gives MOD_B, 7, "set
    // all" and Go. The "//" line adds nothing, a lone word is a name without a module, and "go" is
    // dropped as a repeat of "Go" because names are compared ignoring case.
    ASSERT_TRUE(WriteWholeFile(dir.File("list.txt"),
                               "MOD_B  7 set   all Go\n// MOD_A 1 x Hidden\nAlone\nMOD_A 3 y go\n"));
    host.openPath = dir.File("list.txt");
    bars.OnLoadCommandList();
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(Items(bars.NameList()), (std::vector<std::string>{"Alone", "Go"}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Command Name : go has already existed."});
    host.messages.clear();

    // A list of one name over and over: one message for all its repeats.
    std::string same;
    // The first of the 20000 lines is kept and the other 19999 are repeats, which gives the number
    // in the message below.
    for (int i = 0; i < 20000; ++i)
        same += "t same\n";
    ASSERT_TRUE(WriteWholeFile(dir.File("same.txt"), same));
    host.openPath = dir.File("same.txt");
    bars.OnLoadCommandList();
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(Items(bars.NameList()), std::vector<std::string>{"same"});
    EXPECT_EQ(host.messages, std::vector<std::string>{"19999 command names have already existed: same."});
    host.messages.clear();
    host.openPath = dir.File("list.txt");
    bars.OnLoadCommandList();
    ASSERT_TRUE(LoadEnds());
    // Loading list.txt again reports "go" once more; clearing that here makes the later check for
    // no messages speak of the choice alone.
    host.messages.clear();

    frame.show();
    frame.CommandBar()->show();
    ASSERT_TRUE(ChooseComboEntry(bars.NameList(), "Go"));
    EXPECT_EQ(bars.ModuleList()->currentText(), "MOD_B");
    EXPECT_EQ(bars.IndexBox()->currentText(), "7");
    EXPECT_EQ(bars.StringBox()->currentText(), "set all");
    EXPECT_TRUE(host.messages.empty());
    bars.OnSendCommand();
    // The module goes out as its number, 22, and not as its name. The string sent is then added to
    // the string box's entries.
    EXPECT_EQ(host.sent, std::vector<std::string>{"22 7 set all"});
    EXPECT_EQ(Items(bars.StringBox()), std::vector<std::string>{"set all"});

    // This name has no module, so choosing it reports that and leaves no module selected; the next
    // Send then stops at the missing module.
    ASSERT_TRUE(ChooseComboEntry(bars.NameList(), "Alone"));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Module ID is wrong."});
    EXPECT_EQ(bars.ModuleList()->currentIndex(), -1);
    host.messages.clear();
    bars.OnSendCommand();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Please choose a module."});

    // A file that cannot be read keeps the lists.
    host.openPath = dir.File("missing.txt");
    host.messages.clear();
    bars.OnLoadCommandList();
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to load."});
    EXPECT_EQ(bars.NameList()->count(), 2);
}

// The messages of three sends are collected and compared at the end in one list, so their order
// counts too. The module is chosen from the start, which lets the first send get as far as the
// missing index.
TEST_F(CommandBarsTest, SendMessagesAndAtCommandList) {
    bars.SetModules({{"MOD_A", 11}});
    bars.ModuleList()->setCurrentIndex(0);
    bars.IndexBox()->setCurrentIndex(-1);
    bars.OnSendCommand();
    bars.IndexBox()->setCurrentIndex(255);
    host.sendOk = false;
    bars.OnSendCommand();
    host.sendOk = true;
    bars.AtCommandBox()->setEditText("");
    bars.OnSendAtCommand();
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Please enter index.",
                                        "Failed to send proprietary command. Please see [View] -> [Lumbrix information]",
                                        "Please enter AT command."}));

    ASSERT_TRUE(WriteWholeFile(dir.File("at.txt"), "AT+CSQ\nat+csq\nAT+CGMI\n"));
    host.openPath = dir.File("at.txt");
    // The AT list is in place when the call returns, so there is no wait as for the command list.
    // Repeats are dropped ignoring case, with the first spelling kept, and the entries stay in
    // file order instead of being sorted.
    bars.OnLoadAtCommands();
    EXPECT_EQ(Items(bars.AtCommandBox()), (std::vector<std::string>{"AT+CSQ", "AT+CGMI"}));
    // A typed command that differs only in case is sent as typed and not added.
    bars.AtCommandBox()->setEditText("at+cgmi");
    bars.OnSendAtCommand();
    EXPECT_EQ(host.sent.back(), "AT at+cgmi");
    EXPECT_EQ(bars.AtCommandBox()->count(), 2);
}

TEST_F(CommandBarsTest, TenMinutesWhileConnectedArmsTimer115) {
    owner.state = LiveState::Connected;
    bars.PeriodList()->setCurrentIndex(2);
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so the signal is sent by hand. Entry 2 is "Every 10 minutes": 10 * 60 * 1000 = 600000 ms.
    emit bars.PeriodList()->activated(2);
    EXPECT_TRUE(timers.IsTimerSet(CMainFrame::kAutoClearTimer));
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kAutoClearTimer), 600000);

    // Not connected: the choice waits for the next start.
    timers.KillTimer(CMainFrame::kAutoClearTimer);
    owner.state = LiveState::ModeReady;
    emit bars.PeriodList()->activated(2);
    EXPECT_FALSE(timers.IsTimerSet(CMainFrame::kAutoClearTimer));
    frame.StartAutoClearTimers();
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kAutoClearTimer), 600000);
}

TEST_F(CommandBarsTest, AutoSaveBarRoundTripsThroughTheSettings) {
    RegData& settings = owner.settings;
    settings.autoSaveEnabled = 1;
    settings.autoSaveBase = "/logs/run";
    settings.autoSaveMinutes = 25;
    // With false the settings are copied into the controls, with true the controls are copied back
    // into the settings. These are the owner's settings, not the host's.
    frame.ExchangeAutoSaveBar(false);
    EXPECT_TRUE(bars.AutoSaveCheck()->isChecked());
    EXPECT_EQ(bars.AutoSaveFolderEdit()->text(), "/logs/run");
    EXPECT_EQ(bars.AutoSaveMinutesEdit()->text(), "25");

    bars.AutoSaveCheck()->setChecked(false);
    bars.AutoSaveFolderEdit()->setText("/other/base");
    // The leading number of the text counts, so "40 min" gives 40. The "x" further down holds no
    // number and leaves the stored 40 as it was.
    bars.AutoSaveMinutesEdit()->setText("40 min");
    frame.ExchangeAutoSaveBar(true);
    EXPECT_EQ(settings.autoSaveEnabled, 0);
    EXPECT_EQ(settings.autoSaveBase, "/other/base");
    EXPECT_EQ(settings.autoSaveMinutes, 40);
    bars.AutoSaveMinutesEdit()->setText("x");
    frame.ExchangeAutoSaveBar(true);
    EXPECT_EQ(settings.autoSaveMinutes, 40);
}

TEST_F(CommandBarsTest, AutoSaveFolderAndToggles) {
    host.settings.autoSaveEnabled = 1;
    // The handler flips the stored flag, here from 1 to 0, and has the host drop its current save
    // base.
    bars.OnAutoSave();
    EXPECT_EQ(host.settings.autoSaveEnabled, 0);
    EXPECT_EQ(host.sent, std::vector<std::string>{"clear base"});

    bars.AutoSaveFolderEdit()->setText("/logs/day1/base");
    // Only the last extension is cut from the chosen path, so "new.name.lmg" becomes the base
    // "new.name". The dialog starts in the folder part of the edit's text, "/logs/day1/" without
    // "base".
    host.savePath = "/logs/day2/new.name.lmg";
    bars.OnAutoSaveFolder();
    EXPECT_EQ(host.saveFolder, "/logs/day1/");
    EXPECT_EQ(host.settings.autoSaveBase, "/logs/day2/new.name");
    EXPECT_EQ(bars.AutoSaveFolderEdit()->text(), "/logs/day2/new.name");

    // The chosen folder comes without a closing slash; the bar adds one before showing it and
    // passing it to the host.
    host.chosenFolder = "/dumps";
    bars.OnDumpFolder();
    EXPECT_EQ(bars.DumpFolderEdit()->text(), "/dumps/");
    EXPECT_EQ(host.dumpFolder, "/dumps/");

    // Offline parse and connected: the visible filter follows the flag.
    host.sent.clear();
    host.offline = true;
    // Each call flips the auto-dump flag, first on and then off. The host refuses both filter
    // changes, yet one message is expected for the two.
    bars.OnAutoDump();
    EXPECT_TRUE(bars.IsAutoDumpOn());
    bars.OnAutoDump();
    EXPECT_EQ(host.sent, (std::vector<std::string>{"visible on", "visible off"}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Failed to set visible filter for assert trace automatically."});
}

// The name list is filled sorted ignoring case in one step: names that sort
// equal keep the file's order; a list file over the size limit is reported
// even where a missing one is silent (the list at a mode start).
TEST_F(CommandBarsTest, NameListIsSortedAndAnOversizedListIsReported) {
    // A case-sensitive sort would put Alpha, BETA2 and Beta_ before the lower-case names. Ignoring
    // case, "beta" comes first of its group as the shortest, then "BETA2" before "Beta_", because
    // a digit sorts before an underscore.
    ASSERT_TRUE(WriteWholeFile(dir.File("list.txt"), "m 1 a beta\nm 2 b Alpha\nm 3 c gamma\nm 4 d alpha_2\n"
                                                     "m 5 e BETA2\nm 6 f Beta_\n"));
    bars.LoadCommandList(dir.File("list.txt"), false);
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(Items(bars.NameList()),
              (std::vector<std::string>{"Alpha", "alpha_2", "beta", "BETA2", "Beta_", "gamma"}));
    EXPECT_EQ(bars.NameList()->currentIndex(), -1);

    // With false as the second argument a file that cannot be read is passed over in silence and
    // the list stays filled.
    bars.LoadCommandList(dir.File("missing.txt"), false);
    ASSERT_TRUE(LoadEnds());
    EXPECT_TRUE(host.messages.empty());
    const std::string big = dir.File("big.txt");
    // One byte over the limit is enough for the file to be refused, and the report comes in spite
    // of the false argument.
    ASSERT_TRUE(WriteWholeFile(big, std::string(kCommandFileMaxBytes + 1, 'x')));
    bars.LoadCommandList(big, false);
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(host.messages, std::vector<std::string>{CommandFileTooLargeText(big, kCommandFileMaxBytes)});
    EXPECT_EQ(bars.NameList()->count(), 6) << "the list stays";
}

namespace {
// A long command list: every thousandth name repeats the one before in
// other case.
std::string LongCommandList(int64_t lines) {
    std::string text;
    for (int64_t i = 0; i < lines; ++i) {
        const int64_t name = i % 1000 == 999 ? i - 1 : i;
        text += "MOD_" + std::to_string(i % 37) + " " + std::to_string(i % 256) + " set " + std::to_string(i) +
                (i % 2 ? " Cmd_" : " cmd_") + std::to_string((name * 7919) % 100003) + "\n";
    }
    return text;
}
} // namespace

// A long command list is read, parsed and sorted on a thread of its own:
// the Load click returns before the list is in and the window goes on with
// its input and timers, the host's progress window showing from 0 towards
// the whole file; the list comes in one step when the load ends on this
// thread, the parser's own, names sorted ignoring case.
TEST_F(CommandBarsTest, LongCommandListLoadsWhileTheWindowGoesOn) {
    const std::string text = LongCommandList(100000);
    const std::string path = dir.File("long.txt");
    ASSERT_TRUE(WriteWholeFile(path, text));
    frame.show();
    frame.CommandBar()->show();
    frame.AtCommandBar()->show();
    host.openPath = path;
    QTest::mouseClick(bars.CommandLoad(), Qt::LeftButton);
    // Nothing has run the event loop since the click, so the load cannot have ended yet, however
    // fast the reading was.
    ASSERT_TRUE(bars.IsLoadingCommands()) << "the load ends only on the event loop";
    EXPECT_EQ(bars.NameList()->count(), 0);
    QTest::keyClicks(bars.AtCommandBox()->lineEdit(), "AT+CSQ");
    EXPECT_EQ(bars.AtCommandBox()->currentText(), "AT+CSQ");
    bool timerFired = false;
    // A zero timer fires only when the event loop gets to run, so it shows that the loading does
    // not hold up this thread.
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 120000));
    ASSERT_TRUE(LoadEnds());

    std::vector<std::string> duplicates;
    // Parsing the same text directly gives the lines, names and repeats that the background load
    // must match exactly.
    const CommandList expected = ParseCommandList(text, duplicates);
    EXPECT_EQ(bars.Commands().lines, expected.lines);
    EXPECT_EQ(bars.Commands().names, expected.names);
    QStringList sorted;
    for (const std::string& name : expected.names)
        sorted.push_back(QString::fromStdString(name));
    // Uses the order expected of the name list: ignoring case, and stable, so names that compare
    // equal keep their place in the file.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QStringList shown;
    for (int i = 0; i < bars.NameList()->count(); ++i)
        shown.push_back(bars.NameList()->itemText(i));
    // Compared as a plain truth value, so a mismatch does not print two lists of nearly 100000
    // names.
    EXPECT_TRUE(shown == sorted);
    EXPECT_EQ(bars.NameList()->currentIndex(), -1);
    // The duplicates found are reported after the load, in one message
    // with their count and the first names.
    EXPECT_EQ(duplicates.size(), 100u);
    EXPECT_EQ(host.messages, std::vector<std::string>{CommandNamesExistText(duplicates)});
    EXPECT_EQ(host.messages.front().rfind("100 command names have already existed: ", 0), 0u)
        << host.messages.front();

    EXPECT_EQ(host.progressOpened, 1);
    EXPECT_EQ(host.progressClosed, 1);
    ASSERT_FALSE(host.progress.empty());
    // Every report must come from this thread, stay within its total and never step back from the
    // one before.
    for (size_t i = 0; i < host.progress.size(); ++i) {
        EXPECT_EQ(host.progress[i].caption, CCommandBars::kLoadingCommandsText);
        EXPECT_EQ(host.progress[i].thread, std::this_thread::get_id());
        EXPECT_LE(host.progress[i].position, host.progress[i].top);
        if (i) {
            EXPECT_GE(host.progress[i].position, host.progress[i - 1].position);
        }
    }
    EXPECT_EQ(host.progress.front().position, 0);

    // A chosen name finds its line in the list the load gave.
    const std::string first = sorted.front().toStdString();
    const size_t line = std::find(expected.names.begin(), expected.names.end(), first) - expected.names.begin();
    ASSERT_LT(line, expected.names.size());
    ASSERT_TRUE(ChooseComboEntry(bars.NameList(), sorted.front()));
    EXPECT_EQ(bars.StringBox()->currentText().toStdString(), "set " + std::to_string(line));
}

// A load given up in the progress window, or replaced by a later one,
// leaves no trace: the lists stay as they were (or take the later file's)
// and its duplicates are not reported; the progress window closes. A bar
// set destroyed while it loads ends its load.
TEST_F(CommandBarsTest, AGivenUpOrReplacedLoadLeavesNoTrace) {
    ASSERT_TRUE(WriteWholeFile(dir.File("short.txt"), "m 1 a one\nm 2 b two\n"));
    ASSERT_TRUE(WriteWholeFile(dir.File("long.txt"), LongCommandList(100000)));
    ASSERT_TRUE(WriteWholeFile(dir.File("other.txt"), "m 3 c three\n"));
    bars.LoadCommandList(dir.File("short.txt"), true);
    ASSERT_TRUE(LoadEnds());
    const std::vector<std::string> shortNames{"one", "two"};
    ASSERT_EQ(Items(bars.NameList()), shortNames);

    // The cases build on each other and must keep this order: the last one expects "three" because
    // the case before it left that name in the list.
    const struct {
        const char* name;
        bool cancel;            // the progress window's Cancel
        const char* laterFile;  // a second load asked for at once
        std::vector<std::string> names;
    } cases[] = {
        {"cancelled", true, nullptr, shortNames},
        {"replaced", false, "other.txt", {"three"}},
        {"replaced by a missing file", false, "missing.txt", {"three"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        host.progressOpened = host.progressClosed = 0;
        // The cancel flag is lowered before the load and raised only after it has started, so the
        // case gives up a running load instead of one that never began.
        host.cancelled = false;
        bars.LoadCommandList(dir.File("long.txt"), true);
        ASSERT_TRUE(bars.IsLoadingCommands());
        host.cancelled = c.cancel;
        if (c.laterFile)
            bars.LoadCommandList(dir.File(c.laterFile), false);
        ASSERT_TRUE(LoadEnds());
        EXPECT_EQ(Items(bars.NameList()), c.names);
        EXPECT_EQ(bars.Commands().names, c.names);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        // A later file means two loads, each with a progress window of its own, and the replaced
        // load must close its window as well.
        EXPECT_EQ(host.progressOpened, c.laterFile ? 2 : 1);
        EXPECT_EQ(host.progressClosed, host.progressOpened);
    }

    // A separate set of bars, with no host given, is destroyed in the middle of a load. There is
    // no value to check afterwards; the test passes if the destruction neither hangs nor crashes.
    QToolBar toolBars[5];
    auto other = std::make_unique<CCommandBars>(&toolBars[0], &toolBars[1], &toolBars[2], &toolBars[3],
                                                &toolBars[4], QFont());
    other->LoadCommandList(dir.File("long.txt"), true);
    ASSERT_TRUE(other->IsLoadingCommands());
    other.reset();
}

TEST_F(CommandBarsTest, StringBoxHasTheClipboardKeys) {
    frame.show();
    frame.activateWindow();
    // Keyboard focus works only in an active window, so the test waits for that before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QLineEdit* edit = bars.StringBox()->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->setText("copied text");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "copied text");
    // Copying leaves the text selected, so the cut takes all of it without selecting again, and
    // the paste then brings it back from the clipboard.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "copied text");
}

} // namespace
