/*
 * Formats a decoded system trace record as view cells, a saved line or copy text, and picks apart
 * caller address messages. For cells and saved lines, perSimTimeMaps chooses between the mapped
 * list of SysFrameNumberList and the frame numbers stored in the record; copy text uses the list
 * either way. The formatters clear or overwrite their output first, so a caller can reuse its
 * buffers.
 */
#include "SysTraceText.h"

#include <cstdio>

#include "CommonHelpers.h"
#include "TextFormat.h"

// Titles and widths are parallel arrays indexed by column, so a new column needs an entry in both.
const char* const kSysColumnTitles[kSysColumnCount] = {"Index", "Frame #", "Time", "Local Time", "Message"};
const int32_t kSysColumnWidths[kSysColumnCount] = {100, 150, 100, 100, 500};

namespace {

void AppendFrame(std::string& out, uint32_t frame) {
    // An empty string means this is the first frame and takes no separator: 12 and then 15 give
    // "12 / 15".
    if (out.empty())
        AppendFormat(out, "%u", frame);
    else
        AppendFormat(out, " / %u", frame);
}

std::string_view Trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

bool AllDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    // Empty text has no digits to reject, so it is refused here.
    return !s.empty();
}

} // namespace

// Leaves out empty when frames are switched off or there are no maps; callers print that as an
// empty field.
void SysFrameNumberList(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out) {
    out.clear();
    if (!context.frames.show || !context.maps)
        return;
    const int first = context.maps->TimeMapCount(1);
    const int second = context.maps->TimeMapCount(2);
    // Bit i of a mask stands for map i, and the limit of 32 is there because shifting 1u further
    // is undefined.
    for (int i = 0; i < first && i < 32; ++i) {
        if (context.frames.firstShown & (1u << i))
            AppendFrame(out, context.maps->MapFrame(1, i, record.timeStamp, record.time));
        // Set 2 follows set 1 for the same index. With two maps in each set, masks 3 and 1 give
        // map 0 of set 1, map 0 of set 2, then map 1 of set 1.
        if (i < second && (context.frames.secondShown & (1u << i)))
            AppendFrame(out, context.maps->MapFrame(2, i, record.timeStamp, record.time));
    }
}

void SysFrameCell(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out) {
    if (context.perSimTimeMaps) {
        SysFrameNumberList(record, context, out);
        return;
    }
    out.clear();
    // The stored numbers are shown as signed, so 0xFFFFFFFF reads as -1.
    const int frame = static_cast<int32_t>(record.frameNumber);
    const int slave = static_cast<int32_t>(record.frameNumber2);
    // An sfnLow of -1 means there is no pair to show. Otherwise frame 100 with sfnLow 5, sfn 300
    // and second frame 7 reads "100 (5/300) / 7".
    if (record.sfnLow == -1)
        AppendFormat(out, "%d / %d", frame, slave);
    else
        AppendFormat(out, "%d (%hd/%hu) / %d", frame, record.sfnLow, record.sfn, slave);
}

void FillSysCells(int64_t recordNumber, const SYS_Trace& record, const SysTraceTextContext& context,
                  TraceRow& row) {
    row.cells.resize(kSysColumnCount);
    row.type = 0;
    std::string& index = row.cells[kSysColIndex];
    index.clear();
    // Narrowed to 32 bits because %d takes an int.
    AppendFormat(index, "%d", static_cast<int32_t>(recordNumber));
    SysFrameCell(record, context, row.cells[kSysColFrame]);
    std::string& time = row.cells[kSysColTime];
    time.clear();
    AppendFormat(time, "%d", static_cast<int32_t>(record.timeStamp));
    FileTimeToText(record.time, row.cells[kSysColLocalTime], true);
    row.cells[kSysColMessage] = record.text;
}

