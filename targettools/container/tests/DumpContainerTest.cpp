/*
 * Checks the dump container's writers and reader against each other and against bytes assembled by
 * hand. The helpers produce patterned content, drive a version-4 writer over a temporary file and
 * return what was written as a byte vector. The tests compare that vector with an independently
 * built layout, or pass it to ReadDumpContainer and then each listed item to ExtractDumpItem,
 * expecting the original content back. The remaining cases cover the reversible transformations,
 * trailers, planned entries, stopped dumps, and truncated or altered input.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DumpContainer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Content that depends on position, so lost, repeated or swapped chunks show up. The values wrap
// modulo 256; the i >> 5 term keeps the pattern from repeating every 256 bytes: byte 0 is seed,
// byte 256 is seed + 8.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 5));
    return b;
}

// Takes the current file position as the length, so the writer must have left the file at its end;
// after seeking back to fill in sizes it has to return there, or the result would be cut short.
// The flush comes first so that buffered output is in the file before it is read back.
Bytes FileBytes(FILE* f) {
    fflush(f);
    const long end = std::ftell(f);
    Bytes b(size_t(end > 0 ? end : 0));
    std::rewind(f);
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    return b;
}

// Shifts the bytes out low end first, so the expected data is little-endian on any host: 0x40
// becomes 40 00 00 00.
void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(Bytes& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
void Put(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// The reference stream for comparisons. Its level 5 has to match kCompressLevel, or the
// byte-for-byte tests fail. n goes in as the capacity, which compressBound makes sufficient, and
// comes back as the real length.
Bytes Compress(const Bytes& in) {
    uLongf n = compressBound(uLong(in.size()));
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, in.data(), uLong(in.size()), 5), Z_OK);
    out.resize(n);
    return out;
}

// Closing a tmpfile also removes it, so the bytes must be fetched with FileBytes before this goes
// out of scope.
struct TmpFile {
    FILE* f = std::tmpfile();
    ~TmpFile() { std::fclose(f); }
};

// A container of the given types with every planned entry written, or the
// first `complete` of them and then the error code.
Bytes WriteV4(const std::vector<CMemoryTypeInfo>& types, const std::vector<Bytes>& contents, size_t complete,
              int code) {
    // contents must follow the order of the planned entries, since contents[i] is written into the
    // i-th one. Each needs exactly the planned size, because EndEntry succeeds only when the
    // appended bytes match it.
    TmpFile file;
    DumpContainerWriter writer;
    std::string error;
    EXPECT_TRUE(writer.Open(file.f, BuildDumpTable(types), error)) << error;
    for (size_t i = 0; i < complete; ++i) {
        EXPECT_TRUE(writer.BeginEntry(error)) << error;
        // In chunks of odd sizes, as the reads deliver them.
        const Bytes& c = contents[i];
        // A content of 0x900 (2304) bytes arrives as 777, 777 and 750; the min keeps the last
        // chunk inside the vector.
        for (size_t at = 0; at < c.size(); at += 777)
            EXPECT_TRUE(writer.Append(c.data() + at, std::min<size_t>(777, c.size() - at), error));
        EXPECT_TRUE(writer.EndEntry(error)) << error;
    }
    // Half of the content is appended and EndEntry is not called, so Finish meets an active entry
    // that it must leave out of the table.
    if (complete < contents.size() && code >= 0) {
        // The next entry was begun, then the dump stopped.
        EXPECT_TRUE(writer.BeginEntry(error));
        writer.Append(contents[complete].data(), contents[complete].size() / 2, error);
    }
    // An unchanged code also shows that the table was written, since a failure there would turn
    // the result into 4.
    EXPECT_EQ(writer.Finish(code, error), code);
    return FileBytes(file.f);
}

} // namespace

TEST(DumpContainerFormat, TransformationsAreReversibleAndHideTheName) {
    // The names include a single character and one of 300, whose length does not fit in one byte.
    for (const std::string& name :
         std::vector<std::string>{"sys_mem_0x00000000.bin", "sla_mem.bin", "a", std::string(300, 'z')}) {
        const std::string stored = DumpContainer::TransformName(name);
        EXPECT_EQ(stored.size(), name.size());
        EXPECT_NE(stored, name);
        EXPECT_EQ(DumpContainer::RestoreName(stored), name);
        const uint32_t length = DumpContainer::TransformNameLength(uint32_t(name.size()));
        EXPECT_NE(length, name.size());
        EXPECT_EQ(DumpContainer::RestoreNameLength(length), name.size());
    }
    using DumpContainer::Scramble;
    // The values include zero and both 31-bit and 32-bit maxima, where arithmetic that overflows
    // must still be undone exactly.
    for (Scramble kind : {Scramble::A, Scramble::B, Scramble::C, Scramble::D, Scramble::E}) {
        for (uint32_t v : {0u, 1u, 0x2000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
            EXPECT_EQ(DumpContainer::UnscrambleValue(kind, DumpContainer::ScrambleValue(kind, v)), v);
        EXPECT_NE(DumpContainer::ScrambleValue(kind, 0x2000u), 0x2000u);
    }
}

TEST(DumpContainerFormat, TrailerTextAndDetection) {
    // These are all the TrailerCode values. The "xyz" in front shows that the trailer is found
    // from the end of the bytes, not from their start.
    for (int code = 0; code <= 4; ++code) {
        const std::string text = DumpContainer::TrailerText(code);
        EXPECT_EQ(text, "File Incomplete! ErrorCode = " + std::to_string(code) + "!");
        EXPECT_EQ(text.size(), DumpContainer::kTrailerSize);
        std::string file = "xyz" + text;
        EXPECT_EQ(DumpContainer::TrailerCodeAtEnd(reinterpret_cast<const uint8_t*>(file.data()), file.size()), code);
    }
    // The right length and wording, but 7 is not a defined code, so this counts as no trailer.
    const std::string other = "File Incomplete! ErrorCode = 7!";
    EXPECT_EQ(DumpContainer::TrailerCodeAtEnd(reinterpret_cast<const uint8_t*>(other.data()), other.size()), -1);
}

TEST(DumpContainerFormat, AStreamedEntryEqualsCompress2OfTheWholeContent) {
    const Bytes content = Pattern(300000, 3);
    TmpFile file;
    MemoryDumpEntry entry;
    entry.name = "sys_mem_0x00000000.bin";
    // Must be set before End, which compares it with the number of bytes appended.
    entry.uncompressedSize = uint32_t(content.size());
    DumpEntryWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Begin(entry, file.f, error));
    // 300000 bytes in steps of 4099 make 74 appends, the last of 773 bytes. The chunk borders must
    // leave no mark on the compressed stream.
    for (size_t at = 0; at < content.size(); at += 4099)
        ASSERT_TRUE(writer.Append(content.data() + at, std::min<size_t>(4099, content.size() - at), error));
    ASSERT_TRUE(writer.End(error));
    const Bytes compressed = Compress(content);
    Bytes expected;
    // An entry starts with its stored name length (22 here) and name, then the plain size,
    // compressed size and Adler-32 of the plain content, then the stream.
    PutU32(expected, DumpContainer::TransformNameLength(22));
    Put(expected, DumpContainer::TransformName("sys_mem_0x00000000.bin"));
    PutU32(expected, uint32_t(content.size()));
    PutU32(expected, uint32_t(compressed.size()));
    PutU32(expected, uint32_t(adler32(1, content.data(), uInt(content.size()))));
    Put(expected, compressed);
    EXPECT_EQ(FileBytes(file.f), expected);
    EXPECT_EQ(entry.compressedSize, compressed.size());
    // The position is that of the entry's name length, not of its compressed stream; this entry
    // starts the file, hence 0.
    EXPECT_EQ(entry.position, 0u);
    EXPECT_EQ(entry.name, DumpContainer::TransformName("sys_mem_0x00000000.bin"));
}

TEST(DumpContainerFormat, OneTypeWithOneBlockByteForByte) {
    CMemoryTypeInfo type("sys_mem", 1);
    type.AddBlock(0, 0x40);
    const Bytes content = Pattern(0x40, 9);
    const Bytes file = WriteV4({type}, {content}, 1, -1);

    const std::string name = "sys_mem_0x00000000.bin";
    const std::string stored = DumpContainer::TransformName(name);
    const uint32_t storedLength = DumpContainer::TransformNameLength(uint32_t(name.size()));
    const uint32_t tableSize = 24 + uint32_t(name.size());
    // The room depends only on the table's size, which is known from the plan, so the entries can
    // be written before the table's content is final.
    const uint64_t reservation = compressBound(tableSize);
    // Magic 9, "TABE" 4 and table header 24: the reserved room starts at offset 37 and the first
    // entry right behind it.
    const uint64_t first = 9 + 4 + 24 + reservation;
    const Bytes compressed = Compress(content);
    const uint32_t adler = uint32_t(adler32(1, content.data(), uInt(content.size())));
    Bytes table;
    // A table record repeats the entry's own header fields and adds the 64-bit position; with the
    // 22-byte name that makes 24 + 22 = 46 bytes.
    PutU32(table, storedLength);
    Put(table, stored);
    PutU32(table, 0x40);
    PutU32(table, uint32_t(compressed.size()));
    PutU32(table, adler);
    PutU64(table, first);
    ASSERT_EQ(table.size(), tableSize);
    const Bytes compressedTable = Compress(table);

    Bytes expected;
    Put(expected, "DBGINFOV4TABE");
    PutU32(expected, 1);
    PutU32(expected, tableSize);
    PutU32(expected, uint32_t(compressedTable.size()));
    PutU32(expected, uint32_t(adler32(1, table.data(), uInt(table.size()))));
    PutU64(expected, first);
    Put(expected, compressedTable);
    // Fills the part of the reservation that the compressed table did not use with zeros. This can
    // only lengthen the vector, as the table never exceeds its bound.
    expected.resize(size_t(first), 0);
    PutU32(expected, storedLength);
    Put(expected, stored);
    PutU32(expected, 0x40);
    PutU32(expected, uint32_t(compressed.size()));
    PutU32(expected, adler);
    Put(expected, compressed);
    EXPECT_EQ(file, expected); // count 1, no trailer

    DumpContainerContents contents;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), contents, error)) << error;
    EXPECT_EQ(contents.trailerCode, -1);
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_EQ(contents.items[0].name, name);
    Bytes out;
    ASSERT_TRUE(ExtractDumpItem(file.data(), file.size(), contents, contents.items[0], out, error)) << error;
    EXPECT_EQ(out, content);
}

TEST(DumpContainerFormat, PlannedEntriesFollowTypesAndBlocks) {
    // The upper-case "RAZE" relies on the type check ignoring case, and dsp_mem gets no blocks, so
    // it must yield no entry.
    CMemoryTypeInfo sys("sys_mem", 1), raze("RAZE", 5), empty("dsp_mem", 2), fraze("fcore_raze", 6);
    sys.AddBlock(0x10000000, 0x100);
    sys.AddBlock(0xABCDEF00, 0x20);
    raze.AddBlock(0x3000, 0x80); // from the write pointer to the end
    raze.AddBlock(0x2F80, 0);    // write pointer at the start
    fraze.AddBlock(0x1, 2);
    fraze.AddBlock(0x0, 1);
    const auto entries = BuildDumpTable({sys, empty, raze, fraze});
    // Two entries for sys_mem, none for dsp_mem and one for each RAZE type, whose blocks are
    // summed: 0x80 + 0 and 2 + 1.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "sys_mem_0x10000000.bin");
    EXPECT_EQ(entries[1].name, "sys_mem_0xABCDEF00.bin");
    EXPECT_EQ(entries[1].uncompressedSize, 0x20u);
    EXPECT_EQ(entries[2].name, "sla_mem.bin");
    EXPECT_EQ(entries[2].uncompressedSize, 0x80u);
    EXPECT_EQ(entries[2].blockCount, 2u);
    EXPECT_EQ(entries[3].name, "fcore_raze_mem.bin");
    EXPECT_EQ(entries[3].uncompressedSize, 3u);
    // 96 bytes of fixed fields plus 73 of names, 169 in all.
    EXPECT_EQ(DumpTableSize(entries), 4 * 24u + 22 + 22 + 11 + 18);
}

TEST(DumpContainerFormat, AStopBetweenEntriesListsTheFinishedOnesAndEndsWithCode3) {
    CMemoryTypeInfo type("sys_mem", 1);
    std::vector<Bytes> contents;
    for (uint32_t i = 0; i < 3; ++i) {
        // Sizes differ by one byte per block, so content assigned to the wrong entry cannot
        // compare equal.
        type.AddBlock(0x1000 * i, 0x900 + i);
        contents.push_back(Pattern(0x900 + i, uint8_t(i)));
    }
    const Bytes file = WriteV4({type}, contents, 2, DumpContainer::kStopped);
    DumpContainerContents read;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), read, error)) << error;
    EXPECT_EQ(read.trailerCode, 3);
    EXPECT_EQ(read.entryCount, 2u);
    // The table keeps the size planned for three entries, 138 bytes, although only two records (92
    // bytes) are filled; the rest stays zero. A reader must therefore go by the count, not by the
    // size.
    EXPECT_EQ(read.tableSize, 3 * (24u + 22));
    ASSERT_EQ(read.items.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        Bytes out;
        ASSERT_TRUE(ExtractDumpItem(file.data(), file.size(), read, read.items[i], out, error)) << error;
        EXPECT_EQ(out, contents[i]);
    }
    // The first entry position is that of the first entry's name length.
    uint32_t storedLength = 0;
    std::memcpy(&storedLength, file.data() + read.firstEntryPosition, 4);
    EXPECT_EQ(DumpContainer::RestoreNameLength(storedLength), 22u);
    const std::string tail(file.end() - 31, file.end());
    EXPECT_EQ(tail, "File Incomplete! ErrorCode = 3!");
}

TEST(DumpContainerFormat, NoCompletedEntryGivesCountZero) {
    CMemoryTypeInfo type("sys_mem", 1);
    type.AddBlock(0, 16);
    // Code 0 is a real error code; only -1 means complete. The entry that was begun leaves bytes
    // in the file but no record in the table.
    const Bytes file = WriteV4({type}, {Pattern(16, 1)}, 0, DumpContainer::kReadFailed);
    DumpContainerContents read;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), read, error)) << error;
    EXPECT_EQ(read.entryCount, 0u);
    EXPECT_TRUE(read.items.empty());
    EXPECT_EQ(read.trailerCode, 0);
}

TEST(DumpContainerFormat, LegacyLayoutRoundTripsThroughTheReader) {
    const Bytes internal = Pattern(64, 1), external = Pattern(100, 2), reg0 = Pattern(8, 3), reg1 = Pattern(12, 4),
                dsp = Pattern(32, 5), raze = Pattern(20, 6);
    auto write = [&](bool complete) {
        TmpFile file;
        LegacyDumpWriter w(file.f);
        // The layout has no index, so the calls must come in file order; && keeps that order and
        // stops at the first failure. Each register block needs its own size in front, and the
        // count must match the blocks that follow.
        EXPECT_TRUE(w.Magic() && w.FirstSizes(100, 64) && w.Bytes(internal.data(), 64) && w.SecondSizes(100, 64) &&
                    w.Bytes(external.data(), 100) && w.RegisterCount(2) && w.RegisterSize(8) &&
                    w.Bytes(reg0.data(), 8) && w.RegisterSize(12) && w.Bytes(reg1.data(), 12) &&
                    w.BeginSection("dsp_mem_0x00C00000") && w.Bytes(dsp.data(), 32) && w.EndSection());
        if (complete) {
            // Two appends within one section add up: EndSection has to store 8 + 12 = 20.
            EXPECT_TRUE(w.BeginSection("sla_mem") && w.Bytes(raze.data(), 8) && w.Bytes(raze.data() + 8, 12) &&
                        w.EndSection());
        } else {
            // Without EndSection the section's size field keeps its initial 0, and the trailer
            // follows the 8 bytes directly.
            EXPECT_TRUE(w.BeginSection("sla_mem") && w.Bytes(raze.data(), 8) && w.Trailer(0));
        }
        return FileBytes(file.f);
    };
    const Bytes file = write(true);
    // Byte for byte: the magic, then the scrambled sizes around the RAM.
    Bytes head;
    Put(head, "DBGINFO");
    PutU32(head, DumpContainer::ScrambleValue(DumpContainer::Scramble::A, 100));
    PutU32(head, DumpContainer::ScrambleValue(DumpContainer::Scramble::B, 64));
    Put(head, internal);
    PutU32(head, DumpContainer::ScrambleValue(DumpContainer::Scramble::C, 100));
    PutU32(head, DumpContainer::ScrambleValue(DumpContainer::Scramble::C, 64));
    ASSERT_GT(file.size(), head.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(head.size())), head);

    DumpContainerContents read;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), read, error)) << error;
    EXPECT_EQ(read.layout, DumpContainerContents::Layout::Legacy);
    EXPECT_EQ(read.trailerCode, -1);
    // Internal RAM comes first, as in the file, although its size is stored second. RAM and
    // register blocks carry no name in the file, so the reader supplies these; section names come
    // back as written.
    const std::vector<std::pair<std::string, Bytes>> expected = {
        {"internal_ram.bin", internal}, {"external_ram.bin", external}, {"bb_reg_0.bin", reg0},
        {"bb_reg_1.bin", reg1},         {"dsp_mem_0x00C00000", dsp},   {"sla_mem", raze}};
    ASSERT_EQ(read.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        Bytes out;
        ASSERT_TRUE(ExtractDumpItem(file.data(), file.size(), read, read.items[i], out, error));
        EXPECT_EQ(read.items[i].name, expected[i].first);
        EXPECT_EQ(out, expected[i].second) << expected[i].first;
    }

    // An interrupted file: its trailer right behind the last byte written.
    const Bytes cut = write(false);
    // read still holds the complete file's result, so code 0 and size 0 must replace the earlier
    // -1 and 20.
    ASSERT_TRUE(ReadDumpContainer(cut.data(), cut.size(), read, error)) << error;
    EXPECT_EQ(read.trailerCode, 0);
    // Only a lower bound, because the 8 bytes behind the zero size field are not tied to any
    // particular item here.
    ASSERT_GE(read.items.size(), 6u);
    EXPECT_EQ(read.items[5].name, "sla_mem");
    EXPECT_EQ(read.items[5].uncompressedSize, 0u); // its size field was never filled in
}

TEST(DumpContainerFormat, TheReaderRefusesTruncatedAndHostileFiles) {
    CMemoryTypeInfo type("sys_mem", 1);
    type.AddBlock(0, 0x300);
    type.AddBlock(0x1000, 0x200);
    const Bytes file = WriteV4({type}, {Pattern(0x300, 1), Pattern(0x200, 2)}, 2, -1);
    DumpContainerContents read;
    std::string error;
    // Every prefix is refused or read without an item past its end.
    for (size_t n = 0; n < file.size(); ++n) {
        const bool ok = ReadDumpContainer(file.data(), n, read, error);
        if (ok)
            for (const auto& item : read.items)
                EXPECT_LE(item.dataPosition + item.compressedSize, n);
        else
            EXPECT_FALSE(error.empty());
    }
    // A count far beyond the table.
    Bytes hostile = file;
    // Offset 13, behind the 9-byte magic and "TABE", is the low byte of the entry count: 2 becomes
    // 0xFFFF, while the table still has room for two records.
    hostile[13] = 0xFF;
    hostile[14] = 0xFF;
    EXPECT_FALSE(ReadDumpContainer(hostile.data(), hostile.size(), read, error));
    // An entry that claims a huge content.
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), read, error));
    // Only the copy is altered, so extraction has to reject a size that disagrees with the stored
    // stream even though the container itself was read successfully.
    DumpContainerContents::Item item = read.items[0];
    item.uncompressedSize = 0xFFFFFFF0u;
    Bytes out;
    EXPECT_FALSE(ExtractDumpItem(file.data(), file.size(), read, item, out, error));
    // As long as the legacy magic and different only in its last byte, so a match on part of the
    // magic is not enough.
    EXPECT_FALSE(ReadDumpContainer(reinterpret_cast<const uint8_t*>("DBGINFX"), 7, read, error));
    EXPECT_EQ(error, "Not a memory dump container.");
}
