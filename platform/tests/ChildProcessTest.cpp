/*
 * Starts real child processes and checks where their output goes, how a failed start is reported
 * and how the end of a child can be polled. Each child that starts is also waited for, so none is
 * left as a zombie.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ChildProcess.h"

namespace {
// Blocks until the child ends and reaps it. A child killed by a signal has no exit code and gives
// -1.
int WaitExit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Returns at end of file, which a pipe reaches once all its write ends are closed. The caller must
// close its own copy first, or this blocks forever.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}
} // namespace

TEST(ChildProcessTest, OutputGoesWhereTheOptionsSay) {
    struct Case {
        SpawnOptions::Io io;
        std::string expected;
    };
    for (const Case& c : {Case{SpawnOptions::Io::ToOutput, "out err "}, Case{SpawnOptions::Io::Null, ""}}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        SpawnOptions options;
        options.io = c.io;
        options.output = fds[1];
        // A bare name goes through PATH; stdin is /dev/null (read gives nothing).
        const pid_t pid = SpawnChild({"sh", "-c", "read x; printf 'out '; printf 'err ' >&2; exit 3"}, options);
        ::close(fds[1]);
        ASSERT_GT(pid, 0);
        if (c.io == SpawnOptions::Io::Null)
            EXPECT_EQ(ReadAll(fds[0]), "");
        else
            EXPECT_EQ(ReadAll(fds[0]), c.expected);
        ::close(fds[0]);
        EXPECT_EQ(WaitExit(pid), 3);
    }
}

TEST(ChildProcessTest, WhatCannotStartSaysWhy) {
    int error = 0;
    EXPECT_EQ(SpawnChild({}, {}, &error), -1);
    EXPECT_EQ(error, EINVAL);
    SpawnOptions noOutput;
    noOutput.io = SpawnOptions::Io::ToOutput;
    EXPECT_EQ(SpawnChild({"true"}, noOutput, &error), -1);
    EXPECT_EQ(error, EINVAL);
    // The program is missing, and the caller learns it from SpawnChild itself, not from a child's
    // exit code.
    EXPECT_EQ(SpawnChild({"/nonexistent/program"}, {}, &error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST(ChildProcessTest, APidFdBecomesReadableWhenTheChildEnds) {
    const pid_t pid = SpawnChild({"sh", "-c", "exit 0"});
    ASSERT_GT(pid, 0);
    const int fd = OpenPidFd(pid);
    if (fd < 0) {
        WaitExit(pid);
        GTEST_SKIP() << "no pidfd on this kernel";
    }
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
    ::close(fd);
    // Polling does not reap the child, so the wait is still needed.
    EXPECT_EQ(WaitExit(pid), 0);
}
