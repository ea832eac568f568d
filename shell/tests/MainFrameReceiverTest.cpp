// The main frame's private messages, each sent from a second thread (as
// Scriptor's interpreter or a worker sends them) while this thread delivers
// the frame's queue: results, buffers and what the handlers ask of the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeMainFrameMessageHost.h"
#include "MainFrameMessageIds.h"
#include "MainFrameReceiver.h"
#include "PumpWhile.h"
#include "FakeTargetFileReadingHost.h"
#include "FakeTimerService.h"
#include "TargetFileReading.h"
#include "TargetFileWorker.h"
#include "TempDir.h"

namespace {

// Joins a fake host, a message queue and the receiver under test. Member order matters: receiver
// comes last because it is built from host and the address of queue, and so it is also destroyed
// before them.
struct ReceiverRig {
    // The log gets a function, not a finished path, and asks it for the directory when needed. The
    // function captures this, so the rig has to stay where it was built.
    ReceiverRig()
        : receiver(host, &queue, std::make_unique<RemoteControlLog>([this] { return program.Path(); })) {}

    // Sends from a second thread; the handler's result.
    intptr_t Send(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0, OwnedPayload payload = {}) {
        // The message is local, so a payload that is still in it is released when Send returns.
        // Tests that need the payload back call SendMessage with a message of their own.
        WindowMessage message;
        message.id = id;
        message.wParam = wParam;
        message.lParam = lParam;
        message.payload = std::move(payload);
        return SendMessage(message);
    }
    // The message comes back with its result and payload.
    intptr_t SendMessage(WindowMessage& message) {
        // The tests expect 0 or 1 from the handlers, so -1 left in place reveals a message that
        // was not answered.
        message.result = -1;
        // The send waits for the handler while this thread delivers the queue; without that
        // delivery it could not be answered. The inner expectation checks the send, the outer one
        // the pumping around it.
        EXPECT_TRUE(PumpWhile(queue, [&] { EXPECT_TRUE(queue.Send(receiver.Ref(), message, 10000)); }));
        return message.result;
    }

