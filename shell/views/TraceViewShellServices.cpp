/*
 * Gives a document's trace views the callbacks, settings and shared find state they lack, and
 * opens and refreshes their result windows. Both Complete overloads fill empty slots only, so what
 * a view sets itself wins. The callbacks they install lead back to ShowResult, RefreshResult and
 * FollowTopRow, which look up the window side or the time panel anew on each call and stop when
 * there is none. They hold this object and the document by plain pointer, so both must outlive
 * them. SetTimePanel, SetUnicodePanel and SetCompareMarkMode belong before Complete, which tests
 * their values when it runs.
 */
#include "TraceViewShellServices.h"

#include "ACriticalSection.h"
#include "CDlgTimePanel.h"
#include "CUnicodePanel.h"
#include "CurrentDocTimePanelSource.h"
#include "DocWindowHost.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "ProgramFolder.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "ShellTraceFilters.h"
#include "TraceViewContext.h"

TraceViewShellServices::TraceViewShellServices(std::function<LumbrixDocViews*(CLumbrixDoc& doc)> docViews,
                                               RegData& settings, ShellTraceFilters* filters)
    : docViews_(std::move(docViews)), settings_(settings), filters_(filters) {}

TraceViewShellServices::~TraceViewShellServices() = default;

void TraceViewShellServices::SetTimePanel(std::function<CDlgTimePanel*()> panel,
                                          std::function<CLumbrixDoc*()> currentDocument) {
    timePanel_ = std::move(panel);
    timeSource_ = std::make_unique<CurrentDocTimePanelSource>(std::move(currentDocument));
    // Forgetting the bound panel makes the next FollowTopRow hand over the new source even if
    // panel and document are the same; otherwise the panel would keep the address of the source
    // just replaced.
    boundPanel_ = nullptr;
}

void TraceViewShellServices::FollowTopRow(const CLumbrixDoc& doc, int64_t topRow) {
    // Stored before the panel is looked up, because the source-view callback reads this member: a
    // panel that appears later still gets the latest row.
    topRow_ = topRow;
    CDlgTimePanel* panel = timePanel_ ? timePanel_() : nullptr;
    if (!panel)
        return;
    if (panel != boundPanel_ || &doc != boundDocument_) {
        // The main layer-1 view shows every record: its top row is the
        // record the panel looks back from. Another log: the lists anew.
        boundPanel_ = panel;
        boundDocument_ = &doc;
        panel->SetSourceView([this] { return topRow_; });
        panel->SetDocument(timeSource_.get());
    }
    panel->UpdatePanel();
}

bool TraceViewShellServices::ShowResult(CLumbrixDoc& doc, TraceViewKind kind, int32_t key,
                                        const std::string& title) {
    LumbrixDocViews* views = docViews_ ? docViews_(doc) : nullptr;
    if (!views)
        return false;
    switch (kind) {
    case TraceViewKind::L1:
        return views->ShowL1View(key, title);
    case TraceViewKind::Sys:
        return views->ShowSysView(key, title);
    case TraceViewKind::Ps:
        return views->ShowPSModuleView(key, title);
    case TraceViewKind::Info: // no result windows
    case TraceViewKind::BusMonitor: // its own windows (pathwatch)
        break;
    }
    return false;
}

void TraceViewShellServices::RefreshResult(CLumbrixDoc& doc, TraceViewKind kind, int32_t key) {
    LumbrixDocViews* views = docViews_ ? docViews_(doc) : nullptr;
    if (!views)
        return;
    DocViewWindow* view = nullptr;
    int64_t rows = 0;
    switch (kind) {
    case TraceViewKind::L1:
        view = views->L1View(key);
        rows = doc.L1ViewIndexes().GetCount(key);
        break;
    case TraceViewKind::Sys:
        // This call does the whole refresh, so the row count and repaint below are skipped.
        views->RefreshSysView(key);
        return;
    case TraceViewKind::Info:
    case TraceViewKind::BusMonitor:
        return;
    case TraceViewKind::Ps: {
        view = views->PSView(key);
        // The lock covers only the count; the braces release it before the window is updated
        // below.
        ALockGuard lock(doc.RecordLock());
        rows = doc.PsModules().GetMessageCount(key);
        break;
    }
    }
    if (!view)
        return;
    view->SetRowCount(rows);
    view->Repaint();
}

