/*
 * Keeps the timers in a map with absolute due times. AdvanceBy picks the earliest one due, sets
 * the clock to that moment and fires it, until none is left up to the target time.
 */
#include "FakeTimerService.h"

#include <limits>

bool FakeTimerService::SetTimer(int id, int periodMs) {
    if (periodMs < 0)
        return false;
    const int period = EffectivePeriod(periodMs);
    // Setting an id again replaces its entry: the period restarts from now_.
    timers_[id] = Timer{period, now_ + period, nextSetOrder_++};
    return true;
}

void FakeTimerService::KillTimer(int id) {
    timers_.erase(id);
}

bool FakeTimerService::IsTimerSet(int id) const {
    return timers_.count(id) != 0;
}

int FakeTimerService::PeriodOf(int id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second.periodMs;
}

bool FakeTimerService::AdvanceBy(int64_t ms) {
    if (ms < 0 || advancing_ || ms > std::numeric_limits<int64_t>::max() - now_)
        return false;
    const int64_t target = now_ + ms;
    struct Guard {
        bool& flag;
        // Runs even when a handler throws, so later steps are not refused.
        ~Guard() { flag = false; }
    } guard{advancing_};
    advancing_ = true;
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            const Timer& t = it->second;
            if (t.due > target)
                continue;
            if (next == timers_.end() || t.due < next->second.due ||
                (t.due == next->second.due && t.setOrder < next->second.setOrder))
                next = it;
        }
        if (next == timers_.end())
            break;
        now_ = next->second.due;
        // With a period of 10 set at 0, AdvanceBy(25) fires at 10 and 20 and leaves due at 30.
        next->second.due = now_ + next->second.periodMs; // before the handler, which may kill or re-set it
        Fire(next->first);
    }
    now_ = target;
    return true;
}
