// Byte-for-byte checks of the container's structures against their layouts,
// written by hand here.
#include <gtest/gtest.h>

#include "HexBytes.h"
#include "LogBuilder.h"
#include "LogFileFormat.h"
#include "LogTestSupport.h"

namespace {

// Writes headers, extension tables, index maps, whole segments and info blocks to files in the
// test's folder and compares the bytes with ones put together here; a second group of tests feeds
// hand-made bytes to the shared readers. Expected offsets are sums along the layout: database
// block, 12-byte header, extension table, then for a segment its index map, records, index blocks,
// tables and mode byte, and at the end the next index map, the info block and its trailer.
// LogWriter supplies the container with the objects it works on.
void Put(ByteWriter& out, const std::vector<uint8_t>& bytes) {
    out.Bytes(bytes.data(), bytes.size());
}

// A document's writing side.
struct LogWriter {
    explicit LogWriter(LumbrixTran& e) : engine(e) {}
    LumbrixTran& engine;
    LoggingDB hub;
    ACriticalSection lock;
    // Declared last: members are initialised in order of declaration, and the container is given
    // the three above it, which must exist first and outlive it.
    LogFileContainer container{engine, hub, &lock};
};

class ContainerFormat : public LogTest {};

TEST_F(ContainerFormat, HeaderBytes) {
    LogWriter w(engine);
    const std::string path = dir.File("h.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    // Both kinds go into one file, one after the other, 12 bytes apiece: the four-byte magic, then
    // 4 and 0 as 32-bit little-endian numbers. Without a file the call reports failure.
    EXPECT_TRUE(w.container.WriteLogHeader(f, false));
    EXPECT_TRUE(w.container.WriteLogHeader(f, true));
    EXPECT_FALSE(w.container.WriteLogHeader(nullptr, true));
    std::fclose(f);
    EXPECT_EQ(FileBytes(path), HexBytes("4C554D4C 04000000 00000000 | 4C445850 04000000 00000000"));
}

TEST_F(ContainerFormat, ExtensionTableBytesWithCodecCopy) {
    LogWriter w(engine);
    const std::string codec = dir.File("codec.so");
    // More than one copy block, not a multiple of it.
    std::vector<uint8_t> copy(kCodecCopyBlockSize * 2 + 17);
    // Two whole blocks and 17 bytes more, so the copying has to deal with full blocks and with a
    // short last one.
    for (size_t i = 0; i < copy.size(); ++i)
        copy[i] = static_cast<uint8_t>(i * 7);
    WriteFileBytes(codec, copy);
    w.container.host.codecCopyPath = codec;
    const std::string path = dir.File("e.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    // Three bytes ahead of the table separate a position in the file from one in the table: the
    // filter settings' body starts at 3 for the prefix plus 16 for tag, count, type and length, so
    // 19.
    std::fwrite("PRE", 1, 3, f);
    ASSERT_TRUE(w.container.WriteExtensionTable(f));
    std::fclose(f);

    const std::vector<uint8_t> filters = FilterSettingsBody();
    std::vector<uint8_t> expected = ToBytes("PRE");
    ByteWriter out(&expected);
    out.Bytes("EXTS");
    out.U32(2);
    out.U32(0);
    out.U32(static_cast<uint32_t>(filters.size()));
    out.Bytes(filters.data(), filters.size());
    out.U32(1);
    out.U32(static_cast<uint32_t>(copy.size()));
    out.Bytes(copy.data(), copy.size());
    EXPECT_EQ(FileBytes(path), expected);
    // The body position of the filter settings is remembered.
    EXPECT_EQ(w.container.FilterSettingsBody(), 3 + 16);
}

TEST_F(ContainerFormat, CodecCopyEntryIsPresentAndEmptyWhenTheSettingIsOff) {
    LogWriter w(engine);
    const std::string codec = dir.File("codec.so");
    WriteFileBytes(codec, {1, 2, 3});
    w.container.host.codecCopyPath = codec;
    w.container.host.saveCodecCopy = false;
    const std::string path = dir.File("e.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_TRUE(w.container.WriteExtensionTable(f));
    std::fclose(f);
    const std::vector<uint8_t> bytes = FileBytes(path);
    // The last eight bytes are the whole codec entry, type 1 and length 0. The size check comes
    // first because end() - 8 on a shorter vector would be undefined.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()), HexBytes("01000000 00000000"));
}

TEST_F(ContainerFormat, IndexMapIsZerosInTheLogsWidthAndSetsTheInfoPosition) {
    LogWriter w(engine);
    const std::string path = dir.File("m.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    std::fwrite("ABCDE", 1, 5, f);
    ASSERT_TRUE(w.container.WriteIndexMap(f));
    // Five bytes were there before, and a 4.0 map is four slots of 8 bytes, so the info position
    // is 37.
    EXPECT_EQ(w.container.InfoPosition(), 5 + 32);
    w.container.SetVersion({3, 4});
    // Version 3.4 has 4-byte slots: the second map takes 16 bytes and moves the position on from
    // 37 to 53, the size of the finished file.
    ASSERT_TRUE(w.container.WriteIndexMap(f));
    EXPECT_EQ(w.container.InfoPosition(), 5 + 32 + 16);
    std::fclose(f);
    EXPECT_EQ(FileBytes(path).size(), 5u + 32 + 16);
}

// A log created and saved without any record: one segment with empty index
// blocks and empty sections, an all-zero index map, the info block and the
// trailer; every byte after the database block written out here.
TEST_F(ContainerFormat, EmptySavedLogBytes) {
    const std::string path = dir.File("empty.lmg");
    {
        LogWriter w(engine);
        w.container.host.frameStoredLogs = false;
        ASSERT_TRUE(w.container.OpenLogFile(1, path, 0)) << w.container.LastError();
        ASSERT_TRUE(w.container.SaveSegmentSections({}, 1, 3)) << w.container.LastError();
        // The save closes the file and reopens it for the next segment.
        ASSERT_TRUE(w.container.CloseLogFile());
        ASSERT_TRUE(w.container.OpenLogFile(0, path, 0));
        InfoBlockWriters info;
        info.comments = [](FILE* f) {
            return WriteCommentList(f, {{2, 0x0102030405060708ull, 9, "ab", "c"}});
        };
        ASSERT_TRUE(w.container.WriteInfoBlock(info));
        ASSERT_TRUE(w.container.CloseLogFile());
    }
    const std::vector<uint8_t> block = DatabaseBlock();
    const std::vector<uint8_t> filters = FilterSettingsBody();
    const uint64_t d = block.size();
    // 12 bytes of header, 8 of extension tag and count, 8 of type and length before the filter
    // settings, and 8 for the empty codec entry after them.
    const uint64_t map = d + 12 + 8 + 8 + filters.size() + 8;
    const uint64_t s = map + 32;
    // The empty segment takes 33 bytes: four empty blocks of 4, tables of 4, 4 and 8 bytes, and
    // the mode byte.
    const uint64_t next = s + 33;
    std::vector<uint8_t> expected = block;
    ByteWriter out(&expected);
    Put(out, HexBytes("4C554D4C 04000000 00000000")); // "LUML" 4.0
    Put(out, HexBytes("45585453 02000000 00000000")); // "EXTS", 2, type 0
    out.U32(static_cast<uint32_t>(filters.size()));
    out.Bytes(filters.data(), filters.size());
    Put(out, HexBytes("01000000 00000000"));                            // type 1, empty
    out.U64(s);                                                         // L1 index block
    out.U64(s + 4);                                                     // SYS index block
    out.U64(s + 8);                                                     // PS index block
    out.U64(next);                                                      // next index map
    Put(out, HexBytes("FCFDFEFF FCFDFEFF FCFDFEFF FCFDFEFF"));          // three empty blocks, no info records
    Put(out, HexBytes("00000000 | 00000000 | 00000000 00000000 | 03")); // tables, mode 3
    out.Zeros(32);                                                      // the next, unsaved map
    out.Bytes("LUMGINFO");
    // The info block's data begins right behind its own tag and position, 16 bytes past the end of
    // the unsaved map. The trailer repeats the same tag and position, so the block can be found
    // from the end of the file.
    out.U64(next + 32 + 16);
    Put(out, HexBytes("01000000 02000000 0807060504030201 09000000 02000000 6162 01000000 63"));
    out.Bytes("LUMGINFO");
    out.U64(next + 32 + 16);
    EXPECT_EQ(FileBytes(path), expected);
}

TEST_F(ContainerFormat, FrameStoredSegmentCarriesTheLocalTimeMap) {
    const std::string path = dir.File("dxp.lmg");
    LogBuilderOptions options;
    options.frameStored = true;
    options.settingsLoggingMode = 0;
    ASSERT_TRUE(WriteTestLog(engine, path, {{}}, options));
    const std::vector<uint8_t> bytes = FileBytes(path);
    const size_t d = DatabaseBlock().size();
    EXPECT_EQ(ToString(std::vector<uint8_t>(bytes.begin() + d, bytes.begin() + d + 4)), "LDXP");
    const size_t s = d + 12 + 8 + 8 + FilterSettingsBody().size() + 8 + 32;
    // The three empty blocks and no information record, then five empty
    // tables of the local-time map, then the empty tables and the mode.
    std::vector<uint8_t> expected =
        HexBytes("FCFDFEFF FCFDFEFF FCFDFEFF FCFDFEFF | 00000000 00000000 00000000 00000000 00000000 |"
                 "00000000 00000000 00000000 00000000 | 01");
    // Without records the sections start directly behind the map. The five local-time tables add
    // 20 bytes to the 33 of a segment with stored records, 53 in total.
    ASSERT_GE(bytes.size(), s + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + s, bytes.begin() + s + expected.size()), expected);
}

TEST_F(ContainerFormat, SavingTwiceChainsTheSecondMapRightAfterTheModeByte) {
    const std::string path = dir.File("two.lmg");
    LogBuilder log(engine, path);
    ASSERT_TRUE(log.Begin());
    const int64_t first = log.Container().FirstIndexMap();
    ASSERT_TRUE(log.SaveSegment());
    // CurrentIndexMap moves on with a save, so the position must be noted between the two saves.
    const int64_t second = log.Container().CurrentIndexMap();
    ASSERT_TRUE(log.SaveSegment());
    const int64_t third = log.Container().CurrentIndexMap();
    ASSERT_TRUE(log.Finish(false));
    const std::vector<uint8_t> bytes = FileBytes(path);
    // Offset 24 in a map is its fourth 8-byte slot, the link to the next map, which is filled in
    // once the segment is saved.
    EXPECT_EQ(static_cast<int64_t>(LoadLe64(bytes.data() + first + 24)), second);
    EXPECT_EQ(static_cast<int64_t>(LoadLe64(bytes.data() + second + 24)), third);
    EXPECT_EQ(bytes[second - 1], 1); // the first segment's mode byte
    // The second segment's index blocks follow its map directly (no records).
    EXPECT_EQ(static_cast<int64_t>(LoadLe64(bytes.data() + second)), second + 32);
    // The last map is all zero and ends the file (no info block).
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), third + 32);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + third, bytes.end()), std::vector<uint8_t>(32, 0));
}

