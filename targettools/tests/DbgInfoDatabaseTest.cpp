// The DbgInfo database: the "LUMI" layout read byte for byte, the checks of
// the file's names against its path, the lookups (overlaps in name order,
// end excluded, last included, "N/A"), the caches, hostile files, and the
// caller address of a trace text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DbgInfoDatabase.h"
#include "DbgInfoFileBuilder.h"
#include "HexBytes.h"
#include "TempDir.h"

namespace {

// Written by hand: project "P", an empty second name, version "1.2.3", build
// time "2020/01/02 03:04", function "f" 0x1001..0x1011, file "a.c" with the
// range 0x1000..0x100F.
const char* const kHandMadeDbgInfo =
    "4C 55 4D 49 | 01 00 00 00 | 00 00 00 00 | 50 00 | 00 | 31 2E 32 2E 33 00 |"
    "32 30 32 30 2F 30 31 2F 30 32 20 30 33 3A 30 34 00 |"
    "2E 00 00 00 | 39 00 00 00 |"
    "66 00 01 10 00 00 11 10 00 00 | 00 |"
    "61 2E 63 00 01 00 00 00 00 10 00 00 0F 10 00 00 | 00";
// Project, version and build time of the bytes above, with the dots, slashes, blank and colon
// written as underscores. The loader compares the path with the names in the file, so the two must
// be changed together.
constexpr const char* kHandMadePath = "/dbg/DbgInfo_P_1_2_3_2020_01_02_03_04";

// Built from the iterator pair, so the zero bytes inside the layout stay in the string.
std::string HandMadeBytes() {
    const std::vector<uint8_t> b = HexBytes(kHandMadeDbgInfo);
    return std::string(b.begin(), b.end());
}

// The same content as the hand-written bytes. Project and format version are left at the builder's
// defaults, which therefore have to be "P" and 1.0 for the byte comparison to hold.
DbgInfoFileBuilder HandMadeBuilder() {
    DbgInfoFileBuilder b;
    b.second = "";
    b.version = "1.2.3";
    b.buildTime = "2020/01/02 03:04";
    b.Fn("f", 0x1001, 0x1011).Src("a.c", {{0x1000, 0x100F}});
    return b;
}

// The database loaded from bytes under a path of the builder's names.
struct DbgInfoRig {
    TempDir dir;
    DbgInfoDatabase db;
    std::string path;
    // Only writes the file; loading is left to the test's Load or first lookup. The path member
    // follows the latest call, so a test with two databases keeps the returned strings.
    std::string Write(const DbgInfoFileBuilder& b, const std::string& tail = {}) {
        path = dir.File(b.FileName() + tail);
        EXPECT_TRUE(WriteWholeFile(path, b.Bytes()));
        return path;
    }
};

TEST(DbgInfoDatabaseTest, BuilderWritesTheHandMadeLayoutByteForByte) {
    // Ties the builder to the written-out layout. The tests below take their files from the
    // builder, so a mistake shared by builder and reader would otherwise go unseen.
    EXPECT_EQ(HandMadeBuilder().Bytes(), HandMadeBytes());
}

TEST(DbgInfoDatabaseTest, HandMadeFileIsReadWithBitZeroCleared) {
    DbgInfoDatabase db;
    const std::string bytes = HandMadeBytes();
    std::string error;
    ASSERT_TRUE(db.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kHandMadePath, error))
        << error;
    EXPECT_EQ(db.LoadedPath(), kHandMadePath);
    EXPECT_EQ(db.FunctionCount(), 1u);
    EXPECT_EQ(db.FileCount(), 1u);
    // Start 0x1001 reads as 0x1000, end 0x1011 as 0x1010 (excluded).
    struct Case {
        // Addresses are texts in hexadecimal, with or without "0x". 0x100F is both the last
        // address before the function's excluded end and the included last address of the file's
        // range; one further, both answers turn to "N/A".
        const char* address;
        const char* function;
        const char* file;
    } cases[] = {
        {"0x1000", "f", "a.c"}, {"100F", "f", "a.c"}, {"0x1010", "N/A", "N/A"}, {"0xFFF", "N/A", "N/A"},
    };
    for (const Case& c : cases) {
        std::string file, function;
        // Nothing was written at this path. The lookup succeeds because the path equals the loaded
        // one and the tables are already in memory.
        ASSERT_TRUE(db.LookupCallerAddress(kHandMadePath, c.address, file, function, error));
        EXPECT_EQ(function, c.function) << c.address;
        EXPECT_EQ(file, c.file) << c.address;
    }
}

