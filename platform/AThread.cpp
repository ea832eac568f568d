/*
 * Starts, joins and pauses one std::thread per object. Start returns true only after Entry has
 * published the kernel's thread id, so ThreadId is usable from then on, and Join drops the thread
 * object so that Start can be called again. Suspend and Resume only change a flag, which the
 * running body notices when it calls WaitWhileSuspended.
 */
#include "AThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

AThread::AThread() = default;
AThread::~AThread() {
    // A thread still held here was never joined by the derived class: detaching
    // would leave it running on a dead object, so wait for it instead.
    if (thread_ && thread_->joinable() && thread_->get_id() != std::this_thread::get_id())
        thread_->join();
    else if (thread_ && thread_->joinable())
        thread_->detach();
}

void AThread::Entry(AThread* self) {
    {
        std::lock_guard<std::mutex> lock(self->idMutex_);
        self->threadId_ = CurrentThreadId();
        self->idSet_ = true;
    }
    self->idReady_.notify_all();
    self->exitCode_ = self->Run();
}

bool AThread::Start() {
    // A thread whose Run has ended still counts as held until Join, so starting again without one
    // returns false.
    if (thread_)
        return false;
    {
        std::lock_guard<std::mutex> lock(idMutex_);
        // Cleared before the thread exists, or the wait below could be satisfied by the id of an
        // earlier run.
        idSet_ = false;
        threadId_ = 0;
    }
    try {
        thread_ = std::make_unique<std::thread>(&AThread::Entry, this);
    } catch (const std::system_error&) {
        thread_.reset();
        return false;
    }
    std::unique_lock<std::mutex> lock(idMutex_);
    idReady_.wait(lock, [this] { return idSet_; });
    return true;
}

int AThread::Join() {
    if (!thread_)
        return 0;
    if (thread_->get_id() == std::this_thread::get_id())
        return 0; // a thread cannot wait for itself
    if (thread_->joinable())
        thread_->join();
    thread_.reset();
    return 1;
}

void AThread::Suspend() {
    std::lock_guard<std::mutex> lock(pauseMutex_);
    suspended_ = true;
}

void AThread::Resume() {
    {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        suspended_ = false;
    }
    pauseCv_.notify_all();
}

bool AThread::IsSuspended() const {
    std::lock_guard<std::mutex> lock(pauseMutex_);
    return suspended_;
}

void AThread::WaitWhileSuspended() {
    std::unique_lock<std::mutex> lock(pauseMutex_);
    // The flag is tested again on waking, so a new Suspend that gets in first keeps the thread
    // blocked.
    pauseCv_.wait(lock, [this] { return !suspended_; });
}
