/*
 * Sends Enter and Delete to the parent first, then to the table, and accepts the event so Qt does
 * not propagate it again.
 */
#include "CEditListCtrl.h"

#include <QKeyEvent>

#include "ControlSupport.h"

void CEditListCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
        ForwardKeyToParent(this, event->key());
        QTableWidget::keyPressEvent(event);
        event->accept(); // the parent has it already
        return;
    default:
        break;
    }
    QTableWidget::keyPressEvent(event);
}
