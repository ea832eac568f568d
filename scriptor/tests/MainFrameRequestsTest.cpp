// The main-frame requests of the console on a main frame of the test's own:
// what each command sends, what it makes of the reply, and the reports of
// msc_error to a peer of our own.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FakePeerWindow.h"
#include "MainFrameRequests.h"
#include "TclThreadFixture.h"
#include "TempDir.h"

namespace {

// What the main frame saw of one message.
struct Seen {
    // For a table case only this member is compared, through Ids; the others serve the tests that
    // look at single messages.
    uint32_t id = 0;
    // The raw wParam, worth comparing only where a request passes a number or flag. For requests
    // that pass text it is an address, and wText holds the copy.
    uintptr_t w = 0;
    // Copied inside OnMessage, because the test reads it after the command has returned and the
    // message's pointers need not be valid then.
    std::string wText;
    std::string lText;
    // Filled for the three search requests; for other messages both numbers stay 0.
    int32_t start = 0;
    int32_t dir = 0;
};

// A main frame that records the requests and answers them with result (and,
// for the searches and line requests, found and text).
class FakeMainFrame : public MessageReceiver {
public:
    explicit FakeMainFrame(MessageQueue* queue) : MessageReceiver(queue) {}
    // Detaches in this class's own destructor, while seen and the OnMessage override still exist;
    // by the time the base destructor runs they are gone.
    ~FakeMainFrame() override { DetachReceiver(); }

    // Copies what the message points to, writes the reply into the message or its payload, and
    // sets the result last. Which of wParam, lParam and payload may be read as a pointer depends
    // on the id, so a new request needs its own case here before a test can look at its text.
    void OnMessage(WindowMessage& m) override {
        Seen s;
        s.id = m.id;
        s.w = m.wParam;
        // Null becomes an empty string, so a test that finds "" cannot tell an argument left out
        // from an empty one.
        auto text = [](uintptr_t p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string(); };
        switch (m.id) {
        case UM_TCL_SETMEMDUMPTYPE:
        case UM_TCL_ADD_LUMINFO_STRING:
            s.wText = text(m.wParam);
            break;
        case UM_TCL_L1VALIDATION:
            s.wText = text(m.wParam);
            s.lText = text(static_cast<uintptr_t>(m.lParam));
            break;
        case UM_TCL_SAVETCLTXT:
        case UM_TCL_SETDEFAULTFILTER:
        case UM_TCL_SETVISIBLEFILTER:
        case UM_TCL_SAVEPSLOGTXT:
        case UM_TCL_SAVELUMINFOTXT:
        case UM_TCL_SETAUTODUMP:
            s.lText = text(static_cast<uintptr_t>(m.lParam));
            break;
        // Here lParam is the address of a std::string, not of characters, and is used without a
        // null test: the command has to pass a string even when no file is named.
        case UM_TCL_OFFLINECONN:
            s.lText = *reinterpret_cast<const std::string*>(m.lParam);
            break;
        // These two carry their path as a std::string inside the payload rather than through
        // wParam or lParam.
        case UM_TCL_GDI_SNAPSHOT:
        case UM_TCL_SCREEN_CAPTURE:
            s.lText = *static_cast<std::string*>(m.payload.Get());
            break;
        case UM_TCL_SEARCH_SYSTRACE_STRING:
        case UM_TCL_SEARCH_LUMINFO_STRING:
        case UM_TCL_SEARCH_PSLOG_STRING: {
            s.wText = text(m.wParam);
            // The request travels both ways: start and dir are read from it, and the position
            // found is written back into the same object, where the command picks it up.
            auto* request = static_cast<SearchRequest*>(m.payload.Get());
            s.start = request->start;
            s.dir = request->dir;
            request->found = found;
            break;
        }
        case UM_TCL_GET_LUMINFO_STRING:
        case UM_TCL_GET_PSLOG_STRING:
        case UM_TCL_QWARNING: {
            auto* buffer = static_cast<RequestTextBuffer*>(m.payload.Get());
            // The line goes back through the payload's buffer, and the copy is given the buffer's
            // size as its bound. It is filled even when result is 0, so the failure cases show
            // that the command goes by the result and not by the text.
            CopyRequestText(buffer->data(), buffer->size(), replyText);
            break;
        }
        // Requests such as UM_TCL_CLEAR or UM_REMOTE_CONNECT land here: only the id and the raw
        // wParam are kept.
        default:
            break;
        }
        seen.push_back(s);
        m.result = result;
    }

