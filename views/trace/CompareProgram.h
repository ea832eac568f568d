#pragma once
// The outside program that compares two record files side by side. The
// program folder's "config.ini" names it in [LUMBRIX_COMPARE] COMMAND as a
// command line: blanks separate words, double quotes group; "%1" and "%2"
// stand for the two files inside their words (without either, the two files
// follow the words). The first word is the program: a path as given, a bare
// name the file of that name in the program folder, then beside the
// executable (never through PATH). It is started without a shell, one
// process per compared pair, not waited for; it is reaped when it ends.
//
// With no command set, the comparison is /usr/bin/diff -u, run by
// CompareDiffRun with the time-out of DIFF_TIMEOUT_MS.
#include <string>
#include <vector>

inline constexpr char kCompareSection[] = "LUMBRIX_COMPARE";
inline constexpr char kCompareCommandKey[] = "COMMAND";
inline constexpr char kCompareTimeoutKey[] = "DIFF_TIMEOUT_MS";
inline constexpr int kDefaultDiffTimeoutMs = 10000;
inline constexpr char kDefaultDiffProgram[] = "/usr/bin/diff";
inline constexpr char kStartCompareFailedText[] = "Failed to start the compare program: %s";

class CompareProgram {
public:
    CompareProgram() = default;
    CompareProgram(std::string command, std::string configFolder, std::string executableFolder);
    // The program's setting (config.ini of the program folder, the folders
    // of the running program).
    static CompareProgram FromSettings();

    // A command is set (else the default diff).
    bool Configured() const { return !words_.empty(); }
    // The program as the setting names it.
    std::string Name() const { return words_.empty() ? std::string() : words_.front(); }
    // The executable file, "" when there is none (missing, not a file, not
    // executable).
    std::string ProgramPath() const;
    // The argument vector for one pair (argv[0] the resolved program); empty
    // when the program is not found.
    std::vector<std::string> Argv(const std::string& first, const std::string& second) const;
    // Starts the program on one pair; false when it could not be started
    // (the spawn's error number in *error).
    bool Start(const std::string& first, const std::string& second, int* error = nullptr) const;

    // The diff's time-out in milliseconds (the setting, else 10 s).
    int DiffTimeoutMs() const { return diffTimeoutMs_; }
    void SetDiffTimeoutMs(int ms) { diffTimeoutMs_ = ms; }

private:
    std::vector<std::string> words_;
    std::string configFolder_;
    std::string executableFolder_;
    int diffTimeoutMs_ = kDefaultDiffTimeoutMs;
};
