// Reading RAZE logs into Loadscope's job list: a 500 MB standard-layout file
// (old clock, frame numbers, tasks, interrupts and nested calls) and a
// 250 MB Tarsk file whose jobs carry 8 extra-information values. Both are
// written as the program writes its RAZE side files: the prefix header
// (McuJobList::WriteTarskPrefixHeader), the target's header at byte 12, the
// records from byte 1036. Counters: records/s (items), MB/s (bytes), the peak
// resident memory of the read (MB), and reserve_ok = 1 when no container
// outgrew the reservation made from the file size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "BenchPeakMemory.h"
#include "McuJobList.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

using B = RazeFileBuilder;

TestTypeDb& Db() {
    static TestTypeDb db = [] {
        TestTypeDb d;
        d.Enum("Lumbrix_RAZE_Clock", "RAZE_Clock_Wrap = 0x10000, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1");
        return d;
    }();
    return db;
}

const DataFormat* FindStruct(const std::string& name) {
    return Db().Db().FindStruct(name, false);
}

const EnumContent* FindEnum(const std::string& name) {
    return Db().Db().FindEnum(name);
}

TempDir& Folder() {
    static TempDir dir("lumbrix-raze-bench");
    return dir;
}

// Writes the side-file form: prefix, header at 12, records (by chunk) at 1036.
template <class Chunk> bool WriteRazeFile(const std::string& path, const B& header, int64_t bytes, Chunk chunk) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    McuJobList::WriteTarskPrefixHeader(f);
    const std::string head = header.Header();
    std::fseek(f, 12, SEEK_SET);
    std::fwrite(head.data(), 1, head.size(), f);
    std::fseek(f, 0, SEEK_END);
    int64_t written = 0;
    for (uint32_t n = 0; written < bytes; ++n) {
        B records;
        chunk(records, n);
        std::fwrite(records.Records().data(), 1, records.Records().size(), f);
        written += static_cast<int64_t>(records.Records().size());
    }
    return std::fclose(f) == 0;
}

const std::string& StandardFile() {
    static const std::string path = [] {
        const std::string p = Folder().File("standard.bin");
        B header;
        header.Flags(B::kOldClock | B::kIrqReturnsToTask).JobSize(12);
        WriteRazeFile(p, header, 500LL << 20, [](B& b, uint32_t n) {
            // 1024 frames of eight records each.
            for (uint32_t k = 0; k < 1024; ++k) {
                const uint32_t frame = n * 1024 + k + 1;
                b.Record(B::Task("IDLE"), 100, frame)
                    .Record(B::IrqEntry(0x12), 600, frame)
                    .Record(B::IrqExit(), 1100, frame)
                    .Record(B::Task("TSKA"), 1600, frame)
                    .Record(B::FunctionEntry("fa"), 2100, frame)
                    .Record(B::FunctionEntry("fb"), 2600, frame)
                    .Record(B::FunctionExit("fb"), 3100, frame)
                    .Record(B::FunctionExit("fa"), 3600, frame);
            }
        });
        return p;
    }();
    return path;
}

const std::string& TarskFile() {
    static const std::string path = [] {
        const std::string p = Folder().File("tarsk.bin");
        B header;
        header.Flags(B::kTarsk).JobSize(44);
        header.Item(B::kTarskContextIdItem, 4, 0).Item(B::kTarskCounterItem, 4, 4).Item(B::kTarskTimeStampItem, 4, 8);
        header.Item(259, 32);
        WriteRazeFile(p, header, 250LL << 20, [](B& b, uint32_t n) {
            uint32_t counter = (n * 4096u) & 0xFFFF;
            for (uint32_t k = 0; k < 1024; ++k) {
                const uint32_t frame = n * 1024 + k + 1;
                const std::vector<uint32_t> extra{k, n, 3, 4, 5, 6, 7, frame};
                const std::string ids[] = {B::Task("IDLE"), B::IrqEntry(0x12), B::IrqExit(), B::Task("TSKA")};
                for (const std::string& id : ids) {
                    counter = (counter + 1) & 0xFFFF;
                    b.TarskJob(id, counter, frame, extra);
                }
            }
        });
        return p;
    }();
    return path;
}

int64_t FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<int64_t>(in.tellg());
}

void ReadBench(benchmark::State& state, const std::string& path, uint32_t recordBytes) {
    const int64_t bytes = FileBytes(path);
    const int64_t records = (bytes - McuJobList::kTarskPrefixHeaderSize) / recordBytes;
    double peak = 0;
    bool reserveOk = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<McuJobList>();
        list->registerDBCallback(&FindStruct, &FindEnum);
        ResetPeakMemory();
        state.ResumeTiming();
        std::string error;
        if (!list->ReadFile(path, error) || !error.empty()) {
            state.SkipWithError(error.empty() ? "read failed" : error.c_str());
            return;
        }
        state.PauseTiming();
        peak = PeakMemoryMb();
        // The reservation is one entry per record of the file.
        reserveOk = reserveOk && static_cast<int64_t>(list->size()) <= records &&
                    static_cast<int64_t>(list->customJobs.size()) <= records &&
                    static_cast<int64_t>(list->extraInfos.size()) <= records;
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["peak_MB"] = peak;
    state.counters["reserve_ok"] = reserveOk ? 1 : 0;
}

void BM_RazeReadStandard500MB(benchmark::State& state) {
    ReadBench(state, StandardFile(), 12);
}
BENCHMARK(BM_RazeReadStandard500MB)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RazeReadTarsk8Values(benchmark::State& state) {
    ReadBench(state, TarskFile(), 7 + 44);
}
BENCHMARK(BM_RazeReadTarsk8Values)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