    // In order of arrival, so a test can index it by the order of its commands. It grows until a
    // test clears it.
    std::vector<Seen> seen;
    // Nonzero means done. With 0 the command reports its "can't send" text, although the message
    // did arrive and is in seen.
    intptr_t result = 1;
    int32_t found = 42;
    std::string replyText = "line text";
};

// Puts a FakeMainFrame in the place of the console's main window. Start is left to each test, so
// that a test can first swap the window, set a timeout or create peers.
class MainFrameRequestsTest : public TclThreadFixture {
protected:
    void SetUp() override { HandOver(frame.Ref()); }
    // The timeout and the peer options are set through the class, not through an object of the
    // test, so they would carry over into the next test if they were not put back here.
    void TearDown() override {
        MainFrameRequests::SetSendTimeout(-1);
        MainFrameRequests::SetPeerSendOptions({});
        TclThreadFixture::TearDown();
    }
    // Installs a fresh hand-over with only the main window filled in, replacing the earlier one as
    // a whole. Called a second time, it swaps the window that SetUp installed.
    static void HandOver(ReceiverRef mainWindow) {
        auto h = std::make_shared<ScriptorHandOver>();
        h->mainWindow = std::move(mainWindow);
        ScriptorState::Instance().SetHandOver(h);
    }
    // "code|result" of a script.
    std::string Eval(const std::string& script) {
        // Tcl substitutes from left to right, so catch has stored r before $r is read. For "clear"
        // answered with 0 this prints "1|TCL clear: can't send clear message." and a line end. The
        // script sits between braces, so its own braces must balance.
        return Run("puts -nonewline \"[catch {" + script + "} r]|$r\"");
    }

    // Lives on the fixture's queue. As a member of the derived class it is destroyed before the
    // base part that holds the queue.
    FakeMainFrame frame{&queue};
};

std::vector<uint32_t> Ids(const std::vector<Seen>& seen) {
    std::vector<uint32_t> ids;
    for (const Seen& s : seen)
        ids.push_back(s.id);
    return ids;
}

} // namespace

