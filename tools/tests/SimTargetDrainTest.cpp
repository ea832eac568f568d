// The simulated target's end of a run: a host that reads slowly still gets
// every byte the target wrote before the port closes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "LogDatabaseBlock.h"
#include "LumbrixTran.h"
#include "SimTarget.h"
#include "Time.h"

namespace {

// Reads the slave side in small chunks with a pause after each, until the
// port hangs up; returns how many bytes came. (The port is raw without a
// minimum count: a read with nothing queued returns 0 at once, so the end is
// the hang-up the poll reports.)
uint64_t ReadSlowly(int fd) {
    uint64_t total = 0;
    std::vector<uint8_t> buffer(300);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return total;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            total += static_cast<uint64_t>(got);
            SleepMs(1); // a slow host, not a synchronisation
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got == 0 && !(p.revents & (POLLHUP | POLLERR)))
            continue;
        return total; // hung up (0 or EIO): the target closed the port
    }
}

TEST(SimTargetDrain, SlowReaderGetsEveryByteInTwentyRuns) {
    LumbrixTran db;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, db, &error)) << error;
    SimTargetOptions options;
    options.frames = 400;
    options.startOnCommand = false;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        SimTarget target(db.primaryDb, db.l1Groups, options);
        const std::string slave = target.OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        const int fd = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint64_t read = 0;
        std::thread host([&] { read = ReadSlowly(fd); });
        const bool started = target.Start();
        const bool streamed = started && target.WaitStreamed(120000);
        const bool drained = streamed && target.WaitOutputRead(120000);
        target.Stop(); // the host's read ends with the hang-up
        host.join();
        ::close(fd);
        ASSERT_TRUE(streamed) << target.FramesDone() << " frames, " << target.BytesWritten() << " bytes written, "
                              << read << " read";
        EXPECT_TRUE(drained);
        EXPECT_GT(target.BytesWritten(), 20000u) << "more than the port buffers";
        ASSERT_EQ(read, target.BytesWritten());
    }
}

} // namespace
