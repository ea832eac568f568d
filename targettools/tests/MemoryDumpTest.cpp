// The dump's logic against a fake target: the report forms turned into
// memory types, the step rule, the container written from the reads, and
// the failures (a stop, a refused retry, a silent target ended by the
// watchdog, a script that keeps retrying).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "AEvent.h"
#include "MemoryDump.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A target's memory: every address reads as a byte of its own.
uint8_t MemoryByte(uint32_t address) { return uint8_t(address * 31 + (address >> 8) * 7 + (address >> 16)); }

// Both the fake's reads and the expected images come from here. The higher address bytes enter the
// sum, so blocks 256 bytes apart differ: the byte at 0 is 0 and the one at 0x100 is 7.
Bytes Memory(uint32_t address, uint32_t size) {
    Bytes b(size);
    for (uint32_t i = 0; i < size; ++i)
        b[i] = MemoryByte(address + i);
    return b;
}

// Stands in for the target side of the dump. Reads return the computed memory, fail by number, or
// hang until they are aborted. Reads and AbortWait may come from different threads, hence the
// atomic counters, the lock and the event.
class FakeDumpEngine : public DumpEngine {
public:
    // Reads numbered from 1 that fail; silent: the read waits for its abort.
    std::vector<int> failing;
    bool silent = false;
    std::vector<uint32_t> features;
    // An empty configuration makes QueryRazeHeader report failure, which is the state of a test
    // that does not set it.
    Bytes razeConfig;
    std::function<void(int)> afterRead; // called with the read's number
    std::atomic<int> reads{0};
    std::atomic<int> aborts{0};
    std::vector<uint32_t> steps;

    bool ReadMemory(uint32_t address, uint32_t length, uint32_t step, uint8_t* destination, bool, uint32_t,
                    int* out) override {
        // Counted before anything else, so the first read is number 1, and a test that polls reads
        // sees a silent read as soon as it has begun.
        const int n = ++reads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            steps.push_back(step);
        }
        // Returns false after an abort, or after 60 seconds if none comes, and leaves destination
        // and out untouched.
        if (silent) {
            abort_.Wait(60000);
            // The event is manual-reset and would stay set; without the reset the next silent read
            // would end at once instead of waiting for an abort of its own.
            abort_.Reset();
            return false;
        }
        const bool fail = std::find(failing.begin(), failing.end(), n) != failing.end();
        // A failed read copies nothing, so a retry has to fill the buffer itself for the image to
        // match.
        if (!fail) {
            const Bytes bytes = Memory(address, length);
            std::copy(bytes.begin(), bytes.end(), destination);
        }
        *out = 0;
        // Runs on the reading thread, after the copy and before the return. A stop set here
        // therefore meets a chunk that has already been read in full.
        if (afterRead)
            afterRead(n);
        return !fail;
    }
    // Copies the whole configuration, so the destination must have room for it.
    bool QueryRazeHeader(uint8_t* destination, int* length, int* out) override {
        std::copy(razeConfig.begin(), razeConfig.end(), destination);
        *length = int(razeConfig.size());
        *out = 0;
        return !razeConfig.empty();
    }
    // The event stays set until a read resets it, so an abort that arrives just before the read
    // starts to wait is not lost.
    void AbortWait() override {
        ++aborts;
        abort_.Set();
    }
    bool HasFeature(uint32_t feature) const override {
        return std::find(features.begin(), features.end(), feature) != features.end();
    }

private:
    AEvent abort_{AEvent::ManualReset, false};
    std::mutex mutex_;
};

// Keeps what the dump reports, in order, and answers its questions from preset values. The lists
// have no lock, so a test reads them only after the dump has returned.
class RecordingHost : public DumpHost {
public:
    std::vector<std::string> lines, infos, errors;
    std::vector<int> progress;
    int retryQuestions = 0;
    int retryAnswersLeft = 0; // Retry this many times, then Cancel
    int injected = 0;
    int finishedOk = 0, finishedFailed = 0;

    void LogLumInfo(const std::string& line) override { lines.push_back(line); }
    void ShowDumpInfo(const std::string& text) override { infos.push_back(text); }
    void PostDumpError(const std::string& error, const std::string&) override { errors.push_back(error); }
    void Progress(int percent) override { progress.push_back(percent); }
    // When the dump has been stopped the answer is no, and the check of running comes first so
    // that no prepared Retry is used up. With none prepared, the first question is already a
    // Cancel.
    bool AskRetry(const std::atomic<bool>& running) override {
        ++retryQuestions;
        return running && retryAnswersLeft-- > 0;
    }
    void InjectAssertCallback() override { ++injected; }
    // One call raises exactly one of the two counters, so a test can tell a dump that ended badly
    // from one that never reported its end.
    void FinishTclMemoryDump(bool ok) override { ++(ok ? finishedOk : finishedFailed); }
    // The path chooser of a dump without a path: empty is a cancel.
    std::string chosenPath;
    int pathQuestions = 0;
    std::string ChooseDumpPath(const std::atomic<bool>&) override {
        ++pathQuestions;
        return chosenPath;
    }
};

