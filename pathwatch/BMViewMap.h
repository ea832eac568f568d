#pragma once
// The bus-monitor views by module id: -1 is the view of all records (row p
// shows record p), 0, 1, ... the find-all result views (row p shows entry p
// of the module's order list, record indices in ascending order).
//
// Threads: the user-interface thread adds, removes and reads entries; a
// find-all worker reads any module's rows and appends to its own result
// module at the same time, and the document's capture thread counts the
// records of module -1. One lock guards the whole map, so an entry that
// goes (a result window closed, a new document) is never read half-removed;
// an append to a module that is gone changes nothing.
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "SegmentedArray.h"

class CBMTraceView; // the list window (pathwatch/ui); kept as a pointer only

struct BMView {
    explicit BMView(CBMTraceView* view = nullptr, int show = 0);
    CBMTraceView* m_pView = nullptr;
    SegmentedArray<int32_t> m_Order; // blocks of 16,384 entries
    int m_nShow = 0;                 // 5 shown, 0 hidden
    int m_nCount = 0;                // rows received
    int m_bScroll = 1;               // auto-scroll

    // Appends a record index and counts it.
    void InsertOrder(int index);
    void IncreaseCount() { ++m_nCount; }
};

class BMViewMap {
public:
    static constexpr int kAllRecords = -1;

    // Absent: a new entry; present: view and show state replaced, the rows
    // and auto-scroll kept.
    void Insert(int module, CBMTraceView* view, int show);
    // Absent: a new entry with show state 0; present: the view only.
    void SetView(int module, CBMTraceView* view);
    CBMTraceView* GetView(int module) const;
    bool Has(int module) const;
    // Show state 0; a result module also loses its view pointer.
    void Hide(int module);
    void Erase(int module);
    // Erase, only when the entry shows view (nullptr: no view). A window
    // left open from before a Reset shares its number with a newer entry:
    // its closing leaves that one alone.
    void EraseIfView(int module, const CBMTraceView* view);
    // 1 with the show state when present, 0 otherwise (show untouched).
    int GetShow(int module, int& show) const;
    int SetShow(int module, int show);
    int GetScroll(int module) const;
    // Toggles auto-scroll; the new value (0 when absent).
    int SetScroll(int module);
    // Counts one row; a result module also stores the record index.
    void InsertOrder(int module, int index);
    // The count of module -1 set outright (the document's record count).
    void SetCount(int module, int count);
    // The record index shown at position; -1 for none.
    int GetOrder(int module, int position) const;
    // The position of a record index; -1 when not shown.
    int GetOrderSelf(int module, int index) const;
    int GetOrderSize(int module) const;
    // Every entry's rows emptied.
    void ClearOrder();
    // Every entry removed (a new document); the windows are not touched.
    void Clear();
    // Smallest module id >= 0 without an entry.
    int FirstFreeModule() const;
    // (module, view) of the entries that have a view, in module order.
    std::vector<std::pair<int, CBMTraceView*>> Views() const;

private:
    mutable std::mutex lock_;
    std::map<int, BMView> views_;
};
