// The simulated target's end of a run: a host that reads slowly still gets
// every byte the target wrote before the port closes, in the class and in
// the program, whose run then lasts the time it was given.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogDatabaseBlock.h"
#include "SimCapture.h"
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

// The program streaming without end on its pseudo-terminal, which a slow
// host reads raw until the read fails (EIO: the target closed the port): the
// program ends by itself when its --duration is up, having stopped writing
// first, and every byte it reports written reached the host.
TEST(SimTargetDrain, TheProgramsLastBytesReachASlowRawReader) {
    const std::string err = "simtarget_stderr.txt";
    const auto started = std::chrono::steady_clock::now();
    SimTargetChild program;
    std::string error;
    ASSERT_TRUE(program.Start(LUMBRIX_SIMTARGET_EXE,
                              {"--db", LUMBRIX_SAMPLE_DB, "--start", "now", "--duration", "3", "--no-wifi"}, 30000,
                              &error, err))
        << error;
    const int fd = ::open(program.Port().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t read = 0;
    std::vector<uint8_t> buffer(1000);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            read += static_cast<uint64_t>(got);
            SleepMs(1); // a slow host (about 1 MB/s at most), not a synchronisation
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            // Raw without a minimum count: nothing queued yet.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, -1) > 0 && !(p.revents & (POLLHUP | POLLERR)))
                continue;
        }
        break; // EIO or a hang-up: the target closed the port
    }
    ::close(fd);
    const int exitCode = program.Stop();
    // Far less than a run that goes on streaming while it waits for the
    // host (it never ends while the host keeps reading), though a loaded
    // machine is slow.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    std::ifstream in(err);
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    ASSERT_EQ(exitCode, 0) << text;
    const size_t frames = text.find(" frames, ");
    ASSERT_NE(frames, std::string::npos) << text;
    const uint64_t written = std::strtoull(text.c_str() + frames + 9, nullptr, 10);
    EXPECT_GT(written, 100000u) << text;
    EXPECT_EQ(read, written) << text;
    EXPECT_LT(seconds, 60) << "a 3-s run";
}

} // namespace
