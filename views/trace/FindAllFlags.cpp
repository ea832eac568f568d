#include "FindAllFlags.h"

std::atomic<bool> g_traceL1FindAllIdle{true};
std::atomic<bool> g_traceSysFindAllIdle{true};
std::atomic<bool> g_tracePsFindAllIdle{true};
std::atomic<bool> g_traceFindAllAbort{false};

std::atomic<bool>& FindAllIdleFlag(TraceViewKind kind) {
    switch (kind) {
    case TraceViewKind::Sys:
        return g_traceSysFindAllIdle;
    case TraceViewKind::Ps:
        return g_tracePsFindAllIdle;
    case TraceViewKind::L1:
    case TraceViewKind::Info: // the information view has no find all
        break;
    }
    return g_traceL1FindAllIdle;
}

bool AllFindAllIdle() {
    return g_traceL1FindAllIdle.load() && g_traceSysFindAllIdle.load() && g_tracePsFindAllIdle.load();
}
