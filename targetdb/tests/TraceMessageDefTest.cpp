/*
 * Checks how trace message definitions are read from and written to a byte stream, how they are
 * looked up, and how the test database builds them from short declarations. Fixture gives the
 * bytes and FixtureMap the same two definitions decoded, so reading and writing are each compared
 * with a fixed answer. The block version is state outside the stream: a test puts it in force
 * before it reads, because it decides whether argument names are expected. Maps filled by
 * DefSentinel show whether a read replaced the old contents or left them alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "HexBytes.h"
#include "TestTargetDb.h"
#include "TraceMessageDef.h"

namespace {

// Two definitions in id order; the argument's name (the last line) is present
// only in blocks from version 3.1 on.
const char* const kEmptyDef = "FF FF FF FF"            // id -1
                              "00 00 00 00"            // first word
                              "00 00 00 00"            // module id
                              "01 00 00 00 00"         // name ""
                              "01 00 00 00 00"         // format ""
                              "00 00 00 00"            // parameter length
                              "00 00 00 00";           // argument count
// Numbers are stored lowest byte first, so DD CC BB AA is 0xAABBCCDD. String lengths count the
// closing zero: "T" has length 2 and an empty string length 1.
const char* const kFullDef = "05 00 00 00"             // id 5
                             "DD CC BB AA"             // first word
                             "03 00 00 00"             // module id
                             "02 00 00 00 54 00"       // name "T"
                             "04 00 00 00 25 64 0A 00" // format "%d\n"
                             "04 00 00 00"             // parameter length
                             "01 00 00 00"             // argument count
                             "01 00 01 01"             // '-', '+', '#', '0'
                             "08 00 00 00"             // width
                             "05 00 00 00";            // type
// Can simply be appended to kFullDef because the name is the last part of an argument, and this is
// the last argument of the last definition.
const char* const kArgName = "02 00 00 00 65 00";      // name "e"

// The leading 02 is the definition count. The pieces are joined without blanks, as in "00FF", so
// HexBytes has to take digits in pairs and not split at spaces.
std::vector<uint8_t> Fixture(bool withNames) {
    return HexBytes(std::string("02 00 00 00") + kEmptyDef + kFullDef + (withNames ? kArgName : ""));
}

TraceMessageDefMap FixtureMap(bool withNames) {
    TraceArgDef arg;
    arg.leftJustify = 1;
    arg.alternateForm = 1;
    arg.zeroFill = 1;
    arg.width = 8;
    arg.type = TraceArgDef::kHexLower;
    arg.name = withNames ? "e" : "";
    TraceMessageDef def;
    def.firstWord = 0xAABBCCDD;
    def.moduleId = 3;
    def.name = "T";
    def.format = "%d\n";
    def.paramLength = 4;
    def.args = {arg};
    TraceMessageDefMap map;
    // In the bytes this definition has zero numbers and empty strings, which equals a
    // default-constructed one.
    map[-1] = TraceMessageDef();
    map[5] = def;
    return map;
}

TraceMessageDefMap DefSentinel() {
    TraceMessageDefMap map;
    map[77].name = "old";
    return map;
}

} // namespace

// Version 3.0 is one whose blocks are read without argument names, yet the writer puts them out;
// its output therefore needs 3.1 or later in force to be read back in full.
TEST(TraceMessageDef, WritesTheMapByteForByteWithArgumentNames) {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    // Whatever block version is in force.
    ScopedDatabaseBlockVersion version(3, 0);
    ASSERT_TRUE(WriteTraceMessageDefMap(out, FixtureMap(true)));
    EXPECT_EQ(bytes, Fixture(true));
}

TEST(TraceMessageDef, ArgumentNamesOnlyFromBlockVersion3Point1) {
    struct Case {
        int32_t version, subVersion;
        bool names;
    };
    // From 4 on a sub-version of 0 is enough, 3 needs at least 1, and 2.1 shows that the
    // sub-version does not count by itself.
    const Case cases[] = {{5, 0, true},  {4, 0, true},  {3, 1, true},  {3, 2, true},
                          {3, 0, false}, {2, 0, false}, {2, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        ScopedDatabaseBlockVersion version(c.version, c.subVersion);
        std::vector<uint8_t> bytes = Fixture(c.names);
        // Stands for whatever follows the map in a block. Were the names left unread under 3.1, U8
        // would return 0x02, the first byte of the name's length.
        bytes.push_back(0x99);
        ByteReader in(bytes);
        TraceMessageDefMap map = DefSentinel();
        ReadTraceMessageDefMap(in, map);
        ASSERT_TRUE(in.Ok()) << c.version << "." << c.subVersion;
        EXPECT_EQ(map, FixtureMap(c.names)) << c.version << "." << c.subVersion;
        EXPECT_EQ(in.U8(), 0x99) << "the next part follows";
    }
}

TEST(TraceMessageDef, RoundTripOfDeclaredTraces) {
    TestTargetDb db;
    db.Declare({
        {TestDecl::Enum, "module_type", "MOD_A = 4, MOD_B"},
        {TestDecl::PsTrace, "TRC_A", "id=0x100 module=MOD_B word=9 -08x +5d #o e1:state s b hd", "%x %d\n%o"},
        {TestDecl::PsTrace, "TRC_B", "", "plain"},
        {TestDecl::PsTrace, "TRC_NEG", "id=-3 module=2 len=99 t17:odd", "%?"},
    });
    TraceMessageDefMap map;
    ASSERT_TRUE(db.LoadTraceMessagesInto(map));
    EXPECT_EQ(map, db.TraceMessages());
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(0x101).name, "TRC_B") << "the next id by default";
    // len=99 replaces the length that would otherwise be added up from the arguments.
    EXPECT_EQ(map.at(-3).paramLength, 99u);
}

TEST(TraceMessageDef, TheFirstOfTwoDefinitionsWithOneIdStays) {
    const std::vector<uint8_t> bytes = HexBytes("02 00 00 00"
                                                "05 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 41 00"
                                                "01 00 00 00 00 00 00 00 00 00 00 00 00"
                                                "05 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 42 00"
                                                "01 00 00 00 00 00 00 00 00 00 00 00 00");
    ScopedDatabaseBlockVersion version(5, 0);
    ByteReader in(bytes);
    TraceMessageDefMap map;
    ReadTraceMessageDefMap(in, map);
    // The dropped second definition must still be read to its end, or whatever follows the map
    // would start in the wrong place.
    EXPECT_TRUE(in.Ok() && in.AtEnd());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(5).name, "A");
}

TEST(TraceMessageDef, HostileInputFailsTheStreamCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Zeros after each bad length or count, so that the data does not end right there and the
    // reader has to deal with the value itself.
    const std::vector<uint8_t> room(60, 0);
    auto withRoom = [&](const char* hex) {
        std::vector<uint8_t> b = HexBytes(hex);
        b.insert(b.end(), room.begin(), room.end());
        return b;
    };
    std::vector<Case> cases = {
        {"huge definition count", withRoom("FF FF FF 7F")},
        {"huge argument count",
         withRoom("01 00 00 00 | 05 00 00 00 00 00 00 00 00 00 00 00 | 01 00 00 00 00 |"
                  "01 00 00 00 00 | 00 00 00 00 | FF FF FF 7F")},
        {"negative name length", withRoom("01 00 00 00 | 05 00 00 00 00 00 00 00 00 00 00 00 | FF FF FF FF")},
        {"name past the data", withRoom("01 00 00 00 | 05 00 00 00 00 00 00 00 00 00 00 00 | 00 00 00 10")},
    };
    // Every proper prefix of a valid map has to fail, from no bytes at all, which lacks even the
    // count, to all but the closing zero of the argument name. The full length is left out because
    // it reads correctly.
    const std::vector<uint8_t> full = Fixture(true);
    for (size_t n = 0; n < full.size(); ++n)
        cases.push_back({"cut", std::vector<uint8_t>(full.begin(), full.begin() + n)});
    for (const Case& c : cases) {
        ScopedDatabaseBlockVersion version(5, 0);
        ByteReader in(c.bytes);
        TraceMessageDefMap map;
        ReadTraceMessageDefMap(in, map);
        EXPECT_TRUE(in.Failed()) << c.what << " " << c.bytes.size();
        // A working read drops the old entry 77, but a failed reader must leave even that in
        // place, so the failure has to be noticed before the map is cleared.
        TraceMessageDefMap untouched = DefSentinel();
        ReadTraceMessageDefMap(in, untouched);
        EXPECT_EQ(untouched, DefSentinel()) << "a failed reader reads nothing: " << c.what;
    }
}

TEST(TraceMessageDef, LookupsDoNotGrowTheMapButTheSubscriptDoes) {
    TraceMessageDefMap map = FixtureMap(true);
    ASSERT_NE(FindTraceMessageDef(map, 5), nullptr);
    EXPECT_EQ(FindTraceMessageDef(map, 5)->name, "T");
    EXPECT_EQ(FindTraceMessageDef(map, 6), nullptr);
    const TraceMessageDef& none = TraceMessageDefOrEmpty(map, 6);
    EXPECT_EQ(none, TraceMessageDef());
    // Comparing addresses shows that a present entry is returned by reference and not as a copy.
    EXPECT_EQ(&TraceMessageDefOrEmpty(map, 5), &map.at(5));
    EXPECT_EQ(map.size(), 2u);
    // The map's own subscript adds an empty definition.
    const TraceMessageDef& added = map[6];
    EXPECT_EQ(added.name, "");
    EXPECT_EQ(added.format, "");
    EXPECT_EQ(map.size(), 3u);
}

TEST(TraceMessageDef, FindIdByNameTakesTheLowestMatchingId) {
    TraceMessageDefMap map;
    map[9].name = "TST_MSG2";
    map[3].name = "tst_msg2";
    map[-4].name = "Other";
    int32_t id = 1234;
    // A case-sensitive search passes over id 3 and finds 9; ignoring case, both names match and
    // the lower id wins.
    EXPECT_TRUE(FindTraceIdByName(map, "TST_MSG2", false, id));
    EXPECT_EQ(id, 9);
    EXPECT_TRUE(FindTraceIdByName(map, "Tst_Msg2", true, id));
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(FindTraceIdByName(map, "OTHER", true, id));
    EXPECT_EQ(id, -4);
    // Reset because the last hit left -4 here; the misses below must not touch it. TST_MSG fails
    // since the whole name has to match, not its start.
    id = 1234;
    EXPECT_FALSE(FindTraceIdByName(map, "Tst_Msg2", false, id));
    EXPECT_FALSE(FindTraceIdByName(map, "TST_MSG", true, id));
    EXPECT_EQ(id, 1234);
}

// Clear empties name, format, parameter length and arguments, which is why expected starts from a
// default definition and gets back just the two fields that survive.
TEST(TraceMessageDef, ClearKeepsFirstWordAndModule) {
    TraceMessageDef def = FixtureMap(true).at(5);
    def.Clear();
    TraceMessageDef expected;
    expected.firstWord = 0xAABBCCDD;
    expected.moduleId = 3;
    EXPECT_EQ(def, expected);
}

TEST(TestTargetDbTraces, DeclarationsBuildArguments) {
    TestTargetDb db;
    db.Declare({
        {TestDecl::Enum, "module_type", "MOD_A = 4, MOD_B"},
        {TestDecl::PsTrace, "TRC_A",
         "id=0x100 module=MOD_B word=9 -08x +5d #o c u X e4:s4 e1:s1 e2:s2 s b "
         "hd hu ho hX hx t7",
         "%x"},
    });
    const TraceMessageDef& def = db.TraceMessages().at(0x100);
    EXPECT_EQ(def.name, "TRC_A");
    EXPECT_EQ(def.format, "%x");
    EXPECT_EQ(def.moduleId, 5u);
    EXPECT_EQ(def.firstWord, 9u);
    // Flags as "-+#0" (blank: not set), width, class, name.
    auto arg = [](const char* flags, int32_t width, uint32_t type, const char* name) {
        TraceArgDef a;
        a.leftJustify = flags[0] == '-';
        a.plusSign = flags[1] == '+';
        a.alternateForm = flags[2] == '#';
        a.zeroFill = flags[3] == '0';
        a.width = width;
        a.type = type;
        a.name = name;
        return a;
    };
    // One entry per argument word of the declaration, in order. An e word takes its class from the
    // size given (e4 is 6, e1 is 15, e2 is 16) and its name from after the colon; t7 gives the
    // class number directly.
    const std::vector<TraceArgDef> expected = {
        arg("-  0", 8, 5, ""),    arg(" +  ", 5, 1, ""),  arg("  # ", 0, 3, ""),   arg("    ", 0, 0, ""),
        arg("    ", 0, 2, ""),    arg("    ", 0, 4, ""),  arg("    ", 0, 6, "s4"), arg("    ", 0, 15, "s1"),
        arg("    ", 0, 16, "s2"), arg("    ", 0, 8, ""),  arg("    ", 0, 9, ""),   arg("    ", 0, 10, ""),
        arg("    ", 0, 11, ""),   arg("    ", 0, 12, ""), arg("    ", 0, 13, ""),  arg("    ", 0, 14, ""),
        arg("    ", 0, 7, ""),
    };
    EXPECT_EQ(def.args, expected);
    // x d o c u X: 4 4 4 1 4 4; e4 e1 e2: 4 1 2; s b: 1 1; h*: 5 x 2; t7: 0.
    EXPECT_EQ(def.paramLength, 4u + 4 + 4 + 1 + 4 + 4 + 4 + 1 + 2 + 1 + 1 + 10);
    EXPECT_THROW(db.Declare({{TestDecl::PsTrace, "BAD", "y", ""}}), std::invalid_argument);
    // module_type is already declared here, so it is the name NOPE that cannot be resolved.
    EXPECT_THROW(db.Declare({{TestDecl::PsTrace, "BAD", "module=NOPE", ""}}), std::invalid_argument);
}
