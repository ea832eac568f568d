#pragma once
// Controls the UMTS engineering-mode pages share.
//
// A report-style list of the engineering-mode pages: a header of titled
// columns (a width below 0, -n, shares the list's width among n columns),
// full-row selection, a fixed number of empty rows made once; refreshes only
// rewrite cell texts (ApplyEmGrid).
#include <vector>

#include "EmFormValues.h"

class EmPage;
class QCheckBox;
class QTableWidget;
class QWidget;

// Object name "list<id>".
QTableWidget* MakeEmList(int id, const std::vector<EmListColumn>& columns, int rows, QWidget* parent = nullptr);

// The check box "Auto switch" (object name "check1658"): a click toggles the
// page's decoder flag and the box shows the flag (nothing without a decoder).
QCheckBox* MakeEmAutoSwitch(EmPage* page, QWidget* parent = nullptr);
