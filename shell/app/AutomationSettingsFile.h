#pragma once
// The automation settings file: a test bench starts the program with an .ini
// file that names the database, the ports, the connection kind, optionally a
// workspace, a mode and a list of dump files. Every key lives in the section
// "Lumbrix". ParseSettingFile reads it into the settings and returns the mode
// word ("UnitTestonTarget", "L1Validation", "DNT", "OpenDump", "" for
// logging) or an error text for the user; either way the settings stored
// before an error keep their new values.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RegData;

struct AutomationSettingsInput {
    std::string path; // the settings file
    // Opens a workspace into the same settings without applying it to a
    // document, reporting its errors to the user; false when it could not be
    // read. Without one, a named workspace counts as unreadable.
    std::function<bool(const std::string& path)> openWorkspace;
    // The platform port numbers that exist; unset: the port enumeration,
    // run once at the first port key.
    std::optional<std::vector<int>> existingPorts;
};

struct AutomationSettingsOutput {
    // A workspace was named and exists; set before it is opened.
    bool workspaceChosen = false;
    // Dump and PTD files for the batch reading, in queue order.
    std::vector<std::string> dumpFiles;
    // 1 "PS", 2 "L1", 0 anything else; unset when the key was not reached.
    std::optional<int> conversionType;
    // Items of the dump list that are neither a dump or PTD file nor a
    // folder that could be listed completely (nothing, or not all, of them
    // was queued).
    std::vector<std::string> unlistedDumpItems;
    // A note for the user that does not stop the start-up (the dump list
    // did not fit in memory); empty normally.
    std::string notice;
};

// autoConnect starts true at the caller; "false" in any case clears it.
std::string ParseSettingFile(const AutomationSettingsInput& input, RegData& settings, bool& autoConnect,
                             AutomationSettingsOutput& output);

// Appends the ".dmp" files (exact case) below folder, sub-folders included,
// to files with their full paths. Entries are taken in name order (byte
// order), each sub-folder where its name falls. Links to folders are not
// followed. False when some folder could not be listed; the search goes on
// with the others.
bool CollectDumpFiles(const std::string& folder, std::vector<std::string>& files);
