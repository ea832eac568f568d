#pragma once
// The worker of find all: examines rows from..to of a list and appends each
// hit's record number to the result key's list. It clears the process-wide
// abort flag when it starts, stops at once when that flag or its own abort
// request is set, sets its kind's idle flag when it ends and then posts the
// completion message to the view (dropped when the view is gone).
//
// The view owns it and stops it (abort request, then join) before anything
// the worker reads is freed. The kind's idle flag is cleared by whoever
// starts it, before Start, so that no second find all of the kind begins.
#include <atomic>
#include <cstdint>
#include <memory>

#include "AThread.h"
#include "MessageSink.h"
#include "TraceViewTypes.h"

class FindAllGrouping;
class TraceRecordSource;

class FindAllThread : public AThread {
public:
    struct Job {
        TraceRecordSource* source = nullptr;
        TraceViewKind kind = TraceViewKind::L1;
        int32_t key = 0;
        FindCriteria criteria;
        int64_t from = 0;
        int64_t to = -1; // inclusive
        int32_t resultKey = 0;
        // The grouping of the hits (made by the source on the starting
        // thread); null: none.
        std::shared_ptr<FindAllGrouping> grouping;
    };

    // Rows between two progress messages (wParam: rows examined, lParam:
    // hits), posted when progressMessage is not 0.
    static constexpr int64_t kProgressRows = 65536;

    FindAllThread(Job job, ReceiverRef notify, uint32_t doneMessage, uint32_t progressMessage = 0);
    ~FindAllThread() override;

    // Raises the abort request and waits for the thread.
    void Stop() override;
    int Run() override;

    const Job& GetJob() const { return job_; }
    // Set once Run has returned from its search (the idle flag is set too).
    bool IsFinished() const { return finished_.load(); }
    int64_t Hits() const { return hits_.load(); }
    int64_t Examined() const { return examined_.load(); }
    // The criterion did not parse: the search ended at the row reached.
    bool HadSyntaxError() const { return syntaxError_.load(); }
    bool WasAborted() const { return aborted_.load(); }

private:
    Job job_;
    ReceiverRef notify_;
    uint32_t doneMessage_;
    uint32_t progressMessage_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> syntaxError_{false};
    std::atomic<bool> aborted_{false};
    std::atomic<int64_t> hits_{0};
    std::atomic<int64_t> examined_{0};
};
