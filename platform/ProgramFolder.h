#pragma once
// Where the program keeps its files. Everything the tools put "beside the
// program" (config.ini, Lumbrix.ini, workspaces, temporary and statistics
// files) lives in one writable folder, $XDG_CONFIG_HOME/Korvane/Lumbrix,
// created on first use and seeded from the defaults installed beside the
// executable. The registry profile is the file "profile.ini" in that folder.
#include <string>

// Folder of the running executable.
std::string GetExecutableFolder();
// The writable program folder (created, and seeded from the defaults, on first use).
std::string GetProgramFolder();
// Points the program folder elsewhere (tests, portable installs).
void SetProgramFolder(const std::string& folder);
// Forgets the cached folder so the next call reads the environment again.
void ResetProgramFolder();
// A file of the program folder; '\\' in the name becomes '/'.
std::string ProgramFilePath(const std::string& name);
// Folder of the installed defaults ("" when none is found).
std::string GetDefaultsFolder();
// A file looked up in the program folder, then beside the executable, then in
// the installed defaults; never through PATH or the working directory. "" when absent.
std::string FindProgramFile(const std::string& name);

// Copies a file or folder of the defaults beside the executable (else of the
// installed defaults) into the program folder where it is missing there;
// files already present stay. True when the name exists in the program
// folder afterwards.
bool SeedProgramFile(const std::string& name);

// Per-user runtime folder for local sockets and shared objects of this user
// ($XDG_RUNTIME_DIR/lumbrix, else /tmp/lumbrix-<uid>), mode 0700.
std::string GetRuntimeFolder();

// The registry profile "Software\\Korvane\\Lumbrix": sections are sub-keys.
std::string ProfilePath();
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def);
int GetProfileInt(const std::string& section, const std::string& key, int def);
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
bool WriteProfileInt(const std::string& section, const std::string& key, int value);
