// Refiltering: the views' lists rebuilt from every stored record after a
// filter change. The pass holds the record lock for one chunk of records at
// a time, so capture goes on between chunks; while it runs the record
// handlers leave the lists alone and the pass files every record up to the
// last one stored when it finishes, each exactly once, with the new filters.
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "DecodedRecords.h"
#include "L1_TraceDB.h"
#include "LumbrixDoc.h"
#include "PS_Trc_PrimDB.h"
#include "WorkerHook.h"

namespace {

// Records filed per hold of the record lock.
constexpr int64_t kRefilterChunk = 4096;
constexpr const char* kFilteringText = "Filtering ...";
// The pause of the PS module lists' pass between two chunks.
constexpr std::chrono::microseconds kPsListFillPause{20};
// How often a job waiting for the lists' pass of an opened log repaints the
// pass's bar.
constexpr std::chrono::milliseconds kPsListFillShowPeriod{100};

// One chunk of a pass's records, read from the store in one run: in record
// form the stored forms come in blocks (no seek per record, wherever the
// records of the other store lie between them).
template <class Record> class StoredChunk {
public:
    // Records [first, end) of store; Held(i) and At(i) then answer record first + i.
    template <class Store> void Read(Store& store, int64_t first, int64_t end) {
        const auto n = static_cast<size_t>(end - first);
        indexes_.resize(n);
        std::iota(indexes_.begin(), indexes_.end(), first);
        if (records_.size() < n)
            records_.resize(n);
        ok_.assign(n, 0);
        ReadInto(store, n);
    }
    size_t Count() const { return indexes_.size(); }
    bool Held(size_t i) const { return ok_[i] != 0; }
    const Record& At(size_t i) const { return records_[i]; }

private:
    void ReadInto(PS_Trc_PrimDB& store, size_t n) { store.GetRecords(indexes_.data(), n, records_.data(), ok_.data()); }
    void ReadInto(L1_TraceDB& store, size_t n) {
        store.GetRecords(indexes_.data(), n, [this](size_t i) -> L1_Trace& { return records_[i]; }, ok_.data());
    }
    std::vector<int64_t> indexes_;
    std::vector<Record> records_;
    std::vector<uint8_t> ok_;
};

WorkerHook& PsListFillChunkHook() {
    static WorkerHook hook;
    return hook;
}

} // namespace

void PsListFill::SetChunkHook(std::function<void()> hook) {
    PsListFillChunkHook().Set(std::move(hook));
}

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
    StoredChunk<Record> chunk;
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
            chunk.Read(store, next, end);
            for (size_t k = 0; k < chunk.Count(); ++k) {
                if (!chunk.Held(k))
                    continue; // unreadable: skipped, not counted
                file(chunk.At(k), static_cast<int32_t>(next + static_cast<int64_t>(k)));
                if (++filed % 10 == 0)
                    ++steps;
            }
            next = end;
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
        SupersedePsListFills();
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

std::vector<int32_t> PsListFill::Keys() const {
    std::vector<int32_t> keys = modules_;
    if (air_)
        keys.push_back(PSModuleTable::kAirMessageKey);
    for (const auto& [key, filter] : named_)
        keys.push_back(key);
    return keys;
}

void PsListFill::Run() {
    doc_.RunPsListFill(*this);
    {
        std::lock_guard<std::mutex> lock(endMutex_);
        finished_.store(true, std::memory_order_release);
    }
    ended_.notify_all();
}

bool PsListFill::WaitFinished(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(endMutex_);
    return ended_.wait_for(lock, bound, [this] { return Finished(); });
}

bool CLumbrixDoc::IsFillingPs(int32_t key) const {
    return !fillingPs_.empty() && std::find(fillingPs_.begin(), fillingPs_.end(), key) != fillingPs_.end();
}

void CLumbrixDoc::SupersedePsListFills() {
    // Under the record lock: a running fill stops at its next chunk and
    // files nothing more; whoever called this owns the lists now.
    ++psFillGeneration_;
    fillingPs_.clear();
}

