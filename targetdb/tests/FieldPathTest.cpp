#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "FieldPath.h"
#include "FieldPathSampleDb.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"

namespace {

// ------------------------------------------------------------------ grammar

struct StepCase {
    std::string text;
    bool valid;
    const char* name = "";
    std::vector<int32_t> indices = {};
};

const StepCase kSteps[] = {
    {"samples", true, "samples"},
    {"samples[3][1]", true, "samples", {3, 1}},
    {"b [ 2 ]", true, "b", {2}},
    {" \t\r\n\v\fb\n[\r2\v]\f ", true, "b", {2}},
    {"a[007]", true, "a", {7}},
    {"_", true, "_"},
    {"_x9_Y", true, "_x9_Y"},
    {"a[0][0][0]", true, "a", {0, 0, 0}},
    {"a[2147483647]", true, "a", {2147483647}},
    // Digits beyond the 32-bit range saturate (never wrap to a small index).
    {"a[4294967298]", true, "a", {2147483647}},
    {"a[99999999999999999999999]", true, "a", {2147483647}},
    {"a[]", false},
    {"[2]", false},
    {"a[2]b", false},
    {"a[-1]", false},
    {"a[+1]", false},
    {"2a", false},
    {"a b", false},
    {"a[2", false},
    {"a[2]]", false},
    {"a]", false},
    {"a[x]", false},
    {"a[1 2]", false},
    {"a[0x1]", false},
    {"a[[1]]", false},
    {"a.b", false}, // the dot belongs to the path, never to a step
    {"a-b", false},
    {" ", false},
    {"\xC3\xA9t\xC3\xA9", false}, // letters are ASCII only
    {std::string("a\0", 2), false},
    {std::string("a[1]\0", 5), false},
};

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
    return out;
}

} // namespace

TEST(FieldPathGrammar, AcceptsAndRejectsSteps) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(Printable(c.text));
        FieldPathResult result;
        result.indices = {99};
        EXPECT_EQ(ParseFieldPathStep(c.text, result), c.valid);
        if (c.valid) {
            EXPECT_EQ(result.name, c.name);
            EXPECT_EQ(result.indices, c.indices);
        }

        // The same through the two-call interface: 0 and no error, or 1 and
        // exactly one error.
        FieldPathParser parser;
        int errors = -5;
        FieldPathResult again;
        ASSERT_TRUE(parser.SetFieldPathInput(&again, &errors, c.text.data(), c.text.size()));
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(parser.ParseFieldPath(), c.valid ? 0 : 1);
        EXPECT_EQ(errors, c.valid ? 0 : 1);
    }
}

TEST(FieldPathGrammar, InputSetUpRefusesNullAndEmpty) {
    FieldPathParser parser;
    FieldPathResult result;
    int errors = 0;
    const char text[] = "a[1]";
    EXPECT_FALSE(parser.SetFieldPathInput(nullptr, &errors, text, 4));
    EXPECT_FALSE(parser.SetFieldPathInput(&result, nullptr, text, 4));
    EXPECT_FALSE(parser.SetFieldPathInput(&result, &errors, nullptr, 4));
    EXPECT_FALSE(parser.SetFieldPathInput(&result, &errors, text, 0));
    // Nothing to parse after a refused set-up.
    EXPECT_EQ(parser.ParseFieldPath(), 1);
    EXPECT_EQ(errors, 0);
    FieldPathResult empty;
    EXPECT_FALSE(ParseFieldPathStep("", empty));
}

TEST(FieldPathGrammar, SetUpEmptiesIndicesKeepsNameAndResetsCounter) {
    FieldPathParser parser;
    FieldPathResult result{"old", {1, 2, 3}};
    int errors = 7;
    const std::string text = "fresh[4]";
    ASSERT_TRUE(parser.SetFieldPathInput(&result, &errors, text.data(), text.size()));
    EXPECT_EQ(result.name, "old");
    EXPECT_TRUE(result.indices.empty());
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(parser.ParseFieldPath(), 0);
    EXPECT_EQ(result.name, "fresh");
    EXPECT_EQ(result.indices, std::vector<int32_t>{4});
    // The input is used up: a second parse without a new set-up is abandoned.
    EXPECT_EQ(parser.ParseFieldPath(), 1);
    // Only the first length bytes are the input.
    ASSERT_TRUE(parser.SetFieldPathInput(&result, &errors, text.data(), 5));
    EXPECT_EQ(parser.ParseFieldPath(), 0);
    EXPECT_EQ(result.name, "fresh");
    EXPECT_TRUE(result.indices.empty());
}

