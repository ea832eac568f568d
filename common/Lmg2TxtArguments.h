#pragma once
// What the batch conversion hands the console converter Lmg2Txt for one log:
// an argument vector (no shell, nothing quoted or pasted into a command
// line), the names of the text files beside the log, and the converter found
// beside our own executable (never through PATH).
#include <string>
#include <vector>

// The outputs chosen in "Lmg2Txt Settings"; each flag is 0 or 1.
struct Lmg2TxtOptions {
    int l1 = 0;
    int qln = 0; // use the codec library at libraryPath
    int ps = 0;
    int sys = 0;
    int sim2Prefix = 0; // "Add [SIM2] prefix"
    std::string libraryPath;
    bool operator==(const Lmg2TxtOptions&) const = default;
};

// The log path without its last four characters (the ".lmg"), whatever they
// are; empty for a shorter path.
std::string Lmg2TxtBaseName(const std::string& logPath);
// The file name shown while a log is converted: the part after the last '/'
// (the whole path without one).
std::string Lmg2TxtDisplayName(const std::string& logPath);
// The converter's arguments for one log, in this order: the log path;
// "-slave" for the SIM2 prefix; "-qln" and the library path; "-l" base_L1.txt;
// "-p" base_PS.txt; "-s" base_SYS.txt (each only when chosen).
std::vector<std::string> BuildLmg2TxtArguments(const std::string& logPath, const Lmg2TxtOptions& options);
// The converter of this installation: "Lmg2Txt" in the folder of the running
// executable.
std::string DefaultLmg2TxtPath();
