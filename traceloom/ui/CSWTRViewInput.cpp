// The timeline's pointer, keys, tooltips, commands, dialogs, chart windows
// and synchronisation.
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

#include <cstdio>

#include "CMcuTableDlg.h"
#include "CSWTRAreaView.h"
#include "CSWTRChildFrame.h"
#include "CSWTRDialogs.h"
#include "CSWTRPieView.h"
#include "CSWTRView.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "MCUMarkerPairDialog.h"
#include "RARUJobList.h"
#include "RaruFrameNumbers.h"
#include "SWTRUIDoc.h"
#include "SwtrNavigation.h"
#include "TraceloomSharedData.h"

namespace {
// The templates of the two chart windows: made at their first command,
// deleted at exit.
class SwtrChartTemplate : public TraceloomDocTemplate {};

// The markers' values are units (their low 32 bits).
int SwtrMarkerUnit(const McuMarkerList& markers, int number, int fallback) {
    // A number of -1 means no marker is chosen. OnEditExpand and OnAdvanceRaruPie pass 0 as the
    // start's fallback and list_.totalUnits as the end's, so an unset pair spans the whole list.
    // Only the low half of a marker time is used: 0x100000005 reads as unit 5.
    return number == -1 ? fallback : static_cast<int>(static_cast<uint32_t>(markers.GetMarkerTime(number)));
}

CSWTRView* SwtrTimelineOf(TraceloomFrame* frame) {
    auto* window = dynamic_cast<CSWTRChildFrame*>(frame);
    return window ? window->TimelineView() : nullptr;
}

// Null for an empty slot, for a frame of another class and for a child frame that holds some other
// widget, so callers must test the result.
CSWTRAreaView* SwtrAreaOf(TraceloomFrame* frame) {
    auto* window = dynamic_cast<CSWTRChildFrame*>(frame);
    return window ? dynamic_cast<CSWTRAreaView*>(window->widget()) : nullptr;
}
} // namespace

// Answers by id alone. The filter and the two chart commands are accepted here even when there is
// no document, and then return without doing anything.
bool CSWTRView::Handles(int id) const {
    switch (id) {
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdDisplayTask:
    case kCmdDisplayFunction:
    case kCmdDisableFrameInfo:
    case kCmdFilter:
    case kCmdSetMarker:
    case kCmdExpand:
    case kCmdGoto:
    case kCmdFind:
    case kCmdFindNext:
    case kCmdFindPrevious:
    case kCmdPieChart:
    case kCmdPercentageChart:
        return true;
    default:
        return false;
    }
}

int CSWTRView::RunDialog(QDialog& dialog) {
    // The program's chooser runs it (an unattended run answers it there).
    return runDialog ? runDialog(dialog) : GetControlChooser().RunDialog(dialog);
}

// ------------------------------------------------------------------ pointer

int CSWTRView::HitTest(const QPoint& point, int x0, int yAxis, RARUJob& job) const {
    int index = -1;
    if (!SwtrHitTest(list_, geo, point.x(), point.y(), x0, yAxis, index))
        return -1;
    // job is written only on a hit; after a miss the caller's object keeps its old content.
    job = list_[static_cast<size_t>(index)];
    return index;
}

// The order of the tests decides what a press means: a marker's box first, then a job, then the
// cursor. A press in the marker band that meets no box falls through to the other two.
void CSWTRView::OnLButtonDown(const QPoint& point) {
    const QFontMetrics metrics(font());
    if (SwtrInMarkerBand(point.y(), metrics.height())) {
        const int number = SwtrMarkerAtBox(geo, markers, point.x());
        if (number >= 0) {
            geo.selectedMarker = number;
            draggingMarker = true;
            InvalidateView();
            return;
        }
    }
    RARUJob job;
    if (HitTest(point, SwtrTimelineGeometry::kX0, geo.AxisY(), job) >= 0) {
        // A press on a job only shows its tooltip; returning here keeps the cursor where it is and
        // starts no drag.
        DisplayToolTip(point, job);
        return;
    }
    draggingCursor = true;
    geo.curUnit = SwtrPointerUnit(list_, geo, point.x());
    InvalidateView();
}

void CSWTRView::OnMouseMove(const QPoint& point) {
    RARUJob job;
    // The tip stays while the pointer is over the job it describes. The miss is tested first, so
    // the comparison with tipJob only sees a job that HitTest filled in.
    if (HitTest(point, SwtrTimelineGeometry::kX0, geo.AxisY(), job) < 0 || !SwtrSameJob(job, tipJob))
        HideToolTip();
    if (draggingCursor) {
        geo.curUnit = SwtrPointerUnit(list_, geo, point.x());
        InvalidateView();
    } else if (draggingMarker && geo.selectedMarker >= 0) {
        // The selection is tested as well as the drag flag because Delete can remove the marker
        // while the button is still down: OnKeyDown then sets selectedMarker to -1 but leaves
        // draggingMarker set.
        markers.MoveMarker(geo.selectedMarker, static_cast<uint64_t>(SwtrPointerUnit(list_, geo, point.x())));
        InvalidateView();
    }
}

