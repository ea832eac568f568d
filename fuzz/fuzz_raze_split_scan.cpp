// The split of a large RAZE file into units, over hostile records: the first
// byte chooses the record kind (frame numbers in the records, frame numbers
// from the counters, Tarsk jobs), the next the record size and the unit and
// chunk sizes; the rest is the raw data. The scan must end, leave the file at
// the data's start and list units in order within the data; the walk back
// from a checkpoint must end (the sanitizers watch its reads), and a unit
// chosen must lie within the data.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "McuSplitScan.h"
#include "RazeFileBuilder.h"

namespace {
using fuzz_seeds::Check;
using B = RazeFileBuilder;

// The choice bytes the fuzzer varies ahead of the records.
constexpr size_t kChoiceBytes = 4;

HeaderInfo HeaderFor(const uint8_t* choice) {
    HeaderInfo info;
    switch (choice[0] % 3) {
    case 0: // frame numbers in the records
        info.oldClock = true;
        break;
    case 1: // frame numbers from the counters
        info.oldClock = true;
        info.hasFrameNo = false;
        info.timeStampRatio = 1 + choice[0] / 3;
        info.firstFrameNo = 10;
        break;
    default: // Tarsk jobs
        info.tarsk = true;
        info.packetsPerJob = 1 + (choice[0] >> 6);
        info.hasTimeStamp = true;
        info.timeStampOffset = 8;
        break;
    }
    info.jobSize = choice[1] % 40;
    return info;
}

std::string Seed(uint8_t kind, uint8_t jobSize, const std::string& records) {
    return std::string{static_cast<char>(kind), static_cast<char>(jobSize), 2, 1} + records;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        B frames;
        frames.Flags(B::kOldClock).JobSize(12);
        for (uint32_t k = 0; k < 10; ++k)
            frames.Record(B::Task("A"), 10 * k, 100 + k);
        write("frame_numbers", Seed(0, 12, frames.Records()));
        B counters;
        counters.Flags(B::kOldClock | B::kNoFrameNo).JobSize(8);
        for (uint32_t k = 0; k < 8; ++k)
            counters.Record(B::Task("A"), 50 + 100 * k, 0);
        write("counters", Seed(1 + 3 * 33, 8, counters.Records())); // counters, ratio 34
        B tarsk;
        for (uint32_t k = 0; k < 7; ++k)
            tarsk.TarskJob(B::Task("A"), 10 * k, 500 + k);
        write("tarsk_jobs", Seed(2, 12, tarsk.Records()));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kChoiceBytes || size > (1u << 20))
        return 0;
    const HeaderInfo info = HeaderFor(data);
    const int64_t unitBytes = 1 + static_cast<int64_t>(data[2]) * 16;
    const int64_t chunkBytes = 8 + static_cast<int64_t>(data[3]) * 4;
    std::string records(reinterpret_cast<const char*>(data + kChoiceBytes), size - kChoiceBytes);
    // A few bytes ahead of the data: a data start other than 0.
    const int64_t dataStart = 3;
    records.insert(0, static_cast<size_t>(dataStart), '\0');
    const int64_t dataEnd = static_cast<int64_t>(records.size());
    FILE* file = fmemopen(records.data(), records.size(), "rb");
    if (!file)
        return 0;
    Check(fseeko(file, dataStart, SEEK_SET) == 0);
    std::string error;
    const std::vector<SplitUnitInfo> units =
        McuSplitScan(file, info, dataStart, dataEnd, unitBytes, error, chunkBytes);
    Check(ftello(file) == dataStart);
    int64_t previousEnd = dataStart;
    for (const SplitUnitInfo& unit : units) {
        Check(unit.start >= previousEnd && unit.start <= unit.end && unit.end <= dataEnd);
        previousEnd = unit.end;
        McuSplitUnitText(unit);
    }
    // The walk back from a checkpoint at the data's end.
    HeaderInfo walked = info;
    Check(fseeko(file, dataEnd, SEEK_SET) == 0);
    McuSplitWalkBack(file, walked, dataEnd, chunkBytes);
    // The dialog's choice of any unit stays within the data.
    int64_t start = 0, end = 0;
    HeaderInfo chosen = info;
    McuSplitChoose(false, units.empty() ? 0 : static_cast<int>(data[2] % units.size()), units, chosen, start, end);
    Check(units.empty() || (start >= dataStart && start <= end && end <= dataEnd));
    std::fclose(file);
    return 0;
}
