#pragma once
// The small rules of the main frame that need no window: the status-pane
// widths, what F5 does in each connection state, the texts of the power
// events and of the status panes.
#include <array>
#include <cstdint>
#include <string>

#include "LoggingState.h"

// ------------------------------------------------------------ status bar
constexpr int kStatusPaneCount = 8;
// Panes 1..7 have fixed widths; pane 0 takes the frame's width less this
// much, but never less than kMinStatusPane0Width.
constexpr int kStatusPane0Reserve = 1200;
constexpr int kMinStatusPane0Width = 100;

// The width in pixels of every pane for a frame (client) width.
std::array<int, kStatusPaneCount> StatusPaneWidths(int frameWidth);
int StatusPane0Width(int frameWidth);

// ------------------------------------------------------------------ F5
// The command F5 sends (kCmdConnect, kCmdDisconnect), or 0 when it does
// nothing: only with a current document; connect when mode-ready or
// disconnected, disconnect when connected or validating and logging is not
// suspended.
int F5Command(LiveState state, bool hasDocument, bool loggingSuspended);

// ---------------------------------------------------------- power events
// Power-management events, numbered as the system that first reported them.
enum PowerEvent : int {
    kPowerQuerySuspend = 0,
    kPowerQuerySuspendFailed = 2,
    kPowerSuspend = 4,
    kPowerResumeCritical = 6,
    kPowerResumeSuspend = 7,
    kPowerBatteryLow = 9,
    kPowerStatusChange = 10,
    kPowerOemEvent = 11,
    kPowerResumeAutomatic = 18,
};
// The debugger line written for an event (line end included).
const char* PowerEventText(int event);
// How an event changes the suspending flag.
bool SuspendingAfterPowerEvent(int event, bool suspending);

// ------------------------------------------------------- status texts
// Pane 4. With a non-zero throughput on the turn of the activity marks:
// "PS(X) L1(X)" with an O for each stream that carried data; otherwise
// "%06dKBps".
std::string ThroughputPaneText(int kbps, bool psActive, bool l1Active, bool marksTurn);
// The information line written for every throughput display while the
// option asks for it.
std::string ThroughputInfoText(int kbps);
// Pane 3: "GPS:OK" or "GPS:Invalid".
std::string GpsStatusText(bool ok);
// Pane 7.
std::string ByteTotalsText(int64_t l1Bytes, int64_t psBytes);
// Pane 7 while a dump file is parsed; -1 gives the empty text.
std::string ParseProgressText(int megabytes);
// Pane 6: the target files still to read.
std::string TargetFileProgressText(bool hasDocument, bool reading, int remaining);
