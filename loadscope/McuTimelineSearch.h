#pragma once
// The RAZE timeline's searches: the job of a frame number, and the next or
// previous task job, function segment, function call or source mark of a
// name, as times the timeline's cursor moves to. Each gives false when the
// cursor stays where it is.
#include <cstdint>
#include <string>

#include "McuJobList.h"

// The start of the job a frame number leads to, searched from the first
// visible job (frame numbers compared as signed 32-bit values).
bool McuFrameNoTarget(const McuJobList& list, int firstJob, int frameNo, uint64_t& start);

enum class McuSearchList { Tasks, Functions, SourceMarks };
// The next (up false) or previous match of text (whole name, case ignored;
// empty matches every job) after or before curTime, wrapping round the list.
bool McuFindByName(const McuJobList& list, McuSearchList which, uint64_t curTime, const std::string& text, bool up,
                   uint64_t& start);
// The same over the calls of customJobsCS. With an empty text every name is
// searched without wrapping and the nearest call wins (curTime itself when
// none is found).
bool McuFindFunctionCS(const McuJobList& list, uint64_t curTime, const std::string& text, bool up, uint64_t& start);
