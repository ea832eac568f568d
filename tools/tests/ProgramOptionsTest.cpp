// Every program of the tool set answers "--help" with its usage and
// "--version" with its version, exit status 0, and does nothing else (the
// main program opens no window). Each runs under a time limit, so that one
// that starts its work instead ends the test with the limit's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramVersion.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

constexpr const char* kTimeLimit = "/usr/bin/timeout";

TEST(ProgramOptions, HelpAndVersionAreAnsweredByEveryProgram) {
    TempDir dir;
    const struct {
        const char* exe;
        const char* name;
        const char* usageStart;
    } programs[] = {
        {LUMBRIX_EXE, "lumbrix", "usage: lumbrix "},
        {LUMBRIX_SYMHARVEST_EXE, "symharvest", "Usage: symharvest "},
        {LUMBRIX_SIMTARGET_EXE, "lumbrix_simtarget", "usage: lumbrix_simtarget"},
        {LUMBRIX_SELFCHECK_EXE, "lumbrix_selfcheck", "usage: lumbrix_selfcheck"},
        {LUMBRIX_LOGDUMP_EXE, "lumbrix_logdump", "usage: lumbrix_logdump"},
        {LUMBRIX_DUMPDECODE_EXE, "lumbrix_dumpdecode", "usage: lumbrix_dumpdecode"},
    };
    for (const auto& p : programs) {
        const ProgramRun help = RunCommand(kTimeLimit, {"60", p.exe, "--help"}, dir.Path());
        EXPECT_EQ(help.exitCode, 0) << p.name << " --help\n" << help.err;
        EXPECT_EQ(help.out.rfind(p.usageStart, 0), 0u) << p.name << " --help:\n" << help.out;
        EXPECT_NE(help.out.find("--help"), std::string::npos) << p.name << " lists --help";
        const ProgramRun version = RunCommand(kTimeLimit, {"60", p.exe, "--version"}, dir.Path());
        EXPECT_EQ(version.exitCode, 0) << p.name << " --version\n" << version.err;
        EXPECT_EQ(version.out, std::string(p.name) + " " + kLumbrixVersionText + "\n") << p.name << " --version";
    }
}

} // namespace
