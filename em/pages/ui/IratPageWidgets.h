#pragma once
// What the pages of the "3G/IRAT Status" window share: texts placed in
// dialog units, the "Auto switch" check box that turns the decoder's
// automatic page switching, the inter-RAT parameter list whose columns the
// parameter source shows and hides, and the three legend lists.
#include <array>

#include "IratTables.h"

class EmPage;
class QCheckBox;
class QLabel;
class QRect;
class QTableWidget;
class QWidget;

// The layout of a page made now: tdd when given, else the target feature
// LUMBRIX_DB_FOR_TDD.
bool IratTargetIsTdd(const bool* tdd);

// A static text at a rectangle of dialog units; object name "static<id>"
// when id is not 0.
QLabel* MakeEmStatic(QWidget* parent, const char* text, const QRect& units, int id = 0);

// The "Auto switch" box of the UMTS pages (MakeEmAutoSwitch) on the page's
// content at a rectangle of dialog units.
QCheckBox* MakeIratAutoSwitch(EmPage* page, const QRect& units);

// The parameter list 1655: one row, every column (W - 5) / n wide; returns
// that width (the column unit).
QTableWidget* MakeIratParameterList(const IratParameterRow& row, const QRect& units, QWidget* parent, int& unit);
// The progress and source texts, the row's values, its shown columns at unit
// and hidden ones at width 0.
void ApplyIratParameterRow(QLabel* progress, QLabel* source, QTableWidget* list, const IratParameterRow& row,
                           int unit);

// The legends 1680, 1678, 1679 at their rectangles; qsearchReduce is what
// the code columns of "qsearch_i_tb" leave of W (140 or 130).
std::array<QTableWidget*, 3> MakeIratLegends(QWidget* parent, const std::array<QRect, 3>& units, int qsearchReduce);
