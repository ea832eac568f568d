#pragma once
// A report-style list of the engineering-mode pages: a header of titled
// columns (a width below 0, -n, shares the list's width among n columns),
// full-row selection, a fixed number of empty rows made once; refreshes only
// rewrite cell texts (ApplyEmGrid).
#include <vector>

#include "EmFormValues.h"

class QTableWidget;
class QWidget;

// Object name "list<id>".
QTableWidget* MakeEmList(int id, const std::vector<EmListColumn>& columns, int rows, QWidget* parent = nullptr);
