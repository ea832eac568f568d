/*
 * Translates between menu commands, live modes and mode numbers, and works out numbers in
 * automatically named files; nothing here keeps state. ModeChooserEvent and StoredModeCommandFor
 * share one numbering, so the event of a chooser, given to the latter, yields the command that
 * enters the same mode. A new mode therefore needs matching cases in both.
 */
#include "ModeCommands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "IniFile.h"

int ModeChooserEvent(int commandId) {
    switch (commandId) {
    case kCmdChooseOpenLog:
        return 0;
    case kCmdChooseLogging:
        return 1;
    case kCmdChooseHalvexUt:
        return 2;
    case kCmdChooseUnitTest:
        return 3;
    case kCmdChooseL1Validation:
        return 4;
    case kCmdChooseSplitSystem:
        return 5;
    case kCmdChooseReplay:
        return 10;
    case kCmdChooseDnt:
        return 14;
    default:
        // Not 0, which is already the event of kCmdChooseOpenLog.
        return -1;
    }
}

int RepostModeCommandFor(LiveMode mode) {
    switch (mode) {
    case LiveMode::Logging:
        return kCmdModeLogging;
    case LiveMode::HalvexUtLogging:
        return kCmdModeHalvexUt;
    case LiveMode::UnitTestOnTarget:
        return kCmdModeUnitTestOnTarget;
    case LiveMode::L1Validation:
        return kCmdModeL1Validation;
    case LiveMode::SplitSystem:
        return kCmdModeSplitSystem;
    case LiveMode::Dnt:
        return kCmdModeDnt;
    case LiveMode::None:
    case LiveMode::Replay:
        break;
    }
    return 0;
}

int StoredModeCommandFor(int storedMode) {
    switch (storedMode) {
    case 0:
        return kCmdOpen;
    case 1:
        return kCmdModeLogging;
    case 2:
        return kCmdModeHalvexUt;
    case 3:
        return kCmdModeUnitTestOnTarget;
    case 4:
        return kCmdModeL1Validation;
    case 5:
        return kCmdModeSplitSystem;
    case 10:
        return kCmdModeReplay;
    case 14:
        return kCmdModeDnt;
    default:
        return 0;
    }
}

int NextAutoSaveIndexFor(const std::string& base, const std::string& extension,
                         const std::function<bool(const std::string&)>& exists) {
    if (base.empty())
        return 0;
    const bool dump = EqualsNoCase(extension, "dmp");
    // Counting starts at 1 on each call, so gaps are filled: with "run_1.txt" and "run_3.txt"
    // present, the result is 2.
    for (int i = 1; i <= 9999; ++i) {
        if (exists(base + "_" + std::to_string(i) + "." + extension))
            continue;
        if (dump && exists(base + "_L1_" + std::to_string(i) + ".dmp"))
            continue;
        return i;
    }
    return -1;
}

int32_t DspLoggingIndexFor(const std::string& rawDumpFile, const std::string& autoSaveBase) {
    if (rawDumpFile.empty())
        return 1;
    // For base "run", "run_12.dmp" gives 12, while "run_L1_12.dmp" gives 1, because the part
    // before its last '_' is "run_L1".
    const size_t underscore = rawDumpFile.rfind('_');
    if (underscore == std::string::npos || rawDumpFile.compare(0, underscore, autoSaveBase) != 0 ||
        underscore != autoSaveBase.size())
        return 1;
    const size_t dot = rawDumpFile.rfind('.');
    // A dot before the underscore belongs to the base or a folder, so the digits then run to the
    // end; subtracting would wrap around.
    const std::string digits =
        rawDumpFile.substr(underscore + 1, dot == std::string::npos || dot < underscore ? std::string::npos
                                                                                           : dot - underscore - 1);
    // Text that doesn't start with a number gives 0.
    return static_cast<int32_t>(std::atoi(digits.c_str()));
}
