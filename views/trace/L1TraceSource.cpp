/*
 * Serves the layer-1 trace views with rows, cell texts and find answers. A row number goes through
 * the list map under lock_ to a record number, the store reads that record, and FillL1Cells turns
 * it into the cells of the row. Text search reads whole runs of records and tests them in
 * MatchText; filter search resolves each operand through the filter services and tests it in
 * OperandMatches. Hits come back into a result list through AddFound. The display and save methods
 * share scratch_ and note_, so they must stay on one thread, while the matching methods keep their
 * buffers thread_local and may run beside them.
 */
#include "L1TraceSource.h"

#include <algorithm>

#include "ACriticalSection.h"
#include "TraceFilterServices.h"
#include "TraceFilterSet.h"
#include "ViewIndexMaps.h"

namespace {

// Feeds the frame grouper from the store. An unreadable record returns false without reaching the
// grouper, so the current frame head stays as it was.
class Grouping : public FindAllGrouping {
public:
    Grouping(L1TraceStore& store, const FindCriteria& criteria, const L1TraceTextContext& context)
        : store_(store), context_(context), grouper_(criteria.groupOptions, criteria.sim, context_) {}
    bool Visit(int64_t record) override {
        if (!store_.ReadRecord(record, data_))
            return false;
        return grouper_.Visit(record, data_);
    }
    int64_t HeadBeforeHit(int64_t record) override { return grouper_.HeadBeforeHit(record); }

private:
    L1TraceStore& store_;
    const L1TraceTextContext context_; // a copy: the worker outlives no change of the view's
    // Declared after context_ because members are built in declaration order and the grouper is
    // constructed from that copy, not from the constructor's argument.
    L1FrameGrouper grouper_;
    L1_Trace data_;
};

// Presents one list of the source as navigation rows. Reads go through the single data_ buffer, so
// one object must not be used by two threads at once. It holds a reference, so the source has to
// outlive it.
class L1KeyRows : public L1RowAccess {
public:
    L1KeyRows(L1TraceSource& source, int32_t key) : source_(source), key_(key) {}
    int64_t RowCount() const override { return source_.RowCount(key_); }
    int64_t RowToRecord(int64_t row) const override { return source_.RowToRecord(key_, row); }
    int64_t RecordCount() const override { return source_.Store().RecordCount(); }
    bool ReadFrameInfo(int64_t record, L1FrameInfo& out) override {
        if (!source_.Store().ReadRecord(record, data_))
            return false;
        out.type = data_.recordType;
        out.frame2G = data_.targetTime;
        out.frame3G = static_cast<uint32_t>(data_.ul1TimeStamp);
        out.time = data_.time;
        return true;
    }
    bool RowsAreRecords() const override { return key_ == L1ViewIndexMap::kMainKey; }

private:
    L1TraceSource& source_;
    const int32_t key_;
    L1_Trace data_;
};

bool StartsWith(const std::string& text, const char* prefix) {
    // rfind from position 0 can only match at the start, so the rest of a long text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

L1TraceSource::L1TraceSource(L1TraceStore& store, L1ViewIndexMap& lists, ACriticalSection& lock,
                             L1TraceTextContext context, TraceFilterServices* filters)
    : store_(store), lists_(lists), lock_(lock), context_(std::move(context)), filters_(filters) {}

int64_t L1TraceSource::RowCount(int32_t key) const {
    // The main list has as many rows as the store has records, so the map and its lock are not
    // needed here.
    if (key == L1ViewIndexMap::kMainKey)
        return store_.RecordCount();
    ALockGuard guard(lock_);
    return lists_.GetCount(key);
}

int64_t L1TraceSource::RowToRecord(int32_t key, int64_t row) const {
    ALockGuard guard(lock_);
    return lists_.RowToRecord(key, row);
}

void L1TraceSource::RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                                  std::vector<int64_t>& records) const {
    // Held over the whole run, so AddFound or ReleaseList on another thread cannot change the list
    // between two rows of it.
    ALockGuard guard(lock_);
    TraceRecordSource::RowsToRecords(key, first, count, step, records);
}

// The record and its hit count change under one take of the lock, so HitCount cannot see one
// without the other.
void L1TraceSource::AddFound(int32_t key, int64_t record) {
    ALockGuard guard(lock_);
    lists_.AddRecord(key, static_cast<uint32_t>(record));
    lists_.CountHit(key);
}

// Lists a record without counting it as a hit, so the row count of a list can be larger than its
// HitCount.
void L1TraceSource::AddListed(int32_t key, int64_t record) {
    ALockGuard guard(lock_);
    lists_.AddRecord(key, static_cast<uint32_t>(record));
}

int64_t L1TraceSource::HitCount(int32_t key) const {
    ALockGuard guard(lock_);
    return lists_.GetHits(key);
}

int32_t L1TraceSource::AddResultList(TraceViewKind) {
    ALockGuard guard(lock_);
    // Choosing the free key and registering it share one take of the lock; released in between, a
    // second caller could pick the same key.
    const int32_t key = FirstFreeL1ResultKey([&](int32_t k) { return lists_.Contains(k); });
    lists_.SetView(key, nullptr);
    return key;
}

void L1TraceSource::ReleaseList(int32_t key) {
    ALockGuard guard(lock_);
    // A key the map does not hold is left alone, so releasing it has no effect.
    if (!lists_.Contains(key))
        return;
    lists_.SetView(key, nullptr);
    lists_.Clear(key);
}

std::unique_ptr<FindAllGrouping> L1TraceSource::NewFindAllGrouping(const FindCriteria& criteria) {
    return std::make_unique<Grouping>(store_, criteria, context_);
}

std::string L1TraceSource::ColumnTitle(int column) const {
    return column >= 0 && column < kL1ColumnCount ? kL1ColumnTitles[column] : std::string();
}

bool L1TraceSource::ReadRow(int64_t record, TraceRow& row) {
    if (!store_.ReadRecord(record, scratch_))
        return false;
    // The buffer is reused and RecordNote's answer is ignored, so without this clear a record
    // without a note could show the note of the row read before.
    note_.clear();
    store_.RecordNote(record, note_);
    FillL1Cells(record, scratch_, note_, context_, row);
    return true;
}

std::string L1TraceSource::RecordText(int64_t record) {
    if (!store_.ReadRecord(record, scratch_))
        return {};
    return scratch_.text;
}

std::string L1TraceSource::SaveLine(int64_t record, bool slavePrefix, bool withNote) {
    std::string line;
    // An exception ends as an empty line, the same answer as for an unreadable record. The clear
    // drops whatever L1SaveLine had already written, so no partial line reaches the caller.
    try {
        if (!store_.ReadRecord(record, scratch_))
            return line;
        note_.clear();
        if (withNote)
            store_.RecordNote(record, note_);
        L1SaveLine(scratch_, context_, slavePrefix, note_, line);
    } catch (...) {
        line.clear();
    }
    return line;
}

bool L1TraceSource::OperandMatches(int32_t operand, int64_t record, const L1_Trace& data,
                                   bool caseSensitive) {
    std::string text;
    if (!filters_ || !filters_->Operand(operand, text))
        return false;
    // A saved filter judges trace lines by module and class, so frame records and lost notes do
    // not match it, whatever its switches say.
    if (StartsWith(text, kSavedFilterPrefix)) {
        if (IsL1FrameType(data.recordType) || IsL1LostNote(data.recordType))
            return false;
        const std::vector<L1ModuleEntry>* modules = filters_->SavedL1Filter(text);
        // moduleId is used as a position in the saved list, not compared with the entries' id.
        // With 5 modules, a record of module 7 does not match.
        if (!modules || data.moduleId >= modules->size())
            return false;
        const L1ModuleEntry& module = (*modules)[data.moduleId];
        // Both switches must be on: a class that is on inside a module that is off does not match.
        // A class beyond the module's list counts as off.
        return module.on && data.messageClass < module.classes.size() && module.classes[data.messageClass].on;
    }
    return store_.TextMatches(record, text, caseSensitive);
}

FindMatch L1TraceSource::Match(int64_t record, const FindCriteria& criteria) {
    if (criteria.mode == FindMode::Text) {
        // The store's own search comes first; the cells are built only when it finds nothing.
        if (store_.TextMatches(record, criteria.text, criteria.caseSensitive))
            return FindMatch::Yes;
        // Then the texts the row shows (index, local time, prefixes, note).
        thread_local L1_Trace shown;
        thread_local std::string note;
        thread_local TraceRow row;
        if (!store_.ReadRecord(record, shown))
            return FindMatch::No;
        note.clear();
        store_.RecordNote(record, note);
        FillL1Cells(record, shown, note, context_, row);
        return CellsContain(row.cells, criteria.text, criteria.caseSensitive) ? FindMatch::Yes
                                                                              : FindMatch::No;
    }
    if (!filters_)
        return FindMatch::No;
    thread_local L1_Trace data;
    // Read once here and passed to each operand test, so a criterion with several operands does
    // not read the record again for its module and class.
    if (!store_.ReadRecord(record, data))
        return FindMatch::No;
    return filters_->Evaluate(criteria.criterion, [&](int32_t operand) {
        return OperandMatches(operand, record, data, criteria.caseSensitive);
    });
}

void L1TraceStore::ReadRecords(const int64_t* records, size_t count, std::vector<HeldRecord>& held) {
    // Only grows, so held may be longer than count; entries past count are left over from an
    // earlier run.
    if (held.size() < count)
        held.resize(count);
    for (size_t i = 0; i < count; ++i) {
        HeldRecord& h = held[i];
        h.note.clear();
        h.noted = false;
        try {
            h.read = ReadRecord(records[i], h.record);
            if (h.read)
                h.noted = RecordNote(records[i], h.note);
        } catch (...) {
            // A throw, even from reading the note, marks just this record as unread and the run
            // goes on. Its record field may hold old data, so callers must check read first.
            h.read = false;
        }
    }
}

// On a hit, at is its position in the run; with no hit the answer is No and at equals count.
FindMatch L1TraceSource::MatchFirst(const int64_t* records, size_t count, const FindCriteria& criteria,
                                    size_t& at) {
    if (criteria.mode != FindMode::Text)
        return TraceRecordSource::MatchFirst(records, count, criteria, at);
    return MatchText(records, count, criteria, nullptr, at);
}

FindMatch L1TraceSource::MatchText(const int64_t* records, size_t count, const FindCriteria& criteria,
                                   FindMatch* answers, size_t& at) {
    // A find worker and the user-interface thread may search at once.
    thread_local std::vector<L1TraceStore::HeldRecord> held;
    thread_local std::string text;
    thread_local TraceRow row;
    store_.ReadRecords(records, count, held);
    const CellTextSearch search(criteria.text, criteria.caseSensitive);
    auto holds = [&](const L1TraceStore::HeldRecord& h, int64_t record) {
        // The store's text first (any text is in a record text that is not
        // empty), then the texts the row shows.
        if (store_.HeldRecordText(h, text)) {
            // An empty search text matches any record whose own text is not empty, without asking
            // the search.
            if (h.read && !text.empty() && (criteria.text.empty() || search.In(text)))
                return true;
        } else if (store_.TextMatches(record, criteria.text, criteria.caseSensitive)) {
            return true;
        }
        if (!h.read)
            return false;
        FillL1Cells(record, h.record, h.note, context_, row);
        return CellsContain(row.cells, criteria.text, criteria.caseSensitive);
    };
    // For three records where the second and third hold the text, a call without answers returns
    // Yes with at = 1. With answers it marks positions 1 and 2, runs on to at = 3 and returns No,
    // so the hits are then read from answers alone.
    for (at = 0; at < count; ++at) {
        bool hit = false;
        try {
            hit = holds(held[at], records[at]);
        } catch (...) {
            // A record that cannot be read is passed over.
        }
        if (!hit)
            continue;
        if (!answers)
            return FindMatch::Yes;
        answers[at] = FindMatch::Yes;
    }
    return FindMatch::No;
}

size_t L1TraceSource::MatchRun(const int64_t* records, size_t count, const FindCriteria& criteria,
                               FindMatch* answers) {
    if (criteria.mode != FindMode::Text)
        return TraceRecordSource::MatchRun(records, count, criteria, answers);
    // MatchText writes only Yes, so the No answers have to be in place before it runs.
    std::fill(answers, answers + count, FindMatch::No);
    size_t at = 0;
    MatchText(records, count, criteria, answers, at);
    return count;
}

bool L1TraceSource::IsLostRecordNote(int64_t record) {
    thread_local L1_Trace data;
    // An unreadable record is not a lost note; the test stops before looking at data, which may
    // still hold an earlier record.
    return store_.ReadRecord(record, data) && IsL1LostNote(data.recordType);
}

std::unique_ptr<L1RowAccess> L1TraceSource::RowsOf(int32_t key) {
    return std::make_unique<L1KeyRows>(*this, key);
}
