#pragma once
// Two int32 values read and written together without a lock (the process-wide
// version pairs: block version and sub-version, log major and minor).
#include <atomic>
#include <cstdint>
#include <utility>

class AtomicInt32Pair {
public:
    constexpr AtomicInt32Pair(int32_t first, int32_t second) : packed_(Pack(first, second)) {}

    std::pair<int32_t, int32_t> Load() const {
        const uint64_t v = packed_.load(std::memory_order_acquire);
        return {static_cast<int32_t>(static_cast<uint32_t>(v >> 32)),
                static_cast<int32_t>(static_cast<uint32_t>(v))};
    }
    void Store(int32_t first, int32_t second) {
        packed_.store(Pack(first, second), std::memory_order_release);
    }

private:
    static constexpr uint64_t Pack(int32_t first, int32_t second) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) | static_cast<uint32_t>(second);
    }

    std::atomic<uint64_t> packed_;
};