TEST(DbgInfoDatabaseTest, LookupsJoinMatchesInNameOrder) {
    DbgInfoRig rig;
    DbgInfoFileBuilder b;
    // Written out of name order; "b" overlaps "a"; a repeated name keeps its first record.
    b.Fn("b", 0x2000, 0x3000).Fn("a", 0x1000, 0x2800).Fn("c", 0x5000, 0x6000).Fn("a", 0x9000, 0xA000);
    // Ranges of one file may overlap, and the second "z.c" record is dropped with its range, which
    // is why 0x9500 finds no file.
    b.Src("z.c", {{0x1000, 0x1FFF}, {0x1800, 0x2000}}).Src("m.c", {{0x2000, 0x2000}}).Src("z.c", {{0x9000, 0x9FFF}});
    const std::string path = rig.Write(b);
    struct Case {
        const char* address;
        const char* function;
        const char* file;
    } cases[] = {
        {"0x2400", "a, b", "N/A"},
        {"0x2000", "a, b", "m.c, z.c"}, // last address of both ranges included
        {"0x1900", "a", "z.c, z.c"},    // a file is named once per matching range
        {"0x2800", "b", "N/A"},         // end of "a" excluded
        {"0x6000", "N/A", "N/A"},
        {"0x9500", "N/A", "N/A"}, // the repeated records were dropped
        {"0x", "N/A", "N/A"},
    };
    for (const Case& c : cases) {
        std::string file, function, error;
        // An address without a match, even "0x" without digits, is a successful lookup that
        // answers "N/A"; false is kept for a database that can't be used.
        ASSERT_TRUE(rig.db.LookupCallerAddress(path, c.address, file, function, error)) << error;
        EXPECT_EQ(function, c.function) << c.address;
        EXPECT_EQ(file, c.file) << c.address;
    }
}

TEST(DbgInfoDatabaseTest, IndexAndScanAgreeOnRandomRanges) {
    // Heavy overlaps make the index give way to the scan: both must answer alike.
    for (int overlap : {1, 400}) {
        DbgInfoRig rig;
        DbgInfoFileBuilder b;
        // A fixed seed, 8 or 407, gives the same ranges on every run, so a failing address can be
        // looked at again.
        std::mt19937 rng(7 + overlap);
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (int i = 0; i < 300; ++i) {
            // Starts and lengths are even because the reader clears bit zero of function
            // addresses. An odd value would make the builder's records differ from the loaded ones
            // and spoil the expected answers.
            const uint32_t start = (rng() % 4000) * 2;
            // Lengths run from 2 to 24 for overlap 1 and from 2 to 6408 for overlap 400. With 300
            // ranges starting below 8000, the second case lays many of them over each other.
            const uint32_t length = (rng() % (overlap * 8 + 4)) * 2 + 2;
            // Drawing 300 names out of 1000 makes repeats likely, so the rule that the first
            // record of a name wins is exercised too.
            b.Fn("fn" + std::to_string(rng() % 1000), start, start + length);
            ranges.push_back({start, start + length});
        }
        b.Src("one.c", ranges);
        const std::string path = rig.Write(b);
        std::string error, file, function;
        ASSERT_TRUE(rig.db.Load(path, error)) << error;
        // The expected answer straight from the builder's records.
        std::map<std::string, std::pair<uint32_t, uint32_t>> first;
        // The map gives both rules of the database: it iterates in name order, and emplace leaves
        // an existing name untouched, so the first record stays.
        for (const auto& f : b.functions)
            first.emplace(f.name, std::make_pair(f.start, f.end));
        // The odd stride reaches even and odd addresses. For overlap 1 the ranges end by 8022, so
        // the last addresses check the answer beyond the tables.
        for (uint32_t a = 0; a < 9000; a += 37) {
            std::string expectFn, expectFile;
            // The end is excluded for functions here and the last address included for files
            // below, the same difference the lookups have to make.
            for (const auto& [name, r] : first)
                if (r.first <= a && a < r.second)
                    expectFn += (expectFn.empty() ? "" : ", ") + name;
            for (const auto& r : ranges)
                if (r.first <= a && a <= r.second)
                    expectFile += expectFile.empty() ? "one.c" : ", one.c";
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", a);
            ASSERT_TRUE(rig.db.LookupCallerAddress(path, hex, file, function, error));
            EXPECT_EQ(function, expectFn.empty() ? "N/A" : expectFn) << hex;
            EXPECT_EQ(file, expectFile.empty() ? "N/A" : expectFile) << hex;
        }
    }
}

