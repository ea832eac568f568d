/*
 * Drives one trace list: it maps list items to records and runs find next, find all and the save
 * commands over a record source. Find next goes through the list text search, which calls back
 * through FindTarget into BeginFindNext. The record search then advances in slices on the calling
 * thread or runs on a worker, and FinishFindNext passes its outcome to the stored answer. Workers
 * report by messages that OnMessage handles. They read the source, so they must be stopped before
 * it is released or dropped.
 */
#include "TraceListCore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "FindAllFlags.h"
#include "FindAllThread.h"
#include "FindAllTitles.h"
#include "FindThread.h"
#include "TraceRecordSource.h"
#include "VirtualListControl.h"

// The view's list as the list text search sees it: the selected row the
// view gave, the row window's selection and the host's messages; its find
// is the view's record search.
class TraceListCore::FindTarget : public ListFindTarget {
public:
    explicit FindTarget(TraceListCore& core) : core_(core) {}

    int64_t FirstSelectedRow() const override { return selectedRow; }
    void KeepOnlySelected(int64_t row) override {
        // A row may have no item in the current window; the selection is then left as it is.
        const int64_t item = core_.window_.ItemOfRow(row);
        if (item >= 0)
            core_.list_.KeepItemSelectedAlone(item);
    }
    void SelectAndCenter(int64_t row) override { core_.window_.SelectRow(row); }
    void ShowMessage(const std::string& text) override { core_.host_.ShowMessage(text); }
    // The text argument is ignored because the search goes by the core's criteria_, which may hold
    // a filter criterion instead of a text.
    void FindItem(const ListFindStart& start, const std::string&, ListFindAnswer answer) override {
        core_.BeginFindNext(start, std::move(answer), onWorker);
    }

    int64_t selectedRow = -1;
    bool onWorker = false;

private:
    TraceListCore& core_;
};

TraceListCore::TraceListCore(TraceViewKind kind, int32_t key, TraceRecordSource* source, TraceListHost& host,
                             VirtualListControl& list, RowWindowSizes sizes, MessageQueue* queue)
    : MessageReceiver(queue), kind_(kind), key_(key), source_(source), host_(host), window_(list, sizes),
      list_(list), findTarget_(std::make_unique<FindTarget>(*this)), findThread_(std::make_unique<FindThread>()) {
    window_.SetMovedCallback([this](int64_t row) { host_.RowSelected(row); });
}

TraceListCore::~TraceListCore() {
    DetachReceiver();
    *alive_ = false;
    // Both workers stop before ReleaseList, since they may still be reading the list under this
    // key.
    findThread_->Stop();
    StopFindAll();
    if (source_)
        source_->ReleaseList(key_);
}

// ---------------------------------------------------------------- rows

bool TraceListCore::Refresh(bool follow) {
    return window_.SetRecordCount(source_ ? source_->RowCount(key_) : 0, follow);
}

void TraceListCore::ResetRows(bool follow) {
    // Cached rows are found by record number, and after a reset the same number may stand for
    // other content, so the old rows go before the length is taken again.
    cache_.Clear();
    Refresh(follow);
}

int64_t TraceListCore::RecordOfRow(int64_t row) const {
    if (!source_ || row < 0 || row >= window_.Total())
        return -1;
    return source_->RowToRecord(key_, row);
}

int TraceListCore::CacheHint(int64_t fromItem, int64_t toItem) {
    if (!source_ || fromItem < 0 || toItem < fromItem)
        return 0;
    const int64_t base = window_.Base();
    // List items count from the window's base, and the end is cut to the last item: with base 1000
    // and 50 items, a hint for 5..60 asks for rows 1005..1049.
    return cache_.Hint(base + fromItem, base + std::min(toItem, window_.ItemCount() - 1), *source_, key_);
}

