#include "TargetFileWorker.h"

#include <string>

#include "MainFrameMessageHost.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"

TargetFileWorker::TargetFileWorker(TargetFileSource& source, std::shared_ptr<ReceiverLink> frame)
    : source_(source), frame_(std::move(frame)) {}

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

int TargetFileWorker::Run() {
    const int result = Transfer();
    running_ = false;
    return result;
}

int TargetFileWorker::Transfer() {
    std::string path;
    int32_t start = 0;
    if (!source_.HasDocument() || !source_.FirstPendingFile(&path, &start)) {
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kNoDocument, 0);
        return 0;
    }
    int length = 0;
    int out = 0;
    if (!source_.TransferFile(path, start, &length, &out)) {
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kTransferFailed, 0);
    } else if (length >= kFullStepBytes) {
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kStepRead, out);
    } else {
        // The rest of the file in one request.
        int lastOut = 0;
        source_.TransferFile(path, -1, &length, &lastOut);
        PostMessageTo(frame_, UM_TARGET_FILE_REPORT, kFileComplete, 0);
    }
    return 1;
}
