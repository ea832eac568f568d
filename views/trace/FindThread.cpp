/*
 * Runs one find-next search at a time on a worker thread and reports to the view through posted
 * messages. Start sets up all that the worker reads before the thread exists; Run then steps the
 * search and blocks at a wrap question until AnswerWrap, Stop or the timeout. The answer and the
 * stop flag are shared under the mutex.
 */
#include "FindThread.h"

#include <chrono>

namespace {
// Rows per call of the search between two looks at the question state.
constexpr int64_t kRowsPerTurn = 65536;
} // namespace

FindThread::~FindThread() {
    Stop();
}

bool FindThread::Start(TraceRecordSource& source, int32_t key, const FindCriteria& criteria, int64_t startRow,
                       ReceiverRef target, uint32_t askMessage, uint32_t doneMessage) {
    if (!done_.load())
        return false;
    Join(); // the previous search's thread, which has ended
    search_ = std::make_unique<FindNextSearch>(source, key, criteria, startRow);
    search_->SetAbortFlags(&abort_);
    target_ = std::move(target);
    askMessage_ = askMessage;
    doneMessage_ = doneMessage;
    abort_.store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = -1;
        stop_ = false;
    }
    result_ = FindNextSearch::State::NotFound;
    foundRow_ = -1;
    timedOut_.store(false);
    ++generation_;
    // Cleared before the thread starts: a short search could otherwise set it first and have it
    // overwritten, leaving the object busy for good.
    done_.store(false);
    if (!AThread::Start()) {
        done_.store(true);
        return false;
    }
    return true;
}

void FindThread::AnswerWrap(bool yes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = yes ? 1 : 0;
    }
    answered_.notify_all();
}

void FindThread::Stop() {
    abort_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    answered_.notify_all();
    Join();
}

const char* FindThread::WrapQuestion() const {
    return search_ ? search_->WrapQuestion() : FindNextSearch::kWrapDownQuestion;
}

int FindThread::Run() {
    FindNextSearch::State state = FindNextSearch::State::Running;
    for (;;) {
        state = search_->Run(kRowsPerTurn);
        if (state == FindNextSearch::State::Running)
            continue;
        if (state != FindNextSearch::State::AskingWrap)
            break;
        PostMessageTo(target_, askMessage_, generation_);
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate also catches an answer given before the wait began. A stop counts as
        // answered, so it is not reported as a timeout.
        const bool answered = answered_.wait_for(lock, std::chrono::milliseconds(answerTimeoutMs_),
                                                 [&] { return answer_ >= 0 || stop_; });
        if (stop_ || !answered) {
            timedOut_.store(!answered);
            state = FindNextSearch::State::Aborted;
            break;
        }
        const bool yes = answer_ == 1;
        answer_ = -1;
        lock.unlock();
        search_->AnswerWrap(yes);
    }
    result_ = state;
    foundRow_ = search_->FoundRow();
    // Set after the outcome and before the message, so whoever sees it set finds result_ and
    // foundRow_ in place.
    done_.store(true);
    PostMessageTo(target_, doneMessage_, generation_);
    return 0;
}
