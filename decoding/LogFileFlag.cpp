/*
 * Keeps one process-wide atomic flag behind a getter and a setter, initially clear.
 */
#include "LogFileFlag.h"

#include <atomic>

namespace {
std::atomic<bool> rawFrameLog{false};
}

bool RawFrameLogFlag() {
    return rawFrameLog.load(std::memory_order_acquire);
}

void SetRawFrameLogFlag(bool rawFrames) {
    rawFrameLog.store(rawFrames, std::memory_order_release);
}
