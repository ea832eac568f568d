#pragma once
// A notice box that does not block: it is shown and the call returns at once,
// with no event loop of its own. closed runs when the box goes (closed by the
// user, or destroyed with its parent).
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

QMessageBox* OpenNoticeBox(QWidget* parent, const QString& text, std::function<void()> closed);
