// The ".slam" marker-file reader on hostile files: whatever the count says,
// only the pairs the bytes hold are read, and a file read from disk gives
// the markers of the bytes read in memory. Nothing may crash; writing the
// markers back and reading them again gives the same markers.
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"
#include "McuMarkerFile.h"

namespace {
using fuzz_seeds::Check;

std::string SlamSeed(int32_t count, std::initializer_list<std::pair<int32_t, uint64_t>> pairs) {
    McuMarkerList markers;
    for (const auto& [number, time] : pairs)
        markers.markers.emplace(number, time);
    const std::vector<uint8_t> bytes = EncodeMarkerFile(markers);
    std::string out(bytes.begin(), bytes.end());
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(count) >> (8 * i));
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("three_markers", SlamSeed(3, {{0, 100}, {2, 0x0102030405060708ull}, {5, 7}}));
        write("empty_count", SlamSeed(0, {}));
        write("negative_count", SlamSeed(-1, {{4, 9}}));
        write("count_past_the_end", SlamSeed(1000, {{4, 9}, {60, 2}}));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    McuMarkerList markers;
    markers.markers = {{1, 1}};
    DecodeMarkerFile(data, size, markers);
    const size_t pairs = size >= 4 ? (size - 4) / 12 : 0;
    Check(markers.markers.size() <= pairs);
    McuMarkerList again;
    const std::vector<uint8_t> bytes = EncodeMarkerFile(markers);
    Check(bytes.size() == 4 + 12 * markers.markers.size());
    DecodeMarkerFile(bytes.data(), bytes.size(), again);
    Check(again.markers == markers.markers);
    // The same through a file.
    const std::string path = fuzz_seeds::ScratchFile("markers.slam", data, size);
    McuMarkerList fromFile;
    Check(ReadMarkerFile(path, fromFile));
    Check(fromFile.markers == markers.markers);
    return 0;
}
