// Writes a sample RAZE load-analysis log (a "RAZE_BIN" file with the old
// clock): a few tasks switching with the idle task, interrupts that return
// to the interrupted task, a hardware job and two extra-information values
// (CPU load and memory in use). The main program opens it through Tools >
// "Display Load Analysis..." with the sample target database, whose
// "Lumbrix_RAZE_Clock" enumeration gives the clock.
//
//   lumbrix_make_sample_raze OUT.bin [RECORDS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RazeFileBuilder.h"
#include "TempDir.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.bin [RECORDS]\n", argv[0]);
        return 2;
    }
    const long records = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 400;
    if (records <= 0 || records > 1000000) {
        std::fprintf(stderr, "%s: RECORDS must be 1 to 1000000\n", argv[0]);
        return 2;
    }
    using B = RazeFileBuilder;
    B b;
    b.Flags(B::kOldClock | B::kIrqReturnsToTask).JobSize(12).Item(259, 8).InitNames(259, {"cpu", "mem"});
    const char* tasks[] = {"L1", "RRC", "MAC", "NAS", "RLC", "SIM"};
    const uint16_t irqs[] = {0x03, 0x12, 0x2F};
    // A small deterministic generator: the same file on every run.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    uint32_t counter = 10;
    uint32_t frame = 1;
    uint32_t cpu = 40;
    uint32_t memory = 300;
    for (long i = 0; i < records; ++i) {
        std::string id;
        const uint32_t pick = next(20);
        if (pick < 6)
            id = B::Task("IDLE");
        else if (pick < 15)
            id = B::Task(tasks[next(6)]);
        else if (pick < 17)
            id = B::IrqEntry(irqs[next(3)]);
        else if (pick < 18)
            id = B::HwStart("DMA");
        else if (pick < 19)
            id = B::HwEnd("DMA");
        else
            id = B::IrqExit();
        cpu = (cpu + 100 + next(21) - 10) % 100;
        memory = 200 + (memory + next(41)) % 200;
        b.Record(id, counter & 0xFFFF, frame, {cpu, memory});
        counter += 3 + next(25);
        if (counter / 100 != (counter - 1) / 100)
            ++frame;
    }
    if (!WriteWholeFile(argv[1], b.Version1())) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
