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
    ProgramRun run;
    const std::string outPath = workDir + "/.run.out";
    const std::string errPath = workDir + "/.run.err";
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        static std::string program = LMG2TXT_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies(args);
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}
