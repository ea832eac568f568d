#pragma once
// The mechanics every trace list view shares, without a window: the row
// window over the view's list, the decoded-record cache, find next in
// slices with its wrap question, find all on a worker with its completion
// message, find next on a worker (FindThread), the position report and the
// text of the save and copy commands. The list control and the host are
// given; the Qt view supplies both for the program, tests supply fakes.
//
// Lifetime: the view owns its workers. Destroying the view, or detaching its
// source when the document closes, stops them (abort, then join) before
// anything they read goes; a completion message that arrives for a view
// that is gone is dropped by the message queue. The caller must not hold
// the document's record lock while it closes a view (a worker may wait for
// it).
//
// Everything here runs on the thread of the view's message queue (the
// user-interface thread).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FindNextSearch.h"
#include "ItemCache.h"
#include "ListTextSearch.h"
#include "MessageSink.h"
#include "RowWindow.h"
#include "TraceListHost.h"
#include "TraceViewTypes.h"

class FindAllThread;
class FindThread;
class TraceRecordSource;

class TraceListCore : public MessageReceiver {
public:
    // Messages of the view (numbers scoped to this class).
    enum : uint32_t {
        UM_FIND_ALL_DONE = 0x468, // 1128: the find-all worker ended
        UM_FIND_THREAD_ASK = 0x8001,
        UM_FIND_THREAD_DONE = 0x8002,
        UM_FIND_ALL_PROGRESS = 0x8003, // wParam rows examined, lParam hits
    };
    static constexpr const char* kNotFoundText = ListFindTarget::kNotFoundText;
    static constexpr const char* kSyntaxErrorText = "Syntax error.";
    static constexpr const char* kRangeWrongText = "The range is wrong.";
    static constexpr const char* kSearchRunningText =
        "The search thread is still running.\n\nPlease wait for its termination.";
    static constexpr const char* kNoSelectionText = "No items were selected.";
    static constexpr const char* kCannotCreateFormat = "Can't create file : %s. Error code: %d";

    TraceListCore(TraceViewKind kind, int32_t key, TraceRecordSource* source, TraceListHost& host,
                  VirtualListControl& list, RowWindowSizes sizes = {}, MessageQueue* queue = nullptr);
    ~TraceListCore() override;

    TraceViewKind Kind() const { return kind_; }
    int32_t Key() const { return key_; }
    TraceRecordSource* Source() const { return source_; }
    TraceListHost& Host() const { return host_; }
    RowWindow& Window() { return window_; }
    const RowWindow& Window() const { return window_; }
    ItemCache& Cache() { return cache_; }
    void SetDocumentId(int32_t id) { documentId_ = id; }

    // ------------------------------------------------------------ rows
    // Takes the list's current length (SetRecordCount); true when the base moved.
    bool Refresh(bool follow);
    // The document reset the view's rows: cache cleared, length taken again.
    void ResetRows(bool follow);
    // The record a row shows, -1 for none.
    int64_t RecordOfRow(int64_t row) const;
    // Cache hint for list items fromItem..toItem (before they are painted);
    // the number of records decoded.
    int CacheHint(int64_t fromItem, int64_t toItem);
    // Display request of a list item: the cached row, else the row decoded
    // into temp (kept while temp.record names it, so the other columns of
    // the row take it again); null while frozen, for a row without record
    // or an unreadable one.
    const TraceRow* RowOfItem(int64_t item, TraceRow& temp);
    // Records decoded outside the cache (display requests that missed).
    int64_t MissedDecodes() const { return missedDecodes_; }

    // ------------------------------------------------------------ find next
    void SetCriteria(const FindCriteria& criteria) { criteria_ = criteria; }
    const FindCriteria& Criteria() const { return criteria_; }
    // Starts find next from the selected row (-1: nothing selected, from the
    // top) in a direction with the view's criteria; false when there is
    // nothing to search for or a search is active. It is the list text
    // search (FindListCtrlItem) whose list answers with the view's record
    // search: only the selected row stays selected (row 0 when none was),
    // and the search's end selects and centres the hit or says "Search
    // string not found.".
    bool StartFindNext(int64_t selectedRow, bool down);
    // One slice of at most maxRows rows. A finished search has been acted
    // on: the hit selected, or the message shown ("Search string not
    // found.", "Syntax error."; nothing after Escape). Running: call again
    // after a turn of the event loop. AskingWrap: the question is with the
    // host; the resume callback runs once it is answered Yes.
    FindNextSearch::State ContinueFindNext(int64_t maxRows);
    bool IsFindNextActive() const { return findNext_ != nullptr; }
    // Runs when a wrap question answered later lets the search go on.
    void SetFindNextResumed(std::function<void()> resumed) { resumed_ = std::move(resumed); }
    // Escape: ends find next at its next slice and every find all.
    void AbortFind();
    // The view closes: find next ends without a message or question, the
    // find thread and find all stop (the result view keeps the hits found
    // so far, titled as finished). The status pane is cleared.
    void EndSearches();
    // The outcome of the last find next that ended.
    FindNextSearch::State LastFindResult() const { return lastResult_; }

