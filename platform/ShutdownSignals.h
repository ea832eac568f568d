#pragma once
// SIGTERM and SIGINT as a request to end the program through its normal
// shutdown: while an object of this class lives, either signal only makes
// Fd() readable (a pipe the handler writes to), so the event loop can close
// the windows, stop the workers and remove the program's sockets. After the
// first signal the default action is back: a second one ends the program at
// once, however the shutdown fares. One object per process.
class ShutdownSignals {
public:
    ShutdownSignals();
    ~ShutdownSignals(); // the earlier dispositions come back
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then
    // keep their earlier dispositions).
    bool IsInstalled() const { return installed_; }
    // Readable once a signal came; -1 when not installed.
    int Fd() const;
    // The signal that came (SIGTERM or SIGINT), 0 when none is pending.
    int Take();

private:
    bool installed_ = false;
};
