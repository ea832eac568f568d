#pragma once
// The software tracer of the target driven from the capture dialog, without
// a window: Start and Stop through the main program's callbacks, and the
// download of the target's trace buffer into a version-639 trace file.
//
// The download runs on one worker thread owned by a RaruCapture, which lives
// as long as the library's shared data: the file is chosen on the user-
// interface thread before the thread starts; the thread reads the buffer in
// chunks (10,000 bytes, 4,096 after the first failed read), each read guarded
// by a watchdog that ends the target wait after 5,000 ms; it posts its
// progress, the retry question and its end to a receiver on the user-
// interface thread and waits for the answer with the cancel watched. Cancel
// (an atomic flag and an event) ends a pending read or question at once;
// Shutdown cancels and joins, after which no callback of the main program is
// called again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "AEvent.h"
#include "MessageSink.h"
#include "RARUJobList.h"

class TargetCapability;

// The main program's callbacks, in the order OnAdvanceConfigRARU takes them.
using RaruStartFn = bool (*)(int timeScale, bool allTasks, bool traceRegister, bool traceCallStack, bool traceData,
                             int* taskIds, int taskIdCount, int stackSize, int** dataAddresses, int dataAddressCount,
                             bool waitForAnswer, int& error);
using RaruQueryHeaderFn = bool (*)(int* error);
using RaruStopFn = bool (*)(int& startTime1, int& startTime2, unsigned long& bufferStartAddr,
                            unsigned long& bufferEndAddr, unsigned long& bufferCurrentIndexAddr,
                            int& timeScaleForOneSec, bool& bufferWrapAround, int* error);
using RaruReadMemoryFn = bool (*)(unsigned long address, unsigned long length, unsigned long commandLength,
                                  void* buffer, const int& lengthRef, bool fcore, unsigned int memType,
                                  bool accessType, int* error);
using RaruAbortFn = void (*)();

struct RaruConfigCallbacks {
    RaruStartFn start = nullptr;
    RaruQueryHeaderFn queryHeader = nullptr;
    RaruStopFn stop = nullptr;
    RaruReadMemoryFn readMemory = nullptr;
    RaruAbortFn abort = nullptr;
    const TargetCapability* capability = nullptr;
    bool hint = true; // error texts point to the main program's information view
};

inline constexpr uint32_t kRaruChunkLength = 10000;
inline constexpr uint32_t kRaruSmallChunkLength = 4096;
inline constexpr unsigned long kRaruReadCommandLength = 1024;
inline constexpr int64_t kRaruReadWatchdogMs = 5000;
// A buffer the target reports larger than this is not believed.
inline constexpr uint32_t kRaruLargestRange = 64u << 20;
inline constexpr int kRaruTaskCount = 6;
inline constexpr int kRaruDataAddressCount = 16;

inline constexpr const char* kRaruDefaultFileName = "raru.bin";
inline constexpr const char* kRaruFileFilter = "bin Files (*.bin)|*.bin|All Files (*.*)|*.*||";
inline constexpr const char* kRaruStatusIdle = "Status : Idle...";
inline constexpr const char* kRaruStatusDownloading = "Status : Downloading...";
inline constexpr const char* kRaruNotSupported = "The target doesn't support the Software Tracer function.";
inline constexpr const char* kRaruSendFailedHint =
    "Failed to send Config RARU command. \nPlease see [View] -> [Lumbrix information]";
inline constexpr const char* kRaruSendFailed = "Failed to send Config RARU command.";
inline constexpr const char* kRaruWrongReport = "Receive wrong report data.\r\n";
inline constexpr const char* kRaruTimeout = "Timeout. The operation may be not successful.\r\n";
inline constexpr const char* kRaruHeaderQueryFailed = "Failed to query RARU header";
inline constexpr const char* kRaruStopFailedHint =
    "Can't stop RARU.\nPlease check if target is sleeping and see [View] -> [Lumbrix information]";
