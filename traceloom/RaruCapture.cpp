/*
 * Drives the target's software tracer: sends start and stop commands through the main program's
 * callbacks, and downloads the trace buffer to a file on a worker thread. RaruConfigActions::Stop
 * turns a stop report into job list times and an address range; a download request built from
 * these goes to RaruCapture::StartDownload. The worker then runs RunRaruDownload, which reaches
 * back through the RaruDownloadHost interface for reads, cancel checks, progress and the retry
 * question. The two threads share the cancel flag and event, plus the receiver and question state
 * under a mutex. An ended worker stays held until Reap or Shutdown, and no new download can start
 * before that.
 */
#include "RaruCapture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "AThread.h"
#include "TargetCapability.h"
#include "TextFormat.h"
#include "WatchdogCall.h"

// ------------------------------------------------------------ pure helpers

bool RaruRangeOf(const RaruStopResult& stop, RaruDownloadRange& range) {
    // The start-above-end test comes first, so the later subtraction cannot underflow. On false
    // the caller's range is left untouched.
    if (stop.bufferStart > stop.bufferEnd || stop.currentIndex < stop.bufferStart ||
        stop.currentIndex > stop.bufferEnd || stop.bufferEnd - stop.bufferStart > kRaruLargestRange)
        return false;
    range.wrapAround = stop.wrapAround;
    // With a buffer from 0x1000 to 0x5000 and current index 0x3000, a wrapped buffer gives
    // [0x3000, 0x5000) and an unwrapped one [0x1000, 0x3000).
    range.begin = stop.wrapAround ? stop.currentIndex : stop.bufferStart;
    range.end = stop.wrapAround ? stop.bufferEnd : stop.currentIndex;
    return true;
}

std::string RaruReadFailedText(bool hint) {
    return std::string(kRaruReadFailed) + (hint ? kRaruReadFailedHintSuffix : "");
}

uint32_t RaruTaskId(const std::string& name) {
    uint32_t id = 0;
    // "ABCD" gives 0x44434241 and "AB" gives 0x4241; characters after the fourth are ignored. The
    // cast to unsigned char keeps a byte above 0x7F from sign-extending into the higher bytes.
    for (size_t i = 0; i < name.size() && i < 4; ++i)
        id |= uint32_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return id;
}

// Works in 64 bits and writes both outputs only at the end. For tick 2000, elapsed 1000, firstTick
// 500 and frame 100: t is 1000, which lies 500 past firstTick, so e becomes 1500 and t 500; 1500 /
// 147.68 truncates to 10, giving frame 90 and tick 500.
void RaruCorrectStartTimes(int elapsed, int firstTick, int32_t& frameNumber, int32_t& tick) {
    int64_t t = int64_t(tick) - elapsed;
    int64_t e = elapsed;
    // The tick is an 18-bit counter, so a negative value is carried round: tick 100 less 400
    // elapsed is -300, which becomes 261844. The elapsed count in e is not changed by this.
    while (t < 0)
        t += 0x40000;
    if (t > firstTick) {
        e += t - firstTick;
        t = firstTick;
    }
    int64_t frame = int64_t(frameNumber) + static_cast<int64_t>(static_cast<double>(e) / -147.68);
    while (frame < 0)
        frame += kRaruFrameWrap;
    frameNumber = static_cast<int32_t>(frame);
    tick = static_cast<int32_t>(t);
}

// The fields are copied one by one, so a field newly written by the header must be added here too,
// or a downloaded file gets its default value.
RARUJobList RaruHeaderOf(const RARUJobList& list) {
    RARUJobList header;
    header.traceTimeScale = list.traceTimeScale;
    header.allTask = list.allTask;
    header.taskFilter = list.taskFilter;
    header.traceRegister = list.traceRegister;
    header.traceCallStack = list.traceCallStack;
    header.traceStackSize = list.traceStackSize;
    header.traceData = list.traceData;
    header.dataAddress = list.dataAddress;
    header.headerStartTime1 = list.headerStartTime1;
    header.headerStartTime2 = list.headerStartTime2;
    header.headerTimeScaleForOneSec = list.headerTimeScaleForOneSec;
    return header;
}

// ------------------------------------------------------------ the download

