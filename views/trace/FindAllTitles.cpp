/*
 * Builds a result view's title from a prefix for the view kind, the search text in full and the
 * state of the search. The system-trace kind with text abc and total 12 gives "Sys Trace : Find
 * All : abc (Finished, total:12)"; the information kind falls back to the layer-1 prefix.
 */
#include "FindAllTitles.h"

namespace {

std::string_view Prefix(TraceViewKind kind) {
    switch (kind) {
    case TraceViewKind::Sys:
        return "Sys Trace : Find All : ";
    case TraceViewKind::Ps:
        return "Primitive Log : Find All : ";
    case TraceViewKind::BusMonitor:
        return "Bus Monitor Trace : Find All : ";
    case TraceViewKind::L1:
    case TraceViewKind::Info: // the information view has no find all
        break;
    }
    return "L1 Trace : Find All : ";
}

} // namespace

std::string FindAllSearchingTitle(TraceViewKind kind, std::string_view text) {
    std::string title(Prefix(kind));
    title += text;
    title += " (Searching)";
    return title;
}

std::string FindAllFinishedTitle(TraceViewKind kind, std::string_view text, int64_t total) {
    std::string title(Prefix(kind));
    title += text;
    title += " (Finished, total:";
    title += std::to_string(static_cast<int32_t>(total));
    title += ")";
    return title;
}
