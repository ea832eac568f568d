#pragma once
// A register engine for tests: reads answer from a map of words; a read of
// an address outside it blocks until AbortRead, as the real engine's wait
// does for a silent target. Writes are recorded and stored.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "RegisterAccess.h"

class FakeRegisterEngine : public RegisterEngine {
public:
    std::map<uint32_t, uint32_t> memory;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    std::atomic<int> reads{0};
    bool writeOk = true;

    void Set(uint32_t address, uint32_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        memory[address] = value;
    }

    bool ReadWord(uint32_t address, uint32_t& value) override {
        ++reads;
        std::unique_lock<std::mutex> lock(mutex_);
        const auto it = memory.find(address);
        if (it != memory.end()) {
            value = it->second;
            return true;
        }
        aborted_ = false;
        wake_.wait(lock, [this] { return aborted_; });
        return false;
    }
    void AbortRead() override {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
        wake_.notify_all();
    }
    bool WriteWord(uint32_t address, const uint8_t* data, int length) override {
        EXPECT_EQ(length, 4);
        std::lock_guard<std::mutex> lock(mutex_);
        writes.emplace_back(address, uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                         uint32_t(data[3]) << 24);
        if (writeOk)
            memory[address] = writes.back().second;
        return writeOk;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool aborted_ = false;
};