RaruDownloadResult RunRaruDownload(const RaruDownloadRequest& request, RaruDownloadHost& host) {
    RaruDownloadResult result;
    RARUJobList header = RaruHeaderOf(request.header);
    result.headerStartTime1 = header.headerStartTime1;
    result.headerStartTime2 = header.headerStartTime2;
    const RaruDownloadRange& range = request.range;
    const bool wrap = range.wrapAround;
    // A wrap-around file gets its right start times only at the end: until
    // then it is kept under a name that says it is unfinished.
    const std::string filePath = wrap ? request.path + kRaruPartSuffix : request.path;
    // If the open fails, the result keeps its default exit code of 1 and an empty keptPath, as
    // there is no file holding any bytes.
    FILE* f = std::fopen(filePath.c_str(), "wb");
    if (!f) {
        result.text = kRaruOpenFileFailed;
        return result;
    }
    result.keptPath = filePath;
    header.WriteHeader(f);
    // Common exit for a cancel, a refused retry or a failed write. It closes the file, so the
    // caller must return at once and not touch f again. The bytes already written stay on disk; an
    // empty text stays empty unless this is a wrap-around download, which then names the kept
    // file.
    auto unfinished = [&](std::string text) {
        std::fclose(f);
        if (wrap) {
            const std::string kept = FormatText(kRaruPartKeptFormat, filePath.c_str());
            text = text.empty() ? kept : text + "\n" + kept;
        }
        result.text = std::move(text);
        result.exitCode = 1;
        return result;
    };
    if (host.Cancelled())
        return unfinished({});

    std::vector<uint8_t> chunk(kRaruChunkLength);
    // Holds bytes not yet consumed by the parser; it and the counters below carry the parse state
    // from one chunk to the next, so they must live outside the loop.
    std::vector<char> parse;
    int consumed = 0;
    int elapsed = 0;
    bool first = true;
    int last = 0;
    int previous = 0;
    int firstTick = 0;
    uint32_t length = kRaruChunkLength;
    bool smallChunks = false;
    uint32_t at = range.begin;
    const uint64_t total = range.end > range.begin ? range.end - range.begin : 0;
    while (true) {
        // The sum is taken in 64 bits so that an address near the top of the 32-bit space cannot
        // wrap past the end test. A range of 25,000 bytes is read as 10,000, 10,000 and 5,000;
        // then length becomes 0 and the loop ends. An empty range ends it on the first pass.
        if (uint64_t(at) + length > range.end)
            length = at < range.end ? range.end - at : 0;
        if (length == 0)
            break;
        // Repeats the same address until it is read. The first failure passes silently because
        // smallChunks is still false; later ones are reported and lead to the question. The
        // smaller size then stays for the rest of the download.
        while (!host.ReadChunk(at, length, chunk.data(), smallChunks)) {
            if (host.Cancelled())
                return unfinished({});
            if (!smallChunks) {
                // The first failure only makes the chunks smaller (never
                // past the end of the range).
                smallChunks = true;
                // Taking the minimum keeps a short last chunk short: a 3,000-byte tail stays 3,000
                // rather than growing to 4,096.
                length = std::min(length, kRaruSmallChunkLength);
            } else if (!host.AskRetry(kRaruRetryQuestion)) {
                return unfinished({});
            }
        }
        // Cleared so that a short write which sets no error code is reported with 0 and not with a
        // stale value.
        errno = 0;
        const size_t written = std::fwrite(chunk.data(), 1, length, f);
        if (written < length) {
            const int code = errno;
            return unfinished(FormatText(kRaruWriteFailedFormat, static_cast<unsigned>(length),
                                         static_cast<unsigned>(written), code));
        }
        at += length;
        host.Progress(at - range.begin, total);
        if (wrap) {
            // Only a wrap-around file needs its records parsed, since the elapsed ticks are wanted
            // for correcting its start times.
            parse.insert(parse.end(), chunk.begin(), chunk.begin() + length);
            RARUJobList::ParseBinFile(parse.data(), static_cast<int>(parse.size()), consumed, elapsed, first, last,
                                      previous, firstTick);
            // What the parser did not consume moves to the front and is joined with the next
            // chunk, so a record may straddle a chunk boundary.
            parse.erase(parse.begin(), parse.begin() + consumed);
        }
        // Checked after the last chunk as well, so a cancel at that point still ends as
        // unfinished.
        if (host.Cancelled())
            return unfinished({});
    }
    if (!wrap) {
        std::fclose(f);
        result.exitCode = 0;
        result.text = kRaruFinished;
        return result;
    }
    // The stop report's times belong to the newest record: move them back
    // to the first record of the file (not when no record was read).
    if (!first) {
        int32_t frameNumber = header.headerStartTime1;
        int32_t tick = header.headerStartTime2;
        RaruCorrectStartTimes(elapsed, firstTick, frameNumber, tick);
        header.headerStartTime1 = frameNumber;
        header.headerStartTime2 = tick;
        result.startTimesCorrected = true;
        result.headerStartTime1 = frameNumber;
        result.headerStartTime2 = tick;
    }
    // The second header overwrites the first in place, so it must have the same length or it would
    // run into the records; only the two start times may differ between the writes.
    std::fseek(f, 0, SEEK_SET);
    header.WriteHeader(f);
    // Closing comes first because it flushes buffered data and can still fail; the rename is then
    // skipped. On either failure keptPath still names the unfinished file.
    if (std::fclose(f) != 0 || std::rename(filePath.c_str(), request.path.c_str()) != 0) {
        result.text = FormatText(kRaruWriteFailedFormat, 0u, 0u, errno);
        result.exitCode = 1;
        return result;
    }
    result.keptPath = request.path;
    result.exitCode = 0;
    return result;
}

