/*
 * Serves bus-monitor records as rows, export lines and search matches, with row lists held in the
 * shared m_ViewMap. During a find-all, PrepareRun reads a block of records, the grouping's Visit
 * picks each one from it and leaves a pointer in t_bmVisited, and Match then searches that record
 * without a second read. Both caches are thread-local, so these steps must run in that order on
 * one thread; a record not found in them is fetched singly. Record numbers are 64-bit here but int
 * in the callbacks and the map, hence the range check before narrowing.
 */
#include "BmRecordSource.h"

#include <cstdint>
#include <vector>

#include "BmRowText.h"
#include "DecodedRecords.h"
#include "FindByFilterCriteria.h"

// The order is that of cells 0 to 4 filled in ReadRow, and the widths below follow it too.
const char* const kBmColumnTitles[BmRecordSource::kColumns] = {"Index", "Time", "Local Time", "Message",
                                                               "Post Process"};
const int kBmColumnWidths[BmRecordSource::kColumns] = {100, 200, 200, 500, 500};

namespace {

bool InIntRange(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The record a find-all worker's grouping has just read: the match that
// follows at once on the same thread takes it instead of reading it again.
// It serves that one match only, so it never outlives a change of the store.
struct BmVisitedRecord {
    const BmRecordSource* source = nullptr;
    int64_t index = -1;
    // May point into t_bmRun.read, so it has to be used before the next PrepareRun on this thread
    // overwrites or reallocates that vector.
    const ASMTrace* held = nullptr; // record, or the run's record
    ASMTrace record;
};
thread_local BmVisitedRecord t_bmVisited;

// The records of the run find all visits next (PrepareRun), read at once;
// the grouping takes them in row order.
struct BmRunRecords {
    const BmRecordSource* source = nullptr;
    std::vector<int64_t> records;
    std::vector<int> asked;
    std::vector<ASMTrace> read;
    std::vector<uint8_t> ok;
    size_t next = 0;
};
thread_local BmRunRecords t_bmRun;

// The run's record of index (null when the run does not hold it: it is
// fetched on its own); ok whether it was read.
const ASMTrace* RunRecordOf(const BmRecordSource& source, int64_t index, bool& ok) {
    BmRunRecords& run = t_bmRun;
    if (run.source != &source)
        return nullptr;
    // The cursor only moves forward, which keeps a whole run linear. For a run of 3, 5, 8, asking
    // for 5 stops at position 1; asking for 3 afterwards runs to the end, and the rest of the run
    // is then fetched singly.
    while (run.next < run.records.size() && run.records[run.next] != index)
        ++run.next;
    if (run.next == run.records.size())
        return nullptr;
    ok = run.ok[run.next] != 0;
    return &run.read[run.next];
}

// The latest time stamp before a run of hits, listed once before the run.
class BmStampGrouping : public FindAllGrouping {
public:
    BmStampGrouping(const BmRecordSource& source, const BM_DLL_Shared_Data_T& shared)
        : source_(source), shared_(shared) {}
    bool Visit(int64_t record) override {
        // Emptied first, so that a failed visit cannot leave the previous record to be matched.
        t_bmVisited.index = -1;
        if (!InIntRange(record) || !shared_.HasRecordCallbacks())
            return false;
        bool read = false;
        const ASMTrace* held = RunRecordOf(source_, record, read);
        // The block read already tried this record and failed, so it is not asked for again.
        if (held && !read)
            return false;
        if (!held) {
            try {
                if (!shared_.m_pfnGetASMTrace(static_cast<int>(record), &t_bmVisited.record))
                    return false;
            } catch (...) {
                return false;
            }
            held = &t_bmVisited.record;
        }
        t_bmVisited.source = &source_;
        t_bmVisited.index = record;
        t_bmVisited.held = held;
        // A newer stamp replaces the older one even if that was never listed. With stamps at 10
        // and 20 and hits at 23 and 25, the hit at 23 gets 20 as its head, the one at 25 gets
        // none, and 10 is dropped.
        if (held->type == bm::kTimeStamp) {
            marker_ = record;
            markerTaken_ = false;
        }
        return true;
    }
    int64_t HeadBeforeHit(int64_t record) override {
        // The stamp is a hit itself and gets listed as such; returning it as a head too would list
        // it twice.
        if (record == marker_) {
            markerTaken_ = true;
            return -1;
        }
        if (marker_ < 0 || markerTaken_)
            return -1;
        markerTaken_ = true;
        return marker_;
    }

private:
    const BmRecordSource& source_;
    const BM_DLL_Shared_Data_T& shared_;
    int64_t marker_ = -1;
    bool markerTaken_ = false;
};

} // namespace

void BmRecordSource::SetConditions(const std::vector<std::string>& codes,
                                   const std::vector<std::string>& conditions) {
    // The set is completed before the lock is taken and never changed once published. A search
    // that holds the old pointer finishes with the old conditions.
    auto set = std::make_shared<BmConditionSet>();
    set->codes = codes;
    set->conditions = conditions;
    set->upper = conditions;
    for (std::string& text : set->upper)
        BmMakeUpper(text);
    std::lock_guard<std::mutex> guard(conditionLock_);
    conditions_ = std::move(set);
}

std::shared_ptr<const BmConditionSet> BmRecordSource::Conditions() const {
    std::lock_guard<std::mutex> guard(conditionLock_);
    return conditions_;
}

std::string BmRecordSource::GetStr(int index, bool caseSensitive) const {
    std::string note;
    if (t_bmVisited.source == this && t_bmVisited.index == index) {
        // Cleared before use, so a second call for the same index fetches the record afresh.
        t_bmVisited.index = -1;
        shared_.PostProcessText(index, note);
        return BmSearchText(*t_bmVisited.held, note, caseSensitive);
    }
    BmRecord record(shared_);
    if (!record.Fetch(index))
        return {};
    shared_.PostProcessText(index, note);
    return BmSearchText(record.Get(), note, caseSensitive);
}

int BmRecordSource::FindASMTrace(const std::string& key, int index, bool caseSensitive) const {
    const std::string text = GetStr(index, caseSensitive);
    // The empty test matters because find with an empty key succeeds at 0: an unreadable record
    // would otherwise count as a match. Without case sensitivity the key must already be upper
    // case, as Match prepares it.
    return !text.empty() && text.find(key) != std::string::npos ? index : -1;
}

void BmRecordSource::PrepareRun(const int64_t* records, size_t count) {
    BmRunRecords& run = t_bmRun;
    // Stays null on every early exit, which makes RunRecordOf ignore the half-filled vectors; it
    // is set again only after the block read has returned.
    run.source = nullptr;
    if (!shared_.m_pfnGetASMTraces || !shared_.HasRecordCallbacks() || count > static_cast<size_t>(INT32_MAX))
        return;
    try {
        run.records.assign(records, records + count);
        run.asked.resize(count);
        // Numbers outside int are sent as -1 rather than left out, so that position i means the
        // same record in records, asked, read and ok.
        for (size_t i = 0; i < count; ++i)
            run.asked[i] = InIntRange(records[i]) ? static_cast<int>(records[i]) : -1;
        // Grows only, to reuse the records' storage; entries past count are stale, and RunRecordOf
        // stays within records.size().
        if (run.read.size() < count)
            run.read.resize(count);
        run.ok.assign(count, 0);
        shared_.m_pfnGetASMTraces(run.asked.data(), static_cast<int>(count), run.read.data(), run.ok.data());
    } catch (...) {
        return; // the run's records are fetched one by one
    }
    run.next = 0;
    run.source = this;
}

int64_t BmRecordSource::RowCount(int32_t key) const {
    return shared_.m_ViewMap.GetOrderSize(key);
}

int64_t BmRecordSource::RowToRecord(int32_t key, int64_t row) const {
    if (!InIntRange(row))
        return -1;
    return shared_.m_ViewMap.GetOrder(key, static_cast<int>(row));
}

void BmRecordSource::AddFound(int32_t key, int64_t record) {
    // Without the check a record number of 4294967296 would narrow to 0 and list the wrong record.
    if (InIntRange(record))
        shared_.m_ViewMap.InsertOrder(key, static_cast<int>(record));
}

void BmRecordSource::AddListed(int32_t key, int64_t record) {
    AddFound(key, record);
}

int64_t BmRecordSource::HitCount(int32_t key) const {
    return shared_.m_ViewMap.GetOrderSize(key);
}

std::unique_ptr<FindAllGrouping> BmRecordSource::NewFindAllGrouping(const FindCriteria& /*criteria*/) {
    return std::make_unique<BmStampGrouping>(*this, shared_);
}

int32_t BmRecordSource::AddResultList(TraceViewKind /*kind*/) {
    const int module = shared_.m_ViewMap.FirstFreeModule();
    // The entry takes the number while no window exists yet; its null view also lets ReleaseList
    // remove it if none is ever attached.
    shared_.m_ViewMap.Insert(module, nullptr, 0);
    return module;
}

void BmRecordSource::ReleaseList(int32_t key) {
    // The view has already let go of its entry (its pointer cleared); an
    // entry that shows a view belongs to a newer window of the same number.
    if (key != BMViewMap::kAllRecords)
        shared_.m_ViewMap.EraseIfView(key, nullptr);
}

std::string BmRecordSource::ColumnTitle(int column) const {
    return column >= 0 && column < kColumns ? kBmColumnTitles[column] : "";
}

bool BmRecordSource::ReadRow(int64_t record, TraceRow& row) {
    BmRecord fetched(shared_);
    // The range is tested before the cast, and row is left untouched when the record cannot be
    // read.
    if (!InIntRange(record) || !fetched.Fetch(static_cast<int>(record)))
        return false;
    const ASMTrace& r = fetched.Get();
    row.record = record;
    row.type = static_cast<int32_t>(r.type);
    row.cells.resize(kColumns);
    row.cells[0] = std::to_string(record);
    row.cells[1] = BmTimeText(&r);
    row.cells[2] = BmLocalTimeText(r.time);
    row.cells[3] = r.text;
    shared_.PostProcessText(static_cast<int>(record), row.cells[4]);
    return true;
}

std::string BmRecordSource::RecordText(int64_t record) {
    BmRecord fetched(shared_);
    if (!InIntRange(record) || !fetched.Fetch(static_cast<int>(record)))
        return {};
    std::string line = BmExportLine(static_cast<int>(record), fetched.Get());
    line.pop_back(); // the caller ends the line
    return line;
}

FindMatch BmRecordSource::Match(int64_t record, const FindCriteria& criteria) {
    if (!InIntRange(record))
        return FindMatch::No;
    const int index = static_cast<int>(record);
    const bool exact = criteria.caseSensitive;
    if (criteria.mode == FindMode::Text) {
        std::string key = criteria.text;
        if (!exact)
            BmMakeUpper(key);
        return FindASMTrace(key, index, exact) >= 0 ? FindMatch::Yes : FindMatch::No;
    }
    const std::shared_ptr<const BmConditionSet> set = Conditions();
    const std::vector<std::string>& keys = exact ? set->conditions : set->upper;
    // The text is built on the first condition asked and shared by the rest. A criterion testing
    // conditions 0 and 2 calls GetStr once, which also suits the visited record, as that can be
    // taken only once.
    bool built = false;
    std::string text;
    const auto condition = [&](int32_t j) {
        // A condition number beyond the stored list counts as not met.
        if (j < 0 || static_cast<size_t>(j) >= keys.size())
            return false;
        if (!built) {
            text = GetStr(index, exact);
            built = true;
        }
        return !text.empty() && text.find(keys[static_cast<size_t>(j)]) != std::string::npos;
    };
    bool syntaxError = false;
    const bool yes = EvaluateFindByFilterCriterion(criteria.criterion, set->codes, condition, syntaxError);
    if (t_bmVisited.source == this && t_bmVisited.index == record)
        t_bmVisited.index = -1; // a criterion that asked no condition
    if (syntaxError)
        return FindMatch::SyntaxError;
    return yes ? FindMatch::Yes : FindMatch::No;
}

bool BmRecordSource::IsLostRecordNote(int64_t record) {
    // Only looks at the visited record without using it up, so a Match that follows can still take
    // it.
    if (t_bmVisited.source == this && t_bmVisited.index == record)
        return t_bmVisited.held->type == bm::kLostBytes;
    BmRecord fetched(shared_);
    return InIntRange(record) && fetched.Fetch(static_cast<int>(record)) &&
           fetched.Get().type == bm::kLostBytes;
}
