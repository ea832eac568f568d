/*
 * Lays out a monitor file in memory, fixing the positions that go into the header before the parts
 * they point to are appended, and supplies a small sample as input.
 */
#include "BufMonitorFileBuilder.h"

#include "ByteStream.h"

std::vector<uint8_t> BuildMonitorFile(const MonitorFileContent& c) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    const uint32_t levelCountAt = 32;
    const uint32_t tableAt = levelCountAt + 4;
    // Each level entry takes 8 bytes, so three levels put the records at 36 + 24 = 60.
    const uint32_t recordsAt = tableAt + 8 * static_cast<uint32_t>(c.levels.size());
    for (uint32_t v : {c.pattern, c.bufferType, c.version, c.headerSize, levelCountAt, tableAt, recordsAt, c.reserved})
        w.U32(v);
    w.U32(static_cast<uint32_t>(c.levels.size()));
    for (const auto& [size, used] : c.levels) {
        w.U32(size);
        w.U32(used);
    }
    for (const MonitorBufferRecord& r : c.records) {
        w.U32(r.startAddress);
        // Cutting at 31 leaves at least one NUL in the 32-byte field.
        std::string name = r.fileName.substr(0, 31);
        name.resize(32, '\0');
        w.Bytes(name);
        for (uint32_t v : {r.line, r.allocId, r.size, r.ticksAlloc, r.reserved})
            w.U32(v);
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
