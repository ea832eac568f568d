// Comparing two control-buffer information files of 100,000 allocated
// buffers each, made from monitor files by the converter: the second pool
// has one buffer in a hundred released and as many new ones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BufMonitorFileBuilder.h"
#include "CtrlBufMonitor.h"
#include "TempDir.h"

namespace {

constexpr uint32_t kBlocks = 100000;
constexpr uint32_t kLevels = 8;

MonitorFileContent Pool(bool later) {
    MonitorFileContent c;
    for (uint32_t l = 0; l < kLevels; ++l)
        c.levels.emplace_back(16u << l, kBlocks / kLevels);
    for (uint32_t i = 0; i < kBlocks; ++i) {
        const uint32_t level = i / (kBlocks / kLevels);
        MonitorBufferRecord r;
        r.startAddress = 0x20000000u + i * 0x40;
        r.fileName = "module_" + std::to_string(i % 37) + ".c";
        r.line = 100 + i % 500;
        r.allocId = i;
        r.size = 16u << level;
        r.ticksAlloc = 0x1000 + i;
        // Every hundredth buffer was freed and another one taken instead.
        if (later && i % 100 == 7) {
            r.startAddress += 0x10000000u;
            r.ticksAlloc += 0x5000;
        }
        c.records.push_back(r);
    }
    return c;
}

// The monitor file of the pool as the target leaves it; false when it could
// not be written.
bool WriteMonitorFile(const std::string& path, bool later) {
    const std::vector<uint8_t> bytes = BuildMonitorFile(Pool(later));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// The information file the converter makes of the pool's monitor file ("" on
// failure, with the reason in report).
std::string InfoFile(const TempDir& dir, const std::string& name, bool later, std::string& report) {
    const std::string monitor = dir.File(name + ".bin");
    const std::string info = dir.File(name + ".txt");
    if (!WriteMonitorFile(monitor, later)) {
        report = "cannot write " + monitor;
        return "";
    }
    return CtrlBufMonitor::ConvertBufMonitorFile("qctrlbufinfo", monitor, info, report) ? info : "";
}

void BM_CompareCtrlBufInfoFiles(benchmark::State& state) {
    TempDir dir("lumbrix-bench");
    std::string report;
    const std::string first = InfoFile(dir, "before", false, report);
    const std::string second = first.empty() ? "" : InfoFile(dir, "after", true, report);
    if (second.empty()) {
        state.SkipWithError(report.c_str());
        return;
    }
    std::string outcome;
    for (auto _ : state) {
        outcome.clear();
        if (CtrlBufMonitor::CompareCtrlBufInfoFiles(first, second, dir.File("cmp.txt"), {}, outcome) != 0) {
            state.SkipWithError(outcome.c_str());
            break;
        }
    }
    state.SetLabel("outcome " + outcome);
    state.SetItemsProcessed(state.iterations() * 2 * kBlocks);
}
BENCHMARK(BM_CompareCtrlBufInfoFiles)->Unit(benchmark::kMillisecond);

void BM_ConvertBufMonitorFile(benchmark::State& state) {
    TempDir dir("lumbrix-bench");
    const std::string monitor = dir.File("m.bin");
    if (!WriteMonitorFile(monitor, false)) {
        state.SkipWithError("cannot write the monitor file");
        return;
    }
    for (auto _ : state) {
        std::string report;
        if (!CtrlBufMonitor::ConvertBufMonitorFile("qctrlbufinfo", monitor, dir.File("info.txt"), report)) {
            state.SkipWithError(report.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_ConvertBufMonitorFile)->Unit(benchmark::kMillisecond);

} // namespace
