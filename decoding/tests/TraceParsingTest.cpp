// Trace decoding: argument formatting, composition of trace lines and the
// trace parsers of every frame type, through the PS decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PsDecoderTestSupport.h"
#include "TraceParsing.h"

namespace {

// Builds an argument descriptor from printf-style flag letters, so a table row reads like the
// conversion it stands for. Other letters are ignored. The name matters to the enumeration
// classes, which look their values up under it.
TraceArgDef ParsingArg(uint32_t type, const std::string& flags = "", int32_t width = 0,
                const std::string& name = "") {
    TraceArgDef a;
    a.type = type;
    a.width = width;
    for (char f : flags) {
        if (f == '-')
            a.leftJustify = 1;
        if (f == '+')
            a.plusSign = 1;
        if (f == '#')
            a.alternateForm = 1;
        if (f == '0')
            a.zeroFill = 1;
    }
    a.name = name;
    return a;
}

// Puts the least significant byte first whatever the host: 0xBEEF becomes EF BE 00 00. That is the
// order the decoder reads when byteOrder is 0.
Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
Bytes Le16(uint16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
// Joins header and argument bytes in payload order without any padding, so alignment bytes have to
// be written out as parts. A braced part such as {2} is a single byte, the form the 8-bit classes
// take.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Without the NUL the string runs up to the last byte of the buffer, which tests that reading
// stops at the end of the frame and not at a terminator.
Bytes Text(const std::string& s, bool nul = true) {
    Bytes b(s.begin(), s.end());
    if (nul)
        b.push_back(0);
    return b;
}

// One conversion with its expected result. The text and consumed fields are compared only when the
// conversion succeeds, so the "" and 0 in failing rows assert nothing.
struct ArgCase {
    TraceArgDef arg;
    Bytes bytes;
    bool ok;
    std::string text;
    int consumed;
};

class TraceArgumentTest : public testing::Test {
protected:
    // The database has to be loaded before the context is taken from it. BLUE = 300 does not fit
    // in one byte, so it can be reached through the 16-bit and 32-bit enumeration classes but not
    // through the 8-bit one.
    TraceArgumentTest() {
        db_.Enum("colour", "RED = 1, GREEN = 2, BLUE = 300");
        EXPECT_TRUE(db_.LoadInto(loaded_));
        context_ = TraceArgContext::From(&loaded_);
        context_.byteOrder = 0;
    }
    TestTypeDb db_;
    TargetTypeDB loaded_;
    TraceArgContext context_;
};

// Signs and prefixes count towards the width: -3 with '0' and width 5 gives "-0003", and 0xBEEF
// with "#0" and width 8 gives "0X00BEEF". In class 9 the width is the least number of digits, at
// most 8, and 0 means 8: 0x05 gives "0101" for width 4 but "101" for width 2, since significant
// digits are not dropped. An unknown enumeration value prints as a signed number in parentheses
// after two blanks.
TEST_F(TraceArgumentTest, EveryConversionClass) {
    const std::vector<ArgCase> cases = {
        // class 0: character, '-' and '0' (blank padding either way)
        {ParsingArg(0), {'A'}, true, "A", 1},
        {ParsingArg(0, "", 3), {'A'}, true, "  A", 1},
        {ParsingArg(0, "-", 3), {'A'}, true, "A  ", 1},
        {ParsingArg(0, "0", 3), {'A'}, true, "  A", 1},
        {ParsingArg(0, "-", 3), {0}, true, "", 1},
        // class 1: signed 32-bit, '-', '+', '0'; '#' ignored
        {ParsingArg(1), Le32(0xFFFFFFFE), true, "-2", 4},
        {ParsingArg(1, "+"), Le32(5), true, "+5", 4},
        {ParsingArg(1, "0", 5), Le32(0xFFFFFFFD), true, "-0003", 4},
        {ParsingArg(1, "-0", 5), Le32(42), true, "42   ", 4},
        {ParsingArg(1, "+0", 6), Le32(42), true, "+00042", 4},
        {ParsingArg(1, "#", 3), Le32(7), true, "  7", 4},
        {ParsingArg(1), Le32(0x80000000), true, "-2147483648", 4},
        // classes 2-5: unsigned 32-bit, '-', '0', '#'; '+' ignored
        {ParsingArg(2, "+"), Le32(0xFFFFFFFF), true, "4294967295", 4},
        {ParsingArg(3, "#"), Le32(8), true, "010", 4},
        {ParsingArg(3, "#"), Le32(0), true, "0", 4},
        {ParsingArg(4, "#0", 8), Le32(0xBEEF), true, "0X00BEEF", 4},
        {ParsingArg(5, "#"), Le32(0), true, "0", 4},
        {ParsingArg(5, "-#", 8), Le32(0x1a), true, "0x1a    ", 4},
        {ParsingArg(5, "0", 8), Le32(0x1a), true, "0000001a", 4},
        // classes 10-14: 16-bit, '-', '+', '0'; '#' not used
        {ParsingArg(10), Le16(0xFFFF), true, "-1", 2},
        {ParsingArg(10, "+0", 5), Le16(3), true, "+0003", 2},
        {ParsingArg(11, "+"), Le16(0xFFFF), true, "65535", 2},
        {ParsingArg(12), Le16(8), true, "10", 2},
        {ParsingArg(13, "#"), Le16(0xAB), true, "AB", 2},
        {ParsingArg(14, "-", 4), Le16(0xAB), true, "ab  ", 2},
        // enumerations: 6 (32-bit), 15 (8-bit), 16 (16-bit)
        {ParsingArg(6, "", 0, "colour"), Le32(2), true, "GREEN", 4},
        {ParsingArg(15, "", 0, "colour"), {1}, true, "RED", 1},
        {ParsingArg(16, "", 0, "colour"), Le16(300), true, "BLUE", 2},
        {ParsingArg(6, "", 0, "colour"), Le32(7), true, "  (7)", 4},
        {ParsingArg(15, "", 0, "no_such_enum"), {9}, true, "  (9)", 1},
        {ParsingArg(6, "", 0, "colour"), Le32(0xFFFFFFFF), true, "  (-1)", 4},
        // class 8: strings up to and including the NUL, or to the end
        {ParsingArg(8, "-", 10), Text("hi"), true, "hi", 3},
        {ParsingArg(8), Text("abc", false), true, "abc", 3},
        {ParsingArg(8), Text(""), true, "", 1},
        {ParsingArg(8), Text(std::string(1022, 'x')), true, std::string(1022, 'x'), 1023},
        {ParsingArg(8), Text(std::string(1023, 'x')), false, "", 0},
        // class 9: base 2
        {ParsingArg(9), {0x05}, true, "00000101", 1},
        {ParsingArg(9, "", 4), {0x05}, true, "0101", 1},
        {ParsingArg(9, "", 2), {0x05}, true, "101", 1},
        {ParsingArg(9, "", 1), {0x00}, true, "0", 1},
        {ParsingArg(9, "", 20), {0x80}, true, "10000000", 1},
        // classes without a conversion fail
        {ParsingArg(7), Le32(1), false, "", 0},
        {ParsingArg(17), Le32(1), false, "", 0},
        {ParsingArg(0xFFFFFFFF), Le32(1), false, "", 0},
        // arguments past the end of the bytes fail without reading them
        {ParsingArg(1), {1, 2, 3}, false, "", 0},
        {ParsingArg(10), {1}, false, "", 0},
        {ParsingArg(0), {}, false, "", 0},
        {ParsingArg(16, "", 0, "colour"), {1}, false, "", 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const ArgCase& c = cases[i];
        // The bytes on the heap, exactly as long as given (ASan sees any overread).
        std::vector<uint8_t> heap(c.bytes);
        // The row without bytes passes a null cursor with a remaining count of 0, so the length
        // has to be tested before the cursor is read.
        const uint8_t* cursor = heap.empty() ? nullptr : heap.data();
        int remaining = static_cast<int>(heap.size());
        // The leading "<" shows that the formatter appends to the text and does not replace it. It
        // also takes up one character, so the 1,022-character string brings the text to 1,023.
        std::string text = "<";
        const bool ok = FormatTraceArgument(text, c.arg, cursor, remaining, context_);
        EXPECT_EQ(ok, c.ok) << "case " << i;
        // Text and consumption are compared only when success was both expected and reported. A
        // wrong result is already recorded by the check above, and a second message would add
        // nothing.
        if (ok && c.ok) {
            EXPECT_EQ(text, "<" + c.text) << "case " << i;
            // The bytes used are derived from how far the remaining count fell. For "hi" that is
            // 3, because the NUL is consumed along with the text.
            EXPECT_EQ(static_cast<int>(heap.size()) - remaining, c.consumed) << "case " << i;
        }
    }
}

// The integer classes agree with the C library's printf for every flag set
// the class uses (the reference format is built by the test from trusted
// flags, never from database text).
TEST_F(TraceArgumentTest, IntegerClassesMatchPrintf) {
    // The flags string needs exactly three characters, because the loops below index it with 0 to
    // 2 and build its eight subsets.
    struct Class {
        uint32_t type;
        const char* conversion;
        const char* flags; // flags the class uses
        int size;
    };
    // The 32-bit unsigned classes have '#' where the signed and the 16-bit classes have '+'. Flags
    // that a class ignores are left out, since printf could honour them and the two results would
    // then differ.
    const Class classes[] = {{1, "d", "-+0", 4},   {2, "u", "-0#", 4},   {3, "o", "-0#", 4},
                             {4, "X", "-0#", 4},   {5, "x", "-0#", 4},   {10, "hd", "-+0", 2},
                             {11, "hu", "-+0", 2}, {12, "ho", "-+0", 2}, {13, "hX", "-+0", 2},
                             {14, "hx", "-+0", 2}};
    // The values sit at the sign limits of both sizes. 0x8000 is 32768 for class 1 but -32768 for
    // class 10, and 123456789 keeps only its low half, 0xCD15, in the 16-bit classes, which class
    // 10 prints as -13035.
    const uint32_t values[] = {0, 1, 9, 0x7F, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 123456789};
    const int widths[] = {0, 1, 5, 12};
    for (const Class& k : classes) {
        const std::string flagSet = k.flags;
        // Each mask picks one subset of the three flags. With "-+0", mask 5 has bits 0 and 2 set
        // and gives "-0", a pair in which left justification wins and the zeros are dropped.
        for (int mask = 0; mask < 8; ++mask) {
            std::string flags;
            for (int b = 0; b < 3; ++b)
                if (mask >> b & 1)
                    flags += flagSet[static_cast<size_t>(b)];
            for (int width : widths) {
                for (uint32_t v : values) {
                    const Bytes bytes = k.size == 4 ? Le32(v) : Le16(static_cast<uint16_t>(v));
                    const uint8_t* cursor = bytes.data();
                    int remaining = static_cast<int>(bytes.size());
                    std::string text;
                    ASSERT_TRUE(
                        FormatTraceArgument(text, ParsingArg(k.type, flags, width), cursor, remaining, context_));
                    // A width of 0 is left out of the format, because printf would read the digit
                    // as the zero-fill flag and not as a width.
                    std::string format =
                        "%" + flags + (width > 0 ? std::to_string(width) : "") + k.conversion;
                    // The longest result has 12 characters, either from the width of 12 or from
                    // 0xFFFFFFFF in octal with its leading 0, so 64 bytes leave ample room.
                    char expected[64];
                    // A 16-bit value travels through the variable arguments as an int, and the 'h'
                    // in the conversion narrows it again: 0xFFFF goes in as 65535 and "%hd" prints
                    // -1.
                    if (k.size == 4)
                        std::snprintf(expected, sizeof expected, format.c_str(), v);
                    else
                        std::snprintf(expected, sizeof expected, format.c_str(),
                                      static_cast<int>(v & 0xFFFF));
                    EXPECT_EQ(text, expected) << format << " " << v;
                }
            }
        }
    }
}

// The padding gives way and the digit stays: a width of 0x7FFFFFFF yields 1,022 blanks and the
// "1". This holds for one argument on an empty line. In a line that is already part full the
// padded text is cut from its end, as the composition table shows.
TEST_F(TraceArgumentTest, HugeWidthStopsAtTheLine) {
    const Bytes bytes = Le32(1);
    const uint8_t* cursor = bytes.data();
    int remaining = 4;
    std::string text;
    ASSERT_TRUE(FormatTraceArgument(text, ParsingArg(1, "", 0x7FFFFFFF), cursor, remaining, context_));
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.back(), '1');
}

// --- composition ---

TraceMessageDef ParsingDef(const std::string& format, std::vector<TraceArgDef> args, uint32_t paramLength = 0) {
    TraceMessageDef d;
    d.name = "TRC";
    d.format = format;
    d.args = std::move(args);
    d.paramLength = paramLength;
    return d;
}

// The expected lines count for failing rows too: they are the lines finished before the failure.
struct ComposeCase {
    const char* what;
    TraceMessageDef def;
    Bytes bytes;
    bool ok;
    std::vector<std::string> lines;
};

TEST(TraceComposeTest, Table) {
    // The default context reads multi-byte arguments least significant byte first here, which is
    // why the rows can use Le32 without setting a byte order.
    TraceArgContext c; // no database: enumerations print their values
    // The two lengths lie on either side of the tab limit. After 1,018 characters four blanks and
    // the "z" fill the line to exactly 1,023. After 1,019 the four blanks would leave no room for
    // the "z", so the tab shrinks to a single blank.
    const std::string x1018(1018, 'x');
    const std::string x1019(1019, 'x');
    // A '%' alone marks a place, and the descriptor decides the conversion. Once a line reaches
    // 1,023 characters composition ends successfully: later line feeds, text and even places
    // without an argument are not looked at. A padded argument is cut like other text, so 1,020
    // characters plus a width of 8 keep three blanks and lose the digit.
    const std::vector<ComposeCase> cases = {
        {"plain", ParsingDef("hello", {}), {}, true, {"hello"}},
        {"the character after % is copied", ParsingDef("v=%d!", {ParsingArg(1)}), Le32(7), true, {"v=7d!"}},
        {"args in order",
         ParsingDef("%:%:%", {ParsingArg(1), ParsingArg(8), ParsingArg(9, "", 1)}),
         Cat({Le32(3), Text("ab"), {2}}),
         true,
         {"3:ab:10"}},
        {"line feeds split", ParsingDef("A\nB", {}), {}, true, {"A", "B"}},
        {"trailing line feeds ignored", ParsingDef("A\n\n\n", {}), {}, true, {"A"}},
        {"empty middle line", ParsingDef("A\n\nB", {}), {}, true, {"A", "", "B"}},
        {"tab is four blanks", ParsingDef("a\tb", {}), {}, true, {"a    b"}},
        {"tab after 1,018 characters", ParsingDef(x1018 + "\tz", {}), {}, true, {x1018 + "    z"}},
        {"tab after 1,019 characters", ParsingDef(x1019 + "\tz", {}), {}, true, {x1019 + " z"}},
        {"line cut at 1,023", ParsingDef(std::string(1100, 'y') + "\nB", {}), {}, true, {std::string(1023, 'y')}},
        {"missing descriptor fails", ParsingDef("%%", {ParsingArg(1)}), Le32(1), false, {}},
        {"argument past the end fails", ParsingDef("%", {ParsingArg(1)}), {1, 0}, false, {}},
        {"string past the end stops at the end", ParsingDef("[%]", {ParsingArg(8)}), Text("abc", false), true, {"[abc]"}},
        {"second argument past the end fails", ParsingDef("%%", {ParsingArg(8), ParsingArg(1)}), Text("abc"), false, {}},
        {"short of the parameter length", ParsingDef("x", {}, 4), {1, 2, 3}, false, {}},
        {"unknown class fails", ParsingDef("%", {ParsingArg(7)}), Le32(1), false, {}},
        {"enumeration without a database", ParsingDef("%", {ParsingArg(6, "", 0, "colour")}), Le32(7), true, {"  (7)"}},
        {"NUL character ends the argument", ParsingDef("a%b", {ParsingArg(0, "-", 4)}), {0}, true, {"ab"}},
        {"format ends at a NUL", ParsingDef(std::string("ab\0cd", 5), {}), {}, true, {"ab"}},
        // Edges of the argument places and of the line.
        {"adjacent places take one argument each", ParsingDef("%%", {ParsingArg(1), ParsingArg(1)}), Cat({Le32(1), Le32(2)}), true,
         {"12"}},
        {"place at the very end", ParsingDef("a%", {ParsingArg(1)}), Le32(7), true, {"a7"}},
        {"place at the very start", ParsingDef("%a", {ParsingArg(5)}), Le32(0xab), true, {"aba"}},
        {"more arguments than places", ParsingDef("x%", {ParsingArg(1), ParsingArg(1)}), Cat({Le32(1), Le32(2)}), true, {"x1"}},
        {"no places, arguments given", ParsingDef("x", {ParsingArg(1)}), Le32(1), true, {"x"}},
        {"more places than arguments after a line", ParsingDef("A\n%", {}), {}, false, {"A"}},
        {"truncated 16-bit argument", ParsingDef("A\nB%", {ParsingArg(10)}), {1}, false, {"A"}},
        {"truncated 8-bit enumeration", ParsingDef("%", {ParsingArg(15, "", 0, "colour")}), {}, false, {}},
        {"bytes after the last argument are ignored", ParsingDef("%", {ParsingArg(9)}), {0x81, 1, 2}, true, {"10000001"}},
        {"place after the format's NUL is not one", ParsingDef(std::string("a%\0%", 4), {ParsingArg(1)}), Le32(3), true,
         {"a3"}},
        {"carriage return inside a line stays", ParsingDef("a\rb\r\n", {}), {}, true, {"a\rb"}},
        {"tab and line feed next to places", ParsingDef("%\t%\n%", {ParsingArg(1), ParsingArg(1), ParsingArg(1)}),
         Cat({Le32(1), Le32(2), Le32(3)}), true, {"1    2", "3"}},
        {"padded argument cut at the line's end", ParsingDef(std::string(1020, 'x') + "%", {ParsingArg(1, "", 8)}), Le32(5),
         true, {std::string(1020, 'x') + "   "}},
        {"digits cut at the line's end", ParsingDef(std::string(1021, 'x') + "%", {ParsingArg(2)}), Le32(123456), true,
         {std::string(1021, 'x') + "12"}},
        {"text run across the line's end", ParsingDef(std::string(1015, 'x') + "abcdefghijklmnopqrstuvwxyz", {}), {},
         true, {std::string(1015, 'x') + "abcdefgh"}},
        {"nothing after a full line, not even a missing argument", ParsingDef(std::string(1023, 'y') + "%\nB", {}),
         {}, true, {std::string(1023, 'y')}},
        {"lines after a cut line", ParsingDef(std::string(1030, 'y') + "\n%", {ParsingArg(1)}), Le32(4), true,
         {std::string(1023, 'y')}},
    };
    for (const ComposeCase& k : cases) {
        std::vector<uint8_t> heap(k.bytes);
        std::vector<std::string> lines;
        // The bytes are a heap copy of exactly the given length, and an empty list becomes a null
        // pointer with length 0. Rows without arguments therefore show that composition copes with
        // having no buffer.
        const bool ok = ComposeTraceLines(k.def, heap.empty() ? nullptr : heap.data(),
                                          static_cast<int>(heap.size()), c, lines);
        EXPECT_EQ(ok, k.ok) << k.what;
        // On failure: the lines completed before it.
        EXPECT_EQ(lines, k.lines) << k.what;
    }
}

// Composition remembers how a definition's format text is taken apart and
// which enumeration an argument names: a definition changed in place, another
// database or a changed database composes anew.
TEST(TraceComposeTest, ChangedDefinitionsAndDatabasesComposeAnew) {
    TestTypeDb first;
    first.Enum("colour", "RED = 1, GREEN = 2");
    first.Enum("shape", "ROUND = 1, SQUARE = 2");
    TargetTypeDB a;
    ASSERT_TRUE(first.LoadInto(a));
    TestTypeDb second;
    second.Enum("colour", "CYAN = 1");
    TargetTypeDB b;
    ASSERT_TRUE(second.LoadInto(b));
    TraceArgContext ca = TraceArgContext::From(&a);
    ca.byteOrder = 0;
    TraceArgContext cb = TraceArgContext::From(&b);
    cb.byteOrder = 0;

    // The enumeration takes one byte and the number four, so the payload is 01 09 00 00 00.
    TraceMessageDef def = ParsingDef("c=% n=%", {ParsingArg(15, "", 0, "colour"), ParsingArg(1)});
    const Bytes bytes = Cat({{1}, Le32(9)});
    // The definition is captured by reference, so the edits below reach the same object at the
    // same address. A remembered form that was recognised by address alone would give stale lines.
    auto compose = [&](const TraceArgContext& c) {
        std::vector<std::string> lines;
        EXPECT_TRUE(ComposeTraceLines(def, bytes.data(), static_cast<int>(bytes.size()), c, lines));
        return lines;
    };
    EXPECT_EQ(compose(ca), std::vector<std::string>{"c=RED n=9"});
    // The repeated call takes the path where the format has already been taken apart and has to
    // give the same line. The next call keeps the definition and changes only the database.
    EXPECT_EQ(compose(ca), std::vector<std::string>{"c=RED n=9"});
    EXPECT_EQ(compose(cb), std::vector<std::string>{"c=CYAN n=9"});
    def.args[0].name = "shape";
    EXPECT_EQ(compose(ca), std::vector<std::string>{"c=ROUND n=9"});
    // The enumeration descriptor moves with its place although the text around it is new. The
    // trailing line feed adds no second line.
    def.format = "%|%\n";
    EXPECT_EQ(compose(ca), std::vector<std::string>{"ROUND|9"});
    // Only the last character differs from the previous format, and the length stays 4, so a
    // comparison by length would miss the change. The tab at the end stays in the line as four
    // blanks.
    def.format = "%|%\t";
    EXPECT_EQ(compose(ca), std::vector<std::string>{"ROUND|9    "});
    // Type 5 prints 9 just as type 1 does, so this step expects the same line. The width and zero
    // fill set next make the changed descriptor visible as "009".
    def.args[1].type = 5;
    EXPECT_EQ(compose(ca), std::vector<std::string>{"ROUND|9    "});
    def.args[1].width = 3;
    def.args[1].zeroFill = 1;
    EXPECT_EQ(compose(ca), std::vector<std::string>{"ROUND|009    "});
    // The same database changed: its enumerations are looked up again.
    TestTypeDb third;
    third.Enum("shape", "OVAL = 1");
    // Loading into the same object keeps its address while its contents change. The value 1 of
    // "shape" has to turn from ROUND into OVAL, which a lookup remembered by address would not
    // show.
    ASSERT_TRUE(third.LoadInto(a));
    ca = TraceArgContext::From(&a);
    ca.byteOrder = 0;
    EXPECT_EQ(compose(ca), std::vector<std::string>{"OVAL|009    "});
    // Many definitions in turn (more than a cache holds) compose as each says.
    std::vector<TraceMessageDef> many;
    // The definitions are all built before the first one is composed, so growth of the vector
    // cannot move them between the two rounds.
    for (int i = 0; i < 300; ++i)
        many.push_back(ParsingDef(std::to_string(i) + ":%", {ParsingArg(1)}));
    // The second round returns to definitions that may have been pushed out since the first. Each
    // prints its own number, so a form mixed up with another definition's shows at once.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            std::vector<std::string> lines;
            // Skipping the first byte steps over the enumeration value and leaves the four bytes
            // of the number 9.
            ASSERT_TRUE(ComposeTraceLines(many[static_cast<size_t>(i)], bytes.data() + 1, 4, ca, lines));
            EXPECT_EQ(lines, std::vector<std::string>{std::to_string(i) + ":9"});
        }
    }
}

