/*
 * Shows PS records in a table and carries out the commands on them: selection and synchronisation
 * with other views, find, compare marks, comments, column widths and text export. A row is a
 * position in this view and a record is an index in the source; Core().RecordOfRow turns one into
 * the other, and most commands go through it or ReadRowRecord. Keys, clicks and menu entries end
 * in the same handlers. Services of the program are reached through the context's hooks, which may
 * be unset and are tested before use. A selection change updates the detail pane and sends a sync
 * token, with syncGuard_ stopping echoes between views.
 */
#include "CSummaryView.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "CCustomDlg.h"
#include "CDlgAdjustLocaltime.h"
#include "CGotoDlg.h"
#include "CommonDialog.h"
#include "CommonUiHelpers.h"
#include "ControlChooser.h"
#include "DebugDump.h"
#include "FindNextSearch.h"
#include "LumbrixTran.h"
#include "MessageTreeExport.h"
#include "PsGpdBuffers.h"
#include "ScopedTempFolder.h"
#include "PsRecordSource.h"
#include "PsRowDelegate.h"
#include "PsRowFormat.h"
#include "PsTraceSource.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "TraceListCore.h"
#include "TraceListModel.h"

// ---------------------------------------------------------------- host

// What the base view asks of its host, answered for a PS view: messages
// and questions through the outer host (or message boxes), result windows,
// positions and saves through the context's hooks, column widths by the view.
class PsSummaryHost : public TraceListHost {
public:
    // The outer host may be null; each method then uses a message box, a hook or nothing. The view
    // is still unknown here, because the host must exist before the view's base is built; SetView
    // supplies it later.
    PsSummaryHost(PsViewContext& context, TraceListHost* outer) : context_(context), outer_(outer) {}
    void SetView(CSummaryView* view) { view_ = view; }

    void ShowMessage(const std::string& text) override {
        if (outer_)
            outer_->ShowMessage(text);
        else
            ShowDialogMessage(text);
    }
    void AskYesNo(const std::string& text, std::function<void(bool)> answer) override {
        if (outer_) {
            outer_->AskYesNo(text, std::move(answer));
            return;
        }
        // The box is opened without blocking, so this returns before the user answers and the
        // callback runs later. Any result other than Yes, including closing the box, answers
        // false.
        QWidget* owner = view_;
        auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(kMessageCaption),
                                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, box,
                         [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
        box->open();
    }
    void ShowResultView(TraceViewKind kind, int32_t key, const std::string& title) override {
        // The hook and the outer host are both told; neither replaces the other. The hook gets no
        // view kind, as this host serves PS views only.
        if (context_.Hooks().showResultView)
            context_.Hooks().showResultView(key, title);
        if (outer_)
            outer_->ShowResultView(kind, key, title);
    }
    void RefreshResultView(TraceViewKind kind, int32_t key) override {
        if (context_.Hooks().refreshResultView)
            context_.Hooks().refreshResultView(key);
        if (outer_)
            outer_->RefreshResultView(kind, key);
    }
    void ReportPosition(const TracePosition& position) override {
        if (context_.Hooks().reportPosition)
            context_.Hooks().reportPosition(position);
        if (outer_)
            outer_->ReportPosition(position);
    }
    void RowSelected(int64_t row) override {
        if (outer_)
            outer_->RowSelected(row);
    }
    void ColumnWidthChanged(int column, int width) override {
        // A width change can arrive while the base is being built, before SetView has run.
        if (view_)
            view_->OnColumnResized(column, width);
    }
    bool SaveRecordsAsLog(TraceViewKind, const std::vector<int32_t>& records) override {
        return context_.Hooks().saveSelectedAsLmg && context_.Hooks().saveSelectedAsLmg(records);
    }

private:
    PsViewContext& context_;
    TraceListHost* outer_;
    CSummaryView* view_ = nullptr;
};

// The source and the host sit in a base of their own, so that both exist when CTraceListView's
// constructor receives their raw pointers, and go away only after it.
CSummaryViewParts::CSummaryViewParts(PsViewContext& context, int32_t key, TraceListHost* outerHost)
    : psSource_(std::make_unique<PsTraceSource>(context.Source(), context.Settings(), key)),
      psHost_(std::make_unique<PsSummaryHost>(context, outerHost)) {}

// Defined here because destroying the host needs the full PsSummaryHost type, which only this
// source file has.
CSummaryViewParts::~CSummaryViewParts() = default;

// ---------------------------------------------------------------- life cycle

CSummaryView::CSummaryView(PsViewContext& context, int32_t key, TraceListHost* outerHost, QWidget* parent)
    : CSummaryViewParts(context, key, outerHost),
      CTraceListView(TraceViewKind::Ps, key, psSource_.get(), psHost_.get(), parent), context_(context) {
    psHost_->SetView(this);
    PsViewHooks& hooks = context_.Hooks();
    PsTraceSource& source = *psSource_;
    source.SetDatabaseWarning([this] { PostDatabaseWarning(); });
    source.SetReportInfoText([this](const std::string& text) {
        if (context_.Hooks().reportInfoText)
            context_.Hooks().reportInfoText(text);
    });
    // These three hooks are passed on once, so they must be set in the context before the view is
    // created. The info text hook above is looked up at each call instead.
    source.SetCriterionEvaluator(hooks.evaluateCriterion);
    source.SetOperandList(hooks.operandAt);
    source.SetSavedFilters(hooks.savedFilter);

    // The delegate asks the context at paint time, so a changed mark or comment needs only a
    // repaint. A negative position from FindPsComment means the record has no comment.
    PsRowDelegate::Marks marks;
    PsViewContext* ctx = &context_;
    marks.compareMode = [ctx] { return ctx->CompareMarkMode(); };
    marks.isMarked = [ctx](int64_t record) { return ctx->IsMarked(record); };
    marks.hasComment = [ctx](int64_t record) {
        return ctx->Comments() && ctx->Comments()->FindPsComment(record) >= 0;
    };
    Table()->setItemDelegate(new PsRowDelegate(IsTracePeerView(), std::move(marks), Table()));
    // A stretched last column would override its stored width.
    Table()->horizontalHeader()->setStretchLastSection(false);
    ApplyColumnWidths(PsColumnWidths(context_.Settings(), IsTracePeerView()));

    connect(Table()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { OnCurrentRowChanged(); });
    // A click makes the row current before it selects it: the selection
    // completes the change (the same row is taken once).
    connect(Table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnCurrentRowChanged(); });
    // The scroll bar sends actionTriggered before its new value takes effect, so the work waits
    // for the event loop. scrollQueued_ merges a burst of actions into one call, and a timer bound
    // to this view is dropped if the view goes first.
    connect(RowScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        if (scrollQueued_)
            return;
        scrollQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            scrollQueued_ = false;
            OnScrolled();
        });
    });
    // Installed after the base's filters: these run first.
    Table()->installEventFilter(this);
    Table()->viewport()->installEventFilter(this);
    context_.RegisterView(this);
}

