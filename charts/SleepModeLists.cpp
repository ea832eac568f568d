/*
 * Turns one SIM's recorded statistics into table text, asked for cell by cell. The list number
 * picks both the column set and the vector that holds the rows, so the switches have to agree on
 * it: CellText bounds a row with EntryCount and then indexes the same vector. Nothing is kept
 * between calls, so an answer reflects the record as passed in. The build time parser stands apart
 * and works on a path string alone.
 */
#include "SleepModeLists.h"

#include <cstdio>

#include "SimReportRecord.h"

// The position of a title is the column number CellText tests for, so moving a title here means
// moving its case there.
const std::vector<SleepModeColumn>& SleepModeLists::Columns(int list) {
    static const std::vector<SleepModeColumn> calibration{
        {"Time", 80}, {"Freq. Meas Result", 150}, {"32k Freq.", 120}};
    static const std::vector<SleepModeColumn> lock{
        {"Time", 80},         {"SM Lock Statue", 80}, {"SM Dis (Hex)", 90},       {"SM Dis Ext (Hex)", 90},
        {"Handle", 40},       {"Caller (Hex)", 90},   {"Caller (Function)", 110}, {"Caller (File)", 120}};
    static const std::vector<SleepModeColumn> wakeUp{{"Time", 80}, {"Async", 75}, {"EINT", 75}};
    static const std::vector<SleepModeColumn> none;
    switch (list) {
    case kCalibration:
        return calibration;
    case kLock:
        return lock;
    case kWakeUp:
        return wakeUp;
    default:
        return none;
    }
}

int64_t SleepModeLists::EntryCount(const SimReportRecord& sim, int list) {
    switch (list) {
    case kCalibration:
        return static_cast<int64_t>(sim.fmResults.size());
    case kLock:
        return static_cast<int64_t>(sim.sleepLocks.size());
    case kWakeUp:
        return static_cast<int64_t>(sim.wakeUps.size());
    default:
        return 0;
    }
}

std::string SleepModeLists::CellText(const SimReportRecord& sim, int list, int64_t row, int column) {
    // An unknown list counts 0 entries, so it ends here too, before the row is used as an index.
    if (row < 0 || row >= EntryCount(sim, list))
        return {};
    const size_t n = static_cast<size_t>(row);
    char buf[64];
    switch (list) {
    case kCalibration: {
        const FmResultEntry& e = sim.fmResults[n];
        if (column == 0)
            return std::to_string(e.time);
        if (column == 1)
            return std::to_string(e.fmResult);
        if (column == 2 && e.fmResult != 0) {
            // A result of 6500000 gives 212992 / 6.5 = 32768.000000; the test above keeps 0 from
            // becoming the divisor.
            std::snprintf(buf, sizeof buf, "%f", 212992.0 / e.fmResult * 1000000);
            return buf;
        }
        return {};
    }
    case kLock: {
        const SleepLockEntry& e = sim.sleepLocks[n];
        switch (column) {
        case 0:
            return std::to_string(e.time);
        case 1:
            return e.state == 0 ? "error" : e.state == 1 ? "lock" : e.state == 2 ? "unlock" : "";
        case 2:
            return e.sleepDisable;
        case 3:
            return e.sleepDisableExtended;
        case 4:
            return e.lockIndex;
        case 5:
            return e.api;
        case 6:
            return e.function;
        case 7:
            return e.fileAndLine;
        default:
            return {};
        }
    }
    case kWakeUp: {
        const WakeUpEntry& e = sim.wakeUps[n];
        if (column == 0)
            return std::to_string(e.time);
        if (column == 1)
            return std::to_string(e.firstCount);
        if (column == 2)
            return std::to_string(e.secondCount);
        return {};
    }
    default:
        return {};
    }
}

SleepModeLists::BuildTime SleepModeLists::BuildTimeOfPath(const std::string& path) {
    BuildTime t;
    if (path.size() <= 16)
        return t;
    // The path has at least 17 characters here, so the fixed offsets below all lie inside the
    // tail. The characters at 4, 7, 10 and 13 separate the pieces and are skipped whatever they
    // are.
    const std::string tail = path.substr(path.size() - 16);
    t.year = tail.substr(0, 4);
    t.month = tail.substr(5, 2);
    t.day = tail.substr(8, 2);
    t.hour = tail.substr(11, 2);
    t.minute = tail.substr(14, 2);
    t.resultText = "Please input DbgInfo DB path for " + path;
    return t;
}
