/*
 * Turns a close request into a real close or a refusal, as the close rule decides.
 */
#include "CChildFrame.h"

#include <QCloseEvent>

#include "ChildFrameCloseRule.h"

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose, true);
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetTitle(int key, const std::string& title) {
    viewKey_ = key;
    setWindowTitle(QString::fromStdString(title));
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Decided before the handler runs, so a key changed there cannot alter the outcome.
    const ChildFrameCloseAction action = ChildFrameCloseRule(viewKey_, closable_);
    if (onClose_)
        onClose_(*this, action.closeFrame);
    if (action.closeFrame) {
        QMdiSubWindow::closeEvent(event);
    } else {
        // An ignored event keeps the frame alive despite WA_DeleteOnClose.
        event->ignore();
    }
}
