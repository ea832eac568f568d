#pragma once
// The texts and colours of a bus-monitor row, from its record: the "Time"
// column by record type, the local time, the search text the finds look in
// and the line "Save to Text" writes.
#include <cstdint>
#include <string>

class ASMTrace;

namespace bm {
enum RecordType : uint32_t {
    kFrameWrite = 0, // memory write stamped with a 16-bit frame counter
    kSlotWrite = 1,  // memory write stamped with slot and chip
    kLostBytes = 2,
    kTimeStamp = 3, // value 1 is the 32-bit stamp
    kErrorRecord = 4,
};
// RGB as 0xRRGGBB; kNoColour: the row is not filled and keeps the list's
// text colour.
inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;
} // namespace bm

// "FRC: %d", "Slot, Chip: %d, %d", "Time: %d" or "" by type; "" for null.
std::string BmTimeText(const ASMTrace* record);
void AppendBmTimeText(std::string& out, const ASMTrace& record);
// 100-nanosecond units since 1 January 1601 as "%02hu:%02hu:%02hu:%03hu"
// (hour, minute, second, millisecond; no time-zone change).
std::string BmLocalTimeText(uint64_t fileTime);
uint32_t BmRowBackground(uint32_t type);
uint32_t BmRowForeground(uint32_t type);
// Upper-cases a to z in place, nothing else.
void BmMakeUpper(std::string& text);
// Message, time text and post-process text joined, upper-cased unless
// caseSensitive.
std::string BmSearchText(const ASMTrace& record, const std::string& postProcessText, bool caseSensitive);
// "%d\t%s\t%s\t%s\n": index, time text, local time, message.
std::string BmExportLine(int index, const ASMTrace& record);
