#pragma once
// The texts and colours of the layer-1 trace view: its columns, the cell
// texts of a record, the colours of its record types and SIMs, the lines of
// save to text, a record's SIM and the frame grouping of find all.
//
// Record types: 3 and 6..20 are 2G frame records (SIM 1, SIM 2..16), 5 and
// 22..36 3G frame records, 2 a note of lost data, anything else a trace
// line. A frame record's 2G frame number is its targetTime, its 3G frame
// number its ul1TimeStamp (-1 when absent).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DecodedRecords.h"
#include "TraceViewTypes.h"

class TargetCapability;

// What the texts depend on besides the record.
struct L1TraceTextContext {
    bool ul1Timestamp = false; // the target has LUMBRIX_UL1_TIMESTAMP
    bool psNoFn = false;       // the target has LUMBRIX_PS_NO_FN
    // The document's slave modules (sorted, unique).
    std::vector<uint32_t> slaveModules;

    bool IsSlaveModule(uint32_t module) const;
    // The flags of a target; slave modules: those of the layer-1 module
    // table whose name holds "_2".
    static L1TraceTextContext FromTarget(const TargetCapability& target,
                                         const std::vector<struct L1ModuleEntry>& l1Modules);
};

enum L1Column : int {
    kL1ColIndex = 0,
    kL1ColFrame,
    kL1ColTime,
    kL1ColMessage,
    kL1ColPostProcess,
    kL1ColumnCount
};
extern const char* const kL1ColumnTitles[kL1ColumnCount];
extern const int32_t kL1ColumnWidths[kL1ColumnCount];

inline bool IsL1FrameType(int32_t type) {
    return L1_Trace::IsTimed(type);
}
inline bool IsL1LostNote(int32_t type) {
    return type == 2;
}

// "%02hu:%02hu:%02hu:%03hu" of a local time; empty for logs without local time.
void L1LocalTimeText(FileTime time, std::string& out);
// The "Time" cell: 2G frames "%u (%s)" or "%u"; 3G frames the same with the
// 3G number under LUMBRIX_UL1_TIMESTAMP, else "(%s)" or nothing; others nothing.
void L1TimeCell(const L1_Trace& record, const L1TraceTextContext& context, std::string& out);
// The five cells of a record (the note is the "PostProcess" cell).
void FillL1Cells(int64_t recordNumber, const L1_Trace& record, std::string_view note,
                 const L1TraceTextContext& context, TraceRow& row);

// Colours as 0x00BBGGRR.
struct L1RowColors {
    uint32_t background = 0;
    uint32_t text = 0;
    bool operator==(const L1RowColors&) const = default;
};
L1RowColors L1ColorsOfType(int32_t type);
// The background of a row whose message begins with "[SIMn]": colour
// (n - 1) mod 9 of the SIM table.
uint32_t L1SimBackground(int n);
// n of a leading "[SIMn]" (decimal digits) and the prefix's length; 0 and
// length 0 without one.
int L1SimPrefix(std::string_view text, size_t* length = nullptr);

// The line of save to text (with its "\n"): frame rows "%s\t%u(%s)\n" or
// "%s\t%u\n" (3G without LUMBRIX_UL1_TIMESTAMP "%s\t(%s)\n" or "%s\n"),
// trace lines "\t\t%s\n" ("[SIM2]" before slave modules' texts with
// slavePrefix); a non-empty note adds "\t\t\t%s\n" after a trace line.
void L1SaveLine(const L1_Trace& record, const L1TraceTextContext& context, bool slavePrefix,
                std::string_view note, std::string& out);

// The SIM (0-based) of a record for frame grouping: with LUMBRIX_PS_NO_FN
// the number of a leading "[SIMn]" minus 1 (0 without one), otherwise 1 for
// a slave module's record and 0 for others.
int L1RecordSim(const L1_Trace& record, const L1TraceTextContext& context);
// Whether a record type opens a group of find all: with "Nearest" every
// frame type; otherwise the 2G (bit 0 set) or 3G frame type of sim.
bool IsL1GroupHead(int32_t type, int32_t groupOptions, int32_t sim);

// The frame grouping of a layer-1 find all, fed record by record in row
// order: a frame record that opens a group becomes the current head; a hit
// lists the head first, once per head (a head that is itself a hit counts
// as listed). Without "Nearest" the records of other SIMs are skipped.
class L1FrameGrouper {
public:
    L1FrameGrouper(int32_t groupOptions, int32_t sim, const L1TraceTextContext& context);
    // False: skip the record.
    bool Visit(int64_t recordNumber, const L1_Trace& record);
    // The head to list before a hit, or -1.
    int64_t HeadBeforeHit(int64_t recordNumber);

private:
    const int32_t options_;
    const int32_t sim_;
    const L1TraceTextContext& context_;
    int64_t head_ = -1;
    bool headListed_ = false;
};
