#pragma once
// The lock interface, its one implementation and the scoped guard.
#include <mutex>

class ALockableObject {
public:
    virtual ~ALockableObject() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Re-entrant for the owning thread.
class ACriticalSection : public ALockableObject {
public:
    ACriticalSection() = default;
    ACriticalSection(const ACriticalSection&) = delete;
    ACriticalSection& operator=(const ACriticalSection&) = delete;
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }
    bool TryLock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Locks the object for its own lifetime; neither copied nor reseated.
class ALockGuard {
public:
    explicit ALockGuard(ALockableObject* object) : object_(object) { object_->Lock(); }
    explicit ALockGuard(ALockableObject& object) : ALockGuard(&object) {}
    ~ALockGuard() { object_->Unlock(); }
    ALockGuard(const ALockGuard&) = delete;
    ALockGuard& operator=(const ALockGuard&) = delete;

private:
    ALockableObject* const object_;
};