CSummaryView::~CSummaryView() {
    *alive_ = false;
    // The view leaves the context before it is taken apart, so no sync token or width update can
    // reach it half destroyed. The table belongs to the base and is still there, hence the filters
    // are removed by hand.
    context_.UnregisterView(this);
    if (Table()) {
        Table()->viewport()->removeEventFilter(this);
        Table()->removeEventFilter(this);
    }
}

int32_t CSummaryView::ViewKey() const {
    return psSource_->Key();
}

bool CSummaryView::IsTracePeerView() const {
    return psSource_->IsTracePeer();
}

void CSummaryView::SetTitle(const std::string& title) {
    title_ = title;
    setWindowTitle(QString::fromStdString(title));
}

// The count is not used: the rows are taken from the source again, so the source must be updated
// first.
void CSummaryView::SetRecordCount(int64_t, bool follow) {
    Refresh(follow);
}

void CSummaryView::ClearCache() {
    // Cached cell texts are dropped before the repaint; otherwise the old texts would be drawn
    // again.
    Core().Cache().Clear();
    Repaint();
}

void CSummaryView::DetachDocument() {
    // The view can outlive its document. The flag makes later commands stop or show a message, and
    // the source is detached before the rows are reset so that the reset finds nothing to read.
    documentGone_ = true;
    Core().DetachSource();
    ResetRows(false);
}

QWidget* CSummaryView::GetDetailView() {
    return GetParentFrameLowerPane(this);
}

void CSummaryView::Repaint() {
    if (Table())
        Table()->viewport()->update();
}

void CSummaryView::ShowMessage(const std::string& text) {
    psHost_->ShowMessage(text);
}

void CSummaryView::AskYesNo(const std::string& text, std::function<void(bool)> answer) {
    // The answer may arrive after the view is gone. The weak pointer expires with the view, so the
    // callback, which may use the view, is then skipped.
    std::weak_ptr<bool> alive = alive_;
    psHost_->AskYesNo(text, [alive, answer = std::move(answer)](bool yes) {
        if (!alive.expired())
            answer(yes);
    });
}

void CSummaryView::resizeEvent(QResizeEvent* event) {
    // Remembers the list's height; CPSChildFrame uses it as the list's share when the next frame
    // opens.
    context_.Settings().psViewSplit = height();
    CTraceListView::resizeEvent(event);
}

// ---------------------------------------------------------------- names

void CSummaryView::PostDatabaseWarning() {
    // The warning window is never opened from inside a paint: the cells
    // are drawn first.
    if (warningPosted_)
        return;
    // One warning at most is pending, however many cells of a paint ask for it. The flag is
    // cleared before the warning shows, so a request made during it can be posted again.
    warningPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            warningPosted_ = false;
            if (!documentGone_)
                context_.WarnDatabase();
        },
        Qt::QueuedConnection);
}

// The lookup may leave a warning in the formatter. It is collected right after and posted, so the
// caller has its name before any window opens. The SAP and message names work the same way.
std::string CSummaryView::GetModuleName(int32_t id, bool warn) {
    std::string name = psSource_->Formatter().GetModuleName(id, warn);
    if (psSource_->Formatter().TakeWarning())
        PostDatabaseWarning();
    return name;
}

std::string CSummaryView::GetSapName(int32_t id, bool warn) {
    std::string name = psSource_->Formatter().GetSapName(id, warn);
    if (psSource_->Formatter().TakeWarning())
        PostDatabaseWarning();
    return name;
}

std::string CSummaryView::GetTraceClassName(int32_t moduleId, int classIndex) {
    return psSource_->Formatter().GetTraceClassName(moduleId, classIndex);
}

std::string CSummaryView::GetMessageName(int32_t id, bool warn) {
    std::string name = psSource_->Formatter().GetMessageName(id, warn);
    if (psSource_->Formatter().TakeWarning())
        PostDatabaseWarning();
    return name;
}

std::string CSummaryView::GetFrameNumberText(const PS_Trc_Prim& record) {
    return psSource_->Formatter().GetFrameNumberText(record, psSource_->FormatOptions());
}

std::string CSummaryView::GetGpdSuffix(const PS_Trc_Prim& record) {
    return psSource_->Formatter().GetGpdSuffix(record, psSource_->GpdMessageId());
}

std::string CSummaryView::CellText(int64_t row, int column) {
    // A row without a record shows as empty text.
    const int64_t record = Core().RecordOfRow(row);
    return record < 0 ? std::string() : psSource_->CellText(record, column);
}

PsFormatOptions CSummaryView::MessageColumnOptions() const {
    return MakePsFormatOptions(context_.Settings(), false, psSource_->GpdMessageId());
}

// ---------------------------------------------------------------- selection and sync

bool CSummaryView::Following() const {
    // True only while logging with auto scroll on. The scroll, wheel and selection handlers do not
    // report a position then, since new records keep moving the view.
    const int state = context_.LoggingState();
    return (state == kStateConnected || state == kStateValidation) && context_.AutoScroll(ViewKey());
}

