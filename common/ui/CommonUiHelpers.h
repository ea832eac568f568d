#pragma once
// Window helpers of the main program: list-control selection and scrolling,
// the port combo box, visibility, the main window, fonts and the lower pane
// of a view's frame. A list control is any QAbstractItemView (QTableWidget,
// QListWidget, a table view over a model); rows are rows of its root index.
#include "LinkDialogSupport.h" // FillComPortCombo (device path, port number as item data)

class QAbstractItemView;
class QFont;
class QFontMetrics;
class QMainWindow;
class QWidget;

// --------------------------------------------------------- list controls
// Clears the selection and the focus row, then selects and focuses the top
// visible row (nothing more on an empty list).
void ListCtrlSelectTopItem(QAbstractItemView* list);
// Clears the selection, selects and focuses the row and, unless the row is
// already fully visible, scrolls it to the middle of the view. A row outside
// the list only clears the selection.
void ListCtrlSelectAndCenter(QAbstractItemView* list, int row);
// Clears the selection, selects selectRow (none for -1 or a row outside the
// list) and scrolls scrollRow to the middle unless it is fully visible. When
// the selected row lies more than half a page from scrollRow, the view then
// scrolls further so that the selected row stays 35 pixels inside it.
void ListCtrlSelectAndScroll(QAbstractItemView* list, int scrollRow, int selectRow);
// Position of the first selected row for ListCtrlGetNextSelectedItem: the
// row + 1, or 0 when no row is selected.
int ListCtrlGetFirstSelectedItemPosition(const QAbstractItemView* list);
// Returns the row at the position (position - 1) and advances the position
// to the next selected row below it (0 when there is none). Returns -1 and
// leaves the position at 0 when it already was 0 or past the list.
int ListCtrlGetNextSelectedItem(const QAbstractItemView* list, int& position);

// --------------------------------------------------------------- windows
// 1 when the widget is not null and visible, else 0.
int IsWindowVisibleSafe(const QWidget* window);
// The main window: the one registered with SetAppMainWnd while it lives,
// else the first top-level QMainWindow; null off the user-interface thread
// or without an application.
QMainWindow* GetAppMainWnd();
// Registers the program's main window (null unregisters).
void SetAppMainWnd(QMainWindow* window);
// Gives the widget the font; repaints it when redraw is set.
void SetWindowFont(QWidget* window, const QFont& font, bool redraw = true);
// The pane at row 1, column 0 of the splitter of the view's frame: the
// second widget of the nearest vertical QSplitter above the view (its first
// widget when that is a horizontal splitter); null when there is none.
QWidget* GetParentFrameLowerPane(QWidget* view);

// ------------------------------------------------------------------ text
// FitTextWithEllipsis (CommonHelpers.h) measured with the font's metrics.
const char* FitTextWithEllipsis(const QFontMetrics& metrics, const char* text, int width, int margin);
