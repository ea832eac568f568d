/*
 * Builds small memory-dump containers, system-memory contents and compiled objects for the tests.
 * EntryContainer and BlockContainer lay out their fields by hand with ByteWriter, while
 * Version4Container and Version1Container drive the program's writers on a temporary file and read
 * it back through FixtureFileBytes. Names pass through DumpContainer::TransformName before they
 * are stored, so the hand-built layouts measure the stored name and not the plain one. The
 * generated patterns and noise depend on their arguments alone, so a test can build the same bytes
 * again to compare.
 */
#include "SymharvestFixtures.h"

#include <cstdio>

#include <zlib.h>

#include "ByteStream.h"
#include "DumpContainer.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {
// Takes over f and closes it. The length is the current position, so the writer must have stopped
// at the end of what it wrote. A short read gives an empty string.
std::string FixtureFileBytes(FILE* f) {
    std::string out(size_t(ftello(f)), '\0');
    // A stream that was just written must be repositioned before it may be read.
    std::rewind(f);
    if (std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    std::fclose(f);
    return out;
}

std::string FixtureCompress(const std::string& bytes) {
    // compressBound gives the worst case for the output; compress2 then lowers size to the bytes
    // really used, and the resize below trims the rest.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), 5);
    out.resize(size);
    return out;
}

uint32_t FixtureAdler(const std::string& bytes) {
    return DumpContainer::Checksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string FixtureBytes(const ByteWriter& w) {
    return std::string(reinterpret_cast<const char*>(w.Buffer().data()), w.Buffer().size());
}
} // namespace

std::string PatternBytes(size_t n, uint8_t seed) {
    std::string out(n, '\0');
    // The term i >> 8 makes neighbouring 256-byte pages differ, so a misplaced page shows up in a
    // comparison. With seed 3, byte 0 is 3, byte 1 is 10, and byte 256 is 4 (1796 modulo 256).
    for (size_t i = 0; i < n; ++i)
        out[i] = char(uint8_t(seed + i * 7 + (i >> 8)));
    return out;
}

std::string EntryContainer(const std::string& magic, const std::vector<FixtureEntry>& entries) {
    ByteWriter w;
    w.Bytes(magic.data(), magic.size());
    // Only this magic is followed by a version number; with the others the first entry starts
    // right behind the magic.
    if (magic == "EDBGINFO")
        w.U32(2);
    for (const FixtureEntry& entry : entries) {
        const std::string stored = DumpContainer::TransformName(entry.name);
        w.U32(DumpContainer::TransformNameLength(uint32_t(stored.size())));
        w.Bytes(stored.data(), stored.size());
        // Only the first block is stored; at() throws for an entry without blocks, which also
        // guards the index on the next line.
        w.U32(uint32_t(entry.blocks.at(0).size()));
        w.Bytes(entry.blocks[0].data(), entry.blocks[0].size());
    }
    return FixtureBytes(w);
}

std::string BlockContainer(const std::vector<FixtureEntry>& entries, bool zeroBlock) {
    // The data area first, at its final place: magic, version, "TABE",
    // 24 header bytes, then the compressed table.
    ByteWriter table, data;
    std::vector<std::string> compressed;
    std::vector<uint64_t> positions;
    std::vector<std::string> headers;
    for (const FixtureEntry& entry : entries) {
        ByteWriter header;
        const std::string stored = DumpContainer::TransformName(entry.name);
        header.U32(DumpContainer::TransformNameLength(uint32_t(stored.size())));
        header.Bytes(stored.data(), stored.size());
        // The count includes the extra zero block, as recordSize below does; both must change
        // together or the positions are patched into the wrong bytes.
        header.U32(uint32_t(entry.blocks.size() + (zeroBlock ? 1 : 0)));
        std::string streams;
        for (const std::string& block : entry.blocks) {
            const std::string z = FixtureCompress(block);
            header.U32(uint32_t(block.size()));
            header.U32(uint32_t(z.size()));
            header.U32(FixtureAdler(block));
            streams += z;
        }
        // The zero block adds a descriptor but no bytes to streams.
        if (zeroBlock) {
            header.U32(0);
            header.U32(0);
            header.U32(0x12345678);
        }
        // The data area repeats the header in front of the streams, and the table holds the same
        // header followed by a position.
        headers.push_back(FixtureBytes(header) + streams);
        table.Bytes(header.Buffer().data(), header.Buffer().size());
        table.U64(0); // the position, patched below
    }
    std::string plainTable = FixtureBytes(table);
    // The positions depend on the compressed table's size, which depends on
    // the positions: a fixed room for the table settles it.
    const size_t room = compressBound(uLong(plainTable.size())) + 64;
    // Patching the positions changes the table's contents but not its length, so the room computed
    // from that length still holds the compressed result.
    const uint64_t dataStart = 8 + 4 + 4 + 24 + room;
    uint64_t at = dataStart;
    size_t offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t headerSize = headers[i].size(); // header and streams
        const std::string stored = DumpContainer::TransformName(entries[i].name);
        // Name length, name, block count and 12 bytes per block. A stored name of 7 bytes with two
        // blocks gives 4 + 7 + 4 + 24 = 39, so the position fills bytes 39 to 46 and the next
        // record starts at 47.
        const size_t recordSize = 4 + stored.size() + 4 + 12 * (entries[i].blocks.size() + (zeroBlock ? 1 : 0));
        // The position goes in with its lowest byte first.
        for (int b = 0; b < 8; ++b)
            plainTable[offset + recordSize + size_t(b)] = char(uint8_t(at >> (8 * b)));
        offset += recordSize + 8;
        at += headerSize;
    }
    const std::string z = FixtureCompress(plainTable);
    ByteWriter w;
    w.Bytes("EDBGINFO", 8);
    w.U32(1);
    w.Bytes("TABE", 4);
    w.U32(uint32_t(entries.size()));
    w.U32(uint32_t(plainTable.size()));
    w.U32(uint32_t(z.size()));
    w.U32(FixtureAdler(plainTable));
    w.U64(dataStart);
    w.Bytes(z.data(), z.size());
    std::string out = FixtureBytes(w);
    // Zero bytes fill the unused room, so that the first header lands exactly at dataStart.
    out.resize(size_t(dataStart), '\0');
    for (const std::string& h : headers)
        out += h;
    return out;
}

