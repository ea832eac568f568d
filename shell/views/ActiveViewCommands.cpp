#include "ActiveViewCommands.h"

#include <QAction>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "CBMTraceView.h"
#include "CEmGraphView.h"
#include "CErrorMsgView.h"
#include "CEvvView.h"
#include "CL1TraceView.h"
#include "CMcuView.h"
#include "CMscView.h"
#include "CSummaryView.h"
#include "CSWTRView.h"
#include "CSysTraceView.h"
#include "CTxPowerView.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "RowWindow.h"
#include "TraceListCore.h"
#include "WidgetSearch.h"

namespace {
bool In(std::initializer_list<int> ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
// The list views' own handlers of the routed commands.
bool L1Handles(int id) {
    return In({kCmdCopy, kCmdSelectAll, kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter, kCmdGoTo}, id);
}
bool SysHandles(int id) {
    return In({kCmdCopy, kCmdSelectAll, kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter}, id);
}
bool PsHandles(int id) {
    return In({kCmdCopy, kCmdSelectAll, kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter, kCmdGoTo}, id);
}
bool BmHandles(int id) {
    return In({kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter, kCmdGoTo}, id);
}
bool InfoHandles(int id) {
    return In({kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter}, id);
}

template <class View> View* ViewIn(QWidget* frame) {
    return FindWidgetOf<View>(frame);
}
} // namespace

const std::vector<int>& ActiveViewCommandIds() {
    static const std::vector<int> ids{kCmdCut,      kCmdCopy,         kCmdPaste,        kCmdSelectAll, kCmdUndo,
                                      kCmdFind,     kCmdFindNext,     kCmdFindPrevious, kCmdFindByFilter,
                                      kCmdGoTo,     kCmdZoomIn,       kCmdZoomOut,
                                      kCmdRazeSetMarker};
    return ids;
}

namespace {
// Copy needs a selected row, select all a row, find next and previous a
// text or criterion searched before.
template <class List> bool HasWork(List& list, int64_t rows, const std::string& searched, int id) {
    switch (id) {
    case kCmdCopy:
        return !list.SelectedRows().empty();
    case kCmdSelectAll:
        return rows > 0;
    case kCmdFindNext:
    case kCmdFindPrevious:
        return !searched.empty();
    default:
        return true;
    }
}
std::string Searched(const FindCriteria& criteria) {
    return criteria.mode == FindMode::Filter ? criteria.criterion : criteria.text;
}
} // namespace

bool ActiveViewHandles(QWidget* frame, int id) {
    if (auto* l1 = ViewIn<CL1TraceView>(frame))
        return L1Handles(id) && HasWork(*l1, l1->Core().Window().Total(), Searched(l1->Core().Criteria()), id);
    if (auto* sys = ViewIn<CSysTraceView>(frame))
        return SysHandles(id) && HasWork(*sys, sys->Core().Window().Total(), Searched(sys->Core().Criteria()), id);
    if (auto* ps = ViewIn<CSummaryView>(frame))
        return PsHandles(id) && HasWork(*ps, ps->RowTotal(), Searched(ps->Core().Criteria()), id);
    if (auto* bm = ViewIn<CBMTraceView>(frame))
        return BmHandles(id) && HasWork(*bm, bm->Core().Window().Total(), Searched(bm->Core().Criteria()), id);
    if (auto* info = ViewIn<CErrorMsgView>(frame))
        return InfoHandles(id) && HasWork(*info, info->RowCount(), Searched(info->Criteria()), id);
    if (auto* msc = ViewIn<CMscView>(frame))
        return msc->Handles(id);
    if (ViewIn<CEmGraphView>(frame))
        return id == kCmdZoomIn || id == kCmdZoomOut;
    if (auto* evv = ViewIn<CEvvView>(frame))
        return evv->Handles(id);
    if (ViewIn<CTxPowerView>(frame))
        return id == kCmdZoomIn || id == kCmdZoomOut;
    // The RAZE timeline: its own update rules (zoom limits; F3 always, a
    // repeat before the first find does nothing).
    if (auto* mcu = ViewIn<CMcuView>(frame))
        return mcu->Handles(id) && mcu->CommandEnabled(id);
    // The software-trace timeline: zoom, find, go to, its markers and its
    // "&Raru" menu's commands.
    if (auto* swtr = ViewIn<CSWTRView>(frame))
        return swtr->Handles(id);
    return false;
}

bool RunActiveViewCommand(QWidget* frame, int id) {
    if (!ActiveViewHandles(frame, id))
        return false;
    if (auto* l1 = ViewIn<CL1TraceView>(frame))
        l1->RunCommand(id);
    else if (auto* sys = ViewIn<CSysTraceView>(frame))
        sys->RunCommand(id);
    else if (auto* ps = ViewIn<CSummaryView>(frame))
        ps->OnCommand(id);
    else if (auto* bm = ViewIn<CBMTraceView>(frame))
        bm->RunCommand(id);
    else if (auto* info = ViewIn<CErrorMsgView>(frame))
        info->RunCommand(id);
    else if (auto* msc = ViewIn<CMscView>(frame))
        msc->RunCommand(id);
    else if (auto* graph = ViewIn<CEmGraphView>(frame))
        id == kCmdZoomIn ? graph->ZoomIn() : graph->ZoomOut();
    else if (auto* evv = ViewIn<CEvvView>(frame))
        evv->RunCommand(id);
    else if (auto* tx = ViewIn<CTxPowerView>(frame))
        tx->RunCommand(id);
    else if (auto* mcu = ViewIn<CMcuView>(frame))
        mcu->RunCommand(id);
    else if (auto* swtr = ViewIn<CSWTRView>(frame))
        swtr->RunCommand(id);
    return true;
}

void InstallActiveViewCommands(MainMenus& menus, std::function<QWidget*()> activeFrame) {
    for (int id : ActiveViewCommandIds())
        menus.Connect(id, [activeFrame, id] { RunActiveViewCommand(activeFrame ? activeFrame() : nullptr, id); });
}

void DisableUnroutedViewCommands(MainMenus& menus, QWidget* activeFrame) {
    for (int id : ActiveViewCommandIds()) {
        if (QAction* action = menus.Action(id); action && !ActiveViewHandles(activeFrame, id))
            action->setEnabled(false);
    }
}
