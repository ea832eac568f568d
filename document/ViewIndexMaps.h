#pragma once
// The document's small keyed tables of its trace windows: ViewStateMap ties a
// view key to its show state, record count, auto-scroll flag and window;
// ViewIndexMap ties a key to the record numbers its window lists (row r shows
// the record numbered by element r) and to its window. Neither owns a window.
// Not locked: the document's record lock guards them.
#include <cstdint>
#include <map>

#include "SegmentedArray.h"

// A window of the document as the core sees it; the user interface derives
// its list views from it.
class DocumentView {
public:
    virtual ~DocumentView() = default;
    // The records the view reads are about to go (the document resets or
    // clears its contents): workers reading them stop and are joined first.
    virtual void StopWorkers() {}
};

// The mapped value of key in a view table, or null.
template <class Map> auto* FindEntry(Map& map, int32_t key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Shown (5) becomes hidden (0); anything else becomes shown.
inline int32_t ToggledShowState(int32_t state) {
    return state == 5 ? 0 : 5;
}

class ViewStateMap {
public:
    struct Entry {
        int32_t showState = 0; // 5 shown, 0 hidden
        int32_t recordCount = 0;
        int32_t autoScroll = 1;
        DocumentView* view = nullptr;
        bool operator==(const Entry&) const = default;
    };
    using Map = std::map<int32_t, Entry>;

    // Inserts the key with its entry; an existing entry stays unchanged.
    // True when the key was inserted.
    bool Insert(int32_t key, const Entry& entry);
    bool Contains(int32_t key) const { return map_.count(key) != 0; }
    // Every operation looks the key up exactly; an absent key changes nothing.
    DocumentView* GetView(int32_t key) const;
    void SetView(int32_t key, DocumentView* view);
    int32_t GetScroll(int32_t key) const;
    int32_t ToggleScroll(int32_t key);
    int32_t GetCount(int32_t key) const;
    void SetCount(int32_t key, int32_t count);
    void SetShowState(int32_t key, int32_t state);
    int32_t GetShowState(int32_t key) const;
    bool IsShown(int32_t key) const;
    // 5 becomes 0, anything else 5; the new state, 0 for an absent key.
    int32_t ToggleShow(int32_t key);
    // Record count 0 for every key.
    void ClearCounts();
    void Erase(int32_t key) { map_.erase(key); }
    void Clear() { map_.clear(); }
    const Map& Entries() const { return map_; }
    size_t Size() const { return map_.size(); }

private:
    Map map_;
};

struct SysViewIndex {
    int32_t appended = 0;             // record numbers appended
    SegmentedArray<uint32_t> records; // in display order
    DocumentView* view = nullptr;
};

class ViewIndexMap {
public:
    using Map = std::map<int32_t, SysViewIndex>;

    Map::iterator Find(int32_t key) { return map_.find(key); }
    Map::const_iterator Find(int32_t key) const { return map_.find(key); }
    Map::const_iterator End() const { return map_.end(); }
    Map::iterator End() { return map_.end(); }

    DocumentView* GetView(int32_t key) const;
    // Number of record numbers in the key's array; 0 when absent.
    int64_t GetCount(int32_t key) const;
    // The record number at row, or -1 for an absent key or a row outside the array.
    int64_t GetRecord(int32_t key, int64_t row) const;
    // Appends the record number (inserting the key, without window, when absent).
    void AddIndex(int32_t key, uint32_t recordNumber);
    // Sets the window (inserting the key, with an empty array, when absent);
    // an existing key keeps its record numbers.
    void SetView(int32_t key, DocumentView* view);
    void Erase(int32_t key) { map_.erase(key); }
    void ClearAll() { map_.clear(); }
    // Every key's record numbers emptied; the keys and their windows stay
    // (the layer-2 coprocessor lists when the document starts again).
    void ClearLists();
    // The record number a list row shows: -1 for an absent key; for key -1
    // (a list showing every record) the list's entry when there is one,
    // else the row itself; for other keys the entry, -1 past the list.
    int64_t RowToRecord(int32_t key, int64_t row) const;
    size_t Size() const { return map_.size(); }
    const Map& Entries() const { return map_; }

private:
    Map map_;
};

// One list of the layer-1 views: the record numbers a view shows, in row
// order, and the hits a find all counted into it.
struct L1ViewIndex {
    int32_t count = 0;                // record numbers added
    int32_t hits = 0;                 // find-all hits counted
    SegmentedArray<uint32_t> records; // in row order
    DocumentView* view = nullptr;
};

// The lists of the layer-1 views by view key: 2 the complete trace, 3..22
// the filter views, 99 a list of one mode, 23 and above find-all results.
// Key 2 shows every record directly: a row or record outside its list maps
// to itself.
class L1ViewIndexMap {
public:
    static constexpr int32_t kMainKey = 2;
    using Map = std::map<int32_t, L1ViewIndex>;

    bool Contains(int32_t key) const { return map_.count(key) != 0; }
    // The record number at row; for key 2 a row outside the list gives the
    // row itself; -1 for an absent key or a row outside another key's list.
    int64_t RowToRecord(int32_t key, int64_t row) const;
    // The row showing record, by binary search of the key's (ascending)
    // list; for key 2 a record past the list gives the record itself; -1
    // for an absent key or a record the list does not hold.
    int64_t RecordToRow(int32_t key, int64_t record) const;
    // Appends and counts (the key is made when new).
    void AddRecord(int32_t key, uint32_t record);
    // hits + 1 (the key is made when new).
    void CountHit(int32_t key);
    int32_t GetHits(int32_t key) const;
    // The list's length; 0 without an entry.
    int64_t GetCount(int32_t key) const;
    // Count, hits and list emptied (the entry and its view stay).
    void Clear(int32_t key);
    // Every key cleared.
    void ClearAll();
    void Erase(int32_t key) { map_.erase(key); }
    DocumentView* GetView(int32_t key) const;
    // Sets the window (the key is made when new).
    void SetView(int32_t key, DocumentView* view);
    const Map& Entries() const { return map_; }
    size_t Size() const { return map_.size(); }

private:
    Map map_;
};
