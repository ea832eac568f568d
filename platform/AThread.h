#pragma once
// Base of every worker thread: the derived class supplies Run (the body) and
// Stop (raise its own stop request, then Join).
//
// POSIX threads cannot be suspended from outside, so a pause is cooperative:
// Suspend raises a request, the body calls WaitWhileSuspended at its safe
// points and blocks there until Resume.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class AThread {
public:
    AThread();
    virtual ~AThread(); // does not touch the thread: derived destructors stop it first
    AThread(const AThread&) = delete;
    AThread& operator=(const AThread&) = delete;

    virtual void Stop() = 0;
    virtual int Run() = 0;

    // Creates the thread and starts Run at once; false when no thread could be made.
    bool Start();
    // Waits for the thread to end; 0 when no thread is held, nonzero otherwise.
    int Join();

    bool IsStarted() const { return thread_ != nullptr; }
    uint32_t ThreadId() const { return threadId_; }
    // Result of the last Run that ended.
    int ExitCode() const { return exitCode_; }

    void Suspend();
    void Resume();
    bool IsSuspended() const;
    // Blocks while a pause is requested. Returns at once otherwise.
    void WaitWhileSuspended();

private:
    static void Entry(AThread* self);

    std::unique_ptr<std::thread> thread_;
    uint32_t threadId_ = 0;
    int exitCode_ = 0;
    std::mutex idMutex_;
    std::condition_variable idReady_;
    bool idSet_ = false;

    mutable std::mutex pauseMutex_;
    std::condition_variable pauseCv_;
    bool suspended_ = false;
};

// Identifier of the calling thread as the kernel numbers it.
uint32_t CurrentThreadId();
