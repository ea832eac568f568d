#pragma once
// The transfer worker of the main frame's target-file reading
// (TargetFileReading): one thread per step, started by UM_TARGET_FILE_NEXT. It reads the file it was given (the
// head of the frame's queue, copied on the user-interface thread, so the
// worker never looks at the queue) through the engine and reports to the main frame with
// UM_TARGET_FILE_REPORT (kind 0 no document or file, 1 the transfer failed,
// 2 one step read with the bytes it read, 3 the file is complete). It
// only posts; the frame joins it before the next one starts and at the stop.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "AThread.h"
#include "TargetFileReadingHost.h"

class ReceiverLink;

// The current document's target files as the transfer worker reads them (its
// own thread).
class TargetFileSource {
public:
    virtual ~TargetFileSource() = default;
    virtual bool HasDocument() = 0;
    // The engine's file transfer under its watchdog (WatchdogCall); *length
    // the bytes the replies added up, *out the engine's output word.
    virtual bool TransferFile(const std::string& path, int32_t startAddress, int* length, int* out) = 0;
    // Any thread, never blocks: a running transfer gives up at once (the
    // same end of the engine's wait the watchdog uses).
    virtual void AbortTransfer() = 0;
};

class TargetFileWorker : public TargetFileTransfer, private AThread {
public:
    enum ReportKind : int { kNoDocument = 0, kTransferFailed = 1, kStepRead = 2, kFileComplete = 3 };
    // Replies of this length or more mean the file goes on.
    static constexpr int kFullStepBytes = 512;

    TargetFileWorker(TargetFileSource& source, std::shared_ptr<ReceiverLink> frame, std::string path,
                     int32_t startAddress);
    ~TargetFileWorker() override;

    bool Start() { return AThread::Start(); }
    // Ends a running transfer and waits for the thread.
    void Stop() override;
    // Ends a running transfer and waits at most ms for the thread; true when
    // it has ended (and is joined). Otherwise the thread is left to end on
    // its own and the destructor joins it.
    bool StopWithin(int ms) override;
    bool IsStarted() const { return AThread::IsStarted(); }
    // 1 when a transfer was made, 0 without a document or file.
    int Result() const { return ExitCode(); }

private:
    int Run() override;
    int Transfer();

    TargetFileSource& source_;
    std::atomic<bool> running_{true};
    std::shared_ptr<ReceiverLink> frame_;
    std::string path_;
    int32_t startAddress_;
    std::mutex endMutex_;
    std::condition_variable endCv_;
    bool ended_ = false;
};
