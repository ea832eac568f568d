// Saving a large capture while it goes on: a capture of n records (the
// document's intake, the real stores, stored-record form) keeps receiving the
// stream of the simulated target (a pseudo-terminal, the serial transport,
// the splitter and the decoders) while the log is saved under another name
// (the copy of the running capture that Save Log As and the remote "save log
// as" make). Counters: save_s, the seconds until the copy was whole;
// intake_rec_per_s during the save and base_rec_per_s just before it (the
// same length of time); buffer_full, the splitter's "processing buffer full"
// notices during the save (base_buffer_full: during the base second before
// it, the stream's own pressure on a busy machine) and lost, the loss records the target sent
// meanwhile; copy_MB and the capture's size at the copy (capture_MB);
// copy_missing, the records stored before the command that the copy lacks.
// ui_stall_ms: the thread that asks for the copy plays the user interface
// while it runs, reading the newest PS record every 10 ms under the record
// lock as a view that follows the capture does; the counter is its longest
// wait: from the command to the copy's start, for one read, or from the
// copy's end to the command's return; ui_waits_over_100ms counts the waits of
// 100 ms or more. snapshot_ms: from the copy's start until its snapshot was
// taken (the segment closed under the record lock), as the 10-ms loop sees it:
// a long ui_stall_ms beside a short snapshot_ms was a wait for the record
// lock while the copy ran (the intake's writes under it), not for the
// segment's sections.
//
// BM_SaveMovedAcrossWhileCapturing: the same capture saved under a name on
// another file system (/dev/shm; skipped where that is the capture's), which
// moves the capture file there: the segment's sections are written into it
// on the calling thread, as every save does, then the file is copied by a
// job of its own while records go on arriving, then what they changed under
// the record lock, and logging follows the copy. before_copy_ms: the command
// until the copy started (the sections); ui_stall_during_copy_ms and
// ui_waits_over_100ms: the calling thread's longest wait while the copy ran
// (10-ms reads as above); after_copy_ms: the copy's end to the command's
// return (the tail, its sync, the switch). intake_rec_per_s, buffer_full and
// lost as above; copy_missing: records stored before the command that the
// moved log lacks once the document closed it.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "BenchCaptureRecords.h"
#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "LiveLogCopy.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t Taken(const CaptureCounts& c) {
    return c.l1 + c.primitives + c.psLosses + c.psOther + c.sys;
}

