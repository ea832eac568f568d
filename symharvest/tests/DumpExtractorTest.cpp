// The container readers, driven through DumpExtractor on containers made by
// the main program's writers (versions 1 and 4) and field by field (versions
// 2 and 3, "EDBGINFO").
#include <gtest/gtest.h>

#include <filesystem>

#include <zlib.h>

#include "ByteStream.h"
#include "DumpContainer.h"
#include "DumpExtractor.h"
#include "SymharvestFixtures.h"
#include "SymharvestLog.h"
#include "TempDir.h"

namespace {
namespace fs = std::filesystem;

struct ExtractRun {
    std::vector<std::string> messages;
    std::vector<std::string> files; // names inside out/, sorted
    std::string loadInformation;
};

// Extracts container into <tmp>/out/ and lists what is there afterwards.
ExtractRun ExtractInto(const TempDir& dir, const std::string& container, bool versionOnly = false,
                       SymharvestLog* log = nullptr) {
    const std::string dump = dir.File("MemoryDump.bin");
    EXPECT_TRUE(WriteWholeFile(dump, container));
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("out"));
    ExtractRun run;
    DumpExtractor extractor([&](const std::string& text) { run.messages.push_back(text); }, log);
    extractor.versionOnly = versionOnly;
    extractor.ReadDumpContainer(dump, versionOnly ? std::string() : dir.File("out/"));
    EXPECT_EQ(run.messages, extractor.Messages());
    for (const auto& item : fs::directory_iterator(dir.File("out")))
        run.files.push_back(item.path().filename().string());
    std::sort(run.files.begin(), run.files.end());
    run.loadInformation = extractor.loadInformation;
    return run;
}

const std::string kSysMem = PatternBytes(300, 1) + "[LoadInfo](MAIN)(W10.1)(DEFAULT)(2026/12/01 10:00)" +
                            std::string(1, '\0') + PatternBytes(50, 2);
const std::string kLoadInfo = "(MAIN)(W10.1)(DEFAULT)(2026/12/01 10:00)";
} // namespace

