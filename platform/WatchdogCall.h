#pragma once
// One blocking engine call under a watchdog, so that the caller's thread
// never waits longer than the time-out for a target that does not answer.
//
// Each guarded call is its own object: it owns its finished event and its
// watchdog thread, the watchdog only reads them, and Run joins the thread
// before it returns, so nothing is closed while still in use and calls on
// several threads at once never share state. On expiry the watchdog calls
// endWait, which ends the engine's wait of that operation (an abort event of
// the engine); endWait must not block. The watchdog thread ends within the
// time-out, so the join is bounded once the call has returned.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "AEvent.h"

class WatchdogCall {
public:
    // The default time-out: ten seconds.
    static constexpr int64_t kDefaultTimeoutMs = 10000;
    // config.ini [LUMBRIX_TIME_OUT] WATCHDOG_LIMIT in seconds; the default
    // when absent or not positive.
    static constexpr const char* kTimeoutSection = "LUMBRIX_TIME_OUT";
    static constexpr const char* kTimeoutKey = "WATCHDOG_LIMIT";
    // The time-out from the engine configuration's file (its path: the
    // engine configuration's IniPath).
    static int64_t TimeoutFromConfig(const std::string& iniPath);

    WatchdogCall(int64_t timeoutMs, std::function<void()> endWait);
    // With a stop event: its setting ends the wait at once as well (endWait
    // is called, the call does not count as expired).
    WatchdogCall(int64_t timeoutMs, std::function<void()> endWait, AEvent* stop);
    ~WatchdogCall() = default;
    WatchdogCall(const WatchdogCall&) = delete;
    WatchdogCall& operator=(const WatchdogCall&) = delete;

    // Runs call on this thread under the watchdog and gives its result.
    // Without a watchdog thread (none could be made) the call runs bounded
    // by the engine's own limit only. Run once per object.
    bool Run(const std::function<bool()>& call);
    // The watchdog ended the wait.
    bool Expired() const { return expired_.load(); }

private:
    int64_t timeoutMs_;
    std::function<void()> endWait_;
    AEvent* stop_ = nullptr;
    AEvent finished_{AEvent::ManualReset, false};
    std::atomic<bool> expired_{false};
};
