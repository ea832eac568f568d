#pragma once
// The transfer worker of the main frame's target-file reading: one thread per
// file, started by UM_TARGET_FILE_NEXT. It reads the first pending target file
// of the document through the engine and reports to the main frame with
// UM_TARGET_FILE_REPORT (kind 0 no document or file, 1 the transfer failed,
// 2 one step read with the engine's output word, 3 the file is complete). It
// only posts; the frame joins it before the next one starts and at the stop.
#include <atomic>
#include <memory>

#include "AThread.h"

class ReceiverLink;
class TargetFileSource;

class TargetFileWorker : private AThread {
public:
    enum ReportKind : int { kNoDocument = 0, kTransferFailed = 1, kStepRead = 2, kFileComplete = 3 };
    // Replies of this length or more mean the file goes on.
    static constexpr int kFullStepBytes = 512;

    TargetFileWorker(TargetFileSource& source, std::shared_ptr<ReceiverLink> frame);
    ~TargetFileWorker() override;

    bool Start() { return AThread::Start(); }
    // Ends a running transfer and waits for the thread.
    void Stop() override;
    bool IsStarted() const { return AThread::IsStarted(); }
    // 1 when a transfer was made, 0 without a document or file.
    int Result() const { return ExitCode(); }

private:
    int Run() override;
    int Transfer();

    TargetFileSource& source_;
    std::atomic<bool> running_{true};
    std::shared_ptr<ReceiverLink> frame_;
};
