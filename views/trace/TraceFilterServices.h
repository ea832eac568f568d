#pragma once
// What the trace views need of the trace filters: the find-by-filter dialog
// and the evaluation of its criteria, the application's criterion operand
// list and its saved layer-1 filters. The program implements it over the
// filters' own services; the views never reach the shell.
//
// Threads: RunFindByFilter runs on the user-interface thread. Evaluate,
// Operand and SavedL1Filter are called by find-all workers too: they touch
// no window, and what they answer stays valid while a search runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TraceViewTypes.h"

class RegData;
class TargetTypeDB;
struct L1ModuleEntry;

// How a view prepares the find-by-filter dialog.
struct TraceFindByFilterRequest {
    TraceViewKind kind = TraceViewKind::L1;
    const TargetTypeDB* database = nullptr; // the layer-1 view's database
    bool findAllIdle = true;                // no find all of the kind runs
    bool caseSensitive = false;
    bool includeLost = false;
    int32_t direction = 1; // 1 down, 0 up
    std::string text;
    std::string lastCriterion;
    std::string lastGroup;
    RegData* conditionStore = nullptr; // the application's history lists
    int32_t simOptionBits = 0;
    int32_t chosenSim = 0;
    int32_t simCount = 1;
    int64_t lastRow = -1;
};

// What it gives back. code: kFindNext, kFindAll; anything else does nothing.
struct TraceFindByFilterResult {
    static constexpr int kFindNext = 1;
    static constexpr int kFindAll = 3;
    int code = 0;
    bool caseSensitive = false;
    bool includeLost = false;
    bool optionFlag = false; // kept by the system-trace view as its whole-word flag
    int32_t direction = 1;
    std::string criterion;
    std::string group;
    int32_t simOptionBits = 0;
    int32_t chosenSim = 0;
    // The find-all range: rows fromRow..toRow, or with byTime the
    // milliseconds before and after the selected row's time.
    bool byTime = false;
    int64_t fromRow = 0;
    int64_t toRow = -1;
    int64_t msBefore = 0;
    int64_t msAfter = 0;
};

class TraceFilterServices {
public:
    virtual ~TraceFilterServices() = default;
    // The dialog, modal; the neutral answer has code 0.
    virtual TraceFindByFilterResult RunFindByFilter(const TraceFindByFilterRequest& request) = 0;
    // Whether criterion matches the caller's record, each operand (an index
    // into the operand list) tested by leaf; SyntaxError when it does not
    // parse.
    virtual FindMatch Evaluate(const std::string& criterion,
                               const std::function<bool(int32_t operand)>& leaf) = 0;
    // The operand text at index; false outside the list.
    virtual bool Operand(int32_t index, std::string& text) = 0;
    // The layer-1 modules of the saved filter an operand "DefaultFilter_..."
    // names; null when there is none.
    virtual const std::vector<L1ModuleEntry>* SavedL1Filter(const std::string& name) = 0;
};
