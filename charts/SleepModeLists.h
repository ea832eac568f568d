#pragma once
// The sleep-mode window's three lists over one SIM's statistics: list 0 the
// 32 kHz calibration results, list 1 the sleep-mode locks with their
// callers, list 2 the wake-up counters. Their columns, the text of each
// cell, and the build time a debug-information database path carries.
#include <cstdint>
#include <string>
#include <vector>

struct SimReportRecord;

struct SleepModeColumn {
    const char* title;
    int width;
};

class SleepModeLists {
public:
    enum List { kCalibration = 0, kLock = 1, kWakeUp = 2 };
    static constexpr int kListCount = 3;

    static const std::vector<SleepModeColumn>& Columns(int list);
    // Entries of the list in the SIM's statistics.
    static int64_t EntryCount(const SimReportRecord& sim, int list);
    // The text of a cell ("" outside the list); a calibration result of 0
    // leaves the frequency empty.
    static std::string CellText(const SimReportRecord& sim, int list, int64_t row, int column);

    // The build time in the last 16 characters of a debug-information
    // database path ("yyyy?mm?dd?hh?mm"); all empty for a path of 16
    // characters or less.
    struct BuildTime {
        std::string year, month, day, hour, minute, resultText;
    };
    static BuildTime BuildTimeOfPath(const std::string& path);
};
