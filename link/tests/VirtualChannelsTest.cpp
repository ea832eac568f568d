// Virtual channels over TCP on the loopback interface: listening, accepting
// on the core's socket thread, forwarding data, the status messages (1926)
// and their codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "AEvent.h"
#include "DebugOutput.h"
#include "LoopbackClient.h"
#include "MainFrameMessages.h"
#include "MainWindowSpy.h"
#include "VirtualChannels.h"

namespace {

size_t StateMessages(MainWindowSpy& spy) {
    size_t n = 0;
    for (const auto& s : spy.seen)
        n += s.id == UM_CHANNEL_STATUS && s.wParam == kChannelState;
    return n;
}

// Pumps until the channel is in the state and the main window has had at
// least stateMessages state messages: the socket thread posts a change just
// after making it, so a state seen does not mean its message is queued yet.
bool WaitForState(MainWindowSpy& spy, const VirtualChannel_Socket& channel, int state,
                  size_t stateMessages = 0) {
    return spy.PumpUntil([&] { return channel.GetState() == state && StateMessages(spy) >= stateMessages; });
}

// Whether a socket of this process listens on the TCP port. A connection
// attempt cannot tell: once the port is free another process (tests run side
// by side) may listen on it, or the client may be given it as its own port.
bool ThisProcessListensOn(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column titles
    std::set<std::string> inodes;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        const size_t colon = local.find(':');
        if (state == "0A" && colon != std::string::npos &&
            std::stoi(local.substr(colon + 1), nullptr, 16) == port)
            inodes.insert(inode);
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9)))
            return true;
    }
    return false;
}

using Client = LoopbackClient;

const uint8_t* U8(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(VirtualChannelSocket, ConstructedClosed) {
    VirtualChannel_Socket ch(nullptr, &VirtualChannel_Socket::ForwardData, nullptr, 3, 4096, 0);
    EXPECT_EQ(ch.GetState(), VirtualChannel_Socket::kClosed);
    EXPECT_EQ(ch.Capacity(), 4096);
    EXPECT_EQ(ch.Index(), 3);
    EXPECT_EQ(ch.dataFunction, &VirtualChannel_Socket::ForwardData);
    CListeningSocket plain;
    EXPECT_EQ(plain.ChannelIndex(), CListeningSocket::kNoChannel);
}

TEST(VirtualChannelSocket, ListenTwicePostsOnceAndKeepsOneSocket) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 0, 4096, 0);
    ASSERT_TRUE(ch.Listen());
    const int port = ch.BoundPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(ch.Listen());
    EXPECT_EQ(ch.BoundPort(), port);
    EXPECT_EQ(spy.Events(), std::vector<uintptr_t>{kChannelState});
    EXPECT_EQ(spy.seen[0].lParam, 0);
    EXPECT_EQ(ch.GetState(), VirtualChannel_Socket::kListening);
}

TEST(VirtualChannelSocket, DataReachesAClientOnLoopback) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, &VirtualChannel_Socket::ForwardData, nullptr, 4, 4096, 0);
    ch.context = &ch;
    ASSERT_TRUE(ch.Listen());
    Client client(ch.BoundPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected, 2));
    // The decoder's call: the data function with the channel as context.
    ch.dataFunction(4, 5, U8("hello"), ch.context);
    EXPECT_TRUE(ch.Forward(U8(" world"), 6));
    EXPECT_EQ(client.Read(11), "hello world");
    EXPECT_EQ(ch.Pending(), 0);
    EXPECT_EQ(spy.Events(), (std::vector<uintptr_t>{kChannelState, kChannelState}));
    EXPECT_EQ(spy.seen.back().lParam, 4);

    // The client goes away: the channel listens again and takes the next one.
    client.Close();
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kListening));
    Client next(ch.BoundPort());
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected));
    EXPECT_TRUE(ch.Forward(U8("again"), 5));
    EXPECT_EQ(next.Read(5), "again");
}

TEST(VirtualChannelSocket, StatusCodes) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 5, 8, 0);
    // Data while no client is connected: 6, nothing kept.
    ASSERT_TRUE(ch.Listen());
    spy.Events();
    spy.seen.clear();
    EXPECT_FALSE(ch.Forward(U8("abc"), 3));
    EXPECT_EQ(ch.Pending(), 0);
    EXPECT_FALSE(ch.SendPending());
    // A packet larger than the free space: 2.
    EXPECT_FALSE(ch.Forward(U8("123456789"), 9));
    EXPECT_EQ(spy.Events(), (std::vector<uintptr_t>{kChannelDataWhileDisconnected,
                                                    kChannelDataWhileDisconnected, kChannelOversized}));
    for (const auto& s : spy.seen)
        EXPECT_EQ(s.lParam, 5);
}

