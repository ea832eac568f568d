#pragma once
// The bus-monitor rows as the trace list machinery reads them (the row
// window, find next in slices, the find-all worker): the keys are the view
// map's module ids, the records come through the shared callbacks.
//
// A find all groups its hits under time stamps: every run of hits is
// preceded, once, by the latest time-stamp record seen before its first hit
// (a time stamp that is itself a hit is not listed twice), so every result
// row can be read against its stamp.
//
// The search text of a record (message, time text, post-process text) is
// built once per record and search and shared by a criterion's conditions;
// nothing is cached across records, so a change of the case option or a
// plug-in run never leaves an old text behind.
//
// Threads: the user-interface thread paints and finds next while one
// find-all worker matches; the filter conditions are swapped whole under a
// lock, the view map and the texts lock themselves.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BmSharedData.h"
#include "TraceRecordSource.h"

// The conditions of a find-by-filter search, as matched.
struct BmConditionSet {
    std::vector<std::string> codes;
    std::vector<std::string> conditions; // as typed
    std::vector<std::string> upper;      // upper-cased (a search without case)
};

class BmRecordSource : public TraceRecordSource {
public:
    static constexpr int kColumns = 5;

    explicit BmRecordSource(BM_DLL_Shared_Data_T& shared) : shared_(shared) {}
    BM_DLL_Shared_Data_T& Shared() const { return shared_; }

    void SetConditions(const std::vector<std::string>& codes, const std::vector<std::string>& conditions);
    std::shared_ptr<const BmConditionSet> Conditions() const;

    // Search text of record index ("" when it cannot be read).
    std::string GetStr(int index, bool caseSensitive) const;
    // index when the search text of record index is not empty and contains
    // key (already upper-cased for a search without case), else -1.
    int FindASMTrace(const std::string& key, int index, bool caseSensitive) const;

    // ------------------------------------------------ TraceRecordSource
    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void AddFound(int32_t key, int64_t record) override;
    void AddListed(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    std::unique_ptr<FindAllGrouping> NewFindAllGrouping(const FindCriteria& criteria) override;
    // The run's records read at once through the run callback (when one is
    // registered) for the grouping's visits and the matches that follow.
    void PrepareRun(const int64_t* records, size_t count) override;
    int32_t AddResultList(TraceViewKind kind) override;
    void ReleaseList(int32_t key) override;
    int ColumnCount() const override { return kColumns; }
    std::string ColumnTitle(int column) const override;
    bool ReadRow(int64_t record, TraceRow& row) override;
    std::string RecordText(int64_t record) override;
    FindMatch Match(int64_t record, const FindCriteria& criteria) override;
    bool IsLostRecordNote(int64_t record) override;

private:
    BM_DLL_Shared_Data_T& shared_;
    mutable std::mutex conditionLock_;
    std::shared_ptr<const BmConditionSet> conditions_ = std::make_shared<BmConditionSet>();
};

// Column titles and widths of the list.
extern const char* const kBmColumnTitles[BmRecordSource::kColumns];
extern const int kBmColumnWidths[BmRecordSource::kColumns];
