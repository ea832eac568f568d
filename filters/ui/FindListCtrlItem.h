#pragma once
// The list text search: finds the next row of a list whose first column
// begins with a text (ignoring case), without wrapping at the end, makes it
// the only selected and current row and scrolls it to the middle of the
// view. Not found: "Search string not found.".
//
// Widgets live on the user-interface thread: called there, the search runs
// at once; called on another thread, it is posted to the list's thread and
// runs there (the caller must keep done valid until it is set). Returns 0.
#include <cstdint>
#include <string>

class QAbstractItemView;

// includeCurrent 0: the search starts after the current (first selected)
// row, 1: at it; with no row selected row 0 is selected and the search
// starts before it (1) or after it (0). done, when given, is set to 1 at
// the end, found or not.
int FindListCtrlItem(QAbstractItemView* list, const std::string& text, int includeCurrent,
                     int32_t* done = nullptr);
