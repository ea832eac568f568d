/*
 * Checks the cell texts, column descriptions and path parsing of SleepModeLists. Only the cell
 * test needs a SimReportRecord, which it fills with one small table per list and then addresses by
 * list, row and column.
 */
#include <gtest/gtest.h>

#include "SimReportRecord.h"
#include "SleepModeLists.h"

namespace {

TEST(SleepModeListsTest, CellTexts) {
    SimReportRecord sim;
    // The second entry has 0 as its second value, for which the frequency column must stay blank.
    sim.fmResults = {{1200, 6500}, {1300, 0}};
    // The states double as times, giving 40, 41, 42 and 47. State 7 has no name, so its cell must
    // be empty.
    for (int32_t state : {0, 1, 2, 7}) {
        SleepLockEntry e;
        e.time = 40 + state;
        e.state = state;
        e.sleepDisable = "0x10";
        e.sleepDisableExtended = "0x0";
        e.lockIndex = "3";
        e.api = "0x9000ABCD";
        e.function = "L1D_Sleep";
        e.fileAndLine = "sleep.c:12";
        sim.sleepLocks.push_back(e);
    }
    sim.wakeUps = {{77, 5, -2}};
    struct Case {
        int list;
        int64_t row;
        int column;
        const char* text;
    };
    // Row 2 of list 0 lies past the end and list 3 does not exist; both must give an empty text.
    const Case cases[] = {
        {0, 0, 0, "1200"},        {0, 0, 1, "6500"},      {0, 0, 2, "32768000.000000"},
        {0, 1, 2, ""},            {0, 2, 0, ""},          {1, 0, 1, "error"},
        {1, 1, 1, "lock"},        {1, 2, 1, "unlock"},    {1, 3, 1, ""},
        {1, 0, 0, "40"},          {1, 0, 2, "0x10"},      {1, 0, 3, "0x0"},
        {1, 0, 4, "3"},           {1, 0, 5, "0x9000ABCD"}, {1, 0, 6, "L1D_Sleep"},
        {1, 0, 7, "sleep.c:12"},  {2, 0, 0, "77"},        {2, 0, 1, "5"},
        {2, 0, 2, "-2"},          {3, 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SleepModeLists::CellText(sim, c.list, c.row, c.column), c.text)
            << c.list << "/" << c.row << "/" << c.column;
}

TEST(SleepModeListsTest, ColumnsOfTheThreeLists) {
    // The size is asserted first because the next line indexes column 2.
    ASSERT_EQ(SleepModeLists::Columns(0).size(), 3u);
    EXPECT_STREQ(SleepModeLists::Columns(0)[2].title, "32k Freq.");
    ASSERT_EQ(SleepModeLists::Columns(1).size(), 8u);
    EXPECT_STREQ(SleepModeLists::Columns(1)[1].title, "SM Lock Statue");
    EXPECT_EQ(SleepModeLists::Columns(1)[4].width, 40);
    EXPECT_EQ(SleepModeLists::Columns(2)[2].width, 75);
}

TEST(SleepModeListsTest, BuildTimeOfTheDatabasePath) {
    // A path without the date tail leaves the fields empty, the result text included.
    const auto none = SleepModeLists::BuildTimeOfPath("/short/path.db");
    EXPECT_TRUE(none.year.empty());
    EXPECT_TRUE(none.resultText.empty());
    const auto t = SleepModeLists::BuildTimeOfPath("/x/DbgInfo_2024_06_30_17_45");
    EXPECT_EQ(t.year, "2024");
    // The parts stay text, so the leading zero survives.
    EXPECT_EQ(t.month, "06");
    EXPECT_EQ(t.day, "30");
    EXPECT_EQ(t.hour, "17");
    EXPECT_EQ(t.minute, "45");
    EXPECT_EQ(t.resultText, "Please input DbgInfo DB path for /x/DbgInfo_2024_06_30_17_45");
}

} // namespace
