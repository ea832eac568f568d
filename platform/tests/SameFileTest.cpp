/*
 * Compares one log file with other names for it and with different, missing and empty paths;
 * identity must follow the file, not its path or its contents.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "SameFile.h"
#include "TempDir.h"

TEST(SameFile, OneFileByEveryNameAndOthersApart) {
    TempDir dir;
    const std::string log = dir.File("a.lmg");
    ASSERT_TRUE(WriteWholeFile(log, "log"));
    ASSERT_TRUE(WriteWholeFile(dir.File("b.txt"), "log"));
    ASSERT_EQ(::link(log.c_str(), dir.File("hard.txt").c_str()), 0);
    // A relative target is resolved from the link's own folder, so this reaches the log.
    ASSERT_EQ(::symlink("a.lmg", dir.File("soft.txt").c_str()), 0);
    ASSERT_EQ(::symlink("missing", dir.File("dangling.txt").c_str()), 0);
    struct Case {
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {log, true},
        {dir.Path() + "/./a.lmg", true},
        {dir.File("hard.txt"), true},
        {dir.File("soft.txt"), true},
        {dir.File("b.txt"), false}, // same bytes, another file
        {dir.File("dangling.txt"), false},
        {dir.File("new.txt"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Both orders are checked, because the missing or empty path may come first.
        EXPECT_EQ(IsSameFile(log, c.other), c.same) << c.other;
        EXPECT_EQ(IsSameFile(c.other, log), c.same) << c.other;
    }
}
