#pragma once
// The texts of the system trace view: its columns, the "Frame #" cell (the
// frame-number list of the per-SIM time maps on targets with feature 22,
// else the record's frame numbers), the cells of a record, the three line
// forms of save to text, the copy line, and the reading of a "Caller
// Address:" line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DecodedRecords.h"
#include "TraceViewTypes.h"

// The per-SIM time maps of the layer-1 store as the frame-number list reads
// them: group 1 (the first list) and group 2.
class SysFrameMaps {
public:
    virtual ~SysFrameMaps() = default;
    virtual int TimeMapCount(int group) const = 0;
    virtual uint32_t MapFrame(int group, int sim, uint32_t key, FileTime time) const = 0;
};

// The application's frame-number display settings.
struct SysFrameListSettings {
    bool show = false;             // the display switch
    uint32_t firstShown = 0xFFFF;  // bit i: the first list's frame of SIM i
    uint32_t secondShown = 0xFFFF; // bit i: the second list's frame of SIM i
};

// What the texts depend on besides the record.
struct SysTraceTextContext {
    bool perSimTimeMaps = false; // target feature 22 (LUMBRIX_PS_NO_FN)
    SysFrameListSettings frames;
    const SysFrameMaps* maps = nullptr;
};

enum SysColumn : int {
    kSysColIndex = 0,
    kSysColFrame,
    kSysColTime,
    kSysColLocalTime,
    kSysColMessage,
    kSysColumnCount
};
extern const char* const kSysColumnTitles[kSysColumnCount];
extern const int32_t kSysColumnWidths[kSysColumnCount];

// The frame-number list: "%u", then "%s / %u" for each further number;
// empty while the display switch is off or without maps.
void SysFrameNumberList(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out);
// The "Frame #" cell: the list with feature 22, else "%d / %d" (cfn -1) or
// "%d (%hd/%hu) / %d".
void SysFrameCell(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out);
void FillSysCells(int64_t recordNumber, const SYS_Trace& record, const SysTraceTextContext& context,
                  TraceRow& row);
// The line of save to text, "\n" included.
void SysSaveLine(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out);
// The copy text "%s\t%d\t%s": frame-number list, time, message.
void SysCopyText(const SYS_Trace& record, const SysTraceTextContext& context, std::string& out);

// A "Caller Address:" line read for the conversion dialog.
struct CallerAddressText {
    std::string address; // from the first "0x" after the label to the next blank
    std::string year, month, day, hour, minute;
    bool operator==(const CallerAddressText&) const = default;
};
// Whether the message offers the conversion (holds "Caller Address:" and
// "BuildTime:"): the context menu's rule.
bool HasCallerAddress(std::string_view message);
// The address and build time of a message that holds "Caller Address:",
// "Product:", "Version:" and "BuildTime:"; nothing when a label is missing,
// no "0x" address follows the address label, or the build time does not
// hold digits at the places of "yyyy/mm/dd hh:mm".
std::optional<CallerAddressText> ParseCallerAddress(std::string_view message);
