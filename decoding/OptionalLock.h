#pragma once
// A scoped lock of a lock that may not be set yet (the stores work before the
// document gives them its lock, e.g. while they are being set up).
#include "ACriticalSection.h"

class OptionalLockGuard {
public:
    explicit OptionalLockGuard(ALockableObject* object) : object_(object) {
        if (object_)
            object_->Lock();
    }
    ~OptionalLockGuard() {
        if (object_)
            object_->Unlock();
    }
    OptionalLockGuard(const OptionalLockGuard&) = delete;
    OptionalLockGuard& operator=(const OptionalLockGuard&) = delete;

private:
    ALockableObject* const object_;
};
