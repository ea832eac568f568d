#pragma once
// A host that notes the WiFi decoder's timer requests in order; the other
// requests are not the WiFi decoder's.
#include <mutex>
#include <utility>
#include <vector>

#include "EmDecoderHost.h"

using TimerRequests = std::vector<std::pair<int32_t, int32_t>>; // timer, interval

struct WiFiTimerHost : EmDecoderHost {
    void PostSetPage(int32_t) override {}
    void RestartMeasurementTimer(int32_t, bool) override {}
    void ReportMissingEnum(std::string_view) override {}
    void RestartWiFiTimer(int32_t timer, int32_t interval) override {
        std::lock_guard guard(mutex);
        requests.emplace_back(timer, interval);
    }
    TimerRequests Requests() {
        std::lock_guard guard(mutex);
        return requests;
    }
    std::mutex mutex;
    TimerRequests requests;
};
