/*
 * Pure functions that turn numbers and states into the main frame's pane widths, F5 command and
 * display texts. None of them keeps state or touches a window, so a result depends on the
 * arguments alone. Texts that carry a number go through the local printf-style helper, and the
 * rest are fixed strings.
 */
#include "MainFrameRules.h"

#include <cinttypes>
#include <cstdio>

#include "ModeCommands.h"

namespace {
// Entry 0 is a placeholder that StatusPaneWidths overwrites, because pane 0 is the one that
// follows the frame.
constexpr std::array<int, kStatusPaneCount> kFixedPaneWidths = {0, 100, 200, 70, 70, 150, 150, 350};

// The result is cut at 127 characters, so a longer text needs a larger buffer. The arguments reach
// snprintf unchecked and must match the format.
template <typename... Args> std::string Format(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}
} // namespace

int StatusPane0Width(int frameWidth) {
    // A frame of 1500 gives 300; one of 1250 would give 50 and is raised to 100.
    const int width = frameWidth - kStatusPane0Reserve;
    return width < kMinStatusPane0Width ? kMinStatusPane0Width : width;
}

std::array<int, kStatusPaneCount> StatusPaneWidths(int frameWidth) {
    auto widths = kFixedPaneWidths;
    widths[0] = StatusPane0Width(frameWidth);
    return widths;
}

int F5Command(LiveState state, bool hasDocument, bool loggingSuspended) {
    if (!hasDocument)
        return 0;
    switch (state) {
    case LiveState::ModeReady:
    case LiveState::Disconnected:
        return kCmdConnect;
    case LiveState::Connected:
    case LiveState::Validating:
        return loggingSuspended ? 0 : kCmdDisconnect;
    default:
        return 0;
    }
}

const char* PowerEventText(int event) {
    switch (event) {
    case kPowerQuerySuspend:
        return "Request for permission to suspend.\n";
    case kPowerQuerySuspendFailed:
        return "Suspension request denied.\n";
    case kPowerSuspend:
        return "System is suspending operation.\n";
    case kPowerResumeCritical:
        return "Operation resuming after critical suspension. \n";
    case kPowerResumeSuspend:
        return "Operation resuming after suspension. \n";
    case kPowerBatteryLow:
        return "Battery power is low\n";
    case kPowerStatusChange:
        return "Power status has changed.\n";
    case kPowerOemEvent:
        return "OEM-defined event occurred.\n";
    case kPowerResumeAutomatic:
        return "Operation resuming automatically after event.\n";
    default:
        return "unkonwn Power State\n";
    }
}

bool SuspendingAfterPowerEvent(int event, bool suspending) {
    if (event == kPowerSuspend)
        return true;
    if (event == kPowerResumeSuspend)
        return false;
    // Other events, the critical and automatic resumes included, keep the flag as it was.
    return suspending;
}

std::string ThroughputPaneText(int kbps, bool psActive, bool l1Active, bool marksTurn) {
    // Zero throughput shows "000000KBps" even on the marks' turn.
    if (kbps != 0 && marksTurn)
        return std::string(psActive ? "PS(O)" : "PS(X)") + (l1Active ? " L1(O)" : " L1(X)");
    return Format("%06dKBps", kbps);
}

std::string ThroughputInfoText(int kbps) { return Format("Throughput: %06dKBps", kbps); }

std::string GpsStatusText(bool ok) { return Format("GPS:%s", ok ? "OK" : "Invalid"); }

std::string ByteTotalsText(int64_t l1Bytes, int64_t psBytes) {
    return Format("L1 bytes: %" PRId64 ", PS bytes: %" PRId64, l1Bytes, psBytes);
}

std::string ParseProgressText(int megabytes) {
    // Only -1 clears the pane; 0 still reads "Parsed : 0 MB".
    return megabytes == -1 ? std::string() : Format("Parsed : %d MB", megabytes);
}

std::string TargetFileProgressText(bool hasDocument, bool reading, int remaining) {
    if (!hasDocument)
        return "Idle...";
    return Format(reading ? "Downloading.Remain %d" : "Idle.Remain %d", remaining);
}
