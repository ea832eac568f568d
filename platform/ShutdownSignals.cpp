/*
 * Turns the first SIGTERM or SIGINT into one byte in a nonblocking pipe, which Fd() exposes and
 * Take() reads. The pipe is file-level state because a handler receives no object. The constructor
 * either completes the setup or undoes it, and the destructor acts only on a complete one.
 */
#include "ShutdownSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {
int g_pipe[2] = {-1, -1};
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};

void OnSignal(int signo) {
    // The write may change errno just before the interrupted code tests it.
    const int saved = errno;
    // The next one of either kind takes the default action.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTERM, &dfl, nullptr);
    sigaction(SIGINT, &dfl, nullptr);
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

ShutdownSignals::ShutdownSignals() {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Both signals are held back while the handler runs, so a second one meets the default action.
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, &g_previousTerm) != 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    if (sigaction(SIGINT, &action, &g_previousInt) != 0) {
        sigaction(SIGTERM, &g_previousTerm, nullptr);
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    installed_ = true;
}

ShutdownSignals::~ShutdownSignals() {
    if (!installed_)
        return;
    // The handlers go before the pipe closes, so a late signal finds no closed descriptor.
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    sigaction(SIGINT, &g_previousInt, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int ShutdownSignals::Fd() const {
    return installed_ ? g_pipe[0] : -1;
}

int ShutdownSignals::Take() {
    if (!installed_)
        return 0;
    unsigned char byte = 0;
    return ::read(g_pipe[0], &byte, 1) == 1 ? byte : 0;
}