// A file that is missing gives an empty result, so a test then fails in its comparison.
Bytes ReadDumpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// HOME has to be set: getenv returns null otherwise, and a std::string cannot be built from that.
std::string Home() { return std::getenv("HOME"); }

// Ties the two fakes and the state to one dump. The dump works on these very objects, so a test
// sets them before the call and reads the results from them afterwards.
struct DumpRig {
    FakeDumpEngine engine;
    RecordingHost host;
    MemoryDumpState state;
    DumpContext dump{engine, host, state};
    DumpRig() {
        // The dump goes on only while this is true; clearing it is how the tests stop one.
        state.running = true;
        state.dumpPath = Home() + "/MemoryDump.bin";
        // A minute keeps the watchdog out of tests that are not about it; the test of the silent
        // target lowers it to 20 ms.
        state.readTimeoutMs = 60000;
    }
    // The container's entries, each decompressed.
    std::vector<std::pair<std::string, Bytes>> Entries(const std::string& path, int* trailer = nullptr) {
        // Reads the container back through the product's own reader, so the format is checked by a
        // round trip. The trailer code is handed out only when a pointer is given, as it matters
        // just to tests about how the dump ended.
        const Bytes file = ReadDumpFile(path);
        DumpContainerContents contents;
        std::string error;
        EXPECT_TRUE(ReadDumpContainer(file.data(), file.size(), contents, error)) << error;
        if (trailer)
            *trailer = contents.trailerCode;
        std::vector<std::pair<std::string, Bytes>> out;
        for (const auto& item : contents.items) {
            Bytes content;
            EXPECT_TRUE(ExtractDumpItem(file.data(), file.size(), contents, item, content, error)) << error;
            out.emplace_back(item.name, content);
        }
        return out;
    }
};

// The step is the size of one read, and the dump reads in chunks of several steps. A test passes
// its own step when the chunk limits matter.
CMemoryTypeInfo Type(const char* name, std::vector<std::pair<uint32_t, uint32_t>> blocks, uint32_t step = 1024) {
    CMemoryTypeInfo type(name, 1);
    type.step = step;
    for (auto [address, size] : blocks)
        type.AddBlock(address, size);
    return type;
}

// Report bytes: u32 words.
std::string Words(std::initializer_list<uint32_t> words) {
    // Writes each word low byte first, so 0x2000 becomes 00 20 00 00 on any host.
    std::string out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(char(w >> (8 * i)));
    return out;
}

} // namespace

// ------------------------------------------------------------ paths and lines

TEST(MemoryDumpPaths, NormalisationOfBothModes) {
    // Single mode needs a file, so a folder gets the default name while a path that already names
    // a .bin file is kept. The other mode needs a folder with a closing slash, so the file name is
    // cut off. An empty path stays empty, which later makes the dump ask for one.
    struct Case {
        const char* in;
        bool single;
        const char* out;
    } cases[] = {
        {"/tmp/dumps", true, "/tmp/dumps/MemoryDump.bin"},
        {"/tmp/dumps/", true, "/tmp/dumps/MemoryDump.bin"},
        {"/tmp/a.bin", true, "/tmp/a.bin"},
        {"/tmp/dumps/MemoryDump.bin", false, "/tmp/dumps/"},
        {"/tmp/dumps", false, "/tmp/dumps/"},
        {"/tmp/dumps/", false, "/tmp/dumps/"},
        {"", true, ""},
        {"", false, ""},
    };
    // The last argument is false here, so the paths under /tmp are only rewritten and no folder is
    // made.
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeOutputPath(c.in, c.single, false), c.out) << c.in << " " << c.single;
    // With true the missing folders are created, both levels of x/y, and stat then finds them.
    const std::string made = NormalizeOutputPath(Home() + "/x/y", true, true);
    struct stat st {};
    EXPECT_EQ(::stat((Home() + "/x/y").c_str(), &st), 0);
    EXPECT_EQ(made, Home() + "/x/y/MemoryDump.bin");
}

TEST(MemoryDumpPaths, TheFinishLineNamesTheWrittenFileOrTheFolder) {
    // The path written wins over the path asked for, so the line names the numbered file that
    // really holds the dump.
    EXPECT_EQ(DumpStatusLine(2, "/d/MemoryDump.bin", "/d/MemoryDump_1.bin"),
              "[Memory Dump] Finish.Please see /d/MemoryDump_1.bin.");
    // A path that ends in a slash selects the folder form. Its text has a space after "Finish."
    // that the file form lacks, and both are compared exactly.
    EXPECT_EQ(DumpStatusLine(2, "/d/", "/d/"), "[Memory Dump] Finish. Please see *.bin in /d/.");
    EXPECT_EQ(DumpStatusLine(3, "", ""), "[Memory Dump] Failed. Exit before dump finished.");
    EXPECT_EQ(DumpStatusLine(4, "", ""), "[Memory Dump] Inject \"assert_callback\" string to MOD_SST_COMMON.");
}

