// Refiltering: the views' lists rebuilt from every stored record after a
// filter change. The pass holds the record lock for one chunk of records at
// a time, so capture goes on between chunks; while it runs the record
// handlers leave the lists alone and the pass files every record up to the
// last one stored when it finishes, each exactly once, with the new filters.
#include <algorithm>

#include "DecodedRecords.h"
#include "LumbrixDoc.h"

namespace {

// Records filed per hold of the record lock.
constexpr int64_t kRefilterChunk = 4096;
constexpr const char* kFilteringText = "Filtering ...";

} // namespace

template <class Record, class Store, class File>
void CLumbrixDoc::RefilterPass(Store& store, std::atomic<bool>& active, File file) {
    const bool progress = OpenProgress();
    int64_t step = 10;
    if (progress) {
        ALockGuard guard(recordLock_);
        BeginProgress(store.GetCount(), &step, kFilteringText, false);
    }
    int64_t next = 0;
    int64_t filed = 0;
    Record record;
    for (;;) {
        int64_t steps = 0;
        {
            ALockGuard guard(recordLock_);
            const int64_t count = store.GetCount();
            if (next >= count) {
                // Caught up: the handlers take over from here, under this lock.
                active.store(false);
                break;
            }
            const int64_t end = std::min(count, next + kRefilterChunk);
            for (; next < end; ++next) {
                if (!store.GetRecord(next, record, false))
                    continue; // unreadable: skipped, not counted
                file(record, static_cast<int32_t>(next));
                if (++filed % 10 == 0)
                    ++steps;
            }
        }
        for (int64_t s = 0; progress && s < steps; ++s)
            StepProgress();
    }
    if (progress)
        CloseProgress();
}

void CLumbrixDoc::RefilterPSModules() {
    PublishFilters();
    {
        ALockGuard guard(recordLock_);
        psModules_.ClearModuleMessages();
        mscIndex_.Clear();
        // List -1 is listed from now on (a refilter may leave records out).
        if (!psModules_.Contains(PSModuleTable::kIntegratedKey))
            psModules_.AddModule(PSModuleTable::kIntegratedKey, nullptr, 0, std::string());
        refilteringPs_.store(true);
    }
    RefilterPass<PS_Trc_Prim>(hub_.GetPsDB(), refilteringPs_,
                              [this](const PS_Trc_Prim& r, int32_t i) { FilePsRecord(r, i, true); });
    std::vector<int32_t> keys;
    {
        ALockGuard guard(recordLock_);
        for (const auto& [key, entry] : psModules_.Entries())
            keys.push_back(key);
    }
    for (int32_t key : keys)
        host_.RefreshPSModuleView(key);
    host_.RebuildEvvAndMscViews();
}

void CLumbrixDoc::RefilterL1Views() {
    PublishFilters();
    {
        ALockGuard guard(recordLock_);
        for (int32_t key = L1ViewIndexMap::kMainKey; key <= 22; ++key)
            l1ViewIndexes_.Clear(key);
        recordIndexes_.Clear();
        l1MainListed_ = true;
        refilteringL1_.store(true);
    }
    RefilterPass<L1_Trace>(hub_.GetL1DB(), refilteringL1_,
                           [this](const L1_Trace& r, int32_t i) { FileL1Record(r, i, true); });
    std::vector<std::pair<int32_t, int64_t>> refresh;
    {
        ALockGuard guard(recordLock_);
        const int64_t rows = l1ViewIndexes_.GetCount(L1ViewIndexMap::kMainKey);
        viewStates_.SetCount(L1ViewIndexMap::kMainKey, static_cast<int32_t>(rows));
        refresh.emplace_back(L1ViewIndexMap::kMainKey, rows);
        if (worksheetMode_) {
            for (const WorksheetFilter& filter : worksheetFilters_) {
                const int32_t key = filter.L1ViewKey();
                const int64_t n = l1ViewIndexes_.GetCount(key);
                viewStates_.SetCount(key, static_cast<int32_t>(n));
                refresh.emplace_back(key, n);
            }
        }
    }
    for (const auto& [key, rows] : refresh)
        host_.RefreshL1View(key, rows);
    host_.RebuildEvvAndMscViews();
}

void CLumbrixDoc::ApplyFilters() {
    RefilterL1Views();
    RefilterPSModules();
}

void CLumbrixDoc::FillPsList(int32_t key) {
    // Only a list that got nothing yet although records exist. One hold of
    // the lock: a record stored meanwhile is filed by its handler after it.
    ALockGuard guard(recordLock_);
    const PSModuleEntry* entry = psModules_.Find(key);
    PS_Trc_PrimDB& store = hub_.GetPsDB();
    const int64_t count = store.GetCount();
    if (!entry || entry->messageCount > 0 || count == 0 || refilteringPs_.load())
        return;
    const WorksheetFilter* named = nullptr;
    for (const WorksheetFilter& f : worksheetFilters_) {
        if (f.PsListKey() == key)
            named = &f;
    }
    // Lists of no rule (find-all results) are filled by their search.
    if (key < 0 && key != PSModuleTable::kIntegratedKey && key != PSModuleTable::kAirMessageKey && !named)
        return;
    PS_Trc_Prim r;
    for (int64_t n = 0; n < count; ++n) {
        const auto i = static_cast<int32_t>(n);
        if (key == PSModuleTable::kIntegratedKey) {
            psModules_.AddMessage(key, i);
            continue;
        }
        if (!store.GetRecord(n, r, false))
            continue;
        if (key == PSModuleTable::kAirMessageKey) {
            if (IsPsTraceKind(r.kind) && r.traceClass == 15)
                psModules_.AddMessage(key, i);
        } else if (key >= 0) {
            if (static_cast<int32_t>(r.srcModId) == key)
                psModules_.AddMessage(key, i);
        } else if (named && named->ps.Passes(r)) {
            psModules_.AddMessage(key, i);
        }
    }
}
