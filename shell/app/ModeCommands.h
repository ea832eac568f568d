#pragma once
// The mode commands and the small rules around them: which command restarts
// the current mode, which one the settings' remembered mode posts, the number
// of the next automatically named file, and the index told to the DSP logging
// program.
#include <cstdint>
#include <functional>
#include <string>

#include "LoggingState.h"
#include "MainCommandIds.h" // the menu commands (kCmdOpen, kCmdModeLogging, ...) and 57601

class RegData;
enum class ModeCommandCode : int32_t;

// The mode choosers and the event each runs (57601: kCmdChooseOpenLog).
constexpr int kCmdChooseLogging = 40009;
constexpr int kCmdChooseHalvexUt = 40010;
constexpr int kCmdChooseUnitTest = 40064;
constexpr int kCmdChooseL1Validation = 40011;
constexpr int kCmdChooseSplitSystem = 40095;
constexpr int kCmdChooseReplay = 40119;
constexpr int kCmdChooseDnt = 40327;

// The event a mode chooser command runs; -1 for any other id.
int ModeChooserEvent(int commandId);

// The command that starts the current live mode again (0: none, for no mode
// and replay).
int RepostModeCommandFor(LiveMode mode);
// The command of the remembered mode-command code (0: none).
int StoredModeCommandFor(int storedMode);

// The number for the next automatic name "<base>_<n>.<extension>": 0 when
// the base is empty (nothing is looked at), the first n of 1..9999 whose file
// does not exist (for "dmp", in any case, "<base>_L1_<n>.dmp" must be free
// too), -1 when all are taken.
int NextAutoSaveIndexFor(const std::string& base, const std::string& extension,
                         const std::function<bool(const std::string&)>& exists);

// The index told to the DSP logging program for the current raw dump file:
// 1 when the name is empty or the part before its last '_' is not the base,
// else the decimal number between the last '_' and the last '.'.
int32_t DspLoggingIndexFor(const std::string& rawDumpFile, const std::string& autoSaveBase);