TEST(MemoryDumpTimeouts, ConfigValuesWinOverThePortDefaults) {
    MemoryDumpState state;
    // Zero means that no value is configured, so the defaults apply. The last argument picks the
    // default for the read timeout: 10 seconds with true, 20 with false.
    ApplyDumpTimeouts(state, 0, 0, 0, true);
    EXPECT_EQ(state.readTimeoutMs, 10000);
    EXPECT_EQ(state.queryTimeoutMs, 5000);
    EXPECT_EQ(state.razeTimeoutMs, 10000);
    ApplyDumpTimeouts(state, 0, 0, 0, false);
    EXPECT_EQ(state.readTimeoutMs, 20000);
    ApplyDumpTimeouts(state, 3000, 4000, 5000, false);
    EXPECT_EQ(state.readTimeoutMs, 3000);
    EXPECT_EQ(state.queryTimeoutMs, 4000);
    EXPECT_EQ(state.razeTimeoutMs, 5000);
}

// ------------------------------------------------------------ report forms

TEST(MemoryDumpReports, TheStepFollowsTheSizeInTheName) {
    // Without the relay the smaller of the read step and the size in the name counts: 0x2000
    // against 0x1000 gives 0x1000. With it the name's size replaces the read step, up to 0xFC00,
    // so 0x20000 is cut while 0x800 is kept. A name without a number leaves the read step of 8192.
    struct Case {
        const char* name;
        uint32_t readStep;
        bool relay, ast;
        uint32_t step;
    } cases[] = {
        {"sys_mem__size__0x2000", 8192, false, false, 0x2000},
        {"sys_mem__size__0x2000", 0x4000, false, false, 0x2000},
        {"sys_mem__size__0x2000", 0x1000, false, false, 0x1000},
        {"sys_mem__size__0x20000", 8192, true, false, 0xFC00}, // the relay's limit
        {"sys_mem__size__0x800", 8192, true, false, 0x800},
        {"sys_mem__size__0x20000", 8192, true, true, 8192}, // an ast_mem capable dump keeps the read step
        {"sys_mem__size__", 8192, true, false, 8192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryTypeStep(c.name, c.readStep, c.relay, c.ast), c.step) << c.name;
}

namespace {
// The enumeration carries both the type name and its step in one identifier, and "odd" has no size
// part, which a failure case uses. Leaving the enumeration out gives the database for the
// missing-enumeration error.
TargetTypeDB TypeReportDb(bool withEnum = true) {
    TestTargetDb decl;
    decl.Struct("tst_query_memory_range_report_struct",
                "unsigned char token; unsigned char last; unsigned short mem_type_num; unsigned int buf[1]");
    if (withEnum)
        decl.Enum("tst_mem_type_string_enum",
                  "sys_mem__size__0x2000 = 1, dsp_mem__size__0x400 = 2, raze__size__0x1000 = 3, odd = 4");
    TargetTypeDB db;
    EXPECT_TRUE(decl.LoadInto(db));
    return db;
}
// Builds the four header bytes by hand, with the count low byte first in the last two. The words
// after them are a type number, a number of blocks, and then an address and a size for each block.
std::string TypeReport(uint16_t count, std::initializer_list<uint32_t> words) {
    std::string report = {char(0), char(1), char(count & 0xFF), char(count >> 8)};
    return report + Words(words);
}
} // namespace

TEST(MemoryDumpReports, TypeReportsGiveTypesWithTheirSteps) {
    const TargetTypeDB db = TypeReportDb();
    std::vector<CMemoryTypeInfo> types;
    std::string error;
    // sys_mem: two zero-size blocks at one address, two 0x100 blocks at another.
    const std::vector<std::string> reports = {
        TypeReport(2, {1, 4, 0x100, 0, 0x100, 0, 0x200, 0x100, 0x200, 0x100, 2, 1, 0xC00000, 0x40}),
        TypeReport(1, {1, 1, 0x100, 0}), // again zero at a known address: skipped, the type is left out
    };
    // Of the two empty blocks at 0x100 the second is dropped, while both blocks of 0x100 bytes at
    // 0x200 stay, which leaves three. The second report brings only the known empty block again
    // and so adds no type.
    ASSERT_TRUE(MemoryTypesFromTypeReports(db, reports, 8192, false, true, types, error)) << error;
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].name, "sys_mem");
    EXPECT_EQ(types[0].step, 0x2000u);
    EXPECT_EQ(types[0].blockAddresses, (std::vector<uint32_t>{0x100, 0x200, 0x200}));
    EXPECT_EQ(types[0].blockSizes, (std::vector<uint32_t>{0, 0x100, 0x100}));
    EXPECT_EQ(types[1].name, "dsp_mem");
    EXPECT_EQ(types[1].step, 0x400u);
    // The table has one entry per block, three for sys_mem and one for dsp_mem. The two blocks at
    // the same address 0x200 therefore share a name.
    const auto entries = BuildDumpTable(types);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].name, entries[2].name); // two entries of one name
}