bool CSummaryView::ReadRowRecord(int64_t row, int64_t& record, PS_Trc_Prim& out) {
    // The record is set even when reading fails: -1 or another negative value for no such row,
    // otherwise the index that could not be read. Callers must use out only after true.
    record = Core().RecordOfRow(row);
    return record >= 0 && psSource_->ReadShown(record, out);
}

void CSummaryView::OnCurrentRowChanged() {
    QTableView* table = Table();
    if (!table)
        return;
    // Both selection signals arrive here. When only the current row has changed, it is not
    // selected yet and this returns; the selectionChanged signal then finishes the work.
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (!current.isValid() || !table->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return;
    // The table holds only a window of the rows, so its index is counted from the window's base:
    // base 100000 and table row 42 mean row 100042.
    const int64_t row = Core().Window().Base() + current.row();
    if (row == lastChangedRow_)
        return; // the same row again (the window moved under it)
    // Stored before the hooks run, so a signal for the same row that arrives from inside them
    // returns at the check above.
    lastChangedRow_ = row;
    if (documentGone_) {
        ShowMessage(kNoDocumentText);
        return;
    }
    const int64_t record = Core().RecordOfRow(row);
    if (detailHook_)
        detailHook_(record);
    if (context_.Hooks().showDetail)
        context_.Hooks().showDetail(ViewKey(), record);
    // The guard is nonzero while a token from another view is being handled. The detail pane is
    // still updated then, but no token goes back out.
    if (syncGuard_ == 0) {
        syncGuard_ = 1;
        SendSyncToken(row);
        syncGuard_ = 0;
    }
    if (!Following())
        ReportPosition();
}

void CSummaryView::SendSyncToken(int64_t row) {
    // A row that cannot be read sends nothing. The token has the record index and the local time,
    // plus the target time only if the target supports one of the two timestamp capabilities.
    int64_t record = -1;
    PS_Trc_Prim r;
    if (!ReadRowRecord(row, record, r))
        return;
    TraceSyncToken token;
    token.Insert(TraceSyncToken::kPsRecord, static_cast<uint64_t>(record));
    token.Insert(TraceSyncToken::kLocalTime, r.time);
    const TargetCapability& capability = TargetCapability::Global();
    if (capability.IsSupported(TargetCapability::kL1Timestamp) ||
        capability.IsSupported(TargetCapability::kL1TimestampSim1))
        token.Insert(TraceSyncToken::kTargetTime, r.timeStamp);
    if (!context_.Hooks().sendSyncToken)
        return;
    // Busy while sending: the own token, and any arriving meanwhile, do not
    // move it (the selection handler may have set the flag already).
    const int guard = syncGuard_;
    syncGuard_ = 1;
    context_.Hooks().sendSyncToken(token);
    syncGuard_ = guard;
}

void CSummaryView::OnSyncToken(const TraceSyncToken& token) {
    // Uses the most exact key the token has: the record index, then the local time, then the
    // target time alone. The guard is set around the move, because SelectRow leads to
    // OnCurrentRowChanged, which would otherwise send a token of its own.
    if (syncGuard_ != 0 || documentGone_)
        return;
    syncGuard_ = 1;
    if (token.Has(TraceSyncToken::kPsRecord)) {
        // Only the low 32 bits are used, read as unsigned: 0xFFFFFFFF becomes 4294967295 and not
        // -1.
        SyncByIndex(static_cast<int64_t>(static_cast<uint32_t>(token.Value(TraceSyncToken::kPsRecord))));
    } else if (token.Has(TraceSyncToken::kLocalTime)) {
        // The unsigned conversion leaves -1 free to say that the token has no target time.
        const int64_t stamp = token.Has(TraceSyncToken::kTargetTime)
                                  ? static_cast<int64_t>(static_cast<uint32_t>(token.Value(TraceSyncToken::kTargetTime)))
                                  : -1;
        SyncByTime(token.Value(TraceSyncToken::kLocalTime), stamp);
    } else if (token.Has(TraceSyncToken::kTargetTime)) {
        SyncByFrame(static_cast<uint32_t>(token.Value(TraceSyncToken::kTargetTime)));
    }
    syncGuard_ = 0;
}

PsNavigator CSummaryView::Navigator() const {
    return PsNavigator(context_.Source(), ViewKey());
}

void CSummaryView::SyncByIndex(int64_t record) {
    PsNavigator nav = Navigator();
    // Searches all rows of this view. A negative result leaves the selection as it is; the frame
    // and time versions below do the same.
    const int64_t row = nav.RowOfRecord(record, 0, nav.Total() - 1);
    if (row >= 0)
        SelectRow(row);
}

void CSummaryView::SyncByFrame(uint32_t stamp) {
    PsNavigator nav = Navigator();
    const int64_t row = nav.RowOfFrame(stamp, 0, nav.Total() - 1);
    if (row >= 0)
        SelectRow(row);
}

void CSummaryView::SyncByTime(uint64_t localTime, int64_t stamp) {
    PsNavigator nav = Navigator();
    const int64_t row = nav.SyncByTimeRow(localTime, stamp);
    if (row >= 0)
        SelectRow(row);
}

void CSummaryView::BootSegmentRange(int segment, int64_t& first, int64_t& last) {
    Navigator().BootSegmentRange(segment, first, last);
}

void CSummaryView::BootSegmentOfTime(uint64_t time, int64_t& first, int64_t& last) {
    Navigator().BootSegmentOfTime(time, first, last);
}

// Finds the rows within the given milliseconds of the first selected row. Each failure shows its
// own message before false is returned, so callers such as the frame's find all just stop. first
// and last may be used only after true.
bool CSummaryView::RowsAroundSelection(int32_t msBefore, int32_t msAfter, int64_t& first, int64_t& last) {
    const int64_t row = FirstSelectedRow();
    if (row < 0) {
        ShowMessage(kNoSelectionText);
        return false;
    }
    PsNavigator nav = Navigator();
    switch (nav.RowsAroundRow(row, msBefore, msAfter, first, last)) {
    case PsNavigator::Around::NoTime:
        ShowMessage(kNoMsgTimeText);
        return false;
    case PsNavigator::Around::NoLocalTime:
        ShowMessage(kNoLocalTimeText);
        return false;
    case PsNavigator::Around::Ok:
        break;
    }
    return true;
}

// ---------------------------------------------------------------- find

void CSummaryView::FindText(bool down) {
    FindNext(down);
}

// Sets a plain text search over all options. Only direction 1 means down; any other value searches
// upward. The frame's ApplyCriteria replaces these values at its next search.
void CSummaryView::SetFindSettings(int direction, const std::string& text) {
    FindCriteria criteria = Core().Criteria();
    criteria.down = direction == 1;
    criteria.text = text;
    criteria.mode = FindMode::Text;
    Core().SetCriteria(criteria);
    psSource_->SetFindOptions(PsTraceSource::kAllFindOptions);
}

int64_t CSummaryView::FindNextRow(int64_t start) {
    const int64_t total = Core().Window().Total();
    // -2 stands for a start behind the last row: with 500 rows the search starts at 500.
    if (start == -2)
        start = total;
    const FindCriteria& criteria = Core().Criteria();
    // Filter mode needs a criterion and text mode a text; without it there is nothing to look for.
    if ((criteria.mode == FindMode::Filter ? criteria.criterion : criteria.text).empty())
        return -1;
    // The search runs to its end inside this call, in portions of 65536, and changes no selection.
    // The caller gets the row found or -1.
    FindNextSearch search(*psSource_, ViewKey(), criteria, start);
    for (;;) {
        switch (search.Run(int64_t{1} << 16)) {
        case FindNextSearch::State::Running:
            continue;
        case FindNextSearch::State::Found:
            return search.FoundRow();
        default: // a wrap is not asked for; not found, aborted, syntax error
            return -1;
        }
    }
}

void CSummaryView::OnGotoPs() {
    if (documentGone_)
        return;
    if (!gotoDlg_)
        gotoDlg_ = new CGotoDlg(this);
    const int count = static_cast<int>(std::clamp<int64_t>(context_.Source().RecordCount(), 0, INT_MAX));
    gotoDlg_->SetRange(count, false);
    std::vector<std::string> starts;
    // Every segment gets an entry, even one whose start time is zero or cannot be converted. The
    // number chosen in the dialog therefore matches the segment's position in the source.
    for (const PsBootSegment& segment : context_.Source().BootSegments()) {
        SystemTime st;
        const bool known = segment.startTime != 0 && FileTimeToSystemTime(segment.startTime, &st);
        starts.push_back(CGotoDlg::BootSegmentText(known, st.hour, st.minute, st.second, st.milliseconds));
    }
    gotoDlg_->SetBootSegments(std::move(starts));
    if (GetControlChooser().RunDialog(*gotoDlg_) != QDialog::Accepted)
        return;
    // The old selection goes first, so a target that is not found leaves nothing selected. The
    // navigation hook is called both before and after the move and thus sees both positions.
    Table()->clearSelection();
    if (context_.Hooks().recordNavigation)
        context_.Hooks().recordNavigation();
    // Mode 1 looks for a frame number inside a range; any other mode goes to a record by its
    // index. With range kind 1 the typed limits are replaced by those of the chosen boot segment.
    if (gotoDlg_->Mode() == 1) {
        int64_t first = gotoDlg_->RangeFrom(), last = gotoDlg_->RangeTo();
        if (gotoDlg_->RangeKind() == 1)
            BootSegmentRange(gotoDlg_->BootSegment(), first, last);
        PsNavigator nav = Navigator();
        const int64_t row = nav.RowOfFrameInRange(static_cast<uint32_t>(gotoDlg_->Value()), first, last);
        if (row >= 0)
            SelectRow(row);
    } else {
        SyncByIndex(gotoDlg_->Value());
    }
    ReportPosition();
    if (context_.Hooks().recordNavigation)
        context_.Hooks().recordNavigation();
}

// ---------------------------------------------------------------- keys, mouse, scrolling

bool CSummaryView::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here. Whatever is not consumed goes on to the base's filter,
    // and the base may have no table.
    QTableView* table = Table();
    if (!table)
        return CTraceListView::eventFilter(watched, event);
    if (watched == table && event->type() == QEvent::KeyPress) {
        if (HandlePsKey(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == table->viewport()) {
        switch (event->type()) {
        // Handled and then passed on, so toggling a mark does not keep the table from its own
        // click handling.
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                OnListClick(mouse->position().toPoint());
            break;
        }
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            QMenu* menu = BuildContextMenu();
            // popup returns at once, so the menu cannot be deleted here; it deletes itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menuEvent->globalPos());
            return true;
        }
        case QEvent::Wheel:
            // The table has not scrolled yet when the filter sees the wheel. The position is read
            // after the event has been handled.
            QTimer::singleShot(0, this, [this] {
                if (!Following())
                    ReportPosition();
            });
            break;
        default:
            break;
        }
    }
    return CTraceListView::eventFilter(watched, event);
}

