// Saving and opening a large capture log through the document: records enter
// as a capture's do (the document's record intake, heap copies into the
// stores, appended to the capture file), the capture is saved under its final
// name, and a fresh document opens it again with every index. Counters:
// seconds and records per second of the save and of the open, the resident
// memory the capture holds (capture_MB) and how far the peak resident memory
// rises above the memory before each step (save_peak_MB, open_peak_MB; the
// open runs in a fresh document after the capture's memory was returned), and
// the resident memory the opened document holds per record
// (open_bytes_per_rec). open_cold_s: an open before that one, with the log's
// pages put out of the system's page cache first (written out, then dropped
// with posix_fadvise): the open of a log not read since the machine started
// (a virtual disk may still be served from its host's cache). The 1e8-record
// log takes about 10 GB under /tmp while it runs; it is not begun when the
// disk cannot take it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchCaptureRecords.h"
#include "ConsoleDocHost.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "SimTargetCli.h"
#include "TempDir.h"

namespace {

// The resident size of the process now (VmRSS) or its peak since the last
// reset (VmHWM), in MB.
double StatusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::strtod(line.c_str() + n, nullptr) / 1024.0;
    return 0;
}

// Writes the file at path out and drops its pages from the page cache.
bool DropFromPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

// Resets the peak resident size of the process (VmHWM) to the current one.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void BM_LogSaveAndOpen(benchmark::State& state) {
    const int64_t records = state.range(0);
    std::string error;
    double saveSeconds = 0, openSeconds = 0, openColdSeconds = 0, savePeak = 0, openPeak = 0, captureMb = 0, openBytes = 0;
    int64_t fileBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir("bench-log");
        // About 98 bytes a record on disk.
        std::error_code spaceError;
        const std::filesystem::space_info space = std::filesystem::space(dir.Path(), spaceError);
        if (spaceError || static_cast<double>(space.available) < static_cast<double>(records) * 120.0 + 1e9) {
            state.SkipWithError("not enough free disk space for the log");
            return;
        }
        const std::string path = dir.File("large.lmg");
        ConsoleDocHost host;
        host.quiet = true;
        host.loggingMode = 1;
        host.loggingState = 5;
        {
            CLumbrixDoc doc(host);
            // Records made here carry no target frames: the stored-record form.
            doc.Container().host.frameStoredLogs = false;
            if (!LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), doc.Engine(), &error) ||
                !doc.OpenLogFile(1, nullptr, 0)) {
                state.SkipWithError("cannot make the capture");
                return;
            }
            CaptureBenchRecords(doc, records);
            doc.SetModifiedFlag(true);
            ResetPeakMemory();
            captureMb = StatusMb("VmRSS:");
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            const bool saved = doc.DoSave(path, true);
            saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.PauseTiming();
            savePeak = StatusMb("VmHWM:") - captureMb;
            if (!saved) {
                state.SkipWithError("save failed");
                return;
            }
        }
        fileBytes = static_cast<int64_t>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg());
        if (!DropFromPageCache(path)) {
            state.SkipWithError("cannot drop the log from the page cache");
            return;
        }
        malloc_trim(0);
        state.ResumeTiming();
        {
            ConsoleDocHost coldHost;
            coldHost.quiet = true;
            CLumbrixDoc cold(coldHost);
            const auto t0 = std::chrono::steady_clock::now();
            const bool opened = cold.OnOpenDocument(path);
            openColdSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.PauseTiming();
            if (!opened || cold.Hub().GetRecordCount() < records) {
                state.SkipWithError("cold open failed or records missing");
                return;
            }
        }
        malloc_trim(0);
        ResetPeakMemory();
        const double before = StatusMb("VmRSS:");
        state.ResumeTiming();
        {
            ConsoleDocHost readerHost;
            readerHost.quiet = true;
            CLumbrixDoc reader(readerHost);
            const auto t0 = std::chrono::steady_clock::now();
            const bool opened = reader.OnOpenDocument(path);
            openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.PauseTiming();
            openPeak = StatusMb("VmHWM:") - before;
            openBytes = (StatusMb("VmRSS:") - before) * 1024.0 * 1024.0 / static_cast<double>(records);
            if (!opened || reader.Hub().GetRecordCount() < records) {
                for (const std::string& m : readerHost.messages)
                    std::fprintf(stderr, "%s\n", m.c_str());
                std::fprintf(stderr, "opened %d, %lld records\n", opened ? 1 : 0,
                             static_cast<long long>(reader.Hub().GetRecordCount()));
                state.SkipWithError("open failed or records missing");
                return;
            }
            state.ResumeTiming();
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["save_s"] = saveSeconds / iterations;
    state.counters["open_s"] = openSeconds / iterations;
    state.counters["open_cold_s"] = openColdSeconds / iterations;
    state.counters["save_rec_per_s"] = static_cast<double>(records) * iterations / saveSeconds;
    state.counters["open_rec_per_s"] = static_cast<double>(records) * iterations / openSeconds;
    state.counters["capture_MB"] = captureMb;
    state.counters["save_peak_MB"] = savePeak;
    state.counters["open_peak_MB"] = openPeak;
    state.counters["open_bytes_per_rec"] = openBytes;
    state.counters["log_MB"] = static_cast<double>(fileBytes) / 1e6;
}
BENCHMARK(BM_LogSaveAndOpen)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
