#pragma once
// What a trace list view reads: the keyed lists of record numbers of the
// document's view index map for the view's record kind, and the records
// themselves from the record database. The document implements it over its
// stores; tests and benchmarks use a synthetic one.
//
// Threads: a find-all worker calls RowCount, RowToRecord, Match,
// IsLostRecordNote and AddFound while the user-interface thread paints, so
// an implementation serialises what needs it (the document's record lock).
// The caller never holds a lock of its own across these calls.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TraceViewTypes.h"

// A find all that groups its hits (the layer-1 frames): it sees every row's
// record before the match and may skip it, and names the record to list
// before a hit (the hit's frame row), which is listed but not counted.
class FindAllGrouping {
public:
    virtual ~FindAllGrouping() = default;
    // False: the record is skipped (not matched).
    virtual bool Visit(int64_t record) = 0;
    // The record to list before the hit record, or -1.
    virtual int64_t HeadBeforeHit(int64_t record) = 0;
};

class TraceRecordSource {
public:
    virtual ~TraceRecordSource() = default;

    // ------------------------------------------------ keyed row lists
    // The number of rows of the list of key (0 when the key is not held).
    virtual int64_t RowCount(int32_t key) const = 0;
    // The record number row shows; -1 when there is none.
    virtual int64_t RowToRecord(int32_t key, int64_t row) const = 0;
    // The records of count rows of the list of key from row first on, step
    // (1 or -1) apart, into records (resized to count; -1 for a row without
    // a record). A source answers a run of rows under one take of its lock.
    virtual void RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                               std::vector<int64_t>& records) const;
    // Appends a hit of find all to the list of key (made when absent) and
    // counts it in the list's hit counter.
    virtual void AddFound(int32_t key, int64_t record) = 0;
    // Appends a record to the list of key (made when absent) without
    // counting a hit (the frame row a grouped find all lists before a hit).
    // Only a source whose find all groups (NewFindAllGrouping) is asked for
    // it; such a source overrides it.
    virtual void AddListed(int32_t key, int64_t record) { AddFound(key, record); }
    // The hit counter of the list of key.
    virtual int64_t HitCount(int32_t key) const = 0;
    // The grouping of a find all with these criteria; null: none.
    virtual std::unique_ptr<FindAllGrouping> NewFindAllGrouping(const FindCriteria& criteria) {
        (void)criteria;
        return nullptr;
    }
    // Makes an empty list under the first key of kind that is not held
    // (FirstFreeL1ResultKey, FirstFreePsResultKey) and returns the key: a new
    // find all puts its hits there.
    virtual int32_t AddResultList(TraceViewKind kind) = 0;
    // The view of key closed: the list of key is emptied (count, hits and
    // record numbers) where the document says so.
    virtual void ReleaseList(int32_t key) { (void)key; }

    // ------------------------------------------------ records
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnTitle(int column) const = 0;
    // Decodes a record into row (whose strings are reused); false when it
    // cannot be read. May throw for a damaged record; the views treat that
    // as a failed read.
    virtual bool ReadRow(int64_t record, TraceRow& row) = 0;
    // The record's line in the view's text format (save to text, copy); empty
    // when it cannot be read.
    virtual std::string RecordText(int64_t record) = 0;
    // Whether the record answers the search: the text search of the record
    // database in text mode, the criterion with the view's operand match in
    // filter mode (a criterion that does not parse: SyntaxError).
    virtual FindMatch Match(int64_t record, const FindCriteria& criteria) = 0;
    // The first of count records, in their order, whose answer to the
    // search (MatchRecord) is not No: that answer, with its position in at;
    // No, with at = count, when none. A source may read and match the
    // records of a run together (its reads in store order, its lock once).
    virtual FindMatch MatchFirst(const int64_t* records, size_t count, const FindCriteria& criteria,
                                 size_t& at);
    // The answers of count records to the search (MatchRecord's), in their
    // order, into answers; how many were answered: all of them, or those up
    // to and including a syntax error. A source may read and match them
    // together, as MatchFirst does.
    virtual size_t MatchRun(const int64_t* records, size_t count, const FindCriteria& criteria,
                            FindMatch* answers);
    // True for a source whose MatchFirst reads and matches a run's records
    // together: find all then hands it runs of rows (and looks at its abort
    // flags between runs); otherwise find all matches row by row, looking at
    // them before every row.
    virtual bool MatchesInRuns() const { return false; }
    // Find all is about to visit and match the records of a run, in their
    // order, on this thread: a source may read them at once for the calls
    // that follow (its grouping's Visit and Match among them).
    virtual void PrepareRun(const int64_t* records, size_t count) {
        (void)records;
        (void)count;
    }
    // A note of lost records (matches a filter search with "Include lost
    // messages" on).
    virtual bool IsLostRecordNote(int64_t record) {
        (void)record;
        return false;
    }
};

// The layer-1 and PS result-key rules: the first key from 23 upward (99 is
// not a result key) or from -100 downward for which held(key) is false.
template <class Held> int32_t FirstFreeL1ResultKey(Held held) {
    int32_t key = 23;
    while (key == 99 || held(key))
        ++key;
    return key;
}
template <class Held> int32_t FirstFreePsResultKey(Held held) {
    int32_t key = -100;
    while (held(key))
        --key;
    return key;
}

// The answer of one record to a search through a source, with the lost-note
// rule of filter mode; a record that throws does not match.
FindMatch MatchRecord(TraceRecordSource& source, int64_t record, const FindCriteria& criteria);

// Whether one of the cells whose bit is set in columns (bit i: cell i) holds
// text, as the row shows it: the text searches of the views add this to the
// record database's text, so that whatever a row shows is found. Without
// case sensitivity the letters a..z match their capitals. An empty text
// matches nothing.
bool CellsContain(const std::vector<std::string>& cells, std::string_view text, bool caseSensitive,
                  uint64_t columns = ~uint64_t{0});

// The search of CellsContain made ready once for many cells: the text
// folded once rather than per comparison.
class CellTextSearch {
public:
    CellTextSearch(std::string_view text, bool caseSensitive);
    // Whether the cell holds the text (never for an empty text).
    bool In(std::string_view cell) const;
    // Whether every character of the text is one of chars (a cell made of
    // those characters alone cannot hold a text with any other).
    bool MadeOf(std::string_view chars) const { return needle_.find_first_not_of(chars) == std::string::npos; }

private:
    std::string needle_; // upper case (a..z only) without case sensitivity
    bool caseSensitive_;
};
