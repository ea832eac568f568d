#include "FindNextSearch.h"

#include "TraceRecordSource.h"

namespace {
// Rows between two looks at the abort flags inside a slice.
constexpr int64_t kAbortCheckRows = 1024;
} // namespace

FindNextSearch::FindNextSearch(TraceRecordSource& source, int32_t key, FindCriteria criteria,
                               int64_t startRow)
    : source_(source), key_(key), criteria_(std::move(criteria)), start_(startRow < 0 ? -1 : startRow),
      current_(start_) {}

void FindNextSearch::SetAbortFlags(const std::atomic<bool>* first, const std::atomic<bool>* second) {
    abort_[0] = first;
    abort_[1] = second;
}

bool FindNextSearch::AbortRequested() const {
    for (const std::atomic<bool>* flag : abort_) {
        if (flag && flag->load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

void FindNextSearch::AnswerWrap(bool yes) {
    if (state_ != State::AskingWrap)
        return;
    state_ = yes ? State::Running : State::NotFound;
    wrapAccepted_ = yes;
}

FindNextSearch::State FindNextSearch::Run(int64_t maxRows) {
    if (state_ != State::Running)
        return state_;
    for (int64_t n = 0; n < maxRows; ++n) {
        if (n % kAbortCheckRows == 0 && AbortRequested())
            return state_ = State::Aborted;
        // The list may grow (a capture) or shrink (a refilter) meanwhile.
        const int64_t total = source_.RowCount(key_);
        if (total <= 0 || examined_ >= total)
            return state_ = State::NotFound;
        int64_t next;
        bool wraps = false;
        if (current_ < 0 || current_ >= total) {
            // From the top (nothing selected), or a start the list no longer holds.
            next = criteria_.down ? 0 : total - 1;
        } else if (criteria_.down) {
            next = current_ + 1;
            if (next >= total) {
                next = 0;
                wraps = true;
            }
        } else {
            next = current_ - 1;
            if (next < 0) {
                next = total - 1;
                wraps = true;
            }
        }
        if (wraps && !wrapAccepted_)
            return state_ = State::AskingWrap;
        wrapAccepted_ = false;
        if (next == start_)
            return state_ = State::NotFound;
        current_ = next;
        ++examined_;
        const int64_t record = source_.RowToRecord(key_, current_);
        if (record < 0)
            return state_ = State::NotFound;
        switch (MatchRecord(source_, record, criteria_)) {
        case FindMatch::Yes:
            return state_ = State::Found;
        case FindMatch::SyntaxError:
            return state_ = State::SyntaxError;
        case FindMatch::No:
            break;
        }
    }
    return state_;
}
