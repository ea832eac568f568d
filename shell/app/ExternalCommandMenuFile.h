#pragma once
// The user's outside commands for the "E&xternal" menu, as the run-time menu
// builder reads them from "Lumbrix_ExternalCommand.ini": one section per
// command, its name the section name; each non-empty line an argument, "+"
// or "-" in front switching it on or off (on without a mark).
//
// The file names programs to run, so it is looked up only in the program's
// config folder and then beside the executable, never in the working folder
// or through a search path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// kExternalCommandFileName and the document's own table of the commands.
#include "ExternalCommand.h"

struct ExternalMenuCommand {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<bool> argumentOn;
};


// The commands of the file's text, in section order.
std::vector<ExternalMenuCommand> ParseExternalCommandFile(std::string_view text);
// The path of the file: configFolder first, then exeFolder; "" when in
// neither.
std::string FindExternalCommandFile(const std::string& configFolder, const std::string& exeFolder);
// Reads the file from the program's folders; nullopt when there is none.
std::optional<std::vector<ExternalMenuCommand>> ReadExternalCommandFile();
// The menu text of a command: its name without a leading "(o)".
std::string ExternalCommandMenuText(const std::string& name);
