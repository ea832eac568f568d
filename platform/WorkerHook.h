#pragma once
// A callback a worker calls at a known point of its work (null: nothing
// happens). Tests set it to hold the worker there until they have seen what
// they wait for; set from any thread, called on the worker's thread outside
// the lock, so a hook may block.
#include <functional>
#include <mutex>
#include <utility>

class WorkerHook {
public:
    void Set(std::function<void()> hook) {
        std::lock_guard<std::mutex> guard(lock_);
        hook_ = std::move(hook);
    }
    void Call() {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> guard(lock_);
            hook = hook_;
        }
        if (hook)
            hook();
    }

private:
    std::mutex lock_;
    std::function<void()> hook_;
};
