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
