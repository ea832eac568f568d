#include "ReplayThread.h"

#include <algorithm>
#include <chrono>

#include "DecodedRecordReceivers.h"
#include "GpsReceiver.h"
#include "LogFileFlag.h"
#include "LogFileFormat.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "MainFrameMessages.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"
#include "WiFiEngineerDB.h"

namespace {

const char* const kReplayStreamNames[ReplayThread::kStreamCount] = {"L1", "SYS", "PS", "InfoText"};

} // namespace

ReplayThread::ReplayThread() {
    // The private store has decoders of its own, as every hub does; the
    // replay only fetches stored records, so none of them is shown one.
    auto wifi = std::make_unique<WiFiEngineerDB>();
    wifi_ = wifi.get();
    store_.SetWiFiDecoder(std::move(wifi));
    emDecoders_.Add(0, {}, nullptr);
    SetSpeed(1);
    Reset();
}

ReplayThread::~ReplayThread() {
    Stop();
    CloseLog();
}

void ReplayThread::CloseLog() {
    if (!file_)
        return;
    store_.SetLog(nullptr, nullptr, &storeLock_);
    cache_.Detach();
    std::fclose(file_);
    file_ = nullptr;
}

// ------------------------------------------------------------------ opening

bool ReplayThread::Init(const std::string& path, int64_t firstIndexHeader, LumbrixTran* engine, GpsReceiver* gps,
                        const ReplayReceivers& receivers) {
    OpenLog(path, firstIndexHeader, engine);
    if (!ComputeTimeRange()) {
        if (showMessage)
            showMessage(kInvalidTimeText);
        return false;
    }
    if (!receivers.l1 || !receivers.sys || !receivers.ps || !receivers.text) {
        if (showMessage)
            showMessage(kReceiversMissingText);
        return false;
    }
    gps_ = gps;
    receivers_ = receivers;
    return true;
}

bool ReplayThread::OpenLog(const std::string& path, int64_t firstIndexHeader, LumbrixTran* engine) {
    CloseLog();
    store_.Reset();
    for (int64_t& c : counts_)
        c = 0;
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f)
        throw ReplayThreadEx(kOpenFailedText);
    file_ = f;
    try {
        if (!engine || cache_.Attach(f) != 0 || fseeko(f, firstIndexHeader, SEEK_SET) != 0)
            throw ReplayThreadEx(kIncorrectFileText);
        // The private stores re-read and re-decode the log's frames with the
        // engine's decoders (their replay work area), under this thread's lock.
        store_.SetLog(f, &cache_, &storeLock_);
        store_.SetRedecoders(&engine->decoder, &engine->l1Decoder, &engine->asmContext);
        // The names of record texts (text searches, find by filter) as the
        // document's store has them.
        recordNames_ = std::make_unique<EngineRecordNames>(*engine);
        store_.GetPsDB().SetNameMaps(recordNames_.get());
        store_.GetPsDB().SetMessageDB(recordNames_.get());
        emDecoders_.SetDatabase(&engine->primaryDb);
        wifi_->SetDatabase(&engine->primaryDb);
        const LogVersion version = LogFormatVersion();
        const bool frameStored = RawFrameLogFlag();
        const bool l1TimeMaps = TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn);
        // Every header of the chain: the three index slots and the next one.
        for (;;) {
            const int64_t header = ftello(f);
            int64_t slots[kIndexMapSlotCount];
            if (header < 0 || !ReadIndexMapSlots(f, version, slots))
                break;
            if (slots[kL1IndexSlot] == 0 && slots[kSysIndexSlot] == 0 && slots[kPsIndexSlot] == 0)
                break;
            store_.SetIndexMap(header);
            if (!store_.LoadIndexes(f))
                throw ReplayThreadEx(kIncorrectFileText);
            if (frameStored && !store_.LoadLocalTimeMap(f))
                throw ReplayThreadEx(kIncorrectFileText);
            if (l1TimeMaps && !store_.GetL1DB().LoadTimeMaps(f))
                throw ReplayThreadEx(kIncorrectFileText);
            // A chain that points back into itself would never end.
            if (slots[kNextIndexMapSlot] <= header || fseeko(f, slots[kNextIndexMapSlot], SEEK_SET) != 0)
                break;
        }
    } catch (const ReplayThreadEx&) {
        throw;
    } catch (const std::exception&) {
        throw ReplayThreadEx(kIncorrectFileText);
    }
    counts_[kL1Stream] = store_.GetL1DB().GetCount();
    counts_[kSysStream] = store_.GetSysDB().GetCount();
    counts_[kPsStream] = store_.GetPsDB().GetCount();
    counts_[kInfoStream] = store_.GetInfoDB().GetCount();
    return true;
}

