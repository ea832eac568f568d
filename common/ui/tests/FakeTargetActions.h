/*
 * Replaces the target by a log: each override appends a short text to one list, in call order. The
 * three commands that report a result hand back the pair last set with Answer(), which is not used
 * up and stays in force until the next one. Without an answer they succeed with status 0.
 */
#pragma once
// The target as the bus-monitor and smart-phone dialogs see it: every call
// recorded, results scripted.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DialogTargetActions.h"

class FakeTargetActions : public DialogTargetActions {
public:
    bool StartBusMonitor(const uint32_t (&ranges)[8], uint32_t timestampType, int* status) override {
        calls.push_back("start");
        std::copy(std::begin(ranges), std::end(ranges), lastRanges.begin());
        lastTimestampType = timestampType;
        *status = status_;
        return ok_;
    }
    bool StopBusMonitor(int* status) override {
        calls.push_back("stop");
        *status = status_;
        return ok_;
    }
    void SetBusMonitorWorkaround(bool on) override { calls.push_back(on ? "workaround 1" : "workaround 0"); }
    bool SendSpConfig(int threshold, int interval, int* status) override {
        calls.push_back("sp " + std::to_string(threshold) + " " + std::to_string(interval));
        *status = status_;
        return ok_;
    }
    // What the next command answers.
    void Answer(bool ok, int status) {
        ok_ = ok;
        status_ = status;
    }

    std::vector<std::string> calls;
    std::array<uint32_t, 8> lastRanges{};
    // Remains 99 until the first StartBusMonitor().
    uint32_t lastTimestampType = 99;

private:
    bool ok_ = true;
    int status_ = 0;
};
