#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ACircularBufEx.h"

namespace {
std::vector<unsigned char> Seq(int n, int start = 0) {
    std::vector<unsigned char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<unsigned char>(start + i);
    return v;
}
} // namespace

TEST(ACircularBufEx, ClosedRingRefusesEverything) {
    ACircularBufEx ring;
    unsigned char b[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ring.Write(b, 4)) << "before Init";
    EXPECT_EQ(ring.ReadSome(b, 4), 0);
    EXPECT_EQ(ring.Read(b, 4), 0);
    EXPECT_TRUE(ring.IsFull());
    EXPECT_TRUE(ring.IsEmpty());
    ASSERT_TRUE(ring.Init(16, 1));
    EXPECT_TRUE(ring.Write(b, 4));
    ring.Reset();
    EXPECT_FALSE(ring.Write(b, 4)) << "after Reset";
    EXPECT_EQ(ring.ReadSome(b, 4), 0);
    EXPECT_EQ(ring.Capacity(), 0);
    ASSERT_TRUE(ring.Init(16, 1)) << "a reset ring opens again";
    EXPECT_TRUE(ring.IsEmpty());
}

// A table of fill states: bytes written, then bytes read, and what the ring reports.
TEST(ACircularBufEx, FullAndEmptyRules) {
    struct Case {
        int write, read;
        bool full, empty;
        int used;
    } cases[] = {
        {0, 0, false, true, 0}, {1, 0, false, false, 1}, {7, 0, true, false, 7},
        {7, 7, false, true, 0}, {7, 3, false, false, 4}, {5, 5, false, true, 0},
    };
    for (const auto& c : cases) {
        ACircularBufEx ring;
        ASSERT_TRUE(ring.Init(8, 1));
        auto data = Seq(c.write);
        if (c.write) {
            ASSERT_TRUE(ring.Write(data.data(), c.write));
        }
        std::vector<unsigned char> out(8);
        if (c.read) {
            ASSERT_EQ(ring.ReadSome(out.data(), c.read), c.read);
        }
        EXPECT_EQ(ring.IsFull(), c.full) << c.write << "/" << c.read;
        EXPECT_EQ(ring.IsEmpty(), c.empty) << c.write << "/" << c.read;
        EXPECT_EQ(ring.Used(), c.used);
    }
}

TEST(ACircularBufEx, EighthByteBlocksUntilReaderTakesOne) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(8, 1));
    auto data = Seq(8);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_TRUE(ring.Write(data.data(), 8));
        done = true;
    });
    while (!ring.TakeOverflowFlag())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done.load());
    unsigned char out[8];
    ASSERT_EQ(ring.ReadSome(out, 1), 1);
    writer.join();
    EXPECT_TRUE(done.load());
    ASSERT_EQ(ring.ReadSome(out + 1, 7), 7);
    EXPECT_EQ(std::memcmp(out, data.data(), 8), 0) << "no byte dropped";
}

TEST(ACircularBufEx, OverflowFlagIsTakenOnce) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(8, 1));
    auto data = Seq(7);
    ASSERT_TRUE(ring.Write(data.data(), 7));
    EXPECT_FALSE(ring.TakeOverflowFlag()) << "filling up is no overflow";
    EXPECT_TRUE(ring.IsFull());
    EXPECT_TRUE(ring.TakeOverflowFlag());
    EXPECT_FALSE(ring.TakeOverflowFlag());
}

TEST(ACircularBufEx, ZeroLengthWriteIsANoOp) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(8, 1));
    unsigned char b = 0;
    EXPECT_TRUE(ring.Write(&b, 0));
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.ReadSome(&b, 0), 0);
    EXPECT_EQ(ring.Read(&b, -1), 0);
}

TEST(ACircularBufEx, WrappedDataReadSomeInOrderReadStopsAtTheEnd) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(8, 1));
    auto first = Seq(6);
    unsigned char out[8];
    ASSERT_TRUE(ring.Write(first.data(), 6));
    ASSERT_EQ(ring.ReadSome(out, 6), 6); // both indexes at 6
    auto second = Seq(5, 100);           // occupies 6,7,0,1,2
    ASSERT_TRUE(ring.Write(second.data(), 5));
    ASSERT_EQ(ring.ReadSome(out, 8), 5);
    EXPECT_EQ(std::memcmp(out, second.data(), 5), 0);

    ASSERT_TRUE(ring.Write(second.data(), 5)); // indexes at 3 -> 3,4,5,6,7
    ASSERT_EQ(ring.ReadSome(out, 2), 2);
    auto third = Seq(3, 200); // 0,1,2 after the end
    ASSERT_TRUE(ring.Write(third.data(), 3));
    EXPECT_EQ(ring.Read(out, 8), 3) << "blocking read returns the part up to the end of storage";
    EXPECT_EQ(std::memcmp(out, second.data() + 2, 3), 0);
    EXPECT_EQ(ring.Read(out, 8), 3);
    EXPECT_EQ(std::memcmp(out, third.data(), 3), 0);
}