inline constexpr const char* kRaruStopFailed = "Can't stop RARU.\nPlease check if target is sleeping.";
inline constexpr const char* kRaruThreadFailed = "Failed to create ReadRARUThread.";
inline constexpr const char* kRaruOpenFileFailed = "Could not open the file";
inline constexpr const char* kRaruRetryQuestion =
    "Failed to Get RARU Memory. \nPress Yes to try again or press No to cancel.";
inline constexpr const char* kRaruReadFailed = "Can't read debug Info.\nIs target sleeping?";
inline constexpr const char* kRaruReadFailedHintSuffix = "\n Please see [View] -> [Lumbrix information]";
inline constexpr const char* kRaruWriteFailedFormat =
    "write: %u, return: %u, errcode: %d\nFail to write RARU Memory file.";
inline constexpr const char* kRaruFinished = "Finish getting Memory.";
// A wrap-around download that did not finish keeps its bytes apart: its
// header still has the uncorrected start times.
inline constexpr const char* kRaruPartSuffix = ".part";
inline constexpr const char* kRaruPartKeptFormat =
    "The download did not finish; the bytes read so far are kept in\n%s\n(their start times are not corrected).";

// The target's stop report.
struct RaruStopResult {
    int32_t startTime1 = 0; // layer-1 frame number
    int32_t startTime2 = 0; // 18-bit record-clock tick
    uint32_t bufferStart = 0;
    uint32_t bufferEnd = 0;
    uint32_t currentIndex = 0;
    int32_t timeScaleForOneSec = 0;
    bool wrapAround = false;
};

// The addresses read: [begin, end).
struct RaruDownloadRange {
    uint32_t begin = 0;
    uint32_t end = 0;
    bool wrapAround = false;
};

// The range of a stop report: from the current index to the end after a
// wrap-around, else from the start to the current index. False for
// addresses that cannot be a buffer (start above end, the current index
// outside them, more than 64 MiB).
bool RaruRangeOf(const RaruStopResult& stop, RaruDownloadRange& range);
// The text of a failed read (and of an unbelievable range).
std::string RaruReadFailedText(bool hint);

// A task name as the target knows it: its first four characters, the first
// in the lowest byte; 0 for an empty name.
uint32_t RaruTaskId(const std::string& name);

// Moves the stop report's start times back to the first record of a
// wrap-around download: elapsed ticks and the first record's tick come from
// RARUJobList::ParseBinFile.
void RaruCorrectStartTimes(int elapsed, int firstTick, int32_t& frameNumber, int32_t& tick);

// A job list holding only what its header writes.
RARUJobList RaruHeaderOf(const RARUJobList& list);

// What the download thread needs of the world around it.
class RaruDownloadHost {
public:
    virtual ~RaruDownloadHost() = default;
    // Reads one chunk; false when the read failed or was ended. When
    // reportErrors is set a failure is told with RaruReadFailedText.
    virtual bool ReadChunk(uint32_t address, uint32_t length, uint8_t* buffer, bool reportErrors) = 0;
    virtual bool Cancelled() const = 0;
    // The retry question: true for Yes; false for No, and when cancelled or
    // nobody can answer.
    virtual bool AskRetry(const std::string& question) = 0;
    virtual void Progress(uint64_t done, uint64_t total) = 0;
};

struct RaruDownloadRequest {
    std::string path;       // chosen by the user
    RARUJobList header;     // RaruHeaderOf the captured job list
    RaruDownloadRange range;
    RaruReadMemoryFn readMemory = nullptr;
    RaruAbortFn abort = nullptr;
    bool hint = true;
};

struct RaruDownloadResult {
    int exitCode = 1;             // 0: complete
    std::string text;             // shown at the end when not empty
    std::string keptPath;         // the file that holds the bytes
    bool startTimesCorrected = false;
    int32_t headerStartTime1 = 0; // corrected, for the job list
    int32_t headerStartTime2 = 0;
};

// The body of the download thread: the header, the chunks, the correction of
// a wrap-around download's header. Runs on the calling thread.
RaruDownloadResult RunRaruDownload(const RaruDownloadRequest& request, RaruDownloadHost& host);