ReplayThread::TimedRecord ReplayThread::TimeOf(Stream s, int64_t index) {
    TimedRecord r;
    if (!InRange(s, index))
        return r;
    switch (s) {
    case kL1Stream:
        r.fetched = store_.GetL1DB().GetRecord(index, l1_, true);
        r.timed = L1_Trace::IsTimed(l1_.recordType);
        r.time = l1_.time;
        break;
    case kSysStream:
        r.fetched = store_.GetSysDB().GetRecord(index, sys_, true);
        r.time = sys_.time;
        break;
    case kPsStream:
        r.fetched = store_.GetPsDB().GetRecord(index, ps_, true);
        r.time = ps_.time;
        break;
    default:
        r.fetched = store_.GetInfoDB().GetRecord(index, info_);
        r.time = info_.time;
        break;
    }
    return r;
}

bool ReplayThread::ComputeTimeRange() {
    uint64_t start = 0, end = 0;
    auto candidate = [&](uint64_t t, bool isStart) {
        uint64_t& v = isStart ? start : end;
        if (v == 0 || (isStart ? t < v : t > v))
            v = t;
    };
    bool ok = true;
    try {
        const int64_t l1 = counts_[kL1Stream];
        for (int64_t i = 0; ok && i < l1; ++i) {
            const TimedRecord r = TimeOf(kL1Stream, i);
            ok = r.fetched;
            if (ok && r.timed) {
                candidate(r.time, true);
                break;
            }
        }
        for (int64_t i = l1 - 1; ok && i >= 0; --i) {
            const TimedRecord r = TimeOf(kL1Stream, i);
            ok = r.fetched;
            if (ok && r.timed) {
                candidate(r.time, false);
                break;
            }
        }
        for (Stream s : {kSysStream, kPsStream, kInfoStream}) {
            if (!ok || counts_[s] == 0)
                continue;
            const TimedRecord first = TimeOf(s, 0);
            const TimedRecord last = TimeOf(s, counts_[s] - 1);
            ok = first.fetched && last.fetched;
            if (ok) {
                candidate(first.time, true);
                candidate(last.time, false);
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    startTime_ = start;
    endTime_ = end;
    clock_ = start;
    return ok && end >= start;
}

// ------------------------------------------------------------------ control

bool ReplayThread::Start() {
    if (IsStarted())
        return false;
    Reset();
    stop_.Reset();
    return AThread::Start();
}

void ReplayThread::Reset() {
    std::lock_guard<std::mutex> lock(seekLock_);
    clock_ = startTime_.load();
    l1Due_ = 0;
    for (auto& n : next_)
        n = 0;
    for (int s = 0; s < kStreamCount; ++s) {
        failedIndex_[s] = -1;
        failures_[s] = 0;
    }
    seekForward_ = false;
    reverse_ = false;
    rewindPending_ = false;
    AThread::Resume();
}

void ReplayThread::Suspend() {
    if (!IsSuspended())
        AThread::Suspend();
}

void ReplayThread::Resume() {
    if (IsSuspended())
        AThread::Resume();
}

void ReplayThread::Stop() {
    Resume();
    if (!IsStarted())
        return;
    stop_.Set();
    Join();
    stop_.Reset();
}

void ReplayThread::SetSpeedLocked(uint32_t n) {
    if (n == 0)
        n = 1;
    previousSpeed_ = speed_.load();
    speed_ = n;
    tickInterval_ = 1000 / n;
}

void ReplayThread::SetSpeed(uint32_t n) {
    std::lock_guard<std::mutex> lock(seekLock_);
    SetSpeedLocked(n);
}

bool ReplayThread::Seek(uint64_t target) {
    std::lock_guard<std::mutex> lock(seekLock_);
    if (IsSeekingNow()) {
        if (!IsSuspended())
            return false;
        // The interrupted seek's speed must not become the one to return to.
        SetSpeedLocked(previousSpeed_);
    }
    const uint64_t clock = clock_;
    if (target < clock) {
        seekForward_ = false;
        rewindPending_ = true;
    } else if (target > clock) {
        rewindPending_ = false;
        seekForward_ = true;
    } else {
        seekForward_ = false;
        reverse_ = false;
        rewindPending_ = false;
        return false;
    }
    reverse_ = false;
    seekTarget_ = target;
    ++seekGeneration_;
    SetSpeedLocked(kSeekSpeed);
    return true;
}

void ReplayThread::GetTimes(uint64_t& start, uint64_t& current, uint64_t& end) const {
    start = startTime_;
    end = endTime_;
    current = std::min<uint64_t>(clock_, end);
}

bool ReplayThread::IsSeeking() const {
    return IsSeekingNow();
}

// ------------------------------------------------------------------ the thread

int64_t ReplayPacer::WaitMs(int64_t nowUs, int64_t shareUs, int64_t tickUs) {
    if (!started_) {
        started_ = true;
        dueUs_ = nowUs;
    }
    dueUs_ += shareUs;
    if (dueUs_ + tickUs < nowUs)
        dueUs_ = nowUs; // far behind: due now, paced from here on
    return dueUs_ > nowUs ? (dueUs_ - nowUs + 999) / 1000 : 0;
}

int ReplayThread::Run() {
    onThread_ = true;
    // Playing, a tick longer than kLongestSliceMs is served in slices (a
    // whole number of them to the step), each due its share of the tick's
    // wall time after the one before (ReplayPacer): the clock moves every
    // slice, and the replay keeps to its speed as long as the receivers
    // keep up. A seek runs whole steps without a wait.
    const auto origin = std::chrono::steady_clock::now();
    auto nowUs = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - origin)
            .count();
    };
    ReplayPacer pacer;
    for (;;) {
        const bool seeking = IsSeekingNow();
        const int64_t interval = tickInterval_;
        const uint64_t slices = seeking ? 1 : SlicesPerTick(interval);
        int64_t waitMs = interval;
        if (seeking || paused_) {
            // After a seek or a pause the slices are paced from the present.
            pacer.Restart();
            paused_ = false;
        }
        if (!seeking) {
            const int64_t shareUs = interval * 1000 / static_cast<int64_t>(slices);
            waitMs = pacer.WaitMs(nowUs(), shareUs, interval * 1000);
        }
        if (stop_.Wait(waitMs))
            break;
        PausePoint();
        if (Stopping() || !RunStep(kStep / slices))
            break;
    }
    onThread_ = false;
    return 0;
}

uint64_t ReplayThread::SlicesPerTick(int64_t tickMs) {
    if (tickMs <= kLongestSliceMs)
        return 1;
    return tickMs <= 5 * kLongestSliceMs ? 5 : 10;
}

void ReplayThread::PausePoint() {
    if (onThread_ && IsSuspended()) {
        WaitWhileSuspended();
        paused_ = true;
    }
}

bool ReplayThread::Post(uint32_t message) {
    return PostMessageTo(mainFrame_, message);
}

bool ReplayThread::RunTick() {
    return RunStep(kStep);
}

bool ReplayThread::RunStep(uint64_t step) {
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        if (rewindPending_) {
            for (int s = 0; s < kStreamCount; ++s)
                if (next_[s] >= counts_[s] - 1)
                    next_[s] = std::max<int64_t>(counts_[s] - 2, 0);
            reverse_ = true;
            rewindPending_ = false;
        }
    }
    JumpSeek();
    // A seek runs whole steps.
    const bool seeking = IsSeekingNow();
    const uint64_t advance = seeking ? kStep : step;
    if (seeking) {
        // Nothing is delivered: the streams are passed one after the other.
        ServeL1();
        ServeSimple(kSysStream);
        ServeSimple(kPsStream);
        ServeSimple(kInfoStream);
        // An untimed layer-1 record met after the seek follows the time the
        // seek came to, not a record delivered before it.
        l1Due_ = clock_;
    } else {
        ServeInTimeOrder();
    }
    AdvanceClock(advance);
    if (!AllFinished())
        return true;
    Post(UM_REPLAY_END);
    clock_ -= advance;
    return false;
}

