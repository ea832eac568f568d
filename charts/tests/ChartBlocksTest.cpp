// The chart blocks: their archive bytes, refused versions and hostile
// lengths, and how a module box and a row label draw their names.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "ChartBlocks.h"
#include "RecordingCanvas.h"

namespace {

// Takes ints so that numbers and character literals can stand in one list; the cast keeps the low
// 8 bits of each, so 0xFE is stored as 254.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(ChartBlocks, ModuleBoxArchiveByteForByte) {
    // The constructor takes the box's centre: the box reaches 63 pixels to either side and 15 up
    // and down, so (100, 40) gives 37..163 by 25..55. Numbers are stored with the low byte first.
    const CModuleRect box({100, 40}, 7, "MOD_ABC");
    const std::vector<uint8_t> expected = Bytes({0x01, 0x00,                                // version
                                                 37,   0,    0,   0,  25, 0, 0, 0,          // left, top
                                                 163,  0,    0,   0,  55, 0, 0, 0,          // right, bottom
                                                 7,    0,    0,   0,                        // id
                                                 7,    'M',  'O', 'D', '_', 'A', 'B', 'C'}); // name
    EXPECT_EQ(box.Store(), expected);

    CModuleRect back;
    // The flag is not among the archived bytes. Setting it to 9 first shows that Load puts it back
    // to 0 instead of leaving the old value.
    back.flag = 9;
    ASSERT_EQ(back.Load(expected), ChartBlock::LoadResult::Ok);
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.flag, 0u);
    EXPECT_EQ(back.rect.left, 37);
    EXPECT_EQ(back.rect.bottom, 55);
    EXPECT_EQ(back.id, 7);
    EXPECT_EQ(back.name, "MOD_ABC");
    EXPECT_EQ(back.Store(), expected);

    // A row label has the same form.
    const CTraceRect label({1, -2, 3, 4}, -1, "");
    // A row label takes its rectangle as given, with no centre. Negative numbers are stored in
    // two's complement, -2 as FE FF FF FF, and an empty name is the single length byte 0.
    EXPECT_EQ(label.Store(), Bytes({1, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0}));
}

TEST(ChartBlocks, NameLengthPrefixes) {
    // The length takes one byte up to 254. From 255 on, a 0xFF announces a 16-bit length, and 0xFF
    // 0xFF 0xFF a 32-bit one: 70000 is 0x00011170, written 70 11 01 00. Store writes the long
    // names too; it is Load that refuses those over 4096.
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
        bool readable;
    } cases[] = {
        {254, Bytes({0xFE}), true},
        {255, Bytes({0xFF, 0xFF, 0x00}), true},
        {4096, Bytes({0xFF, 0x00, 0x10}), true},
        {4097, Bytes({0xFF, 0x01, 0x10}), false}, // longer than any name we take
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}), false},
    };
    for (const Case& c : cases) {
        CModuleRect box({0, 0}, 3, std::string(c.length, 'x'));
        const std::vector<uint8_t> bytes = box.Store();
        // The name starts at byte 22, after 2 bytes of version, 16 of rectangle and 4 of id.
        ASSERT_EQ(bytes.size(), 22 + c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 22, bytes.begin() + 22 + static_cast<long>(c.prefix.size())),
                  c.prefix)
            << c.length;
        CModuleRect back;
        EXPECT_EQ(back.Load(bytes) == ChartBlock::LoadResult::Ok, c.readable) << c.length;
        if (c.readable)
            EXPECT_EQ(back.name.size(), c.length);
        else
            EXPECT_EQ(back.id, -1) << "unchanged";
    }
}

TEST(ChartBlocks, DefaultsAndRefusedVersion) {
    const CModuleRect box;
    EXPECT_EQ(box.rect.left, -63);
    EXPECT_EQ(box.rect.top, -15);
    EXPECT_EQ(box.rect.right, 63);
    EXPECT_EQ(box.rect.bottom, 15);
    EXPECT_EQ(box.id, -1);
    EXPECT_TRUE(box.name.empty());
    const CTraceRect label;
    EXPECT_EQ(label.rect.left, 0);
    EXPECT_EQ(label.rect.right, 0);
    EXPECT_EQ(label.rect.bottom, 0);

    std::vector<uint8_t> bytes = CModuleRect({5, 5}, 2, "A").Store();
    // Byte 0 is the low byte of the version, so this makes it version 2 and leaves the rest of the
    // archive valid.
    bytes[0] = 2;
    CModuleRect back;
    EXPECT_EQ(back.Load(bytes), ChartBlock::LoadResult::BadVersion);
    EXPECT_EQ(back.id, -1);
    EXPECT_STREQ(back.ArchiveFailureText(), "CModuleRect archive failure.");
    EXPECT_STREQ(CTraceRect().ArchiveFailureText(), "CTraceRect archive failure.");
}

