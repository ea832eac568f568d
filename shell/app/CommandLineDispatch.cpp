/*
 * Decides from plain strings what start-up, a dropped file and an automation mode word should
 * trigger, and returns the answer as data without running anything. Command-line and drop handling
 * share the extension and simulator-database tests, but only the command line accepts .ini files
 * and -reg. The database test runs apart from the extension chain; a path ending in one of the
 * three extensions cannot pass it, because its fourth-last character is a dot.
 */
#include "CommandLineDispatch.h"

#include "CaptureFiles.h"

#include <cstring>

#include "ModeCommands.h"

namespace {
bool IsOption(const std::string& arg) {
    return !arg.empty() && arg[0] == '-';
}
bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}
} // namespace

bool HasExactExtension(const std::string& path, const char* extension) {
    // An extension that is not four characters long, dot included, gives false whatever the path.
    return std::strlen(extension) == 4 && EndsWith(path, extension);
}

std::string FileArgument(const std::vector<std::string>& argv) {
    for (size_t i = 1; i < argv.size(); ++i) {
        if (!IsOption(argv[i]))
            return argv[i];
    }
    return {};
}

bool NamesSimulatorDatabase(const std::string& path) {
    // A path under four characters has no fourth-last character and counts as having no extension.
    // The search below covers the whole path, directories included.
    const bool dotFourthLast = path.size() >= 4 && path[path.size() - 4] == '.';
    return !path.empty() && !dotFourthLast &&
           (path.find("_pc") != std::string::npos || path.find("_PC") != std::string::npos);
}

std::vector<StartAction> DroppedFileActions(const std::string& path) {
    std::vector<StartAction> actions;
    if (HasExactExtension(path, ".lmg") || IsCaptureFilePath(path))
        actions.push_back({StartAction::Kind::OpenLog, path});
    else if (HasExactExtension(path, ".csw"))
        actions.push_back({StartAction::Kind::OpenWorkspace, path});
    if (NamesSimulatorDatabase(path))
        actions.push_back({StartAction::Kind::HalvexUtLogging, path});
    return actions;
}

std::vector<StartAction> DispatchCommandLine(const std::vector<std::string>& argv) {
    std::vector<StartAction> actions;
    const std::string file = FileArgument(argv);
    if (file.empty())
        return actions;
    // A capture file left by a run that ended without closing it opens as
    // the log it is.
    if (HasExactExtension(file, ".lmg") || IsCaptureFilePath(file))
        actions.push_back({StartAction::Kind::OpenLog, file});
    else if (HasExactExtension(file, ".csw"))
        actions.push_back({StartAction::Kind::OpenWorkspace, file});
    else if (HasExactExtension(file, ".ini"))
        actions.push_back({StartAction::Kind::RunAutomationFile, file});

    if (NamesSimulatorDatabase(file))
        actions.push_back({StartAction::Kind::HalvexUtLogging, file});

    for (size_t i = 1; i < argv.size(); ++i) {
        // A -reg at the very end has no class and is ignored. The word after -reg is taken even if
        // it begins with a dash: in "-reg -reg X" the second -reg is the class.
        if (argv[i] == "-reg" && i + 1 < argv.size()) {
            actions.push_back({StartAction::Kind::RegisterWindow, argv[i + 1]});
            ++i; // the scan goes on after the class
        }
    }
    return actions;
}

AutomationStart AutomationStartFor(const std::string& modeWord, bool autoConnect, bool hasDatabasePath) {
    AutomationStart start;
    if (modeWord == "OpenDump") {
        // Without a database path the dump batch is still requested, just with no mode command
        // before it.
        if (hasDatabasePath)
            start.commands.push_back(kCmdModeLogging);
        start.runDumpBatch = true;
        return start; // never connects
    }
    int command = 0;
    if (modeWord == "UnitTestonTarget")
        command = kCmdModeUnitTestOnTarget;
    else if (modeWord == "L1Validation")
        command = kCmdModeL1Validation;
    else if (modeWord == "DNT")
        command = kCmdModeDnt;
    else if (modeWord.empty())
        command = kCmdModeLogging;
    else {
        // Returned with no commands and connect still false, so autoConnect has no effect for an
        // unknown word.
        start.errorText = modeWord;
        return start;
    }
    start.commands.push_back(command);
    start.connect = autoConnect;
    return start;
}

std::vector<std::string> RegisterClassCandidates(const std::string& windowClass) {
    // The class as typed comes first: Foo gives Foo, then FooClassName.
    std::vector<std::string> classes{windowClass};
    if (!EndsWith(windowClass, "ClassName"))
        classes.push_back(windowClass + "ClassName");
    return classes;
}
