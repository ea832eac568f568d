/*
 * Checks the binary stream form of a trace filter set: whole sets written and read back, single
 * parts compared byte by byte, and hand-built streams in the forms of lower format versions. The
 * readers take a major and minor version and decide by them which fields to expect, so a test must
 * pass the version its bytes were made for. Most tests start from one sample set, write it through
 * a ByteWriter and read it through a ByteReader, whose state tells whether the input ran out or
 * was used up exactly. The flag image is a separate, smaller form that holds only switches and is
 * read into a set that already has the same entries.
 */
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "TraceFilterSet.h"

namespace {

// Takes int so that a char variable or a value up to 0xFF can stand in the braces. A list of
// uint8_t would reject a non-constant char as a narrowing conversion.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

TraceFilterSet SampleSet() {
    TraceFilterSet set;
    PsModuleItem m;
    m.name = "MOD_ALPHA";
    m.moduleId = 3;
    m.extraFlag = 1;
    m.on = 1;
    m.classOn[0] = 1;
    m.classOn[15] = 1;
    // The map key 7 differs from the moduleId 3, so a reader that mixed up the two numbers would
    // fail the comparison. The SAP below does the same with key 2 and value 4.
    set.psModules[7] = m;
    // The same item is changed and stored again, so this entry keeps extraFlag 1 and the classes 0
    // and 15 of MOD_ALPHA.
    m.name = "END_OF_MOD_ID";
    m.moduleId = 9;
    m.on = 0;
    set.psModules[9] = m;
    SapItem s;
    s.name = "A_SAP";
    s.sapValue = 4;
    s.flags = 0x9A;
    set.psSaps[2] = s;
    L1ModuleEntry e;
    e.id = 5;
    e.name = "SRCH";
    e.on = 1;
    e.classes = {{"SRCH_H", 0, 1}, {"SRCH_M", 1, 0}};
    set.l1Modules.push_back(e);
    BitLayout layout;
    layout.name = "caps";
    layout.word0 = 8;
    layout.half0 = 0x1234;
    layout.byte2 = 3;
    layout.text = "capabilities";
    BitFieldList list;
    BitField f;
    f.name = "a";
    f.width = 3;
    // The negative value checks that the sign survives the stream.
    f.valueNames = {{1, "ONE"}, {-2, "MINUS_TWO"}};
    list.Append(f);
    f.name = "b";
    f.width = 5;
    f.valueNames.clear();
    list.Append(f);
    layout.fieldLists[4] = list;
    set.bitLayouts["caps"] = layout;
    L1ValidationDef d;
    d.name = "Check";
    d.text2 = "t2";
    d.text3 = "t3";
    d.messageId = 0x115;
    d.value2 = 2;
    L1ParameterItem p;
    p.fieldName = "band";
    p.paramKey = "Band";
    p.kind = 1;
    p.defaultValue = 8;
    p.choices = {{"B1", 1, 0, 10}};
    d.parameters.push_back(p);
    set.l1Validations.push_back(d);
    return set;
}

std::vector<uint8_t> Written(const TraceFilterSet& set) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    WriteTraceFilterSet(w, set);
    return out;
}

TEST(FilterSetStream, FullFormRoundTripsAndRecomputesPositions) {
    const TraceFilterSet set = SampleSet();
    const auto bytes = Written(set);
    TraceFilterSet back;
    ByteReader r(bytes);
    ReadTraceFilterSet(r, back, 5, 0);
    ASSERT_TRUE(r.Ok());
    // Ok alone would not notice bytes left over. Being at the end as well shows that the reader
    // used exactly what the writer produced.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back, set);
    // A field starts where the widths before it end: a takes bits 0 to 2, so b starts at 3, and
    // its 5 bits make the next free bit 8.
    EXPECT_EQ(back.bitLayouts["caps"].fieldLists[4].fields[1].position, 3);
    EXPECT_EQ(back.bitLayouts["caps"].fieldLists[4].nextBit, 8);
}