// ------------------------------------------------------------ index arithmetic

namespace {

FieldFormat ArrayMember(int32_t offset, int32_t byteSize, std::vector<int32_t> dims) {
    FieldFormat f;
    f.fieldName = "m";
    f.offset = offset;
    f.byteSize = byteSize;
    f.SetDimensions(std::move(dims));
    return f;
}

} // namespace

TEST(FieldPathIndices, ElementOffsetAddressesElementsAndSubArrays) {
    // m[3][4] of 4-byte elements at offset 8.
    const FieldFormat m = ArrayMember(8, 48, {3, 4});
    struct Case {
        std::vector<int32_t> indices;
        bool allowPartial;
        int32_t expected;
    };
    const Case cases[] = {
        {{1, 2}, true, 32}, {{1}, true, 24},       {{}, true, 8},    {{2, 3}, false, 52},
        {{0, 0}, false, 8}, {{1}, false, -1},      {{}, false, -1},  {{3, 0}, true, -1},
        {{0, 4}, true, -1}, {{1, 2, 0}, true, -1}, {{-1}, true, -1}, {{0, -1}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.indices) + (c.allowPartial ? " partial" : " full"));
        EXPECT_EQ(ElementOffset(c.indices, m, c.allowPartial), c.expected);
        FieldFormat applied = m;
        EXPECT_EQ(ApplyIndices(applied, c.indices, c.allowPartial), c.expected >= 0);
        if (c.expected >= 0) {
            // Dimensions dropped one by one; the offset stays.
            EXPECT_EQ(applied.dimensions.size(), 2 - c.indices.size());
            EXPECT_EQ(applied.GetDimensionCount(), 2 - c.indices.size());
            EXPECT_EQ(applied.byteSize, c.indices.empty() ? 48 : c.indices.size() == 1 ? 16 : 4);
            EXPECT_EQ(applied.offset, 8);
        } else {
            EXPECT_EQ(applied, m);
        }
    }
    // A scalar: no indices allowed, its own offset.
    const FieldFormat scalar = ArrayMember(5, 2, {});
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{}, scalar, false), 5);
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{0}, scalar, true), -1);
    // The FieldPathResult overloads take the step's indices.
    EXPECT_EQ(ElementOffset(FieldPathResult{"m", {2, 1}}, m, false), 8 + 36);
}

// Records a hostile database could hold: nothing overflows, nothing divides
// by zero, no offset outside 0..INT32_MAX comes back.
TEST(FieldPathIndices, HostileRecordsGiveNotFound) {
    // Count bits that disagree with the list.
    FieldFormat mismatched = ArrayMember(0, 12, {3});
    mismatched.flags = (mismatched.flags & ~FieldFormat::kDimensionCountMask) | (2u << 4);
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{1}, mismatched, true), -1);
    EXPECT_FALSE(ApplyIndices(mismatched, std::vector<int32_t>{1}, true));
    // Element size 0 (more elements than bytes) and a product beyond 64 bits.
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{1}, ArrayMember(0, 2, {4}), true), -1);
    const FieldFormat huge = ArrayMember(0, 8, std::vector<int32_t>(15, 0x7FFFFFFF));
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{1}, huge, true), -1);
    // A zero product divides by 1.
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{}, ArrayMember(4, 8, {0}), true), 4);
    // Results beyond the int32 range, and a negative member offset.
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{1}, ArrayMember(0x7FFFFFF0, 0x40, {2}), true), -1);
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{}, ArrayMember(-4, 4, {}), true), -1);
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{1, 1}, ArrayMember(0, INT32_MIN, {-2, 2}), true), -1);
    EXPECT_EQ(ElementOffset(std::vector<int32_t>{1}, ArrayMember(0, -8, {2}), true), -1);
}

// ------------------------------------------------------------- path lookups