// Every layout gives every region back byte for byte under its file name.
TEST(DumpExtractor, EveryVersionExtractsEachRegionByteForByte) {
    const std::string ram = PatternBytes(5000, 3), empty, small = "xyz";
    const std::vector<FixtureEntry> entries = {{"sys_mem", {kSysMem}}, {"dsp.bin", {ram}}, {"zero", {empty}}};
    struct Case {
        const char* what;
        std::string container;
        std::vector<std::pair<std::string, std::string>> files;
        std::string loadInformation;
    };
    const std::vector<std::pair<std::string, std::string>> entryFiles = {
        {"dsp.bin", ram}, {"sys_mem.bin", kSysMem}, {"zero.bin", empty}};
    const std::vector<Case> cases = {
        {"V2", EntryContainer("DBGINFOV2", entries), entryFiles, kLoadInfo},
        {"V3", EntryContainer("DBGINFOV3", entries), entryFiles, kLoadInfo},
        {"EDBGINFO 2", EntryContainer("EDBGINFO", entries), entryFiles, kLoadInfo},
        {"EDBGINFO 1",
         BlockContainer({{"sys_mem", {kSysMem.substr(0, 100), kSysMem.substr(100)}}, {"dsp.bin", {ram}}}),
         {{"dsp.bin", ram}, {"sys_mem.bin", kSysMem}},
         kLoadInfo},
        {"V4",
         Version4Container({{"sys_mem", 0, kSysMem}, {"sys_mem", 0x1000, ram}, {"raze", 0x2000, small}}),
         {{"sla_mem.bin", small}, {"sys_mem_0x00000000.bin", kSysMem}, {"sys_mem_0x00001000.bin", ram}},
         kLoadInfo},
        {"V1",
         Version1Container({"internal", ram, {"r1", "reg2"}, {{"dsp_mem_0x00000010", {small}}, {"sla_mem", {kSysMem}}}}),
         {{"dsp_mem_0x00000010.bin", small},
          {"external_ram.bin", ram},
          {"internal_ram.bin", "internal"},
          {"mm_register.bin", "r1reg2"},
          {"sla_mem.bin", kSysMem}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const ExtractRun run = ExtractInto(dir, c.container);
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        std::vector<std::string> names;
        for (const auto& [name, content] : c.files) {
            names.push_back(name);
            EXPECT_EQ(ReadWholeFile(dir.File("out/" + name)), content) << name;
        }
        EXPECT_EQ(run.files, names);
        EXPECT_EQ(run.loadInformation, c.loadInformation);
    }
}

// The trailer's code gives each layout's own text, after everything before
// it was extracted; version 1 reads the trailer as an entry and fails first.
TEST(DumpExtractor, TrailerCodesGiveTheTextsOfEachLayout) {
    const std::vector<FixtureEntry> entries = {{"a", {"0123456789"}}};
    const char* kEntryTexts[] = {"File incomplete. Failed to Read Memory at that time.",
                                 "File incomplete. Failed to Write File at that time."};
    const char* kBlockTexts[] = {"File incomplete. Failed to read memory at that time.",
                                 "File incomplete. Failed to write file at that time.",
                                 "File incomplete. Failed to save RAZE at that time.",
                                 "File Incomplete! User had cancelled dump at that time."};
    for (int code = 0; code < 4; ++code) {
        SCOPED_TRACE(code);
        TempDir dir;
        const std::string trailer = DumpContainer::TrailerText(code);
        ExtractRun v2 = ExtractInto(dir, EntryContainer("DBGINFOV2", entries) + trailer);
        if (code < 2) {
            EXPECT_EQ(v2.messages, std::vector<std::string>{kEntryTexts[code]});
            EXPECT_EQ(ReadWholeFile(dir.File("out/a.bin")), "0123456789");
        } else {
            // Codes 2 and 3 are not of this layout: the trailer is read as an entry.
            EXPECT_EQ(v2.messages, std::vector<std::string>{"File Format Error."});
        }
        ExtractRun v4 = ExtractInto(dir, Version4Container({{"sys_mem", 0, kSysMem}}, code));
        EXPECT_EQ(v4.messages, std::vector<std::string>{kBlockTexts[code]});
        EXPECT_EQ(v4.files, std::vector<std::string>{"sys_mem_0x00000000.bin"});
        if (code < 2) {
            ExtractRun v1 = ExtractInto(dir, Version1Container({"in", "ex", {}, {}}, code));
            EXPECT_EQ(v1.messages, (std::vector<std::string>{"File Format Error.", kEntryTexts[code]}));
            EXPECT_EQ(ReadWholeFile(dir.File("out/internal_ram.bin")), "in");
        }
    }
}

// A version-4 table whose checksum fails is reported, and the entries are
// then taken from the data area in sequence.
TEST(DumpExtractor, FailedTableChecksumStillExtracts) {
    const std::string ram = PatternBytes(777, 9);
    std::string container = Version4Container({{"sys_mem", 0, kSysMem}, {"ext", 0x10, ram}});
    container[9 + 4 + 12] ^= 0x01; // the table's Adler-32
    TempDir dir;
    const ExtractRun run = ExtractInto(dir, container);
    EXPECT_EQ(run.messages, std::vector<std::string>{"Failed to compare check sum of table"});
    EXPECT_EQ(ReadWholeFile(dir.File("out/sys_mem_0x00000000.bin")), kSysMem);
    EXPECT_EQ(ReadWholeFile(dir.File("out/ext_0x00000010.bin")), ram);
    EXPECT_EQ(run.loadInformation, kLoadInfo);
}

// Reading for the version writes nothing: versions 2 to 4 stop at the first
// region that is not system memory, version 1 is not read at all.
TEST(DumpExtractor, VersionOnlyModeWritesNothing) {
    const std::vector<FixtureEntry> entries = {{"sys_mem", {kSysMem}}, {"other", {"abc"}}};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {EntryContainer("DBGINFOV3", entries), kLoadInfo},
        {BlockContainer(entries), kLoadInfo},
        {Version4Container({{"sys_mem", 0, kSysMem}, {"other", 0, "abc"}}), kLoadInfo},
        {Version1Container({"in", "ex", {"r"}, {{"sys_mem", {kSysMem}}}}), ""},
    };
    for (const auto& [container, load] : cases) {
        TempDir dir;
        const fs::path before = fs::current_path();
        fs::current_path(dir.Path());
        const ExtractRun run = ExtractInto(dir, container, true);
        fs::current_path(before);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(run.loadInformation, load);
        size_t count = 0;
        for ([[maybe_unused]] const auto& item : fs::directory_iterator(dir.Path()))
            ++count;
        EXPECT_EQ(count, 2u); // the dump and the empty out/
    }
}

// A block with both sizes 0 produces nothing and is not read; a checksum
// that fails leaves the entry's file without that block.
TEST(DumpExtractor, ZeroBlocksAndFailedBlocks) {
    TempDir dir;
    ExtractRun run = ExtractInto(dir, BlockContainer({{"a", {"first", "second"}}, {"b", {"x"}}}, true));
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(ReadWholeFile(dir.File("out/a.bin")), "firstsecond");
    EXPECT_EQ(ReadWholeFile(dir.File("out/b.bin")), "x");

    std::string container = Version4Container({{"a", 0, "hello"}, {"b", 0, "world"}});
    // The first entry's stored checksum, in its header and its table record.
    DumpContainerContents contents;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(reinterpret_cast<const uint8_t*>(container.data()), container.size(), contents,
                                  error));
    container[size_t(contents.items[0].dataPosition) - 1] ^= 0x40;
    container[9 + 4 + 12] ^= 0x01; // the table's checksum: the entries come from the data area
    run = ExtractInto(dir, container);
    EXPECT_EQ(run.messages,
              (std::vector<std::string>{"Failed to compare check sum of table",
                                        "Failed to compare check sum of file: " + dir.File("out/a_0x00000000.bin")}));
    EXPECT_EQ(ReadWholeFile(dir.File("out/a_0x00000000.bin")), "");
    EXPECT_EQ(ReadWholeFile(dir.File("out/b_0x00000000.bin")), "world");

    // The load information of a failed block does not count; the blocks after
    // it are checked (and searched) but no longer written.
    std::string e1 = BlockContainer({{"sys_mem", {std::string("[LoadInfo](bad)\0", 16),
                                                  std::string("[LoadInfo](good)\0", 17)}}});
    e1[28] ^= 0x01; // the table's checksum
    const size_t dataStart = size_t(uint8_t(e1[32])) | size_t(uint8_t(e1[33])) << 8;
    e1[dataStart + 4 + 7 + 4 + 8] ^= 0x01; // the first block's checksum
    run = ExtractInto(dir, e1);
    EXPECT_EQ(run.messages,
              (std::vector<std::string>{"Failed to compare check sum of table",
                                        "Failed to compare check sum of file: " + dir.File("out/sys_mem.bin")}));
    EXPECT_EQ(run.loadInformation, "(good)");
    EXPECT_EQ(ReadWholeFile(dir.File("out/sys_mem.bin")), "");
}