// ------------------------------------------------------------ the capture

class RaruCapture::Worker : public AThread, public RaruDownloadHost {
public:
    Worker(RaruCapture& owner, RaruDownloadRequest request) : owner_(owner), request_(std::move(request)) {}
    // Stops the thread while the members it uses still exist. This also sets the owner's cancel
    // flag, even after a normal end, which is one reason StartDownload has to clear it.
    ~Worker() override { Stop(); }

    void Stop() override {
        owner_.Cancel();
        Join();
    }
    int Run() override {
        RaruDownloadResult result = RunRaruDownload(request_, *this);
        // Read before the result is moved into the payload below.
        const int code = result.exitCode;
        // Ended before the end is told, so that its receiver can reap it.
        ended_.store(true);
        owner_.Post(kRaruMsgFinished, 0, code, OwnedPayload::Own(new RaruDownloadResult(std::move(result))));
        return code;
    }
    bool Ended() const { return ended_.load(); }

    bool ReadChunk(uint32_t address, uint32_t length, uint8_t* buffer, bool reportErrors) override {
        return owner_.ReadChunk(request_, address, length, buffer, reportErrors);
    }
    bool Cancelled() const override { return owner_.Cancelled(); }
    bool AskRetry(const std::string& question) override { return owner_.AskRetry(question); }
    void Progress(uint64_t done, uint64_t total) override {
        // Ranges accepted by RaruRangeOf are at most 64 MiB, so both counts fit even in 32-bit
        // message parameters.
        owner_.Post(kRaruMsgProgress, static_cast<uintptr_t>(done), static_cast<intptr_t>(total), {});
    }

private:
    RaruCapture& owner_;
    const RaruDownloadRequest request_;
    std::atomic<bool> ended_{false};
};

RaruCapture::RaruCapture() = default;

RaruCapture::~RaruCapture() {
    Shutdown();
}

// Locked because the worker thread copies the receiver in Post and AskRetry.
void RaruCapture::SetReceiver(ReceiverRef receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    receiver_ = std::move(receiver);
}

// Read afresh for each chunk, so a change applies from the next read and not to one already
// running.
void RaruCapture::SetReadTimeout(int64_t timeoutMs) {
    readTimeoutMs_.store(timeoutMs);
}

// An ended worker still counts as held, so Reap must come first. worker_ is not covered by the
// mutex: the methods that use it must be called from one thread.
bool RaruCapture::StartDownload(RaruDownloadRequest request) {
    if (worker_)
        return false;
    // Both must be cleared before the thread starts, or the new download would see the previous
    // cancel and stop at once.
    cancel_.store(false);
    cancelEvent_.Reset();
    worker_ = std::make_unique<Worker>(*this, std::move(request));
    if (!worker_->Start()) {
        worker_.reset();
        return false;
    }
    return true;
}

bool RaruCapture::IsHeld() const {
    return worker_ != nullptr;
}

bool RaruCapture::IsRunning() const {
    return worker_ && !worker_->Ended();
}

bool RaruCapture::Reap() {
    if (!worker_ || !worker_->Ended())
        return false;
    // The worker marks itself ended before it posts its last message, so it may still be using
    // this object; the join waits for that to finish.
    worker_->Join();
    worker_.reset();
    return true;
}

void RaruCapture::Cancel() {
    // The flag is set before the event, so that a waiter woken by the event already sees it. The
    // event is manual-reset and stays set, which also ends later waits until the next
    // StartDownload.
    cancel_.store(true);
    cancelEvent_.Set();
}

void RaruCapture::Shutdown() {
    if (!worker_)
        return;
    Cancel();
    worker_->Join();
    worker_.reset();
}

