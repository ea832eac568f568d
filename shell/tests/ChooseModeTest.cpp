/*
 * Drives CLumbrixApp::ChooseMode with event numbers and checks what it leaves behind: the state
 * and mode in m_loggingState, the current document, and the calls recorded by the fake windows and
 * workspace commands. A normal run opens a database or log, registers views, arranges them and
 * then finishes them; the tests break that path at different points and check how far it got.
 * Later tests take the neighbouring calls, GetDatabasePath, CloseAllViews and ForgetDocument. The
 * fakes must be set on the app before ChooseMode runs, and the recorded calls pile up until a test
 * clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CLumbrixApp.h"
#include "FindAllFlags.h"
#include "FakeAppWindows.h"
#include "FakeShellServices.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {

class ChooseModeTest : public testing::Test {
protected:
    // The database has to be a real file: with a path that does not exist, GetDatabasePath brings
    // up the dialog instead of going straight on, as NoDocumentResetsTheMachine shows.
    void SetUp() override {
        app.SetWindows(&windows);
        app.SetWorkspaceCommands(&workspaces);
        database = temp.File("target.db");
        ASSERT_TRUE(WriteWholeFile(database, "db"));
        app.m_settings.databasePath = database;
    }
    // Adds the slash only when the folder does not end in one, so the result can be compared as
    // text with the path the app builds. GetProgramFolder must not give an empty string, because
    // back() needs a character.
    std::string ProgramFile(const char* name) const {
        std::string folder = GetProgramFolder();
        if (folder.back() != '/')
            folder += '/';
        return folder + name;
    }
    // Index of the first call, calls.size() when absent.
    size_t IndexOf(const std::string& call) const {
        return static_cast<size_t>(std::find(windows.calls.begin(), windows.calls.end(), call) -
                                   windows.calls.begin());
    }

    TempDir temp;
    std::string database;
    FakeAppWindows windows;
    FakeWorkspaceCommands workspaces;
    // Declared last and so destroyed first, while the fakes whose addresses SetUp gave it still
    // exist.
    CLumbrixApp app;
};

TEST_F(ChooseModeTest, LoggingModeOpensTheDatabaseAndRegistersItsViews) {
    // Two named filters account for the keys 3 and 4 on the layer-1 side and -2 and -3 on the PS
    // side, all registered hidden; key 5 must therefore be absent.
    app.m_settings.namedFilters.resize(2);
    app.ChooseMode(1);

    EXPECT_EQ(app.m_loggingState.State(), LiveState::ModeReady);
    EXPECT_EQ(app.m_loggingState.Mode(), LiveMode::Logging);
    EXPECT_EQ(app.m_bModeChosen, 1);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    EXPECT_EQ(windows.openedPaths, std::vector<std::string>{database});
    EXPECT_EQ(workspaces.opened, std::vector<std::string>{ProgramFile("Workspace/!Default_online.csw")});
    EXPECT_EQ(static_cast<int>(app.m_settings.GetLoggingMode()), 1);
    EXPECT_EQ(app.CurrentDocument()->Hub().GetPsDB().LoggingMode(), 1);

    using Reg = std::pair<int, bool>;
    // Maps a view key to a pair: the number BringToTop is later called with, and whether the view
    // starts visible.
    const auto& r = windows.registered;
    EXPECT_EQ(r.at("L1 -1"), Reg(0, false)); // the active child frame
    EXPECT_TRUE(r.at("L1 2").second);
    EXPECT_FALSE(r.at("L1 3").second);
    EXPECT_FALSE(r.at("L1 4").second);
    EXPECT_EQ(r.count("L1 5"), 0u);
    EXPECT_FALSE(r.at("SYS 0").second);
    EXPECT_FALSE(r.at("INFO 1").second);
    EXPECT_TRUE(r.at("PS -1").second);
    EXPECT_FALSE(r.at("PS -50").second);
    EXPECT_FALSE(r.at("PS -2").second);
    EXPECT_FALSE(r.at("PS -3").second);
    EXPECT_TRUE(windows.Called("PrepareTimePanel 1"));
    EXPECT_FALSE(windows.Called("RefilterL1Views"));
    EXPECT_TRUE(windows.Called("LoadInjectTemplate " + ProgramFile("tst_inject_string_template.txt")));
    EXPECT_FALSE(windows.Called("ShowScriptDocument"));
    EXPECT_FALSE(windows.Called("OpenReplayDialog"));

    // Arranged before finishing; the layer-1 view comes to the top, then the PS view.
    EXPECT_LT(IndexOf("ApplyWindowMap"), IndexOf("FinishModeViews"));
    const int l1 = r.at("L1 2").first;
    const int ps = r.at("PS -1").first;
    // IndexOf gives calls.size() for a missing call, so without this check the comparison after it
    // would also pass if the PS view had never been raised.
    ASSERT_LT(IndexOf("BringToTop " + std::to_string(ps)), windows.calls.size());
    EXPECT_LT(IndexOf("BringToTop " + std::to_string(l1)), IndexOf("BringToTop " + std::to_string(ps)));
}

TEST_F(ChooseModeTest, EventDecidesLayer1VisibilityAndTheScriptDocument) {
    struct Case {
        int event;
        bool layer1Shown;
        bool replayDialog;
        bool script;
    };
    // Layer 1 is hidden for events 2 and 3 alone, the replay dialog belongs to event 10 alone, and
    // the script document stays away for events 1 and 14.
    const Case cases[] = {{1, true, false, false},  {2, false, false, true}, {3, false, false, true},
                          {4, true, false, true},   {5, true, false, true},  {10, true, true, true},
                          {14, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Each case gets its own fake and app, since the state, the mode and the recorded calls of
        // one event would otherwise carry over into the next.
        FakeAppWindows w;
        CLumbrixApp a;
        a.SetWindows(&w);
        a.m_settings.databasePath = database;
        a.ChooseMode(c.event);
        ASSERT_NE(a.CurrentDocument(), nullptr);
        EXPECT_EQ(w.registered.at("L1 2").second, c.layer1Shown);
        EXPECT_EQ(w.Called("PrepareTimePanel 1"), c.layer1Shown);
        EXPECT_EQ(w.Called("OpenReplayDialog"), c.replayDialog);
        EXPECT_EQ(w.Called("ShowScriptDocument"), c.script);
        // Both calls are known to be present from the checks above, so comparing their positions
        // really tests that the dialog comes before the script document.
        if (c.replayDialog) {
            EXPECT_LT(std::find(w.calls.begin(), w.calls.end(), "OpenReplayDialog"),
                      std::find(w.calls.begin(), w.calls.end(), "ShowScriptDocument"));
        }
    }
}

TEST_F(ChooseModeTest, RefusedEventChangesNothing) {
    app.ChooseMode(1);
    // Connected is a state in which ChooseMode takes none of the events, so the loop below must
    // leave state, mode and document as they are.
    ASSERT_TRUE(app.m_loggingState.Transit(StateEvent::Connect));
    CLumbrixDoc* doc = app.CurrentDocument();
    windows.calls.clear();
    workspaces.opened.clear();
    for (int event : {0, 1, 2, 3, 4, 5, 10, 14}) {
        app.ChooseMode(event);
        EXPECT_EQ(app.m_loggingState.State(), LiveState::Connected);
        EXPECT_EQ(app.m_loggingState.Mode(), LiveMode::Logging);
    }
    EXPECT_TRUE(workspaces.opened.empty());
    // openedPaths was not cleared, so the one entry is the database opened by the first
    // ChooseMode; a second entry would mean a refused event had opened something.
    EXPECT_EQ(windows.openedPaths.size(), 1u);
    EXPECT_EQ(app.CurrentDocument(), doc);
    EXPECT_FALSE(windows.Called("ApplyWindowMap"));
}

TEST_F(ChooseModeTest, ChosenWorkspaceKeepsTheSettingsOnce) {
    // The flag works for one call: the first ChooseMode opens no workspace and clears it, the
    // second opens the online default, and event 0 then opens the offline one.
    app.m_bWorkspaceChosen = true;
    app.ChooseMode(1);
    EXPECT_TRUE(workspaces.opened.empty());
    EXPECT_FALSE(app.m_bWorkspaceChosen);
    app.ChooseMode(1);
    app.ChooseMode(0);
    EXPECT_EQ(workspaces.opened, (std::vector<std::string>{ProgramFile("Workspace/!Default_online.csw"),
                                                           ProgramFile("Workspace/!Default_offline.csw")}));
}

TEST_F(ChooseModeTest, NoDocumentResetsTheMachine) {
    // The fake now yields no document, and ChooseMode has to take the machine back to Idle and
    // None instead of leaving the mode of event 4 set.
    windows.documentsOpen = false;
    app.ChooseMode(4);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_EQ(app.m_loggingState.Mode(), LiveMode::None);
    EXPECT_EQ(app.CurrentDocument(), nullptr);
    EXPECT_FALSE(windows.Called("ApplyWindowMap"));

    // A cancelled database dialog likewise.
    windows.documentsOpen = true;
    app.m_settings.databasePath = temp.File("missing.db");
    app.ChooseMode(1);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_TRUE(windows.Called("RunDatabasePathDialog -"));
}

TEST_F(ChooseModeTest, FailedArrangementClosesTheFrames) {
    // Unlike a missing document, a failed arrangement does not reset the machine: the frames are
    // closed and the finishing steps are skipped.
    windows.windowMapApplies = false;
    app.ChooseMode(1);
    EXPECT_TRUE(windows.Called("CloseModeFrames"));
    EXPECT_FALSE(windows.Called("FinishModeViews"));
    EXPECT_FALSE(windows.Called("ShowOptionalBars 1111"));
    // The machine keeps the new state and mode.
    EXPECT_EQ(app.m_loggingState.State(), LiveState::ModeReady);
    EXPECT_EQ(app.m_loggingState.Mode(), LiveMode::Logging);
}

TEST_F(ChooseModeTest, MultiFilterModeRefiltersStoredRecords) {
    // This setting triggers the refilter calls; LoggingModeOpensTheDatabaseAndRegistersItsViews
    // runs without it and expects no RefilterL1Views. The three view maps give the worksheet count
    // of 3.
    app.m_settings.multiFilterMode = 1;
    app.m_settings.viewMaps.resize(3);
    app.ChooseMode(1);
    EXPECT_TRUE(windows.Called("RefilterL1Views"));
    EXPECT_TRUE(windows.Called("RefilterPSModules"));
    EXPECT_TRUE(windows.Called("SetWorksheetCount 3"));
}

TEST_F(ChooseModeTest, DocumentForEachMode) {
    // An opened log: the command line's log is taken without asking, once.
    app.m_strCmdLineLogPath = temp.File("given.lmg");
    app.ChooseMode(0);
    EXPECT_EQ(windows.openedPaths.back(), temp.File("given.lmg"));
    EXPECT_FALSE(windows.Called("AskOpenLogPath"));
    EXPECT_TRUE(app.m_strCmdLineLogPath.empty());
    // The command line's path was used up by the first call, so the same event now asks and gets
    // the fake's answer, chosen.lmg.
    app.ChooseMode(0);
    EXPECT_TRUE(windows.Called("AskOpenLogPath"));
    EXPECT_EQ(windows.openedPaths.back(), "chosen.lmg");

    // Replay always asks; a cancelled dialog opens nothing.
    windows.openLogDialogAnswers = false;
    const size_t opened = windows.openedPaths.size();
    app.ChooseMode(10);
    EXPECT_EQ(windows.openedPaths.size(), opened);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
}

TEST_F(ChooseModeTest, DatabasePathDialogUntilThePathsExist) {
    // A second database that is missing brings the dialog back; an OK that
    // fixes the paths ends it.
    app.m_settings.databasePath2 = temp.File("slave-missing.db");
    // The fake says OK once and then cancels. The OK changes no path, so the dialog returns, and
    // the cancel ends the loop with false: two calls in all.
    windows.databaseDialogAnswers = 1;
    std::string path;
    EXPECT_FALSE(app.GetDatabasePath(path));
    EXPECT_EQ(windows.Count("RunDatabasePathDialog -"), 2u);

    // An empty second path counts as not used, so the existing first database is enough and no
    // window call is made.
    app.m_settings.databasePath2.clear();
    windows.calls.clear();
    EXPECT_TRUE(app.GetDatabasePath(path));
    EXPECT_EQ(path, database);
    EXPECT_TRUE(windows.calls.empty());

    app.m_settings.databasePath = temp.File("missing.db");
    windows.databaseDialogAnswers = 1;
    windows.databaseDialogSetsPath = database;
    // Being in the DNT mode changes the argument the dialog gets from "-" to "dnt".
    ASSERT_TRUE(app.m_loggingState.Transit(StateEvent::ChooseDnt));
    EXPECT_TRUE(app.GetDatabasePath(path));
    EXPECT_EQ(windows.Count("RunDatabasePathDialog dnt"), 1u);
}

TEST_F(ChooseModeTest, CloseAllViewsWaitsForSearches) {
    app.ChooseMode(1);
    g_tracePsFindAllIdle = false;
    EXPECT_EQ(app.CloseAllViews(), 0);
    EXPECT_FALSE(windows.Called("CloseModeFrames"));
    EXPECT_TRUE(windows.Called(std::string("ShowMessage ") + CLumbrixApp::kSearchRunningText));
    // The flag is global and outlives this test, so it has to be set back; left false it would
    // block CloseAllViews in later tests too.
    g_tracePsFindAllIdle = true;
    EXPECT_EQ(app.CloseAllViews(), 1);
    EXPECT_TRUE(windows.Called("CloseModeFrames"));
}

// The bus-monitor views' find-all workers read the current document: they
// are ended before it goes, not for another document.
TEST_F(ChooseModeTest, TheCurrentDocumentGoingEndsTheBusMonitorSearches) {
    FakeShellServices fakes;
    app.SetServices(&fakes.services);
    app.ChooseMode(1);
    CLumbrixDoc* doc = app.CurrentDocument();
    ASSERT_NE(doc, nullptr);
    // Null stands in for a document that is not the current one, so the searches must go on.
    app.ForgetDocument(nullptr);
    EXPECT_FALSE(fakes.busMonitor.log.Called("EndSearches"));
    app.ForgetDocument(doc);
    EXPECT_TRUE(fakes.busMonitor.log.Called("EndSearches"));
    // The services live in this function while the app belongs to the fixture and is destroyed
    // later, so the pointer is taken back before it dangles.
    app.SetServices(nullptr);
}

TEST_F(ChooseModeTest, ModeChangesReachTheDocumentStores) {
    app.ChooseMode(1);
    CLumbrixDoc* doc = app.CurrentDocument();
    // A mode set directly on the machine, without ChooseMode, must reach the document's stores as
    // well, and Reset must bring them back to 0.
    ASSERT_TRUE(app.m_loggingState.SetMode(5));
    EXPECT_EQ(doc->Hub().GetL1DB().LoggingMode(), 5);
    app.m_loggingState.Reset();
    EXPECT_EQ(doc->Hub().GetL1DB().LoggingMode(), 0);
    // Cuts the link between machine and document. The pointer is still read below, where the store
    // keeps its 0 although the machine moves on to mode 3.
    app.ForgetDocument(doc);
    EXPECT_TRUE(app.m_loggingState.SetMode(3)); // no document: nothing to tell
    EXPECT_EQ(doc->Hub().GetL1DB().LoggingMode(), 0);
}

} // namespace
