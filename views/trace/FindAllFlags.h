#pragma once
// Process-wide state of find all, shared by every trace list view: one idle
// flag per view kind (true while no find all of that kind runs; the find
// dialogs disable "&Find all" and the shell refuses disturbing actions while
// it is false) and one abort flag every find-all worker reads (Escape in any
// list view sets it; a worker clears it when it starts).
#include <atomic>

#include "TraceViewTypes.h"

extern std::atomic<bool> g_traceL1FindAllIdle;
extern std::atomic<bool> g_traceSysFindAllIdle;
extern std::atomic<bool> g_tracePsFindAllIdle;
extern std::atomic<bool> g_traceFindAllAbort;

// The idle flag of a view kind.
std::atomic<bool>& FindAllIdleFlag(TraceViewKind kind);
// True while no find all of any kind runs.
bool AllFindAllIdle();
