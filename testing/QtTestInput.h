#pragma once
// A user's input to standard Qt widgets in window tests, through QTest's own
// mouse and key events, so that Qt calls the widget's handlers in its own
// order (a combo closes its list before it applies the chosen row).
#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>

// Chooses the combo's entry `text` as a user does: a click (F4 on a combo
// with an edit field) opens the list, Home and Down move to the entry,
// Return takes it. False when the entry is
// missing or the list did not open or close. The combo must be shown.
inline bool ChooseComboEntry(QComboBox* combo, const QString& text) {
    const int row = combo->findText(text);
    if (row < 0)
        return false;
    if (combo->isEditable())
        QTest::keyClick(combo, Qt::Key_F4);
    else
        QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return false;
    QTest::keyClick(list, Qt::Key_Home);
    for (int k = 0; k < combo->count() && list->currentIndex().row() != row; ++k)
        QTest::keyClick(list, Qt::Key_Down);
    if (list->currentIndex().row() != row) {
        QTest::keyClick(list, Qt::Key_Escape);
        return false;
    }
    QTest::keyClick(list, Qt::Key_Return);
    return !list->window()->isVisible();
}
