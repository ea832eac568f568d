/*
 * Checks a keyboard-map dialog three ways: its contents, its selection behaviour and the menu
 * command that opens it. For the contents, the data file and the live table are both reduced to
 * rows of strings, so they can be compared one row at a time. The selection test sends real mouse
 * events to the table's viewport, then moves the focus to another window and reads a pixel of the
 * painted result. The last test goes through the main window's menu and inspects the dialog from a
 * callback while it is open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <array>
#include <vector>

#include "CHotKeyTableDlg.h"
#include "DialogFrameRig.h"
#include "FakeControlChooser.h"
#include "MainCommandIds.h"
#include "QtTestEnvironment.h"

namespace {
// The expected table: one line a row, the four cells separated by tabs.
std::vector<QStringList> ExpectedRows() {
    // A file that can't be opened is recorded as a failure but doesn't stop here, because gtest's
    // ASSERT macros need a function returning void. The result is then empty, and the caller's row
    // count check ends the test.
    QFile file(QString::fromUtf8(LUMBRIX_TEST_DATA_DIR) + QStringLiteral("/keyboard_map.tsv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::vector<QStringList> rows;
    // Skipping empty parts drops the piece after a final newline. The split at tabs keeps empty
    // cells, so "a\t\tb" still gives three cells and later columns don't shift.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        rows.push_back(line.split('\t'));
    return rows;
}

std::vector<QStringList> TableRows(const QTableWidget& list) {
    std::vector<QStringList> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list.columnCount(); ++column)
            cells << (list.item(row, column) ? list.item(row, column)->text() : QStringLiteral("<none>"));
        rows.push_back(cells);
    }
    return rows;
}

// The rectangle is in viewport coordinates, so clicks and grabs that use it must go to the
// viewport and not to the table itself.
QRect CellRect(const QTableWidget& list, int row, int column) {
    return list.visualRect(list.model()->index(row, column));
}
} // namespace

TEST(HotKeyTableDlg, HoldsTheFixedTableCellByCell) {
    CHotKeyTableDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Keyboard Map");
    QTableWidget* list = dialog.findChild<QTableWidget*>("1140");
    ASSERT_EQ(list, dialog.List());
    const std::vector<QStringList> expected = ExpectedRows();
    // The expected side is checked first, so an unreadable or shortened data file can't pass by
    // matching an equally short table.
    ASSERT_EQ(expected.size(), 41u);
    ASSERT_EQ(list->columnCount(), 4);
    const std::vector<QStringList> actual = TableRows(*list);
    // Both sizes must agree before the loop, which indexes the actual rows by the expected count.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(actual[row], expected[row]) << "row " << row;

    const char* titles[] = {"View", "Command", "Keys", "Description"};
    const int widths[] = {100, 150, 150, 350};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), titles[column]);
        EXPECT_EQ(list->columnWidth(column), widths[column]);
        // A bit test, since the alignment may carry a vertical flag as well.
        EXPECT_TRUE(list->horizontalHeader()->defaultAlignment() & Qt::AlignLeft);
    }
}

TEST(HotKeyTableDlg, OneWholeRowIsSelectedAndStaysVisibleWithoutTheFocus) {
    // A desktop whose inactive windows draw their selections in grey.
    const QPalette appPalette = QApplication::palette();
    QPalette greyed = appPalette;
    greyed.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
    QApplication::setPalette(greyed);
    // The destructor puts the palette back even when an ASSERT returns early. It is declared
    // before the dialog, so it runs after the dialog is gone.
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{appPalette};

    CHotKeyTableDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTableWidget* list = dialog.List();
    QWidget* viewport = list->viewport();

    // Plain, Ctrl and Shift clicks on rows 2, 4 and 6. A table with extended selection would end
    // up with several rows selected; here only the last one clicked, row 6, may remain.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellRect(*list, 2, 1).center());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, CellRect(*list, 4, 2).center());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, CellRect(*list, 6, 0).center());
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), 6);
    EXPECT_EQ(list->selectedItems().size(), 4) << "the whole row";

    // Read-only: a double click opens no editor.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, CellRect(*list, 6, 3).center());
    // Qt's default delegate edits text in a line edit that is a child of the viewport, so finding
    // none means no editor was opened.
    EXPECT_TRUE(viewport->findChildren<QLineEdit*>().isEmpty()) << "an editor opened";
    EXPECT_EQ(list->item(6, 3)->text(), ExpectedRows()[6][3]);

    // Another window takes the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation is asynchronous. Grabbing before the dialog has lost it could show the active
    // colours and prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isActiveWindow() && !list->hasFocus(); }, 5000));
    const QImage image = viewport->grab().toImage();
    const QRect cell = CellRect(*list, 6, 3);
    // The far right end of the description cell holds no text.
    const QPoint spot(cell.right() - 3, cell.center().y());
    // The grabbed image is in device pixels while the cell is in logical ones: at a ratio of 2, x
    // = 100 is read at 200.
    const qreal ratio = image.devicePixelRatio();
    // The inactive highlight was set to grey above, so this match with the active colour shows
    // that the selection isn't drawn greyed.
    EXPECT_EQ(image.pixelColor(QPoint(int(spot.x() * ratio), int(spot.y() * ratio))),
              list->palette().color(QPalette::Active, QPalette::Highlight));
}

TEST(HotKeyTableDlg, HelpKeyboardMapOpensItFromTheMainWindow) {
    DialogFrameRig rig;
    QAction* action = rig.MenuAction("&Help", kCmdKeyboardMap);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+Alt+K"));

    FakeControlChooser chooser;
    QString title;
    int rows = 0;
    // The title and row count are copied into locals, so the checks after the trigger don't touch
    // the dialog. If the table isn't found, rows stays 0 and the last check fails.
    chooser.dialogAnswer = [&](QDialog& dialog) {
        title = dialog.windowTitle();
        if (auto* list = dialog.findChild<QTableWidget*>("1140"))
            rows = list->rowCount();
        dialog.accept();
    };
    action->trigger();
    EXPECT_EQ(chooser.dialogCalls, 1);
    EXPECT_EQ(title, "Keyboard Map");
    EXPECT_EQ(rows, 41);
}