TEST(FilterSetStream, EmptyL1ModulesIsTwelveBytes) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    WriteL1Modules(w, {});
    // The length after the tag counts what follows it, so an empty list has length 4, for the
    // count alone, and 12 bytes in all.
    EXPECT_EQ(out, Bytes({'L', 'L', 'E', 'N', 4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FilterSetStream, L1ModuleEntryBytes) {
    L1ModuleEntry e;
    e.id = 7;
    e.name = "AB";
    e.on = 1;
    e.classes = {{"C", 2, 0}};
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    WriteL1Modules(w, {e});
    // String lengths include the closing zero, so "AB" has length 3. In a class the number 2 comes
    // before the name and the on byte comes last. The entry has 27 bytes.
    const auto entry =
        Bytes({7, 0, 0, 0, 3, 0, 0, 0, 0x41, 0x42, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0x43, 0, 0});
    std::vector<uint8_t> expected = Bytes({'L', 'L', 'E', 'N'});
    // The 4 added bytes are the module count, which the length covers: 4 + 27 = 31. The tag and
    // the length itself are not counted.
    const uint32_t length = static_cast<uint32_t>(4 + entry.size());
    for (int i = 0; i < 4; ++i)
        expected.push_back(static_cast<uint8_t>(length >> (8 * i)));
    for (uint8_t b : Bytes({1, 0, 0, 0}))
        expected.push_back(b);
    expected.insert(expected.end(), entry.begin(), entry.end());
    EXPECT_EQ(out, expected);
}

TEST(FilterSetStream, L1ModulesWithoutHeaderAndWithZeroLength) {
    // An older writer: the count comes first.
    auto bytes = Bytes({1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'X', 0, 1, 0, 0, 0, 0});
    std::vector<L1ModuleEntry> modules;
    ByteReader r(bytes);
    ReadL1Modules(r, modules, 5, 0);
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].name, "X");

    // A length of zero means that not even a count follows. Reading a count here would run past
    // the end and fail.
    auto empty = Bytes({'L', 'L', 'E', 'N', 0, 0, 0, 0});
    ByteReader r2(empty);
    ReadL1Modules(r2, modules, 5, 0);
    EXPECT_TRUE(r2.Ok());
    EXPECT_TRUE(r2.AtEnd());
    EXPECT_EQ(modules.size(), 1u); // left as it was
}

TEST(FilterSetStream, OlderVersionsTakeOnlyTheirFields) {
    TraceFilterSet set = SampleSet();
    // Version 3.0: part 3 without field lists.
    std::vector<uint8_t> v3;
    {
        ByteWriter w(&v3);
        WritePsModules(w, set.psModules);
        WritePsSaps(w, set.psSaps);
        WriteL1Modules(w, set.l1Modules);
        // Below version 4 the validations carry no "LLEN" header.
        std::vector<uint8_t> part4;
        ByteWriter w4(&part4);
        WriteL1Validations(w4, set.l1Validations);
        // Skips the 8 header bytes, 4 of tag and 4 of length, so the stream goes straight to the
        // validation count.
        w.Bytes(part4.data() + 8, part4.size() - 8);
        std::vector<uint8_t> part3;
        ByteWriter w3(&part3);
        BitLayoutMap noLists = set.bitLayouts;
        noLists["caps"].fieldLists.clear();
        WriteBitLayouts(w3, noLists);
        // This works because the sample has a single layout whose lists were just cleared: its
        // list count is then the last 4 bytes. With a second layout the count of the first would
        // remain in the middle.
        w.Bytes(part3.data(), part3.size() - 4); // drop the list count
    }
    TraceFilterSet back;
    ByteReader r(v3);
    ReadTraceFilterSet(r, back, 3, 0);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.l1Validations, set.l1Validations);
    EXPECT_TRUE(back.bitLayouts["caps"].fieldLists.empty());
    EXPECT_EQ(back.bitLayouts["caps"].text, "capabilities");

    // Version 3.1 reads the field lists.
    std::vector<uint8_t> part3;
    ByteWriter w3(&part3);
    WriteBitLayouts(w3, set.bitLayouts);
    BitLayoutMap back31;
    ByteReader r31(part3);
    ReadBitLayouts(r31, back31, 3, 1);
    EXPECT_TRUE(r31.AtEnd());
    EXPECT_EQ(back31, set.bitLayouts);

    // Version 2: no extraFlag, no part 3.
    std::vector<uint8_t> v2 = Bytes({1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 'M', 0, 1});
    v2.insert(v2.end(), 16, 1);
    // The 16 class flags are in place, and now come no SAPs, an L1 part with length 4 and count 0,
    // and a validation count of 0 without a header.
    for (uint8_t b : Bytes({0, 0, 0, 0, 'L', 'L', 'E', 'N', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        v2.push_back(b);
    TraceFilterSet back2;
    // Filled beforehand to show that a version without the bit layout part leaves the target's
    // layouts alone instead of clearing them.
    back2.bitLayouts = set.bitLayouts;
    ByteReader r2(v2);
    ReadTraceFilterSet(r2, back2, 2, 0);
    ASSERT_TRUE(r2.Ok());
    EXPECT_TRUE(r2.AtEnd());
    EXPECT_EQ(back2.psModules[7].extraFlag, 0);
    EXPECT_EQ(back2.psModules[7].name, "M");
    EXPECT_EQ(back2.bitLayouts, set.bitLayouts);
}

TEST(FilterSetStream, UntaggedParameterHasNoDefault) {
    auto bytes = Bytes({2, 0, 0, 0, 'f', 0, 2, 0, 0, 0, 'k', 0, 9, 0, 0, 0, 0, 0, 0, 0});
    L1ParameterItem item;
    // The reader must overwrite this with 0, so an item that is reused does not keep the default
    // of an earlier parameter.
    item.defaultValue = 77;
    ByteReader r(bytes);
    ReadL1ParameterItem(r, item);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(item.fieldName, "f");
    EXPECT_EQ(item.kind, 9u);
    EXPECT_EQ(item.defaultValue, 0u);
}

TEST(FilterSetStream, DuplicateKeyKeepsFirst) {
    std::vector<uint8_t> bytes = Bytes({2, 0, 0, 0});
    for (char name : {'A', 'B'}) {
        // Both records have key 5 and differ only in the name. The second must still be read to
        // its end, or the next part of a longer stream would start at the wrong byte.
        for (uint8_t b : Bytes({5, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, name, 0, 1}))
            bytes.push_back(b);
        bytes.insert(bytes.end(), 16, 0);
    }
    PsModuleMap map;
    ByteReader r(bytes);
    ReadPsModules(r, map, 5, 0);
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[5].name, "A");
}

TEST(FilterSetStream, EveryTruncationFailsCleanly) {
    const auto bytes = Written(SampleSet());
    // Tries each length from 0 to one byte short. A reader that took a missing tail for an
    // optional one would pass as Ok at some n.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TraceFilterSet back;
        ByteReader r(bytes.data(), n);
        ReadTraceFilterSet(r, back, 5, 0);
        EXPECT_TRUE(r.Failed()) << n;
    }
}

