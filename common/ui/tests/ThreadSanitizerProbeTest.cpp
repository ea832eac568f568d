// The ThreadSanitizer build sees a race between one of our worker threads and
// one of our Qt slots: the probe program (tsan_probe/WorkerSlotProbe.cpp)
// runs as a child process with the project's suppressions, once with each
// hand-over. Meaningful only in the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RunProgram.h"
#include "TempDir.h"
#include "ThreadHandOver.h"

namespace {

struct ProbeCase {
    const char* mode;
    bool race;
};

TEST(ThreadSanitizerProbeTest, AWorkerSlotRaceIsReportedAndTheSynchronisedHandOversPass) {
    if (!kThreadSanitizerBuild)
        GTEST_SKIP() << "only meaningful in the ThreadSanitizer build";
    // The options ./test.sh --tsan runs every test with.
    const std::string options = std::string("halt_on_error=1 suppressions=") + LUMBRIX_TSAN_SUPPRESSIONS;
    ASSERT_EQ(::setenv("TSAN_OPTIONS", options.c_str(), 1), 0);
    const ProbeCase cases[] = {
        {"race", true},
        {"queued-unmarked", true},
        {"atomic", false},
        {"queued", false},
    };
    TempDir dir;
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const ProgramRun run = RunCommand(TSAN_PROBE, {c.mode}, dir.Path());
        if (c.race) {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.err.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << run.err;
            // Both sides are the probe's own code; the slot's side runs
            // under Qt's event dispatch.
            EXPECT_NE(run.err.find("SUMMARY: ThreadSanitizer: data race"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("tsan_probe/WorkerSlotProbe.cpp"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("by main thread"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("by thread T1"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("(libQt6Core.so"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err.find("ThreadSanitizer"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "read 42\n");
        }
    }
}

} // namespace