// --- the parsers through the decoder ---

class TraceParsingTest : public testing::Test {
protected:
    // These ids match the modules of the same names in the declared headers. Traces without a
    // module field are expected to report kModL4c from their definition, and kModBchs is handed to
    // the decoder as the module whose traces it drops.
    static constexpr uint32_t kModL4c = 0x10;
    static constexpr uint32_t kModBchs = 0x3E;

    // The decoder's global state is cleared first, then the declarations are loaded, then the
    // decoder is connected to them. In the argument codes "04d" is a number with zero fill and
    // width 4, "e1:colour" a one-byte enumeration and "s" a string. "t7" names class 7, which has
    // no conversion, so trace 7 is known but cannot be composed.
    TraceParsingTest() {
        ResetDecoderGlobals();
        TraceTextParser::ClearRedumpFlags();
        PsFrameBuilder::DeclareHeaders(decl_);
        PsFrameBuilder::DeclareTraceHeaders(decl_);
        decl_.Enum("colour", "RED = 1, GREEN = 2");
        decl_.PsTrace("TRC_VALUE", "Value % of %", "id=5 module=MOD_L4C 04d e1:colour");
        decl_.PsTrace("TRC_TWO", "A %\nB %", "id=6 module=MOD_L4C d s");
        decl_.PsTrace("TRC_BAD", "%", "id=7 module=MOD_L4C t7");
        decl_.PsTrace("TST_MSG2", "lost %", "id=8 module=MOD_TST d");
        decl_.PsTrace("TR_REDUMP_WARN", "redump", "id=9 module=MOD_TST");
        decl_.PsTrace("TRC_BCHS", "bchs", "id=10 module=MOD_BCHS");
        decl_.PsTrace("TRC_RAW", "raw fmt", "id=11 module=MOD_MM");
        EXPECT_TRUE(decl_.LoadInto(primary_));
        EXPECT_TRUE(decl_.LoadTraceMessagesInto(decoder_.TraceMessages()));
        decoder_.SetPrimaryDb(&primary_);
        decoder_.SetReceivers(out_.Receivers());
        decoder_.SetStatistics(&stats_);
        decoder_.SetTraceParser(&parser_);
        decoder_.SetBchsModuleId(static_cast<int32_t>(kModBchs));
        // Trace 9 is the one that raises the re-dump flag, and trace 8 the one that adds a
        // "[Lost]" information line.
        decoder_.SetSpecialTraceIds(9, -1, 8);
    }
    // The decoder globals and re-dump flags outlive the fixture, so they are cleared again here.
    // Otherwise a flag raised in one test could show up in the next.
    ~TraceParsingTest() override {
        ResetDecoderGlobals();
        TraceTextParser::ClearRedumpFlags();
    }

