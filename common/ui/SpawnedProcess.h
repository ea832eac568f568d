#pragma once
// One outside program run from a window: started with SpawnChild (no shell,
// a bare name looked up in PATH; standard input, output and error on /dev/null), its end noticed by the
// event loop of the thread that started it (a pidfd, or a short poll where
// the kernel has none). posix_spawn never runs code of this process in the
// child, unlike a fork, so a program whose other threads run (the window
// system's, the sanitizers') starts children safely.
//
//   auto* p = new SpawnedProcess(parent);
//   p->onFinished = [](int exitCode, bool crashed) { ... };
//   std::string error;
//   if (!p->Start("/usr/bin/prog", {"arg"}, &error)) ... error says why
#include <QObject>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;
class QTimer;

class SpawnedProcess : public QObject {
public:
    explicit SpawnedProcess(QObject* parent = nullptr);
    // A child still running is killed and reaped.
    ~SpawnedProcess() override;

    // False when it could not be started, with the reason in *error.
    bool Start(const std::string& program, const std::vector<std::string>& args, std::string* error);
    bool IsRunning() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    void Terminate(); // SIGTERM
    void Kill();      // SIGKILL
    // Waits at most ms for the end; true when it has ended (and is reaped).
    // onFinished is not called for an end taken here.
    bool WaitForFinished(int ms);

    // Called once, on the starting thread's event loop, when the child ends:
    // its exit code, or crashed when a signal ended it.
    std::function<void(int exitCode, bool crashed)> onFinished;

private:
    // Reaps the child if it has ended (without waiting); true when it had.
    bool TryReap(int* exitCode, bool* crashed);
    void OnMaybeEnded();
    void StopWatching();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* poll_ = nullptr;
};
