/*
 * Turns decoded layer-1 records into what the user reads: the cells of a row, its colours and the
 * lines of a saved text. The cell and save functions both split on whether a record is a frame
 * record, which shows a number and local time, or a trace line, which shows its message. The
 * context made by FromTarget decides which numbers and SIM prefixes appear. The grouper ties find
 * hits to their frame: Visit must see the records in order, and HeadBeforeHit is then asked for
 * each hit.
 */
#include "L1TraceText.h"

#include <algorithm>

#include "CommonHelpers.h"
#include "NumberText.h"
#include "TargetCapability.h"
#include "TraceFilterSet.h"

// Titles and widths are indexed by column number, so their order must agree with the kL1Col
// constants that FillL1Cells writes through.
const char* const kL1ColumnTitles[kL1ColumnCount] = {"Index", "Frame #", "Time", "Message", "PostProcess"};
const int32_t kL1ColumnWidths[kL1ColumnCount] = {100, 200, 100, 500, 500};

namespace {

constexpr const char* kSlavePrefix = "[SIM2]";

bool Is2GFrame(int32_t type) {
    return L1_Trace::IsGroup1(type);
}

// "%u (%s)" / "%u(%s)" (tight) or "%u" without a time text.
void FrameNumberText(uint32_t frame, const std::string& time, bool tight, std::string& out) {
    // Appends to what out already holds: L1SaveLine has put the text and a tab there, while
    // L1TimeCell clears out first. Frame 100 at time T gives "100 (T)", or "100(T)" when tight.
    AppendUnsignedText(out, frame);
    if (!time.empty()) {
        out += tight ? "(" : " (";
        out += time;
        out += ')';
    }
}

} // namespace

bool L1TraceTextContext::IsSlaveModule(uint32_t module) const {
    // Needs slaveModules in ascending order, as FromTarget leaves it; in an unsorted list the
    // search can miss a module that is present.
    return std::binary_search(slaveModules.begin(), slaveModules.end(), module);
}

L1TraceTextContext L1TraceTextContext::FromTarget(const TargetCapability& target,
                                                  const std::vector<L1ModuleEntry>& l1Modules) {
    L1TraceTextContext c;
    c.ul1Timestamp = target.IsSupported(TargetCapability::kUl1Timestamp);
    c.psNoFn = target.IsSupported(TargetCapability::kPsNoFn);
    for (const L1ModuleEntry& entry : l1Modules) {
        // Matches anywhere in the name, not just at its end.
        if (entry.name.find("_2") != std::string::npos)
            c.slaveModules.push_back(entry.id);
    }
    std::sort(c.slaveModules.begin(), c.slaveModules.end());
    // unique removes only neighbouring duplicates, so it has to follow the sort: 7, 3, 7 becomes
    // 3, 7.
    c.slaveModules.erase(std::unique(c.slaveModules.begin(), c.slaveModules.end()), c.slaveModules.end());
    return c;
}

void L1LocalTimeText(FileTime time, std::string& out) {
    FileTimeToText(time, out, false);
}

void L1TimeCell(const L1_Trace& record, const L1TraceTextContext& context, std::string& out) {
    out.clear();
    const int32_t type = record.recordType;
    if (!IsL1FrameType(type))
        return;
    thread_local std::string time; // the time text, its room kept from record to record
    L1LocalTimeText(record.time, time);
    if (Is2GFrame(type)) {
        FrameNumberText(record.targetTime, time, false, out);
    } else if (context.ul1Timestamp) {
        FrameNumberText(static_cast<uint32_t>(record.ul1TimeStamp), time, false, out);
    } else if (!time.empty()) {
        // Without UL1 timestamps a frame outside the 2G group shows just its time in parentheses,
        // with no number.
        out = "(" + time + ")";
    }
}

// The row is reused between records, so each cell is cleared or assigned on every call; a skipped
// one would keep the previous record's text. The record's text goes to the frame column or the
// message column, not to both.
void FillL1Cells(int64_t recordNumber, const L1_Trace& record, std::string_view note,
                 const L1TraceTextContext& context, TraceRow& row) {
    row.cells.resize(kL1ColumnCount);
    row.type = record.recordType;
    std::string& index = row.cells[kL1ColIndex];
    index.clear();
    AppendSignedText(index, static_cast<int32_t>(recordNumber));
    const bool frame = IsL1FrameType(record.recordType);
    row.cells[kL1ColFrame].clear();
    if (frame)
        row.cells[kL1ColFrame] = record.text;
    L1TimeCell(record, context, row.cells[kL1ColTime]);
    std::string& message = row.cells[kL1ColMessage];
    message.clear();
    if (!frame) {
        // With psNoFn the SIM is read from a prefix inside the text itself (see L1RecordSim), so
        // none is added here.
        if (!context.psNoFn && context.IsSlaveModule(record.moduleId))
            message = kSlavePrefix;
        message += record.text;
    }
    row.cells[kL1ColPostProcess].assign(note.data(), note.size());
}

