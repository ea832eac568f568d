// The remote control through its socket: a test peer sends copy-data records
// to the main frame's receiver, whose queue this thread delivers; what each
// command does, answers and writes to "Lumbrix_CopyData.txt" (clock pinned).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CSyncSwitch.h"
#include "CopyDataRequest.h"
#include "FakeMainFrameMessageHost.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameReceiver.h"
#include "PeerTransport.h"
#include "PumpWhile.h"
#include "RemoteControl.h"
#include "RemoteControlServer.h"
#include "SingleNotice.h"
#include "TempDir.h"

namespace {

// PinnedTime as the log prints it, month first with a two-digit year and a space at the end.
// Change both together, because the expected log texts are built from this one.
constexpr const char* kStamp = "03/07/24 09:05:03 ";

SystemTime PinnedTime() {
    SystemTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 7;
    t.hour = 9;
    t.minute = 5;
    t.second = 3;
    return t;
}

// A text payload with or without its closing zero byte. Some cases leave the zero out to check
// that the receiver goes by the record's length.
std::vector<uint8_t> Bytes(const std::string& text, bool zero = true) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (zero)
        bytes.push_back(0);
    return bytes;
}

// The 32-bit value low byte first, as records carry it: Word(2) gives 2, 0, 0, 0.
std::vector<uint8_t> Word(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The receiver on a queue of this thread, its remote-control log in a
// temporary program folder, and the sockets in a temporary runtime folder.
struct RemoteRig {
    // The receiver's log reads the program folder, and the server's options need the runtime
    // folder. Members are built in the order they are declared, so both folders, the host and the
    // queue have to stay above the receiver and the server. In the other direction, the server
    // goes first and stops taking records while the rest still exists.
    explicit RemoteRig(RemoteControlServer::Options options = {})
        : receiver(host, &queue, MakeLog()), server(receiver.Ref(), WithFolder(std::move(options))) {}

    std::unique_ptr<RemoteControlLog> MakeLog() {
        return std::make_unique<RemoteControlLog>([this] { return program.Path(); },
                                                  [] { return PinnedTime(); });
    }
    // Keeps what a test has set, such as the reply time-out or the peer check, but replaces the
    // folder and the window handle. The sockets thus never land in the user's real runtime folder.
    RemoteControlServer::Options WithFolder(RemoteControlServer::Options options) {
        options.listener.folder = runtime.Path() + "/peers";
        options.windowHandle = 4242;
        return options;
    }
    std::string LogPath() const { return program.File("Lumbrix_CopyData.txt"); }
    std::string LogText() const { return ReadWholeFile(LogPath()); }
    // Tells "no log file" apart from "an empty log file", which ReadWholeFile alone might not
    // show. The difference matters because a refused command still creates the file.
    bool LogExists() const { return access(LogPath().c_str(), F_OK) == 0; }

    // Sends one record from a peer thread while this thread delivers;
    // false when the peer got no answer.
    bool Send(uint32_t dwData, const std::vector<uint8_t>& data, uint32_t* result,
              const std::string& path = std::string()) {
        const std::string to = path.empty() ? server.ClassListener().SocketPath() : path;
        bool answered = false;
        // The peer blocks until it is answered, and the answer needs this thread to deliver the
        // record. Sending from this thread would therefore wait for itself.
        EXPECT_TRUE(PumpWhile(queue, [&] { answered = SendPeerRecord(to, dwData, data, 10000, result); }));
        return answered;
    }

    TempDir program{"lumbrix-remote-program"};
    TempDir runtime{"lumbrix-remote-run"};
    FakeMainFrameMessageHost host;
    MessageQueue queue;
    MainFrameReceiver receiver;
    RemoteControlServer server;
};

// One record sent to a fresh rig, with all that may be seen of it afterwards. The log text and the
// lists are compared whole, so an extra line, call or message box fails the case too.
struct CopyDataCase {
    const char* name;
    uint32_t dwData;
    std::vector<uint8_t> payload;
    LiveMode mode;
    LiveState state;
    // Runs after mode and state have been set, so it can adjust the host further.
    std::function<void(FakeMainFrameMessageHost&)> setup;
    uint32_t result;
    std::string logText;               // the whole log file afterwards
    std::vector<std::string> calls;    // the host's calls, in order
    std::vector<std::string> messages; // boxes shown
};

// The text commands of record 6 act only with this option on, as the "disconn without the Kiva
// option" case shows.
void KivaOn(FakeMainFrameMessageHost& host) {
    host.options[kCmdOptSlaveKiva] = true;
}

// The result does not say whether a command ran: Tcl, frame and text commands answer 0 even when
// they are carried out. For the USB and DNT requests it is 1 if the engine accepted the request. A
// non-zero engine status still gives 1 but shows the failure text; a refusal shows the same text
// and gives 0.
std::vector<CopyDataCase> Cases() {
    // Mode and state decide before anything is logged for a save or Tcl command, so a refusal
    // leaves the log empty. A frame or a USB connect is logged first and refused afterwards with a
    // message box.
    const LiveMode logging = LiveMode::Logging;
    const LiveState connected = LiveState::Connected;
    const std::string s = kStamp;
    // Taken from the function under test, so these cases check that the right text is shown, not
    // its wording.
    const std::string usbState = RemoteControl::ConnectionStateText(kRemoteConnectUsb);
    // In the save cases the extension after the last '/' is replaced or added: /logs/run.1 becomes
    // /logs/run.lmg, while the dot in /logs.d/run is left alone. An off-line parse is saved as
    // .dmp, or as .ptd in DNT mode.
    return {
        {"save with extension",
         1,
         Bytes("/logs/run.1"),
         logging,
         connected,
         {},
         1,
         s + "Command[1]: Save log as /logs/run.lmg\n",
         {"SaveLogCopy /logs/run.lmg"},
         {}},
        {"save without extension",
         1,
         Bytes("/logs/run"),
         logging,
         connected,
         {},
         1,
         s + "Command[1]: Save log as /logs/run.lmg\n",
         {"SaveLogCopy /logs/run.lmg"},
         {}},
        {"a dot of a folder is no extension",
         1,
         Bytes("/logs.d/run"),
         LiveMode::Dnt,
         LiveState::ModeReady,
         {},
         1,
         s + "Command[1]: Save log as /logs.d/run.lmg\n",
         {"SaveLogCopy /logs.d/run.lmg"},
         {}},
        {"save of an off-line parse",
         1,
         Bytes("/logs/run.x"),
         logging,
         connected,
         [](FakeMainFrameMessageHost& h) { h.offlineParse = true; },
         1,
         s + "Command[1]: Save log as /logs/run.dmp\n",
         {"SaveLogCopy /logs/run.dmp"},
         {}},
        {"save of an off-line parse in DNT mode",
         1,
         Bytes("/logs/run.x"),
         LiveMode::Dnt,
         connected,
         [](FakeMainFrameMessageHost& h) { h.offlineParse = true; },
         1,
         s + "Command[1]: Save log as /logs/run.ptd\n",
         {"SaveLogCopy /logs/run.ptd"},
         {}},
        {"empty name auto-saves",
         1,
         Bytes(""),
         LiveMode::L1Validation,
         LiveState::Validating,
         {},
         1,
         s + "Command[1]: Save log as \n",
         {"AutoSaveLog"},
         {}},
        {"save refused in Halvex UT mode",
         1,
         Bytes("/logs/run.1"),
         LiveMode::HalvexUtLogging,
         connected,
         {},
         0,
         "",
         {},
         {}},
        {"save refused with a log file open",
         1,
         Bytes("/logs/run.1"),
         logging,
         LiveState::LogOpen,
         {},
         0,
         "",
         {},
         {}},
        {"no document",
         1,
         Bytes("/logs/run.1"),
         logging,
         connected,
         [](FakeMainFrameMessageHost& h) { h.hasDocument = false; },
         0,
         "",
         {"ShowMessage Lumbrix Document doesn't exist."},
         {"Lumbrix Document doesn't exist."}},
        {"Tcl opens the console first",
         2,
         Bytes("puts hi"),
         LiveMode::UnitTestOnTarget,
         LiveState::LogOpen,
         {},
         0,
         "TCL Command: puts hi\n",
         {"SendCommand 40096"},
         {}},
        {"Tcl without a console",
         2,
         Bytes("puts hi"),
         logging,
         connected,
         [](FakeMainFrameMessageHost& h) { h.tclEditorOpensConsole = false; },
         0,
         "",
         {"SendCommand 40096"},
         {}},
        {"Tcl refused without a mode",
         2,
         Bytes("puts hi"),
         LiveMode::None,
         LiveState::Idle,
         {},
         0,
         "",
         {},
         {}},
        {"frame sent when connected",
         4,
         {0x55, 0x01, 0x00, 0x7e},
         logging,
         connected,
         {},
         0,
         s + "Command[4]: Set DSP/3G Filter, mode:1, state:3\n",
         {"SendPreparedFrame 5501007e"},
         {}},
        {"frame refused before connecting",
         4,
         {0x55, 0x01},
         LiveMode::Dnt,
         LiveState::ModeReady,
         {},
         0,
         s + "Command[4]: Set DSP/3G Filter, mode:7, state:1\n",
         {"ShowMessage " + std::string(RemoteControl::kDspStateText)},
         {RemoteControl::kDspStateText}},
        {"connect and set filter",
         5,
         Word(0),
         logging,
         LiveState::ModeReady,
         {},
         0,
         s + "Command[5-0]: Connect and Set Filter\nConnect\nSetFilter\n",
         {"SetOption 40314 false", "SendCommand 32775"},
         {}},
        {"disconnect",
         5,
         Word(1),
         logging,
         connected,
         {},
         0,
         s + "Command[5-1]: Disconnect\nDisconnect\n",
         {"SetOption 40314 false", "SendCommand 32776"},
         {}},
        {"connect USB",
         5,
         Word(2),
         logging,
         connected,
         {},
         1,
         s + "Command[5-2]: Connect USB\n",
         {"SendUsbLoggingConnect"},
         {}},
        {"connect USB in state 1",
         5,
         Word(2),
         logging,
         LiveState::ModeReady,
         {},
         0,
         s + "Command[5-2]: Connect USB\n",
         {"ShowMessage " + usbState},
         {usbState}},
        {"disconnect USB",
         5,
         Word(3),
         logging,
         LiveState::Validating,
         {},
         1,
         s + "Command[5-3]: Disconnect USB\n",
         {"SendUsbLoggingDisconnect"},
         {}},
        {"connect DNT",
         5,
         Word(4),
         LiveMode::Dnt,
         connected,
         {},
         1,
         s + "Command[5-4]: Connect DNT\n",
         {"SendDntLoggingConnect"},
         {}},
        {"disconnect DNT with a status",
         5,
         Word(5),
         LiveMode::Dnt,
         connected,
         [](FakeMainFrameMessageHost& h) { h.engineStatus = 3; },
         1,
         s + "Command[5-5]: Disconnect DNT\n",
         {"SendDntLoggingDisconnect", "ShowMessage " + std::string(RemoteControl::kSendFailedText)},
         {RemoteControl::kSendFailedText}},
        {"engine refuses",
         5,
         Word(2),
         logging,
         connected,
         [](FakeMainFrameMessageHost& h) { h.engineOk = false; },
         0,
         s + "Command[5-2]: Connect USB\n",
         {"SendUsbLoggingConnect", "ShowMessage " + std::string(RemoteControl::kSendFailedText)},
         {RemoteControl::kSendFailedText}},
        {"unknown sub-command", 5, Word(9), logging, connected, {}, 0, "", {}, {}},
        {"short sub-command", 5, {2, 0, 0}, logging, connected, {}, 0, "", {}, {}},
        {"disconn without a zero byte",
         6,
         Bytes("disconn", false),
         logging,
         connected,
         KivaOn,
         0,
         "",
         {"SendCommand 32776"},
         {}},
        {"disconn without the Kiva option", 6, Bytes("disconn"), logging, connected, {}, 0, "", {}, {}},
        {"longer text is not disconn",
         6,
         Bytes("disconnX", false),
         logging,
         connected,
         KivaOn,
         0,
         "",
         {},
         {}},
        {"connect hardware link",
         6,
         Bytes("conn_hw"),
         logging,
         connected,
         KivaOn,
         0,
         "",
         {"SetLinkVariant 1", "SendCommand 32775"},
         {}},
        {"connect software link",
         6,
         Bytes("conn_sw"),
         logging,
         connected,
         KivaOn,
         0,
         "",
         {"SetLinkVariant 2", "SendCommand 32775"},
         {}},
        {"modem without number",
         6,
         Bytes("modem_"),
         logging,
         connected,
         KivaOn,
         0,
         "",
         {"SetConnectionKind 6", "SetTargetIndex 1"},
         {}},
        {"modem 0 with information records",
         6,
         Bytes("modem_0"),
         logging,
         connected,
         [](FakeMainFrameMessageHost& h) {
             // The extra flag adds an information record after the two usual calls. It names modem
             // 1 for the text modem_0, one more than the number sent.
             KivaOn(h);
             h.infoRecords = true;
         },
         0,
         "",
         {"SetConnectionKind 5", "SetTargetIndex 0", "LogLumInfo Set command type for modem 1."},
         {}},
        {"sync record with a log file open",
         103,
         Bytes("SYNC1234", false),
         logging,
         LiveState::LogOpen,
         {},
         0,
         "",
         {"SyncRecord SYNC1234"},
         {}},
        {"sync record without a mode",
         103,
         Bytes("SYNC", false),
         LiveMode::None,
         LiveState::Idle,
         {},
         0,
         "",
         {"SyncRecord SYNC"},
         {}},
        {"command 3 has no action", 3, Bytes("x"), logging, connected, {}, 0, "", {}, {}},
        {"empty payload", 1, {}, logging, connected, {}, 0, "", {}, {}},
    };
}

TEST(RemoteControlSocket, EachCommandByModeAndState) {
    for (const CopyDataCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since the log is truncated only by the first command of a
        // receiver.
        RemoteRig rig;
        ASSERT_TRUE(rig.server.IsListening()) << rig.server.Error();
        rig.host.mode = c.mode;
        rig.host.state = c.state;
        if (c.setup)
            c.setup(rig.host);
        // No case expects 99, so a result that was never written is noticed.
        uint32_t result = 99;
        ASSERT_TRUE(rig.Send(c.dwData, c.payload, &result));
        EXPECT_EQ(result, c.result);
        // Every command opens the log, a refused one writes nothing.
        EXPECT_TRUE(rig.LogExists());
        EXPECT_EQ(rig.LogText(), c.logText);
        std::vector<std::string> calls;
        // Filter calls are left out of this comparison; the next test checks when they are made.
        for (const std::string& call : rig.host.log.Calls())
            if (call.rfind("SendFilters", 0) != 0)
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(rig.host.messages, c.messages);
        // The script runs through the console's own call log, not the host's, so it needs a check
        // of its own. An empty expected log marks the Tcl cases that must not run.
        if (c.dwData == kRemoteTclCommand && !c.logText.empty()) {
            EXPECT_TRUE(rig.host.neighbours.scriptConsole.log.Called("RunTclCommand puts hi 1 1"));
        }
    }
}

TEST(RemoteControlSocket, ConnectAndSetFilterSendsTheFiltersOnlyWhenConnected) {
    // The table shows "SetFilter" being logged in ModeReady as well, yet in that state no filters
    // may go out.
    for (LiveState state : {LiveState::ModeReady, LiveState::Connected}) {
        RemoteRig rig;
        rig.host.state = state;
        uint32_t result = 0;
        ASSERT_TRUE(rig.Send(kRemoteConnection, Word(0), &result));
        EXPECT_EQ(rig.host.log.Called("SendFilters"), state == LiveState::Connected);
    }
}

TEST(RemoteControlSocket, FirstCommandTruncatesAnOldLogAndLaterOnesAppend) {
    RemoteRig rig;
    ASSERT_TRUE(WriteWholeFile(rig.LogPath(), "an old run\n"));
    // A refused command writes no line, so an empty file afterwards can only come from opening the
    // log.
    rig.host.mode = LiveMode::HalvexUtLogging; // refused
    uint32_t result = 0;
    ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/a.lmg"), &result));
    EXPECT_EQ(rig.LogText(), "");
    rig.host.mode = LiveMode::Logging;
    ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/a.lmg"), &result));
    ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/b.lmg"), &result));
    // Both lines are there: the second save did not truncate the file again.
    EXPECT_EQ(rig.LogText(), std::string(kStamp) + "Command[1]: Save log as /logs/a.lmg\n" + kStamp +
                                 "Command[1]: Save log as /logs/b.lmg\n");
}

TEST(RemoteControlSocket, LogThatCannotBeCreatedIsTriedAgain) {
    RemoteRig rig;
    const std::string blocked = rig.LogPath();
    // A folder of the same name makes opening the log file fail.
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0); // a folder in the way
    uint32_t result = 0;
    ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/a.lmg"), &result));
    EXPECT_TRUE(rig.host.log.Called("SaveLogCopy /logs/a.lmg")) << "the command still runs";
    ASSERT_EQ(rmdir(blocked.c_str()), 0);
    ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/b.lmg"), &result));
    // The line of the first command is lost, not kept for later. The next command tries to open
    // the log again and starts with its own line.
    EXPECT_EQ(rig.LogText(), std::string(kStamp) + "Command[1]: Save log as /logs/b.lmg\n");
}

