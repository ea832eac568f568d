/*
 * Runs a function or a program in a forked child and collects the text it reports through a pipe.
 * The parent moves that text into report_ through Pump, which both WaitForReport and Wait call, so
 * the report grows only while one of them runs. A positive pid_ means a child that has not been
 * reaped, and a non-negative fd_ means the read end is open; once the child is reaped both go back
 * to -1, and the object can start another one. The exit status outlives the child, so Wait can be
 * asked again.
 */
#include "PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace {
int64_t NowMs() {
    // A steady clock keeps the deadlines right when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void PeerReport::Write(std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so the rest is offered again. Errors other than
        // an interruption drop the remainder silently.
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

PeerProcess::~PeerProcess() {
    Kill();
}

bool PeerProcess::Start(std::function<int(PeerReport&)> body, unsigned limitSeconds) {
    // One child at a time; after Wait or Kill has reaped it, Start may be called again.
    if (pid_ > 0)
        return false;
    int fds[2];
    // Close-on-exec keeps the write end out of a program started by execve; held open there, it
    // would delay the end of the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // Pending stdio output would otherwise be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The default action of SIGALRM ends a peer that overstays.
        signal(SIGALRM, SIG_DFL);
        // A pending alarm survives execve, so it also limits StartProgram's program. A limit of 0
        // sets no alarm at all.
        alarm(limitSeconds);
        PeerReport report(fds[1]);
        int result = 1;
        try {
            result = body(report);
        } catch (...) {
            report.Line("peer: exception");
            result = 2;
        }
        // Leaves without running the exit handlers and static destructors inherited from the test
        // process. The parent sees only the low 8 bits of result.
        _exit(result);
    }
    ::close(fds[1]);
    pid_ = pid;
    fd_ = fds[0];
    exited_ = false;
    report_.clear();
    return true;
}

bool PeerProcess::StartProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& errPath, const std::vector<std::string>& setEnv,
                               unsigned limitSeconds) {
    // Everything is made before the fork: the child only opens, duplicates
    // and execs.
    std::vector<std::string> env = setEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The comparison includes the '=': "LANG=C" replaces "LANG=en" but leaves "LANGUAGE=en"
        // alone.
        const bool replaced = std::any_of(setEnv.begin(), setEnv.end(), [&](const std::string& s) {
            // An entry without '=' names no variable: it replaces none.
            const size_t eq = s.find('=');
            return eq != std::string::npos && entry.compare(0, eq + 1, s, 0, eq + 1) == 0;
        });
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // The pointers refer to the strings in argStore, which must not change from here on; the same
    // holds for envp and env.
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    return Start(
        [&](PeerReport&) {
            // Standard output is not redirected, so the program shares the test's.
            const int in = ::open("/dev/null", O_RDONLY);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 2) < 0)
                return 126;
            ::execve(argv[0], argv.data(), envp.data());
            // Reached only when execve failed, for instance on a bare program name, as it does not
            // search PATH.
            return 127;
        },
        limitSeconds);
}

bool PeerProcess::Pump(int waitMs) {
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, waitMs);
    // A time-out or a failed poll also returns true, so true does not mean that text arrived;
    // callers need a deadline of their own.
    if (r <= 0)
        return true;
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        report_.append(buf, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && errno == EINTR)
        return true;
    ::close(fd_);
    fd_ = -1;
    return false;
}

bool PeerProcess::WaitForReport(const std::string& token, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    // The whole report is searched, so a token that arrived earlier matches at once, and one split
    // over two reads is still found.
    while (report_.find(token) == std::string::npos) {
        const int64_t left = deadline - NowMs();
        if (left <= 0 || !Pump(static_cast<int>(left)))
            return report_.find(token) != std::string::npos;
    }
    return true;
}

int PeerProcess::Wait(int timeoutMs) {
    // With no child left, the remembered status answers; an object that was never started gives
    // -1.
    if (pid_ <= 0)
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            exited_ = true;
            // Cleared as soon as the child is reaped, so that Kill cannot signal a process that
            // has since been given the same id.
            pid_ = -1;
            // The write end closed with the child: read up to the end of the pipe.
            while (NowMs() < deadline + 1000 && Pump(100)) {
            }
            if (fd_ >= 0) {
                ::close(fd_);
                fd_ = -1;
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            Kill();
            return -1;
        }
        // Keep the pipe drained so that a chatty child never blocks on it.
        const int slice = static_cast<int>(left < 5 ? left : 5);
        if (fd_ >= 0)
            Pump(slice);
        else
            ::poll(nullptr, 0, slice);
    }
}

void PeerProcess::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        // A child that had already ended by itself keeps its real status, which a later Wait then
        // returns.
        status_ = status;
        exited_ = true;
        pid_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string PeerDigest(const void* bytes, size_t size) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    // Sixteen digits and the terminator; zero padding gives every digest the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}
