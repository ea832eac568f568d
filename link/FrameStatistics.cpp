/*
 * Keeps a statistics period and formats its report. Reset opens a period and zeroes the counts,
 * and WriteReport closes it and prints. Both work under lock_, so when several threads end
 * together only the first writes. The derived class supplies the zeroing and the report lines
 * through ZeroLocked and WriteLinesLocked, which must not take the lock themselves.
 */
#include "FrameStatistics.h"

#include <cinttypes>
#include <cstdio>

StatisticsLog* FrameStatistics::ProcessLog() {
    static DiagnosticStatisticsLog log(EngineConfig::Global().Log());
    return &log;
}

bool FrameStatistics::IsEnabled() const {
    StatisticsLog* log = Log();
    return log && log->HasStream(category_);
}

bool FrameStatistics::IsPeriodOpen() const {
    ALockGuard guard(lock_);
    return periodOpen_;
}

void FrameStatistics::Reset() {
    ALockGuard guard(lock_);
    if (periodOpen_)
        return;
    periodOpen_ = true;
    ZeroLocked();
}

void FrameStatistics::WriteReport() {
    ALockGuard guard(lock_);
    if (!periodOpen_)
        return;
    // The period closes before the log is looked at: without a stream the report is dropped, yet
    // the next Reset still starts afresh.
    periodOpen_ = false;
    StatisticsLog* log = Log();
    if (!log || !log->HasStream(category_))
        return;
    log->WriteTimeStamp(category_);
    WriteLinesLocked(log, log->ShowAverages());
    log->Flush(category_);
}

void FrameStatistics::WriteLine(StatisticsLog* log, const char* text) const {
    log->WriteText(category_, text);
}

void FrameStatistics::WriteItemLine(StatisticsLog* log, bool showAverages, const char* prefix,
                                    const char* name, const StatisticsItem& item) const {
    char suffix[64] = "";
    if (showAverages) {
        // Average as unsigned integer division (a stored item has a count).
        const uint64_t count = static_cast<uint64_t>(item.count);
        // The division truncates: 11 bytes over 3 items give 3.
        const uint64_t average = count ? static_cast<uint64_t>(item.bytes) / count : 0;
        std::snprintf(suffix, sizeof suffix, "\t%d\t%d\t%d",
                      static_cast<int32_t>(static_cast<uint32_t>(average)), item.minSize, item.maxSize);
    }
    char line[1024];
    std::snprintf(line, sizeof line, "%s%s:\t%" PRId64 "\t%" PRId64 "%s\n", prefix, name, item.count,
                  item.bytes, suffix);
    WriteLine(log, line);
}
