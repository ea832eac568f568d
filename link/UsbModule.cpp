#include "UsbModule.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "ProgramFolder.h"
#include "Time.h"

namespace {
// The in-process half of the lock (threads) and the locked file (processes).
// Created at the first send, kept until the process ends or the runtime
// folder it lies in changes (a test's own folder).
struct WriteLock {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    int fd = -1;
    std::string path;
};
WriteLock& TheWriteLock() {
    static WriteLock* lock = new WriteLock; // lives until the process ends
    return *lock;
}
constexpr uint32_t kFileLockPollMs = 2;

void ReleaseThreads(WriteLock& lock) {
    {
        std::lock_guard<std::mutex> guard(lock.mutex);
        lock.held = false;
    }
    lock.released.notify_one();
}
} // namespace

bool UsbWriteMutex::Lock(int64_t waitMs) {
    WriteLock& lock = TheWriteLock();
    const uint64_t start = GetTickCount64();
    {
        std::unique_lock<std::mutex> guard(lock.mutex);
        const std::string path = GetRuntimeFolder() + "/" + kName;
        if (lock.fd >= 0 && lock.path != path && !lock.held) {
            // Other processes lock the file of the folder as it is now.
            ::close(lock.fd);
            lock.fd = -1;
        }
        if (lock.fd < 0) {
            lock.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (lock.fd < 0)
                return false;
            lock.path = path;
        }
        const auto free = [&] { return !lock.held; };
        if (waitMs == kInfinite)
            lock.released.wait(guard, free);
        else if (!lock.released.wait_for(guard, std::chrono::milliseconds(waitMs), free))
            return false;
        lock.held = true;
    }
    // Other processes: the file lock, polled until the wait is used up.
    for (;;) {
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (waitMs != kInfinite && GetTickCount64() - start >= static_cast<uint64_t>(waitMs)) {
            ReleaseThreads(lock);
            return false;
        }
        SleepMs(kFileLockPollMs);
    }
}

void UsbWriteMutex::Unlock() {
    WriteLock& lock = TheWriteLock();
    ::flock(lock.fd, LOCK_UN);
    ReleaseThreads(lock);
}

USBModule::USBModule(UsbDeviceObject* first, UsbDeviceObject* second) : first_(first), second_(second) {}

USBModule::~USBModule() {
    Close();
}

int USBModule::Open(bool /*useExistingHandle*/, uint8_t /*secondArg*/) {
    if (IsStarted())
        return kFailed;
    if (first_)
        first_->SetTimeout(kDeviceTimeoutMs);
    if (second_)
        second_->SetTimeout(kDeviceTimeoutMs);
    delete stopEvent_;
    stopEvent_ = new AEvent(AEvent::ManualReset, false);
    if (!AThread::Start()) {
        delete stopEvent_;
        stopEvent_ = nullptr;
        return kFailed;
    }
    return kOpened;
}

void USBModule::Stop() {
    if (IsStarted()) {
        if (stopEvent_)
            stopEvent_->Set();
        Join();
    }
}

void USBModule::Close() {
    Stop();
    delete stopEvent_;
    stopEvent_ = nullptr;
    if (transfers_) {
        transfers_->ReleasePending();
        delete transfers_;
        transfers_ = nullptr;
    }
}

void USBModule::SetTransferSet(UsbTransferSet* set) {
    if (transfers_ && transfers_ != set) {
        transfers_->ReleasePending();
        delete transfers_;
    }
    transfers_ = set;
}

int USBModule::Run() {
    if (!first_) {
        stopEvent_->Wait(kInfinite);
        return 1;
    }
    uint8_t chunk[kChunkSize];
    while (!stopEvent_->IsSet()) {
        const int n = first_->ReadChunk(chunk, kChunkSize);
        // Only the bytes a transfer delivered go on; a time-out delivers none.
        if (n > 0 && !HandReceivedChunk(chunk, static_cast<size_t>(n < kChunkSize ? n : kChunkSize)))
            break;
    }
    return 0;
}

bool USBModule::SendFrame(const unsigned char* bytes, const int* length) {
    if (!length || *length < 0 || (!bytes && *length > 0))
        return false;
    // A send whose wait for the lock ran out reports failure: its frame did
    // not go out under the lock.
    if (!UsbWriteMutex::Lock(sendWaitMs_))
        return false;
    const bool sent = second_ && second_->WriteFrame(bytes, *length);
    UsbWriteMutex::Unlock();
    return sent;
}
