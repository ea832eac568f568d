#pragma once
// The payload of WM_COPYDATA to the main frame's receiver: one remote-control
// record. An in-process sender (the engine's "disconn") sends it with
// SendMessageTo and reads the result. The remote-control server waits on its
// own instead (CopyDataReply), so that it can give up when the program shuts
// down; the handler then runs only while the server still waits.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct CopyDataReply {
    enum class Phase { Queued, Running, Done, Abandoned };
    std::mutex mutex;
    std::condition_variable cv;
    Phase phase = Phase::Queued;
    uint32_t result = 0;
};

struct CopyDataRequest {
    uint32_t dwData = 0;
    std::vector<uint8_t> data;
    std::shared_ptr<CopyDataReply> reply; // null for a plain send
};
