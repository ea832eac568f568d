#pragma once
// A peer program played by a forked child of the test process: the child runs
// a body and ends with _exit(result); it reports what it saw as text through a
// pipe. Fork a peer before the test opens shared objects or starts threads of
// its own. Every child is bounded: an alarm ends it after its time limit, and
// the destructor kills (by its id) and reaps a child that is still running.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PeerReport {
public:
    explicit PeerReport(int fd) : fd_(fd) {}
    // Appends text to the report (the parent reads it in order).
    void Write(std::string_view text);
    void Line(const std::string& line) { Write(line + "\n"); }

private:
    int fd_;
};

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Forks; the child runs body and ends with its result as exit code.
    bool Start(std::function<int(PeerReport&)> body, unsigned limitSeconds = 30);
    // Forks and runs program with args (an argument vector, no shell) in the
    // child, its standard input from /dev/null and its standard error into
    // errPath; setEnv entries ("NAME=value") replace those of the test's
    // environment. The time limit holds for the program too.
    bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& errPath, const std::vector<std::string>& setEnv = {},
                      unsigned limitSeconds = 30);
    // Reads the report until it holds token; false when the child ended or the
    // time-out passed first.
    bool WaitForReport(const std::string& token, int timeoutMs);
    // Waits for the child to end; its exit code, or -1 when it was killed by a
    // signal or did not end within the time-out (it is then killed).
    int Wait(int timeoutMs);
    // Everything reported so far.
    const std::string& Report() const { return report_; }
    pid_t Pid() const { return pid_; }

private:
    // Reads what is available, waiting at most waitMs for something; false at end of pipe.
    bool Pump(int waitMs);
    void Kill();

    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string report_;
};

// A stable digest of bytes for reports (64-bit FNV-1a, 16 hex digits).
std::string PeerDigest(const void* bytes, size_t size);
inline std::string PeerDigest(std::string_view bytes) {
    return PeerDigest(bytes.data(), bytes.size());
}