bool CSummaryView::HandlePsKey(QKeyEvent* key) {
    // The keypad flag is removed so that Home or Ctrl+G is recognised the same way wherever the
    // key sits. True means the key is used up, false lets the table handle it too.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
        if (mods != Qt::NoModifier)
            return false;
        SelectRow(key->key() == Qt::Key_Home ? 0 : Core().Window().Total() - 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Default processing first, then the position.
        QTimer::singleShot(0, this, [this] { ReportPosition(); });
        return false;
    case Qt::Key_Space:
        // Each selected row is toggled by itself, so a mixed selection swaps its marks instead of
        // becoming all marked. The table still gets the key.
        if (mods == Qt::NoModifier) {
            for (int64_t row : SelectedRows())
                ToggleCompareMark(row);
            Repaint();
        }
        return false;
    case Qt::Key_F2:
        // F2 is used up with any modifiers, including combinations that do nothing here.
        if (mods == Qt::ControlModifier)
            AddOrDeleteComment();
        else if (mods == Qt::ShiftModifier)
            GoToNextComment(false);
        else if (mods == Qt::NoModifier)
            GoToNextComment(true);
        return true;
    case Qt::Key_G:
        // Without Ctrl the letter leaves the switch and is treated as a typed character below. F
        // and R do the same.
        if (mods != Qt::ControlModifier)
            break;
        OnGotoPs();
        return true;
    case Qt::Key_F:
        if (mods != Qt::ControlModifier)
            break;
        if (findHook_)
            findHook_();
        return true;
    case Qt::Key_R:
        if (mods != Qt::ControlModifier)
            break;
        if (findByFilterHook_)
            findByFilterHook_();
        return true;
    default:
        break;
    }
    // A typed character: the debug dump's keyword switch, when allowed.
    const QString text = key->text();
    // Accepts one printable ASCII character, 0x20 to 0x7E, with no modifier but Shift, and only if
    // the hook exists and allows it. Space never gets here, as its case returns. The key is not
    // used up.
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F &&
        (mods & ~Qt::ShiftModifier) == Qt::NoModifier && context_.Hooks().debugDumpKeys &&
        context_.Hooks().debugDumpKeys())
        DebugDumpKeyHook(static_cast<char>(text[0].unicode()));
    return false;
}

