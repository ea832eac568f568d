// The waits of the command senders: a reply event (and an abort event) with
// the command's time-out. A wait without a time-out of its own is bounded by
// the engine configuration's limit, so that one lost reply cannot keep the
// send lock, and with it every later command, forever.
#include <string>

#include "EngineConfig.h"
#include "IniFile.h"
#include "LumbrixTran.h"

CommandWaitTimes CommandWaitTimes::FromConfig() {
    CommandWaitTimes times;
    const int seconds = GetPrivateProfileInt(kLimitSection, kLimitKey, kDefaultLimitSeconds,
                                             EngineConfig::Global().IniPath());
    times.limit = static_cast<int64_t>(seconds > 0 ? seconds : kDefaultLimitSeconds) * 1000;
    return times;
}

namespace {

CommandWaitResult WaitBounded(LumbrixTran& engine, AEvent** events, size_t count, int64_t timeoutMs,
                              const std::string& command) {
    const bool bounded = timeoutMs < 0;
    const int64_t wait = bounded ? engine.waitTimes.limit : timeoutMs;
    const int index = WaitForAnyEvent(events, count, wait);
    if (index == 0)
        return CommandWaitResult::Answered;
    if (index > 0)
        return CommandWaitResult::Aborted;
    if (bounded) {
        engine.ReportMessage("No answer from the target to " + command + " within " + std::to_string(wait) +
                             " ms.");
    }
    return CommandWaitResult::TimedOut;
}

} // namespace

CommandWaitResult LumbrixTran::WaitForReply(AEvent& reply, int64_t timeoutMs, const std::string& command) {
    AEvent* events[] = {&reply};
    return WaitBounded(*this, events, 1, timeoutMs, command);
}

CommandWaitResult LumbrixTran::WaitForReplyOrAbort(AEvent& reply, AEvent& abort, int64_t timeoutMs,
                                                   const std::string& command) {
    AEvent* events[] = {&reply, &abort};
    return WaitBounded(*this, events, 2, timeoutMs, command);
}
