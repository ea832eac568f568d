/*
 * Counts PS frames and their messages and prints the report lines. CountFrame leaves its type in a
 * thread-local variable, and CountMessage files the messages that follow on the same thread under
 * it, so a frame must be counted before its messages. The totals are atomics that grow without the
 * lock, while the two tables change under lock_ and only while statistics are enabled.
 */
#include "PSStatistics.h"

#include <cinttypes>
#include <cstdio>

#include "PsFrameTypes.h"

namespace {
// The frame type a thread's decoder is working on. Each splitter thread
// decodes its own frames, so the type of one channel never labels the
// messages of another.
thread_local uint8_t t_currentFrameType = 0;
} // namespace

PSStatistics& PSStatistics::Global() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static PSStatistics instance(ProcessLog());
    return instance;
}

PSStatistics::PSStatistics(StatisticsLog* log) : FrameStatistics(log, CT_PS_STATISTICS) {}

// Takes no lock itself; the caller must hold lock_, since the counting methods change the same
// tables under it.
void PSStatistics::ZeroLocked() {
    frames_ = 0;
    bytes_ = 0;
    frameItems_.clear();
    messageItems_.clear();
}

void PSStatistics::CountFrame(uint8_t type, int length) {
    frames_.fetch_add(1, std::memory_order_relaxed);
    bytes_.fetch_add(length, std::memory_order_relaxed);
    if (!IsEnabled())
        return;
    t_currentFrameType = type;
    ALockGuard guard(lock_);
    // One lookup finds or creates the item, and isNew tells Add whether this is its first sample.
    auto [it, isNew] = frameItems_.try_emplace(type);
    it->second.Add(1, length, length, isNew);
}

void PSStatistics::CountMessage(int moduleId, int length, ModuleNameFn moduleName, void* context) {
    if (!IsEnabled())
        return;
    const uint8_t type = t_currentFrameType;
    ALockGuard guard(lock_);
    auto [it, isNew] = messageItems_.try_emplace({type, moduleId});
    // The name is built once, with the item, and the report reuses it. Type 0x61 with an unnamed
    // module 0x1f becomes "Trace_1f"; an unnamed type 0x10 gives "10_1f". The moduleName callback
    // runs while lock_ is held.
    if (isNew) {
        char typeText[8];
        const char* typeName = PsFrameTypeName(type);
        if (!typeName) {
            std::snprintf(typeText, sizeof typeText, "%02x", static_cast<unsigned>(type));
            typeName = typeText;
        }
        std::string module;
        if (moduleName && moduleName(context, moduleId, module)) {
            it->second.name = std::string(typeName) + "_" + module;
        } else {
            char text[160];
            std::snprintf(text, sizeof text, "%s_%02x", typeName, static_cast<unsigned>(moduleId));
            it->second.name = text;
        }
    }
    it->second.Add(1, length, length, isNew);
}

int32_t PSStatistics::Frames() const {
    return static_cast<int32_t>(frames_.load(std::memory_order_relaxed));
}

bool PSStatistics::GetFrameItem(uint8_t type, StatisticsItem& out) const {
    return CopyItem(frameItems_, type, out);
}

bool PSStatistics::GetMessageItem(uint8_t type, int moduleId, StatisticsItem& out) const {
    // The type is widened to int because the table's key is a pair of ints.
    return CopyItem(messageItems_, std::make_pair(static_cast<int>(type), moduleId), out);
}

// The lines of the report, after the time-stamp line.
void PSStatistics::WriteLinesLocked(StatisticsLog* log, bool showAverages) {
    char line[1024];
    std::snprintf(line, sizeof line, "PS_TOTAL_Frames: %d\nPS_TOTAL_Bytes: %" PRId64 "\n", Frames(), Bytes());
    WriteLine(log, line);
    // The map is ordered by key, so the lines come out by rising type byte.
    for (const auto& [type, item] : frameItems_) {
        char key[8];
        const char* name = PsFrameTypeName(type);
        if (!name) {
            std::snprintf(key, sizeof key, "%02x", static_cast<unsigned>(type));
            name = key;
        }
        WriteItemLine(log, showAverages, "PS_FRAME_", name, item);
    }
    for (const auto& entry : messageItems_)
        WriteItemLine(log, showAverages, "PS_", entry.second.name.c_str(), entry.second);
}