// Runs each row on the same console and compares both the code and result and the ids that reached
// the main frame. A row with an empty id list proves that the command settled the matter before
// sending.
TEST_F(MainFrameRequestsTest, CommandTable) {
    struct Case {
        bool connected;
        // What the fake main frame answers. It has no effect in rows where nothing is sent.
        intptr_t reply;
        std::string script;
        std::string expected; // "code|result"
        std::vector<uint32_t> sent;
    };
    const std::string connectFirst = "1|Please connect to the target first!!!\r\n";
    // Texts made by the commands themselves end in "\r\n", while Tcl's own errors for a wrong word
    // count or a bad integer do not. The start and direction of a search go together: "abc" alone
    // is sent, "abc 5" is a wrong word count.
    const Case cases[] = {
        {true, 1, "conn", "0|", {}},
        {false, 1, "conn", "0|", {UM_REMOTE_CONNECT}},
        {false, 0, "conn", "1|TCL conn: can't send conn message.\r\n", {UM_REMOTE_CONNECT}},
        {false, 1, "disconn", "0|", {}},
        {true, 0, "disconn", "1|TCL disconn: can't send disconn message.\r\n", {UM_REMOTE_DISCONNECT}},
        {false, 1, "gdi_snapshot", connectFirst, {}},
        {true, 0, "screen_capture d", "1|TCL screen_capture: can't send screen_capture message!\r\n",
         {UM_TCL_SCREEN_CAPTURE}},
        // The connect state is tested before the words.
        {false, 1, "setdefaultfilter", connectFirst, {}},
        {true, 1, "setvisiblefilter a b", "1|Please disconnect to the target first!!!\r\n", {}},
        {true, 1, "setdefaultfilter a b",
         "1|wrong # args: should be \"setdefaultfilter  [<DefaultFilterName>]\"", {}},
        {true, 1, "setdefaultfilter F1", "0|", {UM_TCL_SETDEFAULTFILTER}},
        {false, 0, "setvisiblefilter F1", "1|TCL setvisiblefilter: can't send setvisiblefilter message.\r\n",
         {UM_TCL_SETVISIBLEFILTER}},
        {false, 0, "clear", "1|TCL clear: can't send clear message.\r\n", {UM_TCL_CLEAR}},
        {false, 0, "cls", "1|TCL cls: can't send cls message.\r\n", {UM_TCL_CLS}},
        {false, 0, "stopdump", "1|TCL stopdump: can't send stopdump message.\r\n", {UM_TCL_STOPDUMP}},
        {false, 0, "savetcltxt p", "1|TCL savetcltxt: can't send savetcltxt message.\r\n", {UM_TCL_SAVETCLTXT}},
        {false, 1, "savetcltxt", "1|wrong # args: should be \"savetcltxt <SaveFilePath>\"", {}},
        {false, 1, "setautodump x", "1|expected integer but got \"x\"", {}},
        {false, 0, "setautodump 1 dir", "1|TCL setautodump: can't send setautodump message.\r\n",
         {UM_TCL_SETAUTODUMP}},
        {false, 0, "setmemdumptype {All Memory}",
         "1|TCL setmemdumptype: can't send setmemdumptype message.\r\n", {UM_TCL_SETMEMDUMPTYPE}},
        {false, 1, "qwarning", "0|line text", {UM_TCL_QWARNING}},
        {false, 0, "qwarning", "1|TCL qwarning: can't send modem warning message.\r\n", {UM_TCL_QWARNING}},
        {false, 1, "get_luminfo_string 3", "0|line text", {UM_TCL_GET_LUMINFO_STRING}},
        {false, 1, "get_pslog_string x", "1|expected integer but got \"x\"", {}},
        {false, 0, "get_pslog_string 2", "1|TCL get_pslog_string: can't send get_pslog_string message.\r\n",
         {UM_TCL_GET_PSLOG_STRING}},
        {false, 0, "add_luminfo_string t",
         "1|TCL add_luminfo_string: can't send add_luminfo_string message.\r\n", {UM_TCL_ADD_LUMINFO_STRING}},
        {false, 0, "savepslogtxt p", "1|TCL savepslogtxt: can't send savepslogtxt message.\r\n",
         {UM_TCL_SAVEPSLOGTXT}},
        {false, 0, "saveluminfotxt p", "1|TCL saveluminfotxt: can't send saveluminfotxt message.\r\n",
         {UM_TCL_SAVELUMINFOTXT}},
        {false, 1, "l1validation case.tcl", connectFirst, {}},
        {true, 0, "l1validation case.tcl", "1|TCL l1validation: can't send l1validation message.\r\n",
         {UM_TCL_L1VALIDATION}},
        {false, 1, "search_pslog_string abc Last Backward", "0|42", {UM_TCL_SEARCH_PSLOG_STRING}},
        {false, 1, "search_pslog_string abc 5 sideways",
         "1|TCL search_pslog_string error: The 3rd parameter must be \"Forward\" or \"Backward\".\r\n", {}},
        {false, 1, "search_systrace_string abc -3 Forward",
         "1|TCL search_systrace_string error: The 2nd parameter must be \"Last\" or larger than -1.\r\n", {}},
        {false, 1, "search_luminfo_string abc first Forward",
         "1|TCL search_luminfo_string error: The 2nd parameter must be \"Last\" or larger than -1.\r\n", {}},
        {false, 1, "search_luminfo_string abc 5",
         "1|wrong # args: should be \"search_luminfo_string <SearchString> [<StartIndex/Last> "
         "<Forward/Backward>]\"",
         {}},
        {false, 0, "search_systrace_string abc",
         "1|TCL search_systrace_string: can't send search_systrace_string message.\r\n",
         {UM_TCL_SEARCH_SYSTRACE_STRING}},
        {false, 0, "set_reconnect_same_port true",
         "1|TCL set_reconnect_same_port: can't send set_reconnect_same_port message.\r\n",
         {UM_TCL_SET_RECONNECT_SAME_PORT}},
        {false, 0, "logtofile n.log", "1|TCL logtofile: can't send log file message.\r\n", {UM_SAVE_LOG_TCL_NAME}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Set anew for each row, since the rows share one state and one console.
        ScriptorState::Instance().connected = c.connected;
        // Without this the ids of earlier rows would be compared as well.
        frame.seen.clear();
        frame.result = c.reply;
        EXPECT_EQ(Eval(c.script), c.expected);
        EXPECT_EQ(Ids(frame.seen), c.sent);
    }
}

// Checks the contents of the requests, which the table leaves out. The commands run first and the
// messages are then read by index, so adding or moving a command shifts the indexes below.
TEST_F(MainFrameRequestsTest, WhatTheRequestsCarry) {
    Start();
    ScriptorState& state = ScriptorState::Instance();
    state.connected = true;
    // Raises the flag that conn has to lower; the next line makes sure it was really up.
    state.SetAssert("ASSERT file x.c line 3");
    ASSERT_TRUE(state.assertFlag.load());
    // conn while connected: the assert state is cleared, nothing sent.
    EXPECT_EQ(Eval("conn"), "0|");
    EXPECT_FALSE(state.assertFlag.load());

    EXPECT_EQ(Eval("l1validation case.tcl a=1 b=2"), "0|");
    EXPECT_EQ(Eval("gdi_snapshot {/tmp/snap dir}"), "0|");
    // l1validation needs a connection, as the table shows; the searches and settings from here on
    // are run without one.
    state.connected = false;
    EXPECT_EQ(Eval("search_pslog_string abc Last Backward"), "0|42");
    EXPECT_EQ(Eval("search_luminfo_string {x y}"), "0|42");
    EXPECT_EQ(Eval("set_reconnect_same_port True"), "0|");
    EXPECT_EQ(Eval("set_reconnect_same_port true"), "0|");
    EXPECT_EQ(Eval("setautodump 1"), "0|");
    EXPECT_EQ(Eval("setmemdumptype {ARM RAZE}"), "0|");
    EXPECT_EQ(Eval("logtofile today.log"), "0|");
    // Nine, because the conn above sent nothing. It has to be an ASSERT: the lines below index up
    // to 7.
    ASSERT_EQ(frame.seen.size(), 9u);
    EXPECT_EQ(frame.seen[0].wText, "case.tcl");
    // Each word after the file name is put in quotes and followed by a space, the last one too.
    EXPECT_EQ(frame.seen[0].lText, "\"a=1\" \"b=2\" ");
    // Tcl strips the braces, so a path with a space arrives as one argument.
    EXPECT_EQ(frame.seen[1].lText, "/tmp/snap dir");
    EXPECT_EQ(frame.seen[2].wText, "abc");
    EXPECT_EQ(frame.seen[2].start, SearchRequest::kStartLast);
    EXPECT_EQ(frame.seen[2].dir, SearchRequest::kBackward);
    EXPECT_EQ(frame.seen[3].wText, "x y");
    // With start and direction left out the request carries -1 and 0.
    EXPECT_EQ(frame.seen[3].start, -1);
    EXPECT_EQ(frame.seen[3].dir, 0);
    // The comparison is exact: "True" is not "true".
    EXPECT_EQ(frame.seen[4].w, 0u);
    EXPECT_EQ(frame.seen[5].w, 1u);
    EXPECT_EQ(frame.seen[6].w, 1u);
    EXPECT_EQ(frame.seen[6].lText, "");
    EXPECT_EQ(frame.seen[7].wText, "ARM RAZE");
    // The name is left in the shared state; the message sent for logtofile adds only its id and
    // wParam to seen.
    EXPECT_EQ(state.LogFileName(), "today.log");
}

// The file is opened before the main frame is told, so a path that can't be opened produces an
// error and no message.
TEST_F(MainFrameRequestsTest, OfflineConnectCreatesOrEmptiesTheFile) {
    TempDir dir;
    const std::string file = dir.File("offline.log");
    // Gives the file something to lose, so that emptying it can be seen.
    WriteWholeFile(file, "old content");
    Start();
    EXPECT_EQ(Eval("offlineconn " + dir.File("missing/x.log")),
              "1|TCL offlineconn: can't open file " + dir.File("missing/x.log") + ".\r\n");
    EXPECT_TRUE(frame.seen.empty());
    EXPECT_EQ(Eval("offlineconn " + file), "0|");
    EXPECT_EQ(ReadWholeFile(file), "");
    // Without a file name the request is still sent, with an empty string.
    EXPECT_EQ(Eval("offlineconn"), "0|");
    ASSERT_EQ(frame.seen.size(), 2u);
    EXPECT_EQ(frame.seen[0].lText, file);
    EXPECT_EQ(frame.seen[1].lText, "");
    // While connected only the assert state is cleared.
    ScriptorState::Instance().connected = true;
    // The same path failed above; success here shows that the file isn't even tried while
    // connected.
    EXPECT_EQ(Eval("offlineconn " + dir.File("missing/x.log")), "0|");
    EXPECT_EQ(frame.seen.size(), 2u);
}

TEST_F(MainFrameRequestsTest, AHandlerThatNeverAnswersGivesTheFailureTextAndTheConsoleGoesOn) {
    // A main frame on a queue nobody pumps.
    MessageQueue stuckQueue;
    FakeMainFrame stuck(&stuckQueue);
    // Replaces the fixture's frame, whose queue would have been served.
    HandOver(stuck.Ref());
    // Bounds the wait for a reply; TearDown puts the setting back.
    MainFrameRequests::SetSendTimeout(100);
    Start();
    EXPECT_EQ(Eval("search_pslog_string abc"),
              "1|TCL search_pslog_string: can't send search_pslog_string message.\r\n");
    EXPECT_EQ(Eval("qwarning"), "1|TCL qwarning: can't send modem warning message.\r\n");
    EXPECT_EQ(Run("puts hi"), "hi\n");
    // Nothing was left behind for a late handler.
    EXPECT_EQ(stuckQueue.Pump(), 0u);
    // The requests point to data of the sender, which has moved on by now, so a handler that ran
    // late would read stale memory.
    EXPECT_TRUE(stuck.seen.empty());
}

// An empty receiver gives the same text as a main frame that answers 0.
TEST_F(MainFrameRequestsTest, WithoutAMainWindowEveryRequestFails) {
    HandOver({});
    Start();
    EXPECT_EQ(Eval("clear"), "1|TCL clear: can't send clear message.\r\n");
}

// msc_error ends with code 1 even when its arguments are right: the report itself is the error
// result. With no peer window to be found, the "Can't Notify" line is added.
TEST_F(MainFrameRequestsTest, MscErrorWithoutPeers) {
    Start();
    EXPECT_EQ(Eval("msc_error {Bad field} Attach 3"),
              "1|Notify Seqwright...\r\nCan't Notify Seqwright/Network Simulator\r\nBad field, 3th Component in "
              "Attach\r\n");
    EXPECT_EQ(Eval("msc_error a b"),
              "1|wrong # args: should be \"msc_error <Error_Str> <MSC_Name> <MSG_Sequence> [<UBDB_Node_Path>]\"");
}

TEST_F(MainFrameRequestsTest, MscErrorReportsToThePeerInBothLayouts) {
    FakePeerWindow chartTool(MainFrameRequests::kChartToolClass, "", 1);
    Start();
    const std::string said = "1|Notify Seqwright...\r\nE, 7th Component in Attach\r\n";
    EXPECT_EQ(Eval("msc_error E Attach 7"), said);
    // The optional path changes the record sent to the peer but not the text shown in the console.
    EXPECT_EQ(Eval("msc_error E Attach 7 /a/b"), said);
    // dwData, cbData, then the payload: sequence and name with its zero;
    // sequence, name length, name, path and its zero.
    const std::string expected = std::string("\x01\0\0\0\x0B\0\0\0\x07\0\0\0Attach\0", 19) +
                                 std::string("\x02\0\0\0\x13\0\0\0\x07\0\0\0\x06\0\0\0Attach/a/b\0", 27);
    // The first record announces 0x0B = 11 payload bytes: 4 for the sequence, 6 for "Attach", 1
    // zero. The second announces 0x13 = 19: 4 + 4 + 6 + 4 + 1. With the 8 bytes in front they are
    // 19 and 27 long, lengths that must be given to std::string because of the zeros inside.
    EXPECT_EQ(chartTool.Received(), expected);
}

TEST_F(MainFrameRequestsTest, MscErrorPrefersTheSimulatorAndRefusesAPeerOfAnotherUser) {
    FakePeerWindow chartTool(MainFrameRequests::kChartToolClass, "", 1);
    FakePeerWindow simulator(MainFrameRequests::kSimulatorClass, "", 1);
    Start();
    EXPECT_EQ(Eval("msc_error E M 1"), "1|Notify Seqwright...\r\nE, 1th Component in M\r\n");
    // 8 bytes for dwData and cbData, then 4 for the sequence, "M" and its zero.
    EXPECT_EQ(simulator.Received().size(), 8u + 6u);
    EXPECT_EQ(chartTool.Received(), "");
    PeerSendOptions otherUser;
    // The look-up succeeds but names a different user, so the refusal comes from comparing the ids
    // and not from a failed look-up. It rests on the test not running as user 12345.
    otherUser.peerUid = [](int, uint32_t* uid) {
        *uid = 12345;
        return true;
    };
    MainFrameRequests::SetPeerSendOptions(otherUser);
    // The peer's window exists, so the text has no "Can't Notify" line, though nothing is
    // delivered.
    EXPECT_EQ(Eval("msc_error E M 2"), "1|Notify Seqwright...\r\nE, 2th Component in M\r\n");
    EXPECT_EQ(simulator.Received().size(), 8u + 6u);
}

// Calls the builders directly, with no console or peer. Uncut, the first record would take 4 + 600
// + 1 = 605 bytes and the second 4 + 4 + 3 + 600 + 1 = 612; both end up at 512 with the closing
// zero kept. The component text stops at 511 characters.
TEST(MainFrameRequestTexts, LongTextsAreCutToTheBuffer) {
    const std::string longName(600, 'n');
    EXPECT_EQ(MainFrameRequests::MscComponentText("e", 1, longName).size(), 511u);
    const PeerRecord one = MainFrameRequests::MscErrorRecord(1, longName, nullptr);
    EXPECT_EQ(one.data.size(), 512u);
    EXPECT_EQ(one.data.back(), 0);
    const std::string path(600, 'p');
    const PeerRecord two = MainFrameRequests::MscErrorRecord(1, "abc", &path);
    EXPECT_EQ(two.data.size(), 512u);
    EXPECT_EQ(two.data.back(), 0);
}
