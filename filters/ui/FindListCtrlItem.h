#pragma once
// The list text search on a Qt list (ListTextSearch.h): keeps only the
// first selected row (row 0 when none is), finds the next row, makes it the
// only selected and current row and scrolls it to the middle of the view;
// not found: "Search string not found.". Without a find of its own the
// list matches the rows whose first column begins with the text, ignoring
// case, without wrapping at the end.
//
// Widgets live on the user-interface thread: called there, the search
// starts at once; called on another thread, it is posted to the list's
// thread and runs there (the caller must keep done valid until it is set).
// Returns 0.
#include <cstdint>
#include <functional>
#include <string>

#include "ListTextSearch.h"

class QAbstractItemView;

// The list's own find (its rows' search, which may answer later) and where
// its messages go; either may be left empty (the prefix match, the
// program's message box).
struct ListFindHooks {
    std::function<void(const ListFindStart& start, const std::string& text, ListFindAnswer answer)> find;
    std::function<void(const std::string& text)> show;
};

// includeCurrent 0: the search starts after the current (first selected)
// row, 1: at it; with no row selected row 0 is selected and the search
// starts before it (1) or after it (0). done, when given, is set to 1 once
// the list has answered, found or not.
int FindListCtrlItem(QAbstractItemView* list, const std::string& text, int includeCurrent,
                     int32_t* done = nullptr, ListFindHooks hooks = {});
