/*
 * Finds and reads the command file, keeps the resulting list, and turns one command line into an
 * argument vector. Loading looks for the file in two folders, parses it section by section and
 * stores the result in a single static list that the menu code reads. Building an argument vector
 * is separate from that list: the line is cut into words, then each word has its placeholders
 * filled in from the log path and the executable's folder. Nothing here starts a process or takes
 * a lock.
 */
#include "ExternalCommand.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "ProgramFolder.h"

namespace {

constexpr size_t kMaxFileBytes = 1 << 20;
// The section reader's buffer: lines past it are not read.
constexpr size_t kMaxSectionBytes = 16000;

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Cuts by count and does not look for a dot: "trace.log" gives "trace", but "a.json" gives "a.". A
// name of four characters or fewer gives an empty string.
std::string WithoutExtension(const std::string& name) {
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

} // namespace

std::string ExternalCommandFailureText(const std::string& commandLine) {
    return "Failed to execute: " + commandLine + "\n" + "Please check executable module name or check its path.\n\n" +
           "If you just use the executable module name directly, please make sure its file path could be found in "
           "windows environment PATH.";
}

std::string FindExternalCommandFile(const std::string& configFolder, const std::string& executableFolder) {
    // The configuration folder comes first, so its file wins when both folders have one. An empty
    // folder is skipped, because the joined path would otherwise point into the root folder.
    for (const std::string& folder : {configFolder, executableFolder}) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + kExternalCommandFileName;
        if (IsFile(path))
            return path;
    }
    return {};
}

std::vector<CExternalCommand> ReadExternalCommands(const std::string& path) {
    std::vector<CExternalCommand> commands;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return commands;
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The buffer starts at the full limit of 1 MiB; cutting it to the bytes really read removes
    // the zero filler. Text past the limit is not parsed.
    text.resize(static_cast<size_t>(in.gcount()));
    std::istringstream lines(text);
    size_t sectionBytes = 0;
    bool inSection = false;
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = Trim(raw);
        // The name ends at the first ']' and whatever follows on that line is ignored, so "[ Edit
        // ] x" opens the section "Edit". A repeated name opens another command; sections are not
        // merged.
        if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string::npos) {
            CExternalCommand command;
            command.name = Trim(line.substr(1, line.find(']') - 1));
            commands.push_back(std::move(command));
            sectionBytes = 0;
            inSection = true;
            continue;
        }
        if (!inSection || line.empty() || line.front() == ';')
            continue;
        // Counts the trimmed line plus one for its line end, and starts again at each section.
        // With 15990 bytes used, a line of 9 brings the sum to exactly 16000 and is kept. The sum
        // is not taken back for a dropped line, so once it is over the limit the rest of the
        // section is dropped too.
        sectionBytes += line.size() + 1;
        if (sectionBytes > kMaxSectionBytes)
            continue;
        CExternalCommand& command = commands.back();
        // Both vectors grow together in each branch, so index i means the same line in both;
        // callers depend on that. Blanks after a marker stay in the text, and SplitCommandWords
        // drops them later.
        if (line.front() == '+' || line.front() == '-') {
            command.commandLines.push_back(line.substr(1));
            command.waitFlags.push_back(line.front() == '+');
        } else {
            command.commandLines.push_back(line);
            command.waitFlags.push_back(true);
        }
    }
    return commands;
}

std::vector<CExternalCommand> LoadExternalCommands() {
    const std::string path = FindExternalCommandFile(GetProgramFolder(), GetExecutableFolder());
    return path.empty() ? std::vector<CExternalCommand>() : ReadExternalCommands(path);
}

namespace {
std::vector<CExternalCommand>& Table() {
    static std::vector<CExternalCommand> table;
    return table;
}
} // namespace

const std::vector<CExternalCommand>& ExternalCommandTable() {
    return Table();
}

void ReloadExternalCommandTable() {
    // Replaces the whole vector, so references to single commands taken from ExternalCommandTable
    // before this call are no longer valid.
    Table() = LoadExternalCommands();
}

void SetExternalCommandTable(std::vector<CExternalCommand> commands) {
    Table() = std::move(commands);
}

std::string ExternalCommandMenuText(const CExternalCommand& command) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // "(o)Open" shows as "Open", while "Open(o)" stays as it is.
    return command.name.rfind("(o)", 0) == 0 ? command.name.substr(3) : command.name;
}

std::string LogPathFolder(const std::string& logPath) {
    const size_t slash = logPath.rfind('/');
    // For a file directly in the root, "/a.log", the folder is empty. The placeholders add their
    // own "/" between folder and name, so "%f" still becomes "/a.log".
    return slash == std::string::npos || slash == 0 ? std::string() : logPath.substr(0, slash);
}

std::string LogPathFileName(const std::string& logPath) {
    const size_t slash = logPath.rfind('/');
    return slash == std::string::npos ? std::string() : logPath.substr(slash + 1);
}

// Quotes only switch grouping on and off and may sit inside a word: a "b c"d gives the two words a
// and b cd. A quote that is not closed takes the rest of the line, blanks included, into the last
// word.
std::vector<std::string> SplitCommandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even if no character follows, so "" yields an empty argument
            // instead of vanishing.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string ReplaceExternalPlaceholders(const std::string& word, const std::string& logPath,
                                        const std::string& executableFolder) {
    std::string out;
    // One pass from left to right: replaced text goes straight to the output and is not scanned
    // again, so a '%' inside the log path is left alone. Each branch moves on by the placeholder's
    // length including its '%'.
    for (size_t i = 0; i < word.size();) {
        if (word[i] != '%') {
            out += word[i++];
            continue;
        }
        const std::string rest = word.substr(i + 1);
        const std::string folder = LogPathFolder(logPath);
        const std::string name = LogPathFileName(logPath);
        if (rest.rfind("exep", 0) == 0) {
            std::string exe = executableFolder;
            // Trailing slashes are dropped so that "%exep/tool" gets a single one; the size check
            // keeps a folder that is just "/".
            while (exe.size() > 1 && exe.back() == '/')
                exe.pop_back();
            out += exe;
            i += 5;
        } else if (rest.rfind("pn", 0) == 0) {
            out += folder + "/" + WithoutExtension(name);
            i += 3;
        } else if (rest.rfind('f', 0) == 0) {
            out += folder + "/" + name;
            i += 2;
        } else if (rest.rfind('n', 0) == 0) {
            out += WithoutExtension(name);
            i += 2;
        } else if (rest.rfind('p', 0) == 0) {
            out += folder;
            i += 2;
        } else {
            out += '%';
            i += 1;
        }
    }
    return out;
}

std::vector<std::string> ExternalCommandArgv(const std::string& line, const std::string& logPath,
                                             const std::string& executableFolder) {
    std::vector<std::string> argv = SplitCommandWords(line);
    for (std::string& word : argv)
        word = ReplaceExternalPlaceholders(word, logPath, executableFolder);
    return argv;
}
