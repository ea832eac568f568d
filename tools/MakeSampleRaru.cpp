// lumbrix_make_sample_raru TRACE.bin IMAGE.elf: a sample software trace as
// the main program writes it while logging (version 640) and a small 32-bit
// ARM ELF image whose symbol table names the functions the samples ran in,
// for Tools > "Display Software Tracer...".
#include <libelf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RaruFileBuilder.h"
#include "SampleElfImage.h"
#include "TempDir.h"

namespace {
struct Function {
    const char* name;
    uint32_t address; // Thumb code: the lowest bit set
    uint32_t size;
};

const Function kFunctions[] = {
    {"L1_FrameHandler", 0x00100001, 0x400},     {"L1_MeasureServingCell", 0x00100401, 0x300},
    {"RRC_ProcessMessage", 0x00200001, 0x800},  {"RRC_CellReselection", 0x00200801, 0x600},
    {"MM_LocationUpdate", 0x00300001, 0x500},   {"NAS_SendAttachRequest", 0x00400001, 0x300},
    {"DSP_EqualizeBurst", 0x00500001, 0x900},   {"SIM_ReadRecord", 0x00600001, 0x200},
};

// The ELF image: .text (no bytes) with the function symbols.
bool WriteElf(const std::string& path) {
    std::vector<SampleElfSymbol> symbols;
    for (const Function& f : kFunctions)
        symbols.push_back({f.name, f.address, f.size, STT_FUNC, 0});
    return WriteSampleElf(path, {{".text", SHT_NOBITS, SHF_ALLOC | SHF_EXECINSTR, 0x00100000, {}, 0x00600000}},
                          symbols);
}

// Ten frames' worth of samples a period of 1 (4615 counts a frame, 1000 a
// unit): the layer-1 task every frame, protocol tasks in between, idle time.
std::string SampleTrace() {
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(1200, 0).TimeScale(4615000);
    struct Run {
        const char* task;
        int function; // index into kFunctions, -1 for idle
        int units;
    } const pattern[] = {
        {"L1", 0, 3}, {"L1", 1, 2}, {"IDLE", -1, 4}, {"RRC", 2, 6}, {"RRC", 3, 3}, {"L1", 0, 2},
        {"MM", 4, 5}, {"DSP", 6, 4}, {"IDLE", -1, 6}, {"NAS", 5, 3}, {"SIM", 7, 2}, {"L1", 1, 3},
        {"IDLE", -1, 5},
    };
    uint32_t time = 1000;
    for (int round = 0; round < 24; ++round) {
        for (const Run& run : pattern) {
            const uint32_t address = run.function < 0 ? 0 : (kFunctions[run.function].address & ~1u) + 0x10;
            for (int i = 0; i < run.units + (round % 3 == 1 && run.function == 2 ? 4 : 0); ++i) {
                b.Record(time, run.task, address);
                time += 1000;
            }
        }
        if (round == 11)
            b.Lost(96);
    }
    return b.Version640();
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumbrix_make_sample_raru TRACE.bin IMAGE.elf\n");
        return 2;
    }
    if (!WriteWholeFile(argv[1], SampleTrace())) {
        std::fprintf(stderr, "lumbrix_make_sample_raru: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteElf(argv[2])) {
        std::fprintf(stderr, "lumbrix_make_sample_raru: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
