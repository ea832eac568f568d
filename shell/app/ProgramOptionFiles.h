#pragma once
// The two application options that live in files of the program folder as
// well: whether the updater Uplift checks for updates ("Uplift/Uplift.ini")
// and whether opened logs filter their layer-1 trace ("config.ini"). Each
// toggle rewrites its file; everything else in the file stays as it was.
#include <string>

// The updater's settings file and the program's configuration file in the
// program folder.
std::string UpliftSettingsPath();
std::string ProgramConfigPath();

// Rewrites every line of the updater's settings file that begins with
// "check_update" as "check_update = never" (disabled) or "check_update = 1";
// each line ends with a line feed. Returns "" when written, else the
// message for the user ("Failed to open Uplift.ini." when the file cannot be
// read, "Failed to open tmp Uplift.ini." when the new file cannot be written).
std::string RewriteUpdateCheckSetting(const std::string& path, bool disabled);

// Moves the section "[LUMBRIX_PARSE_L1]" of the configuration file to its
// end with "parse_L1=1" or "parse_L1=0": the old section (up to the next
// '[') is taken out, the new one appended. A missing file counts as empty.
// False when the file cannot be read or written.
bool RewriteParseL1Setting(const std::string& path, bool parseL1);