TEST(DbgInfoDatabaseTest, LoadFailuresGiveTheirTexts) {
    struct Case {
        const char* what;
        std::function<void(DbgInfoFileBuilder&)> change;
        std::string pathTail;
        std::string error;
    };
    const std::string newer = "Failed to parse file whose version is newer than DbgInfo DB 1.0\r\n"
                              "Please use the latest version of Lumbrix!";
    const std::vector<Case> cases = {
        {"version 1.1", [](DbgInfoFileBuilder& b) { b.minor = 1; }, "", newer},
        {"version 2.0", [](DbgInfoFileBuilder& b) { b.major = 2; }, "", newer},
        {"version 0.5 is older", [](DbgInfoFileBuilder& b) { b.major = 0, b.minor = 5; }, "", ""},
        // A name no temporary folder's random letters can hold.
        {"project", [](DbgInfoFileBuilder& b) { b.project = "Q#"; }, "", DbgInfoDatabase::kProjectText},
        {"version dots", [](DbgInfoFileBuilder& b) { b.version = "1.2.3"; }, "", ""},
        {"build time", [](DbgInfoFileBuilder& b) { b.buildTime = "2011/09/30 14:03"; }, "",
         DbgInfoDatabase::kBuildTimeText},
    };
    for (const Case& c : cases) {
        DbgInfoRig rig;
        DbgInfoFileBuilder b;
        // Taken before the change, so the path keeps the default names while the bytes carry the
        // altered ones. Asking for the name after the change would make path and content agree
        // again.
        const std::string name = b.FileName();
        c.change(b);
        const std::string path = rig.dir.File(name);
        ASSERT_TRUE(WriteWholeFile(path, b.Bytes()));
        std::string error;
        const bool loaded = rig.db.Load(path, error);
        // The row's text is a plain character pointer; the std::string makes this a comparison of
        // characters and not of addresses.
        if (c.what == std::string("version dots")) {
            // 1.2.3 must appear as 1_2_3: the path holds V1_2 only.
            EXPECT_FALSE(loaded);
            EXPECT_EQ(error, DbgInfoDatabase::kVersionText);
            continue;
        }
        // An empty error text in a row marks a file that has to load, such as the older version
        // 0.5.
        EXPECT_EQ(loaded, c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (!loaded) {
            EXPECT_EQ(rig.db.LoadedPath(), "") << c.what;
        }
    }
}

TEST(DbgInfoDatabaseTest, VersionWithDotsIsAcceptedOnlyWithUnderscoresInThePath) {
    DbgInfoRig rig;
    DbgInfoFileBuilder b;
    b.version = "1.2.3";
    std::string error;
    const std::string good = rig.dir.File("DbgInfo_P_1_2_3_2010_09_30_14_03");
    const std::string dotted = rig.dir.File("DbgInfo_P_1.2.3_2010_09_30_14_03");
    // Both files get identical bytes, so the spelling of the version in the path is the one thing
    // that can decide between them.
    ASSERT_TRUE(WriteWholeFile(good, b.Bytes()));
    ASSERT_TRUE(WriteWholeFile(dotted, b.Bytes()));
    EXPECT_TRUE(rig.db.Load(good, error)) << error;
    // The same database object has just loaded the good file, so an earlier success must not
    // excuse the check of a new path.
    EXPECT_FALSE(rig.db.Load(dotted, error));
    EXPECT_EQ(error, DbgInfoDatabase::kVersionText);
}

TEST(DbgInfoDatabaseTest, MissingAndUnreadableFilesAreNamed) {
    TempDir dir;
    DbgInfoDatabase db;
    std::string error, file, function;
    const std::string missing = dir.File("DbgInfo_none");
    EXPECT_FALSE(db.LookupCallerAddress(missing, "0x10", file, function, error));
    EXPECT_EQ(error, "The DbgInfo DB doesn't exist!\r\nThe file path: " + missing);
    // A folder exists, so this passes the test for existence and fails at opening, which has its
    // own text.
    EXPECT_FALSE(db.Load(dir.Path(), error));
    EXPECT_EQ(error, "Failed to open DbgInfo DB File!\r\nThe file path: " + dir.Path());
    ASSERT_TRUE(WriteWholeFile(dir.File("bad"), "LUMX\1\0\0\0"));
    // The path check would fail for "bad" as well, but the first letters are judged earlier and
    // give the header text.
    EXPECT_FALSE(db.Load(dir.File("bad"), error));
    EXPECT_EQ(error, DbgInfoDatabase::kBadHeaderText);
}

TEST(DbgInfoDatabaseTest, SecondLookupOfAnAddressComesFromTheCaches) {
    DbgInfoRig rig;
    DbgInfoFileBuilder b;
    b.Fn("a", 0x10, 0x20).Src("a.c", {{0x10, 0x1F}});
    const std::string path = rig.Write(b);
    std::string file, function, error;
    ASSERT_TRUE(rig.db.LookupCallerAddress(path, "0x12", file, function, error));
    // One lookup asks for a file and a function and still counts once.
    EXPECT_EQ(rig.db.TableLookups(), 1u);
    // The file changes under the loaded path: the cached answers still come.
    ASSERT_TRUE(WriteWholeFile(path, DbgInfoFileBuilder().Bytes()));
    ASSERT_TRUE(rig.db.LookupCallerAddress(path, "0x12", file, function, error));
    // The count stays at 1 because neither answer went back to the tables, and the names of the
    // replaced file do not show.
    EXPECT_EQ(rig.db.TableLookups(), 1u);
    EXPECT_EQ(function, "a");
    EXPECT_EQ(file, "a.c");
    // Another database empties the caches.
    DbgInfoFileBuilder other;
    other.project = "Other";
    const std::string otherPath = rig.Write(other);
    // The lookup loads the other file by itself, since its path differs from the loaded one.
    // "0x12" was cached as "a", so an answer kept from the first database would show up here.
    ASSERT_TRUE(rig.db.LookupCallerAddress(otherPath, "0x12", file, function, error));
    EXPECT_EQ(function, "N/A");
    // The count restarts with the new database; carried over, it would be 2.
    EXPECT_EQ(rig.db.TableLookups(), 1u);
}

TEST(DbgInfoDatabaseTest, CachesStayBoundedAndAnswerAlikeAfterEviction) {
    DbgInfoRig rig;
    DbgInfoFileBuilder b;
    // Names of different lengths, so a slot taken over holds a longer or a
    // shorter answer than before.
    b.Fn("short", 0x1000, 0x1800).Fn("a_much_longer_function_name_than_the_other", 0x1400, 0x2000);
    b.Src("a.c", {{0x1000, 0x13FF}}).Src("src/a/deeper/path/of/the/second/file.c", {{0x1200, 0x1FFF}});
    const std::string path = rig.Write(b);
    auto text = [](uint32_t address) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", address);
        return std::string(hex);
    };
    std::vector<std::pair<std::string, std::string>> first;
    std::string file, function, error;
    // The addresses form blocks of 0x1400 texts from 0xE00 on, each block 0x10000 above the one
    // before. No text repeats, and only the first block touches the functions and files; the later
    // ones answer "N/A" and serve to push the first out of the caches.
    constexpr uint32_t kAddresses = 100000;
    for (uint32_t i = 0; i < kAddresses; ++i) {
        ASSERT_TRUE(rig.db.LookupCallerAddress(path, text(0xE00 + i % 0x1400 + (i / 0x1400) * 0x10000), file, function,
                                               error));
        if (i < 0x1400)
            first.emplace_back(file, function);
    }
    // Every text was new, so each lookup had to read the tables.
    EXPECT_EQ(rig.db.TableLookups(), kAddresses);
    // Index 0x300 stands for address 0xE00 + 0x300 = 0x1100, which only "short" and "a.c" cover.
    EXPECT_EQ(first[0x200 + 0x100], std::make_pair(std::string("a.c"), std::string("short")));
    // Index 0x700 stands for 0x1500: both functions cover it, while "a.c" has ended at 0x13FF. The
    // joined names come in name order.
    EXPECT_EQ(first[0x200 + 0x500],
              std::make_pair(std::string("src/a/deeper/path/of/the/second/file.c"),
                             std::string("a_much_longer_function_name_than_the_other, short")));
    // The first texts asked again: the same answers, most of them read from
    // the tables again since later texts took their places.
    for (uint32_t i = 0; i < 0x1400; ++i) {
        ASSERT_TRUE(rig.db.LookupCallerAddress(path, text(0xE00 + i), file, function, error));
        EXPECT_EQ(std::make_pair(file, function), first[i]) << i;
    }
    // More than half of the 0x1400 repeated texts, over 2560, must have been read again. A cache
    // that grew without bound would leave the count at 100000.
    EXPECT_GT(rig.db.TableLookups(), kAddresses + 0x1400 / 2);
}

