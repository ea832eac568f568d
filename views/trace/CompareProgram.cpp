/*
 * Turns the configured command line into a process for one pair of files. The words are split once
 * at construction, while the program is looked up again for each Argv call, so a file installed
 * later is found. Start builds the vector, spawns it and hands the process to a reaper shared by
 * all CompareProgram objects.
 */
#include "CompareProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ExternalCommand.h"
#include "ExternalCommandRunner.h"
#include "IniFile.h"
#include "ProgramFolder.h"

namespace {

// Reaps the compare programs of the process as they end.
ExternalCommandRunner& Reaper() {
    static ExternalCommandRunner reaper(nullptr);
    return reaper;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // Directories usually pass the X_OK test too, hence the check for a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "%1" and "%2" of a word replaced; any other "%" stays.
std::string ReplacePairPlaceholders(const std::string& word, const std::string& first, const std::string& second,
                                    bool& replaced) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // One pass over the word, so a "%2" inside the first file's path is not replaced in turn.
        // "%12" gives the first path followed by "2".
        if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == '1' || word[i + 1] == '2')) {
            out += word[i + 1] == '1' ? first : second;
            replaced = true;
            ++i;
        } else {
            out += word[i];
        }
    }
    return out;
}

} // namespace

CompareProgram::CompareProgram(std::string command, std::string configFolder, std::string executableFolder)
    : words_(SplitCommandWords(command)), configFolder_(std::move(configFolder)),
      executableFolder_(std::move(executableFolder)) {}

CompareProgram CompareProgram::FromSettings() {
    const std::string ini = ProgramFilePath("config.ini");
    CompareProgram program(GetPrivateProfileString(kCompareSection, kCompareCommandKey, "", ini), GetProgramFolder(),
                           GetExecutableFolder());
    const int timeout = GetPrivateProfileInt(kCompareSection, kCompareTimeoutKey, kDefaultDiffTimeoutMs, ini);
    program.diffTimeoutMs_ = timeout > 0 ? timeout : kDefaultDiffTimeoutMs;
    return program;
}

std::string CompareProgram::ProgramPath() const {
    const std::string name = Name();
    if (name.empty())
        return {};
    // A name with a slash is never looked up in the folders; a relative one depends on the current
    // directory.
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    for (const std::string& folder : {configFolder_, executableFolder_}) {
        // An empty folder would turn the name "tool" into "/tool", a file in the root directory.
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + name;
        if (IsExecutableFile(path))
            return path;
    }
    return {};
}

std::vector<std::string> CompareProgram::Argv(const std::string& first, const std::string& second) const {
    std::vector<std::string> argv;
    const std::string path = ProgramPath();
    if (path.empty())
        return argv;
    argv.push_back(path);
    bool replaced = false;
    for (size_t i = 1; i < words_.size(); ++i)
        argv.push_back(ReplacePairPlaceholders(words_[i], first, second, replaced));
    // One placeholder in any word is enough to leave out both appended paths: "tool -a %1" gets
    // the first file only, "tool -a" gets both at the end.
    if (!replaced) {
        argv.push_back(first);
        argv.push_back(second);
    }
    return argv;
}

bool CompareProgram::Start(const std::string& first, const std::string& second, int* error) const {
    const std::vector<std::string> argv = Argv(first, second);
    if (argv.empty()) {
        // Also the answer when no command is set, as the path is then empty.
        if (error)
            *error = ENOENT;
        return false;
    }
    const pid_t pid = ExternalCommandRunner::Start(argv, -1, error);
    if (pid < 0)
        return false;
    // Without a wait by the parent, the ended process would stay a zombie.
    Reaper().Adopt(pid);
    return true;
}