    TempDir program{"lumbrix-receiver-program"};
    FakeMainFrameMessageHost host;
    MessageQueue queue;
    MainFrameReceiver receiver;
};

// Turns a pointer into a message parameter. Ownership stays with the caller, so the object has to
// live until the send has returned.
uintptr_t Ptr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// One message with its parameters made by the case (they point into the
// case's own strings), the result and the host's calls in order.
struct HandlerCase {
    const char* name;
    // May be empty, for a case that runs on the host's defaults.
    std::function<void(FakeMainFrameMessageHost&)> setup;
    uint32_t id;
    std::string wText; // wParam points at it when not empty
    std::string lText; // lParam points at it when not empty
    // This number and the next one are used when the matching text is empty.
    uintptr_t w;
    intptr_t l;
    intptr_t result;
    // The complete list expected: a call too many fails the case just like a missing one.
    std::vector<std::string> calls;
};

// Shared setup for the rows that ask what a message does when there is no document.
void NoDocument(FakeMainFrameMessageHost& h) {
    h.hasDocument = false;
}

// The rows are positional, in the member order of HandlerCase. The result is not a plain success
// flag: a clear without a document gives 1 and no calls, while a save under the script's name
// without one gives 0 and a message. Each handler's return value therefore has to be kept as its
// row states it.
std::vector<HandlerCase> Cases() {
    using H = FakeMainFrameMessageHost;
    // Some rows show how a number picks the action. Post-process command 61464 runs plug-in 2,
    // while 100 matches none and still gives 1. For a failed save, lParam 1 names L1 and 3 names
    // SYS, and 9 shows no message.
    return {
        {"save under the script's name",
         [](H& h) { h.neighbours.scriptConsole.logFileName = "/logs/tcl.lmg"; },
         UM_SAVE_LOG_TCL_NAME,
         "",
         "",
         0,
         0,
         1,
         {"SaveLogAs /logs/tcl.lmg"}},
        {"save under the script's name without document",
         NoDocument,
         UM_SAVE_LOG_TCL_NAME,
         "",
         "",
         0,
         0,
         0,
         {"ShowMessage Lumbrix Document doesn't exist."}},
        {"remote connect", {}, UM_REMOTE_CONNECT, "", "", 0, 0, 1, {"SendCommand 32775"}},
        {"remote disconnect", {}, UM_REMOTE_DISCONNECT, "", "", 0, 0, 1, {"SendCommand 32776"}},
        {"clear", {}, UM_TCL_CLEAR, "", "", 0, 0, 1, {"ClearAndRestart"}},
        {"clear during a replay",
         [](H& h) { h.state = LiveState::Replaying; },
         UM_TCL_CLEAR,
         "",
         "",
         0,
         0,
         1,
         {}},
        {"clear with a log open",
         [](H& h) { h.state = LiveState::LogOpen; },
         UM_TCL_CLEAR,
         "",
         "",
         0,
         0,
         1,
         {}},
        {"clear without document", NoDocument, UM_TCL_CLEAR, "", "", 0, 0, 1, {}},
        {"replay end without the dialog", {}, UM_REPLAY_END, "", "", 0, 0, 1, {"StopReplay"}},
        {"replay record", {}, UM_REPLAY_RECORD, "", "", 0, 0, 1, {}},
        {"set reconnect same port",
         {},
         UM_TCL_SET_RECONNECT_SAME_PORT,
         "",
         "",
         1,
         0,
         1,
         {"SetReconnectSamePort true"}},
        {"reset reconnect same port",
         {},
         UM_TCL_SET_RECONNECT_SAME_PORT,
         "",
         "",
         2,
         0,
         1,
         {"SetReconnectSamePort false"}},
        {"reconnect same port without document",
         NoDocument,
         UM_TCL_SET_RECONNECT_SAME_PORT,
         "",
         "",
         1,
         0,
         0,
         {}},
        {"save PS log as text",
         {},
         UM_TCL_SAVEPSLOGTXT,
         "",
         "/out/ps.txt",
         0,
         0,
         1,
         {"SaveAllPsAsText /out/ps.txt"}},
        {"PS text save fails",
         [](H& h) { h.psTextSaved = false; },
         UM_TCL_SAVEPSLOGTXT,
         "",
         "/out/ps.txt",
         0,
         0,
         0,
         {"SaveAllPsAsText /out/ps.txt"}},
        {"information text without view", {}, UM_TCL_SAVELUMINFOTXT, "", "/out/info.txt", 0, 0, 0, {}},
        {"information text",
         [](H& h) { h.AddView(ScriptView::Information); },
         UM_TCL_SAVELUMINFOTXT,
         "",
         "/out/info.txt",
         0,
         0,
         1,
         {"WriteRows /out/info.txt"}},
        {"add information line",
         {},
         UM_TCL_ADD_LUMINFO_STRING,
         "step 3 done",
         "",
         0,
         0,
         1,
         {"LogLumInfo step 3 done", "RefreshInformationView"}},
        {"add information line without document",
         NoDocument,
         UM_TCL_ADD_LUMINFO_STRING,
         "x",
         "",
         0,
         0,
         0,
         {}},
        {"L1 save failed",
         {},
         UM_SAVE_TRACE_FAILED,
         "",
         "",
         0,
         1,
         1,
         {"ShowMessage Failed to save L1 Trace !\n\nPlease check the hard disk."}},
        {"SYS save failed",
         {},
         UM_SAVE_TRACE_FAILED,
         "",
         "",
         0,
         3,
         1,
         {"ShowMessage Failed to save SYS Trace !\n\nPlease check the hard disk."}},
        {"unknown save failure", {}, UM_SAVE_TRACE_FAILED, "", "", 0, 9, 1, {}},
        {"database warning closed",
         [](H& h) { h.dbWarningOpen = true; },
         UM_CLOSE_AUX_FRAME_A,
         "",
         "",
         0,
         0,
         1,
         {}},
        {"no assert warning to close", {}, UM_CLOSE_AUX_FRAME_B, "", "", 0, 0, 0, {}},
        {"save log to its path", {}, UM_SAVE_LOG_TO_PATH, "", "", 0, 0, 1, {"SaveLogCopy /logs/current.lmg"}},
        {"exit after batch", {}, UM_EXIT_AFTER_BATCH, "", "", 0, 0, 1, {"PostClose"}},
        {"post-process plug-in 2", {}, UM_OPEN_POSTPROCESS_DLG, "", "", 61464, 0, 1, {"RunPostProcess 2"}},
        {"not a post-process command", {}, UM_OPEN_POSTPROCESS_DLG, "", "", 100, 0, 1, {}},
        {"parse progress", {}, UM_PARSE_PROGRESS, "", "", 0, 12, 1, {"ShowParseProgress 12"}},
        {"parse progress cleared", {}, UM_PARSE_PROGRESS, "", "", 0, -1, 1, {"ShowParseProgress -1"}},
        {"GPS fix", {}, UM_GPS_STATUS, "", "", 1, 0, 1, {"ShowGpsStatus true"}},
        {"filters sent when connected", {}, UM_SEND_FILTER, "", "", 0, 0, 1, {"SendFilters"}},
        {"a filter not sent",
         [](H& h) { h.sendFiltersResult = false; },
         UM_SEND_FILTER,
         "",
         "",
         0,
         0,
         0,
         {"SendFilters"}},
        {"no filters without a document", [](H& h) { h.hasDocument = false; }, UM_SEND_FILTER, "", "", 0, 0, 0, {}},
        {"filters kept before connecting",
         [](H& h) { h.state = LiveState::ModeReady; },
         UM_SEND_FILTER,
         "",
         "",
         0,
         0,
         1,
         {}},
        {"memory dump while one runs",
         [](H& h) { h.dumpBusy = true; },
         UM_START_MEMORY_DUMP,
         "",
         "",
         0,
         0,
         1,
         {}},
        {"engineering page without document", NoDocument, UM_EM_SET_PAGE, "", "", 0, 3, 0, {}},
        // The page of the "3G/IRAT Status" window, whatever the engineering
        // dialog shows.
        {"engineering page", {}, UM_EM_SET_PAGE, "", "", 0, 3, 1, {"ActivateEngineeringPage 3"}},
        {"engineering page with the dialog open",
         [](H& h) {
             // The open dialog already stands on page 3, the page being asked for. A handler that
             // consulted this dialog might skip the call, and the row would catch that.
             h.neighbours.emPages.openDialogs.insert(EmDialog::Engineer);
             h.neighbours.emPages.engineerDialogActivePage = 3;
         },
         UM_EM_SET_PAGE,
         "",
         "",
         0,
         3,
         1,
         {"ActivateEngineeringPage 3"}},
        {"engineering page below 0", {}, UM_EM_SET_PAGE, "", "", 0, -1, 1, {}},
        {"unknown message", {}, 0x7777, "", "", 0, 0, 0, {}},
    };
}

// Runs each row on a rig of its own, so calls and state cannot carry over from one case to the
// next.
TEST(MainFrameReceiver, HandlerTable) {
    for (const HandlerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ReceiverRig rig;
        // Calling an empty std::function would throw, so rows without a setup skip this step.
        if (c.setup)
            c.setup(rig.host);
        // The parameters point into the strings of c. They stay valid because the range-for keeps
        // the vector returned by Cases alive for the whole loop.
        const uintptr_t w = c.wText.empty() ? c.w : Ptr(c.wText.c_str());
        const intptr_t l = c.lText.empty() ? c.l : static_cast<intptr_t>(Ptr(c.lText.c_str()));
        EXPECT_EQ(rig.Send(c.id, w, l), c.result);
        EXPECT_EQ(rig.host.log.Calls(), c.calls);
    }
}

// The same two requests are sent before and after the console has a document: both give 0 at
// first, then 1, with the path handed on to the console.
TEST(MainFrameReceiver, ScriptConsoleRequests) {
    ReceiverRig rig;
    const std::string path = "/out/console.txt";
    EXPECT_EQ(rig.Send(UM_TCL_SAVETCLTXT, 0, static_cast<intptr_t>(Ptr(path.c_str()))), 0)
        << "no console yet";
    EXPECT_EQ(rig.Send(UM_TCL_CLS), 0);
    rig.host.neighbours.scriptConsole.hasDocument = true;
    EXPECT_EQ(rig.Send(UM_TCL_SAVETCLTXT, 0, static_cast<intptr_t>(Ptr(path.c_str()))), 1);
    EXPECT_TRUE(rig.host.neighbours.scriptConsole.log.Called("SaveTclTxt /out/console.txt"));
    EXPECT_EQ(rig.Send(UM_TCL_CLS), 1);
}

// Without a name the request gives 0 and leaves no call. With one, the pending name has to be set
// before the connect command goes out.
TEST(MainFrameReceiver, OfflineConnectTakesThePendingName) {
    ReceiverRig rig;
    EXPECT_EQ(rig.Send(UM_TCL_OFFLINECONN), 0);
    const std::string path = "/logs/offline.dmp";
    // lParam is the address of the std::string object here, not of its characters as in the text
    // messages of the handler table.
    EXPECT_EQ(rig.Send(UM_TCL_OFFLINECONN, 0, static_cast<intptr_t>(Ptr(&path))), 1);
    EXPECT_EQ(rig.host.log.Calls(),
              (std::vector<std::string>{"SetPendingSaveAs /logs/offline.dmp", "SendCommand 40171"}));
}

// The first connect is sent while the log is closed and leaves no line, so the file holds one
// "Connect" and not two. After that each of the four messages adds its own line, in sending order.
TEST(MainFrameReceiver, RemoteLinesGoToAnOpenLogOnly) {
    ReceiverRig rig;
    const std::string logPath = rig.program.File("Lumbrix_CopyData.txt");
    rig.Send(UM_REMOTE_CONNECT);
    EXPECT_FALSE(rig.receiver.Log().IsOpen()) << "the handlers never open the log";
    ASSERT_TRUE(rig.receiver.Log().EnsureOpen());
    const std::string path = "/logs/o.dmp";
    rig.Send(UM_REMOTE_CONNECT);
    rig.Send(UM_REMOTE_DISCONNECT);
    rig.Send(UM_SEND_FILTER);
    rig.Send(UM_TCL_OFFLINECONN, 0, static_cast<intptr_t>(Ptr(&path)));
    EXPECT_EQ(ReadWholeFile(logPath), "Connect\nDisconnect\nSetFilter\nOffline Connect\n");
}

// The limit includes the terminator: of 2,000 characters 1,023 are copied, and the 1,024th byte
// ends the text.
TEST(MainFrameReceiver, InformationLineIsCutToTheBuffer) {
    ReceiverRig rig;
    rig.host.infoTexts = {"first", std::string(2000, 'i')};
    // The 16 bytes beyond the handler's limit are preset to '#', so a write past the end shows up.
    std::vector<char> buffer(kRequestTextBufferBytes + 16, '#');
    EXPECT_EQ(rig.Send(UM_TCL_GET_LUMINFO_STRING, 1, static_cast<intptr_t>(Ptr(buffer.data()))), 1);
    EXPECT_EQ(std::strlen(buffer.data()), 1023u);
    EXPECT_EQ(std::string(buffer.data()), std::string(1023, 'i'));
    EXPECT_EQ(std::string(buffer.begin() + kRequestTextBufferBytes, buffer.end()), std::string(16, '#'))
        << "nothing written past the 1,024 bytes";
    EXPECT_EQ(rig.Send(UM_TCL_GET_LUMINFO_STRING, 0, static_cast<intptr_t>(Ptr(buffer.data()))), 1);
    // The buffer still holds the long text from before, so this also proves that a short line gets
    // its own terminator.
    EXPECT_STREQ(buffer.data(), "first");
    EXPECT_EQ(rig.Send(UM_TCL_GET_LUMINFO_STRING, 2, static_cast<intptr_t>(Ptr(buffer.data()))), 0)
        << "absent";
    EXPECT_EQ(rig.Send(UM_TCL_GET_LUMINFO_STRING, 0, 0), 0) << "no buffer";
    rig.host.hasDocument = false;
    // Line and buffer are the same as in the successful request above; the missing document alone
    // makes the result 0.
    EXPECT_EQ(rig.Send(UM_TCL_GET_LUMINFO_STRING, 0, static_cast<intptr_t>(Ptr(buffer.data()))), 0);
}

// wParam is the row and lParam the buffer. A row that exists but is empty gives 0, the same as a
// missing view.
TEST(MainFrameReceiver, PsLogRowDropsOneTrailingNewline) {
    ReceiverRig rig;
    char buffer[kRequestTextBufferBytes];
    EXPECT_EQ(rig.Send(UM_TCL_GET_PSLOG_STRING, 0, static_cast<intptr_t>(Ptr(buffer))), 0) << "no view";
    // Row 0 ends in two newlines and must keep one. Row 2 is longer than the buffer and is cut to
    // 1,023 characters.
    rig.host.AddView(ScriptView::PsIntegrated).rows = {"MSG_A 1\n\n", "", std::string(3000, 'p') + "\n"};
    EXPECT_EQ(rig.Send(UM_TCL_GET_PSLOG_STRING, 0, static_cast<intptr_t>(Ptr(buffer))), 1);
    EXPECT_STREQ(buffer, "MSG_A 1\n");
    EXPECT_EQ(rig.Send(UM_TCL_GET_PSLOG_STRING, 1, static_cast<intptr_t>(Ptr(buffer))), 0) << "empty row";
    EXPECT_EQ(rig.Send(UM_TCL_GET_PSLOG_STRING, 2, static_cast<intptr_t>(Ptr(buffer))), 1);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    EXPECT_EQ(rig.Send(UM_TCL_GET_PSLOG_STRING, 0, 0), 0) << "no buffer";
}

// The buffer is passed in wParam here, unlike in the row requests. Newlines stay, the last one
// included.
TEST(MainFrameReceiver, WarningTextIsCopiedWhole) {
    ReceiverRig rig;
    rig.host.modemWarning = "modem warning 1\nmodem warning 2\n";
    char buffer[kRequestTextBufferBytes];
    EXPECT_EQ(rig.Send(UM_TCL_QWARNING, Ptr(buffer)), 1);
    EXPECT_STREQ(buffer, "modem warning 1\nmodem warning 2\n");
    rig.host.hasDocument = false;
    EXPECT_EQ(rig.Send(UM_TCL_QWARNING, Ptr(buffer)), 0);
}

// The socket channels' messages go to the document side with their text
// payload; a worker's text is shown.
TEST(MainFrameReceiverTest, ChannelMessagesAndWorkerTexts) {
    // The three channel messages reach the host under the numbers 1924 to 1926, with "-" in the
    // expected text where no payload was sent. The worker's text takes another path and ends in
    // ShowMessage.
    ReceiverRig rig;
    EXPECT_EQ(rig.Send(UM_KDWP_STATUS, 3, 0), 1);
    EXPECT_EQ(rig.Send(UM_CTI_STATUS, 7, 1), 1);
    EXPECT_EQ(rig.Send(UM_CHANNEL_STATUS, 0, 0, OwnedPayload::Own(new std::string("GDB text"))), 1);
    EXPECT_EQ(rig.Send(UM_WORKER_TEXT, 0, 0, OwnedPayload::Own(new std::string("Failed to execute: x"))), 1);
    EXPECT_EQ(rig.host.log.Calls(),
              (std::vector<std::string>{"ChannelMessage 1924 3 0 -", "ChannelMessage 1925 7 1 -",
                                        "ChannelMessage 1926 0 0 GDB text", "ShowMessage Failed to execute: x"}));
}

// The engineering-mode decoders' requests, posted from the decoding thread:
// the measurement timer of their SIM and a missing enumeration's message.
TEST(MainFrameReceiverTest, EngineeringModeDecoderRequests) {
    // For the history timer wParam is passed on as a number and lParam as a flag, so 1, 1 becomes
    // "1 true". For the WiFi timer both are passed on as numbers.
    ReceiverRig rig;
    EXPECT_EQ(rig.Send(UM_EM_RESTART_MEASUREMENT_TIMER, 1, 1), 1);
    EXPECT_EQ(rig.Send(UM_EM_RESTART_MEASUREMENT_TIMER, 0, 0), 1);
    EXPECT_EQ(rig.Send(UM_EM_MISSING_ENUM, 0, 0, OwnedPayload::Own(new std::string("flc_pool_em_status_enum"))), 1);
    EXPECT_EQ(rig.Send(UM_EM_MISSING_ENUM), 1); // no name: nothing shown
    EXPECT_EQ(rig.Send(UM_WIFI_RESTART_TIMER, 141, 250), 1);
    EXPECT_EQ(rig.host.log.Calls(),
              (std::vector<std::string>{"RestartEmHistoryTimer 1 true", "RestartEmHistoryTimer 0 false",
                                        "ShowMessage Failed to find flc_pool_em_status_enum in database !",
                                        "RestartWiFiTimer 141 250"}));
}

// One search: the start and direction put into the request (0 is forward, 1 backward), the row it
// should find, and the row from which the view should be asked to search.
struct SearchCase {
    const char* name;
    ScriptView view;
    uint32_t id;
    int32_t start;
    int32_t dir;
    int32_t found;
    // Differs from start where start is -2: with six rows the search then begins at 6.
    int64_t searchedFrom;
};

// The rows with "assert" are 2 and 4. Backward from 6 finds 4, forward from 1 finds 2 and backward
// from 3 finds 2. Forward from 6 has no rows left and gives -1.
TEST(MainFrameReceiver, SearchesOfTheThreeViews) {
    const std::vector<SearchCase> cases = {
        {"system trace Last Backward", ScriptView::SystemTrace, UM_TCL_SEARCH_SYSTRACE_STRING, -2, 1, 4, 6},
        {"system trace forward from 1", ScriptView::SystemTrace, UM_TCL_SEARCH_SYSTRACE_STRING, 1, 0, 2, 1},
        {"PS log Last Forward", ScriptView::PsIntegrated, UM_TCL_SEARCH_PSLOG_STRING, -2, 0, -1, 6},
        {"information backward from 3", ScriptView::Information, UM_TCL_SEARCH_LUMINFO_STRING, 3, 1, 2, 3},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverRig rig;
        rig.host.AddView(c.view).rows = {"alpha", "beta", "assert x", "gamma", "assert y", "delta"};
        // Filled through the pointer in lParam. Send returns after the handler has answered, so
        // found can be read right away.
        SearchRequest request;
        request.start = c.start;
        request.dir = c.dir;
        const std::string text = "assert";
        // The result tells that the search was carried out, not that it found something: the case
        // with found -1 expects 1 as well.
        EXPECT_EQ(rig.Send(c.id, Ptr(text.c_str()), static_cast<intptr_t>(Ptr(&request))), 1);
        EXPECT_EQ(request.found, c.found);
        // The order counts: text and direction have to be set before the search that uses them.
        EXPECT_EQ(
            rig.host.log.Calls(),
            (std::vector<std::string>{"SetSearchText assert",
                                      std::string("SetSearchForward ") + (c.dir == 0 ? "true" : "false"),
                                      "SearchFrom " + std::to_string(c.searchedFrom)}));
    }
}

// A sender that may give up waiting hands the request and the buffer over
// as payloads and gets them back filled.
TEST(MainFrameReceiver, RequestsCarriedAsPayloads) {
    ReceiverRig rig;
    rig.host.AddView(ScriptView::SystemTrace).rows = {"a", "assert", "b"};
    rig.host.AddView(ScriptView::PsIntegrated).rows = {"row text\n"};
    rig.host.modemWarning = "warned";
    const std::string text = "assert";
    WindowMessage search;
    search.id = UM_TCL_SEARCH_SYSTRACE_STRING;
    search.wParam = Ptr(text.c_str());
    // Ownership passes to the payload below, so nothing here deletes it. lParam is not set, which
    // leaves the payload as the place where the handler finds the request.
    auto* request = new SearchRequest;
    request->start = SearchRequest::kStartLast;
    request->dir = SearchRequest::kBackward;
    search.payload = OwnedPayload::Own(request);
    EXPECT_EQ(rig.SendMessage(search), 1);
    // Guards the cast below: the payload has to come back to the sender with the answer.
    ASSERT_TRUE(search.payload);
    // The search starts at the end and goes backward, so it meets "assert" at index 1 of the three
    // rows.
    EXPECT_EQ(static_cast<SearchRequest*>(search.payload.Get())->found, 1);

    // Both text requests can share the loop, because the payload replaces the buffer pointer that
    // one takes in lParam and the other in wParam. The PS row loses its trailing newline on this
    // way too.
    for (uint32_t id : {UM_TCL_GET_PSLOG_STRING, UM_TCL_QWARNING}) {
        WindowMessage get;
        get.id = id;
        get.payload = OwnedPayload::Own(new RequestTextBuffer{});
        EXPECT_EQ(rig.SendMessage(get), 1);
        ASSERT_TRUE(get.payload);
        EXPECT_STREQ(static_cast<RequestTextBuffer*>(get.payload.Get())->data(),
                     id == UM_TCL_QWARNING ? "warned" : "row text");
    }
}

// First the view is missing, then the view is there but the document is not. The result is 0 both
// times, and found reads -1 afterwards.
TEST(MainFrameReceiver, SearchWithoutDocumentOrView) {
    ReceiverRig rig;
    SearchRequest request;
    const std::string text = "x";
    EXPECT_EQ(
        rig.Send(UM_TCL_SEARCH_SYSTRACE_STRING, Ptr(text.c_str()), static_cast<intptr_t>(Ptr(&request))), 0);
    rig.host.AddView(ScriptView::SystemTrace);
    rig.host.hasDocument = false;
    EXPECT_EQ(
        rig.Send(UM_TCL_SEARCH_SYSTRACE_STRING, Ptr(text.c_str()), static_cast<intptr_t>(Ptr(&request))), 0);
    EXPECT_EQ(request.found, -1);
}

// For the three dialogs in the loop a second close gives 0, because the first has already closed
// the dialog. The count shows that the close itself was not repeated.
TEST(MainFrameReceiver, ToolDialogsCloseOnce) {
    struct DialogCase {
        uint32_t id;
        ToolDialog dialog;
    };
    for (const DialogCase& c : {DialogCase{UM_CLOSE_MEMDUMP_DLG, ToolDialog::MemoryDump},
                                DialogCase{UM_CLOSE_READVAR_DLG, ToolDialog::ReadVariable},
                                DialogCase{UM_REPLAY_DLG_CLOSE, ToolDialog::Replay}}) {
        SCOPED_TRACE(c.id);
        ReceiverRig rig;
        rig.host.neighbours.targetTools.openDialogs.insert(c.dialog);
        EXPECT_EQ(rig.Send(c.id), 1);
        EXPECT_EQ(rig.Send(c.id), 0);
        EXPECT_EQ(rig.host.neighbours.targetTools.log.CountNamed("CloseDialog"), 1u);
    }
    ReceiverRig rig;
    // These messages answer 1 with or without an open dialog. The single CloseDialog entry is what
    // tells the real close from the two empty ones.
    rig.host.neighbours.emPages.openDialogs.insert(EmDialog::WiFiEngineer);
    EXPECT_EQ(rig.Send(UM_CLOSE_WIFI_EM_DLG), 1);
    EXPECT_EQ(rig.Send(UM_CLOSE_WIFI_EM_DLG), 1) << "always 1";
    EXPECT_EQ(rig.Send(UM_CLOSE_WIFI_VOICE_DLG), 1);
    EXPECT_EQ(rig.host.neighbours.emPages.log.CountNamed("CloseDialog"), 1u);
}

// With the dialog open, the end of a replay goes through the dialog's stop and not to the host's
// StopReplay, which the handler table expects when there is no dialog.
TEST(MainFrameReceiver, ReplayMessagesReachAnOpenDialog) {
    ReceiverRig rig;
    rig.host.neighbours.targetTools.openDialogs.insert(ToolDialog::Replay);
    EXPECT_EQ(rig.Send(UM_REPLAY_STEP), 1);
    EXPECT_EQ(rig.Send(UM_REPLAY_END), 1);
    EXPECT_EQ(rig.host.neighbours.targetTools.log.Calls(),
              (std::vector<std::string>{"ShowReplayPosition", "PressReplayStop"}));
    EXPECT_FALSE(rig.host.log.Called("StopReplay"));
}

// The steps build on each other: the folder set together with auto-dump at the start is the one
// that later dumps fall back on, so their order cannot be changed freely.
TEST(MainFrameReceiver, AutoDumpSettingAndMemoryDump) {
    ReceiverRig rig;
    auto& tools = rig.host.neighbours.targetTools;
    tools.openDialogs.insert(ToolDialog::MemoryDump);
    const std::string folder = "/dumps/d";
    EXPECT_EQ(rig.Send(UM_TCL_SETAUTODUMP, 1, static_cast<intptr_t>(Ptr(folder.c_str()))), 1);
    EXPECT_TRUE(rig.host.autoDumpChecked);
    // A slash has been added to the folder. The folder sent with a dump request further down is
    // passed on without one.
    EXPECT_EQ(rig.host.autoDumpFolder, "/dumps/d/");
    EXPECT_TRUE(rig.receiver.IsAutoDumpOn());
    EXPECT_TRUE(tools.log.Called("MemoryDumpSetDumpPath /dumps/d/"));
    // Cleared so that the exact list below holds just the calls made by switching off.
    rig.host.log.Clear();
    EXPECT_EQ(rig.Send(UM_TCL_SETAUTODUMP, 0, static_cast<intptr_t>(Ptr(folder.c_str()))), 1);
    EXPECT_EQ(rig.host.log.Calls(), (std::vector<std::string>{"SetAutoDumpChecked false"}));
    EXPECT_FALSE(rig.receiver.IsAutoDumpOn());
    EXPECT_EQ(rig.host.autoDumpFolder, "/dumps/d/") << "off only unchecks";

    const std::string type = "ARM RAZE";
    EXPECT_EQ(rig.Send(UM_TCL_SETMEMDUMPTYPE, Ptr(type.c_str())), 1);
    EXPECT_EQ(rig.receiver.MemoryDumpType(), "ARM RAZE");

    tools.log.Clear();
    rig.host.log.Clear();
    // Without a folder the auto-dump bar's folder is taken.
    EXPECT_EQ(rig.Send(UM_START_MEMORY_DUMP), 1);
    EXPECT_EQ(rig.host.log.Calls(), (std::vector<std::string>{"SetScriptDump true", "SendCommand 40423"}));
    EXPECT_EQ(tools.log.Calls(),
              (std::vector<std::string>{"MemoryDumpSetDumpPath /dumps/d/", "MemoryDumpStart true true"}))
        << "a dump on the auto-dump folder is the user's";
    // Only the tools' log is cleared and compared from here on; the host's calls are not looked at
    // again.
    tools.log.Clear();
    EXPECT_EQ(rig.Send(UM_START_MEMORY_DUMP, 0, 0, OwnedPayload::Own(new std::string("/dumps/script"))), 1);
    EXPECT_EQ(tools.log.Calls(),
              (std::vector<std::string>{"MemoryDumpSetDumpPath /dumps/script", "MemoryDumpStart true false"}))
        << "the script's own folder: a dump that asks nothing";
    tools.log.Clear();
    EXPECT_EQ(rig.Send(UM_START_MEMORY_DUMP, 0, 0, OwnedPayload::Own(new std::string())), 1);
    EXPECT_EQ(tools.log.Calls(),
              (std::vector<std::string>{"MemoryDumpSetDumpPath /dumps/d/", "MemoryDumpStart true true"}))
        << "an empty folder is no folder";

    tools.log.Clear();
    EXPECT_EQ(rig.Send(UM_TCL_STOPDUMP), 1);
    EXPECT_EQ(tools.log.Calls(), (std::vector<std::string>{"MemoryDumpOnCancel"}));
    // Without the dialog there is nothing to cancel, and the answer is still 1.
    tools.openDialogs.clear();
    tools.log.Clear();
    EXPECT_EQ(rig.Send(UM_TCL_STOPDUMP), 1);
    EXPECT_TRUE(tools.log.Calls().empty());
}

// A document's target files faked for the real transfer worker.
class FakeTargetFileSource : public TargetFileSource {
public:
    // Held by reference, so the log has to outlive this source.
    FakeCallLog& log;
    bool hasDocument = true;
    bool transferOk = true;
    int length = 512;
    int out = 0;

