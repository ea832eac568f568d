/*
 * Builds the strings and colours of a bus-monitor row from one record, with no state kept between
 * calls. The record type picks both the time text and the colours. The search text and the export
 * line take their time part from the same AppendBmTimeText, so a find sees the wording an export
 * writes. The functions only read the record and may be called in any order.
 */
#include "BmRowText.h"

#include <charconv>
#include <cstdio>

#include "DecodedRecords.h"

namespace {
// Appends a value as "%d" does.
void AppendDecimal(std::string& out, int32_t value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code needs no check. to_chars writes no terminating null, hence the
    // append by range.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}
} // namespace

void AppendBmTimeText(std::string& out, const ASMTrace& record) {
    switch (record.type) {
    case bm::kFrameWrite:
        out += "FRC: ";
        AppendDecimal(out, static_cast<int32_t>(record.id));
        return;
    case bm::kSlotWrite:
        out += "Slot, Chip: ";
        AppendDecimal(out, static_cast<int32_t>(record.field));
        out += ", ";
        AppendDecimal(out, static_cast<int32_t>(record.id));
        return;
    case bm::kTimeStamp:
        out += "Time: ";
        // The cast makes values from 0x80000000 up print as negative numbers: a stamp of
        // 0xFFFFFFFF reads "Time: -1".
        AppendDecimal(out, static_cast<int32_t>(record.id));
        return;
    default:
        return;
    }
}

std::string BmTimeText(const ASMTrace* record) {
    std::string out;
    if (record)
        AppendBmTimeText(out, *record);
    return out;
}

std::string BmLocalTimeText(uint64_t fileTime) {
    // 10000 units of 100 ns make one millisecond. For example 36610050000 units are 3661005 ms,
    // which splits into 5 ms and 3661 s and gives "01:01:01:005". Whole days fall away in the
    // remainder by 24.
    const uint64_t ms = fileTime / 10000;
    const unsigned milli = static_cast<unsigned>(ms % 1000);
    const uint64_t seconds = ms / 1000;
    const unsigned second = static_cast<unsigned>(seconds % 60);
    const unsigned minute = static_cast<unsigned>(seconds / 60 % 60);
    const unsigned hour = static_cast<unsigned>(seconds / 3600 % 24);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%03u", hour, minute, second, milli);
    return text;
}

uint32_t BmRowBackground(uint32_t type) {
    switch (type) {
    case bm::kFrameWrite:
    case bm::kSlotWrite:
    case bm::kLostBytes:
    case bm::kErrorRecord:
        return 0xDDDDEE;
    case bm::kTimeStamp:
        return 0xEEEEEE;
    default:
        return bm::kNoColour;
    }
}

uint32_t BmRowForeground(uint32_t type) {
    switch (type) {
    case bm::kFrameWrite:
    case bm::kTimeStamp:
        return 0x0000FF;
    case bm::kSlotWrite:
        return 0x007000;
    case bm::kLostBytes:
    case bm::kErrorRecord:
        return 0xFF0000;
    default:
        return bm::kNoColour;
    }
}

// Works byte by byte without the locale, so the length stays the same and bytes outside a to z,
// such as those of UTF-8 sequences, are untouched. A search key must be folded by the same rule to
// match.
void BmMakeUpper(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

std::string BmSearchText(const ASMTrace& record, const std::string& postProcessText, bool caseSensitive) {
    std::string text;
    // 24 is only a capacity hint for the time text; a longer one makes the string grow.
    text.reserve(record.text.size() + 24 + postProcessText.size());
    text += record.text;
    AppendBmTimeText(text, record);
    text += postProcessText;
    if (!caseSensitive)
        BmMakeUpper(text);
    return text;
}

std::string BmExportLine(int index, const ASMTrace& record) {
    std::string line = std::to_string(index);
    line += '\t';
    line += BmTimeText(&record);
    line += '\t';
    line += BmLocalTimeText(record.time);
    line += '\t';
    line += record.text;
    line += '\n';
    return line;
}
