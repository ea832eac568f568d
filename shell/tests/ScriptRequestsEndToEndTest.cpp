// The script console's main-frame requests typed in the console and handled
// by the program's own main-frame receiver (on a host of the test's own).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeMainFrameMessageHost.h"
#include "MainFrameReceiver.h"
#include "TclThreadFixture.h"
#include "TempDir.h"

namespace {

// Runs console commands through to the real MainFrameReceiver, with only its host faked. SetUp
// puts the receiver's reference into the hand-over of the ScriptorState singleton; a test prepares
// the host, calls Start and evaluates scripts.
class ScriptRequestsEndToEnd : public TclThreadFixture {
protected:
    void SetUp() override {
        auto h = std::make_shared<ScriptorHandOver>();
        h->mainWindow = receiver.Ref();
        ScriptorState::Instance().SetHandOver(h);
    }
    std::string Eval(const std::string& script) {
        // Tcl's catch gives 0 or 1 and leaves the result or error text in r, so "0|3" is a success
        // that returned 3. The script stands inside braces and must keep its own braces balanced.
        return Run("puts -nonewline \"[catch {" + script + "} r]|$r\"");
    }

    TempDir program{"lumbrix-script-requests"};
    FakeMainFrameMessageHost host;
    // Declared after host and program, which it uses, so it is built after them and destroyed
    // before them.
    MainFrameReceiver receiver{host, &queue,
                               std::make_unique<RemoteControlLog>([this] { return program.Path(); })};
};

} // namespace

TEST_F(ScriptRequestsEndToEnd, SearchesLinesAndWarningReachTheViews) {
    // Rows count from 0, so "assert" stands in rows 1 and 3: backward from Last finds 3, forward
    // from 0 finds 1.
    host.AddView(ScriptView::PsIntegrated).rows = {"alpha", "assert x", "beta", "assert y", "gamma"};
    host.modemWarning = "modem warned";
    Start();
    EXPECT_EQ(Eval("search_pslog_string assert Last Backward"), "0|3");
    EXPECT_EQ(Eval("search_pslog_string assert 0 Forward"), "0|1");
    EXPECT_EQ(Eval("get_pslog_string 1"), "0|assert x");
    EXPECT_EQ(Eval("qwarning"), "0|modem warned");
    // A view the program does not have: the handler refuses.
    EXPECT_EQ(Eval("search_systrace_string assert"),
              "1|TCL search_systrace_string: can't send search_systrace_string message.\r\n");
    // The same refusal comes when the host has no document, and it reaches the script as a Tcl
    // error.
    host.hasDocument = false;
    EXPECT_EQ(Eval("set_reconnect_same_port true"),
              "1|TCL set_reconnect_same_port: can't send set_reconnect_same_port message.\r\n");
}

TEST_F(ScriptRequestsEndToEnd, OfflineConnectNamesTheFileForTheSave) {
    TempDir dir;
    const std::string file = dir.File("offline.dmp");
    Start();
    EXPECT_EQ(Eval("offlineconn " + file), "0|");
    EXPECT_TRUE(host.log.Called("SetPendingSaveAs " + file));
}
