#pragma once
// Find next off the user-interface thread, for the views that search that
// way: the worker runs the search over the list's rows; a wrap question is
// posted to the view (askMessage) and the worker waits for AnswerWrap or
// Stop; the end is posted too (doneMessage), after which Result and FoundRow
// hold the outcome. Both messages carry the search's number (Generation) in
// wParam, so a late message of an earlier search is told apart. A worker
// never touches a window.
//
// The view owns the object and stops it (abort, wake, join) before the list
// it reads goes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "AThread.h"
#include "FindNextSearch.h"
#include "MessageSink.h"

class FindThread : public AThread {
public:
    FindThread() = default;
    ~FindThread() override;

    // Starts the search of rows after (down) or before (up) startRow (-1:
    // from the top); false when a search still runs or no thread could be
    // made.
    bool Start(TraceRecordSource& source, int32_t key, const FindCriteria& criteria, int64_t startRow,
               ReceiverRef target, uint32_t askMessage, uint32_t doneMessage);
    // True while no search runs (the done flag; it starts set).
    bool IsDone() const { return done_.load(); }
    // The answer to a posted wrap question.
    void AnswerWrap(bool yes);
    // How long the worker waits for that answer; past it the search ends
    // as aborted (no message). Stop ends the wait at once.
    static constexpr int64_t kDefaultAnswerTimeoutMs = 10 * 60 * 1000;
    void SetAnswerTimeout(int64_t milliseconds) { answerTimeoutMs_ = milliseconds; }
    // The last search ended because no answer came in time.
    bool AnswerTimedOut() const { return timedOut_.load(); }
    // Aborts a running search and waits for the thread.
    void Stop() override;
    int Run() override;

    // The outcome once done (Found, NotFound, Aborted or SyntaxError).
    FindNextSearch::State Result() const { return result_; }
    int64_t FoundRow() const { return foundRow_; }
    const char* WrapQuestion() const;
    // The number of the search started last.
    uintptr_t Generation() const { return generation_; }

private:
    using AThread::Start;

    std::unique_ptr<FindNextSearch> search_;
    ReceiverRef target_;
    uint32_t askMessage_ = 0;
    uint32_t doneMessage_ = 0;
    std::atomic<bool> abort_{false};
    std::atomic<bool> done_{true};
    std::mutex mutex_;
    std::condition_variable answered_;
    int answer_ = -1; // -1 none yet, 0 No, 1 Yes
    bool stop_ = false;
    FindNextSearch::State result_ = FindNextSearch::State::NotFound;
    int64_t foundRow_ = -1;
    uintptr_t generation_ = 0;
    int64_t answerTimeoutMs_ = kDefaultAnswerTimeoutMs;
    std::atomic<bool> timedOut_{false};
};