    // Builds an index-trace frame with fixed stamps, which the tests then look for in the records,
    // and appends the argument bytes directly after the header.
    Bytes Index(uint32_t id, uint8_t traceClass, const Bytes& args, uint32_t module = kModL4c) {
        Bytes b = build_.Struct("tst_index_trace_header_struct", {{"time_stamp", 1000},
                                                                  {"msg_index", id},
                                                                  {"trace_class", traceClass},
                                                                  {"sfn", 0x1234},
                                                                  {"frame_number", 77},
                                                                  {"frame_number_2", 78},
                                                                  {"module_id", module}});
        b.insert(b.end(), args.begin(), args.end());
        return b;
    }
    // The frame is a heap copy of exact length that is freed on return. Later checks therefore
    // rely on what the receivers recorded and not on the caller's bytes.
    void Live(uint8_t type, const Bytes& payload) {
        std::vector<uint8_t> heap(payload);
        decoder_.DecodePSFrame(type, heap.data(), static_cast<int>(heap.size()), DecodeWorkArea::kLive, false,
                               true);
    }
    // Emptying the pending list first means a later count covers this frame alone.
    void Redecode(uint8_t type, const Bytes& payload) {
        std::vector<uint8_t> heap(payload);
        decoder_.ClearPending(DecodeWorkArea::kViewReadBack);
        decoder_.RedecodePSFrame(type, heap.data(), static_cast<int>(heap.size()),
                                 DecodeWorkArea::kViewReadBack);
    }
    // Collects the PS records in delivery order. Records of other kinds go to their own receivers
    // and do not appear here.
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const PS_Trc_Prim& r : out_.ps.records)
            t.push_back(r.text);
        return t;
    }
    std::vector<std::string> Infos() const {
        std::vector<std::string> t;
        for (const InfoText& r : out_.info.records)
            t.push_back(r.text);
        return t;
    }

    TestTargetDb decl_;
    TargetTypeDB primary_;
    // The builder takes its layouts from primary_, so frames can be built only once the
    // constructor has loaded that database. primary_ is declared first because members are
    // constructed in declaration order.
    PsFrameBuilder build_{primary_};
    EnabledStatisticsLog statsLog_;
    PSStatistics stats_{&statsLog_};
    RecordingPsDecoderReceivers out_;
    TraceTextParser parser_;
    // Declared last, so it is destroyed first, while the database, receivers, statistics and
    // parser it was given still exist.
    TraceDecoder decoder_;
};

