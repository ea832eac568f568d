/*
 * Counts layer-1 frames and messages and formats the counts as report lines. The totals are
 * atomics that grow without a lock; the two tables are maps changed under lock_ and meant to be
 * filled only while IsEnabled is true. ZeroLocked clears both kinds, and WriteLinesLocked prints
 * the totals first, then the control table, then the message table.
 */
#include "L1Statistics.h"

#include <cinttypes>
#include <cstdio>

L1Statistics& L1Statistics::Global() {
    // Built on the first call, and only once even when several threads arrive together.
    static L1Statistics instance(ProcessLog());
    return instance;
}

L1Statistics::L1Statistics(StatisticsLog* log) : FrameStatistics(log, CT_L1_STATISTICS) {}

void L1Statistics::ZeroLocked() {
    frames_ = 0;
    bytes_ = 0;
    messages_ = 0;
    messageBytes_ = 0;
    overflowMessages_ = 0;
    controls_.clear();
    messageItems_.clear();
}

void L1Statistics::CountFrame(int length) {
    frames_.fetch_add(1, std::memory_order_relaxed);
    bytes_.fetch_add(length, std::memory_order_relaxed);
}

void L1Statistics::CountControl(uint8_t type, int length) {
    if (!IsEnabled())
        return;
    ALockGuard guard(lock_);
    // isNew tells Add that the entry has no earlier values; the length goes in twice, as bytes to
    // add and as the size of this message.
    auto [it, isNew] = controls_.try_emplace(type);
    it->second.Add(1, length, length, isNew);
}

void L1Statistics::CountMessage(int module, int message, int records, int bytes, MessageNameFn nameFn,
                                void* context) {
    AddMessageTotals(records, bytes);
    if (IsEnabled())
        CountMessageItem(module, message, records, bytes, nameFn, context);
}

void L1Statistics::AddMessageTotals(int64_t records, int64_t bytes) {
    messages_.fetch_add(records, std::memory_order_relaxed);
    messageBytes_.fetch_add(bytes, std::memory_order_relaxed);
}

// Does not test IsEnabled itself. For example, 3 records from 100 bytes count with size 33
// (integer division), and 0 records from 40 bytes with size 40.
void L1Statistics::CountMessageItem(int module, int message, int records, int bytes, MessageNameFn nameFn,
                                    void* context) {
    // The size range is kept per record: bytes / records, or bytes for a
    // message that made no record.
    const int32_t size = records > 0 ? bytes / records : bytes;
    ALockGuard guard(lock_);
    auto [it, isNew] = messageItems_.try_emplace({module, message});
    // The name is asked for once, when the pair first appears, and with lock_ held; an item
    // created without nameFn gets no name later.
    if (isNew && nameFn)
        it->second.name = nameFn(context, module, message);
    it->second.Add(records, bytes, size, isNew);
}

void L1Statistics::CountLostMessages(int64_t count) {
    overflowMessages_.fetch_add(count, std::memory_order_relaxed);
}

int32_t L1Statistics::Frames() const {
    return static_cast<int32_t>(frames_.load(std::memory_order_relaxed));
}

bool L1Statistics::GetControlItem(uint8_t type, StatisticsItem& out) const {
    return CopyItem(controls_, type, out);
}

bool L1Statistics::GetMessageItem(int module, int message, StatisticsItem& out) const {
    return CopyItem(messageItems_, std::make_pair(module, message), out);
}

// The lines of the report, after the time-stamp line.
void L1Statistics::WriteLinesLocked(StatisticsLog* log, bool showAverages) {
    char line[1024];
    std::snprintf(line, sizeof line,
                  "L1_TOTAL_Frames: %d\nL1_TOTAL_Bytes: %" PRId64 "\nL1_TOTAL_Messages: %" PRId64 "\n",
                  Frames(), Bytes(), Messages());
    WriteLine(log, line);

    // The map is ordered by type, so lower types are printed first: 0xF9 before 0xFF.
    for (const auto& [type, item] : controls_) {
        switch (type) {
        case 0xFF:
            WriteItemLine(log, showAverages, "L1_CTRL_", "L1Time", item);
            break;
        case 0xFE:
            WriteItemLine(log, showAverages, "L1_CTRL_", "HandOver", item);
            break;
        case 0xFD:
            std::snprintf(line, sizeof line, "L1_CTRL_Datalost_Times:\t%" PRId64 "\n", item.count);
            WriteLine(log, line);
            break;
        case 0xFC:
            std::snprintf(line, sizeof line, "L1_CTRL_Overflow_Times:\t%" PRId64 "\n", item.count);
            WriteLine(log, line);
            // Printed only when more messages were lost than 0xFC messages came in: 3 of them
            // reporting 10 lost give the line, 3 reporting 3 do not.
            if (OverflowMessages() > item.count) {
                std::snprintf(line, sizeof line, "L1_CTRL_Overflow_Messages:\t%" PRId64 "\n",
                              OverflowMessages());
                WriteLine(log, line);
            }
            break;
        case 0xFB:
            WriteItemLine(log, showAverages, "L1_CTRL_", "UL1Time", item);
            break;
        case 0xF9:
            WriteItemLine(log, showAverages, "L1_CTRL_", "Pairon", item);
            break;
        default: {
            char key[8];
            // A type without a name of its own appears as two hex digits, such as fa for 0xFA.
            std::snprintf(key, sizeof key, "%02x", static_cast<unsigned>(type));
            WriteItemLine(log, showAverages, "L1_CTRL_", key, item);
            break;
        }
        }
    }
    // Ordered by module, then by message number.
    for (const auto& entry : messageItems_)
        WriteItemLine(log, showAverages, "L1_MSG_", entry.second.name.c_str(), entry.second);
}
