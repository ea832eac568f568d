#pragma once
// The command line of the simulated target program (lumbrix_simtarget),
// parsed here so that tests check it without starting the program.
#include <string>

#include "SimTarget.h"

// The program's stream: the defaults, with the WiFi and voice lines and the
// layer-1 Tx power and sleep-mode reports.
inline SimTargetOptions ProgramSimTargetOptions() {
    SimTargetOptions options;
    options.wifiLines = true;
    options.l1Reports = true;
    return options;
}

struct SimTargetCommandLine {
    // The program sends the WiFi and voice lines unless told --no-wifi.
    SimTargetOptions options = ProgramSimTargetOptions();
    std::string device;       // --device: an existing tty instead of a new pseudo-terminal
    std::string databasePath; // --db: "" for the sample database beside the program
    double durationSeconds = 0;
    bool exitWhenDone = false;
    bool help = false;
};

// The --help text.
std::string SimTargetUsage();
// False with the reason in error for an unknown option or a bad value.
bool ParseSimTargetCommandLine(int argc, const char* const* argv, SimTargetCommandLine& out,
                               std::string& error);
// <directory of the program>/../data/sample_target.db (the build tree's sample).
std::string DefaultSampleDatabasePath(const char* argv0);