L1RowColors L1ColorsOfType(int32_t type) {
    switch (type) {
    case 0:
        return {0xEEDDDD, 0xFF0000};
    case 1:
        return {0xEEDDDD, 0x007000};
    case 2:
        return {0xEEDDDD, 0x0000FF};
    case 3:
        return {0xEEEEEE, 0xFF0000};
    case 4:
        return {0xEEEEDD, 0x222222};
    case 5:
        return {0xDDDDEE, 0xFF0000};
    default:
        break;
    }
    // The frame colours follow the split in IsL1GroupHead: 3 and 6..20 share one pair, 5 and
    // 22..36 the other. Type 21 falls through to the plain pair.
    if (type >= 6 && type <= 20)
        return {0xEEEEEE, 0xFF0000};
    if (type >= 22 && type <= 36)
        return {0xDDDDEE, 0xFF0000};
    return {0xFFFFFF, 0x444444};
}

uint32_t L1SimBackground(int n) {
    static const uint32_t kSimColors[9] = {0xEEDDDD, 0xCEECFB, 0xDDF3DA, 0xF2E6FF, 0xE7E7CD,
                                           0xC1DEF9, 0xFAD8EB, 0xBFFDD4, 0xB3FFFF};
    // In C++ the remainder of a negative number is negative, so 9 is added before the second
    // remainder. n = 1 and n = 10 give index 0, and n = 0 gives 8.
    const int i = ((n - 1) % 9 + 9) % 9;
    return kSimColors[i];
}

// "[SIM12]abc" gives 12 with length 7. "[SIM0]" also returns 0 but sets length 6, so only the
// length tells it from a text without a prefix.
int L1SimPrefix(std::string_view text, size_t* length) {
    if (length)
        *length = 0;
    if (text.substr(0, 4) != "[SIM")
        return 0;
    size_t i = 4;
    int n = 0;
    // At most nine digits are read, which keeps n within an int; a tenth digit stands where the
    // bracket must be, and the text counts as having no prefix.
    while (i < text.size() && i < 4 + 9 && text[i] >= '0' && text[i] <= '9')
        n = n * 10 + (text[i++] - '0');
    if (i == 4 || i >= text.size() || text[i] != ']')
        return 0;
    if (length)
        *length = i + 1;
    return n;
}

void L1SaveLine(const L1_Trace& record, const L1TraceTextContext& context, bool slavePrefix,
                std::string_view note, std::string& out) {
    out.clear();
    const int32_t type = record.recordType;
    if (IsL1FrameType(type)) {
        std::string time;
        L1LocalTimeText(record.time, time);
        out = record.text;
        if (Is2GFrame(type) || context.ul1Timestamp) {
            out += '\t';
            FrameNumberText(Is2GFrame(type) ? record.targetTime : static_cast<uint32_t>(record.ul1TimeStamp),
                            time, true, out);
        } else if (!time.empty()) {
            out += "\t(" + time + ")";
        }
        out += '\n';
        // Frame lines end here, so a note on a frame record is not saved.
        return;
    }
    out = "\t\t";
    if (slavePrefix && context.IsSlaveModule(record.moduleId))
        out += kSlavePrefix;
    out += record.text;
    out += '\n';
    if (!note.empty()) {
        out += "\t\t\t";
        out.append(note.data(), note.size());
        out += '\n';
    }
}

int L1RecordSim(const L1_Trace& record, const L1TraceTextContext& context) {
    if (context.psNoFn) {
        const int n = L1SimPrefix(record.text);
        // Prefixes count from 1 and SIM numbers from 0: "[SIM2]" gives 1, while "[SIM1]" and a
        // text without a prefix both give 0.
        return n > 0 ? n - 1 : 0;
    }
    return context.IsSlaveModule(record.moduleId) ? 1 : 0;
}

// Nearest is tested first and wins over the 2G option. For SIM 0, 1 and 2 the head types are 3, 6
// and 7 with the 2G option, and 5, 22 and 23 without it.
bool IsL1GroupHead(int32_t type, int32_t groupOptions, int32_t sim) {
    if (groupOptions & FindCriteria::kGroupNearest)
        return IsL1FrameType(type);
    if (groupOptions & FindCriteria::kGroup2G)
        return type == (sim == 0 ? 3 : 5 + sim);
    return type == (sim == 0 ? 5 : 21 + sim);
}

L1FrameGrouper::L1FrameGrouper(int32_t groupOptions, int32_t sim, const L1TraceTextContext& context)
    : options_(groupOptions), sim_(sim), context_(context) {}

bool L1FrameGrouper::Visit(int64_t recordNumber, const L1_Trace& record) {
    if (IsL1GroupHead(record.recordType, options_, sim_)) {
        head_ = recordNumber;
        headListed_ = false;
        if (options_ & FindCriteria::kGroupNearest)
            return true;
    }
    if (options_ & FindCriteria::kGroupNearest)
        return true;
    // The head passes whatever SIM its text suggests, so a frame record without a prefix can still
    // be a hit for SIM 1.
    return recordNumber == head_ || L1RecordSim(record, context_) == sim_;
}

// Gives each head at most once. With head 10 and hits 12 and 15 it returns 10, then -1. If record
// 10 is itself a hit it returns -1 and marks the head as listed, so 12 does not add it again.
int64_t L1FrameGrouper::HeadBeforeHit(int64_t recordNumber) {
    if (head_ < 0 || headListed_)
        return -1;
    headListed_ = true;
    return recordNumber == head_ ? -1 : head_;
}
