/*
 * Fixes the process-wide settings before a test and puts back those a log or a test body may
 * change, and gives tests a file writer and a program runner.
 */
#include "Lmg2TxtTestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <ctime>

#include "DatabaseStream.h"
#include "LogFileFlag.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TextWriters.h"

void ConverterTest::SetUp() {
    setenv("TZ", "UTC", 1);
    tzset();
    SetDatabaseBlockVersion(5, 0);
}

void ConverterTest::TearDown() {
    // Not tied to the fixture object: left alone, a value set here would reach the next test.
    SetLogFormatVersion(4, 0);
    SetRawFrameLogFlag(false);
    TargetCapability::Global().Clear();
    ClearSim2Modules();
}

std::string ConverterTest::SaveBytes(const Bytes& bytes, const std::string& name) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteWholeFile(path, std::string(bytes.begin(), bytes.end())));
    return path;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& workDir) {
    return RunCommand(LMG2TXT_PROGRAM, args, workDir);
}
