#pragma once
// The reading of a dump (.dmp) or PTD (.ptd) file into a document: the
// document's engine replays the file through its primary channel on a thread
// of its own (LumbrixTran::DecodeDumpFile blocks until the file's end) and
// every record goes to the document's record intake, as a live connection's
// records do. Stop ends the reading early; the destructor stops and joins.
// The dump-file dialogs learn of the end through SetDoneCallback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "AEvent.h"

class CLumbrixDoc;

// How a reading runs: the records it decodes (kDumpConvertAll, ...PsOnly,
// ...L1Only of DumpFileDecoding.h) and the pause between the end of the
// decoding and the report of the end (a batch reading lets the document's
// queue take the file's last records before the batch saves the log).
struct DumpFileReadingOptions {
    static constexpr int64_t kBatchPauseMs = 1000;
    int conversionType = 0;
    int64_t pauseAfterParseMs = 0;
};

class DumpFileReading {
public:
    DumpFileReading(CLumbrixDoc& doc, std::string path, DumpFileReadingOptions options = {});
    ~DumpFileReading();
    DumpFileReading(const DumpFileReading&) = delete;
    DumpFileReading& operator=(const DumpFileReading&) = delete;

    // Starts the reading thread; false when none could be made.
    bool Start();
    // True once the reading ended (waits at most timeoutMs).
    bool WaitFinished(int64_t timeoutMs);
    bool Finished() const { return done_.IsSet(); }
    // Ends the reading (the channel is stopped until the thread returns; a
    // pause after the decoding ends at once) and joins the thread.
    void Stop();
    // The file was read to its end or stopped (false: it did not start, for
    // instance a file that does not open).
    bool Succeeded() const { return result_.load() == 2; }
    const std::string& Path() const { return path_; }
    // Called once with Succeeded() when the reading ends: on the reading's
    // thread, or at once on the caller's when it has ended already (also
    // when it never started). Replaces an earlier callback not yet called.
    void SetDoneCallback(std::function<void(bool parsed)> done);

private:
    class Worker;
    CLumbrixDoc& doc_;
    const std::string path_;
    AEvent done_{AEvent::ManualReset};
    const DumpFileReadingOptions options_;
    AEvent stopped_{AEvent::ManualReset}; // ends the pause early
    std::atomic<int> result_{0};
    std::unique_ptr<Worker> worker_;
    std::mutex doneMutex_;
    std::function<void(bool)> onDone_;
    bool doneReported_ = false;
    // Marks the end and calls the callback (once).
    void ReportDone();
};
