// The program itself on a termination signal: it ends through its normal
// shutdown (exit code 0, its remote-control sockets removed), and at start it
// removes the sockets that killed instances left in the runtime folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "TempDir.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(120); // a sanitised program starts slowly

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A socket file nobody listens on, as a killed process leaves it.
bool MakeStaleSocket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// The program as a child: its own leak check off (this is about signals),
// standard error into a file. Offscreen with a timed quit it runs unattended;
// other arguments on the minimal platform make it ask a person.
pid_t StartProgram(const std::string& errPath, std::vector<std::string> args, const char* platform) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0 && std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    env.emplace_back(std::string("QT_QPA_PLATFORM=") + platform);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), LUMBRIX_EXE);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, LUMBRIX_EXE, &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int MsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until path exists in folder or the child (its pidfd) ends, within
// the bound: true when the file came.
bool WaitForFile(const std::string& folder, const std::string& path, int pidfd) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        if (watch >= 0)
            close(watch);
        return false;
    }
    const auto end = Clock::now() + kBound;
    bool found = Exists(path);
    while (!found && MsLeft(end) > 0) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (poll(fds, 2, MsLeft(end)) <= 0 || fds[1].revents)
            break;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
        found = Exists(path);
    }
    close(watch);
    return found;
}

// Waits for the child to end within the bound; its wait status, or -1 (then
// it is killed).
int WaitEnd(pid_t pid, int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    int status = 0;
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kBound).count())) == 1 &&
        waitpid(pid, &status, 0) == pid)
        return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}
} // namespace

// The program started, its titled socket awaited (it is up then), one
// SIGTERM, its end awaited.
struct TerminatedRun {
    bool up = false;
    int status = -1; // wait status, -1 when it did not end
    std::string socket;
    // No pidfd_open here (valgrind does not know the call).
    bool noPidfd = false;
};
TerminatedRun StartAndTerminate(const std::string& errPath, const std::vector<std::string>& args,
                                const char* platform) {
    TerminatedRun run;
    const pid_t pid = StartProgram(errPath, args, platform);
    if (pid <= 0)
        return run;
    run.socket = GetRuntimeFolder() + "/LumbrixClassName@" + std::to_string(pid);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    run.noPidfd = pidfd < 0 && errno == ENOSYS;
    run.up = pidfd >= 0 && WaitForFile(GetRuntimeFolder(), run.socket, pidfd);
    if (run.up && kill(pid, SIGTERM) == 0) {
        run.status = WaitEnd(pid, pidfd);
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (pidfd >= 0)
        close(pidfd);
    return run;
}

TEST(ProgramSignals, TerminationEndsThroughTheNormalShutdown) {
    TempDir temp("lumbrix-signal");
    const std::string folder = GetRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    const std::string stale = folder + "/LumbrixClassName@999999998";
    ASSERT_TRUE(MakeStaleSocket(stale));
    const std::string errPath = temp.File("stderr.txt");
    const TerminatedRun run = StartAndTerminate(errPath, {"--quit-after", "600"}, "offscreen");
    if (run.noPidfd)
        GTEST_SKIP() << "no pidfd_open here";
    ASSERT_TRUE(run.up) << "the program did not come up: " << ReadWholeFile(errPath);
    EXPECT_FALSE(Exists(stale)) << "the socket of a dead instance stays";
    ASSERT_NE(run.status, -1) << "the program did not end: " << ReadWholeFile(errPath);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "status " << run.status << ": " << ReadWholeFile(errPath);
    EXPECT_NE(ReadWholeFile(errPath).find("Terminated: closing"), std::string::npos)
        << ReadWholeFile(errPath);
    EXPECT_FALSE(Exists(run.socket));
    EXPECT_FALSE(Exists(folder + "/LumbrixClassName"));
}

TEST(ProgramSignals, TerminationEndsTheProgramWhileABoxWaitsForAPerson) {
    TempDir temp("lumbrix-signal-box");
    // A settings file that cannot be read: its box comes at start, before
    // the main loop runs, and no loop runs before the box's, so the signal
    // is taken there.
    const std::string settings = temp.File("automation.ini");
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    const std::string errPath = temp.File("stderr.txt");
    const TerminatedRun run = StartAndTerminate(errPath, {settings}, "minimal");
    if (run.noPidfd)
        GTEST_SKIP() << "no pidfd_open here";
    ASSERT_TRUE(run.up) << "the program did not come up: " << ReadWholeFile(errPath);
    ASSERT_NE(run.status, -1) << "the program did not end on one signal: " << ReadWholeFile(errPath);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "status " << run.status << ": " << ReadWholeFile(errPath);
    EXPECT_FALSE(Exists(run.socket));
}