// Follows one frame from bytes to record: 42 passes through "04d" and becomes "0042", the byte 2
// becomes GREEN, and the header fields land in the record. sfnLow is the low byte of sfn, 0x34 of
// 0x1234.
TEST_F(TraceParsingTest, IndexTraceRecord) {
    Live(97, Index(5, 3, Cat({Le32(42), {2}})));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsTrace);
    EXPECT_EQ(r.text, "Value 0042 of GREEN");
    EXPECT_EQ(r.traceId, 5u);
    EXPECT_EQ(r.traceClass, 3);
    EXPECT_EQ(r.timeStamp, 1000u);
    EXPECT_EQ(r.frameNumber, 77u);
    EXPECT_EQ(r.frameNumber2, 78u);
    EXPECT_EQ(r.sfn, 0x1234);
    EXPECT_EQ(r.sfnLow, 0x34);
    EXPECT_EQ(r.srcModId, kModL4c);
    EXPECT_EQ(r.frameType, 97);
    EXPECT_TRUE(out_.info.records.empty());
    // The internal form keeps its kind.
    out_.Clear();
    // Frame type 137 takes the same path and differs in the kind of its record. The value 9 is not
    // in the enumeration, so the blank in the format and the two before the parenthesis make
    // three.
    Live(137, Index(5, 3, Cat({Le32(1), {9}})));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].kind, kPsInternalTrace);
    EXPECT_EQ(out_.ps.records[0].text, "Value 0001 of   (9)");
}

