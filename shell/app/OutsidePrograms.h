#pragma once
// The outside programs that run beside this one: the updater Uplift and the
// ADB relay Relayon. Both are ours and are found only in fixed places,
// beside the executable or in the program folder, never through PATH or the
// working directory; they start from an argument vector (no shell).
#include <string>
#include <vector>

// The executable file relativePath ("Uplift/Uplift", "Relayon") beside the
// executable, else in the program folder; "" when neither holds one.
std::string FindHelperProgram(const std::string& relativePath);

// Starts argv[0] with argv and does not wait for it: it runs on its own
// (reparented), so no child is left to reap. inheritFd (when >= 0) stays open
// in the program under its number; every other descriptor of this process
// is closed there. False, with the reason in error, when it could not start
// (argv[0] not executable included).
bool StartDetachedProgram(const std::vector<std::string>& argv, int inheritFd, std::string& error);

// The updater's token, kept in "uplift_token" in the program folder, a file
// only its owner may read (mode 0600; a file others may read is made
// private first). It never goes on a command line or into a log.
std::string UpdaterTokenPath();
bool ReadUpdaterToken(std::string& token);
bool StoreUpdaterToken(const std::string& token);
// Longest token the updater is handed (it goes through a pipe in one write).
constexpr size_t kMaxUpdaterTokenBytes = 4096;

// The updater's argument vector: the updater, the server's configuration
// path, "-token-fd" and the descriptor it reads the token from, "-exe" and
// this program, and "-verbose" when asked.
std::vector<std::string> UpdaterArguments(const std::string& updater, const std::string& serverConfig,
                                          int tokenFd, const std::string& program, bool verbose);
