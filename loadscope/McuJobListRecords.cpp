// The RAZE record reader: records of the standard, Tarsk and header-less
// legacy layouts become the jobs of the list on one QBit time axis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "DebugOutput.h"
#include "ByteStream.h"
#include "HugePages.h"
#include "McuJobList.h"
#include "RazeTarskJobs.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace {

constexpr const char* kBufferFailed = "Failed to allocate extrainfo buffer. size: %d";
constexpr const char* kTimeFailed =
    "Failed to parse the raw data to get correct time information.                               \n"
    "Currrent file position: %lld, job's size: %d, last_timestamp: 0x%X, timestamp: 0x%X";
constexpr const char* kOutOfMemory = "Out of memory. Please split RAZE file first.";
// Job names live for the whole run of the program (McuName's table), so a
// file naming more jobs than any log does is refused instead of filling it.
constexpr uint32_t kMaxNewJobNames = 1u << 20;
constexpr const char* kTooManyJobNames =
    "The file names more than %u different jobs: it is damaged or it is no RAZE log.";
struct TooManyJobNames {};
constexpr const char* kNoUscnt = "Failed to get \"USCNT\" field from database.";
// A file without a RAZE identifier is read as header-less records; one whose
// task record names its task with other bytes than text is no such log.
constexpr const char* kLegacyDamagedFormat =
    "The file has no RAZE identifier and is damaged as a header-less RAZE file: the record at byte %lld "
    "names its task with bytes that are no text.";

// A header-less record's task switch (first byte below 0x80, last byte not
// an interrupt's 0xAA) names its task in up to four printable characters,
// ending at the first zero byte.
bool LegacyTaskNameIsText(const uint8_t* id) {
    if (id[0] >= 0x80 || id[3] == 0xAA)
        return true; // no task switch
    for (int i = 0; i < 4 && id[i] != 0; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}
constexpr const char* kLost = "%Lost";

// The most extra-information values a legacy record layout may give.
constexpr int64_t kMaxLegacyValues = 16384;


// One record as the time and job rules see it.
struct RawRecord {
    uint8_t id[4] = {};
    uint32_t counter = 0;
    uint32_t frameLength = 0; // old clock: the record's frame length
    uint32_t frameNo = 0;
};

enum class RecordKind { Skip, FunctionEntry, FunctionExit, SourceMark, HwStart, HwEnd, BackToTask, IrqExit, IrqEntry, Task };

RecordKind Classify(const uint8_t* b, bool legacy) {
    if (b[0] >= 0xE0 && b[0] <= 0xE4)
        return static_cast<RecordKind>(static_cast<int>(RecordKind::FunctionEntry) + (b[0] - 0xE0));
    if (b[0] == 0xBB && b[1] == 0xBB && b[2] == 0xBB && b[3] == 0xBB)
        return legacy ? RecordKind::Skip : RecordKind::BackToTask;
    const bool irqPair = b[2] == 0xAA && b[3] == 0xAA;
    if (irqPair && b[0] == 0xAA)
        return RecordKind::IrqExit;
    if (!irqPair && b[0] >= 0x80)
        return RecordKind::Skip;
    if (b[3] == 0xAA)
        return RecordKind::IrqEntry;
    return b[0] < 0x80 ? RecordKind::Task : RecordKind::Skip;
}

} // namespace

// The state of one read: current job, interrupt and call stacks, pending
// custom segment, open hardware jobs, previous record. What the list keeps
// per name (job counts, call times, open and completed calls) is gathered
// here in arrays indexed by the name's number and handed to the list's maps
// when the read ends, so that a record costs no map look-up.
class RazeRecordReader {
public:
    RazeRecordReader(McuJobList& list, HeaderInfo& info, bool legacy)
        : list_(list), info_(info), legacy_(legacy),
          fcore_(LoadscopeCapability().IsSupported(TargetCapability::kDbOnFcore)), timeline_(list) {
        std::string frameIrqName;
        list_.GetIRQName(irqNames_, frameIrqName);
        frameIrqName_ = frameIrqName;
        list_.GetTaskName(taskNames_);
        list_.extraInfoCount = static_cast<int>(list_.extraInfoNames.size());
    }