void ReplayThread::ServeInTimeOrder() {
    // The next record of each stream, read once and kept in the stream's
    // work record until it is delivered. An untimed layer-1 record takes
    // the time of the layer-1 record before it, so it follows that one.
    TimedRecord head[kStreamCount];
    bool open[kStreamCount];
    bool l1Delivered = false;
    auto readHead = [&](Stream s) {
        open[s] = false;
        while (InRange(s, next_[s])) {
            head[s] = TimeOf(s, next_[s]);
            if (head[s].fetched) {
                if (s == kL1Stream && !head[s].timed)
                    head[s].time = l1Due_;
                open[s] = Due(head[s].time) || (s == kL1Stream && !head[s].timed);
                return;
            }
            // A layer-1 record that fails after one of this step's is passed
            // over; any other that fails waits for the next step (and is
            // skipped after kFetchAttempts of them).
            if (s == kL1Stream && l1Delivered) {
                MoveOn(s);
                continue;
            }
            if (!SkipAfterFailures(s))
                return;
        }
    };
    for (int i = 0; i < kStreamCount; ++i)
        readHead(static_cast<Stream>(i));
    while (!Stopping()) {
        int pick = -1;
        for (int i = 0; i < kStreamCount; ++i)
            if (open[i] && (pick < 0 || head[i].time < head[pick].time))
                pick = i; // the earliest; equal times in stream order
        if (pick < 0)
            return;
        PausePoint();
        const Stream s = static_cast<Stream>(pick);
        if (s == kL1Stream) {
            l1Delivered = true;
            l1Due_ = head[s].time;
        }
        Deliver(s);
        readHead(s);
    }
}

