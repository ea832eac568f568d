/*
 * Holds one trace window per frame, passes a reload on to it by kind and takes the frame out of
 * the shared data on closing.
 */
#include "CSWTRChildFrame.h"

#include <QCloseEvent>

#include "CSWTRView.h"

const char* SwtrFrameCaption(int kind) {
    switch (kind) {
    case kSwtrPieKind:
        return "Software Tracer Pie Chart";
    case kSwtrAreaKind:
        return "Software Tracer Percentage Chart";
    default:
        return "Software Tracer";
    }
}

CSWTRChildFrame::CSWTRChildFrame(int kind, QWidget* parent) : QMdiSubWindow(parent), kind_(kind) {
    setAttribute(Qt::WA_DeleteOnClose);
}

CSWTRView* CSWTRChildFrame::TimelineView() const {
    return dynamic_cast<CSWTRView*>(widget());
}

void CSWTRChildFrame::Reload() {
    QWidget* view = widget();
    if (!view)
        return;
    // Charts are reached through SwtrReloadable, so this code needs neither chart class.
    if (kind_ == kSwtrPieKind || kind_ == kSwtrAreaKind) {
        if (auto* chart = dynamic_cast<SwtrReloadable*>(view))
            chart->Reload();
        return;
    }
    if (CSWTRView* timeline = TimelineView())
        timeline->Reload();
}

void CSWTRChildFrame::closeEvent(QCloseEvent* event) {
    TraceloomFrame*& kept = traceloom_shared_data.FrameOfKind(kind_);
    // Another frame of this kind may hold the shared pointer by now, and it must keep it.
    if (kept == static_cast<TraceloomFrame*>(this))
        kept = nullptr;
    QMdiSubWindow::closeEvent(event);
}