TEST(DbgInfoDatabaseTest, HostileFilesAreRefused) {
    const DbgInfoFileBuilder good = [] {
        DbgInfoFileBuilder b;
        b.Fn("a", 0x10, 0x20).Src("a.c", {{0x10, 0x1F}});
        return b;
    }();
    const std::string bytes = good.Bytes();
    // Offset 38, where two 32-bit words give the positions of the function table and, four bytes
    // later, of the file table.
    const size_t positions = 4 + 4 + 4 + 2 + 2 + 5 + 17; // texts "P", "S", "V1.2", "2010/09/30 14:03"
    // Works on a copy, so each case damages one word of an otherwise good file. The word is
    // written low byte first, as the layout has it.
    auto withWord = [&](size_t at, uint32_t value) {
        std::string b = bytes;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    DbgInfoFileBuilder longName = good;
    // The two names sit on either side of the limit: 1,023 bytes are accepted, one more is
    // refused.
    longName.functions[0].name.assign(1024, 'x');
    DbgInfoFileBuilder longestName = good;
    longestName.functions[0].name.assign(1023, 'x');
    // The range count follows the name and its zero byte, hence the offset of 4 in the case below.
    // A count of 0x20000000 ranges of 8 bytes makes 2^32 bytes, which is 0 in 32-bit arithmetic,
    // so a size check done that way would let it through.
    const size_t fileTable = bytes.find("a.c");
    const struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"as built", bytes, true},
        {"name of 1,023 bytes", longestName.Bytes(), true},
        {"name of 1,024 bytes", longName.Bytes(), false},
        {"function table past the end", withWord(positions, 0x10000), false},
        {"file table past the end", withWord(positions + 4, 0xFFFFFFFF), false},
        {"range count beyond the bytes", withWord(fileTable + 4, 0x20000000), false},
        {"cut inside the header", bytes.substr(0, 20), false},
        {"cut inside the file table", bytes.substr(0, bytes.size() - 3), false},
        {"no end of the file table", bytes.substr(0, bytes.size() - 1), false},
    };
    for (const Case& c : cases) {
        DbgInfoDatabase db;
        std::string error;
        // The path fits the names in the file, so the structure of the bytes alone decides the
        // outcome.
        const bool loaded = db.LoadBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                         "/d/" + good.FileName(), error);
        EXPECT_EQ(loaded, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(error, DbgInfoDatabase::kParseFailedText) << c.what;
            // Where only the file table is damaged, the function table before it is sound. Its
            // entry must not remain after the refusal, or a half-read database could answer
            // lookups.
            EXPECT_EQ(db.FunctionCount(), 0u) << c.what;
            EXPECT_EQ(db.LoadedPath(), "") << c.what;
        }
    }
}

