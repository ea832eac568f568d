#pragma once
// What the PS log views read of a document: the keyed lists of PS record
// numbers (the PS module table), the PS records themselves, the names the
// cells show, the store's text search and the layer-1 time maps that give PS
// records frame numbers and boot segments. PsDocRecordSource implements it
// over CLumbrixDoc; tests and benchmarks use stores of their own.
//
// Threads: a find-all worker calls RowCount, RowToRecord, ReadRecord,
// MatchRecordText, the name lookups and AddFound while the user-interface
// thread paints: an implementation serialises what needs it (the document's
// record lock).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Time.h"

class PS_Trc_Prim;

// A boot segment of the log: the PS record at its start and its start time.
struct PsBootSegment {
    int64_t firstRecord = 0;
    FileTime startTime = 0;
};

class PsRecordSource {
public:
    static constexpr int32_t kIntegratedKey = -1;
    static constexpr int32_t kTracePeerKey = -50;
    // The hidden module id of a database without "MOD_BCHS".
    static constexpr int32_t kNoHiddenModule = -99;

    virtual ~PsRecordSource() = default;

    // ------------------------------------------------ keyed lists
    // Rows of the list of key (0 when the key is not held).
    virtual int64_t RowCount(int32_t key) const = 0;
    // The record number a row shows (key -1: the row itself); -1 for none.
    virtual int64_t RowToRecord(int32_t key, int64_t row) const = 0;
    // RowToRecord of count rows from row first on, step (1 or -1) apart,
    // into records (resized to count); a source answers the run under one
    // take of its lock.
    virtual void RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                               std::vector<int64_t>& records) const;
    virtual bool HoldsKey(int32_t key) const = 0;
    // Makes an empty list under the first key from -100 downward that is not
    // held and returns it.
    virtual int32_t AddResultList() = 0;
    // Appends a hit of find all to the list of key (nothing when the key is
    // gone meanwhile).
    virtual void AddFound(int32_t key, int64_t record) = 0;
    virtual int64_t HitCount(int32_t key) const = 0;
    // The list of a find-all result key is emptied (its window closed).
    virtual void ReleaseList(int32_t key) { (void)key; }

    // ------------------------------------------------ records
    // The number of records of the PS store.
    virtual int64_t RecordCount() const = 0;
    // Reads a record; false when it cannot be read. May throw for a damaged
    // record (the views show the reason as an error row).
    virtual bool ReadRecord(int64_t record, PS_Trc_Prim& out) = 0;
    // Reads count records into out[0 .. count) (out grows to hold them; its
    // strings are reused) and sets ok[i] to whether records[i] could be read
    // (one that throws could not). A store reads the run under one take of
    // its lock.
    virtual void ReadRecords(const int64_t* records, size_t count, std::vector<PS_Trc_Prim>& out,
                             std::vector<uint8_t>& ok);
    // A record's local time (ReadRecord's record.time); false when it cannot
    // be read. A store may answer from the times it was asked for before.
    // May throw as ReadRecord does.
    virtual bool ReadTime(int64_t record, FileTime& time);
    // The store's text search (TraceDB::MatchRecordText): record when its
    // text for the eight column flags, followed by extraText, holds search;
    // else -1.
    virtual int64_t MatchRecordText(std::string_view search, int64_t record, bool caseSensitive,
                                    const bool* columns, std::string_view extraText) = 0;
    // The same search for a record the caller has read into held: a store
    // may build the text from held instead of reading the record again.
    virtual int64_t MatchHeldRecordText(std::string_view search, int64_t record, const PS_Trc_Prim& held,
                                        bool caseSensitive, const bool* columns, std::string_view extraText) {
        (void)held;
        return MatchRecordText(search, record, caseSensitive, columns, extraText);
    }

    // MatchHeldRecordText for the records of a run: for each i with take[i]
    // set, records[i] read into held[i] and followed by extraTexts[i].
    // results[i] becomes 1 for a match, 0 for none or where take[i] is
    // clear, 2 where the search threw. A store answers under one take of
    // its lock.
    virtual void MatchHeldRecordTexts(std::string_view search, const int64_t* records, const PS_Trc_Prim* held,
                                      const uint8_t* take, const std::string* extraTexts, size_t count,
                                      bool caseSensitive, const bool* columns, uint8_t* results);

    // The texts the store's search looks in, for the records of a run: for
    // each i with take[i] set, the text of records[i] read into held[i] for
    // the column flags, followed by extraTexts[i], in upper case (a..z)
    // without case sensitivity, so that MatchHeldRecordText(search, ...)
    // matches exactly when texts[i] is not empty and holds search (folded
    // as the texts are). False when the source does not offer them (its
    // searches are then asked one by one).
    virtual bool HeldRecordTexts(const int64_t* records, const PS_Trc_Prim* held, const uint8_t* take,
                                 const std::string* extraTexts, size_t count, bool caseSensitive,
                                 const bool* columns, std::string* texts) {
        (void)records;
        (void)held;
        (void)take;
        (void)extraTexts;
        (void)count;
        (void)caseSensitive;
        (void)columns;
        (void)texts;
        return false;
    }

    // ------------------------------------------------ names of the database
    // Each false when the id is unknown.
    virtual bool ModuleName(int32_t id, std::string& name) const {
        (void)id;
        (void)name;
        return false;
    }
    virtual bool SapName(int32_t id, std::string& name) const {
        (void)id;
        (void)name;
        return false;
    }
    virtual bool MessageName(int32_t id, std::string& name) const {
        (void)id;
        (void)name;
        return false;
    }
    // The database's trace class names, by class index.
    virtual const std::vector<std::string>& TraceClassNames() const {
        static const std::vector<std::string> none;
        return none;
    }
    // The document's trace-id name map.
    virtual bool TraceIdName(int64_t id, std::string& name) const {
        (void)id;
        (void)name;
        return false;
    }
    // The value of a name of the message enumeration; -1 when absent.
    virtual int32_t MessageIdOf(std::string_view name) const {
        (void)name;
        return -1;
    }
    // The id of the module named name (without regard to case); -1 when absent.
    virtual int32_t ModuleIdOf(std::string_view name) const {
        (void)name;
        return -1;
    }
    // The module whose records are shown anonymised ("MOD_BCHS").
    virtual int32_t HiddenModuleId() const { return kNoHiddenModule; }
    // The byte offset and size of a field (a path inside the structure or
    // union typeName) of the main type database; false when absent.
    virtual bool FieldLayout(std::string_view typeName, std::string_view path, int32_t& offset,
                             int32_t& size) const {
        (void)typeName;
        (void)path;
        (void)offset;
        (void)size;
        return false;
    }
    // The type name of a message's local parameter; empty when it has none.
    virtual std::string LocalParamTypeName(int32_t messageId) const {
        (void)messageId;
        return {};
    }
    // The value of a field of a decoded peer message (the message codec);
    // false when it cannot be read.
    virtual bool PeerMessageField(const PS_Trc_Prim& record, std::string_view path, int64_t& value) {
        (void)record;
        (void)path;
        (void)value;
        return false;
    }

    // ------------------------------------------------ layer-1 time maps
    // Maps of group 1 and 2 (one per SIM).
    virtual int TimeMapCount(int group) const {
        (void)group;
        return 0;
    }
    virtual uint32_t MapFrame(int group, int sim, uint32_t stamp, FileTime time) const {
        (void)group;
        (void)sim;
        (void)stamp;
        (void)time;
        return 0;
    }
    // The boot segments of the first SIM's map, in time order.
    virtual std::vector<PsBootSegment> BootSegments() const { return {}; }
};
