#pragma once
// The replay of a saved log: a worker thread that opens the log a second
// time, loads its record indexes into a record store of its own (a private
// LoggingDB read through the document's own index loading and a frame cache
// over the same file) and feeds the stored records, in the order of their
// times, to the four record receivers that take live records, so that every
// view fills as during a capture.
//
// The replay clock (100 ns units) advances one second of log time per tick;
// the tick lasts 1000 / speed ms. Playing, the thread serves a tick longer
// than 100 ms in slices of at most 100 ms (x1: ten slices of 100 ms of log
// time), each given its share of the tick less the time its delivery took,
// so the clock moves every slice. The records due before the clock are
// delivered in the order of their times across the four streams (equal
// times: layer 1, system trace, PS, information text), so the views keep
// pace with one another. Of the layer-1 records only the timed types
// (3, 5..20, 22..36) carry a usable time; the others travel with the timed
// record before them.
//
//   ReplayThread replay;                  // one per document
//   replay.SetMainFrame(mainFrame);       // UM_REPLAY_END / _STEP / _RECORD
//   replay.Init(path, firstIndexMap, &engine, gps, {&l1, &sys, &ps, &text});
//   replay.Start();  ... Suspend / Resume / Seek / SetSpeed ...  replay.Stop();
//
// Seeking runs ticks without delivering anything: a forward seek moves the
// clock to the first whole step at or beyond the target, a backward seek runs
// the clock backwards until it is at or before the target; both then restore
// the speed chosen before the seek and post UM_REPLAY_STEP. The indexes jump
// by binary search over the record times, so a seek costs a few record reads
// per stream, not a pass over every record in between.
//
// Threads: Run, the tick and the receivers run on the replay thread; Seek,
// SetSpeed, GetTimes, IsSeeking and ClearEmNotice on the user-interface
// thread. Every member they share is atomic, and the seek state changes
// under a lock of its own. Pause is cooperative (AThread::Suspend): the
// thread halts between two records, never inside a read of the store.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "ACriticalSection.h"
#include "AEvent.h"
#include "AThread.h"
#include "BlockCacheFile.h"
#include "EmDecoderList.h"
#include "EngineRecordNames.h"
#include "LoggingDB.h"
#include "MessageSink.h"

class GpsReceiver;
class LumbrixTran;
class L1RecordReceiver;
class SysRecordReceiver;
class PsRecordReceiver;
class InfoTextReceiver;
class WiFiEngineerDB;

// Raised by ReplayThread::OpenLog with the text the user is shown.
class ReplayThreadEx : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the replayed records go: all four are required.
struct ReplayReceivers {
    L1RecordReceiver* l1 = nullptr;
    SysRecordReceiver* sys = nullptr;
    PsRecordReceiver* ps = nullptr;
    InfoTextReceiver* text = nullptr;
};

// The wall-clock schedule of the slices while playing: each slice is due
// one share of its tick after the one before, so that a slice whose records
// took longer than its share is made up by shorter waits of the slices
// after it (x1 keeps to real time while the receivers keep up on the whole,
// not only in every slice). A schedule more than a tick behind starts again
// from the present (a pause, or receivers that cannot keep up): no burst
// follows to catch up.
class ReplayPacer {
public:
    // The wait in ms (rounded up, 0 when the slice is due) before the next
    // slice at nowUs, the slice's share and the tick given in microseconds.
    int64_t WaitMs(int64_t nowUs, int64_t shareUs, int64_t tickUs);
    // The next slice is paced from its own start (after a seek).
    void Restart() { started_ = false; }

private:
    bool started_ = false;
    int64_t dueUs_ = 0;
};

class ReplayThread : public AThread {
public:
    static constexpr uint64_t kStep = 10'000'000; // one second of log time
    // Playing, the clock moves at least this often (wall time): a longer
    // tick is served in 5 or 10 slices.
    static constexpr int64_t kLongestSliceMs = 100;
    // The slices of a tick of that many ms (1 for a tick up to
    // kLongestSliceMs; each slice kStep / slices of log time).
    static uint64_t SlicesPerTick(int64_t tickMs);
    static constexpr uint32_t kSeekSpeed = 2000;  // a 0 ms tick
    static constexpr int kEmNoticePauseMs = 888;
    // Ticks a record may fail to be read before it is skipped.
    static constexpr int kFetchAttempts = 3;