bool ReplayThread::SkipAfterFailures(Stream s) {
    const int64_t index = next_[s];
    if (failedIndex_[s] != index) {
        failedIndex_[s] = index;
        failures_[s] = 0;
    }
    if (++failures_[s] < kFetchAttempts)
        return false;
    failedIndex_[s] = -1;
    failures_[s] = 0;
    MoveOn(s);
    InfoText line;
    line.time = clock_;
    line.text = std::string("Replay: record ") + std::to_string(index) + " of the " + kReplayStreamNames[s] +
                " records cannot be read; it is skipped.";
    receivers_.text->OnInfoText(line);
    return true;
}

void ReplayThread::Deliver(Stream s) {
    if (!IsSeekingNow()) {
        switch (s) {
        case kL1Stream:
            receivers_.l1->OnL1Record(l1_);
            break;
        case kSysStream:
            receivers_.sys->OnSysRecord(sys_);
            break;
        case kPsStream:
            if (ps_.kind == kPsEmPrimitive && !emNoticePosted_ && Post(UM_REPLAY_RECORD)) {
                emNoticePosted_ = true;
                stop_.Wait(emNoticePauseMs_);
            }
            if (ps_.kind == kPsStoredKind10 && gps_)
                gps_->WriteRecord(ps_); // a failed write is ignored
            receivers_.ps->OnPsRecord(ps_);
            break;
        default:
            receivers_.text->OnInfoText(info_);
            break;
        }
    }
    MoveOn(s);
}

