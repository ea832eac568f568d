/*
 * Looks up and changes the per-key state of the trace windows, and translates between list rows
 * and record numbers. Readers go through FindEntry and answer an absent key with a neutral value,
 * so asking never creates an entry. In the two index maps, adding a record or setting a window
 * creates the key, so windows and records may arrive in either order. The clearing functions keep
 * the keys and their windows.
 */
#include "ViewIndexMaps.h"

bool ViewStateMap::Insert(int32_t key, const Entry& entry) {
    return map_.emplace(key, entry).second;
}

DocumentView* ViewStateMap::GetView(int32_t key) const {
    const Entry* e = FindEntry(map_, key);
    return e ? e->view : nullptr;
}

void ViewStateMap::SetView(int32_t key, DocumentView* view) {
    if (Entry* e = FindEntry(map_, key))
        e->view = view;
}

int32_t ViewStateMap::GetScroll(int32_t key) const {
    const Entry* e = FindEntry(map_, key);
    return e ? e->autoScroll : 0;
}

int32_t ViewStateMap::ToggleScroll(int32_t key) {
    Entry* e = FindEntry(map_, key);
    // Any non-zero flag turns to 0. A result of 0 can also mean that the key is absent.
    return e ? (e->autoScroll = e->autoScroll ? 0 : 1) : 0;
}

int32_t ViewStateMap::GetCount(int32_t key) const {
    const Entry* e = FindEntry(map_, key);
    return e ? e->recordCount : 0;
}

void ViewStateMap::SetCount(int32_t key, int32_t count) {
    if (Entry* e = FindEntry(map_, key))
        e->recordCount = count;
}

void ViewStateMap::SetShowState(int32_t key, int32_t state) {
    if (Entry* e = FindEntry(map_, key))
        e->showState = state;
}

int32_t ViewStateMap::GetShowState(int32_t key) const {
    const Entry* e = FindEntry(map_, key);
    return e ? e->showState : 0;
}

bool ViewStateMap::IsShown(int32_t key) const {
    // An absent key reads as state 0 and so counts as hidden.
    return GetShowState(key) == 5;
}

int32_t ViewStateMap::ToggleShow(int32_t key) {
    Entry* e = FindEntry(map_, key);
    return e ? (e->showState = ToggledShowState(e->showState)) : 0;
}

void ViewStateMap::ClearCounts() {
    for (auto& [key, entry] : map_)
        entry.recordCount = 0;
}

DocumentView* ViewIndexMap::GetView(int32_t key) const {
    const SysViewIndex* e = FindEntry(map_, key);
    return e ? e->view : nullptr;
}

int64_t ViewIndexMap::GetCount(int32_t key) const {
    const SysViewIndex* e = FindEntry(map_, key);
    return e ? e->records.Count() : 0;
}

int64_t ViewIndexMap::GetRecord(int32_t key, int64_t row) const {
    const SysViewIndex* e = FindEntry(map_, key);
    // Unlike RowToRecord, this has no fallback for key -1: a row past the list gives -1 for every
    // key.
    if (!e || row < 0 || row >= e->records.Count())
        return -1;
    return e->records.At(row);
}

void ViewIndexMap::AddIndex(int32_t key, uint32_t recordNumber) {
    SysViewIndex& entry = map_[key];
    entry.records.Append(recordNumber);
    ++entry.appended;
}

void ViewIndexMap::SetView(int32_t key, DocumentView* view) {
    map_[key].view = view;
}

void ViewIndexMap::ClearLists() {
    for (auto& [key, entry] : map_) {
        // The list and its counter are reset together because AddIndex advances them together.
        entry.records.Clear();
        entry.appended = 0;
    }
}

int64_t ViewIndexMap::RowToRecord(int32_t key, int64_t row) const {
    const SysViewIndex* e = FindEntry(map_, key);
    if (!e || row < 0)
        return -1;
    if (row < e->records.Count())
        return e->records.At(row);
    // With three entries listed, row 5 gives 5 for key -1 and -1 for another key. Key -1 still
    // needs an entry in the map; without one the check above has already returned -1.
    return key == -1 ? row : -1;
}

int64_t L1ViewIndexMap::RowToRecord(int32_t key, int64_t row) const {
    const L1ViewIndex* e = FindEntry(map_, key);
    if (e && row >= 0 && row < e->records.Count())
        return e->records.At(row);
    // Reached without an entry too, so the main key maps rows to themselves even before anything
    // was added to it.
    if (key == kMainKey && row >= 0)
        return row;
    return -1;
}

// The search needs the record numbers in ascending order. AddRecord appends without checking, so
// its callers must add them in that order.
int64_t L1ViewIndexMap::RecordToRow(int32_t key, int64_t record) const {
    const L1ViewIndex* e = FindEntry(map_, key);
    if (!e && key != kMainKey)
        return -1;
    if (record < 0)
        return -1;
    const int64_t n = e ? e->records.Count() : 0;
    // Without an entry n is 0 and hi is -1, so the loop is skipped and e is not dereferenced while
    // null.
    int64_t lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int64_t at = e->records.At(mid);
        if (at == record)
            return mid;
        if (at < record)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // For the main key with the list 4, 9: record 9 was found at row 1, record 12 lies past the
    // end and gives 12, and record 6 falls in a gap and gives -1.
    if (key == kMainKey && (n == 0 || record > static_cast<int64_t>(e->records.At(n - 1))))
        return record;
    return -1;
}

void L1ViewIndexMap::AddRecord(int32_t key, uint32_t record) {
    L1ViewIndex& e = map_[key];
    e.records.Append(record);
    ++e.count;
}

void L1ViewIndexMap::CountHit(int32_t key) {
    ++map_[key].hits;
}

int32_t L1ViewIndexMap::GetHits(int32_t key) const {
    const L1ViewIndex* e = FindEntry(map_, key);
    return e ? e->hits : 0;
}

int64_t L1ViewIndexMap::GetCount(int32_t key) const {
    const L1ViewIndex* e = FindEntry(map_, key);
    return e ? e->records.Count() : 0;
}

// Uses a lookup instead of map_[key], so clearing an unknown key does not create it.
void L1ViewIndexMap::Clear(int32_t key) {
    if (L1ViewIndex* e = FindEntry(map_, key)) {
        e->count = 0;
        e->hits = 0;
        e->records.Clear();
    }
}

void L1ViewIndexMap::ClearAll() {
    for (auto& [key, e] : map_)
        Clear(key);
}

DocumentView* L1ViewIndexMap::GetView(int32_t key) const {
    const L1ViewIndex* e = FindEntry(map_, key);
    return e ? e->view : nullptr;
}

void L1ViewIndexMap::SetView(int32_t key, DocumentView* view) {
    map_[key].view = view;
}
