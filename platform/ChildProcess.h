#pragma once
// Starting outside programs without a shell: posix_spawn runs no code of this
// process in the child (safe from any thread, and under the sanitizers, which
// a forked child of a threaded process is not). The child gets an empty signal
// mask and the default handling of SIGPIPE and SIGCHLD.
#include <sys/types.h>

#include <string>
#include <vector>

struct SpawnOptions {
    // Where the child's standard descriptors go.
    enum class Io {
        Inherit,  // this process's own
        Null,     // all three on /dev/null
        ToOutput, // stdin from /dev/null, stdout and stderr to `output`
    };
    Io io = Io::Inherit;
    int output = -1;
    // A session of its own (no terminal signals from this process's group).
    bool newSession = false;
};

// Starts argv[0] with argv (a name with a slash is a path; a bare name is
// looked up in PATH). Returns the child's pid, or -1 with *error set to the
// errno value (EINVAL for an empty argv).
pid_t SpawnChild(const std::vector<std::string>& argv, const SpawnOptions& options = {}, int* error = nullptr);

// A descriptor that becomes readable when the child ends, or -1 where the
// kernel has none (the caller then polls waitpid).
int OpenPidFd(pid_t pid);
