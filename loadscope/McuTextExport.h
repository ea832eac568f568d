#pragma once
// The RAZE text exports of the timeline (each "\n" is a line feed):
// - McuTimelineText: every task/interrupt job ("JobName: ...", frame number
//   and TQCNT or USCNT counter, start and effective end), an empty line, then
//   the function calls rebuilt from the custom-job segments;
// - McuExtraInfoText: one line per extra-information sample with the name of
//   the job it ran in, its time, the next sample's time and its values;
// - McuCustomLoggingText: the complete calls per function, tab-separated.
//
// The effective end of a job is its end when that is after its start, else
// the start of the next job of the same list, or the list's endTime for the
// last job.
#include <cstdint>
#include <string>
#include <vector>

#include "McuJobList.h"

// One rebuilt function call of the timeline text.
struct McuFunctionCall {
    std::string name;
    uint64_t start = 0;
    uint64_t end = 0;
    bool closed = false;
    bool operator==(const McuFunctionCall&) const = default;
};


// The calls of the custom-job segments in the order they are written: a
// call opens at a CallEntry segment (unless a call of the same name, case
// ignored, is still open) and closes at the first CallComplete segment of its
// name; closed calls at the front are written as they close, the rest at the
// end (an open one ending at endTime).
std::vector<McuFunctionCall> McuRebuildFunctionCalls(const McuJobList& list);

std::string McuTimelineText(const McuJobList& list);
std::string McuExtraInfoText(const McuJobList& list);
std::string McuCustomLoggingText(const McuJobList& list);

// Writes text as a new file; when it cannot be created or written, error = "Can't create file : <path>.
// Error code: <errno>" (a file that cannot be created gets nothing).
bool WriteMcuTextFile(const std::string& path, const std::string& text, std::string& error);