// Names from the container never leave the output folder.
TEST(DumpExtractor, HostileNamesStayInsideTheFolder) {
    const std::vector<FixtureEntry> entries = {
        {"../x", {"1"}}, {"/etc/y", {"2"}}, {"a\\..\\b", {"3"}}, {"..", {"4"}}, {".", {"5"}},
        {std::string("n\0m", 3), {"6"}}, {"ok", {"7"}}};
    for (const char* magic : {"DBGINFOV2", "EDBGINFO"}) {
        TempDir dir;
        const ExtractRun run = ExtractInto(dir, EntryContainer(magic, entries));
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(run.files, (std::vector<std::string>{"entry_0.bin", "entry_1.bin", "entry_2.bin", "entry_3.bin",
                                                       "entry_4.bin", "entry_5.bin", "ok.bin"}));
        EXPECT_EQ(ReadWholeFile(dir.File("out/entry_2.bin")), "3");
        EXPECT_FALSE(fs::exists(dir.File("x.bin")));
    }
    TempDir dir;
    const ExtractRun run = ExtractInto(dir, BlockContainer({{"../x", {"1"}}, {"ok", {"2"}}}));
    EXPECT_EQ(run.files, (std::vector<std::string>{"entry_0.bin", "ok.bin"}));
    EXPECT_EQ(DumpExtractor::OutputFileName("dsp_mem", 3, true), "dsp_mem.bin");
    EXPECT_EQ(DumpExtractor::OutputFileName("a.bin", 3, true), "a.bin.bin");
    EXPECT_EQ(DumpExtractor::OutputFileName("a.bin", 3), "a.bin");
    EXPECT_EQ(DumpExtractor::OutputFileName("", 3), "entry_3.bin");
}

