/*
 * Finds and parses the text file that describes the external command menu. ReadExternalCommandFile
 * looks in the program folder, then in the executable's folder, and hands the text to
 * ParseExternalCommandFile, which turns each bracketed heading into a command and the lines below
 * it into its arguments.
 */
#include "ExternalCommandMenuFile.h"

#include <sys/stat.h>

#include "CommandBarText.h"
#include "ProgramFolder.h"

namespace {
std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

bool IsPlainFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty folder gives an empty path, so the search does not fall through to the root folder.
std::string Join(const std::string& folder, const char* name) {
    if (folder.empty())
        return {};
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
} // namespace

std::vector<ExternalMenuCommand> ParseExternalCommandFile(std::string_view text) {
    std::vector<ExternalMenuCommand> commands;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t lf = text.find('\n', pos);
        const size_t end = lf == std::string_view::npos ? text.size() : lf;
        const std::string line = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        // "[ Build ]" starts a command named "Build". Argument lines before the first heading are
        // dropped.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            commands.push_back({Trimmed(std::string_view(line).substr(1, line.size() - 2)), {}, {}});
        } else if (!line.empty() && line.front() != ';' && !commands.empty()) {
            ExternalMenuCommand& command = commands.back();
            // One leading mark is removed: "-x" becomes "x" switched off, "+-x" becomes "-x"
            // switched on, and a plain "x" is on. Both lists grow together, so an index fits both.
            const bool marked = line.front() == '+' || line.front() == '-';
            command.arguments.push_back(marked ? Trimmed(std::string_view(line).substr(1)) : line);
            command.argumentOn.push_back(line.front() != '-');
        }
        if (lf == std::string_view::npos)
            break;
    }
    return commands;
}

std::string FindExternalCommandFile(const std::string& configFolder, const std::string& exeFolder) {
    for (const std::string& folder : {configFolder, exeFolder}) {
        const std::string path = Join(folder, kExternalCommandFileName);
        if (!path.empty() && IsPlainFile(path))
            return path;
    }
    return {};
}

// No value means no readable file; a file without headings gives an empty list.
std::optional<std::vector<ExternalMenuCommand>> ReadExternalCommandFile() {
    const std::string path = FindExternalCommandFile(GetProgramFolder(), GetExecutableFolder());
    std::string text;
    if (path.empty() || !ReadCommandFile(path, text, 1u << 20))
        return std::nullopt;
    return ParseExternalCommandFile(text);
}

// "(o)Open" becomes "Open"; the mark counts only at the start.
std::string ExternalCommandMenuText(const std::string& name) {
    return name.rfind("(o)", 0) == 0 ? name.substr(3) : name;
}
