#pragma once
// The report-view list controls of the engineering-mode pages: titled
// columns, a fixed number of rows of empty cells, full-row select, no
// editing; object name "list<id>". Widths are set by the page.
//
//   QTableWidget* list = MakeEmReportList(1651, {"FreqBand", "ARFCN"}, 6, content);
//   list->setGeometry(MapDialogRect({253, 175, 237, 72}));
//   SetEmListColumnWidths(list, (list->width() - 21) / 2);
//   ApplyEmGrid(list, model.GsmCells());
#include <vector>

class QRect;
class QTableWidget;
class QWidget;

QTableWidget* MakeEmReportList(int id, const std::vector<const char*>& titles, int rows, QWidget* parent);
// The same list placed at a rectangle of dialog units.
QTableWidget* MakeEmReportList(int id, const std::vector<const char*>& titles, int rows, const QRect& units,
                               QWidget* parent);
// From now on a column given less room than its title needs is widened to
// show it whole (the list scrolls); a width of 0 hides the column and stays.
void KeepEmListTitlesWhole(QTableWidget* list);
// Every column width pixels wide.
void SetEmListColumnWidths(QTableWidget* list, int width);
// Rows to count (new rows get empty cells).
void SetEmListRowCount(QTableWidget* list, int count);
