/*
 * Stores view pointer, show state, scroll flag and row list per module number, and turns row
 * positions into record indices and back. A module has to be entered by Insert or SetView before
 * the other calls have effect on it: they look it up with find and change nothing when it is
 * absent. Methods take the non-recursive lock_ themselves, so none may call another locking one
 * while holding it. Values are copied out under the lock, and no reference into the map leaves it.
 */
#include "BMViewMap.h"

BMView::BMView(CBMTraceView* view, int show) : m_pView(view), m_nShow(show) {
    m_Order.InitLargeBlocks();
}

void BMView::InsertOrder(int index) {
    m_Order.Append(index);
    ++m_nCount;
}

void BMViewMap::Insert(int module, CBMTraceView* view, int show) {
    // try_emplace builds a BMView only when the number is free, so an existing entry keeps its
    // order list, count and scroll flag.
    std::lock_guard<std::mutex> guard(lock_);
    auto [it, added] = views_.try_emplace(module, view, show);
    if (!added) {
        it->second.m_pView = view;
        it->second.m_nShow = show;
    }
}

void BMViewMap::SetView(int module, CBMTraceView* view) {
    std::lock_guard<std::mutex> guard(lock_);
    auto [it, added] = views_.try_emplace(module, view, 0);
    if (!added)
        it->second.m_pView = view;
}

CBMTraceView* BMViewMap::GetView(int module) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    return it == views_.end() ? nullptr : it->second.m_pView;
}

bool BMViewMap::Has(int module) const {
    std::lock_guard<std::mutex> guard(lock_);
    return views_.count(module) != 0;
}

void BMViewMap::Hide(int module) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it == views_.end())
        return;
    it->second.m_nShow = 0;
    // The null pointer marks the entry as let go: EraseIfView(module, nullptr) can then remove it,
    // while its rows stay readable until that happens.
    if (module != kAllRecords)
        it->second.m_pView = nullptr;
}

void BMViewMap::Erase(int module) {
    std::lock_guard<std::mutex> guard(lock_);
    views_.erase(module);
}

void BMViewMap::EraseIfView(int module, const CBMTraceView* view) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it != views_.end() && it->second.m_pView == view)
        views_.erase(it);
}

int BMViewMap::GetShow(int module, int& show) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it == views_.end())
        return 0;
    show = it->second.m_nShow;
    return 1;
}

int BMViewMap::SetShow(int module, int show) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it == views_.end())
        return 0;
    it->second.m_nShow = show;
    return 1;
}

int BMViewMap::GetScroll(int module) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    return it == views_.end() ? 0 : it->second.m_bScroll;
}

int BMViewMap::SetScroll(int module) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it == views_.end())
        return 0;
    // The result 0 has two meanings: scrolling was just switched off, or the module has no entry.
    it->second.m_bScroll = it->second.m_bScroll ? 0 : 1;
    return it->second.m_bScroll;
}

void BMViewMap::InsertOrder(int module, int index) {
    std::lock_guard<std::mutex> guard(lock_);
    // Looked up with find because operator[] would bring an erased module back to life when a
    // worker appends late.
    const auto it = views_.find(module);
    if (it == views_.end())
        return;
    if (module == kAllRecords)
        it->second.IncreaseCount();
    else
        it->second.InsertOrder(index);
}

void BMViewMap::SetCount(int module, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    // Other modules are left out because their count rises together with m_Order; setting it alone
    // would make GetOrderSize disagree with the rows GetOrder can deliver.
    if (it != views_.end() && module == kAllRecords)
        it->second.m_nCount = count;
}

int BMViewMap::GetOrder(int module, int position) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it == views_.end())
        return -1;
    const SegmentedArray<int32_t>& order = it->second.m_Order;
    if (position >= 0 && position < order.Count())
        return order.At(position);
    // The all-records entry stores no list, so its position is the answer and is not compared with
    // m_nCount. With a list of 4, 9, 15 in module 0, position 1 gives 9 and position 3 gives -1;
    // in module -1, position 7 gives 7.
    return module == kAllRecords ? position : -1;
}

int BMViewMap::GetOrderSelf(int module, int index) const {
    if (module == kAllRecords)
        return index;
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    if (it == views_.end())
        return -1;
    return static_cast<int>(it->second.m_Order.FindExact(index));
}

int BMViewMap::GetOrderSize(int module) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = views_.find(module);
    return it == views_.end() ? 0 : it->second.m_nCount;
}

void BMViewMap::ClearOrder() {
    std::lock_guard<std::mutex> guard(lock_);
    // List and count are reset together to stay equal; view pointers, show states and scroll flags
    // survive, so open windows remain registered.
    for (auto& [module, view] : views_) {
        view.m_Order.Clear();
        view.m_nCount = 0;
    }
}

void BMViewMap::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    views_.clear();
}

int BMViewMap::FirstFreeModule() const {
    std::lock_guard<std::mutex> guard(lock_);
    int module = 0;
    // Gaps are reused: with -1, 0, 1 and 3 present the result is 2. The number is not reserved
    // until an entry is inserted.
    while (views_.count(module))
        ++module;
    return module;
}

std::vector<std::pair<int, CBMTraceView*>> BMViewMap::Views() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::pair<int, CBMTraceView*>> out;
    for (const auto& [module, view] : views_) {
        // Hidden result modules have a null pointer and are skipped. The list is a copy, so the
        // caller can walk it without the lock while entries come and go.
        if (view.m_pView)
            out.emplace_back(module, view.m_pView);
    }
    return out;
}