TEST_F(ContainerFormat, InfoBlockRewriteKeepsOrGrowsTheFile) {
    const std::string path = dir.File("info.lmg");
    LogWriter w(engine);
    ASSERT_TRUE(w.container.OpenLogFile(1, path, 0));
    ASSERT_TRUE(w.container.SaveSegmentSections({}, 1, 1));
    ASSERT_TRUE(w.container.BeginNextSegment());
    const int64_t info = w.container.InfoPosition();
    std::vector<LogCommentEntry> comments = {{0, 1, 1, "first comment", ""}, {1, 2, 2, "second", "more"}};
    InfoBlockWriters writers;
    // The list is captured by reference: the changes to it below reach the next WriteInfoBlock
    // without setting the writer again.
    writers.comments = [&](FILE* f) { return WriteCommentList(f, comments); };
    ASSERT_TRUE(w.container.WriteInfoBlock(writers));
    // The log is still open in the container here, so WriteInfoBlock must have brought its bytes
    // to the file by the time it returns.
    const std::vector<uint8_t> two = FileBytes(path);

    // Fewer comments: same length, the trailer replaces the last 16 bytes and
    // the bytes between stay as they were.
    comments.pop_back();
    ASSERT_TRUE(w.container.WriteInfoBlock(writers));
    const std::vector<uint8_t> one = FileBytes(path);
    // An entry takes 24 bytes plus its texts, so two comments need 4 + 37 + 34 = 75 bytes and one
    // needs 41. As the file is not shortened, 34 old bytes stay between the end of the list and
    // the trailer.
    ASSERT_EQ(one.size(), two.size());
    std::vector<uint8_t> list;
    {
        // The same list written alone gives both the bytes to compare and their length. The file
        // is closed before it is read, since stdio may still hold the bytes in its buffer.
        const std::string p = dir.File("list.bin");
        FILE* f = std::fopen(p.c_str(), "wb+");
        WriteCommentList(f, comments);
        std::fclose(f);
        list = FileBytes(p);
    }
    const size_t after = static_cast<size_t>(info) + 16 + list.size();
    EXPECT_EQ(std::vector<uint8_t>(one.begin() + info + 16, one.begin() + after), list);
    EXPECT_EQ(std::vector<uint8_t>(one.begin() + after, one.end() - 16),
              std::vector<uint8_t>(two.begin() + after, two.end() - 16));
    EXPECT_EQ(std::vector<uint8_t>(one.end() - 16, one.end()),
              std::vector<uint8_t>(two.end() - 16, two.end()));

    // More comments: the file grows and the trailer follows the block.
    comments.push_back({2, 3, 3, std::string(100, 'x'), ""});
    comments.push_back({3, 4, 4, "y", ""});
    // With the two new entries of 124 and 25 bytes the list grows to 190 bytes, past the end of
    // the old trailer, so the file must become longer.
    ASSERT_TRUE(w.container.WriteInfoBlock(writers));
    const std::vector<uint8_t> three = FileBytes(path);
    EXPECT_GT(three.size(), two.size());
    std::vector<uint8_t> trailer = ToBytes("LUMGINFO");
    ByteWriter t(&trailer);
    t.U64(static_cast<uint64_t>(info + 16));
    EXPECT_EQ(std::vector<uint8_t>(three.end() - 16, three.end()), trailer);
    EXPECT_EQ(std::vector<uint8_t>(three.begin() + info, three.begin() + info + 16), trailer);
    ASSERT_TRUE(w.container.CloseLogFile());

    // The comments read back in order.
    LogReader r;
    std::vector<LogCommentEntry> read;
    ASSERT_TRUE(r.Open(path, &read)) << r.container.LastError();
    EXPECT_EQ(read, comments);
}

