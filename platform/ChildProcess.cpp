/*
 * Translates an argument list and a few options into posix_spawn attributes and file actions,
 * starts the program and returns its pid. A second call turns such a pid into a descriptor to wait
 * on. Neither reaps the child; that is left to the caller.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

pid_t SpawnChild(const std::vector<std::string>& argv, const SpawnOptions& options, int* error) {
    // Stored first to cover the early return; the spawn result overwrites it later, with 0 on
    // success.
    if (error)
        *error = EINVAL;
    if (argv.empty() || argv[0].empty() || (options.io == SpawnOptions::Io::ToOutput && options.output < 0))
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);
    // The child would otherwise inherit the calling thread's mask and start with its signals
    // blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so these two are reset by name.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (options.io) {
    case SpawnOptions::Io::Inherit:
        break;
    case SpawnOptions::Io::Null:
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        break;
    case SpawnOptions::Io::ToOutput:
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Both duplicates share one file offset, so stdout and stderr do not overwrite each other
        // in a file.
        posix_spawn_file_actions_adddup2(&actions, options.output, 1);
        posix_spawn_file_actions_adddup2(&actions, options.output, 2);
        break;
    }
    pid_t pid = -1;
    // The error number is the return value, not errno.
    const int failure = argv[0].find('/') == std::string::npos
                            ? ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                            : ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error)
        *error = failure;
    return failure == 0 ? pid : -1;
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // A kernel without the call also yields -1 here.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}
