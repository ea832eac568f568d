/*
 * Frames one MDI child window and decides by its kind and by the widget it holds how to reload it.
 * On closing it withdraws itself from the frames array in loadscope_shared_data, which is indexed
 * by kind.
 */
#include "CMcuChildFrame.h"

#include <QCloseEvent>

#include "CMcuView.h"
#include "FramePlacement.h"
#include "McuChartFactory.h"
#include "McuStatisticView.h"

const char* LoadscopeFrameCaption(int kind) {
    switch (kind) {
    case 1:
        return "Load Analysis Statistics";
    case 2:
        return "Load Analysis Usage History";
    case 3:
        return "Load Analysis Usage Distribution";
    case 4:
        return "Load Analysis Average EMI Usage Ratio";
    case 5:
        return "Load Analysis Task EMI Usage Ratio";
    case 6:
        return "Load Analysis IPC Usage Ratio";
    case 9:
        return "Load Analysis Extra Info (Statisitcs)";
    default:
        return "Load Analysis Profile";
    }
}

CMcuChildFrame::CMcuChildFrame(int kind, QWidget* parent) : QMdiSubWindow(parent), frameKind_(kind) {
    setObjectName("McuChildFrame");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LoadscopeFrameCaption(kind));
    TrackFramePlacement(this);
}

CMcuView* CMcuChildFrame::TimelineView() const {
    return dynamic_cast<CMcuView*>(widget());
}

void CMcuChildFrame::Reload() {
    // Tested by type before the kind is looked at, so a statistic view reloads whatever its kind
    // number is.
    if (auto* statistic = dynamic_cast<McuStatisticView*>(widget())) {
        statistic->ReloadView();
        return;
    }
    if (frameKind_ >= 2 && frameKind_ <= 6) {
        if (McuChartFactory* charts = GetMcuChartFactory(); charts && widget())
            charts->Reload(widget());
        return;
    }
    // Null when the frame is empty or holds another widget; the reload then does nothing.
    CMcuView* view = TimelineView();
    if (!view)
        return;
    view->Init();
    view->update();
}

WindowPlacement CMcuChildFrame::GetPlacement() const {
    return GetFramePlacement(const_cast<CMcuChildFrame*>(this));
}

void CMcuChildFrame::SetPlacement(const WindowPlacement& placement) {
    SetFramePlacement(this, placement);
}

void CMcuChildFrame::closeEvent(QCloseEvent* event) {
    int kind = frameKind_;
    // Maps negative, too large and unused kinds to 0, which keeps the array index in range.
    if (kind < 0 || kind >= kLoadscopeFrameKinds || kind == 7 || kind == 8)
        kind = 0;
    // Another frame may hold this entry, so it is cleared only if it is this one; WA_DeleteOnClose
    // would otherwise leave it dangling.
    if (loadscope_shared_data.frames[static_cast<size_t>(kind)] == this)
        loadscope_shared_data.frames[static_cast<size_t>(kind)] = nullptr;
    loadscope_shared_data.SaveWindowPlacement(LoadscopeSlotOfKind(kind), this);
    QMdiSubWindow::closeEvent(event);
}