    // Record buffers of bytes (header files) or values (legacy files).
    // Zeroed bytes follow the record: a plug-in reading more than its item
    // holds reads them, not past the buffer (8 bytes for every value).
    void AllocateBuffers(size_t bytes) {
        size_t padding = 0;
        for (const ExtraParsingInfo& item : list_.infoItems)
            if (item.enabled && item.type >= 65542 && item.type <= 65551)
                padding += 8 + 8 * static_cast<size_t>(std::max(item.count, 0));
        previous_.assign(bytes + padding, 0);
        current_.assign(bytes + padding, 0);
    }
    void AllocateValues(size_t count) {
        previousValues_.assign(count, 0);
        currentValues_.assign(count, 0);
    }
    uint8_t* CurrentBytes() { return current_.data(); }
    // The records the read may give at most (0: not known).
    void SetRecordBound(int64_t records) { recordBound_ = records > 0 ? static_cast<size_t>(records) : SIZE_MAX; }
    std::vector<int>& CurrentValues() { return currentValues_; }

    // Header files: a frame number below the last ends the read.
    bool CheckTime(const RawRecord& r, int64_t position, std::string& error) const {
        if (first_ || static_cast<int32_t>(r.frameNo) >= static_cast<int32_t>(lastFrame_))
            return true;
        char text[320];
        std::snprintf(text, sizeof text, kTimeFailed, static_cast<long long>(position),
                      static_cast<int>(info_.jobSize), lastFrame_, r.frameNo);
        error += text;
        return false;
    }

    // One record after its time check.
    void Process(const RawRecord& r) {
        const RecordKind kind = Classify(r.id, legacy_);
        if (kind == RecordKind::Skip)
            return;
        Stamp(r);
        // A task or interrupt record ends a stretch: the sample of it is
        // named after the job that ran (endedName_), else the current job.
        bool stretchEnded = false;
        bool ignoredExit = false;
        switch (kind) {
        case RecordKind::IrqEntry: {
            const McuName name = IrqName(r.id[1] * 256 + r.id[0]);
            irqStack_.push_back(name);
            TaskOrInterrupt(name, r);
            stretchEnded = true;
            break;
        }
        case RecordKind::IrqExit: {
            const bool wasEmpty = irqStack_.empty();
            if (!wasEmpty)
                irqStack_.pop_back();
            McuName name;
            if (!irqStack_.empty())
                name = irqStack_.back();
            else if (!(legacy_ && wasEmpty) && (fcore_ || info_.irqReturnsToTask))
                name = lastTask_;
            TaskOrInterrupt(name, r);
            stretchEnded = true;
            break;
        }
        case RecordKind::BackToTask:
            irqStack_.clear();
            TaskOrInterrupt(lastTask_, r);
            stretchEnded = true;
            break;
        case RecordKind::Task: {
            irqStack_.clear();
            const McuName name = TaskName(r.id);
            lastTask_ = name;
            TaskOrInterrupt(name, r);
            stretchEnded = true;
            break;
        }
        case RecordKind::SourceMark: {
            McuJob mark(ShortName(r.id), now_, now_);
            mark.frameNo = r.frameNo;
            mark.counter = r.counter;
            list_.InsertSourceMark(mark);
            break;
        }
        case RecordKind::HwStart: {
            const McuName name = ShortName(r.id);
            McuJob job(name, now_, 0);
            job.frameNo = r.frameNo;
            job.counter = r.counter;
            auto it = openHw_.find(name);
            if (it != openHw_.end()) {
                it->second.end = now_ - 1;
                list_.InsertHWJob(std::move(it->second));
                it->second = job;
            } else {
                openHw_.emplace(name.str(), job);
            }
            break;
        }
        case RecordKind::HwEnd: {
            auto it = openHw_.find(ShortName(r.id));
            if (it != openHw_.end()) {
                it->second.end = now_;
                list_.InsertHWJob(std::move(it->second));
                openHw_.erase(it);
            }
            break;
        }
        case RecordKind::FunctionEntry:
            FunctionEntry(ShortName(r.id), r);
            break;
        case RecordKind::FunctionExit:
            ignoredExit = !FunctionExit(ShortName(r.id), r);
            break;
        case RecordKind::Skip:
            break;
        }
        lastFrame_ = r.frameNo;
        lastCounter_ = r.counter;
        if (ignoredExit)
            return;
        if (previousTime_ != 0 && list_.extraInfoCount > 0) {
            const McuName sampleName = stretchEnded ? endedName_ : current_name_;
            if (legacy_)
                list_.InsertExtraInfo(previousValues_, previousTime_, sampleName);
            else
                list_.InsertExtraInfo(reinterpret_cast<char*>(previous_.data()),
                                      reinterpret_cast<char*>(current_.data()), now_, previousTime_, sampleName);
        }
        previousTime_ = now_;
        previous_.swap(current_);
        previousValues_.swap(currentValues_);
    }

