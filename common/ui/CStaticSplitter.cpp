/*
 * Makes splitter bars immovable by replacing the handles. QSplitter calls createHandle for its
 * bars, and the returned handle accepts mouse events without forwarding them to the base class, so
 * no drag begins.
 */
#include "CStaticSplitter.h"

#include <QMouseEvent>

namespace {
// A bar that takes no mouse input and shows no resize cursor.
class FixedHandle : public QSplitterHandle {
public:
    FixedHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
        // Replaces the resize cursor that the QSplitterHandle constructor has set.
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};
} // namespace

CStaticSplitter::CStaticSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    // Keeps panes from being collapsed to zero size.
    setChildrenCollapsible(false);
}

QSplitterHandle* CStaticSplitter::createHandle() {
    return new FixedHandle(orientation(), this);
}
