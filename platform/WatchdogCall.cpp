/*
 * Runs a call on the caller's thread while a second thread waits for its end, the stop event or
 * the time-out, and ends the engine's wait in the last two cases.
 */
#include "WatchdogCall.h"

#include <system_error>
#include <thread>

#include "IniFile.h"

int64_t WatchdogCall::TimeoutFromConfig(const std::string& iniPath) {
    const int seconds = GetPrivateProfileInt(kTimeoutSection, kTimeoutKey, 0, iniPath);
    return seconds > 0 ? int64_t(seconds) * 1000 : kDefaultTimeoutMs;
}

WatchdogCall::WatchdogCall(int64_t timeoutMs, std::function<void()> endWait)
    : timeoutMs_(timeoutMs < 0 ? 0 : timeoutMs), endWait_(std::move(endWait)) {}

WatchdogCall::WatchdogCall(int64_t timeoutMs, std::function<void()> endWait, AEvent* stop)
    : WatchdogCall(timeoutMs, std::move(endWait)) {
    stop_ = stop;
}

bool WatchdogCall::Run(const std::function<bool()>& call) {
    std::thread watchdog;
    try {
        watchdog = std::thread([this] {
            // finished_ comes first because the lowest signalled index wins: a finished call is
            // not cut short even if stop_ is set too.
            AEvent* events[] = {&finished_, stop_};
            const int which = WaitForAnyEvent(events, stop_ ? 2 : 1, timeoutMs_);
            if (which == 0)
                return;
            if (which != 1)
                expired_ = true;
            if (endWait_)
                endWait_();
        });
    } catch (const std::system_error&) {
        // No thread: the call stays bounded by the engine's own limit.
    }
    const bool result = call();
    // Wakes the watchdog, so the join need not last until the time-out.
    finished_.Set();
    if (watchdog.joinable())
        watchdog.join();
    return result;
}
