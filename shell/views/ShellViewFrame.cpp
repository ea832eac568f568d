/*
 * Handles the closing of a view's frame; the searches are ended and the key refreshed before the
 * rule is asked, so this happens even when the frame stays.
 */
#include "ShellViewFrame.h"

#include <QCloseEvent>

#include "DocViewWindow.h"
#include "TraceViewAdapters.h"

ShellViewFrame::ShellViewFrame(DocViewWindow* view, QWidget* parent) : CChildFrame(parent), view_(view) {}

ShellViewFrame::~ShellViewFrame() = default;

void ShellViewFrame::closeEvent(QCloseEvent* event) {
    if (view_) {
        // Hidden or destroyed, the view's search ends with its frame.
        if (auto* list = dynamic_cast<TraceViewAdapter*>(view_))
            list->EndSearches();
        SetViewKey(view_->ViewKey());
    }
    if (!rule_) {
        CChildFrame::closeEvent(event);
        return;
    }
    // Calls Qt's handler directly, so CChildFrame's own is skipped.
    if (rule_(*this))
        QMdiSubWindow::closeEvent(event);
    else
        event->ignore();
}