TEST(VirtualChannelSocket, PartialSendReportsDataLostAndKeepsNothing) {
    MainWindowSpy spy;
    const int capacity = 32 * 1024 * 1024;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 1, capacity, 0);
    ASSERT_TRUE(ch.Listen());
    Client client(ch.BoundPort()); // never reads
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected, 2));
    spy.seen.clear();
    std::vector<uint8_t> big(static_cast<size_t>(capacity), 0x42);
    EXPECT_FALSE(ch.Forward(big.data(), capacity));
    EXPECT_EQ(ch.Pending(), 0);
    EXPECT_EQ(spy.Events(), std::vector<uintptr_t>{kChannelDataLost});
}

// A client that stops reading: once its socket buffer is full every packet
// that follows is data lost (4), never a socket error (5).
TEST(VirtualChannelSocket, FullClientBufferReportsDataLost) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 2, 4096, 0);
    ASSERT_TRUE(ch.Listen());
    Client client(ch.BoundPort()); // never reads
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected, 2));
    spy.Events();
    spy.seen.clear();
    const std::vector<uint8_t> packet(4096, 0x5A);
    // Loopback buffers hold a few megabytes at most: the bound only turns a
    // fault into a failure instead of a hang.
    int refused = 0;
    for (int i = 0; i < 100000 && refused < 4; ++i)
        refused += !ch.Forward(packet.data(), static_cast<int>(packet.size()));
    ASSERT_EQ(refused, 4) << "the client's buffer never filled";
    EXPECT_EQ(ch.Pending(), 0);
    const std::vector<uintptr_t> events = spy.Events();
    EXPECT_EQ(events, std::vector<uintptr_t>(4, kChannelDataLost));
}

TEST(VirtualChannelSocket, CloseClientOnAClosedChannelListensInState) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 0, 16, 0);
    EXPECT_TRUE(ch.CloseClient());
    EXPECT_EQ(ch.GetState(), VirtualChannel_Socket::kListening);
    EXPECT_EQ(ch.BoundPort(), 0) << "nothing was opened";
    EXPECT_TRUE(ch.Close());
    EXPECT_EQ(ch.GetState(), VirtualChannel_Socket::kClosed);
    EXPECT_EQ(spy.Events(), (std::vector<uintptr_t>{kChannelState, kChannelState}));
}

TEST(VirtualChannelSocket, CloseDropsTheClientAndStopsListening) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 0, 16, 0);
    ASSERT_TRUE(ch.Listen());
    const int port = ch.BoundPort();
    Client client(port);
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected));
    ASSERT_TRUE(ThisProcessListensOn(port));
    EXPECT_TRUE(ch.Close());
    EXPECT_EQ(ch.GetState(), VirtualChannel_Socket::kClosed);
    EXPECT_EQ(client.Read(1), "") << "the client sees the end of the connection";
    EXPECT_FALSE(ThisProcessListensOn(port));
    EXPECT_EQ(ch.BoundPort(), 0);
}

TEST(VirtualChannelSocket, ListenFailureReportsTheSystemErrorWithAnOwner) {
    struct Owner : SocketOwner {
        void OnKdwpAccept() override {}
        void OnCtiAccept() override {}
        void OnVirtualChannelAccept(int) override {}
    } owner;
    MainWindowSpy spy;
    VirtualChannel_Socket first(nullptr, nullptr, nullptr, 0, 16, 0);
    ASSERT_TRUE(first.Listen());
    VirtualChannel_Socket second(&owner, nullptr, nullptr, 3, 16, first.BoundPort());
    spy.Events();
    spy.seen.clear();
    EXPECT_FALSE(second.Listen());
    EXPECT_EQ(second.GetState(), VirtualChannel_Socket::kClosed) << "the state stays as it was";
    ASSERT_EQ(spy.Events(), std::vector<uintptr_t>{kChannelSystemError});
    EXPECT_EQ(spy.seen[0].lParam, 3);
    EXPECT_EQ(spy.seen[0].text.rfind("[ERROR] Code ", 0), 0u) << spy.seen[0].text;
    // Without an owner nothing is shown.
    VirtualChannel_Socket third(nullptr, nullptr, nullptr, 3, 16, first.BoundPort());
    spy.seen.clear();
    EXPECT_FALSE(third.Listen());
    EXPECT_TRUE(spy.Events().empty());
}

