#pragma once
// Process-wide state of find all, shared by every trace list view: one idle
// flag per view kind (true while no find all of that kind runs; the find
// dialogs disable "&Find all" and the shell refuses disturbing actions while
// it is false) and one abort flag every find-all worker reads (Escape in any
// list view sets it; a worker clears it when it starts).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "TraceViewTypes.h"

extern std::atomic<bool> g_traceL1FindAllIdle;
extern std::atomic<bool> g_traceSysFindAllIdle;
extern std::atomic<bool> g_tracePsFindAllIdle;
extern std::atomic<bool> g_traceBmFindAllIdle;
extern std::atomic<bool> g_traceFindAllAbort;

// The idle flag of a view kind.
std::atomic<bool>& FindAllIdleFlag(TraceViewKind kind);
// True while no find all of any kind runs.
bool AllFindAllIdle();

// The status pane that shows a running search (user-interface thread only):
// the program sets the sink once; the views show how far a find next or a
// find all has come, and an empty text when it ends.
void SetTraceSearchStatusSink(std::function<void(const std::string& text)> sink);
void ShowTraceSearchStatus(const std::string& text);
// "Searching "%s": %lld of %lld rows (press Esc to stop)" and, for find all,
// with ", %lld found".
std::string TraceSearchProgressText(std::string_view text, int64_t examined, int64_t total,
                                    int64_t found = -1);
