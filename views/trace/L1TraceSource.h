#pragma once
// The record source of the layer-1 trace views: the lists of the document's
// L1ViewIndexMap (key 2 shows every record of the store at its own row) and
// the records of the layer-1 store, decoded into the view's five columns.
// Find all groups its hits by frame (L1FrameGrouper); find by filter matches
// each operand of the criterion on the record (a saved filter by its module
// and class switches, any other operand as text).
//
// The store and the map are read under the document's record lock; the
// store serialises its own reads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "L1Navigator.h"
#include "L1TraceText.h"
#include "TraceRecordSource.h"

class ACriticalSection;
class L1ViewIndexMap;
class TraceFilterServices;

// The layer-1 record database as the views read it.
class L1TraceStore {
public:
    virtual ~L1TraceStore() = default;
    virtual int64_t RecordCount() = 0;
    // False when the record cannot be read.
    virtual bool ReadRecord(int64_t index, L1_Trace& out) = 0;
    // The note a post-processing library attached; false without one.
    virtual bool RecordNote(int64_t index, std::string& out) = 0;
    // The store's text search of a record.
    virtual bool TextMatches(int64_t index, const std::string& text, bool caseSensitive) = 0;

    // A record read with its note.
    struct HeldRecord {
        L1_Trace record;
        std::string note;
        bool read = false;  // false: the record could not be read
        bool noted = false; // the record has a note
    };
    // Reads records[0 .. count) with their notes into held[0 .. count) (held
    // grows to hold them; its strings are reused). A store reads the run
    // under one take of its lock.
    virtual void ReadRecords(const int64_t* records, size_t count, std::vector<HeldRecord>& held);
    // The text TextMatches searches (before case folding), made from a record
    // read with its note; false when the store does not make it that way (the
    // caller then asks TextMatches).
    virtual bool HeldRecordText(const HeldRecord& held, std::string& out) {
        (void)held;
        (void)out;
        return false;
    }
};

class L1TraceSource : public TraceRecordSource {
public:
    static constexpr const char* kSavedFilterPrefix = "DefaultFilter_";

    L1TraceSource(L1TraceStore& store, L1ViewIndexMap& lists, ACriticalSection& lock,
                  L1TraceTextContext context, TraceFilterServices* filters = nullptr);

    L1TraceStore& Store() { return store_; }
    const L1TraceTextContext& Context() const { return context_; }
    void SetContext(L1TraceTextContext context) { context_ = std::move(context); }
    void SetFilters(TraceFilterServices* filters) { filters_ = filters; }

    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                       std::vector<int64_t>& records) const override;
    void AddFound(int32_t key, int64_t record) override;
    void AddListed(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    int32_t AddResultList(TraceViewKind kind) override;
    // The view of key closed: its registration and its list emptied.
    void ReleaseList(int32_t key) override;
    std::unique_ptr<FindAllGrouping> NewFindAllGrouping(const FindCriteria& criteria) override;

    int ColumnCount() const override { return kL1ColumnCount; }
    std::string ColumnTitle(int column) const override;
    bool ReadRow(int64_t record, TraceRow& row) override;
    // The record's text (copy).
    std::string RecordText(int64_t record) override;
    FindMatch Match(int64_t record, const FindCriteria& criteria) override;
    // Text mode: the run's records read together with their notes, then
    // matched as Match matches one.
    FindMatch MatchFirst(const int64_t* records, size_t count, const FindCriteria& criteria,
                         size_t& at) override;
    size_t MatchRun(const int64_t* records, size_t count, const FindCriteria& criteria,
                    FindMatch* answers) override;
    bool MatchesInRuns() const override { return true; }
    bool IsLostRecordNote(int64_t record) override;

    // The line of save to text; empty when the record cannot be read.
    std::string SaveLine(int64_t record, bool slavePrefix, bool withNote);
    // The row access of one list, for navigation.
    std::unique_ptr<L1RowAccess> RowsOf(int32_t key);
    // The operand test of find by filter on a record.
    bool OperandMatches(int32_t operand, int64_t record, const L1_Trace& data, bool caseSensitive);

private:
    // Text mode: with answers, every record's answer (Yes or left as it
    // is) and No at the end; without, the first hit (at its position).
    FindMatch MatchText(const int64_t* records, size_t count, const FindCriteria& criteria, FindMatch* answers,
                        size_t& at);
    L1TraceStore& store_;
    L1ViewIndexMap& lists_;
    ACriticalSection& lock_;
    L1TraceTextContext context_;
    TraceFilterServices* filters_;
    L1_Trace scratch_; // the user-interface thread's record
    std::string note_;
};
