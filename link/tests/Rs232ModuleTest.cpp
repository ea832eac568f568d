#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include "AEvent.h"
#include "ByteStream.h"
#include "ClockedModule.h"
#include "DumpFileBuf.h"
#include "EngineConfig.h"
#include "ProgramFolder.h"
#include "RecordTime.h"
#include "Rs232Module.h"
#include "SerialPorts.h"
#include "TempDir.h"

namespace {
// Bound of every wait for something the module does on its own thread: far
// beyond what a loaded machine needs, so only a fault ends a wait by time.
constexpr int kWaitBoundMs = 20000;

// A pseudo-terminal pair: the module opens the slave as its port, the test
// plays the target on the master.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        grantpt(master_);
        unlockpt(master_);
        port_ = DeviceToComPort(ptsname(master_));
        termios t{};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    ~Pty() {
        if (master_ >= 0)
            close(master_);
    }
    int Port() const { return port_; }
    // Reads and drops what the module sent so far (plays a target that reads).
    void Discard() {
        char buf[4096];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && read(master_, buf, sizeof buf) > 0) {
        }
    }
    void CloseMaster() {
        close(master_);
        master_ = -1;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    // The next count bytes the module sent; fewer only when they do not
    // arrive within the generous bound (a fault, not a slow machine).
    std::string Receive(size_t count) { return ReadFor(count, kWaitBoundMs); }
    // Whatever the module sends within ms (for checks that it sends nothing).
    std::string ReceiveWithin(int ms) { return ReadFor(SIZE_MAX, ms); }

private:
    std::string ReadFor(size_t count, int ms) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{master_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[256];
            const ssize_t n = read(master_, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    int master_ = -1;
    int port_ = -1;
};

// Polls done() until it holds (true) or the generous bound passed (false).
template <typename Done> bool WaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        SleepMs(1);
    }
}

std::string DrainRing(ACircularBufEx& ring, size_t expect) {
    std::string out;
    unsigned char buf[4096];
    WaitUntil([&] {
        const int n = ring.ReadSome(buf, sizeof buf);
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        return out.size() >= expect;
    });
    return out;
}
} // namespace

TEST(Rs232Module, MissingPortFailsWithoutAThread) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1024, 1));
    Rs232Module m(1999, 115200); // /dev/ttyUSB999
    EXPECT_EQ(m.Start(&ring, false, false, "", false, 1, 0), ModuleThread::kFailed);
    EXPECT_FALSE(m.IsStarted());
    EXPECT_FALSE(m.IsOpen());
    Pty pty;
    Rs232Module odd(pty.Port(), 12345); // a rate no port takes
    EXPECT_EQ(odd.Open(false, 0), ModuleThread::kFailed);
    EXPECT_FALSE(odd.IsStarted());
    Rs232Module again(pty.Port(), 115200);
    EXPECT_EQ(again.Open(false, 0), ModuleThread::kOpened) << "a failed open leaves the port free";
}

TEST(Rs232Module, FlowControlSendsXonAtOpenAndBytesReachTheRing) {
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 16, 1));
    Rs232Module m(pty.Port(), 921600);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 1, 0), ModuleThread::kOpened);
    EXPECT_EQ(pty.Receive(1), "\x11") << "one XON is the first thing sent";
    pty.Send("hello target");
    EXPECT_EQ(DrainRing(ring, 12), "hello target");
    EXPECT_EQ(m.ReceivedBytes(), 12u);
    const unsigned char frame[] = {0xA5, 1, 2, 3};
    const int len = 4, zero = 0;
    EXPECT_TRUE(m.SendFrame(frame, &zero));
    EXPECT_TRUE(m.SendFrame(frame, &len));
    EXPECT_EQ(pty.Receive(4), std::string("\xA5\x01\x02\x03", 4));
    m.Close();
    EXPECT_FALSE(m.IsStarted());
}

TEST(Rs232Module, NoFlowControlSendsNothingAtOpen) {
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1024, 1));
    Rs232Module m(pty.Port(), 115200);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    EXPECT_EQ(pty.ReceiveWithin(100), "");
    m.ResumeIfStalled();
    m.ResumeIfStalled();
    EXPECT_EQ(pty.ReceiveWithin(100), "") << "mode 0 never resumes";
}

TEST(Rs232Module, ResumeIfStalledSendsXonOnlyWhileNothingArrives) {
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1));
    Rs232Module m(pty.Port(), 115200);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 1, 0), ModuleThread::kOpened);
    ASSERT_EQ(pty.Receive(1), "\x11");
    pty.Send("abc");
    ASSERT_EQ(DrainRing(ring, 3), "abc");
    m.ResumeIfStalled(); // data flowed since the last check: only noted
    EXPECT_EQ(pty.ReceiveWithin(100), "");
    m.ResumeIfStalled();
    EXPECT_EQ(pty.Receive(1), "\x11");
    m.ResumeIfStalled();
    EXPECT_EQ(pty.Receive(1), "\x11");
    // A full ring is back-pressure of our own: no XON then.
    pty.Send(std::string(63, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return ring.Used() == 63; }));
    m.ResumeIfStalled();
    m.ResumeIfStalled();
    EXPECT_EQ(pty.ReceiveWithin(100), "");
}