// Every cut of a container ends cleanly with a message, unless it falls
// where a container of fewer entries would end; never outside the folder and
// never with a crash.
TEST(DumpExtractor, TruncatedContainersAreRefusedCleanly) {
    const std::vector<FixtureEntry> entries = {{"sys_mem", {"[LoadInfo](a)"}}, {"b", {"bytes"}}};
    // Entry containers end cleanly behind their header and their first entry.
    const std::vector<std::pair<std::string, std::vector<size_t>>> containers = {
        {EntryContainer("DBGINFOV2", entries), {9, 9 + 4 + 7 + 4 + 13}},
        {EntryContainer("EDBGINFO", entries), {12, 12 + 4 + 7 + 4 + 13}},
        {BlockContainer(entries), {}},
        {Version4Container({{"sys_mem", 0, "[LoadInfo](a)"}, {"b", 4, "bytes"}}), {}},
        {Version1Container({"in", "ex", {"r"}, {{"s", {"t"}}}}), {7 + 8 + 2 + 8 + 2 + 4 + 4 + 1}}};
    TempDir dir;
    for (const auto& [container, clean] : containers) {
        for (size_t cut = 0; cut < container.size(); ++cut) {
            SCOPED_TRACE(cut);
            const ExtractRun run = ExtractInto(dir, container.substr(0, cut));
            const bool expectClean = std::find(clean.begin(), clean.end(), cut) != clean.end();
            EXPECT_EQ(run.messages.empty(), expectClean);
        }
    }
    for (const auto& item : fs::directory_iterator(dir.Path()))
        EXPECT_TRUE(item.path().filename() == "out" || item.path().filename() == "MemoryDump.bin");
}

// Hostile sizes are refused before anything is allocated for them.
TEST(DumpExtractor, HostileSizesAreFormatErrors) {
    TempDir dir;
    // An entry claiming 4 GB of content in a small file.
    std::string v2 = EntryContainer("DBGINFOV2", {{"a", {"abc"}}});
    v2[v2.size() - 7] = v2[v2.size() - 6] = v2[v2.size() - 5] = v2[v2.size() - 4] = char(0xFF);
    EXPECT_EQ(ExtractInto(dir, v2).messages, std::vector<std::string>{"File Format Error."});
    // A block claiming more than 1 GiB uncompressed (in the data area, the
    // table made unusable).
    std::string e1 = BlockContainer({{"a", {"abc"}}});
    e1[28] ^= 0x01; // the table's checksum
    const size_t dataStart = size_t(uint8_t(e1[32])) | size_t(uint8_t(e1[33])) << 8;
    ASSERT_EQ(DumpContainer::RestoreName(e1.substr(dataStart + 4, 1)), "a");
    e1[dataStart + 4 + 1 + 4 + 3] = char(0x7F); // uncompressed size 0x7Fxxxxxx
    EXPECT_EQ(ExtractInto(dir, e1).messages,
              (std::vector<std::string>{"Failed to compare check sum of table", "File Format Error."}));
    // A name length beyond the file.
    std::string v3 = EntryContainer("DBGINFOV3", {{"a", {"abc"}}});
    v3[9] ^= 0x40;
    EXPECT_EQ(ExtractInto(dir, v3).messages, std::vector<std::string>{"File Format Error."});
}

// Entries follow one another in the data area: a table entry that points back
// into bytes already read is refused, since a few table records could
// otherwise have one large block inflated again and again.
TEST(DumpExtractor, TableEntryPointingBackIsAFormatError) {
    const std::string content = PatternBytes(4000, 5);
    const std::string container = BlockContainer({{"a", {content}}, {"b", {content}}});
    // The table: "TABE", count, plain size, compressed size, checksum, data position.
    const auto le32 = [&](size_t at) { return LoadLe32(reinterpret_cast<const uint8_t*>(container.data() + at)); };
    ASSERT_EQ(container.compare(12, 4, "TABE"), 0);
    std::string table(le32(20), '\0');
    uLongf plainSize = uLongf(table.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(table.data()), &plainSize,
                         reinterpret_cast<const Bytef*>(container.data() + 40), le32(24)),
              Z_OK);
    // Each record: name length, a one-letter name, the block count, one block, the position.
    const size_t record = 4 + 1 + 4 + 12 + 8;
    ASSERT_EQ(table.size(), 2 * record);
    const std::string original = table;
    table.replace(2 * record - 8, 8, table.substr(record - 8, 8)); // "b" at the position of "a"

    const auto rewrite = [&](const std::string& plain) {
        std::string out = container;
        uLongf size = compressBound(uLong(plain.size()));
        std::string packed(size, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                            reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 5),
                  Z_OK);
        packed.resize(size);
        const uint32_t sum = DumpContainer::Checksum(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
        for (int i = 0; i < 4; ++i) {
            out[24 + size_t(i)] = char(uint8_t(size >> (8 * i)));
            out[28 + size_t(i)] = char(uint8_t(sum >> (8 * i)));
        }
        out.replace(40, packed.size(), packed);
        return out;
    };
    TempDir dir;
    // The table rewritten as it was still reads both entries.
    ExtractRun run = ExtractInto(dir, rewrite(original));
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.files, (std::vector<std::string>{"a.bin", "b.bin"}));
    run = ExtractInto(dir, rewrite(table));
    EXPECT_EQ(run.messages, std::vector<std::string>{"File Format Error."});
    EXPECT_EQ(run.files, std::vector<std::string>{"a.bin"});
    EXPECT_EQ(ReadWholeFile(dir.File("out/a.bin")), content);
}

