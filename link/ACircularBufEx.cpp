/*
 * Moves bytes from one writer thread to one reader thread through a fixed array, where each side
 * advances its own index and publishes it with a release store that the other side loads with
 * acquire. A change of receive time is queued as a mark before its bytes become visible, and both
 * sides count stream bytes so that marks can be matched to positions. Init opens the ring, and
 * Reset raises a closing flag that the wait loops poll, then waits for the registered threads
 * before it frees the arrays.
 */
#include "ACircularBufEx.h"

#include <cstring>
#include <new>

#include "Time.h"

namespace {
// Registers a thread in one of the counters for the scope of a call.
class Registration {
public:
    // The value includes this thread, so 1 means it is alone and anything higher means another
    // call was already inside.
    explicit Registration(std::atomic<long>& count) : count_(count), value_(++count) {}
    ~Registration() { --count_; }
    long Value() const { return value_; }

private:
    std::atomic<long>& count_;
    long value_;
};
} // namespace

ACircularBufEx::ACircularBufEx() = default;

// Unlike Reset, this waits for nobody: both threads must have left before destruction.
ACircularBufEx::~ACircularBufEx() {
    FreeStorage();
}

// With both indices at -1 the ring reads as full to a writer and as empty to a reader, and Used()
// gives 0.
void ACircularBufEx::FreeStorage() {
    storage_.reset();
    marks_.reset();
    capacity_ = 0;
    markCapacity_ = 0;
    write_ = -1;
    read_ = -1;
    overflow_ = false;
}

// Reset comes first, so even a call refused for its sizes drops the old contents and leaves the
// ring closed. Two bytes is the minimum because one slot always stays free to tell full from
// empty.
bool ACircularBufEx::Init(int capacity, int pollIntervalMs, int markCapacity) {
    Reset();
    if (capacity < 2 || markCapacity < 1)
        return false;
    storage_.reset(new (std::nothrow) unsigned char[static_cast<size_t>(capacity)]);
    marks_.reset(new (std::nothrow) Mark[static_cast<size_t>(markCapacity)]);
    if (!storage_ || !marks_) {
        FreeStorage();
        return false;
    }
    capacity_ = capacity;
    markCapacity_ = markCapacity;
    markWrite_ = 0;
    markRead_ = 0;
    written_ = consumed_ = 0;
    writerTime_ = readerTime_ = lastReadTime_ = 0;
    pollMs_ = pollIntervalMs > 0 ? pollIntervalMs : 1;
    read_ = 0;
    write_ = 0;
    overflow_ = false;
    readers_ = 0;
    writers_ = 0;
    resetting_ = false;
    closing_ = 0; // opens the ring last
    return true;
}

void ACircularBufEx::Reset() {
    // Only the first of concurrent callers proceeds.
    bool expected = false;
    // The flag stays set until Init succeeds, so later calls return here too. A caller that loses
    // the race returns without waiting for the storage to be freed.
    if (!resetting_.compare_exchange_strong(expected, true))
        return;
    if (closing_.exchange(1) != 0 && !storage_) {
        return; // already closed and empty: nothing to free (stays marked until Init)
    }
    // Closing is visible now: a writer or reader that enters from here on
    // leaves at once. Wait for those already inside.
    while (writers_.load() != 0)
        SleepMs(static_cast<uint32_t>(pollMs_));
    while (readers_.load() != 0)
        SleepMs(static_cast<uint32_t>(pollMs_));
    FreeStorage();
}

bool ACircularBufEx::TakeOverflowFlag() {
    return overflow_.exchange(false);
}

// For the writer's side, since write_ is loaded relaxed. With capacity 8, write_ 7 and read_ 0
// count as full: (7 + 1) % 8 is 0.
bool ACircularBufEx::IsFull() {
    const int w = write_.load(std::memory_order_relaxed);
    if (w == -1)
        return true;
    if ((w + 1) % capacity_ == read_.load(std::memory_order_acquire)) {
        overflow_ = true;
        return true;
    }
    return false;
}

bool ACircularBufEx::IsEmpty() const {
    const int r = read_.load(std::memory_order_relaxed);
    return r == -1 || r == write_.load(std::memory_order_acquire);
}

int ACircularBufEx::Used() const {
    const int r = read_.load(), w = write_.load();
    if (r < 0 || w < 0)
        return 0;
    // Wrapped case: capacity 8, read 6 and write 2 give 8 - 6 + 2 = 4 bytes.
    return w >= r ? w - r : capacity_ - r + w;
}

int ACircularBufEx::PendingMarks() const {
    return static_cast<int>(markWrite_.load() - markRead_.load());
}

