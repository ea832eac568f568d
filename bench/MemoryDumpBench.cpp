// A memory dump of one 256 MB region through a fake target that answers
// every read at once: the read loop, the compression of each entry as it is
// read (deflate level 5) and the container written to a temporary file.
// Counters: MB/s of the region (bytes) and the peak resident memory above
// the process's resident size before the dump (peak_over_base_MB; the goal
// is well under the region's size, since no entry is held whole).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchPeakMemory.h"
#include "MemoryDump.h"
#include "TempDir.h"

namespace {

constexpr uint32_t kRegion = 256u << 20;

// A target's memory: stretches of code-like bytes, zeros and counters.
class ImageEngine : public DumpEngine {
public:
    bool ReadMemory(uint32_t address, uint32_t length, uint32_t, uint8_t* destination, bool, uint32_t,
                    int* out) override {
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = address + i;
            const uint32_t page = a >> 12;
            destination[i] = page % 4 == 0 ? 0 : page % 4 == 1 ? uint8_t(a >> 2) : uint8_t((a * 2654435761u) >> 24);
        }
        *out = 0;
        return true;
    }
    bool QueryRazeHeader(uint8_t*, int*, int*) override { return false; }
    void AbortWait() override {}
    bool HasFeature(uint32_t) const override { return false; }
};

class QuietHost : public DumpHost {
public:
    void LogLumInfo(const std::string&) override {}
};

void BM_MemoryDumpRegion(benchmark::State& state) {
    TempDir dir("lumbrix-dump-bench");
    ImageEngine engine;
    QuietHost host;
    CMemoryTypeInfo type("sys_mem", 1);
    type.step = 0x2000;
    type.AddBlock(0x10000000, kRegion);
    double overBase = 0;
    for (auto _ : state) {
        MemoryDumpState dumpState;
        dumpState.running = true;
        dumpState.interactive = false;
        dumpState.dumpPath = dir.File("MemoryDump.bin");
        std::remove(dumpState.dumpPath.c_str());
        const double base = ResidentMemoryMb();
        ResetPeakMemory();
        const bool ok = WriteMemoryDumpV4(DumpContext{engine, host, dumpState}, {type});
        overBase = PeakMemoryMb() - base;
        if (!ok)
            state.SkipWithError("the dump failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kRegion);
    state.counters["peak_over_base_MB"] = overBase;
}
BENCHMARK(BM_MemoryDumpRegion)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
