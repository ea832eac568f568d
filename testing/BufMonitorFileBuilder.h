#pragma once
// Control-buffer monitor files as the target writes them (all numbers
// little-endian): a 32-byte header (pattern 0xE5CF2454, buffer type, version,
// header size, the positions of the level count, the level table and the
// records, 0xFFFFFFFF), the level count, one 8-byte entry per level (buffer
// size, used count) and 56-byte allocated-buffer records to the end.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MonitorBufferRecord {
    uint32_t startAddress = 0;
    std::string fileName; // at most 31 characters are stored
    uint32_t line = 0;
    uint32_t allocId = 0;
    uint32_t size = 0;
    uint32_t ticksAlloc = 0;
    uint32_t reserved = 0;
};

struct MonitorFileContent {
    uint32_t pattern = 0xE5CF2454u;
    uint32_t bufferType = 0x4354524Cu; // control buffers; 0x464C4332 FLC2
    uint32_t version = 1;
    uint32_t headerSize = 32;
    uint32_t reserved = 0xFFFFFFFFu;
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    std::vector<MonitorBufferRecord> records;
};

// The file's bytes: header, level count (at 32), level table, records.
std::vector<uint8_t> BuildMonitorFile(const MonitorFileContent& content);

// A small pool: three levels and two allocated buffers (one of them the
// query's own, in tst_mod_func.c).
MonitorFileContent SampleMonitorFileContent();
