/*
 * Checks the byte layout and the limits of the stream helpers for strings, integer vectors and
 * named string lists. Each stored sequence starts with a 32-bit count, low byte first, and the
 * tests compare written bytes with hex text or feed hand-made counts to a reader. A reader reports
 * damage through the state of the ByteReader, so the tests look at Ok() as well as at what
 * happened to the target. Writers return false and leave the output empty when a limit is
 * exceeded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexBytes.h"
#include "SettingsStreams.h"

namespace {

// Builds the count in front of hand-made data, including counts that the writers refuse to
// produce.
std::vector<uint8_t> Le32(int32_t v) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.I32(v);
    return out;
}

TEST(SettingsStreamsTest, StringIsLengthThenBytesWithoutTerminator) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    ASSERT_TRUE(WriteCStringToStream(w, "Arial"));
    ASSERT_TRUE(WriteCStringToStream(w, ""));
    EXPECT_EQ(out, HexBytes("05000000 417269616c | 00000000"));

    ByteReader r(out);
    // Preset text shows that a stored empty string overwrites the target and is not skipped.
    std::string a = "old", b = "old";
    ReadCStringFromStream(r, a);
    ReadCStringFromStream(r, b);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(a, "Arial");
    EXPECT_EQ(b, "");
    EXPECT_TRUE(r.AtEnd());
}

TEST(SettingsStreamsTest, StringReaderAcceptsLengthsUpTo1023) {
    struct Case {
        int32_t length;
        size_t bytesPresent;
        bool ok;
    };
    // The 1024 case has all its bytes present, so the limit alone makes it fail; 10 with 9 bytes
    // is within the limit and fails for lack of data.
    const Case cases[] = {
        {0, 0, true},   {1023, 1023, true},     {1024, 1024, false},
        {-1, 0, false}, {INT32_MAX, 64, false}, {10, 9, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Le32(c.length);
        bytes.resize(bytes.size() + c.bytesPresent, 'z');
        ByteReader r(bytes);
        std::string s = "kept";
        ReadCStringFromStream(r, s);
        EXPECT_EQ(r.Ok(), c.ok) << c.length;
        if (c.ok)
            EXPECT_EQ(s.size(), static_cast<size_t>(c.length));
        else
            EXPECT_EQ(s, "kept") << c.length;
    }
}

TEST(SettingsStreamsTest, StringWriterRefusesWhatNoReaderTakesBack) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    EXPECT_FALSE(WriteCStringToStream(w, std::string(1024, 'a')));
    // The length is checked before anything goes out, so no count without its string is left
    // behind.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(WriteCStringToStream(w, std::string(1023, 'a')));
    ByteReader r(out);
    std::string s;
    ReadCStringFromStream(r, s);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(s.size(), 1023u);
}

TEST(SettingsStreamsTest, FailedReaderIsLeftAlone) {
    // These bytes would be readable: the string "A" and then a vector holding 7. What keeps the
    // targets unchanged is therefore the failed state and not the data.
    const std::vector<uint8_t> bytes = HexBytes("01000000 41 | 01000000 07000000");
    ByteReader r(bytes);
    r.Fail();
    std::string s = "kept";
    std::vector<int32_t> v = {5};
    NamedStringList list;
    list.name = "kept";
    ReadCStringFromStream(r, s);
    ReadIntVector(r, v);
    ReadNamedStringList(r, list, 127);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(v, std::vector<int32_t>{5});
    EXPECT_EQ(list.name, "kept");
    EXPECT_EQ(r.Position(), 0u);
}

TEST(SettingsStreamsTest, IntVectorBytesAndCountLimit) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    ASSERT_TRUE(WriteIntVector(w, {90, -1}));
    EXPECT_EQ(out, HexBytes("02000000 5a000000 ffffffff"));

    struct Case {
        int32_t count;
        bool ok;
        size_t size;
    };
    // A negative count is an empty vector and no error, while 1025 is an error that also empties
    // the vector. The buffer holds 1025 zero values, so that case does not fail for lack of data.
    const Case cases[] = {{0, true, 0}, {1024, true, 1024}, {1025, false, 0}, {-3, true, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Le32(c.count);
        bytes.resize(bytes.size() + 4 * 1025, 0);
        ByteReader r(bytes);
        std::vector<int32_t> v = {1, 2, 3};
        ReadIntVector(r, v);
        EXPECT_EQ(r.Ok(), c.ok) << c.count;
        EXPECT_EQ(v.size(), c.size) << c.count;
    }
    std::vector<uint8_t> refused;
    ByteWriter rw(&refused);
    EXPECT_FALSE(WriteIntVector(rw, std::vector<int32_t>(1025, 1)));
    EXPECT_TRUE(refused.empty());

    // Short data: fails and keeps only what was read.
    const std::vector<uint8_t> shortBytes = HexBytes("03000000 01000000 02000000");
    ByteReader r(shortBytes);
    std::vector<int32_t> v;
    ReadIntVector(r, v);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(v, (std::vector<int32_t>{1, 2}));
}

TEST(SettingsStreamsTest, IntVectorBoundsCheckedAccess) {
    std::vector<int32_t> v = {4, 5};
    int32_t out = -7;
    struct Case {
        int index;
        int result;
        int32_t value;
    };
    // The result is 1 for a valid index and 0 otherwise, and the output is written only in the
    // first case. It is set to -7 before each call to make a stray write visible.
    const Case cases[] = {{0, 1, 4}, {1, 1, 5}, {2, 0, -7}, {-1, 0, -7}};
    for (const Case& c : cases) {
        out = -7;
        EXPECT_EQ(IntVectorGetAt(v, c.index, out), c.result) << c.index;
        EXPECT_EQ(out, c.value) << c.index;
    }
    IntVectorSetAt(v, 1, 9);
    IntVectorSetAt(v, 2, 9);
    IntVectorSetAt(v, -1, 9);
    EXPECT_EQ(v, (std::vector<int32_t>{4, 9}));
}

TEST(SettingsStreamsTest, NamedStringListWriterBytes) {
    NamedStringList list;
    list.name = "n";
    list.text = "t";
    list.listA = {"a0", "a1"};
    list.listB = {"b0"}; // a missing second string is written empty
    list.value = 99;     // never stored
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    ASSERT_TRUE(WriteNamedStringList(w, list));
    EXPECT_EQ(out, HexBytes("01000000 6e | 01000000 74 | 02000000 |"
                            "02000000 6130 | 02000000 6230 |"
                            "02000000 6131 | 00000000"));
}

TEST(SettingsStreamsTest, NamedStringListReaderByVersion) {
    // Version 127 and later: pairs.
    const std::vector<uint8_t> v127 =
        HexBytes("01000000 6e | 00000000 | 01000000 | 01000000 41 | 01000000 42");
    NamedStringList list;
    list.listA = {"x"};
    list.listB = {"y"};
    ByteReader r(v127);
    ReadNamedStringList(r, list, 127);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(list.name, "n");
    EXPECT_EQ(list.text, "");
    EXPECT_EQ(list.listA, (std::vector<std::string>{"x", "A"})); // appended
    EXPECT_EQ(list.listB, (std::vector<std::string>{"y", "B"}));

    // Before 127: first strings only; the second is the index text.
    const std::vector<uint8_t> v126 = HexBytes("00000000 | 00000000 | 03000000 | 01000000 41 | 01000000 42 |"
                                               "01000000 43");
    // Three strings under a count of 3 give three entries in each list, with "0", "1" and "2" made
    // up for the second, so both lists stay equally long.
    NamedStringList old;
    ByteReader r2(v126);
    ReadNamedStringList(r2, old, 126);
    ASSERT_TRUE(r2.Ok());
    EXPECT_TRUE(r2.AtEnd());
    EXPECT_EQ(old.listA, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(old.listB, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(SettingsStreamsTest, NamedStringListDamage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // 01040000 is 0x401 = 1025 and 00040000 is 1024, each one above its limit. In the short pair
    // the first string is complete, but it must not enter listA without its partner.
    const Case cases[] = {
        {"count above 1024", HexBytes("00000000 00000000 01040000")},
        {"short pair", HexBytes("00000000 00000000 01000000 01000000 41")},
        {"string too long", HexBytes("00040000")},
    };
    for (const Case& c : cases) {
        NamedStringList list;
        ByteReader r(c.bytes);
        ReadNamedStringList(r, list, 127);
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_TRUE(list.listA.empty()) << c.name;
        EXPECT_EQ(list.listA.size(), list.listB.size()) << c.name;
    }
    NamedStringList tooLong;
    tooLong.listA = {std::string(1024, 'x')};
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    // Name and text come first in the layout and are valid here, yet they are not written either:
    // the lists are checked before the first byte.
    EXPECT_FALSE(WriteNamedStringList(w, tooLong));
    EXPECT_TRUE(out.empty());
}

} // namespace
