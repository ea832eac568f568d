#include "MscFind.h"

MscFindWalk::MscFindWalk(int32_t rowCount, int32_t selectedRow, bool down)
    : count_(rowCount > 0 ? rowCount : 0), down_(down) {
    if (selectedRow >= 0 && selectedRow < count_)
        current_ = selectedRow;
    else
        current_ = down ? -1 : count_;
}

MscFindWalk::Step MscFindWalk::Next(int32_t& row) {
    if (tested_ >= count_)
        return Step::NotFound;
    int32_t next = current_ + (down_ ? 1 : -1);
    if (next < 0 || next >= count_) {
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
    for (;;) {
        if (abort_) {
            report.kind = MscFindReport::Kind::Aborted;
            return report;
        }
        int32_t row = -1;
        switch (walk_.Next(row)) {
        case MscFindWalk::Step::AskWrap:
            report.kind = MscFindReport::Kind::AskWrap;
            return report;
        case MscFindWalk::Step::NotFound:
            report.kind = MscFindReport::Kind::NotFound;
            return report;
        case MscFindWalk::Step::Test:
            break;
        }
        const int32_t record = rows_.RowRecord(row);
        if (record < 0) {
            report.kind = MscFindReport::Kind::NotFound;
            return report;
        }
        if (rows_.MatchRecord(record, search_)) {
            report.kind = MscFindReport::Kind::Found;
            report.record = record;
            return report;
        }
    }
}