void TraceViewShellServices::Complete(CLumbrixDoc& doc, TraceViewKind kind, TraceViewServices& s) {
    CLumbrixDoc* d = &doc;
    if (!s.filters && filters_)
        s.filters = filters_->ForKind(kind);
    if (!s.showResultView) {
        s.showResultView = [this, d](TraceViewKind k, int32_t key, const std::string& title) {
            ShowResult(*d, k, key, title);
        };
    }
    if (!s.refreshResultView)
        s.refreshResultView = [this, d](TraceViewKind k, int32_t key) { RefreshResult(*d, k, key); };
    // Only the L1 view drives the time panel.
    if (!s.timePanel && kind == TraceViewKind::L1 && timePanel_)
        s.timePanel = [this, d](int64_t topRow) { FollowTopRow(*d, topRow); };
    if (s.programFolder.empty())
        s.programFolder = GetProgramFolder();
    if (!s.l1ColumnWidths)
        s.l1ColumnWidths = &settings_.l1Columns;
    if (!s.sysColumnWidths)
        s.sysColumnWidths = &settings_.sysColumns;
    // Sys has its own remembered criterion; every other kind uses the L1 one.
    if (!s.lastCriterion)
        s.lastCriterion = kind == TraceViewKind::Sys ? &settings_.sysCriterion : &settings_.l1Criterion;
    // This pointer and those below lead to members of this object, so a change made in one view is
    // seen by the others that share them.
    if (!s.lastCriterionGroup)
        s.lastCriterionGroup = &lastCriterionGroup_;
    if (!s.findHistory)
        s.findHistory = &findHistory_;
    if (!s.l1CaseSensitive)
        s.l1CaseSensitive = &l1CaseSensitive_;
    if (!s.sysCaseSensitive)
        s.sysCaseSensitive = &sysCaseSensitive_;
    if (!s.findOptionBits)
        s.findOptionBits = &findOptionBits_;
    if (!s.chosenSim)
        s.chosenSim = &chosenSim_;
    if (!s.callerAddressOption)
        s.callerAddressOption = &callerAddressOption_;
}

void TraceViewShellServices::Complete(CLumbrixDoc& doc, PsViewHooks& hooks) {
    CLumbrixDoc* d = &doc;
    if (!hooks.showResultView) {
        hooks.showResultView = [this, d](int32_t key, const std::string& title) {
            ShowResult(*d, TraceViewKind::Ps, key, title);
        };
    }
    if (!hooks.refreshResultView)
        hooks.refreshResultView = [this, d](int32_t key) { RefreshResult(*d, TraceViewKind::Ps, key); };
    if (!hooks.runFindByFilter && filters_)
        filters_->BindPsHooks(hooks);
    // A detail tree's column widths changed: every PS frame of the log follows.
    if (!hooks.detailHeadersChanged) {
        hooks.detailHeadersChanged = [this, d] {
            // Looked up when the hook runs, since the window side may come or go after the hooks
            // were completed.
            if (LumbrixDocViews* views = docViews_ ? docViews_(*d) : nullptr)
                views->ApplyDetailViewHeaders();
        };
    }
    if (!hooks.compareMarkMode && compareMarkMode_)
        hooks.compareMarkMode = compareMarkMode_;
    if (!hooks.showUnicodeText && unicode_) {
        // The pointer is copied, so a later SetUnicodePanel does not reach hooks already handed
        // out.
        CUnicodePanel* panel = unicode_;
        hooks.showUnicodeText = [panel](const uint8_t* bytes, int length) {
            // Null bytes are passed with length 0, whatever length came in, and the panel is shown
            // all the same.
            panel->ShowText(bytes, bytes ? length : 0);
            panel->ShowPanel();
        };
    }
}
