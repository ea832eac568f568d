#pragma once
// Window timers on a clock that moves only when a test says so.
#include <cstdint>
#include <map>

#include "TimerService.h"

class FakeTimerService : public TimerService {
public:
    bool SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    bool IsTimerSet(int id) const override;

    // Moves the clock on by ms and fires every timer that falls due on the
    // way, in time order (timers due at the same time in the order they were
    // set), a periodic timer once for each period. False (the clock unmoved)
    // for a negative step, and from a handler.
    bool AdvanceBy(int64_t ms);
    // Milliseconds since the service was made.
    int64_t Now() const { return now_; }
    int PeriodOf(int id) const override;

private:
    struct Timer {
        int periodMs;
        int64_t due;
        uint64_t setOrder;
    };
    std::map<int, Timer> timers_;
    int64_t now_ = 0;
    uint64_t nextSetOrder_ = 0;
    bool advancing_ = false;
};
