/*
 * Holds the flags through which find-all runs are signalled and stopped, and passes search
 * progress text to one replaceable sink. A FindAllThread sets its kind's flag back to true when
 * its run ends, while a single abort flag serves the runs of every kind.
 */
#include "FindAllFlags.h"

#include <cstdio>

std::atomic<bool> g_traceL1FindAllIdle{true};
std::atomic<bool> g_traceSysFindAllIdle{true};
std::atomic<bool> g_tracePsFindAllIdle{true};
std::atomic<bool> g_traceBmFindAllIdle{true};
std::atomic<bool> g_traceFindAllAbort{false};

std::atomic<bool>& FindAllIdleFlag(TraceViewKind kind) {
    switch (kind) {
    case TraceViewKind::Sys:
        return g_traceSysFindAllIdle;
    case TraceViewKind::Ps:
        return g_tracePsFindAllIdle;
    case TraceViewKind::BusMonitor:
        return g_traceBmFindAllIdle;
    case TraceViewKind::L1:
    case TraceViewKind::Info: // the information view has no find all
        break;
    }
    return g_traceL1FindAllIdle;
}

bool AllFindAllIdle() {
    return g_traceL1FindAllIdle.load() && g_traceSysFindAllIdle.load() && g_tracePsFindAllIdle.load() &&
           g_traceBmFindAllIdle.load();
}

namespace {
std::function<void(const std::string&)>& SearchStatusSink() {
    // Built on first use, so it is ready even if another file's static initializer sets the sink.
    static std::function<void(const std::string&)> sink;
    return sink;
}
} // namespace

void SetTraceSearchStatusSink(std::function<void(const std::string& text)> sink) {
    SearchStatusSink() = std::move(sink);
}

void ShowTraceSearchStatus(const std::string& text) {
    // Calling an empty std::function would throw, so the text is dropped while no sink is set.
    if (SearchStatusSink())
        SearchStatusSink()(text);
}

std::string TraceSearchProgressText(std::string_view text, int64_t examined, int64_t total, int64_t found) {
    char counts[160];
    if (found >= 0)
        std::snprintf(counts, sizeof counts, "\": %lld of %lld rows, %lld found (press Esc to stop)",
                      static_cast<long long>(examined), static_cast<long long>(total),
                      static_cast<long long>(found));
    else
        std::snprintf(counts, sizeof counts, "\": %lld of %lld rows (press Esc to stop)",
                      static_cast<long long>(examined), static_cast<long long>(total));
    std::string out = "Searching \"";
    // Shows at most the first 64 bytes of the search text; counts begins with the closing quote.
    // Text abc with 4096, 10000 and 3 gives: Searching "abc": 4096 of 10000 rows, 3 found (press
    // Esc to stop).
    out.append(text.substr(0, 64));
    out += counts;
    return out;
}
