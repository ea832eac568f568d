#pragma once
// External commands: outside programs the user lists in
// "Lumbrix_ExternalCommand.ini" and starts from the "E&xternal" menu with
// the current log's path in their command lines.
//
// Each section of the file is one command (its name the menu text, without
// a leading "(o)"); each non-empty line of the section is one command line,
// run one after another: "+" marks a line to wait for, "-" one not to wait
// for, no marker means wait. A line is split into words first (blanks
// separate, double quotes group and are removed), the placeholders are
// replaced inside their word, and the words are the program's argument
// vector: no shell sees the line, so a log path with blanks, quotes or ";"
// stays one argument. A bare program name is looked up through PATH.
#include <string>
#include <vector>

class CExternalCommand {
public:
    virtual ~CExternalCommand() = default;
    std::string name;                      // the section name, trimmed
    std::vector<std::string> commandLines; // without their markers
    std::vector<bool> waitFlags;           // per line: wait for its end
};

// Menu item ids of the commands: 51400 + index.
constexpr unsigned kFirstExternalCommandId = 51400;
constexpr unsigned kLastExternalCommandId = 51499;
constexpr const char* kExternalCommandFileName = "Lumbrix_ExternalCommand.ini";
constexpr const char* kNoSuchExternalCommandText = "No such external command.";
// The failure text of a command line that could not be started.
std::string ExternalCommandFailureText(const std::string& commandLine);

// The file in the configuration folder, else beside the executable (never
// the working folder); "" when neither has it.
std::string FindExternalCommandFile(const std::string& configFolder, const std::string& executableFolder);
// The commands of a file in file order (none for a missing file).
std::vector<CExternalCommand> ReadExternalCommands(const std::string& path);
// The program's commands: FindExternalCommandFile with the program's folders.
std::vector<CExternalCommand> LoadExternalCommands();
// The application's list of commands (UI thread): emptied and read again by
// ReloadExternalCommandTable when the menus are built; command i has the
// menu item id 51400 + i.
const std::vector<CExternalCommand>& ExternalCommandTable();
void ReloadExternalCommandTable();
// Sets the list directly (tests, or a caller that read the file itself).
void SetExternalCommandTable(std::vector<CExternalCommand> commands);
// The menu text of a command (its name without a leading "(o)").
std::string ExternalCommandMenuText(const CExternalCommand& command);

// The log path split at its last '/': the folder ("" when there is no
// slash or it is the first character) and the file name after it.
std::string LogPathFolder(const std::string& logPath);
std::string LogPathFileName(const std::string& logPath);

// Words of a command line: blanks (space, tab) separate; double quotes
// group and are removed.
std::vector<std::string> SplitCommandWords(const std::string& line);
// A word with its placeholders replaced: "%exep" the executable's folder,
// "%pn" folder/name without its last four characters, "%f" folder/name, "%n"
// name without its last four characters, "%p" the folder; any other "%"
// stays as written.
std::string ReplaceExternalPlaceholders(const std::string& word, const std::string& logPath,
                                        const std::string& executableFolder);
// The argument vector of a command line.
std::vector<std::string> ExternalCommandArgv(const std::string& line, const std::string& logPath,
                                             const std::string& executableFolder);