void ReplayThread::ServeL1() {
    if (!InRange(kL1Stream, next_[kL1Stream]))
        return;
    const TimedRecord first = TimeOf(kL1Stream, next_[kL1Stream]);
    if (!first.fetched) {
        SkipAfterFailures(kL1Stream);
        return;
    }
    if (first.timed && !Due(first.time))
        return;
    Deliver(kL1Stream);
    while (InRange(kL1Stream, next_[kL1Stream]) && !Stopping()) {
        PausePoint();
        const TimedRecord r = TimeOf(kL1Stream, next_[kL1Stream]);
        if (!r.fetched) {
            MoveOn(kL1Stream); // a later record that fails is passed over
            continue;
        }
        if (r.timed && !Due(r.time))
            break;
        Deliver(kL1Stream);
    }
}

void ReplayThread::ServeSimple(Stream s) {
    while (InRange(s, next_[s]) && !Stopping()) {
        PausePoint();
        const TimedRecord r = TimeOf(s, next_[s]);
        if (!r.fetched) {
            if (!SkipAfterFailures(s))
                return;
            continue;
        }
        if (!Due(r.time))
            return;
        Deliver(s);
    }
}

void ReplayThread::AdvanceClock(uint64_t step) {
    std::lock_guard<std::mutex> lock(seekLock_);
    if (reverse_) {
        clock_ -= kStep;
        if (clock_ <= seekTarget_) {
            reverse_ = false;
            rewindPending_ = false;
            SetSpeedLocked(previousSpeed_);
            for (auto& n : next_)
                if (n < 0)
                    n = 0;
            Post(UM_REPLAY_STEP);
        }
        return;
    }
    clock_ += step;
    if (seekForward_ && clock_ >= seekTarget_) {
        seekForward_ = false;
        SetSpeedLocked(previousSpeed_);
        Post(UM_REPLAY_STEP);
    }
}

bool ReplayThread::AllFinished() const {
    for (int s = 0; s < kStreamCount; ++s)
        if (next_[s] < counts_[s] - 1)
            return false;
    return true;
}

// ------------------------------------------------------------------ seeking

int64_t ReplayThread::FirstAtOrAfter(Stream s, int64_t from, int64_t to, uint64_t time) {
    int64_t lo = std::max<int64_t>(from, 0), hi = std::min(to, counts_[s]);
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        // Layer 1: the first timed record at or after mid decides.
        int64_t at = mid;
        TimedRecord r = TimeOf(s, at);
        while (s == kL1Stream && at + 1 < hi && !(r.fetched && r.timed))
            r = TimeOf(s, ++at);
        if (!r.fetched || !r.timed || r.time >= time)
            hi = mid;
        else
            lo = at + 1;
    }
    return lo;
}

void ReplayThread::JumpSeek() {
    uint64_t clock, target, generation;
    bool forward;
    {
        std::lock_guard<std::mutex> lock(seekLock_);
        if (!seekForward_ && !reverse_)
            return;
        forward = seekForward_;
        clock = clock_;
        target = seekTarget_;
        generation = seekGeneration_;
    }
    // Ticks the seek still needs; the last one is run as an ordinary tick.
    const uint64_t distance = forward ? (target > clock ? target - clock : 0) : (clock > target ? clock - target : 0);
    const uint64_t ticks = (distance + kStep - 1) / kStep;
    if (ticks < 2)
        return;
    const uint64_t skipped = (ticks - 1) * kStep;
    const uint64_t jumped = forward ? clock + skipped : clock - skipped;
    int64_t moved[kStreamCount];
    for (int i = 0; i < kStreamCount; ++i) {
        const Stream s = static_cast<Stream>(i);
        const int64_t n = next_[s];
        if (forward) {
            // Every record before the new clock has been passed.
            moved[s] = std::max(n, FirstAtOrAfter(s, n, counts_[s], jumped));
        } else {
            // Every record at or after the new clock has been passed backwards.
            moved[s] = std::min(n, FirstAtOrAfter(s, 0, n + 1, jumped) - 1);
        }
    }
    std::lock_guard<std::mutex> lock(seekLock_);
    if (generation != seekGeneration_)
        return; // another seek was asked for meanwhile
    clock_ = jumped;
    for (int s = 0; s < kStreamCount; ++s)
        next_[s] = moved[s];
}
