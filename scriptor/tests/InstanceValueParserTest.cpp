// The value language of cinst and writegv: the edge cases of the grammar in
// both images, the field paths its blocks name, the recording of inline
// pointer blocks, line numbers, one syntax error, the stack limit, and the
// value writers' rules.
#include <tcl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "InstanceTestDb.h"

namespace {

// Parses value texts into instances held by an InstanceTestDb, then compares the parser's verdict
// and messages, the bytes of the target and PC images, and the pointer entries kept for each side.
// Grammar cases sit in a table that one parameterised test walks, calling a row's check once per
// image. The other tests build their instances directly or fill the parser's context by hand
// before calling ParseInstanceValue. An instance that a text refers to by name has to be built in
// the same database first, because names are resolved during the parse.
struct ParseRow {
    const char* label;
    const char* structName;
    const char* text;
    bool accepted;
    // Checks one image (pcSide selects the PC image).
    std::function<void(const InstanceTestDb&, const MsgInstance&, bool pcSide)> check;
};

// The expected value is compared as a 64-bit number, while 32-bit fields read back unsigned: a
// field set to -1 must be expected as 0xFFFFFFFF, not as -1. The failure text names path and image
// because the same check runs twice.
void ExpectValue(const InstanceTestDb& t, const MsgInstance& m, bool pc, const char* path, int64_t value) {
    EXPECT_EQ(t.Value(m, path, pc), value) << path << (pc ? " (PC image)" : " (target image)");
}

// A rejected row may leave its check null, but it must still yield exactly one syntax error.
// Labels have to stay distinct once punctuation and spaces become underscores, as they turn into
// test names. Two rows need arithmetic: 016 gives 16, where C's octal reading would give 14, and
// 4294967301 is 2^32 + 5, so 5 remains. The last row pairs a rejection with a check to prove that
// the valid assignment after the error is not carried out.
const ParseRow kRows[] = {
    {"assignment", "vt_scalar_struct", "{ a = 5; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 5); }},
    {"no final semicolon", "vt_scalar_struct", "{ a = 5; }", false, nullptr},
    {"no braces", "vt_scalar_struct", "a = 5;", false, nullptr},
    {"empty block", "vt_scalar_struct", "{};", true,
     [](auto&, auto& m, bool pc) {
         const auto& image = pc ? m.pc_data : m.data;
         // The number of zero bytes must equal the image size, so one stray byte anywhere fails
         // the row. std::count returns a signed number, hence the cast of the size.
         EXPECT_EQ(std::count(image.begin(), image.end(), 0), static_cast<long>(image.size()));
     }},
    {"hexadecimal", "vt_scalar_struct", "{ a = 0x10; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 16); }},
    {"decimal", "vt_scalar_struct", "{ a = 16; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 16); }},
    {"leading zero is decimal", "vt_scalar_struct", "{ a = 016; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 16); }},
    {"suffixes", "vt_scalar_struct", "{ a = 16UL; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 16); }},
    {"negative hexadecimal", "vt_scalar_struct", "{ a = -0x10; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 0xFFFFFFF0); }},
    {"decimal beyond 32 bits keeps its low bits", "vt_scalar_struct", "{ a = 4294967301; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 5); }},
    {"floating constant", "vt_scalar_struct", "{ a = 1.5; };", false, nullptr},
    {"character", "vt_scalar_struct", "{ a = 'A'; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 65); }},
    {"no escape in a character", "vt_scalar_struct", "{ a = '\\n'; };", false, nullptr},
    {"comments and line breaks", "vt_scalar_struct", "/* c\n */ {\n a // x\n =\n# y\n 7 ; };", true,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 7); }},
    {"array with trailing comma", "vt_array_struct", "{ a = { 1, 2, 3, }; };", true,
     [](auto& t, auto& m, bool pc) {
         ExpectValue(t, m, pc, "a[0]", 1);
         ExpectValue(t, m, pc, "a[1]", 2);
         ExpectValue(t, m, pc, "a[2]", 3);
     }},
    {"array of blocks", "vt_blocks_struct", "{ a = { {b=1;}, {b=2;} }; };", true,
     [](auto& t, auto& m, bool pc) {
         ExpectValue(t, m, pc, "a[0].b", 1);
         ExpectValue(t, m, pc, "a[1].b", 2);
         // c is not named in the second block and keeps the zero of a fresh image.
         ExpectValue(t, m, pc, "a[1].c", 0);
     }},
    {"nested block", "vt_nested_struct", "{ a = { b = 1; c = 2;, }; d = 3; };", true,
     [](auto& t, auto& m, bool pc) {
         ExpectValue(t, m, pc, "a.b", 1);
         ExpectValue(t, m, pc, "a.c", 2);
         ExpectValue(t, m, pc, "d", 3);
     }},
    {"dotted and indexed paths", "vt_blocks_struct", "{ a[1].c = 4; a[0].b = -1; };", true,
     [](auto& t, auto& m, bool pc) {
         ExpectValue(t, m, pc, "a[1].c", 4);
         ExpectValue(t, m, pc, "a[0].b", 0xFFFFFFFF);
     }},
    {"null pointer", "vt_scalar_struct", "{ no_p = 9; p = NULL; };", true,
     [](auto& t, auto& m, bool pc) {
         const auto& ptrs = pc ? m.pc_ptrs : m.target_ptrs;
         // NULL is recorded as a pointer entry of length 0, unlike a plain number, which leaves no
         // entry. no_p is set to 9 beforehand so that the final 0 can only come from the pointer
         // assignment.
         ASSERT_EQ(ptrs.size(), 1u);
         EXPECT_EQ(ptrs[0].len, 0);
         ExpectValue(t, m, pc, "no_p", 0);
     }},
    {"number into a pointer", "vt_scalar_struct", "{ p = 0x1234; };", true,
     [](auto& t, auto& m, bool pc) {
         // A number goes into the pointer field as it stands: no entry is recorded for it in
         // either image.
         EXPECT_TRUE((pc ? m.pc_ptrs : m.target_ptrs).empty());
         ExpectValue(t, m, pc, "p", 0x1234);
     }},
    {"bytes for a pointer", "vt_scalar_struct", "{ p = { 1, 2, 3 }; };", true,
     [](auto& t, auto& m, bool pc) {
         const auto& ptrs = pc ? m.pc_ptrs : m.target_ptrs;
         ASSERT_EQ(ptrs.size(), 1u);
         EXPECT_EQ(ptrs[0].len, 3);
         EXPECT_EQ(ptrs[0].data, (std::vector<uint8_t>{1, 2, 3}));
         // Nobody assigns no_p in the text. The 3 is the element count that the pointer writer
         // stores in the length field belonging to p.
         ExpectValue(t, m, pc, "no_p", 3);
     }},
    {"enumerator bytes for a pointer", "vt_scalar_struct", "{ q = { COLOR_BLUE, 5 }; };", true,
     [](auto&, auto& m, bool pc) {
         const auto& ptrs = pc ? m.pc_ptrs : m.target_ptrs;
         ASSERT_EQ(ptrs.size(), 1u);
         // Enumerators and numbers may be mixed in a byte list, and each takes one byte here:
         // COLOR_BLUE becomes 0x20.
         EXPECT_EQ(ptrs[0].data, (std::vector<uint8_t>{0x20, 5}));
     }},
    {"syntax error early", "vt_scalar_struct", "{ a = ; a = 2; };", false,
     [](auto& t, auto& m, bool pc) { ExpectValue(t, m, pc, "a", 0); }},
};

class ValueGrammarTest : public testing::TestWithParam<ParseRow> {};

// Each row gets a database of its own, so messages and pointer entries from one row cannot leak
// into the next.
TEST_P(ValueGrammarTest, WritesBothImagesAsTheGrammarSays) {
    const ParseRow& row = GetParam();
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    auto m = t.NewInstance("m", row.structName, row.text);
    EXPECT_EQ(t.Parse(*m), row.accepted) << t.parser.Messages();
    if (!row.accepted) {
        const std::string& text = t.parser.Messages();
        EXPECT_NE(text.find("syntax error, line"), std::string::npos) << text;
        // The first and last occurrence are at the same position only if the text appears once. A
        // parser that recovered and complained again would fail here.
        EXPECT_EQ(text.find("syntax error"), text.rfind("syntax error")) << "one syntax error only: " << text;
    }
    // Calling an empty std::function throws, so rows without a check must be skipped.
    if (row.check) {
        row.check(t, *m, false);
        row.check(t, *m, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ValueGrammarTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ParseRow>& info) {
                             // GoogleTest takes only letters, digits and underscores in parameter
                             // names, so "no final semicolon" is listed as no_final_semicolon.
                             std::string name = info.param.label;
                             // The cast to unsigned char matters because isalnum is undefined for
                             // negative values other than EOF.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(ValueParserTest, AnErrorOnTheThirdLineReportsLineTwo) {
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", "{ /* one\n two */ a = 1;\n a = 2 a = 3; };");
    EXPECT_FALSE(t.Parse(*m));
    EXPECT_EQ(t.parser.Messages(), "syntax error, line 2 in this command.\r\n");
    EXPECT_EQ(t.Value(*m, "a"), 1); // the assignment before the error stays
}

TEST(ValueParserTest, ValueListsGoToTheVariableSideOnly) {
    InstanceTestDb t;
    // The two buffers start with different fills, 0xEE for the target data and 0 for the PC data,
    // so that a byte written to the wrong side, or left alone, can be told apart.
    auto m = std::make_unique<MsgInstance>("v", std::vector<uint8_t>(12, 0xEE), "", "", "",
                                           std::vector<uint8_t>(12, 0), true, &t.target);
    FieldFormat intArray = TestTypeDb().TypeOf("int[3]");
    FieldFormat plainInt = TestTypeDb().TypeOf("int");
    // The message is compared whole, so an accepted case must also stay silent. The refusals cover
    // a string among integers, four values for int[3], and a list for a field that has no
    // dimension.
    struct Case {
        const char* text;
        const FieldFormat* field;
        bool ok;
        const char* message;
    } cases[] = {
        {"{ 1, 2 };", &intArray, true, ""},
        {"{ 1, \"x\" };", &intArray, false, "syntax error in array!, line 0 in this command.\r\n"},
        {"{ 1, 2, 3, 4 };", &intArray, false,
         "Error! The input size is larger then array size, line 0 in this command.\r\n"},
        {"{ 1, 2 };", &plainInt, false, "Error! The dimension size is not greater than 0!, line 0 in this command.\r\n"},
        {"COLOR_GREEN", &plainInt, true, ""},
    };
    for (const Case& c : cases) {
        // Refilled at the start of a round rather than at its end: the bytes of the last case must
        // outlive the loop for the check that follows it.
        m->data.assign(12, 0xEE);
        // With both structure pointers null and a field format given, the text is read as the
        // value of one variable instead of a block of assignments.
        t.parser.context = {m.get(), nullptr, nullptr, c.field, nullptr, c.text};
        t.parser.ParseInstanceValue();
        EXPECT_EQ(!t.parser.ParseFailed(), c.ok) << c.text;
        EXPECT_EQ(t.parser.Messages(), c.message) << c.text;
        EXPECT_EQ(m->pc_data, std::vector<uint8_t>(12, 0)) << c.text;
    }
    // The last case: an enumerator of any enumeration as the bare value.
    EXPECT_EQ(m->data[0], 2);
    t.parser.context = {m.get(), nullptr, nullptr, &intArray, nullptr, "{ 1, 2 };"};
    t.parser.ParseInstanceValue();
    // Two values for int[3] write eight bytes, low byte first. The third element keeps its 0xEE
    // fill, so a short list does not clear the rest of the array.
    EXPECT_EQ(m->data, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// The counterpart of the variable case above: once a structure is given, a value without braces
// gets a message of its own instead of a syntax error.
TEST(ValueParserTest, ABareValueForAMessageInstanceIsRefused) {
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", "5");
    EXPECT_FALSE(t.Parse(*m));
    EXPECT_EQ(t.parser.Messages(), "Error when parsing a value-only instance., line 0 in this command.\r\n");
}

// ------------------------------------------------------------ inline blocks

TEST(ValueParserTest, AnInlinePointerBlockIsRecordedAndQueuedAsAList) {
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", "{ p = { x = 1;\n y = 2; }; p = { z = 3; }; };");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    // Both blocks stay queued although the second takes over the link. Replacing a pointer entry
    // does not withdraw the command already queued for the earlier block.
    ASSERT_EQ(t.parser.DeferredCommandQueue.size(), 2u);
    // The spaces and the line break between the tokens are gone from the recorded text. The outer
    // braces make the value a single word for Tcl, and the inner pair is the block itself.
    EXPECT_EQ(t.parser.DeferredCommandQueue[0], "cinst Lumbrix_SpeMsgInst_0 inst_point_struct {{x=1;y=2;};}");
    EXPECT_EQ(t.parser.DeferredCommandQueue[1], "cinst Lumbrix_SpeMsgInst_1 inst_point_struct {{z=3;};}");
    // The second block replaced the first link, on both sides.
    for (const auto* ptrs : {&m->target_ptrs, &m->pc_ptrs}) {
        ASSERT_EQ(ptrs->size(), 1u);
        EXPECT_EQ((*ptrs)[0].ref_name, "Lumbrix_SpeMsgInst_1");
        // A length of -1 marks an entry that refers to another instance by name, where inline
        // bytes carry their real count.
        EXPECT_EQ((*ptrs)[0].len, -1);
    }
    EXPECT_EQ(t.Value(*m, "no_p"), 0); // a link writes no length
}

TEST(ValueParserTest, RecordingQuirksStayAsTheToolAlwaysProducedThem) {
    struct Case {
        const char* text;
        bool ok;
        const char* queued; // "" for none
    } cases[] = {
        // The recording starts after the first inner path's last component.
        {"{ p = { x.y = 1; }; };", true, "cinst Lumbrix_SpeMsgInst_0 inst_point_struct {{x=y=1;};}"},
        {"{ p = { x[2] = 1; }; };", true, "cinst Lumbrix_SpeMsgInst_0 inst_point_struct {{x=2]=1;};}"},
        // A block inside the inline block ends the recording there, and its
        // link fails.
        {"{ p = { x = { b = 1; }; }; };", false, ""},
        // Outside an inline block, a pointer path's recording ends at the top.
        {"{ p = { 1 }; a = { b = 1; }; };", false, ""},
    };
    for (const Case& c : cases) {
        // A new database per case restarts the numbering of generated names, which is why both
        // accepted cases expect the suffix _0.
        InstanceTestDb t;
        auto m = t.NewInstance("m", "vt_scalar_struct", c.text);
        EXPECT_EQ(t.Parse(*m), c.ok) << c.text << ": " << t.parser.Messages();
        if (*c.queued) {
            ASSERT_EQ(t.parser.DeferredCommandQueue.size(), 1u) << c.text;
            EXPECT_EQ(t.parser.DeferredCommandQueue[0], c.queued);
        } else {
            EXPECT_TRUE(t.parser.DeferredCommandQueue.empty()) << c.text;
        }
    }
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", "{ p = { x = { b = 1; }; }; };");
    // The result is ignored because the loop has already established that this text fails; only
    // the wording matters now. The path 'p.x' is looked up in the outer structure, not in the one
    // p points to.
    t.Parse(*m);
    EXPECT_NE(t.parser.Messages().find("Field_Name 'p.x' is invalid in the structure 'vt_scalar_struct'"),
              std::string::npos)
        << t.parser.Messages();
}

TEST(ValueParserTest, AStringWithQuotesDollarsAndBracketsIsRecordedAsWritten) {
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", R"({ p = { y = "q\"$x[exec rm]}"; }; };)");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    ASSERT_EQ(t.parser.DeferredCommandQueue.size(), 1u);
    Tcl_Interp* interp = Tcl_CreateInterp();
    int argc = 0;
    const char** argv = nullptr;
    // Splitting parses the command as a list without evaluating it, so $x and [exec rm] are
    // neither substituted nor run. The lone closing brace inside the string is the hard part:
    // plain brace quoting would end the word too early, yet four words must come back, the last
    // one unchanged.
    ASSERT_EQ(Tcl_SplitList(interp, t.parser.DeferredCommandQueue[0].c_str(), &argc, &argv), TCL_OK);
    ASSERT_EQ(argc, 4);
    EXPECT_STREQ(argv[3], R"({y="q\"$x[exec rm]}";};)");
    // Tcl_SplitList puts the pointer array and its strings in one allocation, so a single free
    // releases both, and argv must not be read after it.
    Tcl_Free(reinterpret_cast<char*>(argv));
    Tcl_DeleteInterp(interp);
}

// ------------------------------------------------------------ the stack

std::string Nested(int levels) {
    // Nested(1) yields "{ a = { b = 1; }; };": the outer block is not counted in levels.
    std::string text = "{ ";
    for (int i = 0; i < levels; ++i)
        text += "a = { ";
    text += "b = 1; ";
    for (int i = 0; i < levels; ++i)
        text += "}; ";
    return text + "};";
}

TEST(ValueParserTest, AFullStackIsReportedAndTheParseAbandoned) {
    InstanceTestDb t;
    auto shallow = t.NewInstance("m", "vt_nested_struct", Nested(150));
    // The context is filled by hand because the test needs the parser's own return code: 0 for a
    // finished parse, 1 for an abandoned one.
    t.parser.context = {shallow.get(), t.target.FindStruct("vt_nested_struct", false),
                        t.pc.FindStruct("vt_nested_struct", false), nullptr, nullptr, shallow->value_text};
    EXPECT_EQ(t.parser.ParseInstanceValue(), 0);
    // Only the overflow text is ruled out for 150 levels. Other messages about the deep paths are
    // not judged.
    EXPECT_EQ(t.parser.Messages().find("yacc stack overflow"), std::string::npos);
    // The limit lies between 150 and 170 levels. The huge second depth must end in the same way as
    // the one just past the limit.
    for (int levels : {170, 100000}) {
        auto deep = t.NewInstance("m", "vt_nested_struct", Nested(levels));
        // The instance lives for one round of the loop, so the context has to be pointed at the
        // new one before each parse. The structure pointers stay valid and are reused.
        t.parser.context.instance = deep.get();
        t.parser.context.valueText = deep->value_text;
        EXPECT_EQ(t.parser.ParseInstanceValue(), 1) << levels;
        EXPECT_TRUE(t.parser.ParseFailed());
        const std::string& text = t.parser.Messages();
        EXPECT_NE(text.find("yacc stack overflow, line 0 in this command.\r\n"), std::string::npos);
        // An overflow ends the parse without a syntax error on top of it.
        EXPECT_EQ(text.find("syntax error"), std::string::npos);
    }
}

// ------------------------------------------------------------ writers

TEST(ValueWritersTest, StringsAreTrimmedToTheFieldAndNeverTerminated) {
    InstanceTestDb t;
    // "wxyz" fills the four bytes exactly and draws no warning. "ab" then overwrites two of them,
    // leaving "abyz", since neither a terminator nor padding is written. Of the ten characters for
    // tag, three fit.
    auto m = t.NewInstance("m", "inst_sample_struct", R"({ name = "wxyz"; name = "ab"; tag = "abcdefghij"; };)");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    // Each image's writer warns.
    EXPECT_EQ(t.parser.Messages(),
              "Warning: tag is too long and is trimmed.\r\nWarning: tag is too long and is trimmed.\r\n");
    for (bool pc : {false, true}) {
        EXPECT_EQ(t.FieldBytes(*m, "name", pc), (std::vector<uint8_t>{'a', 'b', 'y', 'z'}));
        EXPECT_EQ(t.FieldBytes(*m, "tag", pc), (std::vector<uint8_t>{'a', 'b', 'c'}));
    }
}

TEST(ValueWritersTest, EnumeratorsStructureCopiesAndTheirRefusals) {
    InstanceTestDb t;
    // pt has to exist before the parse below, which copies its x, y and z into where.
    ASSERT_TRUE(t.Build("pt", "inst_point_struct", "{ x = 1; y = 2; z = 3; };"));
    auto m = t.NewInstance("m", "inst_sample_struct", "{ color = SHAPE_SQUARE; where = pt; };");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    for (bool pc : {false, true}) {
        EXPECT_EQ(t.Value(*m, "color", pc), 8); // from another enumeration
        EXPECT_EQ(t.Value(*m, "where.y", pc), 2);
        EXPECT_EQ(t.Value(*m, "where.z", pc), 3);
    }
    // A refused value does not stop the parse: color is still tried after inner fails. Both images
    // report, which gives each message twice, grouped by assignment.
    auto bad = t.NewInstance("b", "inst_sample_struct", "{ inner = pt; color = NO_SUCH; };");
    EXPECT_FALSE(t.Parse(*bad));
    EXPECT_EQ(t.parser.Messages(),
              "Error, inner = pt, structure type is invalid, line 0 in this command.\r\n"
              "Error, inner = pt, structure type is invalid, line 0 in this command.\r\n"
              "Error, color = NO_SUCH, enum is invalid, line 0 in this command.\r\n"
              "Error, color = NO_SUCH, enum is invalid, line 0 in this command.\r\n");
}

// For a named instance the two sides count differently: the target length is 1, one structure,
// while the PC length is 12, the bytes of three 4-byte members. Inline bytes give the same count
// on both sides, and NULL has to overwrite the 5 stored just before.
TEST(ValueWritersTest, PointerLengthFields) {
    InstanceTestDb t;
    ASSERT_TRUE(t.Build("pt", "inst_point_struct", "{ x = 1; };"));
    struct Case {
        const char* text;
        const char* lengthPath;
        int64_t length;
        int64_t pcLength;
    } cases[] = {
        // Without a packed form the PC side counts the named instance's bytes.
        {"{ p = pt; };", "no_p", 1, 12},
        {"{ p = { 1, 2, 3 }; };", "no_p", 3, 3},
        {"{ no_p = 5; p = NULL; };", "no_p", 0, 0},
        {"{ octets.octs = { 1, 2 }; };", "octets.octetLen", 2, 2},
        {"{ octets.buf = { 1, 2, 3 }; };", "octets.bufLen", 3, 3},
    };
    for (const Case& c : cases) {
        auto m = t.NewInstance("m", "inst_sample_struct", c.text);
        ASSERT_TRUE(t.Parse(*m)) << c.text << ": " << t.parser.Messages();
        for (bool pc : {false, true}) {
            EXPECT_EQ(t.Value(*m, c.lengthPath, pc), pc ? c.pcLength : c.length) << c.text;
            const auto& ptrs = pc ? m->pc_ptrs : m->target_ptrs;
            ASSERT_EQ(ptrs.size(), 1u) << c.text;
            // The offset is looked up in each side's own type database, because differing pointer
            // widths can move the length field.
            EXPECT_EQ(ptrs[0].len_offset, (pc ? t.pc : t.target).GetFieldOffset(c.lengthPath, "inst_sample_struct", 0));
        }
    }
}

// The earlier entry for p is dropped and the new one appended, so the order becomes q, then p,
// rather than the order of first assignment.
TEST(ValueWritersTest, ASecondAssignmentReplacesThePointerEntry) {
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", "{ p = { 1, 2 }; q = { 4 }; p = { 3 }; };");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    for (const auto* ptrs : {&m->target_ptrs, &m->pc_ptrs}) {
        ASSERT_EQ(ptrs->size(), 2u);
        EXPECT_EQ((*ptrs)[0].data, std::vector<uint8_t>{4});
        EXPECT_EQ((*ptrs)[1].data, std::vector<uint8_t>{3});
    }
}

TEST(ValueWritersTest, ThreeNamesMakeASpecialArrayInstance) {
    InstanceTestDb t;
    ASSERT_TRUE(t.Build("i1", "inst_point_struct", "{ x = 1; };"));
    ASSERT_TRUE(t.Build("i2", "inst_point_struct", "{ y = 2; };"));
    ASSERT_TRUE(t.Build("i3", "inst_point_struct", "{ z = 3; };"));
    auto m = t.NewInstance("m", "vt_scalar_struct", "{ p = { i1, i2, i3 }; };");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    // Three structures of 12 bytes each are joined into one generated instance of 36 bytes.
    ASSERT_EQ(t.list.GetDataLen("Lumbrix_SpeMsgInst_0"), 36);
    {
        // The pointer from FindLocked is used only while the list's mutex is held, hence the extra
        // block around these checks.
        std::lock_guard lock(t.list.Mutex());
        const MsgInstance* special = t.list.FindLocked("Lumbrix_SpeMsgInst_0");
        EXPECT_EQ(special->elem_count, 3);
        EXPECT_EQ(special->struct_name, "inst_point_struct");
        EXPECT_EQ(special->value_text, "#It's a special Instance for pointer to Struct Array!\n");
        EXPECT_EQ(special->data[0], 1);
        // Element n starts at 12 * n and y lies 4 bytes into it, so the 2 set in i2 is found at
        // 16. In the same way the 3 in i3 is found at 24 + 8 = 32.
        EXPECT_EQ(special->data[12 + 4], 2);
        EXPECT_EQ(special->data[24 + 8], 3);
    }
    ASSERT_EQ(m->target_ptrs.size(), 1u);
    EXPECT_EQ(m->target_ptrs[0].ref_name, "Lumbrix_SpeMsgInst_0");
    EXPECT_EQ(t.Value(*m, "no_p"), 3);
    EXPECT_EQ(t.Value(*m, "no_p", true), 3);
    // The PC side holds the three PC images as inline bytes at their address.
    ASSERT_EQ(m->pc_ptrs.size(), 1u);
    EXPECT_EQ(m->pc_ptrs[0].len, 36);
    const uint8_t* address = nullptr;
    std::memcpy(&address, t.FieldBytes(*m, "p", true).data(), sizeof address);
    // The PC image stores the address of the entry's own byte storage. Resizing that vector later
    // could move the bytes and leave the image pointing at the old place.
    EXPECT_EQ(address, m->pc_ptrs[0].data.data());
}

// An unknown name and a string are refused with different texts, and both appear after one parse,
// so the first bad pointer does not hide the second.
TEST(ValueWritersTest, InvalidPointerValues) {
    InstanceTestDb t;
    auto m = t.NewInstance("m", "vt_scalar_struct", R"({ p = nobody; q = "x"; };)");
    EXPECT_FALSE(t.Parse(*m));
    const std::string& text = t.parser.Messages();
    EXPECT_NE(text.find("Invalid pointer Name nobody for Field_Name 'p' in the structure 'vt_scalar_struct'"),
              std::string::npos);
    EXPECT_NE(text.find("Invalid pointer for Field_Name 'q' in the structure 'vt_scalar_struct'"), std::string::npos);
}

TEST(ValueWritersTest, APcPointerTooNarrowForAnAddressMarksTheInstanceUnpackable) {
    for (bool host : {true, false}) {
        InstanceTestDb t(host);
        auto m = t.NewInstance("m", "vt_scalar_struct", "{ p = { 1, 2 }; };");
        ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
        // A narrow pointer is no parse error: the text is accepted and the flag records that the
        // PC image lacks its address.
        EXPECT_EQ(m->pc_address_missing, !host);
        const std::vector<uint8_t> field = t.FieldBytes(*m, "p", true);
        if (host) {
            const uint8_t* address = nullptr;
            // Copying a whole host address is possible only in this branch; the field of the
            // narrow layout has just four bytes.
            std::memcpy(&address, field.data(), sizeof address);
            EXPECT_EQ(address, m->pc_ptrs[0].data.data());
        } else {
            EXPECT_EQ(field, std::vector<uint8_t>(4, 0)); // no truncated address
        }
    }
}

TEST(ValueWritersTest, ADefaultInstanceFillsEveryFieldOfItsTypeFirst) {
    InstanceTestDb t;
    // The default is found by its name, "default_inst_" followed by the structure name, so it must
    // be built before m. Each element of a then starts as b = 7, c = 9 and the block's own values
    // go on top: {b=1;} ends as 1 and 9, {c=2;} as 7 and 2.
    ASSERT_TRUE(t.Build("default_inst_inner_struct", "inst_inner_struct", "{ b = 7; c = 9; };"));
    auto m = t.NewInstance("m", "vt_blocks_struct", "{ a = { {b=1;}, {c=2;} }; };");
    ASSERT_TRUE(t.Parse(*m)) << t.parser.Messages();
    for (bool pc : {false, true}) {
        EXPECT_EQ(t.Value(*m, "a[0].b", pc), 1);
        EXPECT_EQ(t.Value(*m, "a[0].c", pc), 9);
        EXPECT_EQ(t.Value(*m, "a[1].b", pc), 7);
        EXPECT_EQ(t.Value(*m, "a[1].c", pc), 2);
    }
}

} // namespace