// The reader sleeps in one wait on the port and on its stop: a stream
// written as fast as the pseudo-terminal takes it arrives whole and in order,
// and a Stop while nothing comes ends the reader at once (were the stop not
// in the wait, the reader would sleep on: the bound ends the test, a byte
// then lets the reader go).
TEST(Rs232Module, ReadsAStreamWholeAndStopWakesTheWaitingReader) {
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 21, 1));
    Rs232Module m(pty.Port(), 921600);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    std::string stream(1 << 20, '\0');
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>((i * 131) ^ (i >> 9));
    std::thread target([&] { pty.Send(stream); });
    const std::string got = DrainRing(ring, stream.size());
    target.join();
    EXPECT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream) << "no byte lost, none out of order";
    EXPECT_EQ(m.ReceivedBytes(), stream.size());

    auto closed = std::async(std::launch::async, [&] { m.Close(); });
    const bool woke = closed.wait_for(std::chrono::milliseconds(kWaitBoundMs)) == std::future_status::ready;
    EXPECT_TRUE(woke) << "Stop did not wake the reader";
    if (!woke)
        pty.Send("x");
    closed.wait();
    EXPECT_FALSE(m.IsStarted());
}

// The far end hangs up (a pseudo-terminal whose other side closes, a
// USB-serial adapter pulled out): what arrived before stays, nothing else
// arrives, a send fails after its retries and the module still closes.
TEST(Rs232Module, HangUpOfTheFarEnd) {
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1024, 1));
    Rs232Module m(pty.Port(), 115200);
    m.SetRetryDelayMs(1);
    m.SetWriteTimeoutMs(20);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    pty.Send("last words");
    ASSERT_TRUE(WaitUntil([&] { return m.ReceivedBytes() == 10; }));
    pty.CloseMaster();
    EXPECT_EQ(DrainRing(ring, 10), "last words");
    const unsigned char b[3] = {1, 2, 3};
    const int len = 3;
    EXPECT_FALSE(m.SendFrame(b, &len));
    m.Close();
    EXPECT_FALSE(m.IsStarted());
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.ReceivedBytes(), 10u);
    EXPECT_EQ(ring.Used(), 0);
    EXPECT_FALSE(m.SendFrame(b, &len)) << "no port";
}

// A handle the caller opened blocking: a target that takes nothing (here it
// never reads; a real one after XOFF) must not hold a send beyond its
// retries, or the port lock, the channel's Send and its Stop with it.
TEST(Rs232Module, AdoptedBlockingHandleKeepsTheWriteTimeOut) {
    Pty pty;
    const int fd = open(ComPortToDevice(pty.Port()).c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1024, 1));
    Rs232Module m(fd, 115200);
    m.SetRetryDelayMs(1);
    m.SetWriteTimeoutMs(20);
    ASSERT_EQ(m.Start(&ring, false, false, "", true, 0, 0), ModuleThread::kOpened);
    const std::vector<unsigned char> frame(4 << 20, 0x5A); // far more than the terminal buffers
    const int len = static_cast<int>(frame.size());
    AEvent returned(AEvent::ManualReset);
    bool sent = true;
    std::thread sender([&] {
        sent = m.SendFrame(frame.data(), &len);
        returned.Set();
    });
    const bool inTime = returned.Wait(kWaitBoundMs);
    // Without the time-out the send only ends once the target reads it all.
    while (!returned.Wait(1))
        pty.Discard();
    sender.join();
    EXPECT_TRUE(inTime) << "the send waited for the target beyond its time-outs";
    EXPECT_FALSE(sent);
    m.Close();
}

TEST(ModuleThread, DumpLayoutByteForByteAndReplayTimes) {
    TempDir dir;
    const std::string path = dir.File("capture.dmp");
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1024, 1));
    ClockedModule m;
    ASSERT_EQ(m.Start(&ring, false, true, path, false, 2, 0), ModuleThread::kOpened);
    m.Chunk("abc", 1000);
    m.Chunk("de", 1000); // same time: no new entry
    m.Chunk("fgh", 2000);
    EXPECT_EQ(ring.Used(), 0) << "a dump keeps the bytes unless forwarding is on";
    m.SetForwardWhileDumping(true);
    m.Chunk("i", 3000);
    EXPECT_EQ(ring.Used(), 1);
    ASSERT_TRUE(m.CloseDump());

    std::vector<uint8_t> expect;
    ByteWriter w(&expect);
    w.U32(21);
    w.U64(13 + 9);
    w.U8(2);
    w.Bytes("abcdefghi");
    w.Bytes("NEWT");
    w.U32(3);
    w.U64(14);
    w.U64(1000);
    w.U64(19);
    w.U64(2000);
    w.U64(22);
    w.U64(3000);
    EXPECT_EQ(ReadWholeFile(path), std::string(expect.begin(), expect.end()));

    DumpFileBuf replay;
    uint8_t mode = 0;
    ASSERT_TRUE(replay.Open(path, &mode, 0));
    std::string bytes;
    std::vector<FileTime> times;
    unsigned char buf[64];
    while (!replay.IsEof()) {
        const int n = replay.ReadSome(buf, sizeof buf);
        bytes.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        times.insert(times.end(), static_cast<size_t>(n), RecordTimeOverride.load());
    }
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(bytes, "abcdefghi");
    EXPECT_EQ(times, (std::vector<FileTime>{1000, 1000, 1000, 1000, 1000, 2000, 2000, 2000, 3000}));
}

