#pragma once
// The mode commands and the small rules around them: which command restarts
// the current mode, which one the settings' remembered mode posts, the number
// of the next automatically named file, and the index told to the DSP logging
// program.
#include <cstdint>
#include <functional>
#include <string>

#include "LoggingState.h"

class RegData;
enum class ModeCommandCode : int32_t;

// Command ids the application's mode handling posts or runs.
constexpr int kCmdOpen = 40008;
constexpr int kCmdModeLogging = 40012;
constexpr int kCmdModeHalvexUt = 40013;
constexpr int kCmdModeL1Validation = 40014;
constexpr int kCmdModeUnitTestOnTarget = 40065;
constexpr int kCmdModeSplitSystem = 40097;
constexpr int kCmdModeReplay = 40420;
constexpr int kCmdModeDnt = 40421;
constexpr int kCmdResumeLogging = 40054;
constexpr int kCmdStopValidation = 32793;
constexpr int kCmdConnect = 32775;
constexpr int kCmdDisconnect = 32776;
constexpr int kCmdFileClose = 57602;
// The mode choosers and the event each runs.
constexpr int kCmdChooseOpenLog = 57601;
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