    static constexpr const char* kOpenFailedText = "Failed to open file.";
    static constexpr const char* kIncorrectFileText = "Incorrect File.";
    static constexpr const char* kInvalidTimeText = "The information of local time is invalid.";
    static constexpr const char* kReceiversMissingText = "Replay thread needs all callback functions.";

    enum Stream { kL1Stream = 0, kSysStream, kPsStream, kInfoStream, kStreamCount };

    ReplayThread();
    ~ReplayThread() override;

    // The message boxes of Init (empty: none is shown).
    std::function<void(const std::string&)> showMessage;
    // Where UM_REPLAY_END, UM_REPLAY_STEP and UM_REPLAY_RECORD are posted.
    void SetMainFrame(ReceiverRef mainFrame) { mainFrame_ = std::move(mainFrame); }

    // OpenLog, ComputeTimeRange, then the receivers; false (after the message
    // box) when the time range is invalid or a receiver is missing.
    // ReplayThreadEx from OpenLog passes through. Not while the thread runs.
    bool Init(const std::string& path, int64_t firstIndexHeader, LumbrixTran* engine, GpsReceiver* gps,
              const ReplayReceivers& receivers);
    // Opens the log "rb" and loads the indexes of every index header of the
    // chain that starts at firstIndexHeader (the header's four positions in
    // the width of the log's format version). ReplayThreadEx with
    // kOpenFailedText or kIncorrectFileText.
    bool OpenLog(const std::string& path, int64_t firstIndexHeader, LumbrixTran* engine);
    // The log's first and last record times; false when a record cannot be
    // read or the end lies before the start. The clock goes to the start.
    bool ComputeTimeRange();

    // Reset, then the thread; false when it could not be made.
    bool Start();
    // Clock to the start, every stream at its first record, no seek, not
    // suspended. Speed and the engineering-mode notice stay.
    void Reset();
    void Suspend();
    void Resume();
    // Resume, end the thread and wait for it.
    void Stop() override;
    // See the header comment; true when a seek was started.
    bool Seek(uint64_t target);
    // 0 counts as 1; the tick becomes 1000 / n ms.
    void SetSpeed(uint32_t n);
    // start, the clock (never past end), end.
    void GetTimes(uint64_t& start, uint64_t& current, uint64_t& end) const;
    bool IsSeeking() const;
    // The next engineering-mode record raises UM_REPLAY_RECORD again.
    void ClearEmNotice() { emNoticePosted_ = false; }

    uint32_t Speed() const { return speed_; }
    // The speed the replay plays at: while a seek runs, the one it returns to.
    uint32_t PlaySpeed() const { return IsSeekingNow() ? previousSpeed_.load() : speed_.load(); }
    uint32_t TickInterval() const { return tickInterval_; }
    int64_t NextIndex(Stream s) const { return next_[s]; }
    int64_t Count(Stream s) const { return counts_[s]; }
    bool IsOpen() const { return file_ != nullptr; }
    // The private store's engineering-mode decoders and WiFi decoder: bound
    // to the engine's database by OpenLog, they see no record (the replayed
    // records reach the document's own decoders through the receivers).
    const EmDecoderList& EmDecoders() const { return emDecoders_; }
    // The private store (its PS record texts carry the engine's module, SAP
    // and message names once OpenLog bound it, as the document's store does).
    LoggingDB& Store() { return store_; }
    const WiFiEngineerDB& WiFiDecoder() const { return *wifi_; }

