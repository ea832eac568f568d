#pragma once
// Events with the Win32 semantics the engine relies on: a manual-reset event
// stays set and releases every waiter until it is reset; an auto-reset event
// releases exactly one waiter and resets itself as it does.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int64_t kInfinite = -1;
constexpr int kWaitTimeout = -1;

class AEvent {
public:
    enum Mode { AutoReset, ManualReset };
    explicit AEvent(Mode mode = ManualReset, bool initiallySet = false);
    ~AEvent();
    AEvent(const AEvent&) = delete;
    AEvent& operator=(const AEvent&) = delete;

    void Set();
    void Reset();
    // True when the event is set (an auto-reset event stays as it is).
    bool IsSet() const;
    // True when the event was signalled within the time-out (ms, kInfinite for none).
    bool Wait(int64_t timeoutMs = kInfinite);
    bool IsManualReset() const { return manual_; }

private:
    friend int WaitForAnyEvent(AEvent* const* events, size_t count, int64_t timeoutMs);
    struct Waiter;
    bool manual_;
    bool state_;
    std::vector<Waiter*> waiters_;
};

// Waits until one of the events is set; returns the lowest index among those
// set (consuming it when it is auto-reset), or kWaitTimeout.
int WaitForAnyEvent(AEvent* const* events, size_t count, int64_t timeoutMs);
inline int WaitForAnyEvent(const std::vector<AEvent*>& events, int64_t timeoutMs) {
    return WaitForAnyEvent(events.data(), events.size(), timeoutMs);
}