TEST(MemoryDumpReports, HostileOrUnknownTypeReportsFailWithTheirMessage) {
    const TargetTypeDB db = TypeReportDb();
    struct Case {
        std::string report;
        const char* error;
    } cases[] = {
        {TypeReport(1, {9, 0}), "Failed to get memory type."},
        {TypeReport(1, {4, 0}), "Failed to get memory size."},
        {TypeReport(3, {1, 1, 0, 4}), "The report tst_query_memory_range_report_struct counts 3 memory types but "
                                      "holds fewer."},
        {TypeReport(1, {1, 0x40000000, 0, 4}), "The report tst_query_memory_range_report_struct counts 1073741824 "
                                               "blocks but holds fewer."},
        {std::string(3, '\0'), "The report tst_query_memory_range_report_struct is too short for mem_type_num."},
    };
    // 9 is no enumerator, and 4 is "odd", which has no size in its name. 0x40000000 blocks of 8
    // bytes would wrap to 0 in 32 bits, so that count must not slip past the length check. Three
    // bytes end inside the count, which takes bytes 2 and 3.
    for (const Case& c : cases) {
        std::vector<CMemoryTypeInfo> types;
        std::string error;
        EXPECT_FALSE(MemoryTypesFromTypeReports(db, {c.report}, 8192, false, false, types, error));
        EXPECT_EQ(error, c.error);
    }
    std::vector<CMemoryTypeInfo> types;
    std::string error;
    // A report of zero types is complete in itself, so what fails in these two calls is the
    // database: first without the enumeration, then without the struct.
    EXPECT_FALSE(MemoryTypesFromTypeReports(TypeReportDb(false), {TypeReport(0, {})}, 8192, false, false, types,
                                            error));
    EXPECT_EQ(error, "Failed to find tst_mem_type_string_enum in database.");
    EXPECT_FALSE(MemoryTypesFromTypeReports(TargetTypeDB{}, {TypeReport(0, {})}, 8192, false, false, types, error));
    EXPECT_EQ(error, "struct tst_query_memory_range_report_struct is not defined.");
}

namespace {
// Without the pointer the field is renamed and not removed, so the later offsets stay the same and
// only the lookup by name can fail.
TargetTypeDB ElementCountDb(bool withPointer = true) {
    TestTargetDb decl;
    decl.Struct("tst_query_memory_range_report_struct",
                std::string("unsigned int address_softLA; unsigned int length_softLA; ") +
                    (withPointer ? "unsigned int ptr_softLA; " : "unsigned int other; ") +
                    "unsigned short noOfSystemElement; unsigned short noOfDspElement; unsigned short "
                    "noOfMcuElement; unsigned short pad; unsigned int buf[1]");
    decl.Struct("tst_query_fcore_memory_range_report_struct",
                "unsigned int address_softLA; unsigned int length_softLA; unsigned int ptr_softLA; unsigned short "
                "noOfFCoreElement; unsigned short pad; unsigned int buf[1]");
    TargetTypeDB db;
    EXPECT_TRUE(decl.LoadInto(db));
    return db;
}
// The system and DSP counts share one word, the system count in the low half, to match the two
// 16-bit fields. The MCU count takes the low half of the next word and leaves the pad zero.
std::string CountReport(uint32_t razeAddress, uint32_t razeLength, uint32_t razePointer, uint16_t sys, uint16_t dsp,
                        uint16_t mcu, std::initializer_list<uint32_t> words) {
    return Words({razeAddress, razeLength, razePointer, uint32_t(sys) | uint32_t(dsp) << 16, mcu}) + Words(words);
}
} // namespace