// Ends the drag but not the selection, so Delete and F2 still act on the marker last picked.
void CSWTRView::OnLButtonUp() {
    draggingCursor = false;
    draggingMarker = false;
}

void CSWTRView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->pos());
}

void CSWTRView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->pos());
}

void CSWTRView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
}

void CSWTRView::OnKeyDown(int virtualKey, bool shift) {
    switch (virtualKey) {
    case 0x2E:
        if (geo.selectedMarker >= 0) {
            markers.RemoveMarker(geo.selectedMarker);
            // The number is dropped together with the marker, or a later key or drag would use a
            // number that no longer stands for it.
            geo.selectedMarker = -1;
            InvalidateView();
        }
        break;
    case 0x4A:
    case 0x6A:
        SendSyncToken(geo.curUnit);
        break;
    case 0x71:
        // A negative result leaves selection and view alone. Otherwise the selection moves on
        // first, so the next F2 steps from the new marker; shift is handed on to SwtrStepMarker.
        if (const int next = SwtrStepMarker(markers, geo.selectedMarker, shift); next >= 0) {
            geo.selectedMarker = next;
            GoTo(SwtrMarkerUnit(markers, next, 0));
        }
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ tooltips

void CSWTRView::DisplayToolTip(const QPoint& point, const QString& text) {
    // Text and flag are recorded even while the widget is hidden, so ToolTipText() answers without
    // a popup. The stored text keeps its "\r\n" breaks; only the copy shown is converted.
    tipText_ = text;
    tipVisible = true;
    if (isVisible()) {
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QToolTip::showText(viewport()->mapToGlobal(point + QPoint(5, 0)), shown, this);
    }
}

void CSWTRView::DisplayToolTip(const QPoint& point, const RARUJob& job) {
    // Remembered so that OnMouseMove can tell whether the pointer is still over the same job.
    tipJob = job;
    const QString text = QString::fromStdString(SwtrToolTipText(list_, job));
    // Kept on the screen: left of the pointer near the right edge, raised
    // near the bottom.
    QPoint at = point;
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && isVisible()) {
        const QRect area = screen->geometry();
        const QFontMetrics metrics(font());
        // The line breaks are removed before measuring, so this is the width of all lines laid end
        // to end, wider than the popup's text when there are several.
        const int w = metrics.horizontalAdvance(QString(text).replace(QStringLiteral("\r\n"), QString()));
        const int h = metrics.height();
        const QPoint global = viewport()->mapToGlobal(point);
        // With area.right() at 1919 and w at 300, a pointer at x 1600 gives 1900, which reaches
        // 1894, so the tip moves 300 pixels left.
        if (global.x() + w >= area.right() - 25)
            at.rx() -= w;
        // Room for four text rows and a margin. On a screen 1080 high starting at y 0, with h at
        // 16, limit is 972: a pointer at y 1000 has its tip raised to 972. The test against limit
        // keeps the tip from being pushed lower than the pointer, and the clamp to 0 keeps it from
        // going above the viewport's top.
        const int limit = area.height() - (4 * h + 44);
        if (global.y() + 4 * h + 4 >= area.bottom() - 40 && global.y() >= limit)
            at.ry() = std::max(0, viewport()->mapFromGlobal(QPoint(global.x(), limit)).y());
    }
    DisplayToolTip(at, text);
}

void CSWTRView::HideToolTip() {
    // OnMouseMove calls this for each move off the job. QToolTip::hideText acts on the
    // application's one tooltip, so without this return such moves could close a tip belonging to
    // another widget.
    if (!tipVisible)
        return;
    tipVisible = false;
    tipJob = RARUJob{};
    tipText_.clear();
    if (isVisible())
        QToolTip::hideText();
}

// ------------------------------------------------------------------ commands

void CSWTRView::OnEditSetMarker() {
    markers.AddMarker(static_cast<uint64_t>(geo.curUnit)); // a full list adds nothing
    InvalidateView();
}

void CSWTRView::OnEditExpand() {
    MCUMarkerPairDialog dialog(&markers, 0, geo.rangeStartMarker, geo.rangeEndMarker, this);
    // The software trace has no idle choice for a zoom.
    dialog.IdleCheck()->hide();
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // Kept in geo as marker numbers, not units, so the next zoom or pie dialog is offered the same
    // pair.
    geo.rangeStartMarker = dialog.chosenStart;
    geo.rangeEndMarker = dialog.chosenEnd;
    const int a = SwtrMarkerUnit(markers, geo.rangeStartMarker, 0);
    const int b = SwtrMarkerUnit(markers, geo.rangeEndMarker, list_.totalUnits);
    geo.Expand(list_, a, b);
    SyncBars();
    InvalidateView();
}

void CSWTRView::OnFilter() {
    if (!doc_)
        return;
    // The dialog works through pointers into the list, geo and the document, so nothing is copied
    // back after it is accepted.
    CSWTRFilterDlg dialog(&list_.taskNames, &geo.visibleTasks, &doc_->taskColor, &list_.taskFunctions,
                          &geo.visibleFunctions, &doc_->functionColor, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // The filter may change which rows exist, so the scroll range and the visible index are both
    // worked out again before the repaint.
    UpdateScrollRange();
    Cal_VisibleIndex();
    InvalidateView();
}

// One dialog is made at first use and then reused; its kind and result outlast its closing, which
// is what lets OnVkFind and OnVkFindUp repeat a search without asking again.
CSWTRFindDlg& CSWTRView::FindDialog() {
    if (!findDlg_)
        findDlg_ = new CSWTRFindDlg(this);
    return *findDlg_;
}

CSWTRGotoDlg& CSWTRView::GotoDialog() {
    if (!gotoDlg_)
        gotoDlg_ = new CSWTRGotoDlg(this);
    return *gotoDlg_;
}

void CSWTRView::OnEditGoto() {
    CSWTRGotoDlg& dialog = GotoDialog();
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // Kind 1 is a frame number, which GoTo_FrameNo turns into a unit; for any other kind the value
    // is taken as a unit already.
    if (dialog.kind == 1)
        GoTo_FrameNo(static_cast<int32_t>(dialog.value));
    else
        GoTo(static_cast<int64_t>(dialog.value));
}

void CSWTRView::OnEditFind() {
    CSWTRFindDlg& dialog = FindDialog();
    // Set before each run, so the dialog looks at the names of the list as it is now.
    dialog.taskNames = &list_.taskNames;
    dialog.taskFunctions = &list_.taskFunctions;
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    OnVkFind();
}

void CSWTRView::OnVkFind() {
    const CSWTRFindDlg& dialog = FindDialog();
    if (dialog.kind == 1)
        GoTo_Function(dialog.result, false);
    else
        GoTo_Task(dialog.result, false);
}

void CSWTRView::OnVkFindUp() {
    const CSWTRFindDlg& dialog = FindDialog();
    if (dialog.kind == 1)
        GoTo_Function(dialog.result, true);
    else
        GoTo_Task(dialog.result, true);
}

// The common end of the goto, find, F2 and synchronisation paths. It sends no token itself, so
// following another window's token does not answer it with a new one.
void CSWTRView::GoTo(int64_t unit) {
    SwtrGoTo(list_, geo, unit);
    SyncBars();
    InvalidateView();
}

void CSWTRView::GoTo_FrameNo(int32_t frame) {
    GoTo(SwtrUnitOfFrameNo(list_, frame));
}

void CSWTRView::GoTo_Task(const std::string& name, bool up) {
    int start = 0;
    // start is used only when a job is found; a failed search leaves the view unmoved. The false
    // asks for a task name, where GoTo_Function passes true.
    if (SwtrFindJob(list_, geo.curUnit, name, false, up, start))
        GoTo(start);
}

void CSWTRView::GoTo_Function(const std::string& text, bool up) {
    int start = 0;
    if (SwtrFindJob(list_, geo.curUnit, text, true, up, start))
        GoTo(start);
}

// ------------------------------------------------------------------ chart windows

void CSWTRView::OnAdvanceRaruPie() {
    if (!doc_)
        return;
    CMcuTableDlg dialog(&markers, list_.pieIncludeIdle, geo.rangeStartMarker, geo.rangeEndMarker, list_.pieByFunction,
                        this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    geo.rangeStartMarker = dialog.startMarker;
    geo.rangeEndMarker = dialog.endMarker;
    list_.pieIncludeIdle = dialog.includeIdle;
    list_.pieByFunction = dialog.statisticsKind == 1 ? 1 : 0;
    const int a = SwtrMarkerUnit(markers, geo.rangeStartMarker, 0);
    const int b = SwtrMarkerUnit(markers, geo.rangeEndMarker, list_.totalUnits);
    // Equal units would give an empty range, so the pie then keeps its earlier bounds. Otherwise
    // the markers may come in either order: 500 and 200 are stored as 200 to 500.
    if (a != b) {
        list_.pieStartUnit = std::min(a, b);
        list_.pieEndUnit = std::max(a, b);
    }
    OpenChartFrame(kSwtrPieKind);
}

void CSWTRView::OnAdvanceRaruArea() {
    if (!doc_)
        return;
    CSWTRDurationDlg dialog(markers, list_, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    OpenChartFrame(kSwtrAreaKind);
}

void CSWTRView::OpenChartFrame(int kind) {
    // A reference to the shared slot for this kind, so the assignment to kept further down
    // registers the new frame. One frame per kind is kept: a later command finds it here and
    // reloads it.
    TraceloomFrame*& kept = traceloom_shared_data.FrameOfKind(kind);
    if (auto* open = dynamic_cast<CSWTRChildFrame*>(kept)) {
        open->Reload();
        if (QMdiArea* area = open->mdiArea())
            area->setActiveSubWindow(open);
        open->raise();
        return;
    }
    const bool pie = kind == kSwtrPieKind;
    TraceloomDocTemplate*& templ = pie ? traceloom_shared_data.pieTemplate : traceloom_shared_data.areaTemplate;
    if (!templ)
        templ = new SwtrChartTemplate;
    // The chart joins the MDI area that holds the timeline's own frame. Without such a parent only
    // the message appears and the slot is left as it was.
    auto* own = dynamic_cast<CSWTRChildFrame*>(parentWidget());
    QMdiArea* area = own ? own->mdiArea() : nullptr;
    if (!area) {
        ShowDialogMessage(pie ? "Failed to create RaruPie frame." : "Failed to create RARUArea frame.");
        return;
    }
    auto* frame = new CSWTRChildFrame(kind);
    QWidget* view = pie ? static_cast<QWidget*>(new CSWTRPieView(list_, doc_, frame))
                        : static_cast<QWidget*>(new CSWTRAreaView(list_, doc_, frame));
    frame->setWidget(view);
    frame->setWindowTitle(QString::fromUtf8(SwtrFrameCaption(kind)));
    area->addSubWindow(frame);
    frame->resize(area->size() / 2);
    // Empties the slot when the frame goes, so the next command does not meet a dangling pointer.
    // The comparison spares a slot that already holds another frame; the pointer is only compared
    // here, not followed.
    QObject::connect(frame, &QObject::destroyed, frame, [kind, frame] {
        TraceloomFrame*& shared = traceloom_shared_data.FrameOfKind(kind);
        if (shared == static_cast<TraceloomFrame*>(frame))
            shared = nullptr;
    });
    kept = frame;
    frame->show();
    // The chart lays itself out for the size it was given.
    if (auto* reloadable = dynamic_cast<SwtrReloadable*>(view))
        reloadable->Reload();
}

// ------------------------------------------------------------------ synchronisation

void CSWTRView::SendSyncToken(int unit) {
    TraceSyncSender* sender = traceloom_shared_data.syncSwitch;
    if (!sender || syncBusy_)
        return;
    TraceSyncToken token;
    token.Insert(SyncToken_Struct::kTargetTime, static_cast<uint32_t>(FrameOfUnit(list_, unit)));
    token.Insert(SyncToken_Struct::kSwTraceUnits, static_cast<uint32_t>(unit));
    // Set around both calls because the switch may hand the token back to this view: OnSyncToken
    // and a nested SendSyncToken return at once while it is set.
    syncBusy_ = true;
    sender->SendSyncToken(token);
    DoSyncBetweenRARUViews(&token);
    syncBusy_ = false;
}

void CSWTRView::SyncBySyncToken(const SyncToken_Struct* token) {
    uint32_t low = 0, high = 0;
    if (!traceloom_shared_data.syncSwitch || !token || !token->GetItem(SyncToken_Struct::kSwTraceUnits, low, high))
        return;
    // The low word is read back as signed, undoing the cast in SendSyncToken: unit -1 travels as
    // 0xFFFFFFFF and arrives as -1.
    GoTo(static_cast<int32_t>(low));
}

// False means only that there is no switch; a token without a unit item moves nothing and still
// gives true. The timeline and the percentage chart are found through the shared frames, and
// either may be absent.
bool CSWTRView::DoSyncBetweenRARUViews(const SyncToken_Struct* token) {
    if (!traceloom_shared_data.syncSwitch)
        return false;
    uint32_t low = 0, high = 0;
    if (!token || !token->GetItem(SyncToken_Struct::kSwTraceUnits, low, high))
        return true;
    if (CSWTRView* timeline = SwtrTimelineOf(traceloom_shared_data.timelineFrame))
        timeline->SyncBySyncToken(token);
    if (CSWTRAreaView* area = SwtrAreaOf(traceloom_shared_data.areaFrame))
        area->SyncToUnit(static_cast<int32_t>(low));
    return true;
}

void CSWTRView::OnSyncToken(const TraceSyncToken& token) {
    if (syncBusy_)
        return;
    DoSyncBetweenRARUViews(&token);
}
