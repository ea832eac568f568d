#pragma once
// The decisions of the main frame's timers that need no window: the
// auto-clear periods and its traffic check, the memory watch and the
// process's working set, which engineering-mode windows take which refresh
// timer.
#include <cstdint>
#include <string_view>

#include "LoggingState.h"

// ------------------------------------------------------------ auto clear
// Per step of the "Auto Clear" index (index 1 is "Every 5 minutes").
constexpr int kAutoClearStepMs = 300000;
constexpr int kTrafficCheckStepMs = 10000;
// The periods of the clearing timer and of its traffic check for an index;
// 0 (no timer) for index 0 ("Disabled") and below.
int AutoClearPeriodMs(int index);
int TrafficCheckPeriodMs(int index);
// A new "Auto Clear" choice restarts the timers only while connected or
// validating; otherwise it waits for the next start.
bool AutoClearChoiceRestartsTimers(LiveState state);

// One traffic-check window ended with `records` trace records received.
// Records set trafficSeen; a quiet window after traffic stops the automatic
// clearing for the rest of the connection. Quiet windows before any traffic
// change nothing.
enum class TrafficVerdict { KeepWatching, StopAutoClear };
TrafficVerdict CheckTraffic(int records, bool& trafficSeen);

// ---------------------------------------------------------- memory watch
// Store memory or working set above this splits the log (1 GiB).
constexpr int64_t kMemoryWatchLimit = 0x40000000;
struct MemoryWatchSample {
    bool logFileTooLarge = false; // the document's own size rule
    int64_t storeBytes = 0;       // held by the document's record stores
    int64_t workingSetBytes = 0;  // resident memory of the process
};
bool MemoryWatchSplits(const MemoryWatchSample& sample);

// The resident pages of a /proc/<pid>/statm text (its second field); false
// for a text that does not hold one.
bool ParseStatmResidentPages(std::string_view statm, int64_t& pages);
// The working set of this process in bytes (resident pages x page size); 0
// when it cannot be read.
int64_t ProcessWorkingSetBytes();

// ------------------------------------------------ engineering-mode refresh
// The refresh timers of the engineering-mode windows and dialog.
constexpr int kEmRefreshTimerId = 122;  // 500 ms
constexpr int kTbfRefreshTimerId = 278; // 200 ms
// The sheet page of GPRS TBF status: 9 for the old report format, else 10.
int GprsTbfPageIndex(bool oldTbfFormat);
// Whether the engineering dialog's active page (-1: no dialog) takes the
// timer: 278 only the TBF page, 122 every other page.
bool EmDialogPageTakesTimer(int timerId, int activePage, int tbfPage);
// Whether a visible engineering frame of a kind (1 to 16; 0 for a graph
// frame) takes the timer: 278 only "3G/IRAT Status", 122 every other frame
// but "Video Telephony (Config)", which takes neither.
bool EmFrameTakesTimer(int timerId, int kind);
