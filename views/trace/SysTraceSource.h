#pragma once
// The record source of the system trace views: the lists of the document's
// system-trace ViewIndexMap (key 0 shows record n at row n until a list is
// stored for it; find-all results take the first free key from 100) and the
// records of the system-trace store, decoded into the view's five columns.
// Find by filter matches each operand of the criterion as text.
//
// The map is read under the document's record lock; the store serialises
// its own reads.
#include <cstdint>
#include <memory>
#include <string>

#include "DecodedRecords.h"
#include "SysNavigator.h"
#include "SysTraceText.h"
#include "TraceRecordSource.h"

class ACriticalSection;
class TraceFilterServices;
class ViewIndexMap;

// The system-trace record database as the views read it.
class SysTraceStore {
public:
    virtual ~SysTraceStore() = default;
    virtual int64_t RecordCount() = 0;
    virtual bool ReadRecord(int64_t index, SYS_Trace& out) = 0;
    virtual bool TextMatches(int64_t index, const std::string& text, bool caseSensitive) = 0;
};

class SysTraceSource : public TraceRecordSource {
public:
    static constexpr int32_t kMainKey = 0;
    static constexpr int32_t kFirstResultKey = 100;

    SysTraceSource(SysTraceStore& store, ViewIndexMap& lists, ACriticalSection& lock,
                   SysTraceTextContext context, TraceFilterServices* filters = nullptr);

    SysTraceStore& Store() { return store_; }
    const SysTraceTextContext& Context() const { return context_; }
    void SetContext(const SysTraceTextContext& context) { context_ = context; }
    void SetFilters(TraceFilterServices* filters) { filters_ = filters; }

    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void AddFound(int32_t key, int64_t record) override;
    void AddListed(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    // The first key from 100 the map does not hold.
    int32_t AddResultList(TraceViewKind kind) override;
    // The view of key closed: a find-all key (100 and above) is erased, so
    // the next find all may take it again; another key is reset (no window,
    // no records).
    void ReleaseList(int32_t key) override;

    int ColumnCount() const override { return kSysColumnCount; }
    std::string ColumnTitle(int column) const override;
    bool ReadRow(int64_t record, TraceRow& row) override;
    // The copy text "%s\t%d\t%s".
    std::string RecordText(int64_t record) override;
    FindMatch Match(int64_t record, const FindCriteria& criteria) override;

    // The line of save to text; empty when the record cannot be read.
    std::string SaveLine(int64_t record);
    // The record's message; false when it cannot be read.
    bool Message(int64_t record, std::string& out);
    bool ReadRecord(int64_t record, SYS_Trace& out) { return store_.ReadRecord(record, out); }
    std::unique_ptr<SysRowAccess> RowsOf(int32_t key);

private:
    SysTraceStore& store_;
    ViewIndexMap& lists_;
    ACriticalSection& lock_;
    SysTraceTextContext context_;
    TraceFilterServices* filters_;
    SYS_Trace scratch_; // the user-interface thread's record
};
