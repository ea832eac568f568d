/*
 * Serves the system trace views from two places: the list map, used under lock_, and the record
 * store, which is called without that lock. RowToRecord turns a row into a record number, and the
 * store's record then becomes cells, copy text or a saved line. Those display paths share scratch_
 * and so belong to one thread, whereas Match uses per-thread buffers.
 */
#include "SysTraceSource.h"

#include "ACriticalSection.h"
#include "TraceFilterServices.h"
#include "ViewIndexMaps.h"

namespace {

// Binds one list key for SysNavigator. It decodes into its own data_, so a search leaves scratch_
// alone, and it keeps a reference, so the source must outlive it.
class SysKeyRows : public SysRowAccess {
public:
    SysKeyRows(SysTraceSource& source, int32_t key) : source_(source), key_(key) {}
    int64_t RowCount() const override { return source_.RowCount(key_); }
    int64_t RowToRecord(int64_t row) const override { return source_.RowToRecord(key_, row); }
    bool ReadTimes(int64_t record, SysRecordTimes& out) override {
        if (!source_.ReadRecord(record, data_))
            return false;
        out.localTime = data_.time;
        out.time = data_.timeStamp;
        return true;
    }

private:
    SysTraceSource& source_;
    const int32_t key_;
    SYS_Trace data_;
};

} // namespace

SysTraceSource::SysTraceSource(SysTraceStore& store, ViewIndexMap& lists, ACriticalSection& lock,
                               SysTraceTextContext context, TraceFilterServices* filters)
    : store_(store), lists_(lists), lock_(lock), context_(context), filters_(filters) {}

int64_t SysTraceSource::RowCount(int32_t key) const {
    // The main list is sized by the store, not by the map, so this path needs no lock.
    if (key == kMainKey)
        return store_.RecordCount();
    ALockGuard guard(lock_);
    return lists_.GetCount(key);
}

int64_t SysTraceSource::RowToRecord(int32_t key, int64_t row) const {
    if (row < 0)
        return -1;
    ALockGuard guard(lock_);
    const int64_t record = lists_.GetRecord(key, row);
    // With no stored entry, row n is record n. The row is not compared with the record count here,
    // so one past the end still yields a number.
    if (record < 0 && key == kMainKey)
        return row;
    return record;
}

void SysTraceSource::AddFound(int32_t key, int64_t record) {
    ALockGuard guard(lock_);
    // The map takes 32-bit record indexes, hence the narrowing.
    lists_.AddIndex(key, static_cast<uint32_t>(record));
}

void SysTraceSource::AddListed(int32_t key, int64_t record) {
    AddFound(key, record);
}

int64_t SysTraceSource::HitCount(int32_t key) const {
    ALockGuard guard(lock_);
    auto it = lists_.Find(key);
    return it == lists_.End() ? 0 : it->second.appended;
}

int32_t SysTraceSource::AddResultList(TraceViewKind) {
    ALockGuard guard(lock_);
    int32_t key = kFirstResultKey;
    while (lists_.Find(key) != lists_.End())
        ++key;
    // The key is registered with no window before the lock goes, so finding and claiming it are
    // one step.
    lists_.SetView(key, nullptr);
    return key;
}

void SysTraceSource::ReleaseList(int32_t key) {
    ALockGuard guard(lock_);
    if (key >= kFirstResultKey) {
        lists_.Erase(key);
        return;
    }
    auto it = lists_.Find(key);
    if (it == lists_.End())
        return;
    // A key below 100 keeps its entry; clearing the view leaves no pointer to the closed window
    // behind.
    it->second.view = nullptr;
    it->second.records.Clear();
    it->second.appended = 0;
}

std::string SysTraceSource::ColumnTitle(int column) const {
    return column >= 0 && column < kSysColumnCount ? kSysColumnTitles[column] : std::string();
}

bool SysTraceSource::ReadRow(int64_t record, TraceRow& row) {
    if (!store_.ReadRecord(record, scratch_))
        return false;
    FillSysCells(record, scratch_, context_, row);
    return true;
}

std::string SysTraceSource::RecordText(int64_t record) {
    std::string text;
    if (store_.ReadRecord(record, scratch_))
        SysCopyText(scratch_, context_, text);
    return text;
}

std::string SysTraceSource::SaveLine(int64_t record) {
    std::string line;
    // An exception while reading or formatting also gives an empty line, so one bad record does
    // not abort the caller's save.
    try {
        if (store_.ReadRecord(record, scratch_))
            SysSaveLine(scratch_, context_, line);
    } catch (...) {
        line.clear();
    }
    return line;
}

bool SysTraceSource::Message(int64_t record, std::string& out) {
    if (!store_.ReadRecord(record, scratch_))
        return false;
    out = scratch_.text;
    return true;
}

FindMatch SysTraceSource::Match(int64_t record, const FindCriteria& criteria) {
    if (criteria.mode == FindMode::Text) {
        if (store_.TextMatches(record, criteria.text, criteria.caseSensitive))
            return FindMatch::Yes;
        // Then the texts the row shows (index, frame, times).
        thread_local SYS_Trace shown;
        // Kept per thread, so a search never touches scratch_, and reused from record to record.
        thread_local TraceRow row;
        if (!store_.ReadRecord(record, shown))
            return FindMatch::No;
        FillSysCells(record, shown, context_, row);
        return CellsContain(row.cells, criteria.text, criteria.caseSensitive) ? FindMatch::Yes
                                                                              : FindMatch::No;
    }
    // Without filter services a criterion matches nothing; it is not reported as a syntax error.
    if (!filters_)
        return FindMatch::No;
    // Evaluate calls back with an operand number. Operand fetches its text, which is then searched
    // in the record; an operand without a text counts as not matching.
    return filters_->Evaluate(criteria.criterion, [&](int32_t operand) {
        std::string text;
        return filters_->Operand(operand, text) && store_.TextMatches(record, text, criteria.caseSensitive);
    });
}

std::unique_ptr<SysRowAccess> SysTraceSource::RowsOf(int32_t key) {
    return std::make_unique<SysKeyRows>(*this, key);
}
