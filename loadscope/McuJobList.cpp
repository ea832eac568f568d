/*
 * Keeps the jobs of one log in time order and answers questions about them. The inserts file each
 * event in its own container and keep the counts, totals and show flags beside it in step. The
 * searches turn a time into an index by binary search, so they need containers sorted by start;
 * the duration methods search for both ends of a range, then walk and clip the jobs between. Name
 * lookups go through the registered database callbacks, and the frame interrupt number they find
 * is shared by all lists.
 */
#include "McuJobList.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "CommonHelpers.h"
#include "DebugOutput.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

TargetCapability& LoadscopeCapability() {
    static TargetCapability capability;
    return capability;
}

// GetIRQName stores the number here and reads it back; until then it is 0.
int& LoadscopeFrameIrqCode() {
    static int code = 0;
    return code;
}

// Stops at n, so a name that fills its whole field needs no closing zero.
std::string RazeName(const uint8_t* bytes, size_t n) {
    size_t length = 0;
    while (length < n && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

namespace {

constexpr const char* kIdle = "IDLE";

// The search rule over any container ordered by a time key: the last element
// starting strictly before t (the first when it starts at or after t).
template <class Container, class Key>
bool SearchByTime(const Container& v, uint64_t t, int& index, uint64_t endTime, Key key) {
    // The index is 0 here too, so a caller that ignores the result must check for an empty
    // container itself.
    if (v.empty()) {
        index = 0;
        return false;
    }
    // Finds the first element at or after t and steps back one. With starts 0, 10 and 20, t = 15
    // gives index 1, t = 10 gives 0, and t = 0 stays at 0.
    auto it = std::lower_bound(v.begin(), v.end(), t,
                               [&](const auto& element, uint64_t value) { return key(element) < value; });
    if (it != v.end()) {
        if (it != v.begin())
            --it;
        index = static_cast<int>(it - v.begin());
        return true;
    }
    // No element starts at or after t, so the last one is the answer; the result only tells
    // whether t still lies before the log's end.
    index = static_cast<int>(v.size()) - 1;
    return t < endTime;
}

} // namespace

McuJobList::McuJobList() {
    Clear();
}

McuJobList::~McuJobList() {
    ReleaseParsingModules();
}

void McuJobList::Clear() {
    // Must come before infoItems is cleared, as the items hold the handles of the plug-ins to
    // release.
    ReleaseParsingModules();
    // Swapping with an empty vector gives the memory back, which clear() alone would not. The
    // database callbacks, the split choice, the chooser and the message callback aren't reset and
    // outlast Clear.
    std::vector<McuJob>().swap(static_cast<std::vector<McuJob>&>(*this));
    fileName.clear();
    beginTime = endTime = idleTime = 0;
    jobCount.clear();
    customJobTime.clear();
    std::vector<McuJob>().swap(customJobs);
    customJobsCS.clear();
    openCustomJobsCS.clear();
    customJobShown.clear();
    sourceMarks.clear();
    sourceMarkCount.clear();
    sourceMarkShown.clear();
    hwJobs.clear();
    extraInfoCount = 0;
    extraInfoMax.clear();
    extraInfoMin.clear();
    extraInfoNames.clear();
    infoItems.clear();
    std::vector<ExtraInfo>().swap(extraInfos);
    durationStart = durationEnd = 0;
    includeIdle = 1;
    statisticsKind = 0;
    ratioMode = 2;
    deductOverhead = 0;
    taskOverhead = 0;
    functionOverhead = 0;
    usageHistory = UsageHistorySettings{};
    usageDistribution = UsageDistributionSettings{};
    tstModelling = TstModellingSettings{};
    averageEmiRatio = AverageEmiRatioSettings{};
    taskEmiRatio = TaskEmiRatioSettings{};
    tarskMode = false;
    pdiInfos.clear();
    oldClock = true;
}

bool McuJobList::registerDBCallback(FindDataFormatFn dataFormat, FindEnumContentFn enumContent) {
    // A refused call leaves an earlier registration as it was.
    if (!dataFormat || !enumContent)
        return false;
    findDataFormat = dataFormat;
    findEnumContent = enumContent;
    dbRegistered = true;
    return true;
}

// ---------------------------------------------------------------- inserts

void McuJobList::Insert(McuJob&& job) {
    // Follows the last insert and is no maximum, so jobs must arrive in time order. The name is
    // used for the counts before the job is moved away.
    endTime = job.end;
    ++jobCount[job.name];
    // The length test keeps a job without an end from wrapping the unsigned difference.
    if (job.end > job.start && job.name == kIdle)
        idleTime += job.end - job.start;
    push_back(std::move(job));
}

void McuJobList::Insert(McuName name, uint64_t start, uint64_t end) {
    Insert(McuJob(name, start, end));
}

void McuJobList::InsertCustomJob(McuJob&& job, uint64_t now) {
    // A call not yet ended counts up to now: start 100, end 0 and now 250 give 150. now must not
    // lie before the start, or the difference wraps.
    const uint64_t duration = job.end > job.start ? job.end - job.start : now - job.start;
    auto [it, added] = customJobTime.try_emplace(job.name, 0);
    it->second += duration;
    // One flag for each new name, so customJobShown stays as long as customJobTime.
    if (added)
        customJobShown.push_back(true);
    customJobs.push_back(std::move(job));
}

void McuJobList::InsertCustomJobCS(McuJob&& job) {
    // The name is looked up in a statement of its own, before the job is moved from. Calls stay in
    // order of arrival, and McuEffectiveEnd takes the next one's start as the end of an open call.
    std::vector<McuJob>& calls = customJobsCS[job.name];
    calls.push_back(std::move(job));
}

void McuJobList::InsertTmpCustomJobCS(McuJob&& job) {
    std::vector<McuJob>& calls = openCustomJobsCS[job.name];
    calls.push_back(std::move(job));
}

void McuJobList::InsertHWJob(McuJob&& job) {
    std::vector<McuJob>& jobs = hwJobs[job.name];
    jobs.push_back(std::move(job));
}

void McuJobList::InsertSourceMark(const McuJob& job) {
    sourceMarks.push_back(job);
    auto [it, added] = sourceMarkCount.try_emplace(job.name, 0);
    ++it->second;
    if (added)
        sourceMarkShown.push_back(true);
}

void McuJobList::InsertExtraInfo(const std::vector<int>& values, uint64_t time, McuName name) {
    ExtraInfo info;
    info.time = time;
    info.jobName = name;
    const size_t n = extraInfoCount > 0 ? static_cast<size_t>(extraInfoCount) : 0;
    // Every sample gets exactly extraInfoCount values: with a count of 3, {5, 7} becomes {5, 7,
    // 0}, and surplus values are dropped. The padded zeros take part in the minimum and maximum
    // below.
    info.values.assign(n, 0);
    std::copy_n(values.begin(), std::min(n, values.size()), info.values.begin());
    for (size_t i = 0; i < n && i < extraInfoMax.size() && i < extraInfoMin.size(); ++i) {
        extraInfoMax[i] = std::max(extraInfoMax[i], info.values[i]);
        extraInfoMin[i] = std::min(extraInfoMin[i], info.values[i]);
    }
    extraInfos.push_back(std::move(info));
}

// ---------------------------------------------------------------- queries

bool McuJobList::Search(uint64_t t, int& index) const {
    return SearchOtherJob(t, index, this);
}

// Another vector is searched with this list's endTime, so its times must be on the same axis.
bool McuJobList::SearchOtherJob(uint64_t t, int& index, const std::vector<McuJob>* v) const {
    if (!v) {
        index = 0;
        return false;
    }
    return SearchByTime(*v, t, index, endTime, [](const McuJob& j) { return j.start; });
}

bool McuJobList::SearchExtraInfo(uint64_t t, int& index) const {
    return SearchByTime(extraInfos, t, index, endTime, [](const ExtraInfo& e) { return e.time; });
}

// On false, out keeps its old content.
bool McuJobList::GetJob(int index, McuJob& out) const {
    if (index < 0 || index >= GetSize())
        return false;
    out = (*this)[static_cast<size_t>(index)];
    return true;
}

// Gives the index of Search without its true or false. With starts 0, 10 and 20, t = 15 moves
// bound_ to 2 and returns 1.
int McuJobCursor::Find(uint64_t t) {
    const std::vector<McuJob>& v = *jobs_;
    const size_t n = v.size();
    if (n == 0)
        return 0;
    // bound_ becomes the first job starting at or after t: a few steps from
    // the last one, else a binary search on the side t lies.
    bound_ = std::min(bound_, n);
    constexpr int kSteps = 8;
    auto before = [t](const McuJob& job, uint64_t) { return job.start < t; };
    if (bound_ < n && v[bound_].start < t) {
        int steps = 0;
        // The condition is tested again after the loop to tell a bound that was found from one
        // that ran out of steps; only the latter needs the binary search, over the part not yet
        // walked.
        while (bound_ < n && v[bound_].start < t && steps++ < kSteps)
            ++bound_;
        if (bound_ < n && v[bound_].start < t)
            bound_ = static_cast<size_t>(
                std::lower_bound(v.begin() + static_cast<ptrdiff_t>(bound_), v.end(), t, before) - v.begin());
    } else {
        int steps = 0;
        while (bound_ > 0 && v[bound_ - 1].start >= t && steps++ < kSteps)
            --bound_;
        if (bound_ > 0 && v[bound_ - 1].start >= t)
            bound_ = static_cast<size_t>(
                std::lower_bound(v.begin(), v.begin() + static_cast<ptrdiff_t>(bound_), t, before) -
                v.begin());
    }
    // With bound_ 0 no job starts before t, and the first job is the answer, as in Search.
    return bound_ == 0 ? 0 : static_cast<int>(bound_ - 1);
}

// Search gives the job starting before from, so a job already running at from is included and
// clipped. A job with end 0 is clipped to nothing and skipped.
template <class Fn>
void McuJobList::ForEachDuration(uint64_t from, uint64_t to, McuJobCursor* cursor, Fn&& fn) const {
    if (empty() || from == to)
        return;
    int i = 0;
    int j = 0;
    if (cursor) {
        // Both lookups move the same cursor, which is left at to; a following range that starts
        // there is found in a few steps.
        i = cursor->Find(from);
        j = cursor->Find(to);
    } else {
        Search(from, i);
        Search(to, j);
    }
    for (int k = i; k <= j; ++k) {
        const McuJob& job = (*this)[static_cast<size_t>(k)];
        const uint64_t s = std::max(job.start, from);
        const uint64_t e = std::min(job.end, to);
        if (e <= s)
            continue;
        if (!includeIdle && job.name == kIdle)
            continue;
        uint64_t d = e - s;
        // Only a job that starts inside the range pays the overhead. With an overhead of 5 and
        // from = 100, a job 90-120 counts 20 and a job 120-150 counts 25. A shorter job gives 0
        // instead of wrapping, and fn is still called, so its name appears in the totals.
        if (job.start >= from && deductOverhead == 1)
            d = d <= taskOverhead ? 0 : d - taskOverhead;
        fn(job.name, d);
    }
}

void McuJobList::DurationTotal(std::map<std::string, uint64_t>& out, uint64_t from, uint64_t to) const {
    out.clear();
    ForEachDuration(from, to, nullptr, [&out](const std::string& name, uint64_t d) { out[name] += d; });
}

uint64_t McuJobList::DurationOf(uint64_t from, uint64_t to, const std::string* name,
                                McuJobCursor* cursor) const {
    uint64_t total = 0;
    ForEachDuration(from, to, cursor, [&total, name](const std::string& jobName, uint64_t d) {
        if (!name || jobName == *name)
            total += d;
    });
    return total;
}

// Gives each function its time including the calls inside it. For segments A 0-10, B 10-30
// completed and A 30-40 completed, A is open while B runs, so A gets 10 + 20 + 10 = 40 and B gets
// 20.
void McuJobList::DurationTotalCustomJob(std::map<std::string, uint64_t>& out, uint64_t from, uint64_t to) const {
    out.clear();
    if (customJobs.empty() || from == to)
        return;
    std::set<std::string> open;
    int i = 0;
    int j = 0;
    SearchOtherJob(from, i, &customJobs);
    SearchOtherJob(to, j, &customJobs);
    for (int k = i; k <= j; ++k) {
        const McuJob& seg = customJobs[static_cast<size_t>(k)];
        uint64_t s = seg.start;
        uint64_t e = seg.end;
        if (e <= s)
            e = static_cast<size_t>(k) + 1 < customJobs.size() ? customJobs[static_cast<size_t>(k) + 1].start : endTime;
        s = std::max(s, from);
        e = std::min(e, to);
        // A segment of zero length goes on, because it may still open or complete a call.
        if (e < s)
            continue;
        const uint64_t d = e - s;
        if (seg.flags & McuJob::CallComplete) {
            // Taken out of open before its time is added, or the loop below would add the same
            // stretch twice.
            open.erase(seg.name);
            out[seg.name] += d;
        } else {
            open.insert(seg.name);
        }
        for (const std::string& name : open)
            out[name] += d;
    }
}

// Cuts one call at the timeline jobs of its task: each job named taskName in the range gives one
// slice, keyed by its start and carrying that job's frame number and counter.
void McuJobList::DurationTotalCustomJobCS(std::map<uint64_t, McuJob>& out, std::string taskName,
                                          std::string functionName, uint64_t from, uint64_t to,
                                          bool callComplete) const {
    out.clear();
    if (empty() || from == to)
        return;
    int i = 0;
    int j = 0;
    Search(from, i);
    Search(to, j);
    for (int k = i; k <= j; ++k) {
        const McuJob& job = (*this)[static_cast<size_t>(k)];
        if (job.name != taskName)
            continue;
        const uint64_t s = std::max(job.start, from);
        uint64_t e = std::min(job.end, to);
        // An end of 0 leads here: a job starting at 200 with the next at 260 gives the slice
        // 200-260.
        if (s > e)
            e = static_cast<size_t>(k) + 1 < size() ? (*this)[static_cast<size_t>(k) + 1].start : endTime;
        McuJob slice(functionName, s, e);
        slice.frameNo = job.frameNo;
        slice.counter = job.counter;
        out.emplace(s, std::move(slice));
    }
    if (!out.empty()) {
        // The first slice is set, then the last one is added to with |=, so a call of a single
        // slice carries both marks. McuMergeSlices uses them to choose between equal spans.
        out.begin()->second.flags = McuJob::CallEntry;
        if (callComplete)
            out.rbegin()->second.flags |= McuJob::CallComplete;
    }
}

// out isn't cleared, and emplace keeps a name already there for a number.
void McuJobList::GetTaskName(std::map<int, std::string>& out) const {
    const EnumContent* tasks = findEnumContent ? findEnumContent("module_type") : nullptr;
    if (!tasks)
        return;
    for (const Enumerator& e : tasks->enumerators)
        out.emplace(e.value, e.name);
}

void McuJobList::GetIRQName(std::map<int, std::string>& out, std::string& frameIrqName) const {
    out.clear();
    // Every number from 0 to 127 first gets a name such as IRQ0x0a, which stays when the database
    // has none for it.
    for (int n = 0; n < 128; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "IRQ0x%02x", n);
        out[n] = text;
    }
    if (dbRegistered && findEnumContent) {
        if (const EnumContent* irq = findEnumContent("Irq_Code_Def_Enum")) {
            int32_t count = 0;
            irq->GetValue("Enum_IRQ_Code_End", count);
            for (int32_t c = 0; c < count && c < 128; ++c) {
                std::string name;
                if (!irq->GetName(c, name))
                    continue;
                // Enum_IRQ_CTIRQ1_CODE becomes IRQ_CTIRQ1. The size test below must come first, as
                // size() - 5 would wrap for a shorter name.
                if (name.rfind("Enum_", 0) == 0)
                    name.erase(0, 5);
                if (name.size() >= 5 && name.compare(name.size() - 5, 5, "_CODE") == 0)
                    name.erase(name.size() - 5);
                out[c] = name;
            }
            if (!LoadscopeCapability().IsSupported(TargetCapability::kRazeNewClockEnable)) {
                int32_t frameIrq = 0;
                if (irq->GetValue("Enum_IRQ_CTIRQ1_CODE", frameIrq))
                    LoadscopeFrameIrqCode() = frameIrq;
            }
        }
    }
    // When the number has no entry in out, frameIrqName keeps the caller's text.
    auto it = out.find(LoadscopeFrameIrqCode());
    if (it != out.end())
        frameIrqName = it->second;
}

// Needs pdiInfos in order of jobIndex; of several losses at one job the first is found, and -1
// means none.
int McuJobList::GetPDIInfoIndex(int jobIndex) const {
    auto it = std::lower_bound(pdiInfos.begin(), pdiInfos.end(), jobIndex,
                               [](const PdiInfo& p, int key) { return p.jobIndex < key; });
    if (it == pdiInfos.end() || it->jobIndex != jobIndex)
        return -1;
    return static_cast<int>(it - pdiInfos.begin());
}

int McuJobList::FileExist(const std::string& path) const {
    return FileExists(path);
}

void McuJobList::ShowMessage(const std::string& text) {
    if (message_)
        message_(text);
    else
        OutputDebugString(text);
}
