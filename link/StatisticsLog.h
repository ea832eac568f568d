#pragma once
// Where the frame statistics reports go: the small interface the statistics
// objects write through (categories CT_L1_STATISTICS and CT_PS_STATISTICS of
// the diagnostic log). DiagnosticStatisticsLog passes it on to the engine's
// DiagnosticLog; a test may supply its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "EngineConfig.h"

class StatisticsLog {
public:
    virtual ~StatisticsLog() = default;
    // True when the category writes to an open stream.
    virtual bool HasStream(int category) const = 0;
    // Writes the text unchanged to the category's stream.
    virtual void WriteText(int category, std::string_view text) = 0;
    // Writes "---- " and the current local time as ctime gives it (with its
    // newline) to the category's stream.
    virtual void WriteTimeStamp(int category) = 0;
    virtual void Flush(int category) = 0;
    // True when report lines carry average, smallest and largest sizes.
    virtual bool ShowAverages() const = 0;
};

// The engine's diagnostic log as a statistics log.
class DiagnosticStatisticsLog : public StatisticsLog {
public:
    explicit DiagnosticStatisticsLog(DiagnosticLog& log) : log_(log) {}
    bool HasStream(int category) const override { return log_.HasStream(category); }
    void WriteText(int category, std::string_view text) override { log_.WriteText(category, text); }
    void WriteTimeStamp(int category) override { log_.WriteTimeStamp(category); }
    void Flush(int) override {} // every text is flushed as it is written
    bool ShowAverages() const override { return log_.ShowAverages() != 0; }

private:
    DiagnosticLog& log_;
};

// One row of a statistics table: how often an item was seen, its bytes, and
// the smallest and largest size.
struct StatisticsItem {
    int64_t count = 0;
    int64_t bytes = 0;
    int32_t minSize = 0;
    int32_t maxSize = 0;
    std::string name; // display name (message tables only)

    // Adds `addCount` occurrences of `addBytes` bytes; `size` widens the
    // range, or starts it when the item is new.
    void Add(int64_t addCount, int64_t addBytes, int32_t size, bool isNew) {
        if (isNew || size < minSize)
            minSize = size;
        if (isNew || size > maxSize)
            maxSize = size;
        count += addCount;
        bytes += addBytes;
    }
};
