/*
 * Decides what the main frame's timers do, from plain values handed in by the caller. The one
 * piece of memory between calls is the caller's traffic flag, which CheckTraffic updates. The
 * working set is the only value fetched from the system, by reading the process's statm text and
 * scaling its resident pages to bytes.
 */
#include "MainFrameTimerLogic.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "EmControl.h"

int AutoClearPeriodMs(int index) {
    // Index 2 gives 600000 ms here and 20000 ms for the traffic check.
    return index > 0 ? index * kAutoClearStepMs : 0;
}

int TrafficCheckPeriodMs(int index) {
    return index > 0 ? index * kTrafficCheckStepMs : 0;
}

bool AutoClearChoiceRestartsTimers(LiveState state) {
    return state == LiveState::Connected || state == LiveState::Validating;
}

// Windows of 0, 5 and 0 records give KeepWatching, KeepWatching, StopAutoClear. The flag is only
// ever set here, so the caller clears it for a new connection.
TrafficVerdict CheckTraffic(int records, bool& trafficSeen) {
    if (records > 0) {
        trafficSeen = true;
        return TrafficVerdict::KeepWatching;
    }
    return trafficSeen ? TrafficVerdict::StopAutoClear : TrafficVerdict::KeepWatching;
}

bool MemoryWatchSplits(const MemoryWatchSample& sample) {
    // The limits are exclusive: exactly 1 GiB does not split.
    return sample.logFileTooLarge || sample.storeBytes > kMemoryWatchLimit ||
           sample.workingSetBytes > kMemoryWatchLimit;
}

bool ParseStatmResidentPages(std::string_view statm, int64_t& pages) {
    // "size resident shared text lib data dt", decimal page counts.
    size_t pos = 0;
    // The first field is parsed only to step over it; "500 120 30" gives 120.
    for (int field = 0; field < 2; ++field) {
        while (pos < statm.size() && statm[pos] == ' ')
            ++pos;
        const char* begin = statm.data() + pos;
        const char* end = statm.data() + statm.size();
        int64_t value = 0;
        const auto [next, error] = std::from_chars(begin, end, value);
        // A number must end at a space, a newline or the end of the text, so "12x" is refused.
        if (error != std::errc() || next == begin || value < 0 ||
            (next != end && *next != ' ' && *next != '\n'))
            return false;
        pos = static_cast<size_t>(next - statm.data());
        if (field == 1)
            pages = value;
    }
    return true;
}

int64_t ProcessWorkingSetBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    char text[256];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    int64_t pages = 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || !ParseStatmResidentPages(std::string_view(text, n), pages))
        return 0;
    return pages * pageSize;
}

int GprsTbfPageIndex(bool oldTbfFormat) {
    return oldTbfFormat ? 9 : 10;
}

bool EmDialogPageTakesTimer(int timerId, int activePage, int tbfPage) {
    // Without this test, -1 would differ from the TBF page and timer 122 would be taken with no
    // dialog open.
    if (activePage < 0)
        return false;
    if (timerId == kTbfRefreshTimerId)
        return activePage == tbfPage;
    return timerId == kEmRefreshTimerId && activePage != tbfPage;
}

// The engineering kinds with a refresh of their own: "3G/IRAT Status" every
// 200 ms, "Video Telephony (Config)" never (it shows what the target answers).
bool EmFrameTakesTimer(int timerId, int kind) {
    if (kind == EmControl::kVtConfigKind)
        return false;
    if (timerId == kTbfRefreshTimerId)
        return kind == EmControl::kIratKind;
    return timerId == kEmRefreshTimerId && kind != EmControl::kIratKind;
}
