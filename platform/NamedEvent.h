#pragma once
// Named events shared between processes, and the private stop signal that a
// wait on a named event can be paired with (the stand-in for waiting on a
// named event and an unnamed stop event at once).
//
// A named event N is the named shared object N (platform/NamedSharedMemory.h)
// of 64 bytes whose first 32-bit word is the state: bit 0 set = signalled,
// bits 1 to 31 a wake counter that only serves to wake waiters. Waiters sleep
// on the word with a futex. Every side decides itself whether its handle
// behaves as manual-reset (a wait leaves the event set) or auto-reset (a wait
// takes it), as the peers of one event agree by their protocol. A new event is
// not signalled; opening an existing one keeps its state.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AEvent.h"
#include "NamedSharedMemory.h"

class NamedEvent;

// A private, unnamed event that interrupts waits on named events.
class StopSignal {
public:
    explicit StopSignal(AEvent::Mode mode = AEvent::ManualReset) : manual_(mode == AEvent::ManualReset) {}
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Sets the signal and wakes every wait paired with it.
    void Set();
    void Reset() { set_.store(false); }
    bool IsSet() const { return set_.load(); }

private:
    friend class NamedEvent;
    // Takes the signal (auto-reset) or looks at it (manual reset).
    bool Take();
    void Watch(uint32_t* word);
    void Unwatch(uint32_t* word);

    const bool manual_;
    std::atomic<bool> set_{false};
    std::mutex mutex_;
    std::vector<uint32_t*> watched_;
};

class NamedEvent {
public:
    enum WaitResult { kSignalled, kStopped, kTimedOut };

    NamedEvent() = default;
    ~NamedEvent() { Close(); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Creates the event (not signalled) or opens the existing one.
    bool Create(const std::string& name, AEvent::Mode mode);
    // Opens an existing event only.
    bool Open(const std::string& name, AEvent::Mode mode);
    void Close();
    bool IsOpen() const { return word_ != nullptr; }

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until the event is signalled (taking it when auto-reset) or the
    // stop signal is set, at most timeoutMs (kInfinite: no limit). The event
    // wins when both are set. kTimedOut without an open event.
    WaitResult Wait(int64_t timeoutMs, StopSignal* stop = nullptr);

    static constexpr size_t kObjectSize = 64;

private:
    bool Attach(const std::string& name, AEvent::Mode mode, bool create);

    NamedSharedMemory memory_;
    uint32_t* word_ = nullptr;
    bool manual_ = true;
};