    // A Tarsk loss packet.
    void Loss(uint32_t length) {
        const int jobs = list_.GetSize();
        if (!list_.pdiInfos.empty() && list_.pdiInfos.back().jobIndex == jobs) {
            PdiInfo& last = list_.pdiInfos.back();
            last.lostBytes = static_cast<int>(static_cast<uint32_t>(last.lostBytes) + length);
        } else {
            list_.pdiInfos.push_back(PdiInfo{current_name_.str(), static_cast<int>(length), jobs});
        }
        irqStack_.clear();
        for (const McuName& name : callStack_)
            State(name).depth = 0;
        callStack_.clear();
        lossPending_ = true;
    }

    void Finish() {
        if (!pending_.name.empty()) {
            McuJob segment(pending_.name, pending_.start, 0);
            segment.flags = pending_.atEntry ? McuJob::CallEntry : 0;
            segment.frameNo = pending_.frameNo;
            segment.counter = pending_.counter;
            InsertCustomJob(segment);
        }
        for (const uint32_t id : openNames_)
            for (McuJob& call : StateOf(id).open)
                InsertCall(call);
        for (const uint32_t id : openNames_)
            StateOf(id).open.clear();
        openNames_.clear();
        HandOver();
        // Calls are appended as they end, which for calls of one name that do
        // not overlap is already the order of their starts: only a list out of
        // order is sorted (a stable sort of millions of calls costs seconds).
        const auto byStart = [](const McuJob& a, const McuJob& b) { return a.start < b.start; };
        for (auto& [name, calls] : list_.customJobsCS)
            if (!std::is_sorted(calls.begin(), calls.end(), byStart))
                std::stable_sort(calls.begin(), calls.end(), byStart);
        for (auto& [name, job] : openHw_) {
            job.end = 0;
            list_.InsertHWJob(std::move(job));
        }
        openHw_.clear();
        if (!current_name_.empty()) {
            uint64_t end = currentStart_ + 100;
            if (!list_.empty() && list_.back().end > currentStart_)
                end = list_.back().end > list_.back().start ? list_.back().end : list_.back().start;
            McuJob job(current_name_, currentStart_, end);
            job.frameNo = currentFrameNo_;
            job.counter = currentCounter_;
            list_.Insert(std::move(job));
        }
        if (legacy_)
            list_.InsertExtraInfo(previousValues_, previousTime_, current_name_);
        else
            list_.InsertExtraInfo(reinterpret_cast<char*>(previous_.data()), nullptr, list_.endTime, previousTime_,
                                  current_name_);
    }

private:
    struct Segment {
        McuName name;
        uint64_t start = 0;
        uint32_t frameNo = 0;
        uint32_t counter = 0;
        bool atEntry = false;
    };

    // What the read gathered for one name.
    struct NameState {
        int jobs = 0;              // timeline jobs (the list's jobCount)
        bool custom = false;       // has custom segments
        uint64_t customTime = 0;   // their durations (the list's customJobTime)
        int depth = 0;             // open calls on the call stack
        bool listedOpen = false;   // in openNames_
        std::vector<McuJob> open;  // calls entered, not yet ended
        std::vector<McuJob> calls; // calls ended (the list's customJobsCS)
    };

    // The state of a name: in an array for the first numbers of the name
    // table (a read of the program's logs), else in a map, so that a read
    // late in a process that has seen many names is not given an array of
    // all of them.
    static constexpr uint32_t kDirectNames = 1u << 16;
    NameState& State(McuName name) { return StateOf(name.Id()); }
    NameState& StateOf(uint32_t id) {
        if (id >= kDirectNames)
            return farNames_[id];
        if (id >= names_.size())
            names_.resize(std::min<size_t>(kDirectNames, std::max<size_t>(id + 1, 2 * names_.size())));
        return names_[id];
    }

