#include "FindAllThread.h"

#include <algorithm>

#include "FindAllFlags.h"
#include "TraceRecordSource.h"

namespace {
// Rows between two reads of the list's length (it may grow meanwhile).
constexpr int64_t kCountRows = 4096;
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
    for (; row <= job_.to; ++row) {
        if (abort_.load(std::memory_order_relaxed) || g_traceFindAllAbort.load(std::memory_order_relaxed)) {
            aborted_.store(true);
            break;
        }
        if ((row - job_.from) % kCountRows == 0) {
            total = source.RowCount(job_.key);
            examined_.store(row - job_.from, std::memory_order_relaxed);
            if (progressMessage_ != 0 && row > job_.from && (row - job_.from) % kProgressRows == 0)
                PostMessageTo(notify_, progressMessage_, static_cast<uintptr_t>(row - job_.from),
                              static_cast<intptr_t>(hits));
        }
        if (row >= total)
            break;
        const int64_t record = source.RowToRecord(job_.key, row);
        if (record < 0)
            continue;
        if (grouping && !VisitGrouped(*grouping, record))
            continue;
        const FindMatch match = MatchRecord(source, record, job_.criteria);
        if (match == FindMatch::Yes) {
            if (grouping) {
                const int64_t head = grouping->HeadBeforeHit(record);
                if (head >= 0)
                    source.AddListed(job_.resultKey, head);
            }
            source.AddFound(job_.resultKey, record);
            hits_.store(++hits, std::memory_order_relaxed);
        } else if (match == FindMatch::SyntaxError) {
            syntaxError_.store(true);
            break;
        }
    }
    examined_.store(std::max<int64_t>(0, row - job_.from));
    finished_.store(true);
    FindAllIdleFlag(job_.kind).store(true);
    PostMessageTo(notify_, doneMessage_);
    return 0;
}
