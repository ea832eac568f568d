#pragma once
// Runs a program of the build as a child process (an argument vector, no
// shell): standard input from /dev/null, standard output and error kept.
#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1000; // the process's exit status (the low 8 bits); -1000 when it did not run or end
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs program with args in folder and waits for it to end.
ProgramRun RunCommand(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder);