// The lines of a multi-line trace get ids counted up from the trace's own: trace 6 yields 7 and 8,
// while a trace of one line keeps its id. The second record carries no frame type or raw bytes, so
// the frame is attached just once.
TEST_F(TraceParsingTest, MultiLineTraceNumbersLinesAndKeepsTheRawFrameOnTheFirst) {
    Live(97, Index(6, 0, Cat({Le32(1), Text("x")})));
    ASSERT_EQ(Texts(), (std::vector<std::string>{"A 1", "B x"}));
    EXPECT_EQ(out_.ps.records[0].traceId, 7u);
    EXPECT_EQ(out_.ps.records[1].traceId, 8u);
    EXPECT_EQ(out_.ps.records[0].frameType, 97);
    EXPECT_NE(out_.ps.records[0].rawFrame, nullptr);
    EXPECT_EQ(out_.ps.records[1].frameType, 0);
    EXPECT_EQ(out_.ps.records[1].rawLength, 0u);
    EXPECT_EQ(out_.ps.records[1].rawFrame, nullptr);
    // Re-decoding queues both lines and delivers nothing.
    out_.Clear();
    // Re-decoding runs the same composition but puts the lines into the work area's pending list,
    // where they must have the same texts and ids as the live ones.
    Redecode(97, Index(6, 0, Cat({Le32(1), Text("x")})));
    EXPECT_EQ(out_.Total(), 0u);
    ASSERT_EQ(decoder_.PendingCount(DecodeWorkArea::kViewReadBack), 2u);
    EXPECT_EQ(decoder_.PendingAt(DecodeWorkArea::kViewReadBack, 0).text, "A 1");
    EXPECT_EQ(decoder_.PendingAt(DecodeWorkArea::kViewReadBack, 1).text, "B x");
    EXPECT_EQ(decoder_.PendingAt(DecodeWorkArea::kViewReadBack, 1).traceId, 8u);
}

