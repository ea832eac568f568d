/*
 * Runs work on a new thread while the caller repeats step until a flag under a mutex reports the
 * end.
 */
#include "WorkWithProgress.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

void RunWithProgressSteps(const std::function<void()>& work, const std::function<void()>& step, int periodMs) {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    if (step)
        step();
    std::thread worker([&] {
        work();
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        ended.notify_one();
    });
    std::unique_lock<std::mutex> held(lock);
    while (!ended.wait_for(held, std::chrono::milliseconds(periodMs), [&] { return finished; })) {
        // Released during step, so the worker can set finished meanwhile; the predicate catches an
        // end announced before the next wait.
        held.unlock();
        if (step)
            step();
        held.lock();
    }
    held.unlock();
    worker.join();
}
