/*
 * Drives a listener on a Unix domain socket, both through the record sender and with bytes written
 * by hand, and checks that records reach the handler and that its 32-bit results come back. On the
 * wire a record is a 4-byte value, a 4-byte length and then that many bytes, with the lowest byte
 * first; an answer is 4 bytes. Socket files lie in a private folder under the class name, followed
 * by "@" and the title if there is one, and senders find a peer by that name. Many tests use the
 * same class name, so each listener has to be gone, with its socket, before the next test begins.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "PeerListener.h"
#include "PeerTransport.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kGenerousMs = 5000; // for waits that must succeed

// Keeps what a listener's handler and log were given.
class Recorder {
public:
    // The returned function keeps a pointer to this Recorder, which must therefore outlive the
    // listener; the tests declare it first, as locals are destroyed in reverse order. The answer
    // is the base plus dwData, so 1007 means record 7 at base 1000, and different bases tell which
    // listener answered.
    PeerListener::Handler Handler(uint32_t answerBase = 1000) {
        return [this, answerBase](uint32_t dwData, const std::vector<uint8_t>& data) {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back({dwData, data});
            return answerBase + dwData;
        };
    }
    std::function<void(const std::string&)> Log() {
        return [this](const std::string& reason) {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(reason);
        };
    }
    // Hands out a copy made under the lock, because the listener calls the handler from another
    // thread while the test may be reading.
    std::vector<PeerRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    std::string LastLog() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Calling back() on an empty vector is undefined, so an empty log gives an empty text.
        return log_.empty() ? std::string() : log_.back();
    }

private:
    std::mutex mutex_;
    std::vector<PeerRecord> records_;
    std::vector<std::string> log_;
};

sockaddr_un Address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy() writes no closing zero, but the structure starts out zeroed and the last byte is left
    // alone, so the path stays terminated.
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    return addr;
}

// A bound socket listening with the given backlog (it never accepts).
int RawListener(const std::string& path, int backlog) {
    const sockaddr_un addr = Address(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The order of the conditions matters: bind and listen are tried only on a valid descriptor,
    // and a socket that fails in either is closed before -1 is returned.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, backlog) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// The flags are added to the socket type. With SOCK_NONBLOCK, a connect that would have to wait
// for room fails and gives -1, so the caller does not hang.
int RawConnect(const std::string& path, int flags = 0) {
    const sockaddr_un addr = Address(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The socket file a peer leaves behind when it dies without cleaning up.
bool MakeStaleSocket(const std::string& path) {
    const int fd = RawListener(path, 1);
    if (fd < 0)
        return false;
    // Closing the descriptor does not remove the file that bind made, so the path remains while
    // connecting to it is refused.
    close(fd);
    return true;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Gives four raw bytes, not digits, with the lowest first: 1009 is 0x3F1 and becomes F1 03 00 00.
// Shifting makes the result independent of the machine's own byte order.
std::string Hex(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Keeps the file type next to the permissions, so one comparison covers both. lstat looks at a
// link itself and not at its target, and a missing path gives 0, which matches no real file.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}
} // namespace

TEST(PeerTransport, ARecordReachesTheHandlerAndItsResultComesBack) {
    Recorder rec;
    PeerListener listener("TestClassName", rec.Handler());
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    EXPECT_EQ(listener.SocketPath(), GetRuntimeFolder() + "/TestClassName");
    EXPECT_EQ(ModeOf(GetRuntimeFolder()), static_cast<mode_t>(S_IFDIR | 0700));
    EXPECT_EQ(ModeOf(listener.SocketPath()), static_cast<mode_t>(S_IFSOCK | 0600));

    // Zero bytes and values above 0x7f would expose code that treats the payload as text.
    std::vector<uint8_t> payload = {0, 1, 0xff, 0x80, 'x', 0};
    payload.resize(70000, 0x5a); // more than one socket buffer's worth
    uint32_t result = 0;
    std::string error;
    ASSERT_TRUE(SendPeerRecord("TestClassName", 7, payload, kGenerousMs, &result, &error)) << error;
    EXPECT_EQ(result, 1007u);
    // A full socket path works in place of a class name, and a record without data is valid. The
    // four bytes of the value all differ, so a wrong byte order would show.
    ASSERT_TRUE(SendPeerRecord(listener.SocketPath(), 0xfedcba98, {}, kGenerousMs, &result, &error)) << error;
    EXPECT_EQ(result, 1000u + 0xfedcba98);

    const auto records = rec.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].dwData, 7u);
    EXPECT_EQ(records[0].data, payload);
    EXPECT_EQ(records[1].dwData, 0xfedcba98u);
    EXPECT_TRUE(records[1].data.empty());
}

TEST(PeerTransport, EveryRecordOfOneConnectionGetsItsOwnAnswer) {
    Recorder rec;
    PeerListener listener("TestClassName", "Title", rec.Handler());
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    std::vector<uint32_t> results;
    std::string error;
    // The empty record in the middle must still get its own answer and must not shift the record
    // behind it.
    ASSERT_TRUE(SendPeerRecords("TestClassName", {{3, Bytes("one")}, {4, {}}, {5, Bytes("three")}},
                                kGenerousMs, &results, &error))
        << error;
    EXPECT_EQ(results, (std::vector<uint32_t>{1003, 1004, 1005}));
    const auto records = rec.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].data, Bytes("one"));
    EXPECT_EQ(records[2].data, Bytes("three"));

    // The wire form, written by hand: two records in one write, two answers.
    const int fd = RawConnect(listener.SocketPath());
    ASSERT_GE(fd, 0);
    // 18 bytes in all: value 9, length 2, "ab", then value 10 with length 0. As they come in one
    // write, the listener has to find the border between the records from the length.
    const std::string wire = Hex(9) + Hex(2) + "ab" + Hex(10) + Hex(0);
    ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    uint8_t answers[8];
    ASSERT_EQ(
        ReadPeerBytes(fd, answers, sizeof answers, Clock::now() + std::chrono::milliseconds(kGenerousMs)),
        PeerIo::kOk);
    close(fd);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answers), 8), Hex(1009) + Hex(1010));
}

TEST(PeerTransport, PeersAreFoundByClassWithOrWithoutTitle) {
    Recorder rec;
    // A plain file on the very path of a class-only peer: the search must pass over it and go on
    // to the titled socket.
    std::ofstream(GetRuntimeFolder() + "/Shared") << "not a socket";
    PeerListener titled("Shared", "Second window", rec.Handler(2000));
    // This name begins with "Shared", so a search that compared only the beginning could pick the
    // wrong peer.
    PeerListener otherClass("SharedMore", rec.Handler(3000));
    ASSERT_TRUE(titled.IsListening() && otherClass.IsListening());
    EXPECT_EQ(FindPeer("Shared"), titled.SocketPath()) << "a titled window when no class-only peer exists";
    EXPECT_EQ(titled.SocketPath(), GetRuntimeFolder() + "/Shared@Second window");
    uint32_t result = 0;
    ASSERT_TRUE(SendPeerRecord("Shared", 1, {}, kGenerousMs, &result));
    EXPECT_EQ(result, 2001u);

    // The plain file has to go first, because a listener does not replace a file that is not a
    // socket.
    unlink((GetRuntimeFolder() + "/Shared").c_str());
    {
        PeerListener classOnly("Shared", rec.Handler(4000));
        ASSERT_TRUE(classOnly.IsListening()) << classOnly.Error();
        EXPECT_EQ(FindPeer("Shared"), classOnly.SocketPath()) << "the class-only peer comes first";
        // The expected order is the class-only peer, then the titled one of the same class, then
        // the other class.
        const auto all = ListPeerSockets();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_FALSE(all[0].titled);
        EXPECT_TRUE(all[1].titled);
        EXPECT_EQ(all[1].title, "Second window");
        EXPECT_EQ(all[2].windowClass, "SharedMore");
    }
    EXPECT_EQ(FindPeer("Shared"), titled.SocketPath()) << "the class-only socket is gone with its listener";

    // None of these may find a peer: an empty name, names with the separators "@" and "/", the
    // parent folder, an unknown class, and "Share", which is merely the beginning of a real one.
    for (const char* bad : {"", "a@b", "a/b", "..", "Unknown", "Share"})
        EXPECT_EQ(FindPeer(bad), "") << bad;
    EXPECT_FALSE(SendPeerRecord("Unknown", 1, {}, kGenerousMs));
    // These names fail when the listener is built: no class, "@" in the class, "/" in the title,
    // and a title of 200 characters, more than the 108 bytes Linux gives a Unix socket path.
    for (const auto& [cls, title] : std::vector<std::pair<std::string, std::string>>{
             {"", "t"}, {"a@b", "t"}, {"c", "x/y"}, {"c", std::string(200, 'x')}}) {
        PeerListener bad(cls, title, rec.Handler());
        EXPECT_FALSE(bad.IsListening()) << cls << " / " << title;
        EXPECT_FALSE(bad.Error().empty());
    }
}

TEST(PeerTransport, ListenerMakesItsFolderPrivate) {
    TempDir temp;
    Recorder rec;
    PeerListenerOptions options;
    options.folder = temp.File("peers");
    PeerListener listener("TestClassName", rec.Handler(), options);
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    EXPECT_EQ(ModeOf(options.folder), static_cast<mode_t>(S_IFDIR | 0700));
    // The folder is a setting of this one listener, so whoever searches must name it as well.
    EXPECT_EQ(FindPeer("TestClassName", options.folder), listener.SocketPath());
    EXPECT_EQ(FindPeer("TestClassName"), "") << "other folders are not searched";
}

TEST(PeerTransport, ConnectionsOfAnotherUserAreRefusedBeforeAnyRecord) {
    struct Case {
        const char* name;
        bool known;
        const char* reason;
    };
    for (const Case& c :
         {Case{"other uid", true, "another user"}, Case{"unknown uid", false, "unknown uid"}}) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        PeerListenerOptions options;
        options.log = rec.Log();
        // Replaces the lookup of the client's user id, so that one account can play a foreign
        // user: its own id plus one. Returning false means the id could not be found out, which
        // must lead to refusal too, whatever was stored in uid.
        options.peerUid = [known = c.known](int, uint32_t* uid) {
            *uid = static_cast<uint32_t>(geteuid()) + 1;
            return known;
        };
        PeerListener listener("TestClassName", rec.Handler(), options);
        ASSERT_TRUE(listener.IsListening()) << listener.Error();
        std::string error;
        EXPECT_FALSE(SendPeerRecord("TestClassName", 1, Bytes("cmd"), kGenerousMs, nullptr, &error));
        // The client learns just that the connection was closed; the reason goes to the listener's
        // log.
        EXPECT_EQ(error, "peer closed the connection");
        EXPECT_TRUE(rec.Records().empty()) << "the handler is never called";
        EXPECT_NE(rec.LastLog().find(c.reason), std::string::npos) << rec.LastLog();
    }
}

TEST(PeerTransport, BadRecordsEndTheirConnectionAndTheNextClientIsServed) {
    struct Case {
        const char* name;
        std::string bytes;
        bool closeWriting; // the client ends its side after the bytes
        const char* reason;
        std::string answers = {}; // for the whole records before the bad one
    };
    // Each entry breaks off at another point. The first sends 5 of the 8 header bytes and the
    // second 3 of 10 promised bytes. 65 is one more than the limit of 64, and twelve 0xff bytes
    // announce a length of 4294967295. The silent and stalled clients keep their side open, so
    // only the 200 ms time-out can end them.
    const std::vector<Case> cases = {
        {"truncated header", Hex(1) + "\x02", true, "truncated record header"},
        {"truncated payload", Hex(1) + Hex(10) + "abc", true, "truncated record (3 of 10 bytes)"},
        {"oversized", Hex(1) + Hex(65), false, "record of 65 bytes over the limit of 64"},
        {"garbage", std::string(12, '\xff'), false, "over the limit"},
        {"silent client", "", false, "idle connection closed"},
        {"stalled payload", Hex(1) + Hex(10) + "ab", false, "no complete record within 200 ms"},
        {"stalled after a good record", Hex(5) + Hex(1) + "z" + Hex(1), false, "no complete record",
         Hex(1005)},
    };
    Recorder rec;
    PeerListenerOptions options;
    options.maxRecordBytes = 64;
    options.readTimeoutMs = 200;
    options.log = rec.Log();
    PeerListener listener("TestClassName", rec.Handler(), options);
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Recorder serves all cases and also notes the good record at the end of each, so
        // counts are compared with the state before the case.
        const size_t before = rec.Records().size();
        const int fd = RawConnect(listener.SocketPath());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // Ends the sending direction alone; the client can still read what the listener answers.
        if (c.closeWriting)
            shutdown(fd, SHUT_WR);
        // The listener answers only whole records, then closes the connection.
        std::string answers;
        uint8_t byte;
        size_t got = 0;
        PeerIo io;
        // Reading single bytes until the result is no longer kOk catches an answer of any length.
        // Ending in kClosed, and not in a time-out, shows that the listener closed the connection.
        while ((io = ReadPeerBytes(fd, &byte, 1, Clock::now() + std::chrono::milliseconds(kGenerousMs), -1,
                                   &got)) == PeerIo::kOk)
            answers.push_back(static_cast<char>(byte));
        close(fd);
        EXPECT_EQ(io, PeerIo::kClosed);
        EXPECT_EQ(answers, c.answers);
        // An answer has 4 bytes, so the division gives the number of good records: 1 for the last
        // case and 0 for the others.
        EXPECT_EQ(rec.Records().size(), before + c.answers.size() / 4)
            << "no handler call for the bad record";
        // The log is read as soon as the close has been seen, so the listener has to write its
        // reason before it closes.
        EXPECT_NE(rec.LastLog().find(c.reason), std::string::npos) << rec.LastLog();

        uint32_t result = 0;
        // A new connection after each bad one shows that the listener itself has survived.
        EXPECT_TRUE(SendPeerRecord("TestClassName", 2, Bytes("ok"), kGenerousMs, &result));
        EXPECT_EQ(result, 1002u);
    }
}

TEST(PeerTransport, ADeadOrSilentPeerEndsTheWaitByTheTimeOut) {
    const std::string folder = GetRuntimeFolder();
    // A listener whose handler does not return until the client has given up.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    // The handler uses mutex, cv and release by reference; they are declared before the listener
    // and so outlive it.
    PeerListener slow("SlowClass", [&](uint32_t, const std::vector<uint8_t>&) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return release; });
        return 0u;
    });
    ASSERT_TRUE(slow.IsListening()) << slow.Error();
    // A socket whose connections the system takes but nobody reads.
    const int neverReads = RawListener(folder + "/NeverReads", 4);
    // A socket whose backlog is full: connecting waits.
    const int full = RawListener(folder + "/FullBacklog", 0);
    // With a backlog of 0, Linux still queues one connection. This one takes that place, and the
    // sender's connect then has to wait.
    const int filler = RawConnect(folder + "/FullBacklog", SOCK_NONBLOCK);
    ASSERT_TRUE(neverReads >= 0 && full >= 0 && filler >= 0);
    ASSERT_TRUE(MakeStaleSocket(folder + "/Stale"));

    struct Case {
        const char* peer;
        const char* error;
        bool waitsFullTime;
    };
    constexpr int kTimeoutMs = 200;
    // The first two peers take the connection but give no answer, the third does not even take it,
    // and the last refuses at once because nobody listens on its socket any more.
    for (const Case& c : {Case{"SlowClass", "peer did not answer in time", true},
                          Case{"NeverReads", "peer did not answer in time", true},
                          Case{"FullBacklog", "peer did not take the connection in time", true},
                          Case{"Stale", "peer is gone", false}}) {
        SCOPED_TRACE(c.peer);
        const auto start = Clock::now();
        std::string error;
        EXPECT_FALSE(SendPeerRecord(c.peer, 1, Bytes("x"), kTimeoutMs, nullptr, &error));
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (c.waitsFullTime) {
            // The lower bound shows that the sender does not give up early. The upper one is
            // loose, so that a busy machine does not fail the test.
            EXPECT_GE(elapsed, kTimeoutMs);
        }
        EXPECT_LT(elapsed, kGenerousMs);
    }
    {
        // The handler is still waiting and has to be let go before the listener is destroyed.
        // Changing the flag under the mutex keeps the wake-up from falling between the handler's
        // check and its sleep.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cv.notify_all();
    close(filler);
    close(full);
    close(neverReads);
}

TEST(PeerTransport, ALiveListenersSocketIsNeverTaken) {
    const std::string folder = GetRuntimeFolder();
    Recorder first, second;
    // Held by pointer so that the owner can be ended in the middle of the test.
    auto owner = std::make_unique<PeerListener>("TestClassName", first.Handler(1000));
    ASSERT_TRUE(owner->IsListening()) << owner->Error();
    {
        // The block ends the refused listener before the next send, which therefore also shows
        // that its destructor leaves the owner's socket file alone.
        PeerListener intruder("TestClassName", second.Handler(2000));
        EXPECT_FALSE(intruder.IsListening());
        EXPECT_NE(intruder.Error().find("live peer"), std::string::npos) << intruder.Error();
    }
    uint32_t result = 0;
    ASSERT_TRUE(SendPeerRecord("TestClassName", 1, {}, kGenerousMs, &result))
        << "the refused listener leaves the socket in place";
    // 1001 comes from the first handler; the second would have answered 2001.
    EXPECT_EQ(result, 1001u);
    owner.reset();
    EXPECT_EQ(FindPeer("TestClassName"), "") << "the socket goes with its listener";

    // The socket of a dead peer is replaced; a file that is not a socket is not.
    ASSERT_TRUE(MakeStaleSocket(folder + "/TestClassName"));
    PeerListener heir("TestClassName", second.Handler(2000));
    ASSERT_TRUE(heir.IsListening()) << heir.Error();
    ASSERT_TRUE(SendPeerRecord("TestClassName", 1, {}, kGenerousMs, &result));
    EXPECT_EQ(result, 2001u);
    std::ofstream(folder + "/InTheWay") << "keep me";
    PeerListener blocked("InTheWay", second.Handler());
    EXPECT_FALSE(blocked.IsListening());
    EXPECT_NE(blocked.Error().find("not a socket"), std::string::npos) << blocked.Error();
    // The refused listener must leave the file as it was, still a regular one.
    EXPECT_EQ(ModeOf(folder + "/InTheWay") & S_IFMT, static_cast<mode_t>(S_IFREG));
}

TEST(PeerTransport, StoppingDoesNotWaitForASilentClient) {
    Recorder rec;
    PeerListenerOptions options;
    // Far above the 5000 ms allowed for stopping, so a stop that waited for the client's time-out
    // would fail the check.
    options.readTimeoutMs = 60000;
    auto listener = std::make_unique<PeerListener>("TestClassName", rec.Handler(), options);
    ASSERT_TRUE(listener->IsListening()) << listener->Error();
    // One answered record shows the listener is serving this connection; then silence.
    const int fd = RawConnect(listener->SocketPath());
    ASSERT_GE(fd, 0);
    const std::string wire = Hex(1) + Hex(0);
    ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    uint8_t answer[4];
    ASSERT_EQ(ReadPeerBytes(fd, answer, 4, Clock::now() + std::chrono::milliseconds(kGenerousMs)),
              PeerIo::kOk);
    const auto start = Clock::now();
    // Destroying the listener is the stop that is being timed.
    listener.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kGenerousMs));
    close(fd);
}

// Idle clients hold no other up: with many silent connections open (and one
// stuck in the middle of a record), a command is answered long before any of
// them reaches its time-out, and they are all still open afterwards.
TEST(PeerTransport, IdleConnectionsDelayNoCommand) {
    Recorder rec;
    PeerListenerOptions options;
    options.readTimeoutMs = 600000; // far beyond the sender's own time-out
    options.log = rec.Log();
    PeerListener listener("TestClassName", rec.Handler(), options);
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    std::vector<int> idle;
    for (int i = 0; i < 50; ++i) {
        const int fd = RawConnect(listener.SocketPath());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    // Announces 10 bytes but delivers 3, which leaves this connection inside a record.
    const std::string half = Hex(1) + Hex(10) + "abc";
    ASSERT_EQ(write(idle[7], half.data(), half.size()), static_cast<ssize_t>(half.size()));
    for (int round = 0; round < 3; ++round) {
        uint32_t result = 0;
        std::string error;
        ASSERT_TRUE(SendPeerRecord(listener.SocketPath(), 2, Bytes("go"), kGenerousMs, &result, &error)) << error;
        EXPECT_EQ(result, 1002u);
    }
    // None of the idle ones was closed to make way.
    for (int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        // A poll without waiting gives 0 when there is nothing to read. A connection closed by the
        // listener would count as readable and give 1.
        EXPECT_EQ(poll(&p, 1, 0), 0) << "connection closed early";
        close(fd);
    }
    EXPECT_EQ(rec.Records().size(), 3u);
}

// Each connection has its own time-out: an idle one is closed when its own
// wait ends while another keeps being served.
TEST(PeerTransport, EachConnectionHasItsOwnTimeOut) {
    Recorder rec;
    PeerListenerOptions options;
    options.readTimeoutMs = 300;
    options.log = rec.Log();
    PeerListener listener("TestClassName", rec.Handler(), options);
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    const int idle = RawConnect(listener.SocketPath());
    const int busy = RawConnect(listener.SocketPath());
    ASSERT_TRUE(idle >= 0 && busy >= 0);
    // Ends the loop after a minute if the idle connection is not closed; the check of idleClosed
    // then fails and the test does not run for ever.
    const auto bound = Clock::now() + std::chrono::milliseconds(60000);
    int answered = 0;
    bool idleClosed = false;
    while (!idleClosed && Clock::now() < bound) {
        // The busy client sends a record and waits for its answer.
        const std::string wire = Hex(3) + Hex(1) + "x";
        ASSERT_EQ(write(busy, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
        uint8_t answer[4];
        ASSERT_EQ(ReadPeerBytes(busy, answer, 4, Clock::now() + std::chrono::milliseconds(kGenerousMs)),
                  PeerIo::kOk);
        ++answered;
        pollfd p{idle, POLLIN, 0};
        // Waiting up to 20 ms here also paces the busy client: it sends again well within its own
        // 300 ms, and roughly 15 rounds at most fit into the idle one's wait.
        if (poll(&p, 1, 20) == 1) {
            uint8_t byte;
            // Readable could also mean that data has come; a read of 0 bytes is what tells the end
            // of the connection.
            idleClosed = read(idle, &byte, 1) == 0;
        }
    }
    EXPECT_TRUE(idleClosed);
    EXPECT_GT(answered, 1);
    // This must be the latest entry, so the busy connection has not been timed out after it.
    EXPECT_NE(rec.LastLog().find("idle connection closed after 300 ms"), std::string::npos) << rec.LastLog();
    // The busy one is still served.
    const std::string wire = Hex(4) + Hex(0);
    ASSERT_EQ(write(busy, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    uint8_t answer[4];
    EXPECT_EQ(ReadPeerBytes(busy, answer, 4, Clock::now() + std::chrono::milliseconds(kGenerousMs)), PeerIo::kOk);
    close(idle);
    close(busy);
}

// Beyond the connection limit a newcomer takes the place of the connection
// that has waited longest; commands still get through.
TEST(PeerTransport, ConnectionLimitMakesRoomForNewcomers) {
    Recorder rec;
    PeerListenerOptions options;
    options.readTimeoutMs = 600000;
    options.log = rec.Log();
    PeerListener listener("TestClassName", rec.Handler(), options);
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    std::vector<int> fds;
    // Fills the listener exactly to its limit, so the sender's own connection below is the one too
    // many.
    for (size_t i = 0; i < PeerListener::kMaxConnections; ++i) {
        const int fd = RawConnect(listener.SocketPath());
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    uint32_t result = 0;
    std::string error;
    ASSERT_TRUE(SendPeerRecord(listener.SocketPath(), 1, {}, kGenerousMs, &result, &error)) << error;
    EXPECT_EQ(result, 1001u);
    // The first one went for it.
    uint8_t byte;
    // It connected first and has sent nothing, so it has waited longest.
    EXPECT_EQ(ReadPeerBytes(fds[0], &byte, 1, Clock::now() + std::chrono::milliseconds(kGenerousMs)),
              PeerIo::kClosed);
    for (int fd : fds)
        close(fd);
}

// More clients than the limit send their records at once while the handler
// is busy: none loses its record to another; the ones beyond the limit wait
// for room, and every record is answered.
TEST(PeerTransport, ClientsBeyondTheLimitWaitForRoomAndAreAllAnswered) {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::vector<uint32_t> handled;
    PeerListenerOptions options;
    options.readTimeoutMs = 600000;
    PeerListener listener(
        "TestClassName",
        [&](uint32_t dwData, const std::vector<uint8_t>&) {
            std::unique_lock<std::mutex> held(lock);
            handled.push_back(dwData);
            entered = true;
            changed.notify_all();
            // Waiting gives up the lock, so the test thread can read entered and set released
            // meanwhile. As released stays true, later calls pass straight through.
            changed.wait(held, [&] { return released; });
            return 1000 + dwData;
        },
        options);
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    // 60 more than the listener holds at once, so some clients are bound to wait for room.
    const size_t clients = PeerListener::kMaxConnections + 60;
    std::vector<int> fds;
    // An ASSERT in here leaves just the lambda, not the test, which is why each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    auto send = [&](uint32_t dwData) {
        const int fd = RawConnect(listener.SocketPath());
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> record;
        AppendPeerRecord(&record, dwData, reinterpret_cast<const uint8_t*>("cmd"), 3);
        ASSERT_EQ(WritePeerBytes(fd, record.data(), record.size(),
                                 Clock::now() + std::chrono::milliseconds(kGenerousMs)),
                  PeerIo::kOk);
        fds.push_back(fd);
    };
    // The first record holds the listener in its handler while the others
    // connect and send.
    ASSERT_NO_FATAL_FAILURE(send(0));
    {
        std::unique_lock<std::mutex> held(lock);
        // The others start once the handler has really been entered; otherwise the listener might
        // serve some of them before it is held up.
        ASSERT_TRUE(changed.wait_for(held, std::chrono::milliseconds(kGenerousMs), [&] { return entered; }));
    }
    for (uint32_t i = 1; i < clients; ++i)
        ASSERT_NO_FATAL_FAILURE(send(i));
    {
        std::lock_guard<std::mutex> held(lock);
        released = true;
    }
    changed.notify_all();
    for (size_t i = 0; i < fds.size(); ++i) {
        uint8_t answer[kPeerAnswerBytes];
        ASSERT_EQ(ReadPeerBytes(fds[i], answer, sizeof answer, Clock::now() + std::chrono::milliseconds(60000)),
                  PeerIo::kOk)
            << "client " << i;
        // The sockets were stored in the order of sending, so the index is also the dwData: client
        // 5 must read 1005, and a mixed-up answer would show.
        EXPECT_EQ(ParsePeerAnswer(answer), 1000 + i);
    }
    for (int fd : fds)
        close(fd);
    // Protects handled, which the listener's thread fills. The lock is declared after the listener
    // and is therefore released before the listener is destroyed.
    std::lock_guard<std::mutex> held(lock);
    EXPECT_EQ(handled.size(), clients);
}

// Sockets that dead processes left behind go; live ones, a titled one of a
// running process and files that are not sockets stay.
TEST(PeerTransport, StaleSocketsOfDeadProcessesAreRemoved) {
    TempDir dir("lumbrix-peers-stale");
    const std::string folder = dir.Path() + "/peers";
    Recorder rec;
    PeerListenerOptions options;
    // A folder of its own keeps the count of removed sockets exact, whatever lies in the runtime
    // folder.
    options.folder = folder;
    PeerListener live("LiveClass", rec.Handler(), options);
    ASSERT_TRUE(live.IsListening()) << live.Error();
    // The part after "@" is read as a process id. 999999999 lies above the highest id Linux gives
    // out, "7x" is no number, and "DeadClass" has no such part; these are the three that go.
    ASSERT_TRUE(MakeStaleSocket(folder + "/LumbrixClassName@999999999"));
    ASSERT_TRUE(MakeStaleSocket(folder + "/LumbrixClassName@7x"));
    ASSERT_TRUE(MakeStaleSocket(folder + "/DeadClass"));
    // Nobody listens on this socket either, but its title is the id of this running process, and
    // that is enough to keep it.
    const std::string running = folder + "/LumbrixClassName@" + std::to_string(getpid());
    ASSERT_TRUE(MakeStaleSocket(running));
    std::ofstream(folder + "/Plain@1") << "not a socket";

    EXPECT_EQ(PeerListener::RemoveStaleSockets(folder), 3u);
    std::vector<std::string> left;
    for (const PeerSocket& peer : ListPeerSockets(folder))
        left.push_back(peer.windowClass + (peer.titled ? "@" + peer.title : ""));
    // The plain file is missing from the list because just sockets are listed; the check after
    // this shows that it is still there.
    EXPECT_EQ(left, (std::vector<std::string>{"LiveClass", "LumbrixClassName@" + std::to_string(getpid())}));
    EXPECT_EQ(ModeOf(folder + "/Plain@1") & S_IFMT, static_cast<mode_t>(S_IFREG));
    uint32_t result = 0;
    // The live listener must still answer after the clearing.
    EXPECT_TRUE(SendPeerRecord(live.SocketPath(), 1, {}, kGenerousMs, &result));
}