TEST_F(TraceParsingTest, IndexTraceErrors) {
    const std::string wrongDb = TraceTexts::kWrongDatabase;
    struct Case {
        const char* what;
        Bytes payload;
        std::vector<std::string> errors;
    };
    // Each row breaks one thing. The class 17 row has complete arguments, so the class alone is at
    // fault. The short row gives 2 bytes where trace 5 needs 5, four for the number and one for
    // the enumeration.
    const std::vector<Case> cases = {
        {"class 17", Index(5, 17, Cat({Le32(1), {1}})), {"Database WARNING! Incorrect trace class 17."}},
        {"unknown id", Index(1234, 0, {}), {"Incorrect message id 1234.", wrongDb}},
        {"arguments short",
         Index(5, 0, {1, 2}),
         {"Database WARNING! Compose trace message failed. trace id: 5. trace name: TRC_VALUE"}},
        {"unknown class",
         Index(7, 0, Le32(1)),
         {"Database WARNING! Compose trace message failed. trace id: 7. trace name: TRC_BAD"}},
        {"frame shorter than the header", Bytes{1, 2, 3}, {"Incorrect trace frame."}},
    };
    for (const Case& c : cases) {
        out_.Clear();
        Live(97, c.payload);
        EXPECT_EQ(Infos(), c.errors) << c.what;
        // A failed frame may still deliver PS records, but they have to be error texts, so a
        // partly composed trace cannot pass for a real one.
        for (const PS_Trc_Prim& r : out_.ps.records)
            EXPECT_EQ(r.kind, kPsErrorText) << c.what;
    }
    // The time stamp of a failed composition is cleared.
    EXPECT_EQ(decoder_.PsWorkRecord(DecodeWorkArea::kLive).timeStamp, 0u);
}

// A missing field and a missing structure give different messages. The frame of 8 bytes is long
// enough for the reduced structure, so the first message is about the field and not about the
// length.
TEST_F(TraceParsingTest, IndexTraceWithoutItsHeaderStructure) {
    TestTargetDb bare;
    PsFrameBuilder::DeclareHeaderTypes(bare);
    bare.Struct("tst_index_trace_header_struct", "kal_uint32 time_stamp; kal_uint8 trace_class");
    TargetTypeDB db;
    ASSERT_TRUE(bare.LoadInto(db));
    decoder_.SetPrimaryDb(&db);
    Live(97, Bytes(8, 0));
    EXPECT_EQ(Infos(), (std::vector<std::string>{
                           "There isn't field \"msg_index\" in tst_index_trace_header_struct."}));
    TargetTypeDB empty;
    decoder_.SetPrimaryDb(&empty);
    out_.Clear();
    Live(97, Bytes(8, 0));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"struct tst_index_trace_header_struct is not defined."}));
}

TEST_F(TraceParsingTest, BchsModuleAndRedumpAndRawDumpFilter) {
    // Trace 10 is declared and its frame is well formed. The module id alone keeps it from every
    // receiver.
    Live(97, Index(10, 0, {}, kModBchs));
    EXPECT_EQ(out_.Total(), 0u);
    Live(97, Index(9, 0, {}, 0x3F));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"redump"}));
    // Reading the flag also clears it, so the second call returns false although nothing was
    // decoded in between.
    EXPECT_TRUE(TraceTextParser::TakeRedumpStarted());
    EXPECT_FALSE(TraceTextParser::TakeRedumpStarted());
    // Raw-dump mode: module and class mask; the re-dump trace passes regardless.
    out_.Clear();
    decoder_.SetRawDumpMode(true);
    // The mask holds one bit per trace class: 1 << 3 lets class 3 of this module through and holds
    // back class 2. Module 0x3F has no entry, yet its re-dump trace still arrives.
    decoder_.SetDecodeFilters({{kModL4c, 1u << 3}}, {});
    Live(97, Index(5, 2, Cat({Le32(1), {1}})));
    Live(97, Index(5, 3, Cat({Le32(1), {1}})));
    Live(97, Index(9, 0, {}, 0x3F));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Value 0001 of RED", "redump"}));
}