TEST_F(ContainerFormat, CommentListInOlderLogsHasFourByteTimes) {
    const std::string p = dir.File("c.bin");
    // kind 1, 4-byte time 0 (1970), index 5, "hi", ""; then kind 7 dropped
    // later by the opening (the list reader keeps every entry).
    WriteFileBytes(p, HexBytes("02000000 | 01000000 00000000 05000000 02000000 6869 00000000 |"
                               "07000000 00000000 06000000 00000000 00000000"));
    FILE* f = std::fopen(p.c_str(), "rb");
    std::vector<LogCommentEntry> entries;
    // An entry without text takes 20 bytes here, not 24, because of the 4-byte time. The size
    // passed is 4 for the count, two entries of 20 and the 2 bytes of "hi": 46, the whole file.
    EXPECT_TRUE(ReadCommentList(f, {3, 4}, 4 + 2 * 20 + 2, entries));
    std::fclose(f);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, 1);
    EXPECT_EQ(entries[0].time, LegacyTimeToFileTime(0));
    EXPECT_EQ(entries[0].recordIndex, 5);
    EXPECT_EQ(entries[0].text, "hi");
    EXPECT_EQ(entries[1].kind, 7);
}

TEST_F(ContainerFormat, MinimumProgramVersion) {
    struct Case {
        const char* required; // enumerator of value 0; null: no enumeration
        int mode;
        bool passes;
    };
    // The parts are compared as numbers from the left, with the boundary at 3.1352.0: 2.9999.9
    // passes since 2 is below 3, while 3.1352.1 fails on the last part. Mode 0 skips the check, a
    // name that cannot be read as a version asks for nothing, and "v9" is refused on its first
    // part alone.
    const Case cases[] = {
        {nullptr, 1, true},      {"v3_1352_0", 1, true},  {"v3_1351_9", 1, true}, {"v2_9999_9", 1, true},
        {"v3_1352_1", 1, false}, {"v3_1353_0", 1, false}, {"v4_0_0", 7, false},   {"v4_0_0", 0, true},
        {"garbage", 1, true},    {"v9", 1, false},
    };
    for (const Case& c : cases) {
        LumbrixTran e;
        if (c.required)
            AddEnum(e, "lumbrix_min_version", {{c.required, 0}});
        LoggingDB hub;
        LogFileContainer container(e, hub, nullptr);
        std::vector<std::string> shown;
        container.host.showMessage = [&](const std::string& t) { shown.push_back(t); };
        EXPECT_EQ(container.CheckMinimumVersion(c.mode), c.passes) << (c.required ? c.required : "none");
        EXPECT_EQ(shown.size(), c.passes ? 0u : 1u);
    }
    LumbrixTran e;
    AddEnum(e, "lumbrix_min_version", {{"v3_1353_7", 0}});
    LoggingDB hub;
    LogFileContainer container(e, hub, nullptr);
    // No showMessage is set here, and the text is still kept in LastError. The enumerator
    // v3_1353_7 appears in it with dots, as v3.1353.7.
    EXPECT_FALSE(container.CheckMinimumVersion(1));
    EXPECT_EQ(container.LastError(),
              "Lumbrix version is too old.\nPlease use Lumbrix greater or equal to v3.1353.7.");
}

} // namespace

