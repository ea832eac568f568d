#include "BufMonitorFileBuilder.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<uint8_t>(v >> (8 * b)));
}

} // namespace

std::vector<uint8_t> BuildMonitorFile(const MonitorFileContent& c) {
    std::vector<uint8_t> out;
    const uint32_t levelCountAt = 32;
    const uint32_t tableAt = levelCountAt + 4;
    const uint32_t recordsAt = tableAt + 8 * static_cast<uint32_t>(c.levels.size());
    for (uint32_t v : {c.pattern, c.bufferType, c.version, c.headerSize, levelCountAt, tableAt, recordsAt, c.reserved})
        Put32(out, v);
    Put32(out, static_cast<uint32_t>(c.levels.size()));
    for (const auto& [size, used] : c.levels) {
        Put32(out, size);
        Put32(out, used);
    }
    for (const MonitorBufferRecord& r : c.records) {
        Put32(out, r.startAddress);
        std::string name = r.fileName.substr(0, 31);
        name.resize(32, '\0');
        out.insert(out.end(), name.begin(), name.end());
        for (uint32_t v : {r.line, r.allocId, r.size, r.ticksAlloc, r.reserved})
            Put32(out, v);
    }
    return out;
}

MonitorFileContent SampleMonitorFileContent() {
    MonitorFileContent c;
    c.levels = {{32, 1}, {64, 0}, {128, 1}};
    c.records = {{0x20001000, "tst_mod_func.c", 0x120, 7, 32, 0x5000, 0},
                 {0x20002000, "rrc_main.c", 0x44, 9, 128, 0x5100, 0}};
    return c;
}