    explicit FakeTargetFileSource(FakeCallLog& callLog) : log(callLog) {}
    bool HasDocument() override { return hasDocument; }
    // Logs each call with its start value and answers from the preset fields whatever the path, so
    // the sequence of calls shows what the worker decided.
    bool TransferFile(const std::string& path, int32_t start, int* replyLength, int* outWord) override {
        log.Record("TransferFile", path, start);
        *replyLength = length;
        *outWord = out;
        return transferOk;
    }
    void AbortTransfer() override { log.Record("AbortTransfer"); }
};

// The reading's surroundings with real workers that post to the receiver.
class WorkerReadingHost : public FakeTargetFileReadingHost {
public:
    // Keeps a shared link to the receiver and gives it to each worker, which can then post its
    // reports without a reference to the receiver itself.
    WorkerReadingHost(FakeTargetFileSource& source, std::shared_ptr<ReceiverLink> frame)
        : source_(source), frame_(std::move(frame)) {}
    // A worker that does not start is destroyed here, and the reading gets null in place of a
    // transfer that would not report.
    std::unique_ptr<TargetFileTransfer> StartTransfer(const std::string& path, uint32_t address) override {
        log.Record("StartTransfer", path, address);
        auto worker = std::make_unique<TargetFileWorker>(source_, frame_, path, static_cast<int32_t>(address));
        if (!worker->Start())
            return nullptr;
        return worker;
    }
    // Posts the step and does not run it here, so the next file is taken up when the queue
    // delivers the message.
    void PostNext() override {
        log.Record("PostNext");
        PostMessageTo(frame_, UM_TARGET_FILE_NEXT);
    }
    void PostStop() override {
        log.Record("PostStop");
        PostMessageTo(frame_, UM_TARGET_FILE_STOP);
    }

private:
    FakeTargetFileSource& source_;
    std::shared_ptr<ReceiverLink> frame_;
};

// Adds a reading with real workers to the receiver. The base is built first, so receiver already
// exists when readingHost takes its link and reading takes the list of pending files from it.
struct ReadingRig : ReceiverRig {
    ReadingRig() { receiver.AttachTargetFileReading(&reading); }
    // The members of this struct are destroyed before the base. Without the detach the receiver
    // would be left with a pointer to a reading that no longer exists.
    ~ReadingRig() { receiver.AttachTargetFileReading(nullptr); }
    // Delivers until the reading has stopped (or 20 s pass).
    void PumpUntilStopped() {
        // Bounds the wait, so a reading that does not stop fails the checks that follow and does
        // not hang the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The stop is recognised by its entry in the host's log. Until then the queue has to be
        // served here, because the workers' reports move the reading on only when this thread
        // handles them.
        while (!(readingHost.log.Called("SetReading false")) && std::chrono::steady_clock::now() < deadline)
            queue.WaitAndPump(100);
    }
    // Keeps the entries that begin with prefix, in order. Asking for "TransferFile" thus leaves
    // out any AbortTransfer.
    std::vector<std::string> Named(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : transferLog.Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    // Declaration order follows use: the log before the source that refers to it, the source
    // before the host, and the reading last because it takes the host and the timers.
    FakeCallLog transferLog;
    FakeTargetFileSource source{transferLog};
    WorkerReadingHost readingHost{source, receiver.Ref()};
    FakeTimerService retryTimers;
    TargetFileReading reading{readingHost, receiver.PendingTargetFiles(), retryTimers};
};

struct TransferCase {
    const char* name;
    std::function<void(FakeTargetFileSource&)> setup;
    // The TransferFile calls expected, complete and in order.
    std::vector<std::string> transfers;
    size_t filesRead;
    // Announcements still pending after the stop.
    size_t filesLeft;
};

// Message 1136 queues the announcement and starts the reading; the worker's
// reports come back as 1138 and drive it through 1135 to the stop (1137).
TEST(MainFrameReceiver, TargetFileReadingRunsThroughTheAttachedReading) {
    // A reply length of 100 ends the file after its first chunk: one call at 0, then one with -1.
    // Without a document no transfer is made, the file does not count as read and its announcement
    // stays pending.
    const std::vector<TransferCase> cases = {
        {"the last chunk at once",
         [](FakeTargetFileSource& s) { s.length = 100; },
         {"TransferFile C:\\GDILog\\1.log 0", "TransferFile C:\\GDILog\\1.log -1"},
         1,
         0},
        {"no document", [](FakeTargetFileSource& s) { s.hasDocument = false; }, {}, 0, 1},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingRig rig;
        rig.readingHost.snapshots = {1};
        c.setup(rig.source);
        // The answer 1 covers the start alone. The transfer goes on in the worker, so the checks
        // on its outcome have to wait for the pumping below.
        EXPECT_EQ(rig.Send(UM_TARGET_FILE_START, 0, 0,
                           OwnedPayload::Own(new TargetFileBatch{{"C:\\GDILog\\1.log", 1, 0}})),
                  1);
        EXPECT_EQ(rig.readingHost.log.Calls()[0], "SetReading true");
        // Sleep mode is switched off for the reading and has to be on again after the stop, in the
        // case without a document too.
        EXPECT_TRUE(rig.readingHost.log.Called("SetSleepMode false"));
        rig.PumpUntilStopped();
        EXPECT_EQ(rig.Named("TransferFile"), c.transfers);
        EXPECT_EQ(rig.reading.ReadFiles().size(), c.filesRead);
        EXPECT_TRUE(rig.readingHost.log.Called("SetSleepMode true"));
        // The worker has to be gone before the rig takes down the source that it uses.
        EXPECT_FALSE(rig.reading.WorkerRunning());
        EXPECT_EQ(rig.receiver.PendingTargetFiles().Count(), c.filesLeft);
    }
}

// The announcement is kept even though no reading is attached to take it up. Next, stop and report
// then answer 1 and done answers 0, with no call to the host.
TEST(MainFrameReceiver, TargetFileMessagesWithoutAReadingOnlyQueue) {
    ReceiverRig rig;
    EXPECT_EQ(rig.Send(UM_TARGET_FILE_START, 0, 0, OwnedPayload::Own(new TargetFileBatch{{"C:\\a", 1, 0}})), 1);
    EXPECT_EQ(rig.receiver.PendingTargetFiles().Count(), 1u);
    for (uint32_t id : {UM_TARGET_FILE_NEXT, UM_TARGET_FILE_STOP, UM_TARGET_FILE_REPORT})
        EXPECT_EQ(rig.Send(id), 1) << id;
    EXPECT_EQ(rig.Send(UM_TARGET_FILE_DONE), 0);
    EXPECT_TRUE(rig.host.log.Calls().empty());
}

TEST(MainFrameReceiver, ScriptSnapshotRequestsReachTheReading) {
    ReadingRig rig;
    EXPECT_EQ(rig.Send(UM_TCL_GDI_SNAPSHOT, 0, 0, OwnedPayload::Own(new std::string("/shots"))), 1);
    // Makes the quick capture fail. The second message then leaves two calls, the attempt and the
    // GDI snapshot request that follows it.
    rig.readingHost.captureOk = false;
    EXPECT_EQ(rig.Send(UM_TCL_SCREEN_CAPTURE, 0, 0, OwnedPayload::Own(new std::string("/shots"))), 1);
    EXPECT_EQ(rig.readingHost.log.Calls(),
              (std::vector<std::string>{"RequestGdiSnapshot 1", "QuickCaptureScreen 2", "RequestGdiSnapshot 2"}));
}

} // namespace
