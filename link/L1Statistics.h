#pragma once
// Layer-1 frame statistics of one logging run: totals of frames, bytes,
// messages and lost messages, and tables per control message and per
// (module, message). The L1 decoder counts; the frame splitter opens the
// period when its run starts (Reset) and writes the report when it ends
// (WriteReport) to the diagnostic log's category CT_L1_STATISTICS.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "FrameStatistics.h"

class L1Statistics : public FrameStatistics {
public:
    // Display name of a new message item: group name, "_" and definition name.
    using MessageNameFn = std::string (*)(void* context, int module, int message);

    // The one object of the process, reporting to the diagnostic log of
    // EngineConfig::Global().
    static L1Statistics& Global();

    // A statistics object of its own (tests); without a log it keeps only
    // the totals.
    explicit L1Statistics(StatisticsLog* log = nullptr);

    // One L1 frame payload of `length` bytes (always counted).
    void CountFrame(int length);
    // A control message (first byte 0xF9 to 0xFF) of `length` bytes; only
    // while the category is on.
    void CountControl(uint8_t type, int length);
    // An ordinary message that became `records` records from `bytes` bytes.
    // The message totals always grow; the (module, message) item only while
    // the category is on. `nameFn` (may be null) names a new item.
    void CountMessage(int module, int message, int records, int bytes, MessageNameFn nameFn, void* context);
    // CountMessage in two parts, for a decoder that adds up the totals of a
    // frame's messages and tells them once: the totals alone, and the item
    // alone (the caller has seen IsEnabled true).
    void AddMessageTotals(int64_t records, int64_t bytes);
    void CountMessageItem(int module, int message, int records, int bytes, MessageNameFn nameFn, void* context);
    // Messages the target reports lost (0xFC control messages).
    void CountLostMessages(int64_t count);

    // Snapshots, for the engine and for tests.
    int32_t Frames() const;
    int64_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
    int64_t Messages() const { return messages_.load(std::memory_order_relaxed); }
    int64_t MessageBytes() const { return messageBytes_.load(std::memory_order_relaxed); }
    int64_t OverflowMessages() const { return overflowMessages_.load(std::memory_order_relaxed); }
    // A copy of one table entry; false when absent.
    bool GetControlItem(uint8_t type, StatisticsItem& out) const;
    bool GetMessageItem(int module, int message, StatisticsItem& out) const;

private:
    void ZeroLocked() override;
    void WriteLinesLocked(StatisticsLog* log, bool showAverages) override;

    std::atomic<uint32_t> frames_{0};
    std::atomic<int64_t> bytes_{0};
    std::atomic<int64_t> messages_{0};
    std::atomic<int64_t> messageBytes_{0};
    std::atomic<int64_t> overflowMessages_{0};
    std::map<uint8_t, StatisticsItem> controls_;
    std::map<std::pair<int, int>, StatisticsItem> messageItems_;
};