// The version mark: 5 and above is refused, anything not "V<n>" is version 1.
TEST(DumpExtractor, VersionMarks) {
    TempDir dir;
    EXPECT_EQ(ExtractInto(dir, "DBGINFOV5" + std::string(40, 'x')).messages,
              std::vector<std::string>{"Symharvest version is too old. Please upgrade your Symharvest."});
    std::string v1 = Version1Container({"in", "ex", {}, {}});
    ASSERT_EQ(v1.compare(0, 7, "DBGINFO"), 0);
    const ExtractRun run = ExtractInto(dir, v1);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(ReadWholeFile(dir.File("out/external_ram.bin")), "ex");
    std::string unknown = EntryContainer("EDBGINFO", {});
    unknown[8] = 3;
    EXPECT_EQ(ExtractInto(dir, unknown).messages,
              std::vector<std::string>{"File format error. Not support this file version. Please upgrade Symharvest."});
    EXPECT_EQ(ExtractInto(dir, "NOTADUMP").messages,
              std::vector<std::string>{"File format error. Failed to read header."});
    EXPECT_EQ(ExtractInto(dir, "DBG").messages, std::vector<std::string>{"File Format Error."});
    DumpExtractor extractor(nullptr);
    for (const char* path : {"missing.bin", "out"}) {
        extractor.ReadDumpContainer(dir.File(path), dir.File("out/"));
        EXPECT_EQ(extractor.Messages(), std::vector<std::string>{"Could not open the bin file."}) << path;
    }
}

// The marker and its text are found across chunk boundaries at every split;
// version 4 passes over the format string itself.
TEST(LoadInfoScanner, FindsTheTextAcrossChunks) {
    const std::string memory = std::string("junk[Load") + '\0' + "[LoadInfo]" + std::string(1, '\0') +
                               "..[LoadInfo]%s" + std::string(1, '\0') + "[LoadInfo](B)(V)(F)(T)" + '\0' + "tail";
    for (bool skip : {false, true}) {
        for (size_t a = 0; a <= memory.size(); ++a) {
            for (size_t b = a; b <= memory.size(); b += 3) {
                LoadInfoScanner scanner(skip);
                const auto* bytes = reinterpret_cast<const uint8_t*>(memory.data());
                scanner.Feed(bytes, a);
                scanner.Feed(bytes + a, b - a);
                scanner.Feed(bytes + b, memory.size() - b);
                scanner.Finish();
                ASSERT_TRUE(scanner.Found()) << a << ' ' << b;
                ASSERT_EQ(scanner.Text(), skip ? "(B)(V)(F)(T)" : "%s") << a << ' ' << b;
            }
        }
    }
    LoadInfoScanner open(false);
    const std::string tail = "[LoadInfo](unterminated";
    open.Feed(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
    EXPECT_FALSE(open.Found());
    open.Finish();
    EXPECT_EQ(open.Text(), "(unterminated");
}

// The log rotates the old one to ".bak" and writes lines only once on.
TEST(SymharvestLog, RotatesAndWritesOnlyWhenOn) {
    TempDir dir;
    const std::string path = dir.File("Symharvest.log");
    ASSERT_TRUE(WriteWholeFile(path, "old"));
    ASSERT_TRUE(WriteWholeFile(path + ".bak", "older"));
    {
        SymharvestLog log(path);
        EXPECT_EQ(ReadWholeFile(path + ".bak"), "old");
        EXPECT_FALSE(fs::exists(path));
        ExtractInto(dir, EntryContainer("DBGINFOV2", {{"a", {"abc"}}}), false, &log);
        EXPECT_FALSE(fs::exists(path));
        log.SwitchOn();
        ExtractInto(dir, EntryContainer("DBGINFOV2", {{"a", {"abc"}}}), false, &log);
    }
    const std::string text = ReadWholeFile(path);
    const std::vector<std::string> lines = {"Extract " + dir.File("out/"), "File position 9",
                                            "File name size: 1, File name: a.bin.", "File size: 3.",
                                            "File position 21"};
    size_t at = 0;
    for (const std::string& line : lines) {
        ASSERT_EQ(text[at], '\n');
        EXPECT_EQ(text.substr(at + 25, line.size()), line);
        at += 25 + line.size();
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(SymharvestLog::LinePrefix(7, 5, 3, 9, 2026, 12, 1), "\n07:05:03:009 2026/12/01 ");
}