TEST_F(TraceParsingTest, BriefTraces) {
    // msg_index 0x00030005: trace 5, class 3; module from the header.
    Bytes withModule =
        build_.Struct("tst_brief_trace_header_struct", {{"msg_index", 0x00030005}, {"module_id", 0x12}});
    // The argument bytes follow the module field directly: the number 3 and the enumeration value
    // RED.
    withModule = Cat({withModule, Le32(3), {1}});
    // The record keeps the stamps of the previous record of the channel.
    Live(97, Index(5, 0, Cat({Le32(1), {1}})));
    out_.Clear();
    Live(148, withModule);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsBriefTrace);
    EXPECT_EQ(r.traceId, 5u);
    EXPECT_EQ(r.traceClass, 3);
    EXPECT_EQ(r.srcModId, 0x12u);
    EXPECT_EQ(r.text, "Value 0003 of RED");
    EXPECT_EQ(r.timeStamp, 1000u);
    EXPECT_EQ(r.frameNumber, 77u);
    // Without a module field: the definition's module.
    out_.Clear();
    // This header is the four-byte index alone, with class 2 in the upper half and id 5 in the
    // lower. The module has to come from the definition of trace 5.
    Live(151, Cat({Le32(0x00020005), Le32(2), {2}}));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].kind, kPsInternalTrace);
    EXPECT_EQ(out_.ps.records[0].srcModId, kModL4c);
    EXPECT_EQ(out_.ps.records[0].text, "Value 0002 of GREEN");
    // Errors: unknown id (the whole value), short frame.
    out_.Clear();
    // The lookup fails and the message shows the whole word, 0x00054321 or 344865, not the id in
    // its low half.
    Live(150, Le32(0x00054321));
    EXPECT_EQ(Infos(),
              (std::vector<std::string>{"Incorrect message id 344865.", TraceTexts::kWrongDatabase}));
    out_.Clear();
    // Type 148 expects a module field after the index, so four bytes are too few here, although
    // they make a complete header for types 150 and 151.
    Live(148, Le32(5));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect brief trace frame."}));
}

TEST_F(TraceParsingTest, LostMessageTraceAddsAnInformationLine) {
    // The upper half of the index word is 0, so this is trace 8 with class 0. Its text is
    // delivered as a normal trace and repeated after "[Lost] PS: " on both information receivers.
    Live(150, Cat({Le32(8), Le32(12)}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"lost 12"}));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"[Lost] PS: lost 12"}));
    EXPECT_EQ(out_.info2.records.size(), 1u);
}

TEST_F(TraceParsingTest, PromptAndWapTraces) {
    Bytes prompt =
        build_.Struct("tst_prompt_trace_header_struct",
                      {{"frame_number", 5}, {"time_stamp", 99}, {"sfn", 0x0102}, {"module_id", kModL4c}});
    // A prompt text may have 255 characters. The longer one is cut to 252 so that the three dots
    // still fit within that limit, while a text of exactly 255 passes unchanged below.
    Live(98, Cat({prompt, Text(std::string(300, 'p'), false)}));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].text, std::string(252, 'p') + "...");
    EXPECT_EQ(out_.ps.records[0].traceClass, 255);
    EXPECT_EQ(out_.ps.records[0].timeStamp, 99u);
    EXPECT_EQ(out_.ps.records[0].kind, kPsTrace);
    out_.Clear();
    // The text ends at its first NUL, even though more bytes follow in the frame.
    Live(98, Cat({prompt, Text("short"), Text("ignored")}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"short"}));
    out_.Clear();
    Live(98, Cat({prompt, Text(std::string(255, 'q'), false)}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(255, 'q')}));

    Bytes wap = build_.Struct("tst_wap_trace_header_struct",
                              {{"time_stamp", 7}, {"module_id", kModL4c}, {"trace_class", 4}});
    out_.Clear();
    Live(113, Cat({wap, Text("wap text")}));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].text, "wap text");
    EXPECT_EQ(out_.ps.records[0].traceClass, 4);
    out_.Clear();
    // The class is overwritten in the bytes already built. Unlike an index trace, a WAP trace
    // reports a bad class without the "Database WARNING!" prefix.
    build_.SetField(wap, "tst_wap_trace_header_struct", "trace_class", 17);
    Live(113, Cat({wap, Text("x")}));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect trace class 17."}));
    out_.Clear();
    Live(113, Bytes(5, 0));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect wap_trace frame."}));
    out_.Clear();
    Live(98, Bytes(5, 0));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect prompt frame."}));
}

// While the raw frame log is on, live prompt and system records arrive with empty texts, and the
// text appears when the stored frame is decoded again. The final total of 2 shows that re-decoding
// delivered nothing more.
TEST_F(TraceParsingTest, RawFrameLogLeavesTextsToTheRedecoding) {
    decoder_.SetRawFrameLog(true);
    const Bytes prompt =
        Cat({build_.Struct("tst_prompt_trace_header_struct", {{"time_stamp", 1}, {"module_id", kModL4c}}),
             Text("later")});
    const Bytes sys =
        Cat({build_.Struct("tst_sys_trace_header_struct", {{"time_stamp", 2}}), Text("sys later")});
    Live(98, prompt);
    Live(101, sys);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    EXPECT_EQ(out_.ps.records[0].text, "");
    ASSERT_EQ(out_.sys.records.size(), 1u);
    EXPECT_EQ(out_.sys.records[0].text, "");
    Redecode(98, prompt);
    EXPECT_EQ(decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack).text, "later");
    Redecode(101, sys);
    EXPECT_EQ(decoder_.SysWorkRecord(DecodeWorkArea::kViewReadBack).text, "sys later");
    EXPECT_EQ(out_.Total(), 2u);
}

// The hub hands each live record to the WiFi decoder before it stores it:
// the WiFi and voice drivers' lines keep their texts in a raw-frame capture.
TEST_F(TraceParsingTest, RawFrameLogCarriesTheWiFiDecodersLines) {
    decoder_.SetRawFrameLog(true);
    const Bytes header = build_.Struct("tst_prompt_trace_header_struct", {{"time_stamp", 1}, {"module_id", kModL4c}});
    // The two arrays run in parallel. A line keeps its text only if it begins with the full
    // "[WIFI]" or "[VoRTP]" tag: a missing letter, a leading blank or a missing bracket leaves it
    // empty.
    const char* const lines[] = {"[WIFI] RSSI_SQ: -60, 40", "[VoRTP] DL-Jitter; sid=1, prebuf=2, fn=3", "[WIFI]",
                                 "[WIF] RATE: 4", " [WIFI] RATE: 4", "[VoRTP"};
    const char* const carried[] = {"[WIFI] RSSI_SQ: -60, 40", "[VoRTP] DL-Jitter; sid=1, prebuf=2, fn=3", "[WIFI]",
                                   "", "", ""};
    for (size_t i = 0; i < std::size(lines); ++i) {
        out_.Clear();
        Live(98, Cat({header, Text(lines[i])}));
        ASSERT_EQ(out_.ps.records.size(), 1u) << lines[i];
        EXPECT_EQ(out_.ps.records[0].text, carried[i]);
    }
}