    // Find next on a worker, as StartFindNext but with the record search
    // on the worker: option 0 searches from the selected row, 1 from the
    // row before it (the selected row included). False when one runs.
    bool StartFindThread(int64_t selectedRow, int option);
    bool IsFindThreadDone() const;
    FindThread& GetFindThread() { return *findThread_; }

    // ------------------------------------------------------------ find all
    // Searches rows from..to (inclusive) of the view's list on a worker with
    // the view's criteria; the hits go to a new result key whose view the
    // host opens. False after "The range is wrong." (from > to or a
    // negative bound) or while a find all of the kind runs.
    bool StartFindAll(int64_t from, int64_t to);
    bool IsFindAllRunning() const { return findAll_ != nullptr; }
    // Aborts a running find all and waits for its worker.
    void StopFindAll();
    int32_t FindAllResultKey() const { return resultKey_; }
    // Runs after a find all ended and its completion was handled.
    void SetFindAllDone(std::function<void()> done) { findAllDone_ = std::move(done); }

    // ------------------------------------------------------------ commands
    // Writes the rows' lines to a new text file at path; messages for no
    // rows and a file that cannot be made. True when written whole.
    bool SaveRowsToText(const std::string& path, const std::vector<int64_t>& rows);
    // Hands the rows' records to the host's log writer; "No items were
    // selected." without rows.
    bool SaveRowsToLog(const std::vector<int64_t>& rows);
    // The line of the record a row shows (copy), empty for none.
    std::string RowText(int64_t row);
    // The position record of the view: middle visible row and selected row
    // (-1 when none is visible).
    TracePosition Position(int64_t middleRow, int64_t selectedRow) const;
    void ReportPosition(int64_t middleRow, int64_t selectedRow);

    // The document closes: every worker stopped, nothing read any more.
    void DetachSource();

    void OnMessage(WindowMessage& message) override;

private:
    class FindTarget;
    // The list's answer to the list text search: the record search from
    // the start it was given, in slices or on the worker.
    void BeginFindNext(const ListFindStart& start, ListFindAnswer answer, bool onWorker);
    void FinishFindNext(FindNextSearch::State state, int64_t row);
    void OnWrapAnswer(const std::shared_ptr<FindNextSearch>& search, bool yes);
    void OnFindAllDone();
    std::string FindText() const;
    bool NothingToFind() const;
    std::string FindAllTitleText() const;

    const TraceViewKind kind_;
    const int32_t key_;
    TraceRecordSource* source_;
    TraceListHost& host_;
    RowWindow window_;
    ItemCache cache_;
    int32_t documentId_ = 0;
    int64_t missedDecodes_ = 0;

    VirtualListControl& list_;
    std::unique_ptr<FindTarget> findTarget_;
    // The answer the running find next owes the list text search, and
    // whether the worker runs that search.
    ListFindAnswer findAnswer_;
    bool findOnWorker_ = false;
    bool findStarted_ = false;

    FindCriteria criteria_;
    std::atomic<bool> abort_{false};
    std::shared_ptr<FindNextSearch> findNext_;
    bool askPending_ = false;
    bool inContinue_ = false;
    FindNextSearch::State lastResult_ = FindNextSearch::State::NotFound;
    std::function<void()> resumed_;

    std::unique_ptr<FindThread> findThread_;
    std::unique_ptr<FindAllThread> findAll_;
    int32_t resultKey_ = 0;
    std::string findAllText_;
    int64_t findAllRows_ = 0;
    std::function<void()> findAllDone_;

    // Cleared when the view goes: answers that come later are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
