// The GDI Snapshot list over 100,000 snapshot reports of a capture, offscreen:
// a page scrolled to and painted, its rows fetched from the document's PS
// store and capture file (goal: under 10 ms a page).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <string>
#include <vector>

#include "CGDIListView.h"
#include "DecodedRecords.h"
#include "GdiSnapshotRows.h"
#include "../BenchDocHost.h"

namespace {

constexpr int32_t kReports = 100'000;

// Every other record a memory-mode report (a trace between), the list of
// report records as the document keeps it.
struct ListRig : BenchCapture {
    ListRig() : BenchCapture("lumbrix-gdi-list-bench"), rows(doc.Hub().GetPsDB()) {
        PS_Trc_Prim trace;
        trace.kind = kPsTrace;
        trace.text = "PS benchmark trace of a protocol module";
        const uint8_t clip[16] = {1, 0, 0, 0};
        std::vector<int32_t> list;
        for (int32_t i = 0; i < kReports; ++i) {
            PS_Trc_Prim report;
            report.kind = kPsScreenImage;
            report.frameNumber = static_cast<uint32_t>(i);
            report.timeStamp = static_cast<uint32_t>(i * 10);
            report.msgId = static_cast<uint32_t>(i % 3);
            report.SetLocalParam(clip, sizeof clip);
            list.push_back(2 * i);
            doc.Intake().OnPsRecord(report);
            doc.Intake().OnPsRecord(trace);
        }
        rows.SetList(std::move(list));
        view = std::make_unique<CGDIListView>(rows, widths);
        view->SetItemCount(rows.Count());
        view->resize(400, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    PsStoreGdiRows rows;
    std::vector<int> widths;
    std::unique_ptr<CGDIListView> view;
};

void BM_GdiListScrollAndPaintPage(benchmark::State& state) {
    ListRig rig;
    QScrollBar* bar = rig.view->verticalScrollBar();
    const int page = bar->pageStep();
    int top = kReports / 2;
    for (auto _ : state) {
        top = (top + page) % (kReports - page);
        bar->setValue(top);
        rig.view->viewport()->repaint();
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_GdiListScrollAndPaintPage)->Unit(benchmark::kMillisecond);

} // namespace
