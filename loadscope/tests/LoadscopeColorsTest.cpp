// Colour keys, the palettes as the rebuild hands them out, the interrupt-name
// test and marker numbering.
#include <gtest/gtest.h>

#include "McuColors.h"
#include "McuJobList.h"
#include "RazeUiDoc.h"

namespace {
// Red sits in the low byte and blue in the third: LsRgb(0xED, 0x1C, 0x24) is 0x241CED.
constexpr ColorRef LsRgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

TEST(McuColorKeyTest, KeysShiftSignedBytesAndKeepTheLastFour) {
    struct Case {
        std::string name;
        int32_t key;
    };
    const Case cases[] = {
        {"", 0},
        {"A", 0x41},
        {"AB", 0x4142},
        {"ABCD", 0x41424344},
        {"xABCD", 0x41424344},              // only the last four bytes count
        {"\x80", -128},                     // a byte counts as a signed char
        {std::string("A\xff", 2), 0x40FF}, // 0x41 x 256 - 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(McuColorTable::KeyOf(c.name), c.key) << c.name;
    // Names that end in the same four characters share one key, and so one colour entry.
    EXPECT_EQ(McuColorTable::KeyOf("TASK_LONG_RECV"), McuColorTable::KeyOf("RECV"));
}

TEST(McuColorKeyTest, IrqNamesAreReadAsHexadecimal) {
    struct Case {
        const char* name;
        bool irq;
        int number;
    };
    // The prefix is matched in either case but only at the start of the name, and at least one
    // character must follow it. A 0x before the digits is accepted, and text that is no
    // hexadecimal number, as in IRQ_TIMER, still counts as an interrupt, with number 0.
    const Case cases[] = {{"irq1a", true, 26}, {"IRQ2F", true, 47}, {"IRQ", false, -1},
                          {"IRQ0x10", true, 16}, {"IRQ_TIMER", true, 0}, {"TIRQ1", false, -1}};
    for (const Case& c : cases) {
        int n = -1;
        EXPECT_EQ(IsIrqName(c.name, n), c.irq) << c.name;
        EXPECT_EQ(n, c.number) << c.name;
    }
}

// Task A is fourth in the list yet gets palette position 0, so idle and interrupt names use up no
// position. Interrupt shades are cut to whole numbers: s = 15 gives 93.75 and 119.53, stored as 93
// and 119, and irq1 gives 6.25 and 7.97, stored as 6 and 7.
TEST(McuColorRebuildTest, TaskPalettePositionsInterruptsAndIdle) {
    const McuColorTable table =
        BuildTaskColorTable({"IDLE", "IRQ2F", "IRQ40", "Task A", "Task B", "irq1"}, McuColorTable{});
    struct Case {
        const char* name;
        ColorRef color;
    };
    const Case cases[] = {
        {"IDLE", LsRgb(180, 180, 180)},
        {"IRQ2F", LsRgb(93, 119, 255)}, // s = 15: 15 x 6.25, 15 x 7.96875
        {"IRQ40", LsRgb(0, 0, 255)},    // 0x40 wraps to s = 0
        {"irq1", LsRgb(6, 7, 255)},
        {"Task A", LsRgb(0xED, 0x1C, 0x24)}, // palette 0
        {"Task B", LsRgb(0xF2, 0x65, 0x22)}, // palette 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.ColorOf(c.name), c.color) << c.name;
}

TEST(McuColorRebuildTest, BlackCountsAsUncolouredAndIsReplacedAtTheNextRebuild) {
    std::vector<std::string> names;
    // Names of exactly four characters keep the 50 keys distinct, so T100 takes position 0 and
    // T148 position 48.
    for (int i = 0; i < 50; ++i)
        names.push_back("T" + std::to_string(100 + i));
    const McuColorTable first = BuildTaskColorTable(names, McuColorTable{});
    EXPECT_EQ(first.ColorOf("T148"), 0u); // palette position 48 is black
    EXPECT_EQ(first.ColorOf("T149"), LsRgb(0x7A, 0x00, 0x26));
    // Rebuilt with the same names: the black task takes the then-current
    // palette position (0, as nothing else needed one).
    const McuColorTable second = BuildTaskColorTable(names, first);
    // The replacement is the colour T100 already has, so two tasks can end up looking the same
    // after a rebuild.
    EXPECT_EQ(second.ColorOf("T148"), LsRgb(0xED, 0x1C, 0x24));
    EXPECT_EQ(second.ColorOf("T149"), LsRgb(0x7A, 0x00, 0x26));
}

// Both RECV names fall on one key. aRECV takes position 18, bRECV finds the key coloured but still
// uses up 19, and c therefore gets 20.
TEST(McuColorRebuildTest, SharedKeysKeepTheFirstColourAndStillUseAPosition) {
    const McuColorTable table = BuildFunctionColorTable({"aRECV", "bRECV", "c"}, McuColorTable{});
    EXPECT_EQ(table.colors.size(), 2u);
    EXPECT_EQ(table.ColorOf("bRECV"), kMcuTaskPalette[18]);
    EXPECT_EQ(table.ColorOf("c"), kMcuTaskPalette[20]);
}

// Here the key is the channel number itself. Channels 16 and 17 are both red and 18 is green, so
// the repeat starts at 17; starting at 16 would bring green to 17 already.
TEST(McuColorRebuildTest, ExtraInfoChannelSeventeenWraps) {
    const McuColorTable table = BuildExtraInfoColorTable(19, McuColorTable{});
    EXPECT_EQ(table.ColorOfKey(0), LsRgb(255, 0, 0));
    EXPECT_EQ(table.ColorOfKey(16), LsRgb(255, 0, 0));
    EXPECT_EQ(table.ColorOfKey(17), LsRgb(255, 0, 0));
    EXPECT_EQ(table.ColorOfKey(18), LsRgb(0, 255, 0));
}

TEST(McuColorRebuildTest, DocumentKeepsColoursAndDropsNamesNoLongerThere) {
    McuJobList list;
    list.jobCount = {{"A", 1}, {"B", 1}};
    RAZEUIDoc doc;
    EXPECT_EQ(global_raze_doc_ptr, &doc);
    // Colours written straight into the table play the part of an earlier rebuild: B is in the
    // list and must keep its odd colour, while the name missing from the list must read back as 0,
    // the value for an unknown name.
    doc.taskColors.colors[McuColorTable::KeyOf("B")] = LsRgb(1, 2, 3);
    doc.taskColors.colors[McuColorTable::KeyOf("gone")] = LsRgb(4, 5, 6);
    doc.InitRAZEColor(list);
    EXPECT_EQ(doc.taskColors.ColorOf("A"), kMcuTaskPalette[0]);
    EXPECT_EQ(doc.taskColors.ColorOf("B"), LsRgb(1, 2, 3));
    EXPECT_EQ(doc.taskColors.ColorOf("gone"), 0u);
}

TEST(McuMarkerListTest, NumbersAreReusedLowestFirstAndTheFiftyFirstIsRefused) {
    McuMarkerList markers;
    for (uint64_t t = 0; t < 50; ++t)
        ASSERT_TRUE(markers.AddMarker(1000 + t));
    EXPECT_FALSE(markers.AddMarker(5));
    EXPECT_EQ(markers.markers.size(), 50u);
    // A known time is accepted although the list is full, so the duplicate test has to come before
    // the capacity test.
    EXPECT_TRUE(markers.AddMarker(1003)); // an existing time changes nothing
    EXPECT_TRUE(markers.RemoveMarker(7));
    EXPECT_TRUE(markers.RemoveMarker(3));
    EXPECT_FALSE(markers.RemoveMarker(3));
    // Numbers 7 and 3 were freed in that order, but the next marker gets 3, the lower one, and the
    // one after it gets 7.
    EXPECT_TRUE(markers.AddMarker(1));
    EXPECT_TRUE(markers.AddMarker(2));
    EXPECT_EQ(markers.GetMarkerTime(3), 1u);
    EXPECT_EQ(markers.GetMarkerTime(7), 2u);
    EXPECT_TRUE(markers.MoveMarker(7, 9));
    EXPECT_FALSE(markers.MoveMarker(60, 9));
    EXPECT_EQ(markers.GetMarkerTime(7), 9u);
    // An unknown number reads as time 0, which a caller can't tell from a marker set at 0.
    EXPECT_EQ(markers.GetMarkerTime(60), 0u);
}
} // namespace
