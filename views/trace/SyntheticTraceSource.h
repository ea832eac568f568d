#pragma once
// A record source that makes every record from its number, for tests,
// benchmarks and demonstrations of the list views on stores of any size
// without a log: record n has type n % 4, frame n / 8 and a value derived
// from n, and its line reads "#<n> frame <f> type <t> value <8 hex digits>".
// Every record of type 2 whose number ends in 998 is a lost-record note
// ("msg lost in this frame.").
//
// Lists: key 0..22 (and 99) list every record in order (row r shows record
// r); result keys come from AddResultList and hold what find all appended.
// Criteria of filter mode: "<field> <op> <number>" with field type, frame,
// value or record and op ==, !=, <, >, <= or >=; anything else is a syntax
// error.
//
// Thread-safe: the count is atomic, the result lists are locked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "TraceRecordSource.h"

class SyntheticTraceSource : public TraceRecordSource {
public:
    explicit SyntheticTraceSource(int64_t records = 0);

    // The number of records (a capture grows it from any thread).
    void SetRecordCount(int64_t records) { records_.store(records); }
    int64_t RecordCount() const { return records_.load(); }
    // Runs at every Match with the record (tests hold a worker there).
    void SetMatchHook(std::function<void(int64_t record)> hook) { matchHook_ = std::move(hook); }
    // Records decoded by ReadRow so far.
    int64_t RowsRead() const { return rowsRead_.load(); }
    // The value of record n.
    static uint32_t ValueOf(int64_t record);
    // The result lists held (key -> record numbers).
    std::vector<int64_t> ResultList(int32_t key) const;
    bool HoldsList(int32_t key) const;

    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void AddFound(int32_t key, int64_t record) override;
    void AddListed(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    int32_t AddResultList(TraceViewKind kind) override;
    void ReleaseList(int32_t key) override;

    int ColumnCount() const override { return 4; }
    std::string ColumnTitle(int column) const override;
    bool ReadRow(int64_t record, TraceRow& row) override;
    std::string RecordText(int64_t record) override;
    FindMatch Match(int64_t record, const FindCriteria& criteria) override;
    bool IsLostRecordNote(int64_t record) override;

private:
    struct HitList {
        std::vector<int64_t> records;
        int64_t hits = 0;
    };
    bool IsMainKey(int32_t key) const { return key >= 0 && (key < 23 || key == 99); }

    std::atomic<int64_t> records_;
    mutable std::atomic<int64_t> rowsRead_{0};
    std::function<void(int64_t)> matchHook_;
    mutable std::mutex mutex_;
    std::map<int32_t, HitList> results_;
};
