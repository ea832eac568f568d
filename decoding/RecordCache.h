#pragma once
// The small cache of recently read records of a record store: a fixed number
// of nodes built at construction, each holding a key (record index, -1 while
// empty) and a record, in a most-recently-used list, plus a map from record
// index to node. A record put into a full cache takes the least recently used
// node; no node is allocated after construction (a record copied into a node
// reuses the node's buffers where it can).
//
// Instantiated (RecordCache.cpp) for L1_Trace, SYS_Trace, PS_Trc_Prim and
// ASMTrace. No lock of its own: the store's lock covers it.
#include <cstdint>
#include <memory>

class L1_Trace;
class SYS_Trace;
class PS_Trc_Prim;
class ASMTrace;

template <class Record> class RecordCache {
public:
    explicit RecordCache(int capacity);
    ~RecordCache();
    RecordCache(const RecordCache&) = delete;
    RecordCache& operator=(const RecordCache&) = delete;

    int Capacity() const { return capacity_; }
    // The cached record of index, or null.
    const Record* Find(int64_t index) const;
    // Copies the record of index to out and makes it the most recent; false
    // when index is not cached.
    bool Get(int64_t index, Record& out);
    // Caches a copy of record under index in the least recently used node.
    // When index is cached already, its node only becomes the most recent
    // (the cached record is not replaced).
    void Put(int64_t index, const Record& record);
    // Frees every cached record and empties the map; the nodes stay, empty.
    void Reset();

private:
    struct Node;
    int32_t Lookup(int64_t index) const; // node number or -1
    void MapInsert(int64_t index, int32_t node);
    void MapErase(int64_t index);
    void MoveToHead(int32_t node);

    int capacity_;
    std::unique_ptr<Node[]> nodes_;
    int32_t head_ = -1;
    int32_t tail_ = -1;
    // Open-addressing map (linear probing) from record index to node number.
    std::unique_ptr<int64_t[]> slotKeys_;
    std::unique_ptr<int32_t[]> slotNodes_;
    uint32_t slotMask_ = 0;
};

inline constexpr int kPsRecordCacheSize = 1024;
inline constexpr int kSysRecordCacheSize = 256;
inline constexpr int kL1RecordCacheSize = 1024;
inline constexpr int kBusMonitorRecordCacheSize = 1024;

using PS_Trc_PrimCache = RecordCache<PS_Trc_Prim>;
using SYS_TraceCache = RecordCache<SYS_Trace>;
using L1_TraceCache = RecordCache<L1_Trace>;
using ASMTraceCache = RecordCache<ASMTrace>;
