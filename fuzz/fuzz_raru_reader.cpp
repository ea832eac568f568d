// Traceloom's software-trace reader on hostile files: byte 0 bit 0 turns on
// the target's new time scale (version-639 units of 32 ticks); the rest is
// the bin file, read through a memory stream after a few symbols, then walked
// by the capture's record parser. Nothing may crash or hang; the jobs must
// stay contiguous and their names listed.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSeeds.h"
#include "RARUJobList.h"
#include "RaruFileBuilder.h"

namespace {
using fuzz_seeds::Check;

void Seeds(const fuzz_seeds::Writer& write) {
    RaruFileBuilder v639;
    v639.SamplingPeriod(5).StartTimes(7, 0);
    v639.Sample(20, 0, "TSK1", 0x1000).Sample(60, 3, "TSK2", 0x2000).Sample(100, 3, "IDLE", 0);
    write("v639", std::string(1, '\0') + v639.Version639());
    RaruFileBuilder v640;
    v640.SamplingPeriod(1).StartTimes(10, 0).Fields({11, 1, 0});
    v640.Lost(12).Record(1000, "TSK1", 0x1000).Record(2000, "TSK2", 0x2004).Lost(24).Record(9000, "IDLE", 0);
    write("v640", std::string(1, '\1') + v640.Version640());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    RARUJobList list;
    list.SetNewTimeScale(data[0] & 1);
    list.functionByAddress = {{0x1000, "fa"}, {0x2000, "fb"}};
    list.functionSize = {{"fa", 0x10}};
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FILE* f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (f) {
        list.ReadBinStream(f);
        std::fclose(f);
    }
    int64_t next = list.empty() ? 0 : list.front().start;
    for (const RARUJob& job : list) {
        Check(job.start == next);
        next += job.executionUnit;
        Check(list.taskNames.count(job.taskName) == 1);
        Check(list.taskFunctions.count({job.taskName, list.FunctionNameOf(job)}) == 1);
    }
    int index = 0;
    list.Search(list.totalUnits / 2, index);
    Check(list.empty() || (index >= 0 && static_cast<size_t>(index) < list.size()));
    int consumed = 0, elapsed = 0, last = 0, previous = 0, firstTick = 0;
    bool first = true;
    RARUJobList::ParseBinFile(bytes.data(), static_cast<int>(bytes.size()), consumed, elapsed, first, last,
                              previous, firstTick);
    Check(consumed >= 0 && static_cast<size_t>(consumed) <= bytes.size());
    return 0;
}
