#pragma once
// Small value types shared by the trace list views: the view kinds, what a
// search looks for, a decoded row and the position a view reports.
#include <cstdint>
#include <string>
#include <vector>

// The record kind a list view shows.
// BusMonitor: the bus-monitor trace window (pathwatch), keyed by module id.
enum class TraceViewKind : int { L1 = 0, Sys = 1, Ps = 2, Info = 3, BusMonitor = 4 };

// Find by text (0) or by a filter criterion (1).
enum class FindMode : int { Text = 0, Filter = 1 };

// What find next and find all look for.
struct FindCriteria {
    std::string text; // the search text (text mode; also the text of the titles)
    bool caseSensitive = false;
    bool down = true; // find next: 1 down/next, 0 up/previous
    FindMode mode = FindMode::Text;
    std::string criterion;      // filter mode
    std::string criterionGroup; // the name of the criterion's group
    bool includeLost = false;   // filter mode: lost-record notes match
    // Layer-1 frame grouping of find all (the find dialogs' option bits:
    // bit 0 "2G" chosen, else 3G; bit 1 "Nearest" chosen) and the SIM
    // (0-based) whose frames group the hits when "Nearest" is not chosen.
    int32_t groupOptions = kGroupNearest;
    int32_t sim = 0;
    static constexpr int32_t kGroup2G = 1;
    static constexpr int32_t kGroupNearest = 2;
};

// The answer of a record to a search.
enum class FindMatch { No, Yes, SyntaxError };

// One decoded row: the record it shows, the record's type (it drives the
// row's colour) and the text of every column. A slot of the item cache keeps
// its strings between uses, so refilling it allocates nothing once warm.
struct TraceRow {
    int64_t record = -1;
    int32_t type = 0;
    std::vector<std::string> cells;
};

// Where a view stands, for navigation and synchronisation: the record of the
// middle visible row and the record of the selected row when it is visible
// (-1 otherwise).
struct TracePosition {
    int32_t documentId = 0;
    TraceViewKind kind = TraceViewKind::L1;
    int32_t viewKey = 0;
    int64_t middleRecord = -1;
    int64_t selectedRecord = -1;
    bool operator==(const TracePosition&) const = default;
};