TEST(FilterSetStream, HugeCountsDoNotAllocate) {
    // The count claims 4294967295 modules with no bytes behind it. The read has to fail at the
    // first item, without reserving room by the count.
    auto bytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    PsModuleMap map;
    ByteReader r(bytes);
    ReadPsModules(r, map, 5, 0);
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(map.empty());
}

TEST(FilterSetStream, FlagImageRoundTripAndShortImage) {
    TraceFilterSet set = SampleSet();
    std::vector<uint8_t> image;
    ByteWriter w(&image);
    WriteTraceFilterFlags(set, w);
    // Each of the two PS modules takes 17 bytes, its on flag and 16 classes. One SAP byte and 3
    // bytes for the L1 module with two classes make 38.
    EXPECT_EQ(image.size(), 2u * 17 + 1 + 3);

    TraceFilterSet other = SampleSet();
    SetAllPsModules(other.psModules, 0);
    other.psSaps[2].flags = 0;
    SetAllL1Filters(other.l1Modules, 0);
    ByteReader r(image);
    ReadTraceFilterFlags(other, r);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(other, set);

    TraceFilterSet shortRead = SampleSet();
    SetAllL1Filters(shortRead.l1Modules, 0);
    // The L1 part comes last, so dropping 2 of the 38 bytes removes just its two class flags and
    // leaves the module's on flag as the final byte.
    ByteReader rs(image.data(), image.size() - 2);
    ReadTraceFilterFlags(shortRead, rs);
    EXPECT_EQ(shortRead.l1Modules[0].on, 1);            // read
    EXPECT_EQ(shortRead.l1Modules[0].classes[0].on, 0); // not in the image: unchanged
}

TEST(FilterSetStream, WorkspacePartsHoldModulesSapsAndL1) {
    const TraceFilterSet set = SampleSet();
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    WriteFilterSetParts(w, set);
    TraceFilterSet back;
    ByteReader r(bytes);
    ReadFilterSetParts(r, back);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.psModules, set.psModules);
    EXPECT_EQ(back.psSaps, set.psSaps);
    EXPECT_EQ(back.l1Modules, set.l1Modules);
    // The sample has a validation, so the empty list shows that this form leaves validations out.
    EXPECT_TRUE(back.l1Validations.empty());
}

TEST(FilterSetStream, StringVector) {
    std::vector<std::string> names = {"TRACE_INFO", "", "TRACE_WARNING"};
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    WriteStringVector(w, names);
    std::vector<std::string> back = {"old"};
    ByteReader r(bytes);
    ReadStringVector(r, back);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back, names);
}

} // namespace
