/*
 * Checks a table of trace groups on its two ways to and from storage. The stream form holds
 * groups, messages and parameters, with a header whose presence depends on the database block
 * version. Comments, enumeration names and parameter offsets are not in it; they are packed into
 * blobs that serve as enumerator names in three special enumerations. A full load is therefore
 * Read first and LoadExtraInfo second, since the latter fills in messages that must already exist.
 * Later tests cover the declaration syntax that builds the tables used here.
 * ScopedDatabaseBlockVersion sets the version for the enclosing scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "HexBytes.h"
#include "L1TraceGroupTable.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"

namespace {

// One group that sets every member of the stream form.
const char* const kTableBytes = "01 00 00 00"                   // group count
                                "03 00 00 00 41 42 00"          // name "AB"
                                "07 00 00 00"                   // id
                                "01 02 03 04 05"                // four flag bytes, further byte
                                "01 00 00 00"                   // definition count
                                "02 00 00 00 4D 00"             //   name "M"
                                "78 56 34 12"                   //   class word
                                "03 00 00 00 25 64 00"          //   format "%d"
                                "03 00 00 00"                   //   kind
                                "02 00"                         //   length
                                "01 00 00 00"                   //   parameter count
                                "01 04 02 00 00 00 02 00 00 00" //   align, width, display, type
                                "01 00 00 00 02 00 00 00 58 00" // string list ["X"]
                                "00 00 00 00"                   // second string list
                                "01 00 00 00 02 00 00 00 56 00" // named values: "V"
                                "FF FF FF FF";                  //   -1

// The same table as kTableBytes, member by member, so the two have to change together. Comment,
// enumeration name and offset keep their defaults because the stream has no place for them, and
// stringList2 stays empty to match its zero count.
L1TraceGroupTable FixtureTable() {
    L1TraceArg arg;
    arg.alignment = 1;
    arg.width = 4;
    arg.displayKind = L1TraceArg::kHexadecimal;
    arg.type = 2;
    L1TraceDef def;
    def.name = "M";
    def.classWord = 0x12345678;
    def.format = "%d";
    def.kind = 3;
    def.length = 2;
    def.params = {arg};
    L1TraceGroup group;
    group.name = "AB";
    group.id = 7;
    group.flags = {1, 2, 3, 4};
    group.extraFlag = 5;
    group.definitions = {def};
    group.stringList = {"X"};
    group.namedValues = {{"V", -1}};
    L1TraceGroupTable table;
    table.groups = {group};
    return table;
}

// The first vector is taken by value, so calls can be nested and the caller's fixture stays as it
// was.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A table with one group of one message, to tell "unchanged" from "read".
L1TraceGroupTable Sentinel() {
    L1TraceGroupTable table;
    table.groups.resize(1);
    table.groups[0].name = "old";
    return table;
}

// A missing enumeration is recorded as a failure and an empty one is returned, so the calling test
// goes on without a null pointer. The stand-by object is static because a reference to it leaves
// the function. Otherwise the reference points into db, which must outlive it.
const EnumContent& SpecialEnum(const TargetTypeDB& db, const char* name) {
    const EnumContent* e = db.Enums().FindEnum(name);
    EXPECT_NE(e, nullptr) << name;
    static const EnumContent none;
    return e == nullptr ? none : *e;
}

// Three groups declared the compact way, with comments, enumeration names
// (on types 6, 7 and 8) and offsets; the third group has no messages.
TestTargetDb DeclaredGroups() {
    TestTargetDb db;
    // In a parameter, the letter is followed by the byte size, then an enumeration name after a
    // colon and an offset after the at sign. TIM_STOP has neither parameters nor a comment, which
    // gives the blobs a message with nothing to store between two that have something.
    db.Declare({
        {TestDecl::Enum, "timer_state", "T_IDLE, T_RUN"},
        {TestDecl::L1Group, "L1_TIMER", "strings=IDLE|BUSY"},
        {TestDecl::L1Trace, "L1_TIMER.TIM_START", "d2@0 -8x4@2 s@6 e1:timer_state@7 comment=\"starts it\"",
         "Start %d at %x: %s %s"},
        {TestDecl::L1Trace, "L1_TIMER.TIM_STOP", "", "Stop"},
        {TestDecl::L1Trace, "L1_TIMER.TIM_EVENT", "e4:event_enum@0 e2:short_enum@4 c@6 comment=last",
         "%s %s %c"},
        {TestDecl::L1Group, "L1_RF", "id=9"},
        {TestDecl::L1Trace, "L1_RF.RF_GAIN", "u1@0 comment=\"gain in dB\"", "Gain %u"},
        {TestDecl::L1Group, "L1_EMPTY", ""},
    });
    return db;
}

} // namespace

// ------------------------------------------------------------- stream form

TEST(L1TraceGroupTable, WritesTheTablePartByteForByte) {
    const std::vector<uint8_t> table = HexBytes(kTableBytes);
    // The header's byte count, 59 00 00 00, covers the table alone and not the eight header bytes.
    // This check keeps the fixture and that number in step.
    ASSERT_EQ(table.size(), 0x59u);
    const std::vector<uint8_t> expected = Concat(HexBytes("4C 4C 45 4E 59 00 00 00"), table);
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    ASSERT_TRUE(FixtureTable().Write(out));
    EXPECT_EQ(bytes, expected);
}

// Versions 4 and 5 expect the tag and byte count before the table, versions 2 and 3 start with the
// group count at once. The trailer proves that the reader stops exactly behind the table in both
// forms.
TEST(L1TraceGroupTable, ReadsTheFixtureWithAndWithoutHeaderByBlockVersion) {
    const std::vector<uint8_t> table = HexBytes(kTableBytes);
    const std::vector<uint8_t> trailer = HexBytes("EE EE EE EE");
    struct Case {
        int32_t version, subVersion;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {5, 0, Concat(Concat(HexBytes("4C 4C 45 4E 59 00 00 00"), table), trailer)},
        // The tag is not tested.
        {4, 0, Concat(Concat(HexBytes("00 00 00 00 59 00 00 00"), table), trailer)},
        {3, 1, Concat(table, trailer)},
        {2, 0, Concat(table, trailer)},
    };
    for (const Case& c : cases) {
        ScopedDatabaseBlockVersion version(c.version, c.subVersion);
        ByteReader in(c.bytes);
        // Starts with a group already present, so the comparison also shows that reading replaces
        // old groups and does not append to them.
        L1TraceGroupTable read = Sentinel();
        read.Read(in);
        ASSERT_TRUE(in.Ok()) << c.version;
        EXPECT_EQ(read, FixtureTable()) << c.version;
        EXPECT_EQ(read.groups[0].definitions[0].params[0].offset, -1);
        EXPECT_EQ(in.U32(), 0xEEEEEEEEu) << "the next part follows the table";
    }
}

// A count of zero means that no table was stored: the eight header bytes are consumed and the
// groups in memory are left alone, not emptied.
TEST(L1TraceGroupTable, ZeroByteCountKeepsTheTableAndTheNextPartFollows) {
    // HexBytes passes over the bar, which just sets parts apart for the reader.
    const std::vector<uint8_t> bytes = HexBytes("4C 4C 45 4E 00 00 00 00 | 2A 00 00 00");
    for (int32_t version : {4, 5}) {
        ScopedDatabaseBlockVersion v(version, 0);
        ByteReader in(bytes);
        L1TraceGroupTable table = Sentinel();
        table.Read(in);
        EXPECT_TRUE(in.Ok());
        EXPECT_EQ(table, Sentinel());
        EXPECT_EQ(in.U32(), 42u);
    }
}

// The count 0x5B is the table's 0x59 plus the bytes AA and BB. The 7 is read correctly only if the
// reader moves on by the count and not by what it parsed.
TEST(L1TraceGroupTable, ByteCountBeyondTheTableIsSkipped) {
    // Two spare bytes inside the counted part: the reader continues behind them.
    const std::vector<uint8_t> bytes = Concat(
        Concat(HexBytes("4C 4C 45 4E 5B 00 00 00"), HexBytes(kTableBytes)), HexBytes("AA BB | 07 00 00 00"));
    ScopedDatabaseBlockVersion v(5, 0);
    ByteReader in(bytes);
    L1TraceGroupTable table;
    table.Read(in);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(table, FixtureTable());
    EXPECT_EQ(in.U32(), 7u);
}

TEST(L1TraceGroupTable, RoundTripKeepsEveryMemberButTheExtraInformation) {
    const TestTargetDb db = DeclaredGroups();
    L1TraceGroupTable expected = db.L1Groups();
    // Takes out of the declared table whatever the stream does not carry, so that the rest must
    // match exactly.
    for (L1TraceGroup& group : expected.groups) {
        for (L1TraceDef& def : group.definitions) {
            def.comment.clear();
            for (L1TraceArg& arg : def.params) {
                arg.enumName.clear();
                arg.offset = -1;
            }
        }
    }
    const std::vector<uint8_t> bytes = db.L1GroupsStream();
    ScopedDatabaseBlockVersion v(5, 0);
    ByteReader in(bytes);
    L1TraceGroupTable read;
    read.Read(in);
    // Reaching the end as well shows that the written byte count and the parsed content agree.
    EXPECT_TRUE(in.Ok() && in.AtEnd());
    EXPECT_EQ(read, expected);
}

// Damaged input has to end in a failed reader, whatever was filled in by then; the partly read
// table is not compared. Huge counts are included because a reader that reserved memory for them
// before checking would try to allocate billions of entries.
TEST(L1TraceGroupTable, HostileInputFailsTheStreamCleanly) {
    const std::vector<uint8_t> table = HexBytes(kTableBytes);
    const std::vector<uint8_t> header = HexBytes("4C 4C 45 4E 59 00 00 00");
    struct Case {
        const char* what;
        int32_t version;
        std::vector<uint8_t> bytes;
    };
    // Room behind the damaged field, so that the field itself is what fails.
    const std::vector<uint8_t> room(40, 0);
    // Counts of 0x5A and 0x58 miss the true 0x59 by one in either direction. A string length of
    // zero is an error because the stored length includes the terminating NUL: "AB" is stored as
    // 3, and an empty name as 1.
    std::vector<Case> cases = {
        {"byte count past the data", 5, Concat(HexBytes("4C 4C 45 4E 5A 00 00 00"), table)},
        {"byte count cuts the table", 5, Concat(HexBytes("4C 4C 45 4E 58 00 00 00"), table)},
        {"huge byte count", 5, Concat(HexBytes("4C 4C 45 4E FF FF FF FF"), table)},
        {"huge group count", 3, HexBytes("FF FF FF 7F 03 00 00 00 41 42 00")},
        {"huge definition count", 3,
         Concat(HexBytes("01 00 00 00 01 00 00 00 00 | 00 00 00 00 | 00 00 00 00 00 | FF FF FF 7F"), room)},
        {"negative string length", 3, Concat(HexBytes("01 00 00 00 FF FF FF FF"), room)},
        {"zero string length", 3, Concat(HexBytes("01 00 00 00 00 00 00 00"), room)},
        {"string past the data", 3, Concat(HexBytes("01 00 00 00 FF FF FF 7F 41"), room)},
    };
    // Every cut of the valid part, with and without its header.
    const std::vector<uint8_t> full = Concat(header, table);
    // Starts with no bytes at all and stops one short of the full size, since the complete part
    // would be read without failure.
    for (size_t n = 0; n < full.size(); ++n)
        cases.push_back({"cut with header", 5, std::vector<uint8_t>(full.begin(), full.begin() + n)});
    for (size_t n = 0; n < table.size(); ++n)
        cases.push_back({"cut without header", 3, std::vector<uint8_t>(table.begin(), table.begin() + n)});
    for (const Case& c : cases) {
        ScopedDatabaseBlockVersion v(c.version, 0);
        ByteReader in(c.bytes);
        L1TraceGroupTable read;
        read.Read(in);
        EXPECT_TRUE(in.Failed()) << c.what << " " << c.bytes.size();
        // A failed reader reads nothing more.
        L1TraceGroupTable untouched = Sentinel();
        untouched.Read(in);
        EXPECT_EQ(untouched, Sentinel()) << c.what;
    }
}

TEST(L1TraceGroupTable, LookupsAnswerNullOutOfRange) {
    const L1TraceGroupTable table = FixtureTable();
    ASSERT_NE(table.GroupAt(0), nullptr);
    EXPECT_EQ(table.GroupAt(0)->name, "AB");
    EXPECT_EQ(table.GroupAt(1), nullptr);
    EXPECT_EQ(table.GroupAt(-1), nullptr);
    // Cut down to 32 bits this index would be 0 and find the first group, so the range test has to
    // use the full width.
    EXPECT_EQ(table.GroupAt(0x100000000LL), nullptr);
    const L1TraceGroup& group = *table.GroupAt(0);
    ASSERT_NE(group.DefinitionAt(0), nullptr);
    EXPECT_EQ(group.DefinitionAt(0)->name, "M");
    EXPECT_EQ(group.DefinitionAt(1), nullptr);
    EXPECT_EQ(group.DefinitionAt(-1), nullptr);
    // Compares addresses, not contents: the table's lookup must hand out the group's own message
    // and no copy.
    EXPECT_EQ(table.DefinitionAt(0, 0), group.DefinitionAt(0));
    EXPECT_EQ(table.DefinitionAt(1, 0), nullptr);
}

TEST(L1TraceGroupTable, ClearKeepsNameAndId) {
    L1TraceGroup group = FixtureTable().groups[0];
    // The fixture leaves this list empty, so it is filled here; otherwise Clear could forget it
    // unnoticed.
    group.stringList2 = {"y"};
    group.Clear();
    L1TraceGroup expected;
    expected.name = "AB";
    expected.id = 7;
    EXPECT_EQ(group, expected);
}

// The type is the index into the expected sizes. Types 6, 7 and 8 are enumerations of 4, 1 and 2
// bytes, and type 9 answers -1 because it has no fixed size.
TEST(L1TraceArg, ByteCountByType) {
    const int expected[] = {1, 1, 2, 3, 4, 1, 4, 1, 2, -1};
    for (uint32_t type = 0; type < std::size(expected); ++type) {
        L1TraceArg arg;
        arg.type = type;
        EXPECT_EQ(arg.ByteCount(), expected[type]) << type;
        EXPECT_EQ(arg.IsEnum(), type >= 6 && type <= 8) << type;
    }
}

// ------------------------------------------------------------- packed texts

TEST(PackedText, PrefixByLength) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix; // empty: cannot be packed
    };
    // The top two bits of the first byte tell how many bytes follow, and the remaining bits hold
    // the length, high byte first. That leaves 6, 14, 22 or 30 bits. For 300, which is 0x12C, the
    // prefix is 0x40 | 0x01 and then 0x2C. The rows sit on both sides of each limit, and
    // 1073741824 needs a 31st bit, so it cannot be packed.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {63, {0x3F}},
        {64, {0x40, 0x40}},
        {300, {0x41, 0x2C}},
        {16383, {0x7F, 0xFF}},
        {16384, {0x80, 0x40, 0x00}},
        {4194303, {0xBF, 0xFF, 0xFF}},
        {4194304, {0xC0, 0x40, 0x00, 0x00}},
        {0x12345678, {0xD2, 0x34, 0x56, 0x78}},
        {1073741823, {0xFF, 0xFF, 0xFF, 0xFF}},
        {1073741824, {}},
        {0xFFFFFFFFu, {}},
    };
    for (const Case& c : cases) {
        uint8_t prefix[4] = {};
        // The result is the number of prefix bytes used, and 0 says that the length does not fit;
        // the vector built from it is then empty.
        const size_t n = EncodePackedTextPrefix(c.length, prefix);
        EXPECT_EQ(std::vector<uint8_t>(prefix, prefix + n), c.prefix) << c.length;
    }
}

TEST(PackedText, PackAndUnpackAcrossPrefixSizes) {
    // These lengths need prefixes of one to four bytes. The text before and the one after show
    // that packing appends and that the position lands exactly on the next prefix.
    for (size_t length : {size_t{0}, size_t{63}, size_t{64}, size_t{16383}, size_t{16384}, size_t{4194304}}) {
        const std::string text(length, 'q');
        std::string blob = "\x02zz"; // a text before it
        ASSERT_TRUE(AppendPackedText(blob, text));
        ASSERT_TRUE(AppendPackedText(blob, "end"));
        size_t pos = 0;
        std::string out;
        ASSERT_TRUE(UnpackText(blob, pos, out));
        EXPECT_EQ(out, "zz");
        ASSERT_TRUE(UnpackText(blob, pos, out));
        EXPECT_EQ(out, text) << length;
        ASSERT_TRUE(UnpackText(blob, pos, out));
        EXPECT_EQ(out, "end");
        EXPECT_EQ(pos, blob.size());
        // With the position at the end there is no further text, which is how a loop over a blob
        // finds its end.
        EXPECT_FALSE(UnpackText(blob, pos, out));
    }
}

// A refusal empties the output and leaves the position where it was, so a caller can tell how far
// the good data went.
TEST(PackedText, UnpackRefusesWhatLiesPastTheData) {
    struct Case {
        const char* what;
        const char* blob; // hexadecimal
        size_t pos;
        bool ok;
        const char* text; // hexadecimal
        size_t posAfter;
    };
    // The length is held against the size of the whole blob, not against what is left. In 04 61 62
    // 63 the length 4 equals the size and passes, so the three remaining bytes are returned and
    // the position moves to 1 + 4 = 5, beyond the end. The next call then fails. A length of 5 is
    // refused at once.
    const Case cases[] = {
        {"empty blob", "", 0, false, "", 0},
        {"position at the end", "01 61", 2, false, "", 2},
        {"position beyond the end", "01 61", 5, false, "", 5},
        {"prefix cut", "40", 0, false, "", 0},
        {"four-byte prefix cut", "C0 00 00", 0, false, "", 0},
        {"length above the blob size", "05 61 62 63", 0, false, "", 0},
        {"text runs past the end: what is left", "04 61 62 63", 0, true, "61 62 63", 5},
        {"NUL bytes are text", "03 00 01 00", 0, true, "00 01 00", 4},
        {"second text", "01 61 01 62", 2, true, "62", 4},
    };
    // Built from a byte range, not from a C string, so NUL bytes inside a text survive.
    auto text = [](const char* hex) {
        const std::vector<uint8_t> bytes = HexBytes(hex);
        return std::string(bytes.begin(), bytes.end());
    };
    for (const Case& c : cases) {
        size_t pos = c.pos;
        // Not empty beforehand, so that a refusal which leaves the output untouched is noticed.
        std::string out = "stale";
        EXPECT_EQ(UnpackText(text(c.blob), pos, out), c.ok) << c.what;
        EXPECT_EQ(out, text(c.text)) << c.what;
        EXPECT_EQ(pos, c.posAfter) << c.what;
    }
}

// ------------------------------------------------------- extra information

TEST(L1TraceExtraInfo, SaveThenLoadRestoresCommentsEnumNamesAndOffsets) {
    // LoadL1Into has to bring back what the plain round trip above loses, so here the whole table
    // is compared without clearing anything.
    const TestTargetDb db = DeclaredGroups();
    L1TraceGroupTable loaded;
    ASSERT_TRUE(db.LoadL1Into(loaded));
    EXPECT_EQ(loaded, db.L1Groups());
    const L1TraceDef* start = loaded.DefinitionAt(0, 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->comment, "starts it");
    // A string-list parameter gets no enumeration name but an offset.
    EXPECT_EQ(start->params[2].type, L1TraceArg::kStringIndex);
    EXPECT_EQ(start->params[2].enumName, "");
    EXPECT_EQ(start->params[2].offset, 6);
    EXPECT_EQ(start->params[3].enumName, "timer_state");
    EXPECT_EQ(loaded.DefinitionAt(0, 2)->params[1].enumName, "short_enum");
    EXPECT_EQ(loaded.DefinitionAt(1, 0)->comment, "gain in dB");
}

// The blobs pass through the type database's own storage this time. The offset blobs contain NUL
// bytes and some blobs are empty, so enumerator names must be kept by length and without dropping
// empty ones.
TEST(L1TraceExtraInfo, TheSpecialEnumerationsTravelInsideTheTypeDatabase) {
    const TestTargetDb db = DeclaredGroups();
    TargetTypeDB primary;
    ASSERT_TRUE(db.LoadInto(primary));
    L1TraceGroupTable loaded;
    ASSERT_TRUE(db.LoadL1Into(loaded, &primary.Enums()));
    EXPECT_EQ(loaded, db.L1Groups());
}

TEST(L1TraceExtraInfo, BlobsByteForByte) {
    const TestTargetDb db = DeclaredGroups();
    const EnumContent& comments = SpecialEnum(db.Db(), L1TraceGroupTable::kCommentEnumName);
    const EnumContent& names = SpecialEnum(db.Db(), L1TraceGroupTable::kEnumParamEnumName);
    const EnumContent& offsets = SpecialEnum(db.Db(), L1TraceGroupTable::kParamOffsetEnumName);
    using B = std::vector<uint8_t>;
    auto bytes = [](const std::string& s) { return B(s.begin(), s.end()); };
    const std::vector<Enumerator>* lists[] = {&comments.enumerators, &names.enumerators,
                                              &offsets.enumerators};
    for (const auto* list : lists) {
        // Each enumeration has one enumerator per group, in group order and with the group's index
        // as its value, even for groups that have nothing to store.
        ASSERT_EQ(list->size(), 3u);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ((*list)[static_cast<size_t>(i)].value, i);
    }
    // One packed text per message, with lengths 9, 0 and 4. The zero for TIM_STOP is needed, since
    // the comments are matched to messages by position alone.
    EXPECT_EQ(bytes(comments.enumerators[0].name),
              HexBytes("09 73 74 61 72 74 73 20 69 74 | 00 | 04 6C 61 73 74"));
    EXPECT_EQ(bytes(comments.enumerators[2].name), B{});
    // Holds a name for enumeration parameters only. The string parameter in TIM_START leaves no
    // gap, so loading has to walk the parameters and take a name just for types 6 to 8.
    EXPECT_EQ(bytes(names.enumerators[0].name),
              HexBytes("0B 74 69 6D 65 72 5F 73 74 61 74 65 | 0A 65 76 65 6E 74 5F 65 6E 75 6D | "
                       "0A 73 68 6F 72 74 5F 65 6E 75 6D"));
    EXPECT_EQ(bytes(names.enumerators[1].name), B{});
    // Four bytes, low byte first, for every parameter of the group's messages in turn. TIM_STOP
    // has none, so the offsets of TIM_EVENT follow directly after the four of TIM_START.
    EXPECT_EQ(bytes(offsets.enumerators[0].name),
              HexBytes("00 00 00 00 02 00 00 00 06 00 00 00 07 00 00 00 | "
                       "00 00 00 00 04 00 00 00 06 00 00 00"));
    EXPECT_EQ(bytes(offsets.enumerators[1].name), HexBytes("00 00 00 00"));
    // The blobs do not become enumerators of the whole table.
    int32_t value;
    // A blob is no name that anyone should find, so the lookup by enumerator name must not know
    // it.
    EXPECT_FALSE(db.Db().Enums().FindValue(comments.enumerators[0].name, value));
}

TEST(L1TraceExtraInfo, SaveEmptiesExistingEnumerationsAndCreatesAbsentOnes) {
    const TestTargetDb db = DeclaredGroups();
    EnumTable enums;
    EnumContent stale;
    stale.byteSize = 4;
    // Four entries against three groups: if saving only overwrote or appended, the size of 3
    // checked below would not come out.
    stale.enumerators = {{"old", 0}, {"older", 1}, {"oldest", 2}, {"gone", 3}};
    enums.InsertEnum(L1TraceGroupTable::kCommentEnumName, stale);
    ASSERT_TRUE(db.L1Groups().SaveExtraInfo(enums));
    ASSERT_TRUE(db.L1Groups().SaveExtraInfo(enums)); // twice: still one enumerator per group
    for (const char* name : {L1TraceGroupTable::kCommentEnumName, L1TraceGroupTable::kEnumParamEnumName,
                             L1TraceGroupTable::kParamOffsetEnumName}) {
        const EnumContent* e = enums.FindEnum(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->enumerators.size(), 3u) << name;
        EXPECT_EQ(e->enumerators, SpecialEnum(db.Db(), name).enumerators) << name;
    }
    EXPECT_EQ(enums.FindEnum(L1TraceGroupTable::kCommentEnumName)->byteSize, 4) << "emptied, not replaced";
}

// A database without the special enumerations is valid. LoadExtraInfo then reports success and
// leaves the members at the values the stream gave them, for each enumeration on its own.
TEST(L1TraceExtraInfo, AbsentEnumerationsLeaveTheTextsAsTheyAre) {
    const TestTargetDb db = DeclaredGroups();
    const std::vector<uint8_t> bytes = db.L1GroupsStream();
    ScopedDatabaseBlockVersion v(5, 0);
    ByteReader in(bytes);
    L1TraceGroupTable table;
    table.Read(in);
    const L1TraceGroupTable before = table;
    EXPECT_TRUE(table.LoadExtraInfo(EnumTable()));
    EXPECT_EQ(table, before);
    EXPECT_EQ(table.DefinitionAt(0, 0)->params[0].offset, -1);
    // Only the comments present: names and offsets stay as read.
    EnumTable onlyComments = db.Db().Enums();
    onlyComments.enums.erase(L1TraceGroupTable::kEnumParamEnumName);
    onlyComments.enums.erase(L1TraceGroupTable::kParamOffsetEnumName);
    EXPECT_TRUE(table.LoadExtraInfo(onlyComments));
    EXPECT_EQ(table.DefinitionAt(0, 0)->comment, "starts it");
    EXPECT_EQ(table.DefinitionAt(0, 0)->params[3].enumName, "");
    EXPECT_EQ(table.DefinitionAt(0, 0)->params[3].offset, -1);
}

namespace {

// The table as read from its stream (no extra information yet) and the
// declared database's special enumerations, for one damaged enumeration.
struct ExtraInfoCase {
    const char* what;
    const char* enumName;
    // Changes the enumerators of that enumeration.
    void (*damage)(std::vector<Enumerator>&);
    // The result expected from LoadExtraInfo. The check below runs for failures too, because a
    // failed load may have filled some groups.
    bool ok;
    // Checks the loaded table.
    void (*check)(const L1TraceGroupTable&);
};

// For cases where the return value alone matters and the table's content after the failure is left
// open.
void NoCheck(const L1TraceGroupTable&) {}

} // namespace

// Loading goes through the groups in order and wants an enumerator for each one with the group's
// index as value; enumerators beyond the last group do not matter. Missing comments and offsets
// are tolerated and stay empty or -1. A missing enumeration name is an error, and so are a cut
// text and comments left over after the last message.
TEST(L1TraceExtraInfo, LoadFailsOnMissingOrMisnumberedEnumeratorsAndBadBlobs) {
    const ExtraInfoCase cases[] = {
        {"second enumerator has the value 2", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) { e[1].value = 2; }, false,
         [](const L1TraceGroupTable& t) {
             EXPECT_EQ(t.DefinitionAt(0, 0)->comment, "starts it"); // group 0 filled
             EXPECT_EQ(t.DefinitionAt(1, 0)->comment, "");          // group 1 not
         }},
        {"fewer enumerators than groups", L1TraceGroupTable::kParamOffsetEnumName,
         [](std::vector<Enumerator>& e) { e.pop_back(); }, false, NoCheck},
        {"no enumerators", L1TraceGroupTable::kEnumParamEnumName,
         [](std::vector<Enumerator>& e) { e.clear(); }, false, NoCheck},
        {"more enumerators than groups", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) {
             e.push_back({"\x01x", 3});
         },
         true, NoCheck},
        {"empty comment blob", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) { e[0].name = ""; }, true,
         [](const L1TraceGroupTable& t) {
             EXPECT_EQ(t.DefinitionAt(0, 0)->comment, "");
             EXPECT_EQ(t.DefinitionAt(0, 2)->comment, "");
         }},
        {"fewer comments than definitions", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) { e[0].name = "\x01z"; }, true,
         [](const L1TraceGroupTable& t) {
             // The blob holds a single packed text of length 1, so the first message gets it and
             // the messages after it get none.
             EXPECT_EQ(t.DefinitionAt(0, 0)->comment, "z");
             EXPECT_EQ(t.DefinitionAt(0, 1)->comment, "");
         }},
        {"more comments than definitions", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) { e[1].name = "\x01z\x01y"; }, false, NoCheck},
        {"comment longer than the blob", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) { e[1].name = "\x3Fz"; }, false, NoCheck},
        {"comment prefix cut", L1TraceGroupTable::kCommentEnumName,
         [](std::vector<Enumerator>& e) { e[1].name = "\xC0"; }, false, NoCheck},
        {"enumeration name missing", L1TraceGroupTable::kEnumParamEnumName,
         [](std::vector<Enumerator>& e) { e[0].name.resize(12); }, false, NoCheck},
        {"short offset blob: the rest unknown", L1TraceGroupTable::kParamOffsetEnumName,
         [](std::vector<Enumerator>& e) { e[0].name.resize(14); }, true,
         [](const L1TraceGroupTable& t) {
             // Fourteen bytes hold three whole offsets and half of the fourth. The third is still
             // 6, while the fourth and all those of TIM_EVENT become -1.
             EXPECT_EQ(t.DefinitionAt(0, 0)->params[2].offset, 6);
             EXPECT_EQ(t.DefinitionAt(0, 0)->params[3].offset, -1);
             EXPECT_EQ(t.DefinitionAt(0, 2)->params[0].offset, -1);
         }},
        {"empty offset blob", L1TraceGroupTable::kParamOffsetEnumName,
         [](std::vector<Enumerator>& e) { e[1].name.clear(); }, true,
         [](const L1TraceGroupTable& t) { EXPECT_EQ(t.DefinitionAt(1, 0)->params[0].offset, -1); }},
    };
    const TestTargetDb db = DeclaredGroups();
    const std::vector<uint8_t> bytes = db.L1GroupsStream();
    for (const ExtraInfoCase& c : cases) {
        ScopedDatabaseBlockVersion v(5, 0);
        ByteReader in(bytes);
        L1TraceGroupTable table;
        // Freshly read for each case, so comments are empty and offsets -1 before loading, and
        // whatever the check finds filled comes from this load.
        table.Read(in);
        ASSERT_TRUE(in.Ok());
        // A copy, so the damage does not reach the shared database or the next case.
        EnumTable enums = db.Db().Enums();
        c.damage(enums.FindEnumMutable(c.enumName)->enumerators);
        EXPECT_EQ(table.LoadExtraInfo(enums), c.ok) << c.what;
        c.check(table);
    }
}

// ---------------------------------------------------------- test builder

TEST(TestTargetDbL1, DeclarationsBuildGroupsAndMessages) {
    TestTargetDb db;
    db.Declare({
        {TestDecl::L1Group, "G",
         "id=12 flags=1,2,3,4,0x80 strings=\"NOT IDLE\"|BUSY| strings2=a values=A:1,B:-2"},
        {TestDecl::L1Trace, "G.M", "c 5d1 -3u3 x4 s t9 e2:e@8 class=0x1234 kind=7 comment=\"a b\"", "%c %d"},
        {TestDecl::L1Trace, "H.N", "d2 len=-1", "n"},
    });
    ASSERT_EQ(db.L1Groups().Size(), 2u);
    const L1TraceGroup& g = db.L1Groups().groups[0];
    EXPECT_EQ(g.name, "G");
    EXPECT_EQ(g.id, 12);
    EXPECT_EQ(g.flags, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    // The fifth number in flags does not belong to the array but goes to the separate byte.
    EXPECT_EQ(g.extraFlag, 0x80);
    // The bar at the end counts: it opens one more, empty entry. Quotes keep the blank in the
    // first one.
    EXPECT_EQ(g.stringList, (std::vector<std::string>{"NOT IDLE", "BUSY", ""}));
    EXPECT_EQ(g.stringList2, (std::vector<std::string>{"a"}));
    EXPECT_EQ(g.namedValues, (std::vector<std::pair<std::string, int32_t>>{{"A", 1}, {"B", -2}}));
    const L1TraceDef& m = g.definitions.at(0);
    EXPECT_EQ(m.format, "%c %d");
    EXPECT_EQ(m.classWord, 0x1234u);
    EXPECT_EQ(m.kind, 7);
    EXPECT_EQ(m.comment, "a b");
    // The sum of the parameters' byte sizes in declared order, 12 in all. The t parameter has no
    // fixed size and adds 0, not the -1 that ByteCount gives for it.
    EXPECT_EQ(m.length, 1 + 1 + 3 + 4 + 1 + 0 + 2);
    auto arg = [](uint8_t alignment, uint8_t width, int32_t display, uint32_t type, const char* enumName,
                  int32_t offset) {
        L1TraceArg a;
        a.alignment = alignment;
        a.width = width;
        a.displayKind = display;
        a.type = type;
        a.enumName = enumName;
        a.offset = offset;
        return a;
    };
    // Taking -3u3 as the example: the minus sets alignment to 1, the number before the letter is
    // width 3, u gives display kind 1 and the size 3 gives type 3. Parts left out stay 0, and an
    // offset not given is -1.
    const std::vector<L1TraceArg> expected = {
        arg(0, 0, 0, 0, "", -1), arg(0, 5, 0, 1, "", -1), arg(1, 3, 1, 3, "", -1), arg(0, 0, 2, 4, "", -1),
        arg(0, 0, 0, 5, "", -1), arg(0, 0, 0, 9, "", -1), arg(0, 0, 0, 8, "e", 8)};
    EXPECT_EQ(m.params, expected);
    // An undeclared group is added, numbered after the others.
    const L1TraceGroup& h = db.L1Groups().groups[1];
    EXPECT_EQ(h.name, "H");
    EXPECT_EQ(h.id, 1);
    // The explicit len replaces the computed length, which would be 2 for the single d2.
    EXPECT_EQ(h.definitions.at(0).length, -1);
}

// The rejected inputs are a message name without a group, a size of 5, an unknown letter, a width
// of 300 that does not fit its byte, an unknown option, too few flags, an open quote and a
// parameter on a group. An undeclared group G is no reason to throw, as H.N shows above.
TEST(TestTargetDbL1, MalformedDeclarationsThrow) {
    const TestDecl bad[] = {
        {TestDecl::L1Trace, "NOGROUP", "", "x"},    {TestDecl::L1Trace, "G.M", "d5", "x"},
        {TestDecl::L1Trace, "G.M", "q", "x"},       {TestDecl::L1Trace, "G.M", "300d1", "x"},
        {TestDecl::L1Trace, "G.M", "bogus=1", "x"}, {TestDecl::L1Group, "G", "flags=1,2"},
        {TestDecl::L1Group, "G", "strings=\"open"}, {TestDecl::L1Group, "G", "d1"},
    };
    for (const TestDecl& d : bad) {
        // A new database for each declaration, so that a group left by an earlier attempt cannot
        // influence the next.
        TestTargetDb db;
        EXPECT_THROW(db.Declare({d}), std::invalid_argument) << d.name << " " << d.body;
    }
    // The builder for a type database alone refuses trace groups, even a declaration that
    // TestTargetDb accepts.
    TestTypeDb single;
    EXPECT_THROW(single.Declare({{TestDecl::L1Group, "G", ""}}), std::invalid_argument);
}
