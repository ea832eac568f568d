/*
 * Finds helper programs in the program's own folders, starts them detached, and keeps the
 * updater's token in a file readable by this user alone. StartDetachedProgram forks twice, so the
 * caller has no long-lived child to wait for, and learns of a failed exec through a pipe. The
 * token reaches the updater through an open descriptor: the number given to UpdaterArguments must
 * also be passed as inheritFd, or the descriptor is closed before the exec.
 */
#include "OutsidePrograms.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "IniFile.h"
#include "ProgramFolder.h"

extern char** environ;

namespace {
constexpr char kTokenFile[] = "uplift_token";
// Longest wait for the started program's exec.
constexpr int kExecReportMs = 5000;

bool IsExecutableFile(const std::string& path) {
    // Directories can carry execute permission too, hence the test for a regular file.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// In the child after fork: only calls that are safe there.
void CloseOtherDescriptors(int keep1, int keep2) {
    const long max = ::sysconf(_SC_OPEN_MAX);
    // sysconf gives -1 when there is no fixed limit, and a huge limit would make the loop very
    // long. With a limit of 1024, descriptors 3 to 1023 are visited.
    const int last = max > 0 && max < 65536 ? static_cast<int>(max) : 65536;
    for (int fd = 3; fd < last; ++fd)
        if (fd != keep1 && fd != keep2)
            ::close(fd);
}
} // namespace

std::string FindHelperProgram(const std::string& relativePath) {
    // Two dots anywhere are refused, even inside a name such as "a..b".
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.find("..") != std::string::npos)
        return {};
    // The executable's folder comes first, so its copy wins when both folders have one.
    for (const std::string& folder : {GetExecutableFolder(), GetProgramFolder()}) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + relativePath;
        if (IsExecutableFile(path))
            return path;
    }
    return {};
}

bool StartDetachedProgram(const std::vector<std::string>& argv, int inheritFd, std::string& error) {
    if (argv.empty() || !IsExecutableFile(argv[0])) {
        error = "not an executable file";
        return false;
    }
    // Everything the children use is made before the fork.
    std::vector<char*> args;
    // These pointers refer to argv's own strings, which must stay unchanged until the exec.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The grandchild reports a failed exec through this pipe (closed on exec).
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        // The middle process ends at once, which lets the parent's waitpid return and leaves the
        // grandchild to be adopted by the system. _exit skips the exit handlers and buffered
        // output inherited from the parent.
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        ::close(report[0]);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            // If descriptor 0 was closed before, open returns 0 itself, and closing it would take
            // standard input away again.
            if (devNull != 0)
                ::close(devNull);
        }
        // The report pipe must survive this, or a failed exec would look like a successful one. An
        // inheritFd of -1 matches no descriptor.
        CloseOtherDescriptors(inheritFd, report[1]);
        // Clearing close-on-exec here affects the grandchild's descriptor table, not the parent's.
        if (inheritFd >= 0)
            ::fcntl(inheritFd, F_SETFD, 0);
        ::execve(args[0], args.data(), environ);
        // Saved first, because write may change errno.
        const int code = errno;
        (void)!::write(report[1], &code, sizeof code);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!started)
        error = "fork failed";
    // The program's exec closes the pipe; a failed one writes its errno.
    pollfd wait{report[0], POLLIN, 0};
    int code = 0;
    // A successful exec closes the last write end, so read returns 0 bytes; a failed one delivers
    // a whole int. Silence until the timeout counts as started.
    if (started && ::poll(&wait, 1, kExecReportMs) > 0 && ::read(report[0], &code, sizeof code) == sizeof code) {
        error = std::strerror(code);
        started = false;
    }
    ::close(report[0]);
    return started;
}

std::string UpdaterTokenPath() {
    return ProgramFilePath(kTokenFile);
}

bool ReadUpdaterToken(std::string& token) {
    token.clear();
    // O_NOFOLLOW makes the open fail if the token file is a symbolic link.
    const int fd = ::open(UpdaterTokenPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    // fstat examines the opened file itself, so the checks and the reading concern the same file
    // even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              static_cast<size_t>(st.st_size) <= kMaxUpdaterTokenBytes;
    // Mode 0644 leaves 044 under the mask and is narrowed to 0600; if that fails, the token is not
    // used.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    char buffer[kMaxUpdaterTokenBytes];
    size_t got = 0;
    while (ok && got < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok)
        return false;
    token.assign(buffer, got);
    // One line: the line end is no part of it.
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r'))
        token.pop_back();
    // A file holding just line ends counts as no token.
    return !token.empty();
}

bool StoreUpdaterToken(const std::string& token) {
    // The same limit as in ReadUpdaterToken, which would refuse a longer file.
    if (token.size() > kMaxUpdaterTokenBytes)
        return false;
    // Only this user may read the token.
    return WriteFileAtomically(UpdaterTokenPath(), token, 0600);
}

std::vector<std::string> UpdaterArguments(const std::string& updater, const std::string& serverConfig,
                                          int tokenFd, const std::string& program, bool verbose) {
    // The arguments carry the descriptor's number instead of the token, since other processes can
    // often read a command line.
    std::vector<std::string> argv{updater, serverConfig, "-token-fd", std::to_string(tokenFd), "-exe", program};
    if (verbose)
        argv.push_back("-verbose");
    return argv;
}
