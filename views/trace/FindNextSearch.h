#pragma once
// Find next over the rows of one list, run in slices: the caller examines a
// bounded number of rows per turn of its event loop, so the window stays
// responsive without a nested loop, and an abort flag (Escape) ends the
// search at the start of the next slice. Wrapping past the last (first) row
// stops with a question; the answer continues or ends the search.
//
// The first row examined is the one after (down) or before (up) the start
// row; the search ends, not found, when it comes back to the start row. A
// start of -1 (nothing selected) searches from the top: the first row down,
// the last row up, each row once without a question.
#include <atomic>
#include <cstdint>
#include <vector>

#include "TraceViewTypes.h"

class TraceRecordSource;

class FindNextSearch {
public:
    enum class State {
        Running,     // rows remain; call Run again
        AskingWrap,  // the next row lies past the end: AnswerWrap
        Found,       // FoundRow
        NotFound,    // "Search string not found."
        Aborted,     // ended by the abort flag: no message
        SyntaxError, // the criterion did not parse: "Syntax error."
    };
    static constexpr const char* kWrapDownQuestion =
        "You have searched up to the end of the document. Do you want to continue the search from the "
        "beginning of the document?";
    static constexpr const char* kWrapUpQuestion =
        "You have searched up to the beginning of the document. Do you want to continue the search from the "
        "end of the document?";

    FindNextSearch(TraceRecordSource& source, int32_t key, FindCriteria criteria, int64_t startRow);

    // Flags that abort the search (either set); null entries are ignored.
    void SetAbortFlags(const std::atomic<bool>* first, const std::atomic<bool>* second = nullptr);
    // Examines at most maxRows rows; stops earlier at a result or a question.
    State Run(int64_t maxRows);
    // The answer to the wrap question: Yes goes on past the end, No ends the
    // search not found.
    void AnswerWrap(bool yes);

    State GetState() const { return state_; }
    bool IsFinished() const { return state_ != State::Running && state_ != State::AskingWrap; }
    int64_t FoundRow() const { return state_ == State::Found ? current_ : -1; }
    // The row examined last (the row reached by a syntax error).
    int64_t CurrentRow() const { return current_; }
    int64_t Examined() const { return examined_; }
    const FindCriteria& Criteria() const { return criteria_; }
    const char* WrapQuestion() const { return criteria_.down ? kWrapDownQuestion : kWrapUpQuestion; }

private:
    bool AbortRequested() const;

    TraceRecordSource& source_;
    const int32_t key_;
    const FindCriteria criteria_;
    const int64_t start_;
    int64_t current_;
    int64_t examined_ = 0;
    bool wrapAccepted_ = false;
    State state_ = State::Running;
    const std::atomic<bool>* abort_[2] = {nullptr, nullptr};
    std::vector<int64_t> records_; // the records of the run of rows examined
};
