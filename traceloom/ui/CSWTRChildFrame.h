#pragma once
// The frame of a software-trace window in the main window's MDI area. Its
// kind says which window it holds (0 the timeline, 1 the pie chart, 2 the
// percentage chart) and which shared pointer it clears when it closes. It
// keeps the caption its creator set.
#include <QMdiSubWindow>

#include "TraceloomSharedData.h"

class CSWTRView;

// "Software Tracer", "Software Tracer Pie Chart", "Software Tracer Percentage Chart".
const char* SwtrFrameCaption(int kind);

// A window a frame of kind 1 or 2 holds: reloaded with its frame.
class SwtrReloadable {
public:
    virtual ~SwtrReloadable() = default;
    virtual void Reload() = 0;
};

class CSWTRChildFrame : public QMdiSubWindow, public TraceloomFrame {
public:
    explicit CSWTRChildFrame(int kind = kSwtrTimelineKind, QWidget* parent = nullptr);

    int kind() const { return kind_; }
    // Reloads the active view by kind; nothing without one.
    void Reload();
    CSWTRView* TimelineView() const;

protected:
    // Clears the shared pointer of its kind, then closes.
    void closeEvent(QCloseEvent* event) override;

private:
    int kind_;
};
