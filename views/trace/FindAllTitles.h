#pragma once
// The titles of a find-all result view while it fills and when it is done.
#include <cstdint>
#include <string>
#include <string_view>

#include "TraceViewTypes.h"

// "L1 Trace : Find All : %s (Searching)" and its system-trace and PS forms.
std::string FindAllSearchingTitle(TraceViewKind kind, std::string_view text);
// "L1 Trace : Find All : %s (Finished, total:%d)" and its other forms.
std::string FindAllFinishedTitle(TraceViewKind kind, std::string_view text, int64_t total);
