// lumbrix_make_sample_l2g FILE [RECORDS]: writes a layer-2 coprocessor log
// (".l2g") as the dump replay lays it out, for trying the coprocessor
// window: PDU frames of 5 to 40 bytes on three channels, a target time
// stamp every 50 records, an error record every 500, the local time
// advancing with the time stamps.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "L2gFileBuilder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RECORDS]\n", argv[0]);
        return 2;
    }
    const long records = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
    if (records <= 0 || records > 10'000'000) {
        std::fprintf(stderr, "%s: RECORDS lies from 1 to 10000000\n", argv[0]);
        return 2;
    }
    // 2026-12-18 09:00 as FILETIME (100 ns units since 1601).
    constexpr uint64_t kStart = 134'421'084'000'000'000ull;
    L2gFileBuilder file;
    uint32_t time = 1000;
    for (long i = 0; i < records; ++i) {
        const uint8_t channel = static_cast<uint8_t>(i % 3);
        if (i % 50 == 0) {
            time += 7;
            file.Record(channel, L2gFileBuilder::TimeStamp(time));
            file.TargetTime(static_cast<int32_t>(i), time);
            file.LocalTime(static_cast<int32_t>(i), kStart + static_cast<uint64_t>(time) * 46'150);
        } else if (i % 500 == 499) {
            file.Record(channel, L2gFileBuilder::Error(0xE2, static_cast<uint32_t>(i)));
        } else {
            std::vector<uint8_t> payload(static_cast<size_t>(5 + i % 36));
            for (size_t b = 0; b < payload.size(); ++b)
                payload[b] = static_cast<uint8_t>(i * 7 + b);
            file.Record(channel, L2gFileBuilder::Frame(static_cast<uint8_t>(1 + i % 12), payload));
        }
    }
    if (!file.Write(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s: %ld records\n", argv[1], records);
    return 0;
}