// Plays the user interface thread while the copy runs and measures how long
// it waits at most; takes the capture's size at the copy.
class TimingHost : public ConsoleDocHost {
public:
    void RunLiveCopy(LiveLogCopy& copy) override {
        beforeCopy = Clock::now() - commandStart;
        Widen(beforeCopy);
        const auto started = Clock::now();
        copy.Start();
        while (!copy.Done()) {
            const auto read = Clock::now();
            PS_Trc_PrimDB& ps = doc->Hub().GetPsDB();
            PS_Trc_Prim record;
            if (const int64_t n = ps.GetCount(); n > 0)
                ps.GetRecord(n - 1, record, false);
            const Clock::duration wait = Clock::now() - read;
            Widen(wait);
            longestDuringCopy = std::max(longestDuringCopy, wait);
            if (snapshotTaken == Clock::duration{} && copy.Length() > 0)
                snapshotTaken = Clock::now() - started;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (snapshotTaken == Clock::duration{})
            snapshotTaken = Clock::now() - started;
        copy.Wait();
        captureBytes = copy.Length();
        copyEnded = Clock::now();
    }
    void Widen(Clock::duration wait) {
        longestWait = std::max(longestWait, wait);
        if (wait >= std::chrono::milliseconds(100))
            ++longWaits;
    }

    CLumbrixDoc* doc = nullptr;
    Clock::time_point commandStart, copyEnded;
    Clock::duration longestWait{}, snapshotTaken{}, beforeCopy{}, longestDuringCopy{};
    int longWaits = 0;
    int64_t captureBytes = 0;
};

int64_t RecordsIn(const std::string& path) {
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    return doc.OnOpenDocument(path) ? doc.Hub().GetRecordCount() : -1;
}

// A folder on another file system than the capture's temporary files, or
// empty.
std::string OtherFileSystemFolder(const std::string& near) {
    struct stat a {
    }, b{};
    if (::stat(near.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        return {};
    char folder[] = "/dev/shm/lumbrix-bench-move-XXXXXX";
    return ::mkdtemp(folder) ? folder : std::string();
}

// across: the capture moved to another file system by a save (else the copy
// beside it that Save Log As makes during a capture).
void SaveWhileCapturing(benchmark::State& state, bool across) {
    static LumbrixTran targetDb;
    static const bool loaded = LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), targetDb);
    if (!loaded) {
        state.SkipWithError("no sample database beside the build (build the lumbrix_sample_db target)");
        return;
    }
    const int64_t records = state.range(0);
    double saveSeconds = 0, intakeRate = 0, baseRate = 0, copyMb = 0, captureMb = 0, stallMs = 0, snapshotMs = 0;
    int longWaits = 0;
    uint64_t bufferFull = 0, baseBufferFull = 0, lost = 0;
    double beforeCopyMs = 0, afterCopyMs = 0, duringCopyMs = 0;
    int64_t missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir("bench-live-save");
        SimTargetOptions options;
        options.l1Messages = 12;
        SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
        TimingHost host;
        host.quiet = true;
        host.loggingMode = 1;
        host.loggingState = 3;
        auto doc = std::make_unique<CLumbrixDoc>(host);
        host.doc = doc.get();
        doc->Container().host.frameStoredLogs = false;
        std::string error;
        const std::string slave = target.OpenPty(&error);
        if (slave.empty() || !target.Start() ||
            !LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), doc->Engine(), &error) ||
            !doc->OpenLogFile(1, nullptr, 0)) {
            state.SkipWithError(("cannot set up the capture: " + error).c_str());
            return;
        }
        CaptureBenchRecords(*doc, records);
        auto capture = std::make_unique<DocCapture>(*doc);
        if (capture->Connect(slave) != commModule::kRunning) {
            state.SkipWithError("cannot connect");
            return;
        }
        target.StartStream();
        // The stream runs: its rate over one second is the base.
        capture->counts.WaitFor([](const CaptureCounts& c) { return Taken(c) > 1000; }, 60000);
        const CaptureCounts atBase = capture->counts.Counts();
        const uint64_t before0 = Taken(atBase);
        const auto b0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const CaptureCounts atSave = capture->counts.Counts();
        const double baseSeconds = std::chrono::duration<double>(Clock::now() - b0).count();
        std::string other;
        if (across) {
            other = OtherFileSystemFolder(std::filesystem::path(doc->CapturePath()).parent_path().string());
            if (other.empty()) {
                state.SkipWithError("no second file system (/dev/shm) beside the capture's folder");
                return;
            }
        }
        struct Removed {
            std::string path;
            ~Removed() {
                if (!path.empty())
                    std::filesystem::remove_all(path);
            }
        } removed{other};
        const std::string copy = across ? other + "/moved.lmg" : dir.File("copy.lmg");
        const int64_t stored = doc->Hub().GetRecordCount();
        if (across)
            doc->SetModifiedFlag(true);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        host.commandStart = t0;
        const bool saved = across ? doc->DoSave(copy, true) : doc->SaveLogCopy(copy);
        const auto t1 = Clock::now();
        state.PauseTiming();
        host.Widen(t1 - host.copyEnded);
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        beforeCopyMs = std::max(beforeCopyMs, ms(host.beforeCopy));
        duringCopyMs = std::max(duringCopyMs, ms(host.longestDuringCopy));
        afterCopyMs = std::max(afterCopyMs, ms(t1 - host.copyEnded));
        const CaptureCounts after = capture->counts.Counts();
        capture.reset();
        target.Stop();
        if (!saved) {
            state.SkipWithError("the copy failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        saveSeconds += seconds;
        intakeRate = static_cast<double>(Taken(after) - Taken(atSave)) / seconds;
        baseRate = static_cast<double>(Taken(atSave) - before0) / baseSeconds;
        bufferFull += after.bufferFull - atSave.bufferFull;
        baseBufferFull += atSave.bufferFull - atBase.bufferFull;
        lost += after.l1Lost - atSave.l1Lost + after.psLosses - atSave.psLosses;
        stallMs = std::max(stallMs, std::chrono::duration<double, std::milli>(host.longestWait).count());
        snapshotMs = std::max(snapshotMs, std::chrono::duration<double, std::milli>(host.snapshotTaken).count());
        longWaits += host.longWaits;
        copyMb = static_cast<double>(std::filesystem::file_size(copy)) / 1e6;
        captureMb = static_cast<double>(host.captureBytes) / 1e6;
        doc.reset();
        missing += std::max<int64_t>(0, stored - RecordsIn(copy));
        state.ResumeTiming();
    }
    state.counters["save_s"] = saveSeconds / static_cast<double>(state.iterations());
    if (across) {
        state.counters["before_copy_ms"] = beforeCopyMs;
        state.counters["ui_stall_during_copy_ms"] = duringCopyMs;
        state.counters["after_copy_ms"] = afterCopyMs;
    }
    state.counters["intake_rec_per_s"] = intakeRate;
    state.counters["base_rec_per_s"] = baseRate;
    state.counters["buffer_full"] = static_cast<double>(bufferFull);
    state.counters["base_buffer_full"] = static_cast<double>(baseBufferFull);
    state.counters["copy_MB"] = copyMb;
    state.counters["capture_MB"] = captureMb;
    state.counters["ui_stall_ms"] = stallMs;
    state.counters["ui_waits_over_100ms"] = static_cast<double>(longWaits);
    state.counters["snapshot_ms"] = snapshotMs;
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["copy_missing"] = static_cast<double>(missing);
}
void BM_SaveWhileCapturing(benchmark::State& state) {
    SaveWhileCapturing(state, false);
}
void BM_SaveMovedAcrossWhileCapturing(benchmark::State& state) {
    SaveWhileCapturing(state, true);
}
BENCHMARK(BM_SaveWhileCapturing)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SaveMovedAcrossWhileCapturing)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