TEST(MemoryDumpReports, ElementCountsGiveTypesAndTheRazeRing) {
    const TargetTypeDB db = ElementCountDb();
    std::vector<CMemoryTypeInfo> types;
    std::string error;
    // The counts are numbers of words, not of blocks: 4 system words are the two pairs 0/0x40 and
    // 0x1000/0x20, and 2 MCU words are the one pair 0xF000/8.
    const std::string report = CountReport(0x9000, 0x100, 0x9000, 4, 0, 2, {0, 0x40, 0x1000, 0x20, 0xF000, 8});
    const std::string fcore = Words({0x7000, 0x10, 0x7008, 2}) + Words({0x5000, 0x30});
    ASSERT_TRUE(MemoryTypesFromElementCounts(db, report, &fcore, 1024, types, error)) << error;
    // A type with a count of zero is kept without blocks here, as dsp_mem shows, whereas the type
    // reports leave such a type out. The optional second report adds the last two types.
    ASSERT_EQ(types.size(), 6u);
    EXPECT_EQ(types[0].name, "sys_mem");
    EXPECT_EQ(types[0].blockSizes, (std::vector<uint32_t>{0x40, 0x20}));
    EXPECT_EQ(types[1].name, "dsp_mem");
    EXPECT_TRUE(types[1].blockSizes.empty());
    EXPECT_EQ(types[2].name, "bb_reg");
    EXPECT_EQ(types[2].blockAddresses, std::vector<uint32_t>{0xF000});
    // The write pointer at the start: the whole buffer, then a block of 0.
    EXPECT_EQ(types[3].name, "raze");
    EXPECT_EQ(types[3].blockAddresses, (std::vector<uint32_t>{0x9000, 0x9000}));
    EXPECT_EQ(types[3].blockSizes, (std::vector<uint32_t>{0x100, 0}));
    EXPECT_EQ(types[4].name, "fcore_mem");
    EXPECT_EQ(types[4].fcore, 1);
    EXPECT_EQ(types[5].name, "fcore_raze");
    // The write pointer 0x7008 is halfway through the 0x10 bytes at 0x7000, so the ring splits
    // into 8 bytes from the pointer to the end and 8 from the start.
    EXPECT_EQ(types[5].blockSizes, (std::vector<uint32_t>{8, 8}));
}

TEST(MemoryDumpReports, CountsBeyondTheReportAndAStrayWritePointerFail) {
    const TargetTypeDB db = ElementCountDb();
    struct Case {
        std::string report;
        const char* error;
    } cases[] = {
        {CountReport(0, 0, 0, 0xFFFF, 0, 0, {1, 2}),
         "The report tst_query_memory_range_report_struct counts 65535 words in buf but holds 2."},
        {CountReport(0x9000, 0x100, 0x9101, 0, 0, 0, {}),
         "The RAZE write pointer 0x00009101 lies outside the buffer at 0x00009000 of 0x00000100 bytes."},
        {CountReport(0x9000, 0x100, 0x8FFF, 0, 0, 0, {}),
         "The RAZE write pointer 0x00008FFF lies outside the buffer at 0x00009000 of 0x00000100 bytes."},
        {Words({1, 2}), "The report tst_query_memory_range_report_struct is too short for noOfSystemElement."},
    };
    // The first count claims 65535 words where two follow. The two stray pointers lie on either
    // side of the buffer 0x9000 to 0x9100: 0x9101 past its end and 0x8FFF before its start. The
    // last report has 8 bytes, but the system count begins at offset 12.
    for (const Case& c : cases) {
        std::vector<CMemoryTypeInfo> types;
        std::string error;
        EXPECT_FALSE(MemoryTypesFromElementCounts(db, c.report, nullptr, 1024, types, error));
        EXPECT_EQ(error, c.error);
    }
    std::vector<CMemoryTypeInfo> types;
    std::string error;
    // The report itself is well formed and all zero; only the renamed field in the database makes
    // it fail.
    EXPECT_FALSE(MemoryTypesFromElementCounts(ElementCountDb(false), CountReport(0, 0, 0, 0, 0, 0, {}), nullptr,
                                              1024, types, error));
    EXPECT_EQ(error, "ptr_softLA is not defined in tst_query_memory_range_report_struct");
}

// ------------------------------------------------------------ writing

TEST(MemoryDumpWriting, EveryEntryHoldsTheImageAtItsAddress) {
    DumpRig rig;
    // The first feature goes with the configuration put in front of the RAZE bytes, the second
    // with the single assert callback counted below.
    rig.engine.features = {TargetCapability::kRazeEmiQueryEnable, TargetCapability::kAssertCallbackEnable};
    rig.engine.razeConfig = {1, 2, 3, 4, 5};
    // A block larger than one chunk (16 steps of 256), and a RAZE ring.
    const std::vector<CMemoryTypeInfo> types = {Type("sys_mem", {{0x10000, 0x1234}, {0x40000, 0x10}}, 256),
                                                Type("raze", {{0x9080, 0x80}, {0x9000, 0x80}})};
    // 0x1234 is 4660 bytes: a full chunk of 4096, then a rest of 564, which is two full steps and
    // 52 bytes. The image only matches if the short last step is handled.
    ASSERT_TRUE(WriteMemoryDumpV4(rig.dump, types));
    // Comes after the container is written, because it reports the result to the host: the closing
    // line and the finish call.
    EndDump(rig.dump, true);
    int trailer = 0;
    const auto entries = rig.Entries(rig.state.writtenPath, &trailer);
    // -1 marks a container that ran to its end; a stopped dump leaves 3 and a cancelled retry 0.
    EXPECT_EQ(trailer, -1);
    // Four blocks give three entries, because the two halves of the RAZE ring are joined into one.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, "sys_mem_0x00010000.bin");
    EXPECT_EQ(entries[0].second, Memory(0x10000, 0x1234));
    EXPECT_EQ(entries[1].second, Memory(0x40000, 0x10));
    EXPECT_EQ(entries[2].first, "sla_mem.bin");
    // The entry opens with an eight-letter mark and a 32-bit length, low byte first. The 9 matches
    // the four bytes of the length itself plus the five configuration bytes.
    Bytes sla = {'R', 'A', 'Z', 'E', '_', 'B', 'I', 'N', 9, 0, 0, 0, 1, 2, 3, 4, 5};
    // The halves follow in the order of the blocks and not of their addresses, so 0x9080 comes
    // before 0x9000.
    for (const Bytes& part : {Memory(0x9080, 0x80), Memory(0x9000, 0x80)})
        sla.insert(sla.end(), part.begin(), part.end());
    EXPECT_EQ(entries[2].second, sla);
    EXPECT_EQ(rig.host.progress.back(), 100);
    EXPECT_EQ(rig.host.injected, 1);
    EXPECT_EQ(rig.host.lines.back(), "Finish Memory Dump.");
    EXPECT_EQ(rig.host.finishedOk, 1);
}