// The messages the download posts to its receiver (numbers of that receiver).
inline constexpr uint32_t kRaruMsgProgress = 0x0400 + 1101; // wParam done, lParam total
inline constexpr uint32_t kRaruMsgText = 0x0400 + 1102;     // payload std::string
inline constexpr uint32_t kRaruMsgQuestion = 0x0400 + 1103; // wParam question number, payload std::string
inline constexpr uint32_t kRaruMsgFinished = 0x0400 + 1104; // payload RaruDownloadResult

// The library-wide capture state and its download thread.
class RaruCapture {
public:
    RaruCapture();
    // Joins a running download (the library is unloaded).
    ~RaruCapture();
    RaruCapture(const RaruCapture&) = delete;
    RaruCapture& operator=(const RaruCapture&) = delete;

    // Where the download posts (the user-interface side).
    void SetReceiver(ReceiverRef receiver);
    // The watchdog's time-out of one read (5,000 ms; tests shorten it).
    void SetReadTimeout(int64_t timeoutMs);
    // Starts the download thread unless one is held; false when one is held
    // or no thread could be made. Clears the cancel flag.
    bool StartDownload(RaruDownloadRequest request);
    // A download thread is held (running, or ended and not yet reaped).
    bool IsHeld() const;
    // A held download thread has not ended yet.
    bool IsRunning() const;
    // Joins and forgets a thread that has ended; true when one was reaped.
    bool Reap();
    // Sets the cancel flag; a pending read or question ends at once.
    void Cancel();
    bool Cancelled() const { return cancel_.load(); }
    // Cancels and joins (the dialog's library unloads, the document closes).
    void Shutdown();
    // The answer to the question of that number (the user-interface thread).
    void Answer(uint64_t question, bool yes);

private:
    class Worker;
    friend class Worker;

    void Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload);
    bool ReadChunk(const RaruDownloadRequest& request, uint32_t address, uint32_t length, uint8_t* buffer,
                   bool reportErrors);
    bool AskRetry(const std::string& question);

    std::unique_ptr<Worker> worker_;
    std::atomic<bool> cancel_{false};
    AEvent cancelEvent_{AEvent::ManualReset, false};
    AEvent answered_{AEvent::AutoReset, false};
    mutable std::mutex mutex_; // receiver_, question_, answer_
    ReceiverRef receiver_;
    uint64_t question_ = 0;
    bool questionPending_ = false;
    bool answer_ = false;
    std::atomic<int64_t> readTimeoutMs_{kRaruReadWatchdogMs};
};

// The capture of the loaded library.
RaruCapture& TraceloomCaptureState();

// Start and Stop of the capture dialog, through the main program's callbacks.
class RaruConfigActions {
public:
    RaruConfigActions(const RaruConfigCallbacks& callbacks, std::function<void(const std::string&)> show);

    bool Flag(int index) const;
    // The dialog's values.
    struct Settings {
        int timeScale = 1;
        int taskSelection = 0; // 0 all tasks, 1 the named ones
        std::string taskNames[kRaruTaskCount];
    };
    // OnButtonStart.
    void OnButtonStart(const Settings& settings, RARUJobList& jobList);
    // Start: sends the configuration and records it in the job list.
    void Start(bool waitForAnswer, const Settings& settings, RARUJobList& jobList);

    enum class StopOutcome {
        Refused,     // the target has no software tracer
        NoCallback,
        Failed,      // told
        Stopped,     // no download asked
        BadRange,    // told: the report's addresses cannot be read
        Download,    // range filled: the caller chooses the file and starts
    };
    // OnButtonStop: stop (and download unless in logging mode).
    StopOutcome OnButtonStop(RARUJobList& jobList, RaruDownloadRange& range);
    StopOutcome Stop(bool download, RARUJobList& jobList, RaruDownloadRange& range);

private:
    void Show(const std::string& text) const;

    RaruConfigCallbacks callbacks_;
    std::function<void(const std::string&)> show_;
};
