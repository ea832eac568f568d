// The reader's answers when memory runs out: this test program's operator new
// fails the first allocation of one chosen size when armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "DebugOutput.h"

#include "RazeTestSupport.h"

namespace {
std::atomic<size_t> g_failSize{0};
} // namespace

void* operator new(size_t size) {
    size_t armed = g_failSize.load(std::memory_order_relaxed);
    if (armed != 0 && size == armed && g_failSize.compare_exchange_strong(armed, 0))
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void* operator new[](size_t size) {
    return operator new(size);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

using namespace raze_test;
using B = RazeFileBuilder;

class RazeMemoryTest : public RazeTest {
protected:
    void TearDown() override {
        g_failSize = 0;
        RazeTest::TearDown();
    }
};

TEST_F(RazeMemoryTest, RecordBuffersThatCannotBeHad) {
    B b;
    b.Flags(B::kOldClock).JobSize(12).Item(259, 4244);
    b.Record(B::Task("IDLE"), 10, 1, std::vector<uint32_t>(1061, 1));
    g_failSize = 4244;
    EXPECT_FALSE(Read(b.Version1()));
    EXPECT_EQ(error, "Failed to allocate extrainfo buffer. size: 4244");
    EXPECT_TRUE(list.infoItems.empty());
}

TEST_F(RazeMemoryTest, OutOfMemoryWhileReading) {
    // 300 two-ratio items: records of 3600 bytes give samples of 600 values
    // (2400 bytes), an allocation size nothing else of the read makes.
    B b;
    b.Flags(B::kOldClock).JobSize(12);
    for (int i = 0; i < 300; ++i)
        b.Item(260, 12);
    const std::vector<uint32_t> extra(900, 4);
    b.Record(B::Task("IDLE"), 10, 1, extra).Record(B::Task("A"), 30, 1, extra).Record(B::Task("B"), 50, 1, extra);
    g_failSize = 2400;
    EXPECT_FALSE(Read(b.Version1()));
    EXPECT_EQ(error, "Out of memory. Please split RAZE file first.");
    // The read stopped in the second record: what came before stays.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 1, 21}}));
}

TEST_F(RazeMemoryTest, ReservationThatCannotBeHadOnlyGoesToTheDebugger) {
    // 101 records of 12 bytes: the timeline is reserved for 101 jobs.
    constexpr int kRecords = 101;
    B b;
    b.Flags(B::kOldClock).JobSize(12);
    for (int i = 0; i < kRecords; ++i)
        b.Record(B::Task(i % 2 ? "B" : "A"), 10 + 10 * static_cast<uint32_t>(i), 1);
    const std::string path = dir.File("reserve.bin");
    ASSERT_TRUE(WriteWholeFile(path, b.Version1()));
    std::vector<std::string> debug;
    SetDebugOutputSink([&](std::string_view text) { debug.emplace_back(text); });
    g_failSize = kRecords * sizeof(McuJob);
    const bool ok = list.ReadFile(path, error);
    SetDebugOutputSink({});
    EXPECT_TRUE(ok);
    EXPECT_EQ(error, "");
    EXPECT_EQ(debug, (std::vector<std::string>{"out of memory"}));
    EXPECT_EQ(g_failSize.load(), 0u); // the armed allocation was the reservation's
    ASSERT_EQ(list.size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(list.back().name, "A");
}