TEST(ACircularBufEx, SecondWriterIsRefused) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(4, 1));
    auto data = Seq(8);
    std::thread writer([&] { EXPECT_FALSE(ring.Write(data.data(), 8)); }); // blocks on the full ring
    while (!ring.TakeOverflowFlag())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unsigned char b = 0x55;
    EXPECT_FALSE(ring.Write(&b, 1)) << "a second writer must not be told its bytes were stored";
    ring.Reset(); // releases the first writer; a Reset is no second writer
    writer.join();
}

TEST(ACircularBufEx, ResetWhileWriterBlockedFreesOnlyAfterItLeft) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(8, 5));
    auto data = Seq(20);
    std::atomic<int> result{-1};
    std::thread writer([&] { result = ring.Write(data.data(), 20) ? 1 : 0; });
    while (!ring.TakeOverflowFlag())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ring.Reset();
    writer.join();
    EXPECT_EQ(result.load(), 0) << "the writer sees the ring closing and fails";
    EXPECT_EQ(ring.Capacity(), 0);
}

TEST(ACircularBufEx, ResetWakesABlockedReader) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(8, 2));
    std::atomic<int> got{-1};
    std::thread reader([&] {
        unsigned char out[4];
        got = ring.Read(out, 4);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ring.Reset();
    reader.join();
    EXPECT_EQ(got.load(), 0);
}

TEST(ACircularBufEx, MovesManyMegabytesBetweenThreadsIntact) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(4 * 1024 * 1024, 10));
    constexpr size_t kTotal = 32ull * 1024 * 1024; // eight times round the ring
    constexpr int kChunk = 64 * 1024;
    uint64_t sent = 0, received = 0;
    std::thread writer([&] {
        std::vector<unsigned char> chunk(kChunk);
        uint32_t x = 12345;
        for (size_t done = 0; done < kTotal; done += kChunk) {
            for (auto& c : chunk) {
                x = x * 1103515245u + 12345u;
                c = static_cast<unsigned char>(x >> 24);
                sent = sent * 31 + c;
            }
            ASSERT_TRUE(ring.Write(chunk.data(), kChunk));
        }
    });
    std::vector<unsigned char> buf(256 * 1024);
    size_t total = 0;
    while (total < kTotal) {
        int n = ring.ReadSome(buf.data(), static_cast<int>(buf.size()));
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (int i = 0; i < n; ++i)
            received = received * 31 + buf[static_cast<size_t>(i)];
        total += static_cast<size_t>(n);
    }
    writer.join();
    EXPECT_EQ(total, kTotal);
    EXPECT_EQ(received, sent);
}

// --- receive times ---

namespace {
// Bytes read with the time the ring gave each of them.
struct TimedBytes {
    std::vector<unsigned char> bytes;
    std::vector<FileTime> times;
    std::vector<int> reads; // sizes of the reads
};

// Reads until the ring is empty, at most `most` bytes a read.
void DrainTimed(ACircularBufEx& ring, int most, TimedBytes& out) {
    std::vector<unsigned char> buf(static_cast<size_t>(most));
    for (;;) {
        const int n = ring.ReadSome(buf.data(), most);
        if (n == 0)
            return;
        out.bytes.insert(out.bytes.end(), buf.begin(), buf.begin() + n);
        out.times.insert(out.times.end(), static_cast<size_t>(n), ring.LastReadTime());
        out.reads.push_back(n);
    }
}
} // namespace

