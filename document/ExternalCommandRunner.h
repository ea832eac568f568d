#pragma once
// Runs external command lines off the UI thread: one worker starts the lines
// of a command in order, waits for those marked to be waited for (without a
// time limit, but a Stop ends the wait at once) and reaps the processes not
// waited for as they end. Commands queue behind each other. A line that
// cannot be started ends its command; its failure text goes to the report
// function, called on the worker thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class ExternalCommandRunner {
public:
    struct Line {
        std::vector<std::string> argv;
        std::string text; // the command line as written, for the failure text
        bool wait = true;
    };
    using ReportFn = std::function<void(const std::string& text)>;

    explicit ExternalCommandRunner(ReportFn report);
    // Stops: ends a wait at once; children still running are left to run.
    ~ExternalCommandRunner();
    ExternalCommandRunner(const ExternalCommandRunner&) = delete;
    ExternalCommandRunner& operator=(const ExternalCommandRunner&) = delete;

    // Queues a command; returns at once.
    void Run(std::vector<Line> lines);
    // Waits (at most timeoutMs) until every queued command has started all
    // its lines and no waited line runs; true when idle.
    bool WaitIdle(int timeoutMs);
    // Processes started and not yet reaped.
    size_t Children() const;

    // Starts one process with its own session (no shell; a bare name is
    // looked up through PATH); -1 when it could not be started (the spawn's
    // error number in *error). With outputFd the child's standard output and
    // error go to that descriptor and its standard input reads /dev/null.
    static pid_t Start(const std::vector<std::string>& argv, int outputFd = -1, int* error = nullptr);
    // Reaps a process started elsewhere (with Start) once it ends; it is not
    // waited for.
    void Adopt(pid_t pid);

private:
    struct Child {
        pid_t pid;
        int pidfd;
        bool waited;
    };
    void Loop();
    // Starts lines of the current command until one is waited for.
    void StartLines();
    void Wake();
    bool IdleLocked() const;

    ReportFn report_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::vector<Line>> queue_;
    std::vector<Line> current_;
    size_t next_ = 0;
    bool waiting_ = false; // a waited child runs
    std::vector<Child> children_;
    bool stop_ = false;
    int wake_ = -1;
    std::thread worker_;
};