TEST(ListeningSocket, AcceptGoesToTheOwnersHandlerByKind) {
    struct Owner : SocketOwner {
        std::mutex lock;
        std::vector<std::string> calls;
        AEvent called{AEvent::AutoReset};
        void Note(const std::string& s) {
            {
                std::lock_guard<std::mutex> g(lock);
                calls.push_back(s);
            }
            called.Set();
        }
        void OnKdwpAccept() override { Note("kdwp"); }
        void OnCtiAccept() override { Note("cti"); }
        void OnVirtualChannelAccept(int index) override { Note("vc " + std::to_string(index)); }
    } owner;
    std::vector<std::string> debug;
    std::mutex debugLock;
    SetDebugOutputSink([&](std::string_view t) {
        std::lock_guard<std::mutex> g(debugLock);
        debug.emplace_back(t);
    });
    const struct {
        bool kdwp, cti;
        const char* expected;
    } cases[] = {{true, true, "kdwp"}, {false, true, "cti"}, {false, false, "vc 7"}};
    for (const auto& c : cases) {
        CListeningSocket socket;
        socket.SetOwner(&owner, 7);
        socket.SetKdwp(c.kdwp);
        socket.SetCti(c.cti);
        ASSERT_TRUE(socket.Listen(0));
        Client client(socket.BoundPort());
        ASSERT_TRUE(owner.called.Wait(10000)) << c.expected;
        std::lock_guard<std::mutex> g(owner.lock);
        EXPECT_EQ(owner.calls.back(), c.expected);
    }
    SetDebugOutputSink(nullptr);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0], "[CTI Socket] OnAccept Error Code: 0");
}

// A wake-up of the socket thread with no connection waiting (a stale event)
// must not reach the handler: the clean-up after it would close a client
// that connects just after the handler found nothing to accept.
TEST(ListeningSocket, WakeUpWithNothingPendingCallsNobody) {
    struct Counting : CListeningSocket {
        std::atomic<int> calls{0};
        void OnAccept(int) override { ++calls; }
    } socket;
    ASSERT_TRUE(socket.Listen(0));
    socket.OnReadable();
    EXPECT_EQ(socket.calls.load(), 0);
}

// Waits (at most about ten seconds) until done() holds.
template <class Done> bool ChannelsWaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A client socket destroyed while its receive function runs on the socket
// thread: the function and what it holds stay alive until that thread has
// left it (the socket stops being watched before its members go).
TEST(ClientSocket, DestroyedWhileItsReceiveFunctionRuns) {
    AEvent inside(AEvent::ManualReset), proceed(AEvent::ManualReset);
    std::atomic<size_t> seen{0};
    auto client = std::make_unique<CClientSocket>();
    const std::string held(200, 'h'); // state of the function itself
    client->SetReceive([held, &inside, &proceed, &seen](const uint8_t*, size_t) {
        inside.Set();
        proceed.Wait(30000);
        seen = held.size();
    });
    struct Taker : CListeningSocket {
        CClientSocket* into = nullptr;
        void OnAccept(int) override { Accept(*into); }
    } listener;
    listener.into = client.get();
    ASSERT_TRUE(listener.Listen(0));
    Client peer(listener.BoundPort());
    CClientSocket* const raw = client.get();
    ASSERT_TRUE(ChannelsWaitUntil([&] { return raw->IsOpen(); }));
    ASSERT_TRUE(peer.Send("x"));
    ASSERT_TRUE(inside.Wait(10000));
    std::thread destroyer([&] { client.reset(); });
    // The destructor has closed the socket and waits for the running function.
    const bool closed = ChannelsWaitUntil([&] { return !raw->IsOpen(); });
    proceed.Set();
    destroyer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(seen.load(), held.size());
}

TEST(ListeningSocket, BindsToTheLoopbackAddress) {
    CListeningSocket socket;
    ASSERT_TRUE(socket.Listen(0));
    sockaddr_in at{};
    socklen_t len = sizeof at;
    ASSERT_EQ(::getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&at), &len), 0);
    EXPECT_EQ(ntohl(at.sin_addr.s_addr), INADDR_LOOPBACK);
    CListeningSocket bad;
    EXPECT_FALSE(bad.Listen(0, "not an address"));
}