const TraceRow* TraceListCore::RowOfItem(int64_t item, TraceRow& temp) {
    if (!source_ || window_.Frozen() || item < 0 || item >= window_.ItemCount())
        return nullptr;
    const int64_t record = source_->RowToRecord(key_, window_.RowOfItem(item));
    if (record < 0)
        return nullptr;
    if (const TraceRow* cached = cache_.Find(record))
        return cached;
    if (temp.record == record)
        return &temp; // decoded for another column of the same row
    ++missedDecodes_;
    // temp is marked as holding no record before the read, so a failed or throwing ReadRow cannot
    // leave a half-filled row that the next column would accept.
    temp.record = -1;
    try {
        if (!source_->ReadRow(record, temp))
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    temp.record = record;
    return &temp;
}

// ---------------------------------------------------------------- find next

std::string TraceListCore::FindText() const {
    return criteria_.mode == FindMode::Filter ? criteria_.criterion : criteria_.text;
}

bool TraceListCore::NothingToFind() const {
    // A bus-monitor key or criterion left empty matches every record (an
    // empty criterion, like "()", is true); the other views need a text.
    return kind_ != TraceViewKind::BusMonitor && FindText().empty();
}

std::string TraceListCore::FindAllTitleText() const {
    // A bus-monitor result is named by the find text, in find by filter too
    // (its "Find:" text, not the criterion).
    return kind_ == TraceViewKind::BusMonitor ? criteria_.text : FindText();
}

bool TraceListCore::StartFindNext(int64_t selectedRow, bool down) {
    // findAnswer_ stays set until a search's end has been handled, so a worker that is done but
    // whose message is still queued also blocks a new start.
    if (!source_ || findNext_ || findAnswer_ || !IsFindThreadDone() || NothingToFind())
        return false;
    criteria_.down = down;
    findTarget_->selectedRow = selectedRow;
    findTarget_->onWorker = false;
    // BeginFindNext sets this during the call below, so the return value says whether a search got
    // under way, not whether it found anything.
    findStarted_ = false;
    FindListCtrlItem(*findTarget_, FindText(), 0);
    return findStarted_;
}

void TraceListCore::BeginFindNext(const ListFindStart& start, ListFindAnswer answer, bool onWorker) {
    // The record search looks at the rows after (down) or before (up) the
    // row it is given; -1 searches from the top.
    int64_t from = start.current;
    // The search leaves out the row it is given, so including it means stepping back one: for row
    // 10 it starts from 9 going down and from 11 going up. Row 0 going down gives -1, the search
    // from the top, which still begins with row 0.
    if (from >= 0 && start.includeCurrent)
        from += criteria_.down ? -1 : 1;
    if (onWorker) {
        if (!findThread_->Start(*source_, key_, criteria_, from, Ref(), UM_FIND_THREAD_ASK,
                                UM_FIND_THREAD_DONE)) {
            // The answer is used up here and not stored, and findStarted_ stays false, so the view
            // is free for another search.
            answer(kListFindEnded);
            return;
        }
    } else {
        // Clears an Escape left from earlier, which would otherwise end the new search at its
        // first slice.
        abort_.store(false);
        findNext_ = std::make_shared<FindNextSearch>(*source_, key_, criteria_, from);
        findNext_->SetAbortFlags(&abort_);
        askPending_ = false;
    }
    findAnswer_ = std::move(answer);
    findOnWorker_ = onWorker;
    findStarted_ = true;
}

FindNextSearch::State TraceListCore::ContinueFindNext(int64_t maxRows) {
    if (!findNext_)
        return lastResult_;
    if (askPending_)
        return FindNextSearch::State::AskingWrap;
    // This second owner keeps the search alive for the rest of the call if the host's question
    // leads to EndSearches or DetachSource, which reset findNext_.
    std::shared_ptr<FindNextSearch> search = findNext_;
    FindNextSearch::State state = search->Run(maxRows);
    if (state == FindNextSearch::State::AskingWrap) {
        // Both flags are set before asking because the host may answer inside AskYesNo:
        // OnWrapAnswer drops an answer without askPending_, and inContinue_ keeps it from calling
        // resumed_ while the caller of this slice is still here to go on.
        askPending_ = true;
        inContinue_ = true;
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<FindNextSearch> weak = search;
        host_.AskYesNo(search->WrapQuestion(), [this, alive, weak](bool yes) {
            const std::shared_ptr<FindNextSearch> s = weak.lock();
            if (!alive.expired() && s)
                OnWrapAnswer(s, yes);
        });
        inContinue_ = false;
        // Answered at once (a host that does not wait): go on with the next slice.
        state = findNext_ == search ? search->GetState() : lastResult_;
        // The question was answered, so the caller is told to call again instead of waiting for a
        // resume that will not come.
        if (state == FindNextSearch::State::AskingWrap && !askPending_)
            state = FindNextSearch::State::Running;
        return state;
    }
    if (search->IsFinished())
        FinishFindNext(state, search->FoundRow());
    else
        ShowTraceSearchStatus(TraceSearchProgressText(FindText(), search->Examined(), window_.Total()));
    return state;
}

void TraceListCore::OnWrapAnswer(const std::shared_ptr<FindNextSearch>& search, bool yes) {
    // Drops a second answer to the same question and an answer for a search that has ended or been
    // replaced.
    if (search != findNext_ || !askPending_)
        return;
    askPending_ = false;
    search->AnswerWrap(yes);
    if (search->IsFinished()) {
        FinishFindNext(search->GetState(), -1);
        return;
    }
    if (!inContinue_ && resumed_)
        resumed_();
}

void TraceListCore::FinishFindNext(FindNextSearch::State state, int64_t row) {
    findNext_.reset();
    askPending_ = false;
    lastResult_ = state;
    ShowTraceSearchStatus({});
    // The answer is moved out and the search state cleared before the host or the answer is
    // called, so that either may start a new search; a findAnswer_ still set would make
    // StartFindNext refuse.
    ListFindAnswer answer = std::move(findAnswer_);
    findAnswer_ = nullptr;
    findOnWorker_ = false;
    int64_t reply = kListFindEnded; // aborted: no message
    switch (state) {
    case FindNextSearch::State::Found:
        reply = row;
        break;
    case FindNextSearch::State::NotFound:
        reply = kListFindNotFound;
        break;
    case FindNextSearch::State::SyntaxError:
        host_.ShowMessage(kSyntaxErrorText);
        break;
    default:
        break;
    }
    // The list text search selects and centres the hit or says it found none.
    if (answer)
        answer(reply);
}

void TraceListCore::AbortFind() {
    // Nothing is torn down here: a sliced search is finished by its next ContinueFindNext, a find
    // all by its done message.
    abort_.store(true);
    g_traceFindAllAbort.store(true);
}

void TraceListCore::EndSearches() {
    if (findNext_ || askPending_ || findAnswer_) {
        findNext_.reset();
        askPending_ = false;
        findAnswer_ = nullptr; // the search ends without a word
        // A done message of the worker may still be queued; with this flag off, OnMessage joins
        // the thread but reports no result.
        findOnWorker_ = false;
        lastResult_ = FindNextSearch::State::Aborted;
        ShowTraceSearchStatus({});
    }
    findThread_->Stop();
    if (findAll_) {
        findAll_->Stop();
        // Called directly instead of waiting for the done message, which will later find findAll_
        // empty and do nothing.
        OnFindAllDone();
    }
}

bool TraceListCore::StartFindThread(int64_t selectedRow, int option) {
    // No direction is taken here, so the search uses the one already in criteria_, as set by
    // SetCriteria or the last StartFindNext.
    if (!source_ || findNext_ || findAnswer_ || !findThread_->IsDone() || NothingToFind())
        return false;
    findTarget_->selectedRow = selectedRow;
    findTarget_->onWorker = true;
    findStarted_ = false;
    FindListCtrlItem(*findTarget_, FindText(), option);
    return findStarted_;
}

bool TraceListCore::IsFindThreadDone() const {
    return findThread_->IsDone();
}

// ---------------------------------------------------------------- find all

bool TraceListCore::StartFindAll(int64_t from, int64_t to) {
    if (from > to || from < 0 || to < 0) {
        host_.ShowMessage(kRangeWrongText);
        return false;
    }
    if (!source_ || NothingToFind())
        return false;
    if (findAll_ && findAll_->IsFinished())
        OnFindAllDone(); // ended, its message still on its way: finish it now
    std::atomic<bool>& idle = FindAllIdleFlag(kind_);
    bool expected = true;
    // The idle flag belongs to the kind, not to this view. Testing and claiming it in one atomic
    // step keeps two views of a kind from both starting a find all.
    if (findAll_ || !idle.compare_exchange_strong(expected, false)) {
        host_.ShowMessage(kSearchRunningText);
        return false;
    }
    resultKey_ = source_->AddResultList(kind_);
    // The text is kept apart from criteria_, which may change while the worker runs, so the
    // finished title names what was really searched.
    findAllText_ = FindAllTitleText();
    host_.ShowResultView(kind_, resultKey_, FindAllSearchingTitle(kind_, findAllText_));
    FindAllThread::Job job;
    job.source = source_;
    job.kind = kind_;
    job.key = key_;
    job.criteria = criteria_;
    job.from = from;
    job.to = to;
    job.resultKey = resultKey_;
    // Both bounds are searched, so rows 10..19 count as 10; this is the total that the progress
    // text shows.
    findAllRows_ = to - from + 1;
    try {
        // Grouping is optional: if it cannot be made, the search runs without it.
        job.grouping = source_->NewFindAllGrouping(criteria_);
    } catch (...) {
        job.grouping.reset();
    }
    findAll_ = std::make_unique<FindAllThread>(std::move(job), Ref(), UM_FIND_ALL_DONE, UM_FIND_ALL_PROGRESS);
    if (!findAll_->Start()) {
        findAll_.reset();
        // Gives back the claim taken above, or later find alls of this kind would be refused as
        // still running.
        idle.store(true);
        return false;
    }
    ShowTraceSearchStatus(TraceSearchProgressText(findAllText_, 0, findAllRows_, 0));
    return true;
}

void TraceListCore::StopFindAll() {
    if (findAll_) {
        // Unlike OnFindAllDone, this leaves the result view's title alone and does not run
        // findAllDone_.
        findAll_->Stop();
        findAll_.reset();
    }
}

void TraceListCore::OnFindAllDone() {
    if (!findAll_ || !findAll_->IsFinished())
        return; // a late message of a search stopped meanwhile
    findAll_->Join();
    // Read before the worker object goes. That object is reset ahead of the host calls and the
    // callback, so a find all started from findAllDone_ does not meet the old one.
    const bool syntaxError = findAll_->HadSyntaxError();
    findAll_.reset();
    ShowTraceSearchStatus({});
    if (source_) {
        host_.ShowResultView(kind_, resultKey_,
                             FindAllFinishedTitle(kind_, findAllText_, source_->HitCount(resultKey_)));
        host_.RefreshResultView(kind_, resultKey_);
    }
    if (syntaxError)
        host_.ShowMessage(kSyntaxErrorText);
    if (findAllDone_)
        findAllDone_();
}

// ---------------------------------------------------------------- commands

bool TraceListCore::SaveRowsToText(const std::string& path, const std::vector<int64_t>& rows) {
    if (rows.empty()) {
        host_.ShowMessage(kNoSelectionText);
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        // Saved at once, since later library calls may change errno.
        const int error = errno;
        char text[4096];
        std::snprintf(text, sizeof text, kCannotCreateFormat, path.c_str(), error);
        host_.ShowMessage(text);
        return false;
    }
    bool ok = true;
    for (int64_t row : rows) {
        const int64_t record = RecordOfRow(row);
        // A row without a record is left out of the file and does not count as a failure.
        if (record < 0)
            continue;
        std::string line = source_->RecordText(record);
        line += '\n';
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered text may reach the disk only now.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool TraceListCore::SaveRowsToLog(const std::vector<int64_t>& rows) {
    std::vector<int32_t> records;
    records.reserve(rows.size());
    for (int64_t row : rows) {
        const int64_t record = RecordOfRow(row);
        if (record >= 0)
            records.push_back(static_cast<int32_t>(record));
    }
    // Tested after the mapping, so a selection in which no row has a record gets the same message
    // as an empty one.
    if (records.empty()) {
        host_.ShowMessage(kNoSelectionText);
        return false;
    }
    return host_.SaveRecordsAsLog(kind_, records);
}

std::string TraceListCore::RowText(int64_t row) {
    const int64_t record = RecordOfRow(row);
    if (record < 0)
        return {};
    try {
        return source_->RecordText(record);
    } catch (...) {
        return {};
    }
}

TracePosition TraceListCore::Position(int64_t middleRow, int64_t selectedRow) const {
    TracePosition p;
    p.documentId = documentId_;
    p.kind = kind_;
    p.viewKey = key_;
    p.middleRecord = RecordOfRow(middleRow);
    p.selectedRecord = selectedRow >= 0 ? RecordOfRow(selectedRow) : -1;
    return p;
}

void TraceListCore::ReportPosition(int64_t middleRow, int64_t selectedRow) {
    host_.ReportPosition(Position(middleRow, selectedRow));
}

void TraceListCore::DetachSource() {
    // The workers stop while source_ is still set, because they read it. Once it is null, row and
    // search calls return early and the destructor no longer releases the key.
    findThread_->Stop();
    StopFindAll();
    findNext_.reset();
    askPending_ = false;
    findAnswer_ = nullptr;
    findOnWorker_ = false;
    cache_.Clear();
    source_ = nullptr;
    window_.SetRecordCount(0, false);
}

void TraceListCore::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case UM_FIND_ALL_DONE:
        OnFindAllDone();
        break;
    case UM_FIND_ALL_PROGRESS:
        // A progress message can arrive after the search ended and would write over the cleared
        // status.
        if (findAll_ && !findAll_->IsFinished())
            ShowTraceSearchStatus(TraceSearchProgressText(findAllText_, static_cast<int64_t>(message.wParam),
                                                          findAllRows_,
                                                          static_cast<int64_t>(message.lParam)));
        break;
    case UM_FIND_THREAD_ASK: {
        // wParam carries the generation of the search that sent the message; a different number
        // means an earlier search, whose question no longer matters.
        if (message.wParam != findThread_->Generation() || findThread_->IsDone())
            break;
        std::weak_ptr<bool> alive = alive_;
        // The generation is captured because the answer may come after this search ended and
        // another began; the comparison keeps it from reaching the wrong one.
        const uintptr_t generation = findThread_->Generation();
        host_.AskYesNo(findThread_->WrapQuestion(), [this, alive, generation](bool yes) {
            if (!alive.expired() && findThread_->Generation() == generation)
                findThread_->AnswerWrap(yes);
        });
        break;
    }
    case UM_FIND_THREAD_DONE:
        if (message.wParam != findThread_->Generation())
            break;
        // The thread is joined before its result and row are read.
        findThread_->Join();
        if (findOnWorker_) // not ended meanwhile (the view closed)
            FinishFindNext(findThread_->Result(), findThread_->FoundRow());
        break;
    default:
        break;
    }
}
