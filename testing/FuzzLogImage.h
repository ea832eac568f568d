#pragma once
// The log image the record-store fuzzers read: a 16-byte database block
// ('D' bytes), an index map of four slots (8 bytes each from log version 4.0,
// 4 before; 32 bytes reserved either way) whose given slots point at the
// tail, then the tail (the fuzzer's bytes); and the read-back every record
// store fuzzer does. Header-only.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ByteStream.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"

inline constexpr int64_t kFuzzLogDatabaseBlock = 16;
inline constexpr int64_t kFuzzLogHead = kFuzzLogDatabaseBlock + 32;

// The log a fuzzer's mode byte asks for: bit 0 clear a 4.0 log, set a 3.11
// log; bit 1 raw frames. True for the 4.0 log.
inline bool FuzzApplyLogMode(uint8_t mode) {
    const bool v4 = (mode & 1) == 0;
    SetLogFormatVersion(v4 ? 4 : 3, v4 ? 0 : 11);
    SetRawFrameLogFlag((mode & 2) != 0);
    return v4;
}

inline std::vector<uint8_t> FuzzLogImage(const uint8_t* tail, size_t size, bool v4,
                                         std::initializer_list<int> slots) {
    std::vector<uint8_t> file(static_cast<size_t>(kFuzzLogHead) + size, 0);
    std::memset(file.data(), 'D', kFuzzLogDatabaseBlock);
    const int width = v4 ? 8 : 4;
    for (int slot : slots) {
        uint8_t* p = file.data() + kFuzzLogDatabaseBlock + slot * width;
        if (v4)
            StoreLe64(p, static_cast<uint64_t>(kFuzzLogHead));
        else
            StoreLe32(p, static_cast<uint32_t>(kFuzzLogHead));
    }
    if (size)
        std::memcpy(file.data() + kFuzzLogHead, tail, size);
    return file;
}

// Reads up to 2,000 records of a store back (alternating the view and replay
// work areas) and searches the texts of the first 16.
template <class Record, class Db> void FuzzReadAll(Db& db) {
    constexpr int64_t kMaxReads = 2000;
    Record out;
    const int64_t n = db.GetCount();
    for (int64_t i = 0; i < n && i < kMaxReads; ++i)
        db.GetRecord(i, out, (i & 1) != 0);
    bool flags[Db::kColumnFlagCount];
    for (bool& flag : flags)
        flag = true;
    for (int64_t i = 0; i < n && i < 16; ++i)
        db.MatchRecordText("a", i, false, flags, "");
}