bool ACircularBufEx::PushMark(FileTime time) {
    const uint32_t m = markWrite_.load(std::memory_order_relaxed);
    while (m - markRead_.load(std::memory_order_acquire) >= static_cast<uint32_t>(markCapacity_)) {
        // Every slot is taken: wait for the reader like for room for bytes.
        overflow_ = true;
        if (closing_.load() != 0)
            return false;
        SleepMs(static_cast<uint32_t>(pollMs_));
    }
    marks_[m % static_cast<uint32_t>(markCapacity_)] = Mark{written_, time};
    // Published before the bytes it covers (write_ is stored after it).
    markWrite_.store(m + 1, std::memory_order_release);
    writerTime_ = time;
    return true;
}

// With consumed_ at 10, a next mark at 14 and limit 8, the result is 4. Passing a mark also frees
// its slot for the writer, so its time is copied out first.
int ACircularBufEx::SameTimeSpan(int limit, bool passMarks) {
    uint32_t m = markRead_.load(std::memory_order_relaxed);
    const uint32_t end = markWrite_.load(std::memory_order_acquire);
    while (m != end) {
        const Mark& next = marks_[m % static_cast<uint32_t>(markCapacity_)];
        if (next.start > consumed_) {
            const uint64_t before = next.start - consumed_;
            return before < static_cast<uint64_t>(limit) ? static_cast<int>(before) : limit;
        }
        if (!passMarks)
            return 0;
        readerTime_ = next.time;
        markRead_.store(++m, std::memory_order_release);
    }
    return limit;
}

// Blocks until everything is stored. If the ring closes midway the result is false, though earlier
// pieces may already have been stored and read.
bool ACircularBufEx::Write(const unsigned char* src, int length, FileTime receiveTime) {
    Registration reg(writers_);
    if (length <= 0)
        return true;
    if (reg.Value() > 1 || closing_.load() != 0)
        return false; // a second writer, or a closed ring: nothing is written
    if (!storage_ || (receiveTime != writerTime_ && !PushMark(receiveTime)))
        return false;
    int done = 0;
    while (closing_.load() == 0) {
        if (!storage_)
            return false;
        if (IsFull()) {
            SleepMs(static_cast<uint32_t>(pollMs_));
            continue;
        }
        const int w = write_.load(std::memory_order_relaxed);
        const int r = read_.load(std::memory_order_acquire);
        // Contiguous room only, with one slot kept free. For capacity 8 and write 5: read 2 gives
        // 3 bytes up to the end, read 0 gives 2, as filling slot 7 would make the indices equal.
        int room = r > w ? r - w - 1 : capacity_ - w - (r == 0 ? 1 : 0);
        const int n = room < length - done ? room : length - done;
        std::memcpy(storage_.get() + w, src + done, static_cast<size_t>(n));
        written_ += static_cast<uint64_t>(n);
        write_.store((w + n) % capacity_, std::memory_order_release);
        done += n;
        if (done == length)
            return true;
    }
    return false;
}

// Waits for at least one byte, so 0 means a closed ring, a second reader or a maxCount below 1.
// One call stops at the array's end: capacity 8, read 6 and write 2 yield 2 bytes, and the other 2
// need another call.
int ACircularBufEx::Read(unsigned char* dest, int maxCount) {
    Registration reg(readers_);
    if (maxCount <= 0 || reg.Value() > 1)
        return 0;
    while (closing_.load() == 0) {
        if (!storage_)
            return 0;
        const int r = read_.load(std::memory_order_relaxed);
        const int w = write_.load(std::memory_order_acquire);
        if (r == w) {
            SleepMs(static_cast<uint32_t>(pollMs_));
            continue;
        }
        const int avail = w > r ? w - r : capacity_ - r;
        const int n = SameTimeSpan(avail < maxCount ? avail : maxCount, true);
        std::memcpy(dest, storage_.get() + r, static_cast<size_t>(n));
        consumed_ += static_cast<uint64_t>(n);
        // Stored after the copy, because the writer may overwrite these slots as soon as it sees
        // the new index.
        read_.store((r + n) % capacity_, std::memory_order_release);
        lastReadTime_ = readerTime_;
        return n;
    }
    return 0;
}

// Never waits for data, and loops so that one call can continue past the array's end.
int ACircularBufEx::ReadSome(unsigned char* dest, int maxCount) {
    Registration reg(readers_);
    if (maxCount < 1 || reg.Value() > 1)
        return 0;
    int copied = 0;
    while (copied < maxCount && closing_.load() == 0 && storage_) {
        const int r = read_.load(std::memory_order_relaxed);
        const int w = write_.load(std::memory_order_acquire);
        if (r == w)
            break;
        const int avail = w > r ? w - r : capacity_ - r;
        // Only the first span may pass a mark: one read, one time.
        const int n = SameTimeSpan(avail < maxCount - copied ? avail : maxCount - copied, copied == 0);
        if (n == 0)
            break; // the bytes from here on have another time: the next read
        std::memcpy(dest + copied, storage_.get() + r, static_cast<size_t>(n));
        consumed_ += static_cast<uint64_t>(n);
        read_.store((r + n) % capacity_, std::memory_order_release);
        copied += n;
    }
    // An empty result keeps the time of the previous read.
    if (copied > 0)
        lastReadTime_ = readerTime_;
    return copied;
}
