#pragma once
// What the L1 and the PS frame statistics share: the statistics period, the
// diagnostic log they report to and the lock that guards their tables.
//
// Several frame-splitter threads count into one process-wide object and a
// splitter that ends its run writes the report, so every table is taken under
// the object's lock; the plain totals are atomic counters that cost nothing
// more than an add while the statistics category is off.
#include <atomic>

#include "ACriticalSection.h"
#include "StatisticsLog.h"

class FrameStatistics {
public:
    FrameStatistics(const FrameStatistics&) = delete;
    FrameStatistics& operator=(const FrameStatistics&) = delete;

    // The log the report goes to and whose category switches the per-item
    // tables on; null keeps only the totals.
    void SetLog(StatisticsLog* log) { log_.store(log, std::memory_order_release); }
    StatisticsLog* Log() const { return log_.load(std::memory_order_acquire); }
    // True while the statistics category has a stream.
    bool IsEnabled() const;
    bool IsPeriodOpen() const;

    // Opens a period and zeroes every total and table when none is open;
    // does nothing while one is open.
    void Reset();
    // Closes the open period and, when the category has a stream, writes a
    // time-stamp line and the report lines. Nothing when no period is open.
    void WriteReport();

protected:
    FrameStatistics(StatisticsLog* log, int category) : category_(category), log_(log) {}
    virtual ~FrameStatistics() = default;

    // The diagnostic log of EngineConfig::Global() as a statistics log.
    static StatisticsLog* ProcessLog();
    // Zeroes the totals and tables (the lock is held).
    virtual void ZeroLocked() = 0;
    // Writes the report lines (the lock is held).
    virtual void WriteLinesLocked(StatisticsLog* log, bool showAverages) = 0;
    void WriteLine(StatisticsLog* log, const char* text) const;
    // "<prefix><name>:\t<count>\t<bytes>" with average, smallest and
    // largest size when `showAverages` is set.
    void WriteItemLine(StatisticsLog* log, bool showAverages, const char* prefix, const char* name,
                       const StatisticsItem& item) const;

    // A copy of one table entry; false when absent.
    template <class Map, class Key> bool CopyItem(const Map& map, const Key& key, StatisticsItem& out) const {
        ALockGuard guard(lock_);
        auto it = map.find(key);
        if (it == map.end())
            return false;
        out = it->second;
        return true;
    }

    const int category_;
    mutable ACriticalSection lock_;

private:
    bool periodOpen_ = false;
    std::atomic<StatisticsLog*> log_{nullptr};
};
