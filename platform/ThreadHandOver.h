#pragma once
// Hand-overs between threads that ThreadSanitizer cannot see: a call queued
// to another thread's event loop (Qt's queued connection) is synchronised by
// Qt's own locks, which are not instrumented. TsanRelease/TsanAcquire tell
// ThreadSanitizer about such an edge (both compile to nothing outside a
// ThreadSanitizer build); HandedOver wraps a call queued that way.
//
//   QMetaObject::invokeMethod(window, HandedOver([window, text] { window->Show(text); }),
//                             Qt::QueuedConnection);
//
// Only for a hand-over that really is synchronised: a plain value shared
// without a lock stays a race and is fixed, not annotated.
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define LUMBRIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMBRIX_THREAD_SANITIZER 1
#endif
#endif

#if defined(LUMBRIX_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
// Everything this thread did so far happens before what follows a
// TsanAcquire of the same address on another thread.
inline void TsanRelease(const void* address) {
    __tsan_release(const_cast<void*>(address));
}
inline void TsanAcquire(const void* address) {
    __tsan_acquire(const_cast<void*>(address));
}
inline constexpr bool kThreadSanitizerBuild = true;
#else
inline void TsanRelease(const void*) {}
inline void TsanAcquire(const void*) {}
inline constexpr bool kThreadSanitizerBuild = false;
#endif

// A call carried to another thread by a queue the sanitizer cannot see.
// Every copy or move releases at its own address once it is complete (so
// after the queue's own object around it is built); the call and the
// destructor acquire there first, and the call releases again when it
// returns, since the sending thread may be the one that frees it. What the sending thread wrote before
// queueing the call is then seen as written before the call runs or the
// queue drops it.
template <class Fn>
class HandedOverCall {
public:
    explicit HandedOverCall(Fn fn) : fn_(std::move(fn)) { TsanRelease(this); }
    HandedOverCall(const HandedOverCall& other) : fn_(other.fn_) { TsanRelease(this); }
    HandedOverCall(HandedOverCall&& other) noexcept : fn_(std::move(other.fn_)) { TsanRelease(this); }
    HandedOverCall& operator=(const HandedOverCall&) = delete;
    HandedOverCall& operator=(HandedOverCall&&) = delete;
    ~HandedOverCall() { TsanAcquire(this); }

    void operator()() {
        TsanAcquire(this);
        fn_();
        // The queue frees the call on whichever thread lets go of it last,
        // after the call returned: what the call read or wrote comes first.
        TsanRelease(this);
    }

private:
    Fn fn_;
};

template <class Fn>
HandedOverCall<std::decay_t<Fn>> HandedOver(Fn&& fn) {
    return HandedOverCall<std::decay_t<Fn>>(std::forward<Fn>(fn));
}
