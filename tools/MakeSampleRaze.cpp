// Writes a sample RAZE load-analysis log (a "RAZE_BIN" file with the old
// clock): a few tasks switching with the idle task, interrupts that return
// to the interrupted task, a hardware job, two extra-information values
// (CPU load and memory in use), function calls of three tasks (some nested,
// many interrupted by other tasks and resumed when their task runs again) and
// source marks. The main program opens it through Tools >
// "Display Load Analysis..." with the sample target database, whose
// "Lumbrix_RAZE_Clock" enumeration gives the clock.
//
//   lumbrix_make_sample_raze OUT.bin [RECORDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RazeFileBuilder.h"
#include "TempDir.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.bin [RECORDS]\n", argv[0]);
        return 2;
    }
    const long records = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 400;
    if (records <= 0 || records > 10000000) {
        std::fprintf(stderr, "%s: RECORDS must be 1 to 10000000\n", argv[0]);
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
    // The calls and marks come from a generator of their own, so the task
    // sequence is the same with or without them.
    uint32_t callSeed = 777;
    auto callNext = [&callSeed](uint32_t n) {
        callSeed = callSeed * 1103515245u + 12345u;
        return (callSeed >> 16) % n;
    };
    const char* functions[] = {"l1_decode", "rrc_measure", "mac_schedule"};
    std::vector<std::string> openCalls[6];
    for (long i = 0; i < records; ++i) {
        std::string id;
        int task = -1;
        const uint32_t pick = next(20);
        if (pick < 6) {
            id = B::Task("IDLE");
        } else if (pick < 15) {
            task = static_cast<int>(next(6));
            id = B::Task(tasks[task]);
        } else if (pick < 17) {
            id = B::IrqEntry(irqs[next(3)]);
        } else if (pick < 18) {
            id = B::HwStart("DMA");
        } else if (pick < 19) {
            id = B::HwEnd("DMA");
        } else {
            id = B::IrqExit();
        }
        cpu = (cpu + 100 + next(21) - 10) % 100;
        memory = 200 + (memory + next(41)) % 200;
        b.Record(id, counter & 0xFFFF, frame, {cpu, memory});
        const uint32_t recordAt = counter;
        const uint32_t recordFrame = frame;
        counter += 3 + next(25);
        if (counter / 100 != (counter - 1) / 100)
            ++frame;
        // The first three tasks call functions: a call left open when the
        // task is switched out ends when the task runs again.
        if (task >= 0 && task < 3) {
            std::vector<std::string>& open = openCalls[task];
            const uint32_t at = (recordAt + 1) & 0xFFFF;
            if (!open.empty() && callNext(2) == 0) {
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    b.Record(B::FunctionExit(*it), at, recordFrame, {cpu, memory});
                open.clear();
            } else if (open.empty() && callNext(3) != 0) {
                open.push_back(functions[task]);
                b.Record(B::FunctionEntry(open.back()), at, recordFrame, {cpu, memory});
                if (callNext(3) == 0) {
                    open.push_back("crc_check");
                    b.Record(B::FunctionEntry(open.back()), (recordAt + 2) & 0xFFFF, recordFrame, {cpu, memory});
                }
            }
        }
        if (callNext(12) == 0)
            b.Record(B::SourceMark(callNext(2) ? "sync" : "checkpoint"), (recordAt + 2) & 0xFFFF, recordFrame, {cpu, memory});
    }
    if (!WriteWholeFile(argv[1], b.Version1())) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
