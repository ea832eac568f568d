#pragma once
// The list text search of the program's lists (FindListCtrlItem), without a
// window: keep only the first selected row (select row 0 when none is), let
// the list's own find look for the text from there, then make the row it
// answers the only selected row, centred in the view, or say "Search string
// not found.". The list decides how its rows are searched: a plain list
// matches the beginnings of its rows' texts; a trace list runs its record
// search, which may ask questions and answer later.
#include <cstdint>
#include <functional>
#include <string>

// Where the list's find begins: the first selected row (-1: none was
// selected, so row 0 has just been selected and the search stands before
// it) and whether that row is itself looked at.
struct ListFindStart {
    int64_t current = -1;
    bool includeCurrent = false;
};

// The answers of a list's find: a row (0 or more), or one of these.
inline constexpr int64_t kListFindNotFound = -1; // "Search string not found."
// Ended without a row and without that message (Escape, the view closed,
// or the list told the user why).
inline constexpr int64_t kListFindEnded = -2;

using ListFindAnswer = std::function<void(int64_t row)>;

// The list a search runs in. Rows are the list's own (absolute) rows.
class ListFindTarget {
public:
    static constexpr const char* kNotFoundText = "Search string not found.";

    virtual ~ListFindTarget() = default;
    // The first selected row, -1 when none is.
    virtual int64_t FirstSelectedRow() const = 0;
    // Makes the row the only selected and focused one, leaving the view
    // where it is (nothing when the list has no such row).
    virtual void KeepOnlySelected(int64_t row) = 0;
    // Makes the row the only selected and focused one and scrolls it to
    // the middle of the view unless it is shown whole.
    virtual void SelectAndCenter(int64_t row) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The list's own find: answers exactly once, at once or later on the
    // list's thread, unless the search is dropped with the list.
    virtual void FindItem(const ListFindStart& start, const std::string& text, ListFindAnswer answer) = 0;
};

// includeCurrent 0: the search starts after the first selected row, 1: at
// it. done, when given, is set to 1 once the list has answered, found or
// not. The list must stay valid until it answers. Returns 0.
int FindListCtrlItem(ListFindTarget& list, const std::string& text, int includeCurrent, int32_t* done = nullptr);

// The first row a prefix search looks at: after (or at) the current row;
// with nothing selected row 0 (includeCurrent) or row 1.
int64_t FirstRowToSearch(const ListFindStart& start);
