#pragma once
// The frame of a RAZE window in the main window's MDI area. Its kind says
// which window it holds (0 the timeline, 1-6 and 9 the statistic windows),
// how it reloads and under which window-map slot its placement is saved.
#include <QMdiSubWindow>

#include <string>

#include "LoadscopeSharedData.h"

class CMcuView;

// "Load Analysis Profile" ... "Load Analysis Extra Info (Statisitcs)".
const char* LoadscopeFrameCaption(int kind);

class CMcuChildFrame : public QMdiSubWindow, public LoadscopeFrame {
public:
    explicit CMcuChildFrame(int kind = 0, QWidget* parent = nullptr);

    int FrameKind() const { return frameKind_; }
    // Re-initialises and repaints the active view by frame kind.
    void Reload();
    CMcuView* TimelineView() const;

    WindowPlacement GetPlacement() const override;
    void SetPlacement(const WindowPlacement& placement) override;

protected:
    // Forgets the frame in the shared data and saves its placement, then closes.
    void closeEvent(QCloseEvent* event) override;

private:
    int frameKind_;
};