TEST(DbgInfoDatabaseTest, CallerAddressOfATraceText) {
    std::string address, line;
    ASSERT_TRUE(ParseCallerAddressText("Caller Address: 0x1A2B Line:56 ", address, line));
    EXPECT_EQ(address, "0x1A2B");
    EXPECT_EQ(line, "56");
    ASSERT_TRUE(ParseCallerAddressText("x Caller Address: 0x10", address, line));
    EXPECT_EQ(address, "0x10");
    // The variable still held "56" from the call before, so a text without a line number has to
    // empty it.
    EXPECT_EQ(line, "");
    EXPECT_FALSE(ParseCallerAddressText("Address: 0x10", address, line));
    // The "0x" is looked for only after the words and one more character.
    EXPECT_FALSE(ParseCallerAddressText("0x10 Caller Address", address, line));

    DbgInfoRig rig;
    DbgInfoFileBuilder b;
    b.Fn("main", 0x1A00, 0x1B00).Src("main.c", {{0x1A00, 0x1AFF}});
    const std::string path = rig.Write(b);
    std::string result, file;
    ASSERT_TRUE(rig.db.ConvertCallerAddressInText("Caller Address: 0x1A2B Line:56 ", path, result, &file));
    EXPECT_EQ(result, "File: main.c, Function: main, Line: 56");
    EXPECT_EQ(file, "main.c");
    ASSERT_TRUE(rig.db.ConvertCallerAddressInText("Caller Address: 0x1A2B", path, result));
    EXPECT_EQ(result, "File: main.c, Function: main");
    // False has two meanings for the caller: with an empty result the text held no address, and
    // with a filled one, as for the missing file below, the result is the error text.
    EXPECT_FALSE(rig.db.ConvertCallerAddressInText("no address here", path, result));
    EXPECT_EQ(result, "");
    EXPECT_FALSE(rig.db.ConvertCallerAddressInText("Caller Address: 0x1", path + "x", result));
    EXPECT_EQ(result, "The DbgInfo DB doesn't exist!\r\nThe file path: " + path + "x");
}

TEST(DbgInfoDatabaseTest, LookupsFromSeveralThreadsAgree) {
    DbgInfoRig rig;
    DbgInfoFileBuilder b;
    // The functions lie end to end, 0x100 addresses each: "f1000" covers 0 to 0xFF, "f1001" starts
    // at 0x100. Every address asked below therefore has exactly one right name.
    for (uint32_t i = 0; i < 200; ++i)
        b.Fn("f" + std::to_string(1000 + i), i * 0x100, i * 0x100 + 0x100);
    const std::string path = rig.Write(b);
    // No Load comes before the threads, so they also meet at the first load of the file, not just
    // in the caches.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. Everything
        // else is shared by reference and outlives the threads, which are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            std::string file, function, error;
            for (uint32_t i = 0; i < 200; ++i) {
                char hex[16];
                // Each thread adds its own number, 0 to 3, so the threads ask different texts for
                // the same function.
                std::snprintf(hex, sizeof hex, "0x%X", i * 0x100 + static_cast<uint32_t>(t));
                if (!rig.db.LookupCallerAddress(path, hex, file, function, error) ||
                    function != "f" + std::to_string(1000 + i))
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
