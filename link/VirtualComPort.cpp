/*
 * Keeps one pseudo-terminal pair for the whole process in a single lazily built state object.
 * Opening fills in both descriptors and the terminal's path, and the other calls read or use them
 * until the pair is closed. The public functions take the state's mutex themselves, or call ones
 * that do, while the helpers ending in Locked expect the caller to hold it. The mutex is not
 * recursive, so a function must release it before calling another public one.
 */
#include "VirtualComPort.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "ConnectionSettings.h"

namespace {
constexpr const char* kServiceName = "VCOM";

// Both descriptors are open or both are -1, so testing master alone tells whether a pair exists.
struct PairState {
    std::mutex mutex;
    int master = -1;
    int terminal = -1; // the terminal end, held open by the program
    std::string terminalPath;
    std::string lastError;
    bool startedByProgram = false;
};

PairState& State() {
    static PairState state;
    return state;
}

// The system's text for an error code, " - " and the code in decimal.
std::string SystemErrorDetail(int code) {
    return std::string(std::strerror(code)) + " - " + std::to_string(code);
}

// Leaves lastError alone, so a failure text can still be read after the pair is closed.
void ClosePairLocked(PairState& s) {
    if (s.terminal >= 0)
        ::close(s.terminal);
    if (s.master >= 0)
        ::close(s.master);
    s.terminal = s.master = -1;
    s.terminalPath.clear();
    s.startedByProgram = false;
}

// 0, or the errno of the step that failed.
int OpenPairLocked(PairState& s) {
    // Without O_NONBLOCK the draining read in VcomDiscardUnread would block, with the lock held,
    // once nothing is left to read.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0)
        return errno;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        // Saved before close can change errno; EIO replaces a 0, which the caller would take as
        // success.
        const int e = errno ? errno : EIO;
        ::close(master);
        return e;
    }
    const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (terminal < 0) {
        const int e = errno;
        ::close(master);
        return e;
    }
    termios tio{};
    if (tcgetattr(terminal, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tcsetattr(terminal, TCSANOW, &tio);
    }
    // Stored only after both ends are open, so a failed attempt leaves the state closed.
    s.master = master;
    s.terminal = terminal;
    s.terminalPath = name;
    return 0;
}
} // namespace

int VcomStartDriver() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.master >= 0)
        return 0;
    const int e = OpenPairLocked(s);
    if (e != 0) {
        s.lastError = std::string("The attempt to start service ") + kServiceName +
                      " failed due to error: " + SystemErrorDetail(e);
        return 1;
    }
    return 0;
}

int VcomStopDriver() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ClosePairLocked(s);
    return 0;
}

bool VcomIsRunning() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.master >= 0;
}

bool VcomIsStopped() {
    return !VcomIsRunning();
}

int VcomGetPortPair(std::string* first, std::string* second) {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!first || !second) {
        s.lastError = "Invalid Argument(s)!";
        return 1;
    }
    if (s.master < 0) {
        s.lastError = "Driver is not running";
        return 1;
    }
    *first = s.terminalPath;
    *second = "/dev/ptmx";
    return 0;
}

std::string VcomLastError() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastError;
}

int VcomOpenPair(std::string* notice) {
    if (notice)
        notice->clear();
    if (VcomStartDriver() != 0)
        return 0;
    // The lock is free between these calls, so another thread may stop the pair here; reading the
    // ends then fails with "Driver is not running".
    std::string first, second;
    if (VcomGetPortPair(&first, &second) != 0) {
        if (notice)
            *notice = VcomLastError();
        VcomStopDriver();
        return 0;
    }
    {
        PairState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.startedByProgram = true;
    }
    if (notice)
        *notice = "Please Open " + first + " to receive GPS data in your Map Software.";
    return kVirtualComPort;
}

bool VcomStartedByProgram() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.startedByProgram;
}

int VcomDupProgramEnd() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The duplicate shares the non-blocking mode and stays open after VcomStopDriver closes the
    // original.
    return s.master >= 0 ? fcntl(s.master, F_DUPFD_CLOEXEC, 0) : -1;
}

void VcomDiscardUnread() {
    PairState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.terminal >= 0)
        tcflush(s.terminal, TCIOFLUSH);
    if (s.master < 0)
        return;
    // What the map software wrote back (or echoed) would otherwise fill the
    // program's end; nobody reads it.
    char sink[512];
    // Ends at the first empty or failed read, or after 64 reads (64 * 512 = 32,768 bytes), so a
    // peer that keeps writing cannot hold the lock indefinitely.
    for (int i = 0; i < 64 && ::read(s.master, sink, sizeof sink) > 0; ++i) {
    }
}
