#include "FindAllThread.h"

#include <algorithm>
#include <vector>

#include "FindAllFlags.h"
#include "TraceRecordSource.h"

namespace {
// Rows between two reads of the list's length (it may grow meanwhile).
constexpr int64_t kCountRows = 4096;
// Rows matched through one call of the source (a divisor of kCountRows):
// also the most rows between two looks at the abort flags.
constexpr int64_t kRunRows = 1024;
static_assert(kCountRows % kRunRows == 0);
// A record the grouping cannot read is skipped.
bool VisitGrouped(FindAllGrouping& grouping, int64_t record) {
    try {
        return grouping.Visit(record);
    } catch (...) {
        return false;
    }
}

} // namespace

FindAllThread::FindAllThread(Job job, ReceiverRef notify, uint32_t doneMessage, uint32_t progressMessage)
    : job_(std::move(job)), notify_(std::move(notify)), doneMessage_(doneMessage),
      progressMessage_(progressMessage) {}

FindAllThread::~FindAllThread() {
    Stop();
}

void FindAllThread::Stop() {
    abort_.store(true);
    Join();
}

int FindAllThread::Run() {
    g_traceFindAllAbort.store(false);
    TraceRecordSource& source = *job_.source;
    int64_t total = 0;
    int64_t hits = 0;
    int64_t row = job_.from;
    FindAllGrouping* const grouping = job_.grouping.get();
    std::vector<int64_t> records;
    std::vector<FindMatch> answers;
    // A grouped run is visited row by row with a look at the abort flags
    // before each row; so is a source that matches row by row.
    const int64_t runRows = grouping || source.MatchesInRuns() ? kRunRows : 1;
    auto hit = [&](int64_t record) {
        source.AddFound(job_.resultKey, record);
        hits_.store(++hits, std::memory_order_relaxed);
    };
    while (row <= job_.to) {
        if (abort_.load(std::memory_order_relaxed) || g_traceFindAllAbort.load(std::memory_order_relaxed)) {
            aborted_.store(true);
            break;
        }
        const int64_t done = row - job_.from;
        if (done % kCountRows == 0) {
            total = source.RowCount(job_.key);
            examined_.store(done, std::memory_order_relaxed);
            if (progressMessage_ != 0 && done > 0 && done % kProgressRows == 0)
                PostMessageTo(notify_, progressMessage_, static_cast<uintptr_t>(done), static_cast<intptr_t>(hits));
        }
        if (row >= total)
            break;
        // The rows up to the next look at the list's length, within the job
        // and the list: their records looked up and matched through one call
        // each, so that a source that matches in runs reads them in store
        // order (one row a turn for the others).
        const int64_t count = std::min({runRows - done % runRows, job_.to - row + 1, total - row});
        source.RowsToRecords(job_.key, row, count, 1, records);
        int64_t stoppedAt = -1; // the run's row where a syntax error ended the search
        if (grouping) {
            // The grouping sees each record before its match, in row order.
            source.PrepareRun(records.data(), records.size());
            for (size_t i = 0; i < records.size() && stoppedAt < 0; ++i) {
                if (i > 0 &&
                    (abort_.load(std::memory_order_relaxed) || g_traceFindAllAbort.load(std::memory_order_relaxed))) {
                    aborted_.store(true);
                    row += static_cast<int64_t>(i);
                    break;
                }
                const int64_t record = records[i];
                if (record < 0 || !VisitGrouped(*grouping, record))
                    continue;
                const FindMatch match = MatchRecord(source, record, job_.criteria);
                if (match == FindMatch::Yes) {
                    const int64_t head = grouping->HeadBeforeHit(record);
                    if (head >= 0)
                        source.AddListed(job_.resultKey, head);
                    hit(record);
                } else if (match == FindMatch::SyntaxError) {
                    stoppedAt = static_cast<int64_t>(i);
                }
            }
        } else {
            // Rows without a record are passed over; the others are matched
            // in stretches, each hit's record listed in row order.
            size_t start = 0;
            while (start < records.size() && stoppedAt < 0) {
                if (records[start] < 0) {
                    ++start;
                    continue;
                }
                size_t end = start;
                while (end < records.size() && records[end] >= 0)
                    ++end;
                const size_t n = end - start;
                answers.resize(n);
                size_t answered = n;
                try {
                    answered = source.MatchRun(records.data() + start, n, job_.criteria, answers.data());
                } catch (...) {
                    // A source whose run throws: its records one by one.
                    answered = n;
                    for (size_t i = 0; i < n; ++i) {
                        answers[i] = MatchRecord(source, records[start + i], job_.criteria);
                        if (answers[i] == FindMatch::SyntaxError) {
                            answered = i + 1;
                            break;
                        }
                    }
                }
                for (size_t i = 0; i < answered && stoppedAt < 0; ++i) {
                    if (answers[i] == FindMatch::Yes)
                        hit(records[start + i]);
                    else if (answers[i] == FindMatch::SyntaxError)
                        stoppedAt = static_cast<int64_t>(start + i);
                }
                start = end;
            }
        }
        if (aborted_.load())
            break;
        if (stoppedAt >= 0) {
            syntaxError_.store(true);
            row += stoppedAt;
            break;
        }
        row += count;
    }
    examined_.store(std::max<int64_t>(0, row - job_.from));
    finished_.store(true);
    FindAllIdleFlag(job_.kind).store(true);
    PostMessageTo(notify_, doneMessage_);
    return 0;
}
