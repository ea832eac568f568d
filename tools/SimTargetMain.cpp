// lumbrix_simtarget: a simulated handset on a pseudo-terminal. It prints the
// port's path on the first line of its output, streams trace frames built
// from the sample target database and answers the engine's commands until it
// is interrupted, its time is up, (--exit-when-done) its frames are out or
// the process that started it ends (a capture killed leaves no target).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

#include "LogDatabaseBlock.h"
#include "LumbrixTran.h"
#include "ProgramVersion.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "Time.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    // The parent's end is a SIGTERM (handled below); a parent gone before
    // the request was made is seen by the check after it.
    const pid_t parent = ::getppid();
    std::signal(SIGTERM, OnSignal);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() != parent)
        return 0;
    if (const StandardOption asked = FindStandardOption(argc, argv); asked != StandardOption::None)
        return AnswerStandardOption(asked, "lumbrix_simtarget", SimTargetUsage());
    SimTargetCommandLine cli;
    std::string error;
    if (!ParseSimTargetCommandLine(argc, argv, cli, error)) {
        std::fprintf(stderr, "lumbrix_simtarget: %s\n%s", error.c_str(), SimTargetUsage().c_str());
        return 2;
    }
    if (cli.help) {
        std::fputs(SimTargetUsage().c_str(), stdout);
        return 0;
    }
    const std::string dbPath =
        cli.databasePath.empty() ? DefaultSampleDatabasePath(argv[0]) : cli.databasePath;
    LumbrixTran engine;
    if (!LoadDatabaseFile(dbPath, engine, &error)) {
        std::fprintf(stderr, "lumbrix_simtarget: cannot load the target database %s: %s\n", dbPath.c_str(),
                     error.c_str());
        return 1;
    }
    std::unique_ptr<SimTarget> target;
    try {
        target = std::make_unique<SimTarget>(engine.primaryDb, engine.l1Groups, cli.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumbrix_simtarget: %s\n", e.what());
        return 1;
    }
    const std::string port = cli.device.empty() ? target->OpenPty(&error)
                                                : (target->OpenDevice(cli.device, &error) ? cli.device : "");
    if (port.empty()) {
        std::fprintf(stderr, "lumbrix_simtarget: cannot open the port: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    if (!target->Start()) {
        std::fprintf(stderr, "lumbrix_simtarget: cannot start\n");
        return 1;
    }
    std::printf("%s\n", port.c_str());
    std::fflush(stdout);

    const int64_t start = static_cast<int64_t>(GetTickCount64());
    while (!g_stop) {
        if (cli.durationSeconds > 0 && static_cast<int64_t>(GetTickCount64()) - start >=
                                           static_cast<int64_t>(cli.durationSeconds * 1000))
            break;
        if (cli.exitWhenDone && target->WaitStreamed(0))
            break;
        SleepMs(50);
    }
    // Closing the port discards what the host has not read yet: a target
    // that ends by itself stops writing, then lets the host read its last
    // frames (a stop asked for by a signal ends at once). A host that reads
    // nothing for half a minute, or closes the port, is not waited for.
    target->StopStreaming();
    if (!g_stop)
        target->WaitOutputRead(30000);
    target->Stop();
    std::fprintf(stderr, "lumbrix_simtarget: %llu frames, %llu bytes, %zu commands, %llu answers\n",
                 static_cast<unsigned long long>(target->FramesDone()),
                 static_cast<unsigned long long>(target->BytesWritten()), target->CommandCount(),
                 static_cast<unsigned long long>(target->AnswersSent()));
    return 0;
}
