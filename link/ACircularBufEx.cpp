#include "ACircularBufEx.h"

#include <cstring>
#include <new>

#include "Time.h"

namespace {
// Registers a thread in one of the counters for the scope of a call.
class Registration {
public:
    explicit Registration(std::atomic<long>& count) : count_(count), value_(++count) {}
    ~Registration() { --count_; }
    long Value() const { return value_; }

private:
    std::atomic<long>& count_;
    long value_;
};
} // namespace

ACircularBufEx::ACircularBufEx() = default;

ACircularBufEx::~ACircularBufEx() {
    FreeStorage();
}

void ACircularBufEx::FreeStorage() {
    storage_.reset();
    capacity_ = 0;
    write_ = -1;
    read_ = -1;
    overflow_ = false;
}

bool ACircularBufEx::Init(int capacity, int pollIntervalMs) {
    Reset();
    if (capacity < 2)
        return false;
    storage_.reset(new (std::nothrow) unsigned char[static_cast<size_t>(capacity)]);
    if (!storage_) {
        FreeStorage();
        return false;
    }
    capacity_ = capacity;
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
    return w >= r ? w - r : capacity_ - r + w;
}

bool ACircularBufEx::Write(const unsigned char* src, int length) {
    Registration reg(writers_);
    if (length <= 0)
        return true;
    if (reg.Value() > 1 || closing_.load() != 0)
        return false; // a second writer, or a closed ring: nothing is written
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
        int room = r > w ? r - w - 1 : capacity_ - w - (r == 0 ? 1 : 0);
        const int n = room < length - done ? room : length - done;
        std::memcpy(storage_.get() + w, src + done, static_cast<size_t>(n));
        write_.store((w + n) % capacity_, std::memory_order_release);
        done += n;
        if (done == length)
            return true;
    }
    return false;
}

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
        const int n = avail < maxCount ? avail : maxCount;
        std::memcpy(dest, storage_.get() + r, static_cast<size_t>(n));
        read_.store((r + n) % capacity_, std::memory_order_release);
        return n;
    }
    return 0;
}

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
        const int n = avail < maxCount - copied ? avail : maxCount - copied;
        std::memcpy(dest + copied, storage_.get() + r, static_cast<size_t>(n));
        read_.store((r + n) % capacity_, std::memory_order_release);
        copied += n;
    }
    return copied;
}