TEST(RemoteControlSocket, PeerHoldingTheWindowHandleFindsThisInstance) {
    RemoteRig rig;
    // The name joins the window class and the handle with '@'; 4242 is the handle the rig puts
    // into the options.
    const std::string titled = PeerSocketPath("LumbrixClassName@4242", rig.runtime.Path() + "/peers");
    EXPECT_EQ(rig.server.HandleListener().SocketPath(), titled);
    uint32_t result = 0;
    ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/h.lmg"), &result, titled));
    EXPECT_TRUE(rig.host.log.Called("SaveLogCopy /logs/h.lmg"));
}

TEST(RemoteControlSocket, SecondInstanceKeepsItsHandleSocket) {
    RemoteRig rig;
    RemoteControlServer::Options other;
    other.listener.folder = rig.runtime.Path() + "/peers";
    other.windowHandle = 4343;
    // It shares the folder with the first server, so the class name collides and only the name
    // with handle 4343 is free.
    RemoteControlServer second(rig.receiver.Ref(), other);
    EXPECT_FALSE(second.ClassListener().IsListening()) << "the first instance keeps the class name";
    EXPECT_TRUE(second.HandleListener().IsListening());
    // One of the two sockets is enough for the server to count as listening.
    EXPECT_TRUE(second.IsListening());
}