// Writes one of three layouts, each ending in a newline. The mapped one has no slave field, since
// its list already holds the frames of both sets; cfn and sfn appear only when sfnLow is not -1.
void SysSaveLine(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out) {
    out.clear();
    std::string local;
    FileTimeToText(record.time, local, true);
    const int time = static_cast<int32_t>(record.timeStamp);
    if (context.perSimTimeMaps) {
        std::string frames;
        SysFrameNumberList(record, context, frames);
        AppendFormat(out, "Frame #: %s \t Time: %d \t Local Time: %s \t Message: %s\n", frames.c_str(), time,
                     local.c_str(), record.text.c_str());
        return;
    }
    const int frame = static_cast<int32_t>(record.frameNumber);
    const int slave = static_cast<int32_t>(record.frameNumber2);
    if (record.sfnLow == -1)
        AppendFormat(out, "Frame #: %d \t Slave Frame #: %d \t Time: %d \t Local Time: %s \t Message: %s\n",
                     frame, slave, time, local.c_str(), record.text.c_str());
    else
        AppendFormat(
            out,
            "Frame #: %d \t Slave Frame #: %d \t Time: %d \t cfn: %d \t sfn: %u \t Local Time: %s \t "
            "Message: %s\n",
            frame, slave, time, static_cast<int>(record.sfnLow), static_cast<unsigned>(record.sfn),
            local.c_str(), record.text.c_str());
}

void SysCopyText(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out) {
    std::string frames;
    SysFrameNumberList(record, context, frames);
    out.clear();
    // The tabs are written even when the frame list is empty, so the time stays in the second
    // column.
    AppendFormat(out, "%s\t%d\t%s", frames.c_str(), static_cast<int32_t>(record.timeStamp),
                 record.text.c_str());
}

// A looser test than ParseCallerAddress, which also wants "Product:", "Version:", an address and a
// build time; true here does not promise that the parse succeeds.
bool HasCallerAddress(std::string_view message) {
    return message.find("Caller Address:") != std::string_view::npos &&
           message.find("BuildTime:") != std::string_view::npos;
}

std::optional<CallerAddressText> ParseCallerAddress(std::string_view message) {
    constexpr std::string_view kCaller = "Caller Address:";
    constexpr std::string_view kBuild = "BuildTime:";
    const size_t caller = message.find(kCaller);
    const size_t build = message.find(kBuild);
    if (caller == std::string_view::npos || build == std::string_view::npos ||
        message.find("Product:") == std::string_view::npos ||
        message.find("Version:") == std::string_view::npos)
        return std::nullopt;
    // Starts after the label, so a "0x" earlier in the message is not taken for the address.
    const size_t hex = message.find("0x", caller + kCaller.size());
    if (hex == std::string_view::npos)
        return std::nullopt;
    // The address runs to the next space or the end of the message: "0x80A1 Product:" gives
    // "0x80A1".
    size_t end = message.find(' ', hex);
    if (end == std::string_view::npos)
        end = message.size();
    CallerAddressText out;
    out.address = std::string(Trim(message.substr(hex, end - hex)));
    // "yyyy/mm/dd hh:mm", read by position.
    const std::string_view when = Trim(message.substr(build + kBuild.size()));
    // The length test must come first, because substr throws when its start lies past the end.
    // Positions 4, 7, 10 and 13 are separators and are not compared; text after the 16th character
    // is ignored.
    if (when.size() < 16 || !AllDigits(when.substr(0, 4)) || !AllDigits(when.substr(5, 2)) ||
        !AllDigits(when.substr(8, 2)) || !AllDigits(when.substr(11, 2)) || !AllDigits(when.substr(14, 2)))
        return std::nullopt;
    // Two characters are just the "0x" prefix with no digits behind it.
    if (out.address.size() <= 2)
        return std::nullopt;
    out.year = std::string(when.substr(0, 4));
    out.month = std::string(when.substr(5, 2));
    out.day = std::string(when.substr(8, 2));
    out.hour = std::string(when.substr(11, 2));
    out.minute = std::string(when.substr(14, 2));
    return out;
}