std::unique_ptr<PsListFill> CLumbrixDoc::PreparePsListFill(const std::vector<int32_t>& keys) {
    ALockGuard guard(recordLock_);
    const int64_t count = hub_.GetPsDB().GetCount();
    if (count == 0 || refilteringPs_.load())
        return nullptr;
    std::unique_ptr<PsListFill> fill(new PsListFill(*this, psFillGeneration_, count));
    for (int32_t key : keys) {
        const PSModuleEntry* entry = psModules_.Find(key);
        // Only a list that got nothing yet although records exist, and not
        // one another pass is filling.
        if (!entry || entry->messageCount > 0 || IsFillingPs(key))
            continue;
        if (key == PSModuleTable::kIntegratedKey) {
            // Its rows are the record numbers: it only counts.
            for (int64_t n = 0; n < count; ++n)
                psModules_.AddMessage(key, static_cast<int32_t>(n));
        } else if (key == PSModuleTable::kAirMessageKey) {
            fill->air_ = true;
        } else if (key >= 0) {
            fill->modules_.push_back(key);
        } else {
            // Lists of no rule (find-all results) are filled by their search.
            const WorksheetFilter* named = nullptr;
            for (const WorksheetFilter& f : worksheetFilters_) {
                if (f.PsListKey() == key)
                    named = &f;
            }
            if (named)
                fill->named_.emplace_back(key, *named);
        }
    }
    std::sort(fill->modules_.begin(), fill->modules_.end());
    fill->modules_.erase(std::unique(fill->modules_.begin(), fill->modules_.end()), fill->modules_.end());
    fill->named_.erase(std::unique(fill->named_.begin(), fill->named_.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       fill->named_.end());
    const std::vector<int32_t> filling = fill->Keys();
    if (filling.empty())
        return nullptr;
    fillingPs_.insert(fillingPs_.end(), filling.begin(), filling.end());
    return fill;
}

void CLumbrixDoc::RunPsListFill(PsListFill& fill) {
    PS_Trc_PrimDB& store = hub_.GetPsDB();
    const std::vector<int32_t> keys = fill.Keys();
    StoredChunk<PS_Trc_Prim> chunk;
    int64_t next = 0;
    for (;;) {
        // Between two chunks the lock is left free for a moment: a thread
        // that waits for it (the window painting its views) gets it then.
        // Taken again at once, the lock went to this pass every time and the
        // views stayed unpainted until the last chunk.
        if (next > 0) {
            PsListFillChunkHook().Call();
            std::this_thread::sleep_for(kPsListFillPause);
        }
        ALockGuard guard(recordLock_);
        if (fill.generation_ != psFillGeneration_)
            return; // superseded: its lists were emptied or rebuilt meanwhile
        const int64_t count = store.GetCount();
        if (next >= count || fill.Cancelled()) {
            // Caught up (or given up): the handlers take the lists over from
            // the next record stored, under this lock.
            for (int32_t key : keys) {
                const auto it = std::find(fillingPs_.begin(), fillingPs_.end(), key);
                if (it != fillingPs_.end())
                    fillingPs_.erase(it);
            }
            return;
        }
        const int64_t end = std::min(count, next + kRefilterChunk);
        chunk.Read(store, next, end);
        for (size_t k = 0; k < chunk.Count(); ++k) {
            if (!chunk.Held(k))
                continue; // unreadable: listed nowhere
            const PS_Trc_Prim& r = chunk.At(k);
            const auto i = static_cast<int32_t>(next + static_cast<int64_t>(k));
            if (fill.air_ && IsPsTraceKind(r.kind) && r.traceClass == 15)
                psModules_.AddMessage(PSModuleTable::kAirMessageKey, i);
            const auto source = static_cast<int32_t>(r.srcModId);
            if (source >= 0 && std::binary_search(fill.modules_.begin(), fill.modules_.end(), source))
                psModules_.AddMessage(source, i);
            for (const auto& [key, filter] : fill.named_) {
                if (filter.ps.Passes(r))
                    psModules_.AddMessage(key, i);
            }
        }
        next = end;
        fill.done_.store(next, std::memory_order_relaxed);
    }
}

void CLumbrixDoc::FillPsLists(const std::vector<int32_t>& keys) {
    if (std::unique_ptr<PsListFill> fill = PreparePsListFill(keys))
        fill->Run();
}

bool CLumbrixDoc::BeginPsListFillThread(const std::vector<int32_t>& keys) {
    EndPsListFillThread();
    std::unique_ptr<PsListFill> fill = PreparePsListFill(keys);
    if (!fill)
        return false;
    psFillProgress_ = OpenProgress();
    if (psFillProgress_)
        host_.SetProgressCancellable(true);
    threadFill_ = std::move(fill);
    ShowPsListFillProgress();
    psFillThread_ = std::thread([fill = threadFill_.get()] { fill->Run(); });
    return true;
}

void CLumbrixDoc::ShowPsListFillProgress() {
    if (!psFillProgress_ || !threadFill_)
        return;
    if (host_.ProgressCancelled())
        threadFill_->Cancel();
    const int64_t top = std::max<int64_t>(threadFill_->Total(), 1);
    host_.ShowProgress(kFilteringText, top, std::clamp<int64_t>(threadFill_->Done(), 0, top));
}

bool CLumbrixDoc::PollPsListFillThread() {
    if (!psFillThread_.joinable())
        return false;
    if (!threadFill_->Finished()) {
        ShowPsListFillProgress();
        return true;
    }
    EndPsListFillThread();
    return false;
}

void CLumbrixDoc::EndPsListFillThread(bool cancel) {
    if (!psFillThread_.joinable())
        return;
    if (cancel)
        threadFill_->Cancel();
    while (!threadFill_->WaitFinished(kPsListFillShowPeriod))
        ShowPsListFillProgress();
    psFillThread_.join();
    threadFill_.reset();
    if (psFillProgress_) {
        psFillProgress_ = false;
        host_.SetProgressCancellable(false);
        CloseProgress();
    }
}