TEST(ModuleThread, UnclosedDumpKeepsAllOnesAndRelayDumpsAreRaw) {
    TempDir dir;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1));
    {
        ClockedModule m;
        ASSERT_EQ(m.Start(&ring, false, true, dir.File("open.dmp"), false, 1, 0), ModuleThread::kOpened);
        m.Chunk("xy", 5);
        ASSERT_EQ(std::fflush(nullptr), 0);
        const std::string head = ReadWholeFile(dir.File("open.dmp"));
        ASSERT_GE(head.size(), 13u);
        EXPECT_EQ(head.substr(4, 8), std::string(8, '\xFF'));
        ASSERT_TRUE(m.CloseDump());
    }
    ClockedModule relay;
    ASSERT_EQ(relay.Start(&ring, false, true, dir.File("relay.dmp"), false, 1, kConnectionTypeMailrun),
              ModuleThread::kOpened);
    relay.Chunk("rec1", 1);
    relay.Chunk("rec2", 2);
    ASSERT_TRUE(relay.CloseDump());
    EXPECT_EQ(ReadWholeFile(dir.File("relay.dmp")), "rec1rec2");
    ClockedModule bad;
    EXPECT_EQ(bad.Start(&ring, false, true, "/nonexistent-folder/x.dmp", false, 1, 0), ModuleThread::kFailed);
    EXPECT_EQ(bad.Start(nullptr, false, false, "", false, 1, 0), ModuleThread::kFailed);
}

TEST(Rs232Module, SerialDumpOverAPseudoTerminal) {
    TempDir dir;
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1024, 1));
    Rs232Module m(pty.Port(), 115200);
    ASSERT_EQ(m.Start(&ring, true, true, dir.File("s.dmp"), false, 0, 0), ModuleThread::kOpened);
    pty.Send("serial bytes");
    EXPECT_EQ(DrainRing(ring, 12), "serial bytes");
    m.CloseAndEndDump();
    const std::string file = ReadWholeFile(dir.File("s.dmp"));
    ASSERT_GE(file.size(), 13u + 12 + 8);
    const uint64_t p = LoadLe64(reinterpret_cast<const uint8_t*>(file.data()) + 4);
    EXPECT_EQ(p, 13u + 12);
    EXPECT_EQ(file.substr(13, 12), "serial bytes");
    EXPECT_EQ(file.substr(p, 4), "NEWT");
    const uint32_t n = LoadLe32(reinterpret_cast<const uint8_t*>(file.data()) + p + 4);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(LoadLe64(reinterpret_cast<const uint8_t*>(file.data()) + p + 8), 14u)
        << "first chunk at 13, plus 1";
    EXPECT_EQ(file.size(), p + 8 + 16 * n);
}

TEST(Rs232Module, BenchmarkFileReplacesThePort) {
    TempDir dir;
    SetProgramFolder(dir.Path());
    const std::string bench = dir.File("bench.dmp"), log = dir.File("diag.log");
    ASSERT_TRUE(WriteWholeFile(bench, std::string(200000, 'b')));
    ASSERT_TRUE(WriteWholeFile(dir.File("config.ini"), "[LUMBRIX_TRACE]\nBENCHMARK_DMP=" + bench +
                                                           "\nLOGFILE_0=" + log + "\nCT_INFO=0\n"));
    // The process-wide configuration reads the file now and forgets the
    // benchmark file again when the test ends (later modules use their port).
    struct Reloaded {
        Reloaded() { EngineConfig::Global().Load(); }
        ~Reloaded() {
            ResetProgramFolder();
            EngineConfig::Global().Load();
        }
    } reloaded;
    EngineConfig::Global().Log().Open();
    Pty pty;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 20, 1));
    Rs232Module m(pty.Port(), 115200);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    EXPECT_EQ(DrainRing(ring, 200000).size(), 200000u);
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(log).find("Rate") != std::string::npos; }));
    m.Close();
    EngineConfig::Global().Log().Close();
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("MAX_SPEED_BENCHMARK_File: " + bench + "\n"), std::string::npos);
    EXPECT_NE(text.find("MAX_SPEED_BENCHMARK_Bytes: 200000\n"), std::string::npos);
    EXPECT_NE(text.find("MAX_SPEED_BENCHMARK_Seconds: "), std::string::npos);
    EXPECT_NE(text.find("MAX_SPEED_BENCHMARK_Rate: "), std::string::npos);
}