namespace {

const TargetTypeDB& SampleDb() {
    return FieldPathSampleDb();
}

struct OffsetCase {
    const char* path;
    const char* type;
    int kind;
    int32_t offset;
    // Whether FindFieldByPath finds it: where an offset is found, except for
    // indices on a member of byte size 0, which only it checks.
    bool found = offset >= 0;
};

const OffsetCase kOffsets[] = {
    {"tag", "outer_struct", 0, 0},
    {"pair", "outer_struct", 0, 2},
    {"pair[1]", "outer_struct", 0, 6},
    {"pair[1].x", "outer_struct", 0, 6},
    {"pair[1].y", "outer_struct", 0, 8},
    {"pair[1].y[1]", "outer_struct", 0, 9},
    {" pair [ 1 ] . y [0]", "outer_struct", 0, 8},
    {"pair.x", "outer_struct", 0, -1},    // an array entered without its index
    {"pair[2].x", "outer_struct", 0, -1}, // index at its dimension
    {"pair[-1].x", "outer_struct", 0, -1},
    {"pair[1][0].x", "outer_struct", 0, -1},
    {"pair[1].y[2]", "outer_struct", 0, -1},
    {"next", "outer_struct", 0, 12},
    {"next.x", "outer_struct", 0, -1}, // a pointer is not entered
    {"pp", "outer_struct", 0, 76},
    {"pp.x", "outer_struct", 0, -1}, // nor a pointer alias
    {"alias_member.y[1]", "outer_struct", 0, 19},
    {"chained.x", "outer_struct", 0, 72},
    {"chained.y[1]", "outer_struct", 0, 75},
    {"u", "outer_struct", 0, 20},
    {"u.word", "outer_struct", 0, 20},
    {"u.raw[3]", "outer_struct", 0, 23},
    {"u.in.y[1]", "outer_struct", 0, 23},
    {"m", "outer_struct", 0, 24},
    {"m[1]", "outer_struct", 0, 40},
    {"m[1][2]", "outer_struct", 0, 48},
    {"m[2][3]", "outer_struct", 0, 68},
    {"m[3][0]", "outer_struct", 0, -1},
    {"m[0][4]", "outer_struct", 0, -1},
    {"m[1][2][0]", "outer_struct", 0, -1},
    {"z", "outer_struct", 0, 72},
    {"z[7]", "outer_struct", 0, 72, false}, // byte size 0: indices not looked at
    {"z[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]", "outer_struct", 0, 72, false},
    {"m[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]", "outer_struct", 0, -1},
    {"tag.x", "outer_struct", 0, -1}, // not a structure or union
    {"m[1][2].x", "outer_struct", 0, -1},
    {"missing", "outer_struct", 0, -1},
    {"pair[1].missing", "outer_struct", 0, -1},
    {"", "outer_struct", 0, -1},
    {"tag.", "outer_struct", 0, -1},
    {".tag", "outer_struct", 0, -1},
    {"pair[1]..x", "outer_struct", 0, -1},
    {"u..word", "outer_struct", 0, -1},
    {"tag", "outer_struct", 2, -1},
    {"tag", "outer_struct", -1, -1},
    {"tag", "outer_struct", 1, -1}, // not in the union map
    {"tag", "no_such_struct", 0, -1},
    {"tag", "outer_t", 0, 0}, // through an alias
    {"pair[1].y[1]", "outer_t", 0, 9},
    {"x", "inner_tt", 0, 0},
    {"in.y[1]", "sel_union", 1, 3},
    {"raw[2]", "sel_t", 1, 2},
    {"in.y[1]", "sel_union", 0, -1}, // not in the struct map
};

} // namespace

TEST(FieldPathLookup, GetFieldOffsetTable) {
    const TargetTypeDB& db = SampleDb();
    for (const OffsetCase& c : kOffsets) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.type + " kind " + std::to_string(c.kind));
        EXPECT_EQ(db.GetFieldOffset(c.path, c.type, c.kind), c.offset);
        FieldFormat out;
        EXPECT_EQ(db.FindFieldByPath(c.path, c.type, out, c.kind), c.found);
    }
}

