#pragma once
// Small helpers shared by the document's table blocks and record copies: the
// pace of a progress bar (StepCounter) and the chunked read of a block's
// fixed-size entries (ReadTableEntries).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>

// Runs a step function once after every interval + 1 items (after items
// interval + 1, 2 x (interval + 1) ...). A null or empty function is never
// called; the function must outlive the counter.
class StepCounter {
public:
    StepCounter(const std::function<void()>* step, int64_t interval)
        : step_(step && *step ? step : nullptr), interval_(interval < 0 ? 0 : interval) {}

    // One item done.
    void Tick() {
        if (!step_)
            return;
        if (count_ == interval_) {
            count_ = 0;
            (*step_)();
        } else {
            ++count_;
        }
    }

private:
    const std::function<void()>* step_;
    int64_t interval_;
    int64_t count_ = 0;
};

// Reads n entries of entrySize bytes (at most 8) at f's position in chunks
// and hands each to take(bytes). False at a short read; the whole entries
// read before it have been handed over. Nothing is allocated from n: a
// hostile count only ends at the end of the file.
template <class Take> bool ReadTableEntries(FILE* f, uint32_t n, size_t entrySize, Take take) {
    constexpr int64_t kChunk = 1024;
    uint8_t buffer[8 * kChunk];
    for (int64_t done = 0; done < n;) {
        const int64_t k = std::min(int64_t{n} - done, kChunk);
        const size_t got = std::fread(buffer, entrySize, static_cast<size_t>(k), f);
        for (size_t j = 0; j < got; ++j)
            take(buffer + entrySize * j);
        if (got != static_cast<size_t>(k))
            return false;
        done += k;
    }
    return true;
}
