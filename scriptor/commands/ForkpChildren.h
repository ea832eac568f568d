#pragma once
// The processes started by the forkp command, for the whole program. Each
// child gets a waiter that reaps it as soon as it ends, so that no child of
// forkp is left a zombie, whether or not the interpreter that started it
// still runs; processes that forkp did not start are never waited for or
// signalled.
//
//   pid_t pid = SpawnChild(argv);
//   ForkpChildren::Instance().Adopt(pid);
//   ForkpChildren::Instance().IsRunning(pid);   // forkp -c
//   ForkpChildren::Instance().Kill(pid);        // forkp -k
//   ForkpChildren::Instance().Release(pid);     // the interpreter forgets it
//
// Any thread.
#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>

class ForkpChildren {
public:
    // Never destroyed: the waiters of children still running at the
    // program's end may use it to the last.
    static ForkpChildren& Instance();

    void Adopt(pid_t pid);
    // True while an adopted child has not ended.
    bool IsRunning(pid_t pid) const;
    // Ends an adopted child that runs (SIGKILL) and waits until it is
    // reaped; false when it had ended or is not adopted.
    bool Kill(pid_t pid);
    // Its starter no longer asks about it: the entry goes once it ended.
    void Release(pid_t pid);
    // Entries held (tests).
    size_t Size() const;

private:
    ForkpChildren() = default;
    void Wait(pid_t pid);

    struct Child {
        bool running = true;
        bool released = false;
    };
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::map<pid_t, Child> children_;
};
