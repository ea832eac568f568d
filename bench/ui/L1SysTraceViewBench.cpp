// The layer-1 and system trace views over 10 million generated records,
// offscreen: the cost of painting a new page (scrolled by the scroll bar)
// of each view, and the records per second of find all (grouped by frame
// for the layer-1 view) and of find next over the whole list. The layer-1
// view also over a real log of the same records (entered into a capturing
// document, saved and opened by a document whose store, file and decode
// cache the view reads): a page never shown before, the jump from the
// middle to the end, and find next over every record.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <random>

#include "ACriticalSection.h"
#include "CL1TraceView.h"
#include "../BenchCaptureRecords.h"
#include "../CapturedFindLog.h"
#include "DocumentTraceSources.h"
#include "LumbrixDoc.h"
#include "TempDir.h"
#include "CSysTraceView.h"
#include "FindNextSearch.h"
#include "L1TraceSource.h"
#include "LogFormatVersion.h"
#include "SysTraceSource.h"
#include "TraceListCore.h"
#include "TraceListHost.h"
#include "ViewIndexMaps.h"
#include "VirtualListControl.h"

namespace {

constexpr int64_t kRecords = 10'000'000;
constexpr FileTime kT0 = 130000000000000000ull;

// Record n made from its number: a 2G frame every 8 records, trace lines
// between, a hit in every 100,000th record.
struct GeneratedL1Store : L1TraceStore {
    int64_t RecordCount() override { return kRecords; }
    bool ReadRecord(int64_t n, L1_Trace& out) override {
        char text[96];
        if (n % 8 == 0) {
            out.recordType = 3;
            out.targetTime = static_cast<uint32_t>(n / 8);
            out.time = kT0 + static_cast<FileTime>(n / 8) * 46150;
            std::snprintf(text, sizeof text, "FN %lld", static_cast<long long>(n / 8));
        } else {
            out.recordType = 40 + static_cast<int32_t>(n % 5);
            out.moduleId = static_cast<uint32_t>(n % 3);
            std::snprintf(text, sizeof text, "%s trace line %lld value %08X",
                          n % 100000 == 7 ? "needle" : "plain", static_cast<long long>(n),
                          static_cast<unsigned>(n * 2654435761u));
        }
        out.text = text;
        return true;
    }
    bool RecordNote(int64_t, std::string&) override { return false; }
    bool TextMatches(int64_t n, const std::string& text, bool) override {
        thread_local L1_Trace r;
        return ReadRecord(n, r) && r.text.find(text) != std::string::npos;
    }
};

struct GeneratedSysStore : SysTraceStore {
    int64_t RecordCount() override { return kRecords; }
    bool ReadRecord(int64_t n, SYS_Trace& out) override {
        char text[96];
        out.frameNumber = static_cast<uint32_t>(n / 8);
        out.frameNumber2 = static_cast<uint32_t>(n / 16);
        out.timeStamp = static_cast<uint32_t>(n);
        out.sfnLow = n % 2 ? -1 : static_cast<int16_t>(n % 256);
        out.time = kT0 + static_cast<FileTime>(n) * 1000;
        std::snprintf(text, sizeof text, "%s system line %lld", n % 100000 == 7 ? "needle" : "plain",
                      static_cast<long long>(n));
        out.text = text;
        return true;
    }
    bool TextMatches(int64_t n, const std::string& text, bool) override {
        thread_local SYS_Trace r;
        return ReadRecord(n, r) && r.text.find(text) != std::string::npos;
    }
};

struct QuietHost : TraceListHost {
    void ShowMessage(const std::string&) override {}
    void AskYesNo(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

struct NoList : VirtualListControl {
    void SetItemCount(int64_t, bool) override {}
    void EnsureItemVisible(int64_t) override {}
    void SelectItem(int64_t) override {}
    void KeepItemSelectedAlone(int64_t) override {}
    void SelectItemPair(int64_t, int64_t) override {}
    int64_t TopItem() const override { return 0; }
};

struct Stores {
    Stores() { SetLogFormatVersion(4, 0); }
    GeneratedL1Store l1;
    GeneratedSysStore sys;
    L1ViewIndexMap l1Lists;
    ViewIndexMap sysLists;
    ACriticalSection lock;
    L1TraceSource l1Source{l1, l1Lists, lock, L1TraceTextContext{}};
    SysTraceSource sysSource{sys, sysLists, lock, SysTraceTextContext{}};
    QuietHost host;
};

template <class View> void PaintPages(benchmark::State& state, View& view) {
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    const int64_t page = view.VisibleRows();
    int64_t top = kRecords / 2;
    for (auto _ : state) {
        top += page;
        view.RowScrollBar()->setValue(static_cast<int>(top));
        QCoreApplication::processEvents(); // the paint of the new page
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.SetItemsProcessed(state.iterations() * page);
}

void BM_L1PaintPage(benchmark::State& state) {
    Stores s;
    CL1TraceView view(s.l1Source, 2, TraceViewContext{}, &s.host);
    PaintPages(state, view);
}
BENCHMARK(BM_L1PaintPage)->Unit(benchmark::kMillisecond);

void BM_SysPaintPage(benchmark::State& state) {
    Stores s;
    CSysTraceView view(s.sysSource, 0, TraceViewContext{}, &s.host);
    PaintPages(state, view);
}
BENCHMARK(BM_SysPaintPage)->Unit(benchmark::kMillisecond);

// Find all over every record on its worker; records/s.
void FindAll(benchmark::State& state, TraceRecordSource& source, TraceViewKind kind, int32_t key,
             bool grouped) {
    QuietHost host;
    NoList list;
    FindCriteria criteria;
    criteria.text = "needle";
    criteria.caseSensitive = true;
    criteria.groupOptions = grouped ? FindCriteria::kGroupNearest : 0;
    for (auto _ : state) {
        TraceListCore core(kind, key, &source, host, list);
        core.SetCriteria(criteria);
        if (!core.StartFindAll(0, kRecords - 1)) {
            state.SkipWithError("find all did not start");
            return;
        }
        while (core.IsFindAllRunning())
            MessageQueue::Main().WaitAndPump(50);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_L1FindAllGrouped(benchmark::State& state) {
    Stores s;
    FindAll(state, s.l1Source, TraceViewKind::L1, 2, true);
}
BENCHMARK(BM_L1FindAllGrouped)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SysFindAll(benchmark::State& state) {
    Stores s;
    FindAll(state, s.sysSource, TraceViewKind::Sys, 0, false);
}
BENCHMARK(BM_SysFindAll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Find next over every row without a hit (the search comes back to its start).
void FindNextWhole(benchmark::State& state, TraceRecordSource& source, int32_t key, int64_t rows = kRecords) {
    FindCriteria criteria;
    criteria.text = "no such text";
    criteria.caseSensitive = true;
    for (auto _ : state) {
        FindNextSearch search(source, key, criteria, -1);
        while (search.Run(1 << 20) == FindNextSearch::State::Running) {
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_L1FindNext(benchmark::State& state) {
    Stores s;
    FindNextWhole(state, s.l1Source, 2);
}
BENCHMARK(BM_L1FindNext)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SysFindNext(benchmark::State& state) {
    Stores s;
    FindNextWhole(state, s.sysSource, 0);
}
BENCHMARK(BM_SysFindNext)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- real log

// The generated layer-1 records as a saved capture log, opened by a
// document of its own; made once for the benchmarks below.
struct RealL1Log {
    RealL1Log() {
        SetLogFormatVersion(4, 0);
        const std::string path = dir.File("l1.lmg");
        const bool saved = SaveBenchCapture(
            path,
            [](CLumbrixDoc& doc) {
                GeneratedL1Store generated;
                L1_Trace r;
                for (int64_t n = 0; n < kRecords; ++n) {
                    r = L1_Trace();
                    generated.ReadRecord(n, r);
                    doc.Intake().OnL1Record(r);
                }
            },
            error);
        if (!saved)
            return;
        readerHost.quiet = true;
        reader = std::make_unique<CLumbrixDoc>(readerHost);
        if (!reader->OnOpenDocument(path) || reader->Hub().GetL1DB().GetCount() < kRecords) {
            error = "open failed or records missing";
            return;
        }
        source = std::make_unique<DocumentL1Source>(*reader);
        if (source->Source().RowCount(L1ViewIndexMap::kMainKey) < kRecords)
            error = "the whole trace's list is not filled";
    }
    TempDir dir{"bench-real-l1"};
    ConsoleDocHost readerHost;
    std::unique_ptr<CLumbrixDoc> reader;
    std::unique_ptr<DocumentL1Source> source;
    std::string error;
};

RealL1Log* RealL1(benchmark::State& state) {
    static RealL1Log log;
    if (!log.error.empty()) {
        state.SkipWithError(log.error.c_str());
        return nullptr;
    }
    return &log;
}

// The whole trace's view over the real log, shown.
struct RealL1Window {
    explicit RealL1Window(RealL1Log& log)
        : view(log.source->Source(), L1ViewIndexMap::kMainKey, TraceViewContext{}, &host) {
        view.resize(1200, 800);
        view.show();
        QCoreApplication::processEvents();
    }
    QuietHost host;
    CL1TraceView view;
};

void BM_RealL1PageCold(benchmark::State& state) {
    RealL1Log* log = RealL1(state);
    if (!log)
        return;
    RealL1Window shown(*log);
    CL1TraceView& view = shown.view;
    const int64_t page = view.VisibleRows();
    std::mt19937_64 random(31);
    for (auto _ : state) {
        // Every page a new one: far from the ones the cache holds.
        view.RowScrollBar()->setValue(static_cast<int>(random() % static_cast<uint64_t>(kRecords - page)));
        QCoreApplication::processEvents();
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_RealL1PageCold)->Unit(benchmark::kMillisecond);

void BM_RealL1EndJump(benchmark::State& state) {
    RealL1Log* log = RealL1(state);
    if (!log)
        return;
    RealL1Window shown(*log);
    CL1TraceView& view = shown.view;
    QScrollBar* bar = view.RowScrollBar();
    std::mt19937_64 random(33);
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(static_cast<int>(random() % static_cast<uint64_t>(kRecords / 2)));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RealL1EndJump)->Unit(benchmark::kMillisecond);

void BM_RealL1FindNext(benchmark::State& state) {
    RealL1Log* log = RealL1(state);
    if (!log)
        return;
    FindNextWhole(state, log->source->Source(), L1ViewIndexMap::kMainKey);
}
BENCHMARK(BM_RealL1FindNext)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same find over a capture of the simulated target in the form the
// program writes by default (frame-stored: every message decoded again).
void BM_CapturedL1FindNext(benchmark::State& state) {
    CapturedFindLog& log = CapturedLogForFind();
    if (!log.reader) {
        state.SkipWithError(log.error.c_str());
        return;
    }
    DocumentL1Source source(*log.reader);
    const int64_t rows = source.Source().RowCount(L1ViewIndexMap::kMainKey);
    if (rows <= 0) {
        state.SkipWithError("the captured log has no layer-1 rows");
        return;
    }
    FindNextWhole(state, source.Source(), L1ViewIndexMap::kMainKey, rows);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CapturedL1FindNext)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
