#pragma once
// Window timers by number: SetTimer starts a periodic timer, or restarts one
// that is already set with the new period (the count starts again); KillTimer
// stops it, and a killed timer never fires afterwards, even when it was
// already due. Each expiry calls the handler with the timer's number on the
// thread that owns the service; the handler may kill or set any timer,
// its own included (the usual handler kills its timer first and sets it again
// at the end).
#include <functional>

class TimerService {
public:
    using Handler = std::function<void(int id)>;
    // Shorter periods (0 included) are raised to this.
    static constexpr int kMinimumPeriodMs = 10;

    virtual ~TimerService() = default;

    // False (and nothing changes) for a negative period.
    virtual bool SetTimer(int id, int periodMs) = 0;
    // Harmless for a timer that is not set.
    virtual void KillTimer(int id) = 0;
    virtual bool IsTimerSet(int id) const = 0;
    // The period a set timer runs with (as raised to the minimum); 0 when it
    // is not set. A handler reads it before killing its timer, to set it
    // again with the same period.
    virtual int PeriodOf(int id) const = 0;

    void SetHandler(Handler handler) { handler_ = std::move(handler); }

protected:
    static int EffectivePeriod(int periodMs) { return periodMs < kMinimumPeriodMs ? kMinimumPeriodMs : periodMs; }
    // Calls the handler; it may replace itself meanwhile.
    void Fire(int id) {
        if (!handler_)
            return;
        Handler handler = handler_;
        handler(id);
    }

private:
    Handler handler_;
};
