#pragma once
// Shared helpers of the shared-memory link tests: a private namespace of
// named objects per test process, debugger texts from any thread, draining a
// ring with a deadline, and the error code a SharedMemoryError carries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ACircularBufEx.h"
#include "DebugOutput.h"
#include "ModuleThread.h"
#include "NamedSharedMemory.h"
#include "SharedMemoryChannel.h"
#include "Time.h"

class SharedObjectTest : public ::testing::Test {
protected:
    void SetUp() override { SetSharedObjectScope("t" + std::to_string(getpid())); }
    void TearDown() override {
        SetDebugOutputSink({});
        SetSharedObjectScope("");
    }
};

// Debugger texts collected from any thread while the object lives.
class DebugTexts {
public:
    DebugTexts() {
        SetDebugOutputSink([this](std::string_view t) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.emplace_back(t);
        });
    }
    ~DebugTexts() { SetDebugOutputSink({}); }
    bool Has(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(texts_.begin(), texts_.end(), text) != texts_.end();
    }
    bool HasPrefix(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(texts_.begin(), texts_.end(),
                           [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
    std::vector<std::string> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    bool WaitFor(const std::string& text, uint64_t timeoutMs) {
        const uint64_t deadline = GetTickCount64() + timeoutMs;
        while (!Has(text)) {
            if (GetTickCount64() >= deadline)
                return false;
            SleepMs(1);
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

// Reads the ring until it holds expect bytes or the deadline passes.
inline std::string DrainRing(ACircularBufEx& ring, size_t expect, uint64_t timeoutMs = 10000) {
    std::string out;
    unsigned char buf[4096];
    const uint64_t deadline = GetTickCount64() + timeoutMs;
    while (out.size() < expect && GetTickCount64() < deadline) {
        const int n = ring.ReadSome(buf, sizeof buf);
        if (n == 0)
            SleepMs(1);
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return out;
}

inline bool SendBytes(ModuleThread& m, const std::string& bytes) {
    const int n = static_cast<int>(bytes.size());
    return m.SendFrame(reinterpret_cast<const unsigned char*>(bytes.data()), &n);
}

// The code of the SharedMemoryError the call raises; OK when it raises none.
template <class Call> int SharedMemoryErrorOf(Call&& call) {
    try {
        call();
        return SharedMemoryError::OK;
    } catch (const SharedMemoryError& e) {
        return e.Code();
    }
}