TEST(MemoryDumpWriting, AnExistingFileGivesANumberedName) {
    DumpRig rig;
    // With the plain name and _1 both taken, the first free name is _2. The old file must keep its
    // content, as a dump never replaces an earlier one here.
    std::ofstream(Home() + "/MemoryDump.bin") << "old";
    std::ofstream(Home() + "/MemoryDump_1.bin") << "old";
    ASSERT_TRUE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0, 16}})}));
    EXPECT_EQ(rig.state.writtenPath, Home() + "/MemoryDump_2.bin");
    EXPECT_EQ(ReadDumpFile(Home() + "/MemoryDump.bin"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(rig.Entries(rig.state.writtenPath).at(0).second, Memory(0, 16));
}

TEST(MemoryDumpWriting, ATotalOfZeroWritesOnlyTheMagic) {
    DumpRig rig;
    // Blocks exist but add up to nothing, so the dump fails with a message. The file has been
    // opened by then and holds just the nine letters of the magic, with no trailer.
    EXPECT_FALSE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0x100, 0}, {0x200, 0}})}));
    EXPECT_EQ(rig.host.infos, std::vector<std::string>{"The total length of memory is zero."});
    const Bytes file = ReadDumpFile(rig.state.writtenPath);
    EXPECT_EQ(std::string(file.begin(), file.end()), "DBGINFOV4");
}

TEST(MemoryDumpWriting, OneFilePerEntryHoldsTheRawBytes) {
    DumpRig rig;
    rig.state.singleMode = false;
    // Creates the folder and adds the closing slash, so the file names of the entries can be put
    // straight after it.
    rig.state.dumpPath = NormalizeOutputPath(Home() + "/raw", false, true);
    ASSERT_TRUE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0x20, 0x50}}), Type("dsp_mem", {{0x400, 0x30}})}));
    // The files hold the memory as read, neither compressed nor wrapped, so they can be compared
    // directly.
    EXPECT_EQ(ReadDumpFile(Home() + "/raw/sys_mem_0x00000020.bin"), Memory(0x20, 0x50));
    EXPECT_EQ(ReadDumpFile(Home() + "/raw/dsp_mem_0x00000400.bin"), Memory(0x400, 0x30));
}

