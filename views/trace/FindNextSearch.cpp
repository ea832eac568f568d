#include "FindNextSearch.h"

#include <algorithm>

#include "TraceRecordSource.h"

namespace {
// Rows between two looks at the abort flags inside a slice (the longest
// run of rows matched through one call).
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
    // The rows are taken in runs: the records of a run are looked up and
    // matched through one call each, so that a source reads them in order
    // and takes its lock once per run rather than once per row.
    for (int64_t n = 0; n < maxRows;) {
        if (AbortRequested())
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
        // The run: up to the list's end (start) in the search's direction,
        // short of the start row, within the rows this turn and the list hold.
        int64_t count = std::min({maxRows - n, total - examined_, kAbortCheckRows});
        if (criteria_.down) {
            count = std::min(count, total - next);
            if (start_ > next)
                count = std::min(count, start_ - next);
        } else {
            count = std::min(count, next + 1);
            if (start_ >= 0 && start_ < next)
                count = std::min(count, next - start_);
        }
        const int step = criteria_.down ? 1 : -1;
        source_.RowsToRecords(key_, next, count, step, records_);
        // A row without a record ends the search where it stands.
        const auto missing = std::find_if(records_.begin(), records_.end(), [](int64_t r) { return r < 0; });
        const size_t readable = static_cast<size_t>(missing - records_.begin());
        size_t at = readable;
        const FindMatch match = source_.MatchFirst(records_.data(), readable, criteria_, at);
        if (match != FindMatch::No && at < readable) {
            current_ = next + step * static_cast<int64_t>(at);
            examined_ += static_cast<int64_t>(at) + 1;
            return state_ = match == FindMatch::Yes ? State::Found : State::SyntaxError;
        }
        if (readable < records_.size()) {
            current_ = next + step * static_cast<int64_t>(readable);
            examined_ += static_cast<int64_t>(readable) + 1;
            return state_ = State::NotFound;
        }
        current_ = next + step * (count - 1);
        examined_ += count;
        n += count;
    }
    return state_;
}
