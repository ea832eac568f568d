/*
 * Drives workspace files through a real app object wired to fake windows: loading a mode's
 * default, opening a chosen file, saving, and starting from an automation file. Tests tell
 * workspaces apart by font size, so the value left in the app's settings shows which file was
 * loaded last. Commands that opening a workspace would start are collected in a list instead of
 * being run. The failure tests also check that a bad file leaves the live settings, or the file
 * already on disk, as they were.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AppWorkspaces.h"
#include "CLumbrixApp.h"
#include "CTwoRecentFileList.h"
#include "FakeAppWindows.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "ShellDocHost.h"
#include "TempDir.h"

namespace {

class AppWorkspacesTest : public testing::Test {
protected:
    // The windows and the workspace commands are attached before any test acts on the app. The
    // result of mkdir is ignored on purpose, since the Workspace folder sits beside the program
    // and may remain from an earlier test.
    void SetUp() override {
        app.SetWindows(&windows);
        app.SetWorkspaceCommands(&workspaces);
        app.CreateRecentLists();
        workspaces.postCommand = [this](int id) { posted.push_back(id); };
        database = temp.File("target.db");
        ASSERT_TRUE(WriteWholeFile(database, "db"));
        app.m_settings.databasePath = database;
        ::mkdir((GetProgramFolder() + "/Workspace").c_str(), 0700);
    }
    // A workspace whose font size marks it.
    std::string MakeWorkspace(const std::string& path, int fontSize, uint8_t saveAll = 0, int mode = 1) {
        RegData s;
        s.fontSize = fontSize;
        s.saveAllSettings = saveAll;
        s.databasePath = database;
        s.SetLoggingMode(mode);
        EXPECT_TRUE(SaveWorkspaceFile(path, s));
        return path;
    }
    // Declaration order matters: workspaces holds a reference to app, and app a pointer to
    // windows, so each is built after what it refers to and destroyed before it.
    TempDir temp;
    std::string database;
    FakeAppWindows windows;
    CLumbrixApp app;
    AppWorkspaces workspaces{app};
    std::vector<int> posted;
};

TEST_F(AppWorkspacesTest, ModeChoicesLoadTheDefaultUnlessAWorkspaceWasOpened) {
    MakeWorkspace(AppWorkspaces::DefaultWorkspacePath(LiveState::ModeReady), 71);
    const std::string mine = MakeWorkspace(temp.File("mine.csw"), 88);

    app.OnModeCommand(40012);
    EXPECT_EQ(app.m_settings.fontSize, 71);
    // Overwrites the loaded value; without this, a second load of 71 could not be told from no
    // load at all.
    app.m_settings.fontSize = 5;
    app.OnModeCommand(40012);
    EXPECT_EQ(app.m_settings.fontSize, 71); // loaded again

    // The flag spares the opened workspace for one mode command only: the first 40012 keeps 88,
    // the second falls back to the default's 71.
    app.m_bWorkspaceChosen = true;
    ASSERT_TRUE(workspaces.OpenWorkspace(mine, true, true));
    EXPECT_EQ(app.m_settings.workspaceFile, mine);
    app.OnModeCommand(40012);
    EXPECT_EQ(app.m_settings.fontSize, 88); // kept once
    app.OnModeCommand(40012);
    EXPECT_EQ(app.m_settings.fontSize, 71);
    EXPECT_TRUE(posted.empty());
    const CTwoRecentFileList& recent = *app.RecentWorkspaces();
    // The newest entry comes first. The default was loaded several times but takes one place,
    // hence the empty third entry.
    EXPECT_EQ(recent[0], AppWorkspaces::DefaultWorkspacePath(LiveState::ModeReady));
    EXPECT_EQ(recent[1], mine);
    EXPECT_EQ(recent[2], "");
}

TEST_F(AppWorkspacesTest, AllSettingsWorkspaceRestartsItsMode) {
    // With saveAllSettings 1 and logging mode 14, applying the workspace posts command 40421.
    const std::string all = MakeWorkspace(temp.File("all.csw"), 60, 1, 14);
    ASSERT_TRUE(workspaces.OpenWorkspace(all, true, true));
    EXPECT_EQ(posted, std::vector<int>{40421});
    posted.clear();
    // Without apply (the automation file, the default workspaces) nothing starts.
    ASSERT_TRUE(workspaces.OpenWorkspace(all, false, true));
    EXPECT_TRUE(posted.empty());
}

TEST_F(AppWorkspacesTest, DamagedOrMissingWorkspaceLeavesTheSettings) {
    const std::string good = MakeWorkspace(temp.File("good.csw"), 66);
    std::string bytes = ReadWholeFile(good);
    const std::string cut = temp.File("cut.csw");
    // Half of a valid file starts correctly and breaks off later, so a reader that stored values
    // as it went would show up in the font size.
    ASSERT_TRUE(WriteWholeFile(cut, bytes.substr(0, bytes.size() / 2)));
    app.m_settings.fontSize = 42;
    EXPECT_FALSE(workspaces.OpenWorkspace(cut, true, true));
    EXPECT_FALSE(workspaces.OpenWorkspace(temp.File("missing.csw"), true, true));
    // One message for the cut file and one for the missing file; the silent attempt below must
    // leave the count at 2.
    EXPECT_EQ(windows.Count("ShowMessage Failed to open workspace."), 2u);
    EXPECT_FALSE(workspaces.OpenWorkspace(cut, false, false)); // silent
    EXPECT_EQ(windows.Count("ShowMessage Failed to open workspace."), 2u);
    EXPECT_EQ(app.m_settings.fontSize, 42);
}

// A find-option vector of more than 1024 flags is no workspace of ours.
TEST_F(AppWorkspacesTest, FlagVectorOf1025FailsToOpen) {
    RegData s;
    s.auxFindStrings = {"AUXFIND-MARK"}; // the MSC find flags follow 12 bytes after it
    const std::string path = temp.File("flags.csw");
    ASSERT_TRUE(SaveWorkspaceFile(path, s));
    std::string bytes = ReadWholeFile(path);
    // The first 12 is the length of the marker itself, the second skips the bytes between it and
    // the flag count.
    const size_t at = bytes.find("AUXFIND-MARK") + 12 + 12;
    // Guards the patch: the four bytes must be the little-endian count 8, otherwise the test would
    // damage some other field.
    ASSERT_EQ(bytes.substr(at, 4), std::string("\x08\0\0\0", 4));
    // Little-endian 01 04 00 00 is 0x0401, or 1025, one more than the limit of 1024.
    bytes.replace(at, 4, std::string("\x01\x04\0\0", 4));
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    app.m_settings.fontSize = 42;
    app.m_settings.mscFindFlags[3] = false;
    const RegData before = app.m_settings;
    EXPECT_FALSE(workspaces.OpenWorkspace(path, true, true));
    EXPECT_EQ(windows.Count("ShowMessage Failed to open workspace."), 1u);
    // Compares the whole structure, so a field stored before the bad count was met would fail
    // here.
    EXPECT_EQ(app.m_settings, before);
}

TEST_F(AppWorkspacesTest, SaveKeepsTheChosenSettingsAndFailsWhole) {
    app.OnModeCommand(40012);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    const std::string path = temp.File("saved.csw");
    app.m_settings.fontSize = 77;
    // Stands in for the window: the size goes into the saved file only, as the two clientWidth
    // checks show.
    workspaces.clientSize = [] { return ClientSize{1300, 700}; };
    app.m_bWorkspaceChosen = true;
    workspaces.SaveWorkspace(path, true);
    EXPECT_EQ(app.m_settings.clientWidth, 0); // the live settings stay as they were

    RegData read;
    ASSERT_EQ(LoadWorkspaceFile(path, read), WorkspaceStatus::Ok);
    EXPECT_EQ(read.fontSize, 77);
    EXPECT_EQ(read.clientWidth, 1300);

    // A value no reader could take back fails the save; the old file stays.
    const std::string before = ReadWholeFile(path);
    // A string of 1024 characters is what makes this second save fail.
    app.m_settings.stringsA.push_back(std::string(1024, 'x'));
    workspaces.SaveWorkspace(path, true);
    EXPECT_TRUE(windows.Called("ShowMessage Failed to save workspace."));
    EXPECT_EQ(ReadWholeFile(path), before);
}

TEST_F(AppWorkspacesTest, ClosingTheDocumentWritesTheDefaultOfItsState) {
    ShellDocHost host(app);
    for (const bool logOpen : {true, false}) {
        SCOPED_TRACE(logOpen);
        const std::string expected = AppWorkspaces::DefaultWorkspacePath(logOpen ? LiveState::LogOpen
                                                                                 : LiveState::ModeReady);
        ::unlink(expected.c_str());
        // Each pass moves the state machine first, because the state at closing decides which
        // default file is written.
        if (logOpen)
            app.m_loggingState.Transit(StateEvent::OpenLog);
        else
            app.m_loggingState.Transit(StateEvent::ChooseLogging);
        CLumbrixDoc doc(host);
        // The app points at a local document here, so the pointer must be cleared before doc
        // leaves scope at the end of the pass.
        app.m_pCurrentDoc = &doc;
        app.m_settings.fontSize = logOpen ? 31 : 32;
        doc.OnFileClose();
        app.m_pCurrentDoc = nullptr;
        RegData read;
        ASSERT_EQ(LoadWorkspaceFile(expected, read), WorkspaceStatus::Ok);
        EXPECT_EQ(read.fontSize, logOpen ? 31 : 32);
    }
}

TEST_F(AppWorkspacesTest, AutomationFileWithAnUnreadableWorkspaceStartsNothing) {
    const std::string broken = temp.File("broken.csw");
    ASSERT_TRUE(WriteWholeFile(broken, "not a workspace"));
    const std::string ini = temp.File("bench.ini");
    ASSERT_TRUE(WritePrivateProfileString("Lumbrix", "Workspace", broken.c_str(), ini));
    ASSERT_TRUE(WritePrivateProfileString("Lumbrix", "Database", database.c_str(), ini));
    // The database in the file is valid, so the unreadable workspace alone must keep the app Idle
    // and command 32775 from running.
    app.InitInstance({"lumbrix", ini});
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_FALSE(windows.Called("RunCommand 32775"));
    EXPECT_TRUE(windows.Called("ShowMessage Failed to parse setting file.\nThe Workspace file cannot be read."));
}

} // namespace