// A read stops where bytes of another receive time start; chunks of one
// time need no mark of their own and are read together.
TEST(ACircularBufEx, ReadsNeverMixTwoReceiveTimes) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1));
    const auto data = Seq(10);
    ASSERT_TRUE(ring.Write(data.data(), 3, 100));
    ASSERT_TRUE(ring.Write(data.data() + 3, 2, 100));
    ASSERT_TRUE(ring.Write(data.data() + 5, 4, 200));
    ASSERT_TRUE(ring.Write(data.data() + 9, 1, 300));
    EXPECT_EQ(ring.PendingMarks(), 3) << "one mark per change of time";
    TimedBytes got;
    DrainTimed(ring, 64, got);
    EXPECT_EQ(got.reads, (std::vector<int>{5, 4, 1}));
    EXPECT_EQ(got.bytes, data);
    EXPECT_EQ(got.times, (std::vector<FileTime>{100, 100, 100, 100, 100, 200, 200, 200, 200, 300}));
    EXPECT_EQ(ring.PendingMarks(), 0);

    // The blocking read keeps to the same rule; bytes without a time get 0.
    ASSERT_TRUE(ring.Write(data.data(), 2, 400));
    ASSERT_TRUE(ring.Write(data.data(), 3));
    unsigned char out[16];
    EXPECT_EQ(ring.Read(out, 16), 2);
    EXPECT_EQ(ring.LastReadTime(), 400u);
    EXPECT_EQ(ring.Read(out, 16), 3);
    EXPECT_EQ(ring.LastReadTime(), 0u);
}

// Byte positions and mark slots both wrap many times (a ring of 8 bytes and 3
// marks); every byte keeps the time it was written with, whatever the sizes
// of the writes and the reads.
TEST(ACircularBufEx, ReceiveTimesSurviveTheWrapAround) {
    for (int most : {1, 2, 3, 7}) {
        ACircularBufEx ring;
        ASSERT_TRUE(ring.Init(8, 1, 3));
        std::vector<unsigned char> expectedBytes;
        std::vector<FileTime> expectedTimes;
        TimedBytes got;
        unsigned seed = 7;
        for (int chunk = 0; chunk < 300; ++chunk) {
            seed = seed * 1103515245u + 12345u;
            const int n = 1 + static_cast<int>(seed >> 16) % 3;
            // Every second chunk keeps the time of the one before it.
            const FileTime t = 1000 + static_cast<FileTime>(chunk / 2);
            const auto bytes = Seq(n, chunk);
            // Room for the chunk and for a mark: the writer never waits here.
            if (ring.Used() + n > 7 || ring.PendingMarks() == 3)
                DrainTimed(ring, most, got);
            ASSERT_TRUE(ring.Write(bytes.data(), n, t));
            expectedBytes.insert(expectedBytes.end(), bytes.begin(), bytes.end());
            expectedTimes.insert(expectedTimes.end(), static_cast<size_t>(n), t);
        }
        DrainTimed(ring, most, got);
        EXPECT_EQ(got.bytes, expectedBytes) << most;
        EXPECT_EQ(got.times, expectedTimes) << most;
    }
}

// With every mark slot taken the writer of a new time waits (and raises the
// overflow flag, as for a full byte ring) until the reader passes a mark;
// then every byte still has its own time, nothing is merged or dropped.
TEST(ACircularBufEx, FullMarkRingHoldsTheWriterUntilAMarkIsPassed) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1, 2));
    const unsigned char a = 'a', b = 'b', c = 'c';
    ASSERT_TRUE(ring.Write(&a, 1, 10));
    ASSERT_TRUE(ring.Write(&b, 1, 20));
    ASSERT_TRUE(ring.Write(&b, 1, 20)) << "the same time needs no slot";
    EXPECT_EQ(ring.PendingMarks(), 2);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_TRUE(ring.Write(&c, 1, 30));
        done = true;
    });
    while (!ring.TakeOverflowFlag())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(ring.Used(), 3) << "the waiting chunk is not stored yet";
    unsigned char out[8];
    ASSERT_EQ(ring.ReadSome(out, 8), 1);
    EXPECT_EQ(ring.LastReadTime(), 10u);
    writer.join();
    EXPECT_TRUE(done.load());
    ASSERT_EQ(ring.ReadSome(out, 8), 2);
    EXPECT_EQ(ring.LastReadTime(), 20u);
    ASSERT_EQ(ring.ReadSome(out, 8), 1);
    EXPECT_EQ(out[0], 'c');
    EXPECT_EQ(ring.LastReadTime(), 30u);
}

// A writer waiting for a mark slot leaves when the ring is reset.
TEST(ACircularBufEx, ResetReleasesAWriterWaitingForAMarkSlot) {
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1, 1));
    const unsigned char a = 'a';
    ASSERT_TRUE(ring.Write(&a, 1, 10));
    std::atomic<bool> result{true};
    std::thread writer([&] { result = ring.Write(&a, 1, 20); });
    while (!ring.TakeOverflowFlag())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ring.Reset();
    writer.join();
    EXPECT_FALSE(result.load());
}
