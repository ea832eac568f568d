/*
 * Checks when CreateScriptDocument opens the script console and what the console is then told. The
 * fixture joins a CLumbrixApp to fake windows and fake services; a test chooses a mode first,
 * because the result depends on the logging state, and then reads the two call logs. The last test
 * follows the structure-compare option, which redraws module views once a document exists.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CLumbrixApp.h"
#include "FakeAppWindows.h"
#include "FakeShellServices.h"
#include "TempDir.h"

namespace {

class ScriptDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        app.SetWindows(&windows);
        app.SetServices(&fakes.services);
        database = temp.File("target.db");
        ASSERT_TRUE(WriteWholeFile(database, "db"));
        app.m_settings.databasePath = database;
        log = temp.File("x.lmg");
        app.m_strRuzIruPath = "/opt/codec/ruziru.so";
    }
    std::vector<std::string> ConsoleCalls() const { return fakes.scriptConsole.log.Calls(); }

    // The app holds pointers to the fakes, so it is declared after them: members are destroyed in
    // reverse order and the app goes first.
    TempDir temp;
    std::string database;
    std::string log;
    FakeAppWindows windows;
    FakeShellServices fakes;
    CLumbrixApp app;
};

TEST_F(ScriptDocumentTest, ALoggingModeGetsItsConsoleWithTheDocumentsEngine) {
    app.ChooseMode(1);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    // ChooseMode has made window calls of its own; clearing them lets the last check compare the
    // whole list with what CreateScriptDocument did.
    windows.calls.clear();
    app.CreateScriptDocument();
    const auto calls = ConsoleCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "OpenDocument");
    // rfind with position 0 matches only at the start, so the arguments after the name are left
    // open.
    EXPECT_EQ(calls[1].rfind("Set_DataType_Static", 0), 0u);
    EXPECT_EQ(calls[2], "SetDBPointer 1 ptr ptr null /opt/codec/ruziru.so");
    // Not connected yet.
    EXPECT_EQ(calls[3], "ConnectState false");
    // The frame is placed by the worksheet (and hidden) before Scriptor is bound.
    EXPECT_EQ(windows.calls, std::vector<std::string>{"PlaceScriptFrame"});
}

TEST_F(ScriptDocumentTest, NoConsoleForAnOpenedLog) {
    // ChooseMode(0) takes the log from this path and ends in LogOpen, a state that gets no
    // console.
    app.m_strCmdLineLogPath = log;
    app.ChooseMode(0);
    ASSERT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
    app.CreateScriptDocument();
    EXPECT_TRUE(ConsoleCalls().empty());
    EXPECT_FALSE(windows.Called("PlaceScriptFrame"));
}

TEST_F(ScriptDocumentTest, AConsoleThatCannotBeMadeBindsNothing) {
    app.ChooseMode(1);
    fakes.scriptConsole.documentOpens = false;
    app.CreateScriptDocument();
    // The attempt itself is logged, so one entry is expected; the data type, database and connect
    // state calls must not follow it.
    EXPECT_EQ(ConsoleCalls(), std::vector<std::string>{"OpenDocument"});
    EXPECT_FALSE(windows.Called("PlaceScriptFrame"));
}

TEST_F(ScriptDocumentTest, CompareStructureWithoutADocumentOnlyFlipsTheOption) {
    app.OnCompareStructure();
    EXPECT_TRUE(app.m_bCompareStructure);
    EXPECT_FALSE(windows.Called("InvalidatePSModuleViews"));
    // The option is already on from the first call, so the second call, now with a document, turns
    // it off and redraws once.
    app.ChooseMode(1);
    app.OnCompareStructure();
    EXPECT_FALSE(app.m_bCompareStructure);
    EXPECT_EQ(windows.Count("InvalidatePSModuleViews"), 1u);
}

} // namespace
