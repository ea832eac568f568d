#pragma once
// The command line of the simulated target program (lumbrix_simtarget),
// parsed here so that tests check it without starting the program.
#include <string>

#include "SimTarget.h"

struct SimTargetCommandLine {
    SimTargetOptions options;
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
