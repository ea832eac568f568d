#include "CTreeEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CTreeEdit::CTreeEdit(QWidget* parent) : QLineEdit(parent) {}

void CTreeEdit::SendEnterToParent() {
    if (QWidget* parent = parentWidget()) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(parent, &enter);
    }
}

bool CTreeEdit::event(QEvent* event) {
    // Every key, Tab and the dialog keys included, comes to the box.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void CTreeEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter)
        SendEnterToParent();
    QLineEdit::keyPressEvent(event);
    // The parent has had its one Enter: the key does not travel on to it.
    if (enter)
        event->accept();
}

void CTreeEdit::mousePressEvent(QMouseEvent* event) {
    if (isVisible()) {
        if (!rect().contains(event->position().toPoint())) {
            releaseMouse();
            SendEnterToParent();
        } else {
            grabMouse();
        }
    }
    QLineEdit::mousePressEvent(event);
}

void CTreeEdit::focusOutEvent(QFocusEvent* event) {
    SendEnterToParent();
    QLineEdit::focusOutEvent(event);
}