// Writes raw bytes to the socket and reads until the listener closes;
// returns what came back.
std::string RawExchange(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the zeroed structure supplies the end of
    // the string even for a path that was cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A listener that never closes ends the read loop after ten seconds instead of hanging the
    // test.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (!bytes.empty()) {
        // MSG_NOSIGNAL turns a connection closed early into an error return; otherwise SIGPIPE
        // would end the test program.
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Closing only the sending side tells the listener that no more bytes follow, so a short
    // record is seen as short and not as slow. The answer can still be read.
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[64];
    ssize_t n;
    // Ends with 0 when the listener closes and with -1 on an error or the time-out; what has
    // arrived until then is returned.
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, size_t(n));
    close(fd);
    return answer;
}

TEST(RemoteControlSocket, HostileAndTruncatedRecordsHaveNoEffect) {
    struct Hostile {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A record starts with eight bytes, the command and then the length of the data, both low byte
    // first. This one claims one byte more than the cap but sends only 64.
    std::vector<uint8_t> overCap = {1, 0, 0, 0};
    for (uint8_t b : Word(RemoteControlServer::kMaxRecordBytes + 1))
        overCap.push_back(b);
    overCap.insert(overCap.end(), 64, 'x');
    // Claims 100 bytes of data, but only the 11 of the path follow.
    std::vector<uint8_t> longerThanSent = {1, 0, 0, 0, 100, 0, 0, 0};
    for (char c : std::string("/logs/x.lmg"))
        longerThanSent.push_back(uint8_t(c));
    const std::vector<Hostile> cases = {
        {"short header", {1, 0, 0, 0, 5}},
        {"length beyond the bytes sent", longerThanSent},
        {"length above the cap", overCap},
        {"huge length", {2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'p'}},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteRig rig;
        std::string answer;
        // The queue is delivered during the exchange, so a record passed on by mistake would run
        // and show up in the checks below.
        ASSERT_TRUE(PumpWhile(
            rig.queue, [&] { answer = RawExchange(rig.server.ClassListener().SocketPath(), c.bytes); }));
        EXPECT_EQ(answer, "") << "no answer, the connection closed";
        EXPECT_TRUE(rig.host.log.Calls().empty());
        // Any command that reaches the receiver creates the log, so a missing file proves that
        // none did.
        EXPECT_FALSE(rig.LogExists()) << "no command arrived";
        // The listener goes on with the next peer.
        uint32_t result = 0;
        // Sent to the same listener: one bad connection must not stop it from serving others.
        ASSERT_TRUE(rig.Send(kRemoteSaveLog, Bytes("/logs/ok.lmg"), &result));
        EXPECT_TRUE(rig.host.log.Called("SaveLogCopy /logs/ok.lmg"));
    }
}

TEST(RemoteControlSocket, PeerOfAnotherUserIsClosedBeforeAnyByte) {
    RemoteControlServer::Options options;
    // Stands in for asking the system who the peer is. It reports a user id one above our own, so
    // a connection from this very process looks like another user's.
    options.listener.peerUid = [](int, uint32_t* uid) {
        *uid = static_cast<uint32_t>(geteuid()) + 1;
        return true;
    };
    RemoteRig rig(options);
    uint32_t result = 77;
    // False means that no answer came at all, unlike a refused command, which is answered with 0.
    EXPECT_FALSE(rig.Send(kRemoteTclCommand, Bytes("exit"), &result));
    EXPECT_TRUE(rig.host.log.Calls().empty());
    EXPECT_FALSE(rig.host.neighbours.scriptConsole.log.Called("RunTclCommand exit 1 1"));
    EXPECT_FALSE(rig.LogExists());
}

TEST(RemoteControlSocket, SocketIsPrivateToTheUser) {
    RemoteRig rig;
    struct stat st {};
    ASSERT_EQ(stat(rig.server.ClassListener().SocketPath().c_str(), &st), 0);
    // The mask removes the file type bits, so only the permissions are compared: read and write
    // for the owner on the socket, full access for the owner alone on its folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((rig.runtime.Path() + "/peers").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A record whose turn on the UI thread does not come in time is answered 0
// and never runs later.
TEST(RemoteControlSocket, UnansweredRecordTimesOutAndIsDropped) {
    RemoteControlServer::Options options;
    options.replyTimeoutMs = 100;
    RemoteRig rig(options);
    uint32_t result = 99;
    bool answered = false;
    std::thread peer([&] {
        // The peer would wait 10000 ms, a hundred times the listener's 100 ms, so the answer it
        // gets is the listener's and not its own time-out.
        answered = SendPeerRecord(rig.server.ClassListener().SocketPath(), kRemoteSaveLog,
                                  Bytes("/logs/late.lmg"), 10000, &result);
    });
    // Joining before any delivery makes sure that the record's turn never comes within the reply
    // time-out.
    peer.join(); // nobody delivers meanwhile
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, 0u);
    // Whatever is still queued would be delivered now. The peer has already been told 0, so a save
    // at this point would contradict that answer.
    rig.queue.Pump();
    EXPECT_FALSE(rig.host.log.Called("SaveLogCopy /logs/late.lmg"));
}

// The reply time-out bounds the wait for a record's turn only: a save that
// takes longer than it (a copy of the whole capture) is answered with its
// result once it is done.
TEST(RemoteControlSocket, ASaveLongerThanTheReplyTimeOutIsAnsweredWhenItEnds) {
    RemoteControlServer::Options options;
    options.replyTimeoutMs = 100;
    RemoteRig rig(options);
    // Both flags are shared between the saving thread and the peer's thread, hence atomic. Each of
    // the two plain flags below is written by one thread and read after PumpWhile has returned.
    std::atomic<bool> answered{false};
    std::atomic<bool> saveEnded{false};
    bool endedBeforeAnswer = false;
    bool answeredDuringSave = false;
    // The save lasts until the peer has its answer, or ten reply time-outs.
    rig.host.whileSaving = [&] {
        // Ten time-outs of 100 ms make one second. If the listener gave up after the first, the
        // peer's answer would arrive inside this loop and end it early.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10 * options.replyTimeoutMs);
        while (!answered && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Read before saveEnded is set, so true could only mean an answer that overtook the save.
        answeredDuringSave = answered;
        saveEnded = true;
    };
    uint32_t result = 0;
    ASSERT_TRUE(PumpWhile(rig.queue, [&] {
        const bool got = SendPeerRecord(rig.server.ClassListener().SocketPath(), kRemoteSaveLog,
                                        Bytes("/logs/long.lmg"), 60000, &result);
        // Read as soon as the answer is in: true shows that the save had ended before it came.
        // Only after that is the answer announced to the save loop.
        endedBeforeAnswer = saveEnded;
        answered = got;
    }));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answeredDuringSave);
    EXPECT_TRUE(endedBeforeAnswer);
    // The result of the save itself, not the 0 of a record that timed out.
    EXPECT_EQ(result, 1u);
}

// Shutting the sockets down ends a peer's wait at once, however long the
// reply time-out.
TEST(RemoteControlSocket, ShutdownEndsAWaitingRecord) {
    TempDir program("lumbrix-remote-program");
    TempDir runtime("lumbrix-remote-run");
    FakeMainFrameMessageHost host;
    MessageQueue queue;
    std::mutex m;
    std::condition_variable cv;
    // This thread has to learn that a record is queued without delivering it, so it waits on a
    // condition variable instead of using PumpWhile.
    queue.SetWakeHandler([&] {
        // Taking the lock closes the gap between the waiting thread's test of the queue and its
        // going to sleep; a notice falling into that gap would be lost.
        std::lock_guard<std::mutex> lock(m);
        cv.notify_all();
    });
    MainFrameReceiver receiver(
        host, &queue, std::make_unique<RemoteControlLog>([&] { return program.Path(); }, PinnedTime));
    RemoteControlServer::Options options;
    options.listener.folder = runtime.Path() + "/peers";
    // Ten minutes, so the test can end in time only if the shutdown itself releases the waiting
    // record.
    options.replyTimeoutMs = 600000;
    // Held by pointer because the test destroys the server while a record is still waiting.
    auto server = std::make_unique<RemoteControlServer>(receiver.Ref(), options);
    // A copy, since the peer thread uses the path while the server may already be gone.
    const std::string path = server->ClassListener().SocketPath();
    std::thread peer([&] { SendPeerRecord(path, kRemoteSaveLog, Bytes("/logs/gone.lmg"), 600000); });
    {
        std::unique_lock<std::mutex> lock(m);
        // Shutting down earlier could hit the peer before it has connected, which would not test a
        // waiting record.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return queue.Pending() > 0; }));
    }
    const auto before = std::chrono::steady_clock::now();
    server.reset();
    peer.join();
    // The bound is generous for slow machines but still far below the ten-minute time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
    // The handler refers to the mutex and the condition variable, which are destroyed before the
    // queue because they are declared after it.
    queue.SetWakeHandler({});
    // Delivers what is left in the queue: the record whose peer was released must not run now.
    queue.Pump();
    EXPECT_FALSE(host.log.Called("SaveLogCopy /logs/gone.lmg"));
}

// The engine's own "disconn" arrives as a plain send within the program.
TEST(RemoteControlSocket, InProcessRecordIsAPlainSend) {
    TempDir program("lumbrix-remote-program");
    FakeMainFrameMessageHost host;
    host.options[kCmdOptSlaveKiva] = true;
    MessageQueue queue;
    MainFrameReceiver receiver(
        host, &queue, std::make_unique<RemoteControlLog>([&] { return program.Path(); }, PinnedTime));
    intptr_t result = -1;
    ASSERT_TRUE(PumpWhile(queue, [&] {
        // The request passes into the message's payload, which owns it from then on, so the test
        // does not delete it.
        auto* request = new CopyDataRequest;
        request->dwData = kRemoteModemText;
        request->data = Bytes("disconn", false);
        WindowMessage message;
        message.id = WM_COPYDATA;
        message.payload = OwnedPayload::Own(request);
        // No socket and no server take part: the message goes to the same receiver under the same
        // id, from the second thread as an engine thread would send it.
        EXPECT_TRUE(queue.Send(receiver.Ref(), message, 10000));
        result = message.result;
    }));
    // The command ran, as the next check shows; the text commands answer 0 all the same. The
    // starting value of -1 shows that the result was really set.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(host.log.Called("SendCommand 32776"));
}

// A peer sending malformed sync records (dwData 103) cannot bury the window:
// the first opens one notice, which stays open (nobody is at the screen);
// the others go to the overflow; every record is answered at once, though
// the reply time-out is far longer than the sender's whole time-out.
TEST(RemoteControlSocket, MalformedSyncRecordsOpenOneNoticeAndAreAnsweredAtOnce) {
    TempDir program("lumbrix-remote-program");
    TempDir runtime("lumbrix-remote-run");
    struct HubHost : FakeMainFrameMessageHost {
        CSyncSwitch* sync = nullptr;
        // Passes the record on to the sync switch, whose parameters come in the opposite order,
        // size first. The pointer has to be set before the first record is delivered.
        void SyncRecord(const uint8_t* data, size_t size) override { sync->OnHubData(size, data); }
    } host;
    std::vector<std::string> opened, overflow;
    std::function<void()> closeNotice;
    // The first function opens a notice and gets a callback to run when it is closed. The second
    // takes the texts that arrive while one is open.
    SingleNotice notice(
        [&](const std::string& text, std::function<void()> closed) {
            opened.push_back(text);
            // The callback is kept and not called, which leaves the notice open like a message box
            // that nobody answers.
            closeNotice = std::move(closed);
        },
        [&](const std::string& text) { overflow.push_back(text); });
    CSyncSwitch sync;
    CSyncSwitch::HubOptions hub;
    hub.showMessage = [&](const std::string& text) { notice.Show(text); };
    sync.SetHubOptions(hub);
    host.sync = &sync;
    MessageQueue queue;
    MainFrameReceiver receiver(
        host, &queue, std::make_unique<RemoteControlLog>([&] { return program.Path(); }, PinnedTime));
    RemoteControlServer::Options options;
    options.listener.folder = runtime.Path() + "/peers";
    options.replyTimeoutMs = 600000;
    RemoteControlServer server(receiver.Ref(), options);
    ASSERT_TRUE(server.IsListening()) << server.Error();

    // One hundred equal records with a header the sync switch does not accept: the first opens the
    // notice and the other 99 overflow.
    const std::vector<PeerRecord> records(100, PeerRecord{kRemoteSyncRecord, Bytes("JUNKJUNKJUNK", false)});
    std::vector<uint32_t> results;
    std::string error;
    bool sent = false;
    ASSERT_TRUE(PumpWhile(queue, [&] {
        // The 60000 ms are a tenth of the reply time-out. If a record had to wait for the notice
        // to be closed, the send would fail before the listener gave up.
        sent = SendPeerRecords(server.ClassListener().SocketPath(), records, 60000, &results, &error);
    }));
    EXPECT_TRUE(sent) << error;
    // One answer for each record, all of them 0, including the one that opened the notice.
    EXPECT_EQ(results, std::vector<uint32_t>(100, 0u));
    EXPECT_EQ(opened, std::vector<std::string>{CSyncSwitch::kWrongHeaderText});
    EXPECT_EQ(overflow, std::vector<std::string>(99, CSyncSwitch::kWrongHeaderText));
    EXPECT_TRUE(notice.IsOpen());

    // Once the notice is closed, the next malformed record opens one again.
    closeNotice();
    EXPECT_FALSE(notice.IsOpen());
    ASSERT_TRUE(PumpWhile(queue, [&] {
        sent = SendPeerRecords(server.ClassListener().SocketPath(), {records.front()}, 60000, &results, &error);
    }));
    EXPECT_TRUE(sent) << error;
    // The second notice, opened by the single record sent after closing.
    EXPECT_EQ(opened.size(), 2u);
}

TEST(RemoteControlText, ParsingHelpers) {
    // The length covers five bytes, but the text ends at the first zero, so "cd" is dropped.
    EXPECT_EQ(RemoteCommandText(reinterpret_cast<const uint8_t*>("ab\0cd"), 5), "ab");
    // Without a zero within the length, the length ends the text and the bytes behind it are not
    // read.
    EXPECT_EQ(RemoteCommandText(reinterpret_cast<const uint8_t*>("abcd"), 2), "ab");
    EXPECT_EQ(RemoteCommandText(nullptr, 4), "");
    // No digits give modem 1, so "modem_" and "modem_0" mean different modems.
    EXPECT_EQ(RemoteModemNumber("modem_"), 1);
    EXPECT_EQ(RemoteModemNumber("modem_x"), 1);
    EXPECT_EQ(RemoteModemNumber("modem_0"), 0);
    // Reading stops at the first character that is not a digit.
    EXPECT_EQ(RemoteModemNumber("modem_12abc"), 12);
    EXPECT_EQ(RemoteModemNumber("modem_-2"), -2);
    // A number too large for an int is held at the largest value instead of wrapping round.
    EXPECT_EQ(RemoteModemNumber("modem_99999999999999999999"), INT_MAX);
    EXPECT_EQ(RemoteSaveName("run", false, LiveMode::Logging), "run.lmg");
    // An empty name stays empty and gets no extension, because the save command takes it as the
    // request to auto-save.
    EXPECT_EQ(RemoteSaveName("", false, LiveMode::Logging), "");
}

} // namespace
