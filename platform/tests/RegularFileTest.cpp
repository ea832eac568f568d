/*
 * Builds one path of each kind in a temporary folder and puts them through both the check alone
 * and the open, which must agree on the verdict and on the wording of the reason.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "RegularFile.h"
#include "TempDir.h"

// Only regular files are opened; a FIFO (which would wait for a writer), a
// folder or a device gets a reason instead, without blocking.
TEST(RegularFile, OnlyRegularFilesAreOpened) {
    TempDir dir("lumbrix-regular-file");
    ASSERT_TRUE(WriteWholeFile(dir.File("plain.txt"), "abc"));
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("pipe").c_str(), dir.File("link-to-pipe").c_str()), 0);
    struct Case {
        std::string path;
        bool regular;
        bool otherKind;
        std::string reason;
    };
    // otherKind is true only for a path that exists but is no regular file; a missing or empty
    // path leaves it false and carries the system's error text. For the link, the reason names the
    // link itself, although the kind is that of its target.
    const Case cases[] = {
        {dir.File("plain.txt"), true, false, ""},
        {dir.File("pipe"), false, true, dir.File("pipe") + ": not a regular file (a FIFO)"},
        {dir.File("link-to-pipe"), false, true, dir.File("link-to-pipe") + ": not a regular file (a FIFO)"},
        {dir.Path(), false, true, dir.Path() + ": not a regular file (a folder)"},
        {"/dev/null", false, true, "/dev/null: not a regular file (a device)"},
        {dir.File("missing"), false, false, dir.File("missing") + ": No such file or directory"},
        {"", false, false, ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_EQ(CheckRegularFile(c.path, &reason), c.regular);
        EXPECT_EQ(reason, c.reason);
        // Cleared so that the next comparison sees only what OpenRegularFile wrote.
        reason.clear();
        // Starts as the opposite of the expected answer, so a call that leaves it unset fails the
        // test.
        bool otherKind = !c.otherKind;
        FILE* f = OpenRegularFile(c.path, &reason, &otherKind);
        EXPECT_EQ(f != nullptr, c.regular);
        EXPECT_EQ(otherKind, c.otherKind);
        EXPECT_EQ(reason, c.reason);
        if (f) {
            // Three bytes are read into four zeroed ones, which leaves the terminator EXPECT_STREQ
            // needs.
            char text[4] = {};
            EXPECT_EQ(std::fread(text, 1, 3, f), 3u);
            EXPECT_STREQ(text, "abc");
            std::fclose(f);
        }
    }
}