void CSummaryView::OnScrolled() {
    const int state = context_.LoggingState();
    // While logging, the top row becomes the selected one, so the detail pane and the other views
    // follow the scrolling. Otherwise the user's selection stays put.
    if (state == kStateConnected || state == kStateValidation) {
        const int64_t top = TopRow();
        // Negative when the row is outside the part of the list the model holds; there is no table
        // row to select then.
        const int64_t item = Core().Window().ItemOfRow(top);
        if (item >= 0 && Table() && Model())
            Table()->selectionModel()->setCurrentIndex(Model()->index(static_cast<int>(item), 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }
    if (!Following())
        ReportPosition();
}

void CSummaryView::OnListClick(const QPoint& position) {
    // A click counts only in compare mark mode and inside the mark column.
    if (!context_.CompareMarkMode() || !IsInPsMarkColumn(position.x()))
        return;
    const int item = Table()->rowAt(position.y());
    if (FirstSelectedRow() < 0 || item < 0)
        return;
    if (documentGone_) {
        ShowMessage(kNoDocumentText);
        return;
    }
    // rowAt gives a position in the loaded window, so the window's base is added before the record
    // is looked up.
    ToggleCompareMark(Core().Window().Base() + item);
    Repaint();
}

// ---------------------------------------------------------------- commands

void CSummaryView::ToggleCompareMark(int64_t row) {
    int64_t record = -1;
    PS_Trc_Prim r;
    // Only primitive records can be marked; other kinds and unreadable rows are passed over
    // silently, which lets Space run over a mixed selection.
    if (!ReadRowRecord(row, record, r) || r.kind != kPsPrimitive)
        return;
    context_.ToggleMark(static_cast<int32_t>(record));
}

std::vector<PsMenuState> CSummaryView::ContextMenuStates() {
    const PsViewHooks& hooks = context_.Hooks();
    // Collects the inputs and leaves the decision on each entry to PsContextMenuStates. An unset
    // hook counts as false. With several rows selected, the first one alone gives the record kind
    // and the comment state.
    PsMenuInputs in;
    in.frameStoredLog = hooks.frameStoredLog && hooks.frameStoredLog();
    in.saveInDecimal = saveInDecimal_;
    in.autoScroll = context_.AutoScroll(ViewKey());
    in.logAtLeast33 = hooks.logAtLeast33 && hooks.logAtLeast33();
    in.readOnly = context_.IsReadOnly();
    const std::vector<int64_t> rows = SelectedRows();
    in.selectedCount = static_cast<int>(std::min<size_t>(rows.size(), INT_MAX));
    if (!rows.empty()) {
        int64_t record = -1;
        PS_Trc_Prim r;
        in.recordReadable = ReadRowRecord(rows.front(), record, r);
        if (in.recordReadable) {
            in.kind = r.kind;
            in.hasComment = context_.Comments() && context_.Comments()->FindPsComment(record) >= 0;
        }
    }
    in.compareMarkMode = context_.CompareMarkMode();
    in.compareMarks = static_cast<int64_t>(context_.CompareMarks().size());
    return PsContextMenuStates(in);
}

QMenu* CSummaryView::BuildContextMenu() {
    auto* menu = new QMenu(this);
    const std::vector<PsMenuState> states = ContextMenuStates();
    for (const PsMenuState& state : states) {
        // An id of 0 marks a separator. For other entries the text is looked up by id in
        // kPsViewMenu; an id missing there would give an entry without text.
        if (state.id == 0) {
            menu->addSeparator();
            continue;
        }
        const char* text = "";
        for (int i = 0; i < kPsViewMenuCount; ++i) {
            if (kPsViewMenu[i].id == state.id)
                text = kPsViewMenu[i].text;
        }
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setData(state.id);
        action->setEnabled(state.enabled);
        // Only checked entries are made checkable. The menu is built anew each time it opens, so
        // an unchecked state never has to be shown on an old action.
        if (state.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const int id = state.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

bool CSummaryView::GetSelectionTimes(int64_t& first, int64_t& last, FileTime& firstTime, FileTime& lastTime) {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty())
        ShowMessage(kNoSelectionText);
    PS_Trc_Prim r;
    // The first and the last of the selected rows supply the range; the rows between are not read.
    // Both must be readable, and the outputs count only after true.
    if (rows.empty() || !ReadRowRecord(rows.front(), first, r)) {
        ShowMessage(kTimeInvalidText);
        return false;
    }
    firstTime = r.time;
    if (!ReadRowRecord(rows.back(), last, r)) {
        ShowMessage(kTimeInvalidText);
        return false;
    }
    lastTime = r.time;
    return true;
}

void CSummaryView::OnCommand(int id) {
    PsViewHooks& hooks = context_.Hooks();
    switch (id) {
    case kPsCmdScroll:
        if (hooks.toggleAutoScroll)
            hooks.toggleAutoScroll(ViewKey());
        break;
    case kPsCmdSaveDecimal:
        saveInDecimal_ = !saveInDecimal_;
        break;
    case kPsCmdCustomize: {
        const bool tracePeer = IsTracePeerView();
        std::vector<std::string> names;
        for (int c = 0; c < PsColumnCountOf(tracePeer); ++c)
            names.emplace_back(PsColumnNameOf(tracePeer, c));
        // The dialog works on a copy. The settings change only when it is accepted, and then the
        // context applies the widths for the same kind of view, trace peer or not.
        std::vector<int32_t> widths = PsColumnWidths(context_.Settings(), tracePeer);
        CCustomDlg dialog(std::move(names), this);
        dialog.SetColumnSource(&widths);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            break;
        PsColumnWidths(context_.Settings(), tracePeer) = widths;
        context_.ApplyPSColumnWidths(tracePeer);
        break;
    }
    case kPsCmdUnicode: {
        int64_t record = -1;
        PS_Trc_Prim r;
        const int64_t row = FirstSelectedRow();
        // The command needs a raw data record; for any other kind it does nothing. A record
        // without a parameter buffer is passed on with length 0, whatever its stored length says.
        if (documentGone_ || row < 0 || !ReadRowRecord(row, record, r) || r.kind != kPsRawData)
            break;
        if (hooks.showUnicodeText)
            hooks.showUnicodeText(r.localParam.get(), r.localParam ? r.localLen : 0);
        break;
    }
    case kPsCmdAdjustTime: {
        const int64_t row = FirstSelectedRow();
        if (row < 0) {
            ShowMessage(kNoSelectionText);
            break;
        }
        int64_t record = -1;
        PS_Trc_Prim r;
        if (!ReadRowRecord(row, record, r))
            break;
        CDlgAdjustLocaltime dialog(r.time, this);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            break;
        // The times are subtracted first and then read as signed, so moving backward gives a
        // negative difference: 1000 changed to 400 gives -600. A difference of zero is not
        // reported.
        const int64_t difference = static_cast<int64_t>(dialog.Time() - r.time);
        if (difference != 0 && hooks.adjustLocalTime)
            hooks.adjustLocalTime(difference);
        break;
    }
    case kPsCmdSaveLmg: {
        int64_t first = 0, last = 0;
        FileTime start = 0, end = 0;
        // The selection is tested before the hook, so the user gets the message about a bad
        // selection even if no hook is set.
        if (GetSelectionTimes(first, last, start, end) && hooks.saveRangeAsLmg)
            hooks.saveRangeAsLmg(first, last, start, end);
        break;
    }
    case kPsCmdSaveSelectedLmg:
        SaveToLog(); // "No items were selected." without a selection
        break;
    case kPsCmdSaveText:
    case kPsCmdSaveInfoText:
    case kPsCmdCopyContent:
    case kPsCmdCopyRawData:
    case kPsCmdCopyStructure:
    case kPsCmdMscKeepHeader:
    case kPsCmdMscNoHeader:
    case kPsCmdCopy:
        OnTextCommand(id);
        break;
    case kPsCmdAddComment:
        AddOrDeleteComment();
        break;
    case kPsCmdModifyComment:
        ModifyComment();
        break;
    case kPsCmdCompare:
        OnCompare();
        break;
    case kPsCmdCompareAll:
        OnCompareAll();
        break;
    case kPsCmdUncheckAll:
        context_.ClearMarks();
        Repaint();
        break;
    case kPsCmdGoto:
        OnGotoPs();
        break;
    case kPsCmdSelectAll:
        SelectAll();
        break;
    // The Edit menu's find commands, as their keys in the list.
    case kPsCmdFind:
        if (findHook_)
            findHook_();
        break;
    case kPsCmdFindByFilter:
        if (findByFilterHook_)
            findByFilterHook_();
        break;
    case kPsCmdFindNext:
    case kPsCmdFindPrevious:
        FindText(id == kPsCmdFindNext);
        break;
    default:
        break; // the exports and comparisons of other commands
    }
}

// ---------------------------------------------------------------- comments

void CSummaryView::AddOrDeleteComment() {
    if (context_.IsReadOnly()) {
        ShowMessage(kReadOnlyCommentText);
        return;
    }
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        ShowMessage(kNoSelectionText);
        return;
    }
    PsViewHooks& hooks = context_.Hooks();
    if (hooks.markModified)
        hooks.markModified();
    PsCommentAccess* comments = context_.Comments();
    if (!comments)
        return;
    // One selected row toggles: its comment is deleted if it has one, otherwise one is added. With
    // several rows nothing is deleted, and all of them get the same text.
    const bool several = rows.size() > 1;
    bool asked = false;
    std::string text;
    PsRowFormatter formatter(context_.Source());
    const PsFormatOptions options = MessageColumnOptions();
    for (int64_t row : rows) {
        int64_t record = -1;
        PS_Trc_Prim r;
        // An unreadable row ends the whole command; comments added to earlier rows stay.
        if (!ReadRowRecord(row, record, r))
            return;
        const int position = comments->FindPsComment(record);
        if (position >= 0 && !several) {
            comments->DeleteComment(position);
            Repaint();
            if (hooks.updateCommentFrame)
                hooks.updateCommentFrame();
            return;
        }
        // The dialog opens once, at the first row that needs the text. Cancelling it leaves before
        // anything is added.
        if (!asked) {
            asked = true;
            if (!hooks.runCommentDialog || !hooks.runCommentDialog(text))
                return;
        }
        CommentItem item;
        item.kind = 2;
        item.localTime = r.time;
        item.index = static_cast<int32_t>(record);
        item.message = formatter.CellText(r, record, options, kPsColMessage);
        item.text = text;
        item.time = r.timeStamp;
        item.group = comments->CurrentGroup();
        const int added = comments->AddComment(item);
        // The record's own seconds value is preferred; when it is 0 the seconds are worked out
        // from the local time.
        comments->SetSecondsTime(added, r.legacyTime != 0
                                            ? r.legacyTime
                                            : static_cast<uint32_t>(FileTimeToUnixSeconds(r.time)));
        Repaint();
    }
    // Sent after the comments exist, for the last row only, so other views move to it.
    SendSyncToken(rows.back());
}

void CSummaryView::ModifyComment() {
    const int64_t row = FirstSelectedRow();
    if (row < 0) {
        ShowMessage(kNoSelectionText);
        return;
    }
    PsViewHooks& hooks = context_.Hooks();
    if (hooks.markModified)
        hooks.markModified();
    PsCommentAccess* comments = context_.Comments();
    int64_t record = -1;
    PS_Trc_Prim r;
    if (!comments || !ReadRowRecord(row, record, r))
        return;
    const int position = comments->FindPsComment(record);
    if (position < 0)
        return;
    // The dialog receives the present text through the same string it returns the new one in.
    // Cancelling leaves the comment unchanged.
    std::string text = comments->CommentText(position);
    if (!hooks.runCommentDialog || !hooks.runCommentDialog(text))
        return;
    comments->SetCommentText(position, text);
    SendSyncToken(row);
}

void CSummaryView::GoToNextComment(bool forward) {
    PsCommentAccess* comments = context_.Comments();
    if (!comments)
        return;
    const std::vector<int64_t> records = comments->PsCommentRecords();
    const int64_t row = FirstSelectedRow();
    int64_t record = -1;
    PS_Trc_Prim r;
    // The search starts from the selected row's record. Without a readable selected row there is
    // no starting point, and the move wraps at once without asking.
    if (row >= 0 && ReadRowRecord(row, record, r)) {
        if (const std::optional<int64_t> next = NextPsCommentRecord(records, record, forward)) {
            SyncByIndex(*next);
            return;
        }
        // The question does not block, so the wrap happens in the callback, after this method has
        // returned.
        AskYesNo(forward ? FindNextSearch::kWrapDownQuestion : FindNextSearch::kWrapUpQuestion,
                 [this, forward](bool yes) {
                     if (yes)
                         WrapToComment(forward);
                 });
        return;
    }
    WrapToComment(forward);
}

void CSummaryView::WrapToComment(bool forward) {
    // The comments are fetched again, because they may have changed while the question was open.
    PsCommentAccess* comments = context_.Comments();
    if (!comments)
        return;
    if (const std::optional<int64_t> record = WrapPsCommentRecord(comments->PsCommentRecords(), forward))
        SyncByIndex(*record);
}

// ---------------------------------------------------------------- columns

void CSummaryView::ApplyColumnWidths(const std::vector<int32_t>& widths) {
    QHeaderView* header = Table() ? Table()->horizontalHeader() : nullptr;
    if (!header)
        return;
    // Resizing a section reports back through OnColumnResized. The flag keeps widths set by code
    // from being written to the settings and applied all over again.
    applyingWidths_ = true;
    const int columns = PsColumnCountOf(IsTracePeerView());
    for (int c = 0; c < columns && c < static_cast<int>(widths.size()); ++c) {
        // Only the low 16 bits are the width, and 0 hides the column: 0x10050 gives 0x50, which is
        // 80 pixels, and 0x10000 gives a hidden column.
        const int width = widths[static_cast<size_t>(c)] & 0xFFFF;
        if (width == 0) {
            header->hideSection(c);
        } else {
            header->showSection(c);
            header->resizeSection(c, width);
        }
    }
    applyingWidths_ = false;
}

void CSummaryView::OnColumnResized(int column, int width) {
    // Past this check the change came from the user. It is stored under the view's kind and handed
    // to the context to apply to the views.
    if (applyingWidths_)
        return;
    const bool tracePeer = IsTracePeerView();
    std::vector<int32_t>& widths = PsColumnWidths(context_.Settings(), tracePeer);
    if (column < 0 || column >= static_cast<int>(widths.size()))
        return;
    widths[static_cast<size_t>(column)] = width;
    context_.ApplyPSColumnWidths(tracePeer);
}

void CSummaryView::SetColumnWidth(int column, int width) {
    QHeaderView* header = Table() ? Table()->horizontalHeader() : nullptr;
    if (!header || column < 0 || column >= header->count())
        return;
    // With the flag set, the width applies to this view alone and the settings keep their value.
    applyingWidths_ = true;
    if (width == 0) {
        header->hideSection(column);
    } else {
        header->showSection(column);
        header->resizeSection(column, width);
    }
    applyingWidths_ = false;
}

int CSummaryView::ColumnWidth(int column) const {
    QHeaderView* header = Table() ? Table()->horizontalHeader() : nullptr;
    if (!header || column < 0 || column >= header->count())
        return 0;
    // A hidden column reads as 0, the same value that hides it in SetColumnWidth, so a width can
    // be read and set back unchanged.
    return header->isSectionHidden(column) ? 0 : header->sectionSize(column);
}

// ---------------------------------------------------------------- text exports

PsRecordText CSummaryView::MakeRecordText() {
    // The writer takes its settings when it is made, so each command makes a new one. The decode
    // mode comes from the detail pane if the frame supplied a source for it, else it is 0. The
    // engine may be null.
    const LumbrixTran* engine = context_.Hooks().engine ? context_.Hooks().engine() : nullptr;
    PsRecordText text(context_.Source(), engine);
    text.options = MessageColumnOptions();
    text.peerDecodeMode = detailMode_ ? detailMode_() : 0;
    text.SetDecimal(saveInDecimal_);
    text.Dump().maxLines = context_.Settings().messageTreeMaxNodes;
    return text;
}

bool CSummaryView::SaveSelectionAsText(const std::string& path, bool infoOnly) {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        ShowMessage(kNoSelectionText);
        return false;
    }
    // An existing file is emptied at this point, so the selection is tested first. errno is read
    // right after the failure, before another call can change it.
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::string message;
        AppendFormat(message, kCantCreateFileText, path.c_str(), errno);
        ShowMessage(message);
        return false;
    }
    PsRecordText writer = MakeRecordText();
    std::string text;
    for (int64_t row : rows) {
        const int64_t record = Core().RecordOfRow(row);
        // Stops at the first row without a record; the text written up to there stays in the file.
        if (record < 0)
            break;
        text.clear();
        if (infoOnly)
            text = writer.GetMessageInfoLine(record);
        else
            writer.WriteRecordText(text, record);
        std::fwrite(text.data(), 1, text.size(), file);
    }
    // Buffered text may reach the disk only at the close, so the result of the close is what the
    // caller gets.
    return std::fclose(file) == 0;
}

bool CSummaryView::WriteAllRowsText(FILE* file, const std::function<bool(int64_t done)>& progress) {
    PsRecordText writer = MakeRecordText();
    return writer.WriteAllRecords(file, progress);
}

int64_t CSummaryView::RowTotal() {
    return Core().Window().Total();
}

std::string CSummaryView::RowSavedText(int64_t row) {
    // The document check comes first, since a detached view has no records to read. An invalid row
    // gives empty text and no message.
    if (documentGone_ || row < 0 || row >= RowTotal())
        return {};
    const int64_t record = Core().RecordOfRow(row);
    if (record < 0)
        return {};
    PsRecordText writer = MakeRecordText();
    return writer.GetMessageInfoLine(record);
}

bool CSummaryView::CopyText(int command, std::string& text) {
    text.clear();
    const std::vector<int64_t> rows = SelectedRows();
    std::vector<int64_t> records;
    // Rows without a record are kept as negative entries, so that each command below can decide
    // what to do about them.
    for (int64_t row : rows)
        records.push_back(Core().RecordOfRow(row));
    PsRecordText writer = MakeRecordText();
    switch (command) {
    case kPsCmdCopy:
        if (rows.empty())
            return false;
        for (int64_t record : records) {
            // One missing record makes the whole copy fail. The text may then be partly filled,
            // and the caller must not use it after false.
            if (record < 0)
                return false;
            text += writer.GetMessageInfoLine(record);
        }
        return true;
    case kPsCmdCopyContent:
        text = writer.CopyContentText(records);
        return true;
    case kPsCmdCopyRawData:
        return writer.CopyRawDataText(records, text, [&writer](const PS_Trc_Prim& r) {
            // Takes the data buffers out of one record's peer message as separate byte vectors.
            // The stored length counts only if the message is there, and a message that cannot be
            // parsed gives an empty list.
            PsGpdBuffers gpd;
            std::vector<std::vector<uint8_t>> buffers;
            if (ParsePsGpdBuffers(r.peerMsg.get(), r.peerMsg ? r.peerLen : 0, gpd))
                for (const PsGpdSpan& span : gpd.data)
                    buffers.emplace_back(span.bytes, span.bytes + span.length);
            (void)writer;
            return GetDataBuffersText(buffers);
        });
    case kPsCmdCopyStructure: {
        // Written through a private temporary file, read back line by line
        // with trailing white space removed; the file goes on every way out.
        ScopedTempFolder folder;
        if (!folder.Valid()) {
            ShowMessage("Failed to get Lumbrix path.");
            return false;
        }
        const std::string path = folder.File("CopyStructure.tmp");
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file) {
            std::string message;
            AppendFormat(message, kCantCreateFileText, path.c_str(), errno);
            ShowMessage(message);
            return false;
        }
        if (rows.empty()) {
            std::fclose(file);
            ShowMessage(kNoSelectionText);
            return false;
        }
        std::string block;
        for (int64_t record : records) {
            if (record < 0) {
                std::fclose(file);
                return false;
            }
            block.clear();
            writer.WriteRecordText(block, record);
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fclose(file);
        file = std::fopen(path.c_str(), "r");
        if (!file)
            return false;
        // fgets takes at most 1000 characters at a time, so a line of 2500 characters comes back
        // as three.
        char line[1001];
        while (std::fgets(line, sizeof line, file)) {
            std::string l(line);
            // The line end goes with the other trailing white space and is added again as \r\n, so
            // empty lines are kept. The cast is needed because isspace is undefined for negative
            // char values.
            while (!l.empty() && std::isspace(static_cast<unsigned char>(l.back())))
                l.pop_back();
            text += l;
            text += "\r\n";
        }
        std::fclose(file);
        return true;
    }
    default:
        return false;
    }
}

bool CSummaryView::CopyToMscComposer(const std::string& marker, std::string& clipboardText) {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        ShowMessage(kNoSelectionText);
        return false;
    }
    std::vector<int32_t> records;
    for (int64_t row : rows)
        records.push_back(static_cast<int32_t>(Core().RecordOfRow(row)));
    // The log stays until the composer could read it: until the next copy or
    // the view's end.
    mscFolder_ = std::make_unique<ScopedTempFolder>();
    if (!mscFolder_->Valid()) {
        ShowMessage("Failed to find Lumbrix path for CopyToMSCComposer_Temp.lmg for \"Copy Selected to MSC "
                    "Composer\" operation.");
        return false;
    }
    const std::string path = mscFolder_->File("CopyToMSCComposer_Temp.lmg");
    if (context_.Hooks().saveRecordsAsLmgTo)
        context_.Hooks().saveRecordsAsLmgTo(records, path);
    // The clipboard gets the marker followed by the file's path, not the records, so the file must
    // still exist when the text is pasted.
    clipboardText = marker + path;
    return true;
}

void CSummaryView::OnTextCommand(int id) {
    std::string text;
    switch (id) {
    case kPsCmdSaveText:
    case kPsCmdSaveInfoText: {
        // Without a selection the command ends silently, before a file dialog is shown.
        if (SelectedRows().empty())
            return;
        QFileDialog dialog(this, QStringLiteral("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // Saving returns right away, since only the copy commands go on to the clipboard at the
        // end.
        SaveSelectionAsText(dialog.selectedFiles().first().toStdString(), id == kPsCmdSaveInfoText);
        return;
    }
    case kPsCmdMscKeepHeader:
    case kPsCmdMscNoHeader: {
        // Override cursors are stacked, so this one is taken off before the result is tested; a
        // return in between would leave the wait cursor on.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = CopyToMscComposer(id == kPsCmdMscKeepHeader ? kMscComposerMarker : kMscComposerNoHeaderMarker,
                                          text);
        QGuiApplication::restoreOverrideCursor();
        if (!ok)
            return;
        break;
    }
    default:
        // On failure the clipboard keeps what it had, as a partly built text is never put there.
        if (!CopyText(id, text))
            return;
        break;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}