TEST_F(TraceParsingTest, SystemTraces) {
    const Bytes header =
        build_.Struct("tst_sys_trace_header_struct",
                      {{"frame_number", 3}, {"frame_number_2", 4}, {"time_stamp", 5}, {"sfn", 0x0207}});
    // A system text is cut after 360 characters and the dots come on top, giving 363, whereas a
    // prompt text makes room for them within its limit. A text of exactly 360 stays whole.
    Live(101, Cat({header, Text(std::string(400, 's'), false)}));
    ASSERT_EQ(out_.sys.records.size(), 1u);
    const SYS_Trace& s = out_.sys.records[0];
    EXPECT_EQ(s.text, std::string(360, 's') + "...");
    EXPECT_EQ(s.frameNumber, 3u);
    EXPECT_EQ(s.frameNumber2, 4u);
    EXPECT_EQ(s.timeStamp, 5u);
    EXPECT_EQ(s.sfn, 0x0207);
    EXPECT_EQ(s.sfnLow, 0x07);
    out_.Clear();
    Live(186, Cat({header, Text(std::string(360, 't'), false)}));
    ASSERT_EQ(out_.sys.records.size(), 1u);
    EXPECT_EQ(out_.sys.records[0].text, std::string(360, 't'));
    out_.Clear();
    Live(101, Bytes(3, 0));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect system frame."}));
}

TEST_F(TraceParsingTest, RawDataTraces) {
    Bytes header =
        build_.Struct("tst_rawdata_trace2_header_struct",
                      {{"time_stamp", 9}, {"msg_index", 11}, {"trace_class", 2}, {"rawdata_length", 3}});
    // The header's length of 3 decides how much is copied, so the fourth byte, 0xD, is left out.
    // No module is set in the header, so 0x12 comes from the definition of trace 11.
    Live(122, Cat({header, {0xA, 0xB, 0xC, 0xD}}));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsRawData);
    EXPECT_EQ(r.srcModId, 0x12u);
    ASSERT_EQ(r.localLen, 3);
    EXPECT_EQ(Bytes(r.localParam.get(), r.localParam.get() + 3), (Bytes{0xA, 0xB, 0xC}));
    // The peer part carries the definition's format text with its NUL, 7 + 1 bytes.
    ASSERT_EQ(r.peerLen, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.peerMsg.get()), 8), std::string("raw fmt\0", 8));
    // A length beyond the frame is refused, not read.
    out_.Clear();
    build_.SetField(header, "tst_rawdata_trace2_header_struct", "rawdata_length", 5);
    Live(122, Cat({header, {1, 2}}));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect raw data trace frame."}));
    out_.Clear();
    build_.SetField(header, "tst_rawdata_trace2_header_struct", "msg_index", 99);
    // The length field still says 5 while no data follows, yet the message is about the id. The id
    // check therefore comes before the length check, and the class check below behaves the same
    // way.
    Live(122, header);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect message id 99.", TraceTexts::kWrongDatabase}));
    out_.Clear();
    build_.SetField(header, "tst_rawdata_trace2_header_struct", "msg_index", 11);
    build_.SetField(header, "tst_rawdata_trace2_header_struct", "trace_class", 20);
    Live(122, header);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Database WARNING! Incorrect trace class 20."}));
}

// The bytes after the header become the local parameter as they are, with no format text applied.
// 0x55 is not among the declared trace ids, and the record is delivered all the same, as a
// primitive.
TEST_F(TraceParsingTest, MiniLogRecords) {
    const Bytes header = build_.Struct("tst_mini_log_static_info_header_struct",
                                       {{"src_mod_id", kModL4c}, {"msg_index", 0x55}});
    Live(154, Cat({header, {1, 2, 3}}));
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.kind, kPsPrimitive);
    EXPECT_EQ(r.srcModId, kModL4c);
    EXPECT_EQ(r.msgId, 0x55u);
    ASSERT_EQ(r.localLen, 3);
    EXPECT_EQ(Bytes(r.localParam.get(), r.localParam.get() + 3), (Bytes{1, 2, 3}));
    out_.Clear();
    Live(154, Bytes(3, 0));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Incorrect mini log frame."}));
}

} // namespace

// Index-trace header fields of the expected types are little-endian words
// whatever the target's byte order; the others follow the target's order.
TEST_F(TraceParsingTest, IndexTraceHeaderWordsAreLittleEndianOnBigEndianTargets) {
    decl_.SetByteOrder(1);
    // The reload goes into the database object the decoder already points to, so the new byte
    // order takes effect without setting it again.
    ASSERT_TRUE(decl_.LoadInto(primary_));
    // The header is written out by hand because it mixes two byte orders. The second byte of {3,
    // 0} is fill that puts sfn on an even offset. The module 00 10 is 0x10 in big-endian order,
    // and the argument 00 00 00 2A is 42; read the other way round they would be 0x1000 and
    // 704643072.
    const Bytes payload = Cat({Le32(1000),
                               Le32(5),
                               {3, 0},
                               {0x34, 0x12},
                               Le32(77),
                               Le32(78),
                               {0x00, 0x10},
                               {0, 0}, // module_id in the target's (big-endian) order
                               {0x00, 0x00, 0x00, 0x2A},
                               {2}});
    Live(97, payload);
    ASSERT_EQ(out_.ps.records.size(), 1u);
    const PS_Trc_Prim& r = out_.ps.records[0];
    EXPECT_EQ(r.traceId, 5u);
    EXPECT_EQ(r.timeStamp, 1000u);
    EXPECT_EQ(r.frameNumber, 77u);
    EXPECT_EQ(r.frameNumber2, 78u);
    EXPECT_EQ(r.sfn, 0x1234);
    EXPECT_EQ(r.srcModId, kModL4c);
    EXPECT_EQ(r.text, "Value 0042 of GREEN");
}
