/*
 * Turns a job list into text held in memory and, as a separate step, puts such text into a file.
 * The text builders read the list and return a finished string; McuTimelineText writes the jobs
 * first and then the calls that McuRebuildFunctionCalls pairs up from the custom segments.
 * WriteMcuTextFile knows nothing of the list and tells failures through its return value and the
 * error string.
 */
#include "McuTextExport.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "CommonHelpers.h"
#include "TextFormat.h"

namespace {
// The %lld formats take a signed argument; a time of 2^63 or more prints as negative.
long long TxSigned(uint64_t v) {
    return static_cast<long long>(v);
}
} // namespace

// If A opens, B opens, B closes and then A closes, B waits in the queue until A is closed, and the
// result is A, B. One pass over the segments is enough because names are looked up in openAt.
std::vector<McuFunctionCall> McuRebuildFunctionCalls(const McuJobList& list) {
    std::vector<McuFunctionCall> written;
    // Calls not yet written, in opening order; openAt holds the one open call
    // of a name (lower case) by its place counted from the first call ever
    // queued, so a call never ended at the front costs no scan of the queue.
    std::deque<McuFunctionCall> pending;
    // Number of calls already taken off the front. With 3 written, the call at place 5 is
    // pending[2], so places in openAt stay valid while the queue shrinks.
    size_t firstPending = 0;
    std::unordered_map<std::string, size_t> openAt;
    std::string key;
    const std::vector<McuJob>& segments = list.customJobs;
    for (size_t i = 0; i < segments.size(); ++i) {
        const McuJob& seg = segments[i];
        if (!(seg.flags & (McuJob::CallEntry | McuJob::CallComplete)))
            continue;
        key = seg.name;
        ToLowerAscii(key);
        // try_emplace leaves an open name alone, so a nested entry neither queues a second call
        // nor moves the start. The place is worked out before push_back and is thus that of the
        // element about to be added.
        if ((seg.flags & McuJob::CallEntry) && openAt.try_emplace(key, firstPending + pending.size()).second)
            pending.push_back({seg.name, seg.start, 0, false});
        // Tested after the entry flag, so a segment carrying both flags opens and closes its own
        // call. A completion with no open call of that name changes nothing.
        if (seg.flags & McuJob::CallComplete) {
            auto open = openAt.find(key);
            if (open != openAt.end()) {
                McuFunctionCall& call = pending[open->second - firstPending];
                call.end = McuEffectiveEnd(segments, i, list.endTime);
                call.closed = true;
                // Frees the name, so that its next entry segment can open a new call.
                openAt.erase(open);
            }
            // Stops at the first call still open; taking closed ones from behind it would break
            // the opening order.
            while (!pending.empty() && pending.front().closed) {
                written.push_back(std::move(pending.front()));
                pending.pop_front();
                ++firstPending;
            }
        }
    }
    // Closed calls held up behind an open one keep the end they have; only the open ones are cut
    // at the end of the list.
    for (McuFunctionCall& call : pending) {
        if (!call.closed)
            call.end = list.endTime;
        written.push_back(std::move(call));
    }
    return written;
}

std::string McuTimelineText(const McuJobList& list) {
    std::string out;
    const std::vector<McuJob>& jobs = list;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const McuJob& job = jobs[i];
        AppendFormat(out, "JobName: %s\n", job.name.c_str());
        if (list.oldClock)
            AppendFormat(out, "    FrameNo: %d,  TQCNT: %u,  ", static_cast<int>(job.frameNo), job.counter);
        else
            AppendFormat(out, "    FrameNo: %d,  USCNT: %u,  ", static_cast<int>(job.frameNo), job.counter);
        AppendFormat(out, "Start: %lld,  End: %lld\n", TxSigned(job.start),
                     TxSigned(McuEffectiveEnd(jobs, i, list.endTime)));
    }
    out += "\n";
    for (const McuFunctionCall& call : McuRebuildFunctionCalls(list)) {
        AppendFormat(out, "FunctionName: %s\n", call.name.c_str());
        AppendFormat(out, "    Start: %lld,  End: %lld, ", TxSigned(call.start), TxSigned(call.end));
        AppendFormat(out, "duration: %lld\n", TxSigned(call.end - call.start));
    }
    return out;
}

std::string McuExtraInfoText(const McuJobList& list) {
    std::string out = "TaskName, StartTime, EndTime";
    for (const std::string& name : list.extraInfoNames)
        AppendFormat(out, ", %s", name.c_str());
    out += "\n";
    const std::vector<ExtraInfo>& infos = list.extraInfos;
    for (size_t i = 0; i < infos.size(); ++i) {
        const ExtraInfo& rec = infos[i];
        // An unnamed sample gets no line, but its time still ends the sample before it, since the
        // next element is read whatever its name.
        if (rec.jobName.empty())
            continue;
        const uint64_t end = i + 1 < infos.size() ? infos[i + 1].time : list.endTime;
        AppendFormat(out, "%s, %lld, %lld", rec.jobName.c_str(), TxSigned(rec.time), TxSigned(end));
        // Values print as unsigned: -1 appears as 4294967295.
        for (int value : rec.values)
            AppendFormat(out, ", %u", static_cast<unsigned>(value));
        out += "\n";
    }
    return out;
}

std::string McuCustomLoggingText(const McuJobList& list) {
    std::string out = "Func\tStart\tEnd\tDuration\n";
    for (const auto& [name, calls] : list.customJobsCS) {
        for (const McuJob& call : calls) {
            AppendFormat(out, "%s\t", name.c_str());
            // An end before the start would wrap in the unsigned subtraction, so such a call gets
            // duration 0 with both times printed as they are.
            if (call.end >= call.start)
                AppendFormat(out, "%lld\t%lld\t%lld\n", TxSigned(call.start), TxSigned(call.end),
                             TxSigned(call.end - call.start));
            else
                AppendFormat(out, "%lld\t%lld\t%u\n", TxSigned(call.start), TxSigned(call.end), 0u);
        }
    }
    return out;
}

bool WriteMcuTextFile(const std::string& path, const std::string& text, std::string& error) {
    error.clear();
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        // Kept before the message is formatted, since later library calls may change errno.
        const int code = errno;
        AppendFormat(error, "Can't create file : %s. Error code: %d", path.c_str(), code);
        return false;
    }
    // A write that fails (a full disk) is told as the failed creation is.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int code = written ? 0 : errno;
    // fclose flushes buffered data, so a full disk may show only here. When fwrite has already
    // failed, its earlier code is kept.
    if (std::fclose(file) != 0 && written)
        code = errno;
    if (!written || code != 0) {
        AppendFormat(error, "Can't create file : %s. Error code: %d", path.c_str(), code);
        return false;
    }
    return true;
}
