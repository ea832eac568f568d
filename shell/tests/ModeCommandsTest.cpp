/*
 * Checks lookup tables and file-name numbering against fixed lists of inputs and results. The mode
 * tests run table rows through one mapping function and print the failing key. The auto-save test
 * passes in its own existence check, so a set in memory decides which names are taken.
 */
#include <gtest/gtest.h>

#include <set>

#include "ModeCommands.h"

namespace {

TEST(ModeCommandsTest, RepostAndStoredModeCommands) {
    const std::pair<LiveMode, int> repost[] = {
        {LiveMode::None, 0},          {LiveMode::Logging, 40012},   {LiveMode::HalvexUtLogging, 40013},
        {LiveMode::UnitTestOnTarget, 40065}, {LiveMode::L1Validation, 40014}, {LiveMode::SplitSystem, 40097},
        {LiveMode::Replay, 0},        {LiveMode::Dnt, 40421},
    };
    for (const auto& [mode, id] : repost)
        EXPECT_EQ(RepostModeCommandFor(mode), id) << static_cast<int>(mode);
    // Stored codes are numbered separately from the modes: code 0 gives 40008, while
    // LiveMode::None reposts 0. The gaps 6 and 7, and -1 and 15 outside the range, give 0.
    const std::pair<int, int> stored[] = {{0, 40008}, {1, 40012}, {2, 40013}, {3, 40065}, {4, 40014}, {5, 40097},
                                          {6, 0},     {7, 0},     {10, 40420}, {14, 40421}, {-1, 0}, {15, 0}};
    for (const auto& [code, id] : stored)
        EXPECT_EQ(StoredModeCommandFor(code), id) << code;
}

TEST(ModeCommandsTest, ModeChooserEvents) {
    // Event 0 is a real result here (57601), so an id that is no chooser event, such as 40012,
    // must give -1.
    const std::pair<int, int> table[] = {{57601, 0}, {40009, 1}, {40010, 2},  {40064, 3}, {40011, 4},
                                         {40095, 5}, {40119, 10}, {40327, 14}, {40012, -1}};
    for (const auto& [id, event] : table)
        EXPECT_EQ(ModeChooserEvent(id), event) << id;
}

TEST(ModeCommandsTest, NextAutoSaveIndexSkipsTakenNames) {
    std::set<std::string> files;
    int looks = 0;
    auto exists = [&](const std::string& p) {
        ++looks;
        return files.count(p) > 0;
    };
    // An empty base gives 0 before the existence check is called, which the counter proves.
    EXPECT_EQ(NextAutoSaveIndexFor("", "lmg", exists), 0);
    EXPECT_EQ(looks, 0);

    EXPECT_EQ(NextAutoSaveIndexFor("/l/base", "lmg", exists), 1);
    files = {"/l/base_1.lmg", "/l/base_2.lmg"};
    EXPECT_EQ(NextAutoSaveIndexFor("/l/base", "lmg", exists), 3);
    // A dump name is taken when its layer-1 companion exists.
    files = {"/l/base_L1_1.dmp"};
    EXPECT_EQ(NextAutoSaveIndexFor("/l/base", "dmp", exists), 2);
    EXPECT_EQ(NextAutoSaveIndexFor("/l/base", "DMP", exists), 2);
    EXPECT_EQ(NextAutoSaveIndexFor("/l/base", "lmg", exists), 1);

    // With each name reported as taken the search must still end, and it answers -1.
    auto everything = [](const std::string&) { return true; };
    EXPECT_EQ(NextAutoSaveIndexFor("/l/base", "lmg", everything), -1);
}

TEST(ModeCommandsTest, DspLoggingIndex) {
    // The number after the last underscore counts when the text before it equals the base;
    // otherwise the result is 1. "/l/base_x_7.dmp" splits into "/l/base_x" and 7, which does not
    // match "/l/base".
    const struct {
        const char* file;
        const char* base;
        int index;
    } cases[] = {
        {"", "base", 1},
        {"base_12.dmp", "base", 12},
        {"other_12.dmp", "base", 1},
        {"/l/base_7.dmp", "/l/base", 7},
        {"/l/base_x_7.dmp", "/l/base", 1},
        {"nounderscore.dmp", "", 1},
        {"base_9", "base", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DspLoggingIndexFor(c.file, c.base), c.index) << c.file;
}

} // namespace
