#pragma once
// The main frame's reading of target files (the image files GDI snapshots
// name on the target) and its GDI Snapshot frame. The queue is the frame's
// TargetFileQueue, changed only here and by message 1136 on the same
// (user-interface) thread; a transfer worker reads one step of the head file,
// given to it by value, and posts one report. The handlers form a state
// machine: Next starts a worker, its report advances or drops the head and
// posts Next or Stop, Stop ends the worker (bounded) and switches the
// target's sleep mode back on.
//
// A failed step is read again after a pause (the retry timer), never at
// once; the retry gives up when the connection has ended.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TargetFileReadingHost.h"

class TargetFileQueue;
class TimerService;

// One screen capture off the user-interface thread: quickCapture (which
// waits for the target's answer) and, when it fails, gdiSnapshot; the
// destructor joins the thread (at most the engine's wait).
class ScreenCaptureCall : public TargetFileTransfer {
public:
    ScreenCaptureCall(std::function<bool()> quickCapture, std::function<bool()> gdiSnapshot);
    ~ScreenCaptureCall() override;
    ScreenCaptureCall(const ScreenCaptureCall&) = delete;
    ScreenCaptureCall& operator=(const ScreenCaptureCall&) = delete;
    // True once both calls are done.
    bool StopWithin(int ms) override;

private:
    std::mutex mutex_;
    std::condition_variable doneChanged_;
    bool done_ = false;
    std::thread thread_;
};

class TargetFileReading {
public:
    // Report kinds of the worker (UM_TARGET_FILE_REPORT's wParam).
    enum ReportKind : int { kNoDocument = 0, kTransferFailed = 1, kStepRead = 2, kFileComplete = 3 };
    // The retry timer on the reading's own timer service, and its pause.
    static constexpr int kRetryTimer = 1;
    static constexpr int kRetryPauseMs = 1000;
    // How long a stop waits for the worker.
    static constexpr int kStopWaitMs = 2000;
    static constexpr int kGdiViewId = 4;
    static constexpr int kAutoRetryCommand = 40289;
    static constexpr const char* kRetryQuestionFormat =
        "Can't read the file: %s.\nAddress: %u\nIs target sleeping?\nDo you want to retry";
    // A file read into the log's folder.
    struct ReadFile {
        std::string localPath;
        int32_t record = 0;
        int32_t folder = 0;
        bool operator==(const ReadFile&) const = default;
    };

    TargetFileReading(TargetFileReadingHost& host, TargetFileQueue& queue, TimerService& retryTimers);
    ~TargetFileReading();
    TargetFileReading(const TargetFileReading&) = delete;
    TargetFileReading& operator=(const TargetFileReading&) = delete;

    // UM_TARGET_FILE_START after its items were queued.
    intptr_t OnTargetFileStart();
    intptr_t OnTargetFileNext();
    intptr_t OnTargetFileStop();
    intptr_t OnTargetFileReport(uintptr_t kind, intptr_t value);
    intptr_t OnTargetFileDone(int64_t record, int64_t folder);
    // Scriptor's "gdi_snapshot" and "screen_capture" (folder may be empty).
    intptr_t OnTclGdiSnapshot(const std::string& folder);
    intptr_t OnTclScreenCapture(const std::string& folder);
    // Command 40180 (true) and the worksheet restore.
    void ShowGdiSnapshotFrame(bool reapplyPlacement);

    // The local file name for a target path in the log's ".files" folder
    // (GdiCaptureFileName: the same name the GDI Snapshot window reads).
    static std::string LocalFileName(const std::string& targetPath, int32_t record);

    uint32_t HeadAddress() const { return headAddress_; }
    int32_t PendingRecord() const { return pendingRecord_; }
    int32_t PendingFolder() const { return pendingFolder_; }
    const std::vector<std::string>& SnapshotFolders() const { return folders_; }
    const std::vector<ReadFile>& ReadFiles() const { return readFiles_; }
    bool WorkerRunning() const { return transfer_ != nullptr; }
    // How long a stop waits for the worker (tests shorten it).
    void SetStopWait(int ms) { stopWaitMs_ = ms; }
    // The document goes: its worker ended and joined; folders, read files
    // and the pending snapshot forgotten.
    void ResetForDocument();

private:
    int32_t AddFolder(const std::string& folder);
    void StopWorker();
    static void Reap(std::vector<std::unique_ptr<TargetFileTransfer>>& workers);
    void OnRetryTimer(int id);
    void DropHead();

    TargetFileReadingHost& host_;
    TargetFileQueue& queue_;
    TimerService& retryTimers_;
    std::unique_ptr<TargetFileTransfer> transfer_;
    // Workers that did not end within the stop's wait; joined later.
    std::vector<std::unique_ptr<TargetFileTransfer>> retired_;
    // Scriptor's screen captures, forgotten once done.
    std::vector<std::unique_ptr<TargetFileTransfer>> captures_;
    int stopWaitMs_ = kStopWaitMs;
    uint32_t headAddress_ = 0;
    int32_t pendingRecord_ = -1;
    int32_t pendingFolder_ = -1;
    std::vector<std::string> folders_;
    std::vector<ReadFile> readFiles_;
};