void RaruCapture::Answer(uint64_t question, bool yes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops a second answer and one meant for an earlier question: if question 3 is pending, a
    // late answer to question 2 changes nothing.
    if (!questionPending_ || question != question_)
        return;
    questionPending_ = false;
    answer_ = yes;
    answered_.Set();
}

void RaruCapture::Post(uint32_t id, uintptr_t wParam, intptr_t lParam, OwnedPayload payload) {
    ReceiverRef to;
    {
        // Only the copy is made under the lock; posting happens outside it, so the mutex is not
        // held during the call. Without a receiver nothing is posted.
        std::lock_guard<std::mutex> lock(mutex_);
        to = receiver_;
    }
    if (to)
        PostMessageTo(to, id, wParam, lParam, std::move(payload));
}

bool RaruCapture::ReadChunk(const RaruDownloadRequest& request, uint32_t address, uint32_t length, uint8_t* buffer,
                            bool reportErrors) {
    // Returns before reportErrors is looked at, so no error text is posted on this path.
    if (!request.readMemory || cancel_.load())
        return false;
    int error = 0;
    const int lengthRef = static_cast<int>(length);
    const RaruAbortFn abort = request.abort;
    // One guard per read: a read the target does not answer is ended by the
    // abort callback after the time-out, or at once by a cancel.
    WatchdogCall guard(readTimeoutMs_.load(), [abort] {
        if (abort)
            abort();
    }, &cancelEvent_);
    // The read counts only if the callback returns true and also leaves error at 0.
    const bool ok = guard.Run([&] {
        return request.readMemory(address, length, kRaruReadCommandLength, buffer, lengthRef, false, 0, false,
                                  &error) &&
               error == 0;
    });
    if (!ok && reportErrors)
        Post(kRaruMsgText, 0, 0, OwnedPayload::Own(new std::string(RaruReadFailedText(request.hint))));
    return ok;
}

bool RaruCapture::AskRetry(const std::string& question) {
    ReceiverRef to;
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        to = receiver_;
        // The new number, the pending mark and the reset event are set together before the
        // question is posted, so a fast answer is not lost and an old signal cannot answer it.
        number = ++question_;
        questionPending_ = true;
        answered_.Reset();
    }
    // Nobody to answer: as No.
    if (!to || !PostMessageTo(to, kRaruMsgQuestion, static_cast<uintptr_t>(number), 0,
                              OwnedPayload::Own(new std::string(question)))) {
        std::lock_guard<std::mutex> lock(mutex_);
        questionPending_ = false;
        return false;
    }
    AEvent* events[] = {&answered_, &cancelEvent_};
    // There is no time-out: the worker waits until Answer or Cancel. The array order matters, as
    // index 0 is tested below as the answer; a Yes that arrives together with a cancel counts as
    // No.
    const int which = WaitForAnyEvent(events, 2, kInfinite);
    std::lock_guard<std::mutex> lock(mutex_);
    questionPending_ = false;
    return which == 0 && answer_ && !cancel_.load();
}

RaruCapture& TraceloomCaptureState() {
    // Created on first use; its destructor cancels and joins a download still held.
    static RaruCapture capture;
    return capture;
}

// ------------------------------------------------------------ start and stop

RaruConfigActions::RaruConfigActions(const RaruConfigCallbacks& callbacks,
                                     std::function<void(const std::string&)> show)
    : callbacks_(callbacks), show_(std::move(show)) {}

// Without a capability object every flag reads false, so Start is sent without waiting and Stop
// asks for a download.
bool RaruConfigActions::Flag(int index) const {
    return callbacks_.capability && callbacks_.capability->IsSupported(static_cast<uint32_t>(index));
}

void RaruConfigActions::Show(const std::string& text) const {
    if (show_)
        show_(text);
}

void RaruConfigActions::OnButtonStart(const Settings& settings, RARUJobList& jobList) {
    // This flag is tested first and so wins over the disable flag. The header query follows Start
    // even if Start has shown an error.
    if (Flag(TargetCapability::kTarskRaruHeader)) {
        Start(true, settings, jobList);
        if (callbacks_.queryHeader) {
            int error = 0;
            if (!callbacks_.queryHeader(&error) || error != 0)
                Show(kRaruHeaderQueryFailed);
        }
    } else if (Flag(TargetCapability::kSwTracerDisable)) {
        Show(kRaruNotSupported);
    } else {
        // Waits for the target's answer only when both flags are set.
        Start(Flag(TargetCapability::kSwTracerEnable) && Flag(TargetCapability::kRazeRaruDynamicEnable), settings,
              jobList);
    }
}