std::string Version4Container(const std::vector<FixtureRegion>& regions, int trailerCode) {
    std::vector<CMemoryTypeInfo> types;
    for (const FixtureRegion& region : regions) {
        // Only neighbouring regions of one type share a type entry, numbered from 1: "sys_mem",
        // "sys_mem", "raze" give type 1 with two blocks and type 2 with one. Keep the regions of a
        // type together.
        if (types.empty() || types.back().name != region.type)
            types.emplace_back(region.type, uint32_t(types.size() + 1));
        types.back().AddBlock(region.address, uint32_t(region.content.size()));
    }
    FILE* f = std::tmpfile();
    DumpContainerWriter writer;
    std::string error;
    writer.Open(f, BuildDumpTable(types), error);
    // The entries follow the order of the blocks in the table, which was built from the same list.
    for (const FixtureRegion& region : regions) {
        writer.BeginEntry(error);
        writer.Append(reinterpret_cast<const uint8_t*>(region.content.data()), region.content.size(), error);
        writer.EndEntry(error);
    }
    writer.Finish(trailerCode, error);
    return FixtureFileBytes(f);
}

std::string Version1Container(const LegacyFixture& fixture, int trailerCode) {
    FILE* f = std::tmpfile();
    LegacyDumpWriter w(f);
    auto bytes = [&](const std::string& s) { w.Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    w.Magic();
    // The sizes are passed external first, but the internal contents are written first; the
    // external ones follow the second pair of sizes.
    w.FirstSizes(uint32_t(fixture.externalRam.size()), uint32_t(fixture.internalRam.size()));
    bytes(fixture.internalRam);
    w.SecondSizes(uint32_t(fixture.externalRam.size()), uint32_t(fixture.internalRam.size()));
    bytes(fixture.externalRam);
    w.RegisterCount(uint32_t(fixture.registers.size()));
    for (const std::string& r : fixture.registers) {
        w.RegisterSize(uint32_t(r.size()));
        bytes(r);
    }
    for (const FixtureEntry& section : fixture.sections) {
        w.BeginSection(section.name);
        bytes(section.blocks.at(0));
        w.EndSection();
    }
    // A negative code, the default, leaves the trailer out altogether.
    if (trailerCode >= 0)
        w.Trailer(trailerCode);
    return FixtureFileBytes(f);
}

namespace {
void FixtureReplaceAll(std::string& bytes, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement is not scanned again.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}
} // namespace

bool HaveCompiler() { return RunCommand("/usr/bin/gcc", {"--version"}, "/").exitCode == 0; }

std::string CompileElfObject(const std::string& folder, const std::string& name, const std::string& source,
                             bool wide, std::string& error) {
    const std::string c = folder + "/" + name + ".c", o = folder + "/" + name + ".o";
    if (!WriteWholeFile(c, "const char pad_first[] = \"pad\";\n" + source))
        return {};
    // Keeping the top-level order is what leaves pad_first in front of the caller's strings.
    std::vector<std::string> args = {"-c", "-O0", "-fno-toplevel-reorder", "-fno-common", "-o", o, c};
    if (!wide)
        args.insert(args.begin(), "-m32");
    const ProgramRun run = RunCommand("/usr/bin/gcc", args, folder);
    if (run.exitCode != 0) {
        error = run.err;
        return {};
    }
    std::string bytes = ReadWholeFile(o);
    // Each replacement is as long as the text it replaces (9 and 10 bytes), so the offsets and
    // sizes inside the object file stay valid.
    FixtureReplaceAll(bytes, "Qrelease_", "@release_");
    FixtureReplaceAll(bytes, "strQbuild_", "str@build_");
    return WriteWholeFile(o, bytes) ? o : std::string();
}

// The values go between the quotes unescaped, so they must hold no quote, backslash or line break.
std::string VersionStringsSource(const std::string& branch, const std::string& version, const std::string& flavor,
                                 const std::string& time) {
    std::string source = "const char build_branch_str[] = \"" + branch + "\";\n";
    source += "const char verno_str[] = \"" + version + "\";\n";
    source += "const char build_flavor_str[] = \"" + flavor + "\";\n";
    source += "const char build_date_time_str[] = \"" + time + "\";\n";
    return source;
}

// The marker starts at offset 5000 and the text at 5010. The zero byte ends the text before the
// pattern behind it begins.
std::string SysMemWithLoadInfo(const std::string& text) {
    std::string bytes = PatternBytes(5000, 3);
    bytes += "[LoadInfo]";
    bytes += text;
    bytes += std::string(1, '\0');
    bytes += PatternBytes(300, 4);
    return bytes;
}

std::string NoiseBytes(size_t n, uint32_t seed) {
    std::string out(n, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        // The arithmetic wraps at 32 bits. Seed 0 starts from state 1, whose first step gives
        // 1015568748 and so the byte 60.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        out[i] = char(state >> 24);
    }
    return out;
}