// A dump without a path asks for one in both modes and in the legacy form; a
// cancelled chooser writes nothing and the dump ends as no success.
TEST(MemoryDumpWriting, ADumpWithoutAPathAsksForOneAndACancelIsNoSuccess) {
    struct Case {
        const char* what;
        bool singleMode;
        bool legacy;
        const char* chosen; // under the test's folder; null: cancelled
        const char* written;
    } cases[] = {
        {"one file per entry", false, false, "raw", "raw/sys_mem_0x00000020.bin"},
        {"one file per entry, cancelled", false, false, nullptr, nullptr},
        {"single container", true, false, "one.bin", "one.bin"},
        {"single container, cancelled", true, false, nullptr, nullptr},
        {"legacy", true, true, "old.bin", "old.bin"},
        {"legacy, cancelled", true, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, so that the check for an empty folder cannot be upset
        // by files of an earlier one.
        TempDir dir;
        DumpRig rig;
        rig.state.singleMode = c.singleMode;
        // Removes the path that DumpRig sets, since an empty path is what makes the dump ask.
        rig.state.dumpPath.clear();
        if (c.chosen)
            rig.host.chosenPath = dir.File(c.chosen);
        // Covers the same 0x40 bytes at 0x20 as the block of the other form, so both kinds of dump
        // can share the checks.
        LegacyRanges legacy;
        legacy.internalStart = 0x20;
        legacy.internalSize = 0x40;
        const bool ok = c.legacy ? WriteLegacyMemoryDump(rig.dump, legacy)
                                 : WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0x20, 0x40}})});
        // Called for failures too, because the host has to hear of the end either way; exactly one
        // of the two finish counters goes up.
        EndDump(rig.dump, ok);
        EXPECT_EQ(rig.host.pathQuestions, 1);
        EXPECT_EQ(ok, c.chosen != nullptr);
        EXPECT_EQ(rig.host.finishedOk, c.chosen ? 1 : 0);
        EXPECT_EQ(rig.host.finishedFailed, c.chosen ? 0 : 1);
        // Compares only the beginning, which the file form and the folder form of the finish line
        // have in common.
        const bool finishLine = std::any_of(rig.host.lines.begin(), rig.host.lines.end(), [](const std::string& l) {
            return l.rfind("[Memory Dump] Finish.", 0) == 0;
        });
        EXPECT_EQ(finishLine, c.chosen != nullptr);
        EXPECT_EQ(std::count(rig.host.infos.begin(), rig.host.infos.end(), "Finish Memory Dump."), c.chosen ? 1 : 0);
        if (!c.chosen) {
            EXPECT_EQ(rig.host.lines.front(), "[Memory Dump] Failed. Exit before dump finished.");
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing is written";
            continue;
        }
        // In folder mode the written path is the folder with a slash added, not one of the files
        // in it.
        EXPECT_EQ(rig.state.writtenPath, c.singleMode ? dir.File(c.written) : dir.File(c.chosen) + "/");
        const Bytes written = ReadDumpFile(dir.File(c.written));
        if (c.singleMode) {
            // A container is checked by size alone: with its own data around the entry it is
            // larger than the 0x40 bytes of memory. The content of containers is covered by the
            // tests that read them back.
            EXPECT_GT(written.size(), 0x40u);
        } else {
            EXPECT_EQ(written, Memory(0x20, 0x40));
        }
    }
}

TEST(MemoryDumpWriting, AStopBetweenEntriesKeepsTheFinishedOnesWithCode3) {
    DumpRig rig;
    rig.engine.afterRead = [&](int n) {
        if (n == 2)
            rig.state.running = false; // "&Exit" while the second entry is read
    };
    // Set before the dump begins and yet two entries are written, so this flag does not end the
    // dump by itself; clearing running does.
    rig.state.cancel = true;
    const std::vector<CMemoryTypeInfo> types = {Type("sys_mem", {{0, 0x100}, {0x1000, 0x100}, {0x2000, 0x100}})};
    EXPECT_FALSE(WriteMemoryDumpV4(rig.dump, types));
    EndDump(rig.dump, false);
    int trailer = -1;
    const auto entries = rig.Entries(rig.state.writtenPath, &trailer);
    // 3 tells a reader that the dump was stopped, so the two entries are whole but not all that
    // was asked for.
    EXPECT_EQ(trailer, 3);
    ASSERT_EQ(entries.size(), 2u); // the second entry's chunk was read before the stop was seen
    EXPECT_EQ(entries[1].second, Memory(0x1000, 0x100));
    EXPECT_EQ(rig.host.lines.front(), "[Memory Dump] Failed. Exit before dump finished.");
    EXPECT_EQ(rig.host.finishedFailed, 1);
}

TEST(MemoryDumpWriting, AFailedReadIsAskedAboutAndRetriedOrCancelled) {
    DumpRig rig;
    // Read 1 fills the first entry. Read 2 fails on the second and is answered with Retry, then
    // read 3 fails as well and gets Cancel. That makes two questions and two errors for the same
    // address.
    rig.engine.failing = {2, 3};
    rig.host.retryAnswersLeft = 1; // Retry once, then Cancel
    EXPECT_FALSE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0, 0x10}, {0x100, 0x10}})}));
    EXPECT_EQ(rig.host.retryQuestions, 2);
    ASSERT_EQ(rig.host.errors.size(), 2u);
    EXPECT_EQ(rig.host.errors[0], "Can't read memory.\n(start address: 0x00000100, size: 0x00000010, type: sys_mem,\n"
                                  "start address of block: 0x00000100, size of block: 0x00000010)");
    EXPECT_NE(std::find(rig.host.lines.begin(), rig.host.lines.end(), "[Memory Dump] Retry."), rig.host.lines.end());
    EXPECT_EQ(rig.host.lines.back(), "[Memory Dump] Cancel retry.");
    int trailer = -1;
    // The entry that could not be read is left out and the finished one stays readable. The
    // trailer is 0 here, not the 3 of a stopped dump.
    EXPECT_EQ(rig.Entries(rig.state.writtenPath, &trailer).size(), 1u);
    EXPECT_EQ(trailer, 0);
}