    // One tick without its wait (the thread body's step, also the tests'
    // hook): false when the replay reached its end (UM_REPLAY_END posted).
    bool RunTick();
    // One step of that much log time (kStep, or a slice of it): the
    // records due before the clock, then the clock moved on. Playing, the
    // streams' records are delivered in the order of their times (equal
    // times in stream order: layer 1, system trace, PS, information text).
    bool RunStep(uint64_t step);
    // The pause after the first engineering-mode record (tests shorten it).
    void SetEmNoticePause(int ms) { emNoticePauseMs_ = ms; }

    int Run() override;

private:
    struct TimedRecord {
        bool fetched = false;
        bool timed = true;
        uint64_t time = 0;
    };

    void CloseLog();
    void SetSpeedLocked(uint32_t n);
    bool IsSeekingNow() const { return seekForward_ || reverse_ || rewindPending_; }
    bool Due(uint64_t time) const { return reverse_ ? time >= clock_ : time < clock_; }
    bool InRange(Stream s, int64_t index) const { return index >= 0 && index < counts_[s]; }
    void MoveOn(Stream s) { next_[s] += reverse_ ? -1 : 1; }
    bool Stopping() const { return stop_.IsSet(); }
    // A cooperative pause point of the replay thread (nothing on another
    // thread, so that the tick hook never blocks).
    void PausePoint();
    bool Post(uint32_t message);

    // The record's time (and whether it is timed) without delivering it.
    TimedRecord TimeOf(Stream s, int64_t index);
    // A failed read of the stream's next record: true when it failed on
    // kFetchAttempts ticks and is skipped (an information line tells so).
    bool SkipAfterFailures(Stream s);
    void ServeL1();
    void ServeSimple(Stream s);
    void Deliver(Stream s);
    void ServeInTimeOrder();
    void AdvanceClock(uint64_t step);
    bool AllFinished() const;
    // Moves a running seek to its last tick by binary search.
    void JumpSeek();
    // The first index in [from, count) whose record is at or past time (for
    // layer 1: one past the last timed record before time).
    int64_t FirstAtOrAfter(Stream s, int64_t from, int64_t to, uint64_t time);

    // --- shared with the user-interface thread ---
    std::atomic<bool> seekForward_{false};
    std::atomic<bool> reverse_{false};
    std::atomic<bool> rewindPending_{false};
    std::atomic<bool> emNoticePosted_{false};
    std::atomic<uint64_t> startTime_{0};
    std::atomic<uint64_t> endTime_{0};
    std::atomic<uint64_t> clock_{0};
    std::atomic<uint64_t> seekTarget_{0};
    std::atomic<uint32_t> speed_{1};
    std::atomic<uint32_t> previousSpeed_{1};
    std::atomic<uint32_t> tickInterval_{1000};
    std::atomic<int64_t> next_[kStreamCount] = {};
    std::atomic<bool> onThread_{false};
    // Seek flags, the clock's steps and the speeds change under it.
    mutable std::mutex seekLock_;
    // Bumped by every Seek: a jump computed for an older seek is dropped.
    std::atomic<uint64_t> seekGeneration_{0};

    // --- the replay thread's own (set up by Init before the thread) ---
    AEvent stop_{AEvent::ManualReset};
    int64_t counts_[kStreamCount] = {};
    int64_t failedIndex_[kStreamCount] = {-1, -1, -1, -1};
    int failures_[kStreamCount] = {};
    int emNoticePauseMs_ = kEmNoticePauseMs;
    uint64_t l1Due_ = 0; // time of the last layer-1 record delivered
    bool paused_ = false; // a pause point waited since the slices were paced
    FILE* file_ = nullptr;
    GpsReceiver* gps_ = nullptr;
    ReplayReceivers receivers_;
    ReceiverRef mainFrame_;
    ACriticalSection storeLock_;
    BlockCacheFile cache_;
    LoggingDB store_;
    WiFiEngineerDB* wifi_ = nullptr; // the private store's
    std::unique_ptr<EngineRecordNames> recordNames_; // over the engine OpenLog was given
    EmDecoderList emDecoders_{store_};
    // Work records of the tick.
    L1_Trace l1_;
    SYS_Trace sys_;
    PS_Trc_Prim ps_;
    InfoText info_;
};
