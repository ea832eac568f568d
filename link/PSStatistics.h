#pragma once
// PS frame statistics of one logging run: totals of frames and bytes, and
// tables per frame type and per (frame type, module). The PS decoder counts;
// the frame splitter opens the period when its run starts (Reset) and writes
// the report when it ends (WriteReport) to the diagnostic log's category
// CT_PS_STATISTICS.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "FrameStatistics.h"

class PSStatistics : public FrameStatistics {
public:
    // The engine's module-name table: true and the name when the module has one.
    using ModuleNameFn = bool (*)(void* context, int moduleId, std::string& name);

    // The one object of the process, reporting to the diagnostic log of
    // EngineConfig::Global().
    static PSStatistics& Global();

    // A statistics object of its own (tests); without a log it keeps only
    // the totals.
    explicit PSStatistics(StatisticsLog* log = nullptr);

    // One live PS frame: the totals always grow; while the category is on the
    // frame-type item is counted too. The type becomes the calling thread's
    // current frame type, which CountMessage uses.
    void CountFrame(uint8_t type, int length);
    // One message of the calling thread's current frame: counted under
    // (current frame type, module) while the category is on. A new item is
    // named "<type name>_<module name>", with the type as "%02x" when it has
    // no name and the module as "%02x" when `moduleName` (may be null) gives none.
    void CountMessage(int moduleId, int length, ModuleNameFn moduleName, void* context);

    int32_t Frames() const;
    int64_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
    bool GetFrameItem(uint8_t type, StatisticsItem& out) const;
    bool GetMessageItem(uint8_t type, int moduleId, StatisticsItem& out) const;

private:
    void ZeroLocked() override;
    void WriteLinesLocked(StatisticsLog* log, bool showAverages) override;

    std::atomic<uint32_t> frames_{0};
    std::atomic<int64_t> bytes_{0};
    std::map<uint8_t, StatisticsItem> frameItems_;
    std::map<std::pair<int, int>, StatisticsItem> messageItems_;
};