TEST(MemoryDumpWriting, AScriptStartedDumpRetriesWithoutAsking) {
    DumpRig rig;
    rig.state.scriptStarted = true;
    rig.state.interactive = false;
    // The first three reads fail and the fourth succeeds. All four ask for the same 16 bytes, and
    // neither an error nor a question reaches the host, as a script has nobody to answer.
    rig.engine.failing = {1, 2, 3};
    ASSERT_TRUE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0, 0x10}})}));
    EXPECT_EQ(rig.host.retryQuestions, 0);
    EXPECT_TRUE(rig.host.errors.empty());
    EXPECT_EQ(rig.engine.reads.load(), 4);
    EXPECT_EQ(rig.Entries(rig.state.writtenPath).at(0).second, Memory(0, 0x10));
}

TEST(MemoryDumpWriting, ASilentTargetIsEndedByTheWatchdog) {
    DumpRig rig;
    rig.engine.silent = true;
    // The fake would wait a whole minute, so it is the watchdog's abort after 20 ms that ends the
    // read. The read then counts as failed and leads to the usual question, which the host answers
    // with Cancel.
    rig.state.readTimeoutMs = 20;
    EXPECT_FALSE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0, 0x10}})}));
    EXPECT_EQ(rig.engine.aborts.load(), 1);
    EXPECT_EQ(rig.host.retryQuestions, 1);
}

TEST(MemoryDumpWriting, AChunkBufferThatCannotBeHadFailsWithTheEntrySize) {
    DumpRig rig;
    // A chunk is 16 steps, so this step asks for 32 GiB, a product that would wrap to 0 in 32
    // bits. The message names the entry's 16 bytes and not the size of the buffer.
    EXPECT_FALSE(WriteMemoryDumpV4(rig.dump, {Type("sys_mem", {{0, 0x10}}, 0x80000000u)}));
    EXPECT_EQ(rig.host.infos, std::vector<std::string>{"Incorrect size 16, type: sys_mem"});
}

TEST(MemoryDumpWriting, TheLegacyContainerRoundTrips) {
    DumpRig rig;
    LegacyRanges ranges;
    ranges.internalStart = 0x100;
    ranges.internalSize = 0x40;
    ranges.externalStart = 0x8000;
    ranges.externalSize = 0x4100;
    ranges.registerBlocks = {{0xF000, 8}};
    ranges.dspBlocks = {{0xC00000, 0x20}};
    ranges.razeStart = 0x9000;
    ranges.razeLength = 0x30;
    // The write pointer is 0x10 bytes into a ring of 0x30, so the oldest data starts there.
    ranges.razeWrite = 0x9010;
    ASSERT_TRUE(WriteLegacyMemoryDump(rig.dump, ranges));
    const auto items = rig.Entries(rig.state.writtenPath);
    // One entry for each range that was set: internal, external, register, DSP and the RAZE ring,
    // in that order. The names checked below have no .bin ending, unlike those of the newer
    // container.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].second, Memory(0x100, 0x40));
    EXPECT_EQ(items[1].second, Memory(0x8000, 0x4100));
    EXPECT_EQ(items[2].second, Memory(0xF000, 8));
    EXPECT_EQ(items[3].first, "dsp_mem_0x00C00000");
    // The ring is put in order of age: 0x20 bytes from the write pointer to the end at 0x9030,
    // then the 0x10 bytes from the start.
    Bytes ring = Memory(0x9010, 0x20);
    const Bytes head = Memory(0x9000, 0x10);
    ring.insert(ring.end(), head.begin(), head.end());
    EXPECT_EQ(items[4].first, "sla_mem");
    EXPECT_EQ(items[4].second, ring);
    EXPECT_EQ(rig.host.progress.back(), 100);
}

TEST(MemoryDumpWorkers, StoppingTheWorkerJoinsItAndEndsTheContainer) {
    DumpRig rig;
    rig.engine.silent = true; // every read waits until its watchdog ends it
    rig.state.readTimeoutMs = 60000;
    // Plenty of retries, so that the dump cannot end by running out of answers and only the stop
    // can finish it.
    rig.host.retryAnswersLeft = 1000;
    MemoryDumpWorker worker(rig.engine, rig.host, rig.state, std::vector<CMemoryTypeInfo>{Type("sys_mem", {{0, 16}})});
    ASSERT_TRUE(worker.Start());
    // Waits until the worker is inside a read. The counter goes up just before the fake starts to
    // wait, and an abort that falls in between still works because the event stays set.
    while (rig.engine.reads.load() == 0)
        std::this_thread::yield();
    // Set before running is cleared, so the worker already finds it when it notices the stop.
    rig.state.cancel = true;
    rig.state.running = false;
    rig.engine.AbortWait(); // "&Exit" ends the wait as the watchdog would
    // Has to come before the container is read: once the worker is joined, nothing writes to the
    // file or the state any more.
    worker.Stop();
    EXPECT_TRUE(worker.Finished());
    int trailer = -1;
    // Called for the trailer and for the check that the container can still be read; which entries
    // it holds does not matter here.
    rig.Entries(rig.state.writtenPath, &trailer);
    EXPECT_EQ(trailer, 3);
}