// The client ends the connection just as the user closes the channel: the
// socket thread's end-of-client handler can be waiting for the channel's lock
// while Close runs. The channel must stay closed rather than claim to listen
// with no socket (after which Listen would do nothing).
TEST(VirtualChannelSocket, ClientEndingDuringCloseLeavesTheChannelClosed) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 0, 16, 0);
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(ch.Listen()) << i;
        Client client(ch.BoundPort());
        ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected)) << i;
        client.Close();
        // Varying head starts for the socket thread, so that its handler
        // meets Close at every point.
        volatile int spin = 0;
        for (int k = 0; k < (i % 40) * 250; ++k)
            spin = k;
        static_cast<void>(spin);
        ch.Close();
        // Close has waited for a running handler: the state is final.
        ASSERT_EQ(ch.GetState(), VirtualChannel_Socket::kClosed) << i;
        ASSERT_EQ(ch.BoundPort(), 0) << i;
    }
}

// The splitter thread forwards while the UI thread closes and listens again:
// the send buffer, its count and the state stay consistent under the lock.
TEST(VirtualChannelSocket, ForwardingWhileClosingAndListeningStaysConsistent) {
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, nullptr, nullptr, 0, 256, 0);
    ASSERT_TRUE(ch.Listen());
    std::atomic<bool> done{false};
    std::atomic<int> forwarded{0};
    std::thread splitter([&] {
        const uint8_t packet[100] = {};
        while (!done.load()) {
            ch.Forward(packet, sizeof packet);
            ++forwarded;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // The splitter forwarded since the last close: it works through every round.
        const int before = forwarded.load();
        while (forwarded.load() == before)
            std::this_thread::yield();
        // The port of this listening: each Listen after Close takes a new one,
        // and a freed port may belong to another test process by now.
        Client client(ch.BoundPort());
        EXPECT_TRUE(client.Connected()) << i; // not ASSERT: the splitter thread must be joined
        if (i % 2)
            ch.CloseClient();
        else {
            ch.Close();
            ch.Listen();
        }
        EXPECT_LE(ch.Pending(), 0);
    }
    done = true;
    splitter.join();
    EXPECT_EQ(ch.Pending(), 0);
}

} // namespace

// Another user's process on this machine connects to a channel: the channel
// closes the connection at once, says so on the debug channel, keeps
// listening and takes this user's client after it. The other user is a child
// that gives up root for uid 65534 (skipped when the tests do not run as
// root).
TEST(VirtualChannelSocket, AnotherUsersConnectionIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    std::vector<std::string> debug;
    std::mutex debugLock;
    SetDebugOutputSink([&](std::string_view t) {
        std::lock_guard<std::mutex> g(debugLock);
        debug.emplace_back(t);
    });
    MainWindowSpy spy;
    VirtualChannel_Socket ch(nullptr, &VirtualChannel_Socket::ForwardData, nullptr, 4, 4096, 0);
    ch.context = &ch;
    ASSERT_TRUE(ch.Listen());
    const int port = ch.BoundPort();
    // The child's exit code: 0 when the channel ended its connection, 1 when
    // it could not connect, 2 when the connection stayed open, 3 when it
    // could not become the other user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            ::_exit(1);
        ::send(fd, "to the target", 13, MSG_NOSIGNAL);
        // The end of the connection: an orderly one, or a reset (the bytes
        // sent were never read).
        pollfd p{fd, POLLIN, 0};
        char c;
        const bool ended = ::poll(&p, 1, 20000) > 0 && (::recv(fd, &c, 1, MSG_DONTWAIT) == 0 || errno == ECONNRESET);
        ::_exit(ended ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ch.GetState(), VirtualChannel_Socket::kListening);
    Client own(port);
    ASSERT_TRUE(own.Connected());
    ASSERT_TRUE(WaitForState(spy, ch, VirtualChannel_Socket::kConnected));
    SetDebugOutputSink(nullptr);
    std::lock_guard<std::mutex> g(debugLock);
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [](const std::string& line) {
        return line.find("refused: it belongs to user 65534") != std::string::npos;
    })) << testing::PrintToString(debug);
}
