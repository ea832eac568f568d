#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>

#include "ShutdownSignals.h"

namespace {
sighandler_t DispositionOf(int signo) {
    struct sigaction now {};
    sigaction(signo, nullptr, &now);
    return now.sa_handler;
}
} // namespace

// A termination signal becomes a readable descriptor for the event loop; the
// next one would take the default action; the old dispositions come back.
TEST(ShutdownSignals, FirstSignalIsAskedForAndTheNextEndsTheProgram) {
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before {};
        ASSERT_EQ(sigaction(signo, &ignore, &before), 0);
        {
            ShutdownSignals signals;
            ASSERT_TRUE(signals.IsInstalled());
            EXPECT_EQ(signals.Take(), 0);
            ASSERT_EQ(raise(signo), 0);
            pollfd p{signals.Fd(), POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 10000), 1);
            EXPECT_EQ(signals.Take(), signo);
            EXPECT_EQ(signals.Take(), 0);
            EXPECT_EQ(DispositionOf(SIGTERM), SIG_DFL);
            EXPECT_EQ(DispositionOf(SIGINT), SIG_DFL);
        }
        EXPECT_EQ(DispositionOf(signo), SIG_IGN);
        sigaction(signo, &before, nullptr);
    }
}
