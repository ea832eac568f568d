/*
 * Reads one step of a target file on a thread of its own and posts one report on how it went. Run
 * calls Transfer and then sets ended_, which lets StopWithin wait with a limit, while Stop joins
 * without one.
 */
#include "TargetFileWorker.h"

#include <chrono>
#include <string>

#include "MainFrameMessages.h"
#include "MessageSink.h"

TargetFileWorker::TargetFileWorker(TargetFileSource& source, std::shared_ptr<ReceiverLink> frame,
                                   std::string path, int32_t startAddress)
    : source_(source), frame_(std::move(frame)), path_(std::move(path)), startAddress_(startAddress) {}

// Run uses the members until it returns, so the thread is joined before they are destroyed.
TargetFileWorker::~TargetFileWorker() {
    Stop();
}

void TargetFileWorker::Stop() {
    if (!IsStarted())
        return;
    if (running_)
        source_.AbortTransfer();
    Join();
}

bool TargetFileWorker::StopWithin(int ms) {
    if (!IsStarted())
        return true;
    if (running_)
        source_.AbortTransfer();
    std::unique_lock<std::mutex> lock(endMutex_);
    if (!endCv_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return ended_; }))
        return false;
    lock.unlock();
    Join();
    return true;
}

int TargetFileWorker::Run() {
    const int result = Transfer();
    running_ = false;
    {
        // Setting ended_ under the mutex keeps StopWithin from missing the wake-up between its
        // check and its wait.
        std::lock_guard<std::mutex> lock(endMutex_);
        ended_ = true;
    }
    endCv_.notify_all();
    return result;
}

int TargetFileWorker::Transfer() {
    const std::string& path = path_;
    const int32_t start = startAddress_;
    if (!source_.HasDocument() || path.empty()) {
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kNoDocument, 0);
        return 0;
    }
    int length = 0;
    int out = 0;
    // Steps of 512 and then 200 bytes report kStepRead with 512, then make the closing request and
    // report kFileComplete.
    if (!source_.TransferFile(path, start, &length, &out)) {
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kTransferFailed, 0);
    } else if (length >= kFullStepBytes) {
        // The next step starts after the bytes this one read.
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kStepRead, length);
    } else {
        // The rest of the file in one request.
        int lastOut = 0;
        source_.TransferFile(path, -1, &length, &lastOut);
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kFileComplete, 0);
    }
    return 1;
}
