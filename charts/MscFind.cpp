/*
 * Searches the chart by letting MscFindWalk choose rows while MscFindWorker gathers their record
 * numbers into runs and has the row source match them. The walk holds the whole position of the
 * search, so copying it is enough to go back. The worker's walk, search text and abort flag are
 * set up only after a join, because the thread uses them without a lock.
 */
#include "MscFind.h"

#include <vector>

MscFindWalk::MscFindWalk(int32_t rowCount, int32_t selectedRow, bool down)
    : count_(rowCount > 0 ? rowCount : 0), down_(down) {
    // The start lies one step outside the chart when nothing is selected: with 10 rows, -1 leads
    // down to row 0 and 10 leads up to row 9.
    if (selectedRow >= 0 && selectedRow < count_)
        current_ = selectedRow;
    else
        current_ = down ? -1 : count_;
}

MscFindWalk::Step MscFindWalk::Next(int32_t& row) {
    // Tested before the wrap. With 5 rows and row 3 selected, going down gives 4, the question,
    // then 0, 1, 2, 3 and the end; with no selection all rows are done without a question.
    if (tested_ >= count_)
        return Step::NotFound;
    int32_t next = current_ + (down_ ? 1 : -1);
    if (next < 0 || next >= count_) {
        // Nothing has moved yet, so Next repeats the question until AcceptWrap.
        if (!wrapAccepted_)
            return Step::AskWrap;
        next = down_ ? 0 : count_ - 1;
    }
    current_ = next;
    ++tested_;
    row = next;
    return Step::Test;
}

MscFindWorker::~MscFindWorker() {
    Stop();
}

void MscFindWorker::Reset(const MscFindWalk& walk, const MscSearch& search) {
    Join();
    walk_ = walk;
    search_ = search;
    abort_ = false;
}

bool MscFindWorker::Begin(const MscFindWalk& walk, const MscSearch& search) {
    Reset(walk, search);
    return Start();
}

bool MscFindWorker::ContinueAfterWrap() {
    Join();
    walk_.AcceptWrap();
    abort_ = false;
    return Start();
}

void MscFindWorker::Stop() {
    // The flag must be set before the join, or the join would wait for the walk to end by itself.
    abort_ = true;
    Join();
}

int MscFindWorker::Run() {
    const MscFindReport report = Walk();
    if (report_)
        report_(report);
    return 0;
}

MscFindReport MscFindWorker::Walk() {
    MscFindReport report;
    report.down = walk_.Down();
    std::vector<int32_t> records;
    for (;;) {
        if (abort_) {
            report.kind = MscFindReport::Kind::Aborted;
            return report;
        }
        // The next rows of the walk, up to a stop (the wrap question, the
        // end, a row without a record), their records matched together.
        const MscFindWalk before = walk_;
        records.clear();
        bool stopped = false;
        while (!stopped && records.size() < kRunRows) {
            int32_t row = -1;
            switch (walk_.Next(row)) {
            case MscFindWalk::Step::AskWrap:
                report.kind = MscFindReport::Kind::AskWrap;
                stopped = true;
                break;
            case MscFindWalk::Step::NotFound:
                report.kind = MscFindReport::Kind::NotFound;
                stopped = true;
                break;
            case MscFindWalk::Step::Test: {
                const int32_t record = rows_.RowRecord(row);
                // The search ends here as not found, but the records gathered before this row are
                // still matched below.
                if (record < 0) {
                    report.kind = MscFindReport::Kind::NotFound;
                    stopped = true;
                } else {
                    records.push_back(record);
                }
                break;
            }
            }
        }
        // An empty run gives 0, which is not below a size of 0, so it cannot pass for a hit.
        const size_t at = records.empty() ? 0 : rows_.MatchFirstRecord(records.data(), records.size(), search_);
        if (at < records.size()) {
            // The walk stands at the row found, as after a walk row by row.
            walk_ = before;
            int32_t row = -1;
            // Gathering may have run far past the hit. A hit at index 2 replays three steps, which
            // give the same rows again because the copy starts from the same state.
            for (size_t i = 0; i <= at; ++i)
                walk_.Next(row);
            // Replaces a wrap or end noted while gathering: a hit before the stop wins.
            report.kind = MscFindReport::Kind::Found;
            report.record = records[at];
            return report;
        }
        if (stopped)
            return report;
    }
}
