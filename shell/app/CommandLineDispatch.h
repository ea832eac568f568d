#pragma once
// What the program does with its command line at start-up, as a list of
// actions that the application object then runs in order.
//
// The command line holds one optional file argument and options. An option
// begins with '-'; unlike the framework this was modelled on, '/' does not
// start an option here, since every absolute path begins with it. The first
// argument that is not an option is the file argument; the window class that
// follows "-reg" is such an argument too when no other comes first.
#include <string>
#include <vector>

struct StartAction {
    enum class Kind {
        OpenLog,           // the ".lmg" argument: remembered, then the log-open command
        OpenWorkspace,     // the ".csw" argument: opened, kept for the first mode choice
        RunAutomationFile, // the ".ini" argument: parsed, its mode word runs
        HalvexUtLogging,   // the "_pc" rule: database path, then the Halvex UT logging command
        RegisterWindow,    // "-reg" class: the main window is registered with that window
    };
    Kind kind;
    std::string argument;
    bool operator==(const StartAction&) const = default;
};

// The first non-option argument of argv (argv[0] is the program), "" when none.
std::string FileArgument(const std::vector<std::string>& argv);

// Every action, in the order the start-up runs them: the file argument by its
// last four characters (case-sensitive ".lmg", ".csw", ".ini"), then the
// "_pc"/"_PC" rule on the same argument, then one RegisterWindow per "-reg"
// with its following argument. Without a file argument nothing happens (the
// "-reg" scan needs one, which the class after "-reg" always supplies).
std::vector<StartAction> DispatchCommandLine(const std::vector<std::string>& argv);

// A name without an extension that holds "_pc" or "_PC" names a simulator
// database (its fourth-last character is not '.').
bool NamesSimulatorDatabase(const std::string& path);
// What a file dropped on the main window does: a ".lmg" log is opened, a
// ".csw" workspace is opened, and, independently, a simulator database name
// becomes the database path and starts Halvex UT logging.
std::vector<StartAction> DroppedFileActions(const std::string& path);
// The last four characters of path, compared exactly.
bool HasExactExtension(const std::string& path, const char* extension);

// What an automation file's mode word starts.
struct AutomationStart {
    std::vector<int> commands;  // mode commands to run, in order
    bool runDumpBatch = false;  // batch reading of the queued dump files
    bool connect = false;       // the connect command after the mode command
    std::string errorText;      // a mode word the program does not know: shown, no mode starts
};
// modeWord: as the parser returned it; autoConnect: still true after parsing;
// hasDatabasePath: the settings name a database.
AutomationStart AutomationStartFor(const std::string& modeWord, bool autoConnect, bool hasDatabasePath);

// The window classes tried for "-reg": the class as given and, when it does
// not already end in "ClassName", the class with "ClassName" appended.
std::vector<std::string> RegisterClassCandidates(const std::string& windowClass);