TEST(ChartBlocks, EveryTruncationAndRandomBytesFailCleanly) {
    const std::vector<uint8_t> whole = CModuleRect({10, 20}, 4, "MOD_LONG_NAME").Store();
    // Each shorter prefix must fail and leave the id at its default of -1. From 22 bytes on the id
    // itself is complete, so Load may not take it over before the name has been read too.
    for (size_t n = 0; n < whole.size(); ++n) {
        CModuleRect box;
        EXPECT_NE(box.Load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n))),
                  ChartBlock::LoadResult::Ok)
            << n;
        EXPECT_EQ(box.id, -1) << n;
    }
    // The fixed seed gives the same bytes in each run, so a failure can be repeated. The lengths
    // run from 0 to 39, on both sides of the 23 bytes that the shortest archive needs.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> bytes(random() % 40);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        // Half of them get past the version.
        if (bytes.size() >= 2 && (i & 1)) {
            bytes[0] = 1;
            bytes[1] = 0;
        }
        CTraceRect label;
        if (label.Load(bytes) == ChartBlock::LoadResult::Ok) {
            // A length prefix must not yield a name longer than the input that carried it.
            EXPECT_LE(label.name.size(), bytes.size());
            EXPECT_EQ(label.flag, 0u);
        }
    }
}

TEST(ChartBlocks, ModuleNamesOnOneOrTwoLines) {
    // Offsets are worked from a middle of 64 and the width of the text: "VERY_LONG_NAME" is 14 * 8
    // = 112 wide and starts at 64 - 56 = 8. A line wider than 128 would start left of the box, as
    // 64 - 70 = -6 for ten characters of 14, and is held at 0.
    struct Case {
        std::string name;
        int charWidth;
        std::vector<std::string> lines;
        std::vector<int> xs; // offsets from the box's left
        std::vector<int> ys; // offsets from its top
    } cases[] = {
        // Fits: centred, moved down by 14 - 12 / 2.
        {"MOD_AB", 6, {"MOD_AB"}, {64 - 18}, {8}},
        // Ten characters wider than 128 pixels, no underscore: an empty
        // first line and the whole name on the second.
        {"ABCDEFGHIJ", 14, {"", "ABCDEFGHIJ"}, {64, 0}, {0, 17}},
        // Split after the first underscore.
        {"MOD_VERY_LONG_NAME", 8, {"MOD_", "VERY_LONG_NAME"}, {64 - 16, 64 - 56}, {0, 17}},
        // A leading underscore is the whole first line.
        {"_ABCDEFGHIJKLMNOPQRSTU", 8, {"_", "ABCDEFGHIJKLMNOPQRSTU"}, {64 - 4, 0}, {0, 17}},
    };
    for (const Case& c : cases) {
        RecordingCanvas dc;
        dc.charWidth = c.charWidth;
        const CModuleRect box({200, 40}, 1, c.name);
        box.Draw(&dc);
        const auto fills = dc.Of("rect");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].brush, ChartRgb(203, 215, 254));
        const auto texts = dc.Of("text");
        ASSERT_EQ(texts.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.lines[i]) << c.name;
            EXPECT_EQ(texts[i].v[0] - box.rect.left, c.xs[i]) << c.name << " line " << i;
            EXPECT_EQ(texts[i].v[1] - box.rect.top, c.ys[i]) << c.name << " line " << i;
            EXPECT_EQ(texts[i].textColor, ChartRgb(0, 0, 230));
        }
    }
    CModuleRect().Draw(nullptr); // nothing without a canvas

    RecordingCanvas dc;
    // The label is centred both ways in its own rectangle: three characters of 6 are 18 wide, so
    // the text starts at (51, 19).
    CTraceRect({10, 10, 110, 40}, 3, "ROW").Draw(&dc);
    const auto text = dc.Of("text");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].v, (std::vector<int>{10 + (100 - 18) / 2, 10 + (30 - 12) / 2}));
    EXPECT_EQ(text[0].textColor, ChartRgb(32, 32, 32));
}

} // namespace