// The header and extension-table readers every log reader shares, on
// hand-made bytes at the start of a file.
namespace {

// Returns the stream at its start; the caller closes it. The path is fixed, so a new call replaces
// the bytes of the one before.
FILE* OpenBytes(const TempDir& dir, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File("shared.bin");
    WriteFileBytes(path, bytes);
    return std::fopen(path.c_str(), "rb");
}

TEST_F(ContainerFormat, SharedHeaderReaderTable) {
    struct Case {
        const char* name;
        const char* hex;
        DatabaseBlockVersions block;
        LogHeaderStatus status;
        LogVersion version;
        bool frameStored;
        int64_t after;
    };
    // The magic alone settles whether frames are stored, so a header cut in the version still
    // reports true while the version stays 1.1. Without a magic the position goes back to 0 and
    // the version depends on the database block: 3.2 is taken over, 3.1 and 5.0 give 1.1. An after
    // of -1 leaves the position unchecked.
    const Case cases[] = {
        {"stored records", "4C554D4C 04000000 05000000 45", {5, 0}, LogHeaderStatus::Read, {4, 5}, false, 12},
        {"stored frames", "4C445850 03000000 0B000000", {5, 0}, LogHeaderStatus::Read, {3, 11}, true, 12},
        {"cut in the version", "4C445850 04000000 0000", {5, 0}, LogHeaderStatus::CutShort, {1, 1}, true, -1},
        {"no magic", "45585453 00000000", {5, 0}, LogHeaderStatus::Headerless, {1, 1}, false, 0},
        {"no magic after a 3.2 block", "45585453", {3, 2}, LogHeaderStatus::Headerless, {3, 2}, false, 0},
        {"no magic after a 3.1 block", "45585453", {3, 1}, LogHeaderStatus::Headerless, {1, 1}, false, 0},
        {"a magic's first bytes", "4C554D", {5, 0}, LogHeaderStatus::Headerless, {1, 1}, false, 0},
        {"empty", "", {5, 0}, LogHeaderStatus::Headerless, {1, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for this pass of the loop; the reader falls back on it when it finds no magic.
        ScopedDatabaseBlockVersion block(c.block.version, c.block.subVersion);
        FILE* f = OpenBytes(dir, HexBytes(c.hex));
        ASSERT_NE(f, nullptr);
        LogFileHeader header;
        EXPECT_EQ(ReadLogFileHeader(f, header), c.status);
        EXPECT_EQ(header.version, c.version);
        EXPECT_EQ(header.frameStored, c.frameStored);
        EXPECT_EQ(header.present, c.status == LogHeaderStatus::Read || c.status == LogHeaderStatus::CutShort);
        if (c.after >= 0) {
            EXPECT_EQ(ftello(f), c.after);
        }
        std::fclose(f);
    }
    LogFileHeader header;
    EXPECT_EQ(ReadLogFileHeader(nullptr, header), LogHeaderStatus::Unpositioned);
}

TEST_F(ContainerFormat, SharedExtensionTableReaderTable) {
    struct Seen {
        uint32_t type;
        uint32_t length;
        int64_t body;
        std::string bytes;
        bool operator==(const Seen&) const = default;
    };
    struct Case {
        const char* name;
        const char* hex;
        LogExtensionStatus status;
        uint32_t count;
        std::vector<Seen> seen;
        LogExtensionEntry last; // type and length of the entry read last
        int64_t after;          // -1: not checked
    };
    // With two entries the first header ends at 16 and "ab" at 18, the second header at 26, where
    // the reader stops and leaves 5859 unread. Three entries need at least 24 bytes but 16 remain,
    // so that table is turned down before the handler runs. A body at 16 with length 0xFFFFFFF0
    // would end at 0 in 32-bit arithmetic and seem to fit; the sum has to be wider.
    const Case cases[] = {
        {"no table", "4C554D4C", LogExtensionStatus::Absent, 0, {}, {}, 0},
        {"empty file", "", LogExtensionStatus::Absent, 0, {}, {}, 0},
        {"two entries, the second unknown and empty",
         "45585453 02000000 | 00000000 02000000 6162 | 09000000 00000000 | 5859",
         LogExtensionStatus::Read,
         2,
         {{0, 2, 16, "ab"}, {9, 0, 26, ""}},
         {9, 0, 26},
         26},
        {"cut in the count", "45585453 0200", LogExtensionStatus::CountCutShort, 0, {}, {}, -1},
        {"more entries than the file holds",
         "45585453 03000000 | 00000000 00000000 | 00000000 00000000",
         LogExtensionStatus::TooManyEntries,
         3,
         {},
         {},
         -1},
        {"cut in the second entry's length",
         "45585453 02000000 | 00000000 04000000 61626364 | 01000000",
         LogExtensionStatus::EntryCutShort,
         2,
         {{0, 4, 16, "abcd"}},
         {1, 0, -1},
         -1},
        {"body past the end",
         "45585453 01000000 | 01000000 F0FFFFFF | 00",
         LogExtensionStatus::EntryPastEnd,
         1,
         {},
         {1, 0xFFFFFFF0u, 16},
         -1},
        {"body one byte past the end",
         "45585453 01000000 | 00000000 03000000 | 6162",
         LogExtensionStatus::EntryPastEnd,
         1,
         {},
         {0, 3, 16},
         -1},
        {"refused by the handler",
         "45585453 02000000 | 07000000 00000000 | 00000000 00000000",
         LogExtensionStatus::EntryRefused,
         2,
         {{7, 0, 16, ""}},
         {7, 0, 16},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = OpenBytes(dir, HexBytes(c.hex));
        ASSERT_NE(f, nullptr);
        std::vector<Seen> seen;
        // The handler reads each body whole; the walk lands after it anyway.
        const LogExtensionHandler handler = [&](FILE* in, const LogExtensionEntry& e) {
            EXPECT_EQ(ftello(in), e.body);
            std::string bytes(e.length, '\0');
            if (e.length && std::fread(bytes.data(), 1, e.length, in) != e.length)
                return false;
            // Noted before the refusal, so the entry of type 7 is still seen while the one after
            // it is not.
            seen.push_back({e.type, e.length, e.body, bytes});
            return e.type != 7;
        };
        // Starts at 99, so a count of 0 shows that the reader wrote it.
        uint32_t count = 99;
        LogExtensionEntry last;
        EXPECT_EQ(ReadLogExtensionTable(f, FileSizeOf(f), handler, &count, &last), c.status);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(seen, c.seen);
        // For a cut entry these show how far the reader came: with the type read and the length
        // missing, type is 1, length is still 0 and body still -1.
        EXPECT_EQ(last.type, c.last.type);
        EXPECT_EQ(last.length, c.last.length);
        EXPECT_EQ(last.body, c.last.body);
        if (c.after >= 0) {
            EXPECT_EQ(ftello(f), c.after);
        }
        std::fclose(f);
    }
}

// A headerless log stores records: reading its header clears a frame-stored
// state left by an earlier log (replay keeps the format read here).
TEST_F(ContainerFormat, HeaderlessLogClearsTheFrameStoredState) {
    LogWriter w(engine);
    FILE* f = OpenBytes(dir, HexBytes("45585453 00000000"));
    ASSERT_NE(f, nullptr);
    // Stands for the earlier log; the false expected below can then come only from ReadLogHeader.
    w.container.SetFrameStored(true);
    EXPECT_TRUE(w.container.ReadLogHeader(f, kReplayLoggingMode));
    EXPECT_FALSE(w.container.FrameStored());
    EXPECT_EQ(w.container.Version(), (LogVersion{1, 1}));
    std::fclose(f);
}

} // namespace