TEST(FieldPathLookup, FindFieldByPathGivesTheRecordTheLastStepNames) {
    const TargetTypeDB& db = SampleDb();
    struct Case {
        const char* path;
        const char* fieldName;
        int32_t byteSize;
        int32_t offset; // inside its own enclosing type
        std::vector<int32_t> dims;
    };
    const Case cases[] = {
        {"pair", "pair", 8, 2, {2}},
        {"pair[1]", "pair", 4, 2, {}},
        {"pair[1].x", "x", 2, 0, {}},
        {"pair[1].y", "y", 2, 2, {2}},
        {"pair[1].y[0]", "y", 1, 2, {}},
        {"m", "m", 48, 24, {3, 4}},
        {"m[2]", "m", 16, 24, {4}},
        {"m[2][1]", "m", 4, 24, {}},
        {"u.in", "in", 4, 0, {}},
        {"u.in.y", "y", 2, 2, {2}},
        {"chained.y[1]", "y", 1, 2, {}},
        {"z[3]", "z", 0, 72, {0}}, // byte size 0: here the index is checked (3 is not below 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FieldFormat out;
        out.fieldName = "stale";
        const bool found = db.FindFieldByPath(c.path, "outer_struct", out, 0);
        if (std::string(c.path) == "z[3]") {
            EXPECT_FALSE(found);
            EXPECT_EQ(out.fieldName, "stale"); // untouched on failure
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(out.fieldName, c.fieldName);
        EXPECT_EQ(out.byteSize, c.byteSize);
        EXPECT_EQ(out.offset, c.offset);
        EXPECT_EQ(out.dimensions, c.dims);
        EXPECT_EQ(out.GetDimensionCount(), c.dims.size());
    }
    // The record keeps its type: the member x is an unsigned short.
    FieldFormat x;
    ASSERT_TRUE(db.FindFieldByPath("alias_member.x", "outer_struct", x, 0));
    EXPECT_TRUE(x.IsShort());
    EXPECT_TRUE(x.IsUnsigned());
}

TEST(FieldPathLookup, OutMayShareTextWithTheArguments) {
    const TargetTypeDB& db = SampleDb();
    FieldFormat out;
    ASSERT_TRUE(db.FindFieldByPath("u", "outer_struct", out, 0));
    ASSERT_EQ(out.typeName, "sel_t");
    // A caller that goes on from the record it got, naming its type through it.
    FieldFormat alias = *db.Typedefs().Resolve(out.typeName, false);
    ASSERT_TRUE(db.FindFieldByPath("in.y", alias.typeName, alias, 1));
    EXPECT_EQ(alias.fieldName, "y");
}

// A self-containing structure (only a hostile database has one): a long path
// is walked step by step, not by recursion, so it neither overflows the
// stack nor loops.
TEST(FieldPathLookup, LongPathThroughSelfContainingStructure) {
    TestTypeDb builder;
    FieldFormat self;
    self.flags = FieldFormat::kStruct;
    self.typeName = "loop_struct";
    self.fieldName = "a";
    self.byteSize = 8;
    self.offset = 1;
    DataFormat loop;
    loop.name = "loop_struct";
    loop.byteSize = 8;
    loop.fields.push_back(self);
    builder.AddStruct("loop_struct", loop);
    TargetTypeDB db;
    ASSERT_TRUE(builder.LoadInto(db));
    std::string path = "a";
    for (int i = 0; i < 200000; ++i)
        path += ".a";
    // Each step adds 1; the total runs to 200001.
    EXPECT_EQ(db.GetFieldOffset(path, "loop_struct", 0), 200001);
    FieldFormat out;
    EXPECT_TRUE(db.FindFieldByPath(path, "loop_struct", out, 0));
    EXPECT_EQ(out.fieldName, "a");
    EXPECT_EQ(db.GetFieldOffset(path + ".", "loop_struct", 0), -1);
}

// Steps parse on many threads at once without a lock: every thread gets the
// answers a single thread gets.
TEST(FieldPathThreads, ParallelParsesAndLookupsAgree) {
    const TargetTypeDB& db = SampleDb();
    std::vector<int32_t> expectedOffsets;
    for (const OffsetCase& c : kOffsets)
        expectedOffsets.push_back(db.GetFieldOffset(c.path, c.type, c.kind));
    std::vector<FieldPathResult> expectedSteps;
    std::vector<bool> expectedValid;
    for (const StepCase& c : kSteps) {
        FieldPathResult r;
        expectedValid.push_back(ParseFieldPathStep(c.text, r));
        expectedSteps.push_back(r);
    }

    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> mismatches{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together so that the parses really overlap.
            start.arrive_and_wait();
            FieldPathResult r;
            FieldFormat out;
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < std::size(kSteps); ++i) {
                    const size_t k = (i + static_cast<size_t>(t)) % std::size(kSteps);
                    const bool valid = ParseFieldPathStep(kSteps[k].text, r);
                    if (valid != expectedValid[k] ||
                        (valid && (r.name != expectedSteps[k].name || r.indices != expectedSteps[k].indices)))
                        mismatches.fetch_add(1);
                }
                for (size_t i = 0; i < std::size(kOffsets); ++i) {
                    const OffsetCase& c = kOffsets[i];
                    if (db.GetFieldOffset(c.path, c.type, c.kind) != expectedOffsets[i] ||
                        db.FindFieldByPath(c.path, c.type, out, c.kind) != c.found)
                        mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
