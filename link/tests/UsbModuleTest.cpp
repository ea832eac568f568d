// The USB transport module: its receive thread, its send under the
// process-wide write lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ACircularBufEx.h"
#include "PeerProcess.h"
#include "ProgramFolder.h"
#include "TempDir.h"
#include "UsbModule.h"

namespace {

// A device whose receive side hands out scripted chunks, then nothing.
class FakeDevice : public UsbDeviceObject {
public:
    void SetTimeout(int ms) override { timeout = ms; }
    int ReadChunk(uint8_t* dest, int capacity) override {
        std::unique_lock<std::mutex> lock(mutex);
        if (next >= chunks.size()) {
            // A real device waits for its time-out here; a short pause keeps
            // the receive thread from taking a whole core of a small machine.
            idleReads.fetch_add(1);
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        const std::string& p = chunks[next++];
        const int n = std::min<int>(capacity, static_cast<int>(p.size()));
        std::copy(p.begin(), p.begin() + n, dest);
        return n;
    }
    bool WriteFrame(const uint8_t* bytes, int length) override {
        std::lock_guard<std::mutex> lock(mutex);
        written.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        return accept;
    }
    std::mutex mutex;
    int timeout = 0;
    std::vector<std::string> chunks;
    size_t next = 0;
    std::atomic<int> idleReads{0};
    std::vector<std::string> written;
    bool accept = true;
};

struct CountingTransfers : UsbTransferSet {
    explicit CountingTransfers(int& released) : released_(released) {}
    void ReleasePending() override { ++released_; }
    int& released_;
};

std::string Drain(ACircularBufEx& ring, size_t want) {
    std::string out;
    unsigned char buf[1024];
    while (out.size() < want) {
        const int n = ring.Read(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return out;
}

TEST(UsbModule, WithoutDevicesItOpensWaitsForItsStopAndRefusesToSend) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(4096, 1));
    USBModule m(nullptr, nullptr);
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    const unsigned char frame[] = {0x55, 1, 2};
    const int length = 3;
    EXPECT_FALSE(m.SendFrame(frame, &length));
    m.Close();
    EXPECT_EQ(m.ExitCode(), 1);
    EXPECT_EQ(m.GetChannelIndex(), 0);
}

TEST(UsbModule, ReceivedChunksReachTheRingAndFramesTheSecondDevice) {
    FakeDevice first;
    FakeDevice second;
    first.chunks = {std::string(512, 'a'), "short chunk"};
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(4096, 1));
    USBModule m(&first, &second);
    int released = 0;
    m.SetTransferSet(new CountingTransfers(released));
    ASSERT_EQ(m.Start(&ring, false, false, "", false, 0, 0), ModuleThread::kOpened);
    EXPECT_EQ(first.timeout, USBModule::kDeviceTimeoutMs);
    EXPECT_EQ(second.timeout, USBModule::kDeviceTimeoutMs);
    // Only the bytes a transfer delivered go on (no padding to 512).
    EXPECT_EQ(Drain(ring, 512 + 11), std::string(512, 'a') + "short chunk");
    const unsigned char frame[] = {0x55, 0x00, 0x03, 0x60, 9};
    const int length = 5;
    EXPECT_TRUE(m.SendFrame(frame, &length));
    second.accept = false;
    EXPECT_FALSE(m.SendFrame(frame, &length)) << "a frame the device did not take";
    m.Close();
    EXPECT_EQ(m.ExitCode(), 0);
    EXPECT_EQ(m.ReceivedBytes(), 523u);
    EXPECT_EQ(released, 1) << "the pending transfers are released at close";
    ASSERT_EQ(second.written.size(), 2u);
    EXPECT_EQ(second.written[0], std::string(reinterpret_cast<const char*>(frame), 5));
}

// Another process takes the write lock of the runtime folder and holds it
// until it is ended.
bool HoldTheWriteLock(PeerProcess& holder) {
    return holder.Start([](PeerReport& report) {
        const std::string path = GetRuntimeFolder() + "/" + UsbWriteMutex::kName;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 3;
        report.Line("holding");
        pause(); // until the parent ends it
        return 0;
    }) && holder.WaitForReport("holding", 10000);
}

// A send whose wait for the write lock runs out must not report success: its
// frame was not written under the lock.
TEST(UsbModule, ASendWhoseWaitRanOutFails) {
    FakeDevice second;
    USBModule m(nullptr, &second);
    m.SetSendMutexWaitMs(20);
    const unsigned char frame[] = {1, 2, 3, 4};
    const int length = 4;
    // Another process holds the lock.
    PeerProcess holder;
    ASSERT_TRUE(HoldTheWriteLock(holder));
    EXPECT_FALSE(m.SendFrame(frame, &length));
    EXPECT_TRUE(second.written.empty()) << "nothing went out without the lock";
    holder.Wait(0); // ends the holder (killed), which frees its lock
    EXPECT_TRUE(m.SendFrame(frame, &length));
    EXPECT_EQ(second.written.size(), 1u);

    // Another thread of this process holds it.
    ASSERT_TRUE(UsbWriteMutex::Lock(kInfinite));
    std::atomic<bool> result{true};
    std::thread t([&] { result = m.SendFrame(frame, &length); });
    t.join();
    EXPECT_FALSE(result.load());
    UsbWriteMutex::Unlock();
    EXPECT_TRUE(m.SendFrame(frame, &length));
}

// The lock file is the one of the runtime folder as it is at each send: a
// process whose folder changed (each test has its own) meets the processes
// of its new folder, not those of the folder it first sent in.
TEST(UsbModule, TheWriteLockFollowsTheRuntimeFolder) {
    ASSERT_TRUE(UsbWriteMutex::Lock(0));
    UsbWriteMutex::Unlock();
    const std::string before = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    TempDir runtime("usbw");
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1), 0);
    PeerProcess holder;
    ASSERT_TRUE(HoldTheWriteLock(holder));
    EXPECT_FALSE(UsbWriteMutex::Lock(20)) << "the holder in the new folder has the lock";
    holder.Wait(0);
    EXPECT_TRUE(UsbWriteMutex::Lock(20));
    UsbWriteMutex::Unlock();
    if (before.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
}

} // namespace