    // A record's name from its bytes, cached by those bytes (kind tells the
    // caches of task names and of three-byte names apart).
    template <class Make> McuName CachedName(uint64_t key, Make make) {
        NameSlot& slot = nameCache_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kNameCacheBits)];
        if (!slot.used || slot.key != key) {
            slot.key = key;
            slot.name = make();
            slot.used = true;
            if (McuName::Count() - namesAtStart_ > kMaxNewJobNames)
                throw TooManyJobNames{};
        }
        return slot.name;
    }
    // A function, hardware job or source mark: the three bytes after the kind.
    McuName ShortName(const uint8_t* id) {
        const uint64_t key = (uint64_t{1} << 32) | id[1] | (uint32_t{id[2]} << 8) | (uint32_t{id[3]} << 16);
        return CachedName(key, [id] { return McuName(RazeName(id + 1, 3)); });
    }
    McuName TaskName(const uint8_t* id) {
        const uint32_t raw = LoadLe32(id);
        return CachedName(raw, [this, id, raw] {
            if (fcore_ && !legacy_) {
                auto it = taskNames_.find(static_cast<int32_t>(raw));
                if (it != taskNames_.end())
                    return McuName(it->second);
            }
            return McuName(RazeName(id, 4));
        });
    }
    McuName IrqName(int number) {
        const uint64_t key = (uint64_t{2} << 32) | static_cast<uint32_t>(number);
        return CachedName(key, [this, number] {
            auto it = irqNames_.find(number);
            if (it != irqNames_.end())
                return McuName(it->second);
            char text[24];
            std::snprintf(text, sizeof text, "IRQ0x%x", number);
            return McuName(text);
        });
    }

    // The list's inserts without their map look-ups (HandOver fills the maps).
    void InsertTimelineJob(const McuJob& job) {
        list_.endTime = job.end;
        ++State(job.name).jobs;
        if (job.end > job.start && job.name == idle_)
            list_.idleTime += job.end - job.start;
        list_.push_back(job);
    }
    void InsertCustomJob(const McuJob& job) {
        NameState& state = State(job.name);
        state.custom = true;
        state.customTime += job.end > job.start ? job.end - job.start : now_ - job.start;
        list_.customJobs.push_back(job);
    }
    void InsertCall(const McuJob& call) {
        std::vector<McuJob>& calls = State(call.name).calls;
        if (calls.size() == calls.capacity()) {
            // Pages of the capacity not written cost nothing: growing eightfold
            // (up to one call per record) writes each call about once more
            // instead of the doubling's twice.
            size_t grown = std::min(std::max<size_t>(4096, 8 * calls.capacity()), recordBound_);
            if (grown <= calls.size())
                grown = 2 * calls.capacity();
            calls.reserve(grown);
            AdviseHugePages(calls.data(), calls.capacity() * sizeof(McuJob));
        }
        calls.push_back(call);
    }
    void OpenCall(const McuJob& call) {
        NameState& state = State(call.name);
        if (!state.listedOpen) {
            state.listedOpen = true;
            openNames_.push_back(call.name.Id());
        }
        state.open.push_back(call);
    }

    // Gives the list what was gathered per name.
    void HandOver() {
        for (uint32_t id = 0; id < names_.size(); ++id)
            HandOver(id, names_[id]);
        for (auto& [id, state] : farNames_)
            HandOver(id, state);
    }
    void HandOver(uint32_t id, NameState& state) {
        if (state.jobs == 0 && !state.custom && state.calls.empty())
            return;
        const std::string& name = McuName::NameOf(id);
        if (state.jobs != 0)
            list_.jobCount[name] += state.jobs;
        if (state.custom) {
            auto [it, added] = list_.customJobTime.try_emplace(name, 0);
            it->second += state.customTime;
            if (added)
                list_.customJobShown.push_back(true);
        }
        if (!state.calls.empty()) {
            std::vector<McuJob>& calls = list_.customJobsCS[name];
            if (calls.empty())
                calls.swap(state.calls);
            else
                calls.insert(calls.end(), state.calls.begin(), state.calls.end());
            std::vector<McuJob>().swap(state.calls);
        }
        state.jobs = 0;
        state.custom = false;
        state.customTime = 0;
    }

    // Steps 2 to 6 of the time of a record.
    void Stamp(const RawRecord& r) {
        if (first_) {
            lastCounter_ = r.counter ? r.counter - 1 : 0;
            lastFrame_ = r.frameNo;
            if (!legacy_)
                previous_ = current_;
            else
                previousValues_ = currentValues_;
            if (r.counter != 0)
                first_ = false;
        }
        uint64_t wrap = info_.oldClock ? r.frameLength : info_.clockWrap;
        const bool frames = info_.useFrames != 0 && (!legacy_ || info_.hasFrameNo);
        // Hostile counters and frame lengths must not make time run backwards:
        // the arithmetic is signed and wide, and a negative step counts as 0.
        using Wide = __int128;
        auto counterDifference = [&]() -> Wide {
            return r.counter >= lastCounter_ ? static_cast<Wide>(r.counter) - lastCounter_
                                             : static_cast<Wide>(wrap) - lastCounter_ + r.counter;
        };
        Wide step;
        if (!frames) {
            step = counterDifference();
        } else if (!frameIrqName_.empty() && current_name_ == frameIrqName_ && r.frameNo > lastFrame_) {
            uint64_t k = static_cast<uint64_t>(r.frameNo) - lastFrame_;
            if (wrap & 0x8000u) {
                wrap &= ~static_cast<uint64_t>(0x8000u);
                if (k > 0)
                    k -= 1;
            }
            if (r.counter >= lastCounter_ && k > 0)
                k -= 1;
            step = static_cast<Wide>(k) * wrap - lastCounter_ + r.counter;
        } else if (r.frameNo > lastFrame_) {
            step = static_cast<Wide>(static_cast<uint64_t>(r.frameNo) - lastFrame_) * wrap - lastCounter_ + r.counter;
        } else {
            step = counterDifference();
        }
        uint64_t d = step <= 0 ? 0 : step >= INT64_MAX ? static_cast<uint64_t>(INT64_MAX) : static_cast<uint64_t>(step);
        if (!info_.oldClock) {
            const double q = static_cast<double>(d) / static_cast<double>(info_.clockRatio);
            d = !std::isfinite(q) || q <= 0 ? 0 : q >= 9.2e18 ? static_cast<uint64_t>(INT64_MAX) : static_cast<uint64_t>(q);
        }
        now_ += d;
    }

    // A task or interrupt record: ends the running stretch (its name stays in
    // endedName_ for the sample of it) and starts the next.
    void TaskOrInterrupt(McuName name, const RawRecord& r) {
        if (lossPending_) {
            current_name_ = lost_;
            if (list_.empty()) {
                currentStart_ = now_;
                now_ += 100;
            }
            for (const uint32_t id : openNames_) {
                NameState& state = StateOf(id);
                for (McuJob& call : state.open) {
                    call.end = now_;
                    InsertCall(call);
                }
                state.open.clear();
                state.listedOpen = false;
            }
            openNames_.clear();
            lossPending_ = false;
        }
        endedName_ = current_name_;
        if (currentStart_ != 0 && !endedName_.empty()) {
            McuJob job(endedName_, currentStart_, now_);
            job.frameNo = currentFrameNo_;
            job.counter = currentCounter_;
            InsertTimelineJob(job);
        }
        current_name_ = name;
        currentStart_ = now_;
        currentFrameNo_ = r.frameNo;
        currentCounter_ = r.counter;
    }

    void FunctionEntry(McuName name, const RawRecord& r) {
        McuJob call(name, now_, 0);
        call.flags = McuJob::CallEntry;
        OpenCall(call);
        callStack_.push_back(name);
        ++State(name).depth;
        currentFunction_ = name;
        EmitSegment(name, true, r);
    }

    static constexpr size_t kOpenCallsLookedAt = 256;

    // False for an exit that is not the innermost open call (ignored).
    bool FunctionExit(McuName name, const RawRecord& r) {
        {
            std::vector<McuJob>& calls = State(name).open;
            // Only the latest open calls are looked at: a file with many calls
            // left open in another task would otherwise make every exit scan
            // (and erase from) all of them.
            const size_t lowest = calls.size() > kOpenCallsLookedAt ? calls.size() - kOpenCallsLookedAt : 0;
            for (size_t i = calls.size(); i-- > lowest;) {
                McuJob& call = calls[i];
                if (call.end != 0 || !StartsInCurrentTask(call.start))
                    continue;
                McuJob done = call;
                done.end = now_;
                done.flags |= McuJob::CallComplete;
                InsertCall(done);
                calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        if (!callStack_.empty()) {
            if (callStack_.back() != name)
                return false;
            callStack_.pop_back();
            --State(name).depth;
            currentFunction_ = callStack_.empty() ? McuName() : callStack_.back();
        } else {
            currentFunction_ = McuName();
        }
        EmitSegment(name, false, r);
        return true;
    }

    // Whether a call started in a timeline job of the running job's name, or
    // in the stretch still open.
    bool StartsInCurrentTask(uint64_t start) {
        if (list_.empty() || start >= list_.endTime)
            return true;
        // The job Search finds; calls end soon after they start, so the
        // cursor takes a few steps back from the list's end.
        const int index = timeline_.Find(start);
        for (int k = index; k <= index + 1 && k < list_.GetSize(); ++k) {
            const McuJob& job = list_[static_cast<size_t>(k)];
            if (job.name == current_name_ && job.start <= start && start <= job.end)
                return true;
        }
        return false;
    }

    void EmitSegment(McuName name, bool entry, const RawRecord& r) {
        if (pending_.start != 0) {
            const bool endsHere = !entry && name == pending_.name;
            McuJob segment(pending_.name, pending_.start, 0);
            segment.flags = pending_.atEntry ? McuJob::CallEntry : 0;
            segment.frameNo = pending_.frameNo;
            segment.counter = pending_.counter;
            if (endsHere) {
                segment.flags |= McuJob::CallExit;
                if (State(name).depth < 1)
                    segment.flags |= McuJob::CallComplete;
                segment.end = now_;
            }
            if (!segment.name.empty())
                InsertCustomJob(segment);
        }
        pending_ = Segment{currentFunction_, now_, r.frameNo, r.counter, entry};
    }

    McuJobList& list_;
    HeaderInfo& info_;
    const bool legacy_;
    const bool fcore_;
    const McuName idle_{"IDLE"};
    const McuName lost_{kLost};
    std::map<int, std::string> irqNames_;
    McuName frameIrqName_;
    std::map<int, std::string> taskNames_;
    McuJobCursor timeline_;

    struct NameSlot {
        uint64_t key = 0;
        McuName name;
        bool used = false;
    };
    static constexpr int kNameCacheBits = 8;
    NameSlot nameCache_[1 << kNameCacheBits];
    const uint32_t namesAtStart_ = McuName::Count();
    std::vector<NameState> names_;
    std::unordered_map<uint32_t, NameState> farNames_;
    std::vector<uint32_t> openNames_; // names with open calls, in the order they came
    size_t recordBound_ = SIZE_MAX;

    uint64_t now_ = 0;
    bool first_ = true;
    uint32_t lastFrame_ = 0;
    uint32_t lastCounter_ = 0;
    McuName current_name_;
    McuName endedName_;
    uint64_t currentStart_ = 0;
    uint32_t currentFrameNo_ = 0;
    uint32_t currentCounter_ = 0;
    McuName lastTask_;
    std::vector<McuName> irqStack_;
    std::vector<McuName> callStack_;
    McuName currentFunction_;
    Segment pending_;
    std::map<std::string, McuJob> openHw_;
    bool lossPending_ = false;
    std::vector<uint8_t> previous_;
    std::vector<uint8_t> current_;
    std::vector<int> previousValues_;
    std::vector<int> currentValues_;
    uint64_t previousTime_ = 0;
};

void McuJobList::InsertExtraInfo(char* record, char* nextRecord, uint64_t now, uint64_t time, McuName name) {
    ExtraInfo sample;
    sample.time = time;
    sample.jobName = name;
    const size_t n = extraInfoCount > 0 ? static_cast<size_t>(extraInfoCount) : 0;
    sample.values.assign(n, 0);
    size_t k = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    const unsigned dt = static_cast<unsigned>(now - time);
    for (const ExtraParsingInfo& item : infoItems) {
        if (!item.enabled || !record)
            continue;
        if (item.type == 259) {
            for (int v = 0; v < item.count && k < n; ++v)
                sample.values[k++] = static_cast<int>(LoadLe32(bytes + item.offset + 4 * v));
        } else if (item.type == 260) {
            const uint64_t total = LoadLe32(bytes + item.offset);
            const uint64_t a = LoadLe32(bytes + item.offset + 4);
            const uint64_t b = LoadLe32(bytes + item.offset + 8);
            const int ra = total ? static_cast<int>(a * 100 / total) : 0;
            const int rb = total ? static_cast<int>(b * 100 / total) : 0;
            if (k < n)
                sample.values[k++] = ra;
            if (k < n)
                sample.values[k++] = rb;
        } else if (item.type >= 65542 && item.type <= 65551) {
            const int* result = nullptr;
            if (tarskMode && item.Parsing_Info_TARSK)
                result = item.Parsing_Info_TARSK(record, nextRecord, dt);
            else if (!tarskMode && item.Parsing_Info)
                result = item.Parsing_Info(record + item.offset, dt);
            for (int v = 0; v < item.count && k < n; ++v)
                sample.values[k++] = result ? result[v] : 0;
        }
    }
    for (size_t i = 0; i < n && i < extraInfoMax.size() && i < extraInfoMin.size(); ++i) {
        extraInfoMax[i] = std::max(extraInfoMax[i], sample.values[i]);
        extraInfoMin[i] = std::min(extraInfoMin[i], sample.values[i]);
    }
    extraInfos.push_back(std::move(sample));
}

namespace {

// Reserves the containers a read fills; a failure only goes to the debugger.
void ReserveFor(McuJobList& list, int64_t count, bool extra) {
    if (count <= 0)
        return;
    try {
        list.reserve(static_cast<size_t>(count));
        AdviseHugePages(list.data(), list.capacity() * sizeof(McuJob));
        list.customJobs.reserve(static_cast<size_t>(count));
        AdviseHugePages(list.customJobs.data(), list.customJobs.capacity() * sizeof(McuJob));
        if (extra)
            list.extraInfos.reserve(static_cast<size_t>(count));
    } catch (const std::exception&) {
        OutputDebugString("out of memory");
    }
}

// Gives back what the reservation made from the file size left unused. A
// buffer this large comes straight from its own memory mapping, whose pages
// stay untouched (and cost no memory) until an entry is written there:
// shrinking it would only copy every entry into a new buffer, holding both at
// once, for address space alone. Smaller buffers are shrunk.
constexpr size_t kShrinkCopyLimit = size_t{64} << 20;

template <class Vector> void ShrinkToSize(Vector& v) {
    using Entry = typename Vector::value_type;
    if (v.capacity() == v.size() || v.capacity() > kShrinkCopyLimit / sizeof(Entry))
        return;
    v.shrink_to_fit();
}

void ShrinkAll(McuJobList& list) {
    try {
        ShrinkToSize<std::vector<McuJob>>(list);
        ShrinkToSize(list.customJobs);
        ShrinkToSize(list.extraInfos);
    } catch (const std::exception&) {
    }
}

} // namespace

bool McuJobList::ReadRawData(FILE* file, HeaderInfo& info, int64_t end, std::string& error) {
    if (!dbRegistered) {
        std::fclose(file);
        return false;
    }
    bool ok = true;
    try {
        const int64_t position = ftello(file);
        if (info.jobSize != 0)
            ReserveFor(*this, (end - std::max<int64_t>(position, 0)) / info.jobSize, !extraInfoNames.empty());
        RazeRecordReader reader(*this, info, false);
        if (info.jobSize != 0)
            reader.SetRecordBound((end - std::max<int64_t>(position, 0)) / info.jobSize);
        const size_t bufferSize = info.tarsk ? info.jobSize : static_cast<size_t>(info.extraSize);
        try {
            reader.AllocateBuffers(bufferSize);
        } catch (const std::bad_alloc&) {
            char text[96];
            std::snprintf(text, sizeof text, kBufferFailed, static_cast<int>(bufferSize));
            error += text;
            ReleaseParsingModules();
            infoItems.clear();
            std::fclose(file);
            return false;
        }
        RazeRecordSource source(file, std::max<int64_t>(position, 0));
        RawRecord r;
        uint32_t frameNo = info.firstFrameNo;
        std::vector<uint8_t> record(12 + static_cast<size_t>(info.extraSize));
        while (ok && source.Position() < end) {
            if (info.tarsk) {
                // Assemble one job from its packets.
                uint8_t* payload = reader.CurrentBytes();
                const auto onLoss = [&reader](uint32_t length) { reader.Loss(length); };
                const TarskJobResult assembled = AssembleTarskJob(source, end, info, payload, onLoss, error);
                const bool shortRead = assembled == TarskJobResult::ShortRead;
                if (assembled == TarskJobResult::Failed)
                    ok = false;
                if (!ok || shortRead)
                    break;
                std::memcpy(r.id, payload + info.contextIdOffset, 4);
                r.counter = LoadLe32(payload + info.counterOffset);
                r.frameLength = 0;
                if (info.hasTimeStamp)
                    r.frameNo = LoadLe32(payload + info.timeStampOffset);
            } else {
                const size_t size = 8 + (info.hasFrameNo ? 4 : 0) + static_cast<size_t>(info.extraSize);
                const uint8_t* p = source.Take(size, record.data());
                if (!p)
                    break;
                std::memcpy(r.id, p, 4);
                if (info.oldClock) {
                    r.counter = LoadLe16(p + 4);
                    r.frameLength = LoadLe16(p + 6);
                } else {
                    r.counter = LoadLe32(p + 4);
                    r.frameLength = 0;
                }
                p += 8;
                if (info.hasFrameNo) {
                    r.frameNo = LoadLe32(p);
                    p += 4;
                } else {
                    const uint64_t wrap = info.oldClock ? r.frameLength : info.clockWrap;
                    const uint64_t d = r.counter >= info.frameCounter ? r.counter - info.frameCounter
                                                                      : r.counter + wrap - info.frameCounter;
                    const uint64_t n = info.timeStampRatio ? d / info.timeStampRatio : 0;
                    frameNo += static_cast<uint32_t>(n);
                    uint64_t counter = info.frameCounter + n * info.timeStampRatio;
                    if (wrap != 0)
                        counter %= wrap;
                    info.frameCounter = static_cast<uint32_t>(counter);
                    r.frameNo = frameNo;
                }
                if (info.extraSize > 0)
                    std::memcpy(reader.CurrentBytes(), p, static_cast<size_t>(info.extraSize));
            }
            if (!reader.CheckTime(r, source.Position(), error)) {
                ok = false;
                break;
            }
            reader.Process(r);
        }
        reader.Finish();
    } catch (const TooManyJobNames&) {
        char text[128];
        std::snprintf(text, sizeof text, kTooManyJobNames, kMaxNewJobNames);
        error += text;
        ok = false;
    } catch (const std::exception&) {
        error += kOutOfMemory;
        ok = false;
    }
    ReleaseParsingModules();
    infoItems.clear();
    ShrinkAll(*this);
    std::fclose(file);
    return ok;
}

bool McuJobList::ReadLegacyFile(FILE* file, const std::string& path, std::string& error) {
    std::fseek(file, 0, SEEK_SET);
    std::map<int, std::string> irqNames;
    std::string frameIrqName;
    GetIRQName(irqNames, frameIrqName);
    const DataFormat* node = findDataFormat ? findDataFormat("SA_LoggingNode_T") : nullptr;
    HeaderInfo info;
    info.timeStampRatio = 0;
    bool newClock = false;
    int valueIndex = 3;
    if (node && LoadscopeCapability().IsSupported(TargetCapability::kRazeNewClockEnable)) {
        if (!node->FindField("USCNT")) {
            error += kNoUscnt;
            std::fclose(file);
            return false;
        }
        if (!ReadClockValues(info, error)) {
            std::fclose(file);
            return false;
        }
        newClock = true;
        valueIndex = 2;
    }
    int64_t before = 0;
    int64_t count = 0;
    info.hasFrameNo = true;
    if (node) {
        const FieldFormat* value = node->GetFieldAt(valueIndex);
        const FieldFormat* frame = node->FindField("frameNo");
        if (value && frame) {
            before = (static_cast<int64_t>(frame->offset) - value->offset) / 4;
            const int64_t after = (static_cast<int64_t>(node->byteSize) - frame->byteSize - frame->offset) / 4;
            before = std::clamp<int64_t>(before, 0, kMaxLegacyValues);
            count = before + std::clamp<int64_t>(after, 0, kMaxLegacyValues);
        } else if (value) {
            count = std::clamp<int64_t>((static_cast<int64_t>(node->byteSize) - value->offset) / 4, 0,
                                        kMaxLegacyValues);
            before = count;
            info.hasFrameNo = false;
        } else {
            info.hasFrameNo = false;
        }
    }
    oldClock = !newClock;
    info.oldClock = !newClock;
    info.useFrames = newClock ? 0 : 1;
    extraInfoCount = static_cast<int>(count);
    for (int64_t i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "ExtraInfo[%d]", static_cast<int>(i));
        extraInfoNames.push_back(text);
        extraInfoMax.push_back(0);
        extraInfoMin.push_back(99999999);
    }
    info.extraSize = static_cast<int>(4 * count);
    info.jobSize = static_cast<uint32_t>(info.extraSize + (info.hasFrameNo ? 12 : 8));
    info.frameNoOffset = static_cast<int>(8 + 4 * before);

    int64_t start = 0;
    int64_t end = 0;
    if (!GetSplitFileInfo(path, file, info, start, end, 0, error)) {
        std::fclose(file);
        return false;
    }
    bool ok = true;
    try {
        ReserveFor(*this, (end - start) / info.jobSize, count > 0);
        RazeRecordReader reader(*this, info, true);
        reader.SetRecordBound((end - start) / info.jobSize);
        reader.AllocateValues(static_cast<size_t>(count));
        fseeko(file, start, SEEK_SET);
        RazeRecordSource source(file, start);
        std::vector<uint8_t> record(info.jobSize);
        RawRecord r;
        while (source.Position() < end) {
            const uint8_t* p = source.Take(record.size(), record.data());
            if (!p)
                break;
            if (!LegacyTaskNameIsText(p)) {
                char text[256];
                std::snprintf(text, sizeof text, kLegacyDamagedFormat,
                              static_cast<long long>(source.Position() - static_cast<int64_t>(record.size())));
                error += text;
                ok = false;
                break;
            }
            std::memcpy(r.id, p, 4);
            if (newClock) {
                r.counter = LoadLe32(p + 4);
                r.frameLength = 0;
            } else {
                r.counter = LoadLe16(p + 4);
                r.frameLength = LoadLe16(p + 6);
            }
            p += 8;
            std::vector<int>& values = reader.CurrentValues();
            for (int64_t i = 0; i < before && i < count; ++i, p += 4)
                values[static_cast<size_t>(i)] = static_cast<int>(LoadLe32(p));
            r.frameNo = 0;
            if (info.hasFrameNo) {
                r.frameNo = LoadLe32(p);
                p += 4;
            }
            for (int64_t i = before; i < count; ++i, p += 4)
                values[static_cast<size_t>(i)] = static_cast<int>(LoadLe32(p));
            reader.Process(r);
        }
        reader.Finish();
    } catch (const TooManyJobNames&) {
        char text[128];
        std::snprintf(text, sizeof text, kTooManyJobNames, kMaxNewJobNames);
        error += text;
        ok = false;
    } catch (const std::exception&) {
        error += kOutOfMemory;
        ok = false;
    }
    ShrinkAll(*this);
    std::fclose(file);
    return ok;
}