void RaruConfigActions::Start(bool waitForAnswer, const Settings& settings, RARUJobList& jobList) {
    if (!callbacks_.start)
        return;
    const bool allTasks = settings.taskSelection == 0;
    // Stays all zero when all tasks are traced.
    int taskIds[kRaruTaskCount] = {};
    if (!allTasks) {
        for (int i = 0; i < kRaruTaskCount; ++i)
            taskIds[i] = static_cast<int>(RaruTaskId(settings.taskNames[i]));
    }
    int dataArea[kRaruDataAddressCount] = {};
    int* dataAddresses = dataArea;
    int error = 0;
    const bool sent = callbacks_.start(settings.timeScale, allTasks, false, false, false, taskIds, kRaruTaskCount, 0,
                                       &dataAddresses, kRaruDataAddressCount, waitForAnswer, error);
    // Error 3 counts as a failure even when the callback returned true; the other codes are looked
    // at only when it returned false.
    if (!sent || error == 3) {
        switch (error) {
        case 0:
        case 3:
            Show(callbacks_.hint ? kRaruSendFailedHint : kRaruSendFailed);
            break;
        case 1:
            Show(kRaruWrongReport);
            break;
        case 2:
            Show(kRaruTimeout);
            break;
        default:
            break;
        }
    }
    jobList.traceTimeScale = static_cast<uint32_t>(settings.timeScale);
    jobList.allTask = allTasks;
    jobList.taskFilter.clear();
    for (const std::string& name : settings.taskNames)
        jobList.taskFilter.push_back(name);
    // These zeros and the empty address list match the false flags and zero stack size passed to
    // the callback above; change both places together.
    jobList.traceRegister = 0;
    jobList.traceCallStack = 0;
    jobList.traceData = 0;
    jobList.traceStackSize = 0;
    jobList.dataAddress.clear();
}

RaruConfigActions::StopOutcome RaruConfigActions::OnButtonStop(RARUJobList& jobList, RaruDownloadRange& range) {
    // In this mode the target is only stopped, and range is left untouched.
    if (Flag(TargetCapability::kTarskRaruHeader))
        return Stop(false, jobList, range);
    if (Flag(TargetCapability::kSwTracerDisable)) {
        Show(kRaruNotSupported);
        return StopOutcome::Refused;
    }
    return Stop(true, jobList, range);
}

RaruConfigActions::StopOutcome RaruConfigActions::Stop(bool download, RARUJobList& jobList,
                                                       RaruDownloadRange& range) {
    if (!callbacks_.stop)
        return StopOutcome::NoCallback;
    int startTime1 = 0;
    int startTime2 = 0;
    unsigned long bufferStart = 0;
    unsigned long bufferEnd = 0;
    unsigned long current = 0;
    int timeScaleForOneSec = 0;
    bool wrapAround = false;
    int error = 0;
    if (!callbacks_.stop(startTime1, startTime2, bufferStart, bufferEnd, current, timeScaleForOneSec, wrapAround,
                         &error) ||
        error != 0) {
        Show(callbacks_.hint ? kRaruStopFailedHint : kRaruStopFailed);
        return StopOutcome::Failed;
    }
    // The job list is changed only after a successful stop, so a failed one keeps the earlier
    // times.
    jobList.headerStartTime1 = startTime1;
    // Keeps the low 18 bits, the range in which RaruCorrectStartTimes wraps ticks: 0x40005 becomes
    // 5.
    jobList.headerStartTime2 = startTime2 & 0x3FFFF;
    jobList.headerTimeScaleForOneSec = timeScaleForOneSec;
    if (!download)
        return StopOutcome::Stopped;
    RaruStopResult stop;
    stop.startTime1 = startTime1;
    stop.startTime2 = startTime2;
    stop.bufferStart = static_cast<uint32_t>(bufferStart);
    stop.bufferEnd = static_cast<uint32_t>(bufferEnd);
    stop.currentIndex = static_cast<uint32_t>(current);
    stop.timeScaleForOneSec = timeScaleForOneSec;
    stop.wrapAround = wrapAround;
    const unsigned long kLargestAddress = 0xFFFFFFFFul;
    // Tests the original values because the casts above drop high bits where unsigned long has 64
    // bits: 0x100001000 would otherwise pass as 0x1000.
    if (bufferStart > kLargestAddress || bufferEnd > kLargestAddress || current > kLargestAddress ||
        !RaruRangeOf(stop, range)) {
        Show(RaruReadFailedText(callbacks_.hint));
        return StopOutcome::BadRange;
    }
    return StopOutcome::Download;
}
