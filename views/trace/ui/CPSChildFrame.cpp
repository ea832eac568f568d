/*
 * Builds a frame that puts a PS list above a detail pane and turns find and close commands into
 * calls on that list. The find settings live in the frame's own fields; both dialogs write them,
 * and ApplyCriteria copies them to the list and its source before a search starts. Selecting a row
 * in the list calls back into the frame, which shows the record in the detail pane. Closing either
 * hides the frame or deletes it, as PsCloseRule decides from the key and the removal mark. Much of
 * the rest passes the document's calls on to the list.
 */
#include "CPSChildFrame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "CDetailView.h"
#include "CPSFindDlg.h"
#include "CTreeListCtrl.h"
#include "CSummaryView.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "PsRecordSource.h"
#include "PsTraceSource.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "TraceListCore.h"

CPSChildFrame::CPSChildFrame(PsViewContext& context, int32_t key, TraceListHost* host, QWidget* parent)
    : QWidget(parent), context_(context), key_(key) {
    splitter_ = new QSplitter(Qt::Vertical, this);
    list_ = new CSummaryView(context, key, host, splitter_);
    list_->setObjectName(QString::number(kFirstPaneId));
    detail_ = new CDetailView(context, splitter_);
    detail_->setObjectName(QString::number(kFirstPaneId + 16));
    splitter_->addWidget(list_);
    splitter_->addWidget(detail_);
    // The stored height is the one CSummaryView::resizeEvent last wrote, raised to at least 20 so
    // the list cannot open collapsed. The splitter scales both sizes to the space it has: a stored
    // 5 gives 20 to 100, a stored 300 gives 300 to 100.
    const int listHeight = std::max(context.Settings().psViewSplit, 20);
    splitter_->setSizes({listHeight, 100});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    list_->SetFindHooks([this] { OnFind(); }, [this] { OnFindByFilter(); });
    list_->SetDetailHook([this](int64_t record) { detail_->ShowRecord(record); });
    // Read at each export, so saved text follows the decode mode the detail tree has at that
    // moment.
    list_->SetDetailModeSource([this] { return detail_->Tree()->peerDecodeMode; });
    criterion_ = context.Settings().psCriterion;
}

CPSChildFrame::~CPSChildFrame() = default;

QWidget* CPSChildFrame::DetailPane() const {
    return detail_;
}

void CPSChildFrame::ClearDetail() {
    detail_->Clear();
}

int32_t CPSChildFrame::ResultKey() const {
    return list_->Core().FindAllResultKey();
}

void CPSChildFrame::SetTitle(const std::string& title) {
    list_->SetTitle(title);
    setWindowTitle(QString::fromStdString(kTitlePrefix + title));
}

// ---------------------------------------------------------------- find

void CPSChildFrame::ApplyCriteria() {
    // Starts from the list's current criteria, so fields not set here keep their values. Every
    // search path goes through this method; a setting changed in the frame has no effect on the
    // list until it runs.
    FindCriteria criteria = list_->Core().Criteria();
    criteria.text = text_;
    criteria.caseSensitive = caseSensitive_;
    criteria.down = direction_ == 1;
    criteria.mode = findMode_ == 1 ? FindMode::Filter : FindMode::Text;
    criteria.criterion = criterion_;
    criteria.criterionGroup = criterionGroup_;
    criteria.includeLost = includeLost_;
    list_->Core().SetCriteria(criteria);
    uint8_t bits = 0;
    // Option i becomes bit i: with only options 0 and 2 set the mask is 0x05, with all eight it is
    // 0xFF.
    for (size_t i = 0; i < options_.size(); ++i)
        bits |= options_[i] ? static_cast<uint8_t>(1u << i) : 0;
    list_->PsSource().SetFindOptions(bits);
}

// Switches to text mode but leaves the criterion fields alone, so a later filter search can still
// offer them. Any nonzero direction counts as down.
void CPSChildFrame::SetTextSearch(const std::string& text, bool caseSensitive, int direction, uint8_t options) {
    findMode_ = 0;
    text_ = text;
    caseSensitive_ = caseSensitive;
    direction_ = direction ? 1 : 0;
    for (size_t i = 0; i < options_.size(); ++i)
        options_[i] = (options >> i) & 1;
    ApplyCriteria();
}

// The counterpart for filter mode: the text and the option bits stay as the last text search left
// them. The criterion group is not a parameter, so it must be set before this call.
void CPSChildFrame::SetFilterSearch(const std::string& criterion, bool caseSensitive, bool includeLost,
                                    int direction) {
    findMode_ = 1;
    criterion_ = criterion;
    caseSensitive_ = caseSensitive;
    includeLost_ = includeLost;
    direction_ = direction ? 1 : 0;
    ApplyCriteria();
}

void CPSChildFrame::OnFind() {
    RegData& settings = context_.Settings();
    list_->setFocus();
    // Created at the first use and then kept, with the frame as parent, so it is deleted together
    // with the frame.
    if (!findDlg_)
        findDlg_ = new CPSFindDlg(this);
    CPSFindDlg& dialog = *findDlg_;
    dialog.SetSearchContext(FindAllIdleFlag(TraceViewKind::Ps).load(), settings.psFindCaseOption != 0,
                            direction_, text_);
    dialog.SetHistory(&settings.psFindStrings, kFindHistorySize + 1);
    dialog.SetOptionStore(&settings.psFindFlags);
    // The last row index, kept within 0..INT_MAX for the dialog: an empty list gives -1 and so 0,
    // and 3,000,000,000 rows give INT_MAX.
    dialog.SetLastIndex(static_cast<int>(std::clamp<int64_t>(list_->Core().Window().Total() - 1, 0, INT_MAX)));
    const int result = GetControlChooser().RunDialog(dialog);
    if (result != CPSFindDlg::IDOK && result != CPSFindDlg::IDFINDALL)
        return;
    settings.psFindCaseOption = dialog.CaseSensitive() ? 1 : 0;
    // The bits come from the settings store, which the dialog fills when it finishes. An option
    // beyond the end of the store counts as on, so an empty store gives 0xFF.
    uint8_t bits = 0;
    for (int i = 0; i < CPSFindDlg::kOptionCount; ++i) {
        const bool on = static_cast<size_t>(i) < settings.psFindFlags.size() ? settings.psFindFlags[static_cast<size_t>(i)]
                                                                             : true;
        bits |= on ? static_cast<uint8_t>(1u << i) : 0;
    }
    SetTextSearch(dialog.Text(), dialog.CaseSensitive(), dialog.Direction(), bits);
    if (result == CPSFindDlg::IDOK) {
        OnFindNext(direction_ == 1);
        return;
    }
    StartFindAllOnRange(dialog.RangeKind() == 1, dialog.RangeFrom(), dialog.RangeTo(), dialog.TimeBefore(),
                        dialog.TimeAfter());
}

void CPSChildFrame::StartFindAllOnRange(bool byTime, int64_t from, int64_t to, int32_t msBefore,
                                        int32_t msAfter) {
    // For a time range the list replaces from and to with the rows around its selection. If it
    // cannot, it has already told the user why, and no search starts.
    if (byTime && !list_->RowsAroundSelection(msBefore, msAfter, from, to))
        return;
    FindAll(from, to);
}

void CPSChildFrame::OnFindNext(bool down) {
    // The direction is kept, so the next dialog opens with the way last searched.
    direction_ = down ? 1 : 0;
    ApplyCriteria();
    list_->setFocus();
    list_->FindText(down);
}

void CPSChildFrame::OnFindByFilter() {
    const PsViewHooks& hooks = context_.Hooks();
    if (!hooks.runFindByFilter)
        return;
    RegData& settings = context_.Settings();
    list_->setFocus();
    PsFilterFindRequest request;
    request.findAllIdle = FindAllIdleFlag(TraceViewKind::Ps).load();
    request.caseSensitive = settings.psFindCaseOption != 0;
    request.includeLost = settings.psFindLostRecords != 0;
    request.direction = direction_;
    request.criterion = criterion_;
    request.group = criterionGroup_;
    request.lastRow = list_->Core().Window().Total() - 1;
    const PsFilterFindAnswer answer = hooks.runFindByFilter(request);
    if (answer.code != PsFilterFindAnswer::kFindNext && answer.code != PsFilterFindAnswer::kFindAll)
        return;
    settings.psFindCaseOption = answer.caseSensitive ? 1 : 0;
    settings.psFindLostRecords = answer.includeLost ? 1 : 0;
    // Stored before SetFilterSearch, because that call copies the group into the criteria through
    // ApplyCriteria.
    criterionGroup_ = answer.group;
    SetFilterSearch(answer.criterion, answer.caseSensitive, answer.includeLost, answer.direction);
    if (answer.code == PsFilterFindAnswer::kFindNext) {
        OnFindNext(direction_ == 1);
        return;
    }
    StartFindAllOnRange(answer.byTime, answer.fromRow, answer.toRow, answer.msBefore, answer.msAfter);
}

bool CPSChildFrame::FindAll(int64_t from, int64_t to) {
    // Applied again because this is also a direct entry point, and CSummaryView::SetFindSettings
    // may have changed the list's criteria since the last search.
    ApplyCriteria();
    return list_->Core().StartFindAll(from, to);
}

// ---------------------------------------------------------------- closing

PsCloseAction CPSChildFrame::HandleClose() {
    // The result list is released before the frameClosed hook runs. The hook's second argument is
    // false only when the frame is merely hidden.
    const PsCloseAction action = PsCloseRule(key_, markedForRemoval_);
    if (action == PsCloseAction::DestroyResults)
        context_.Source().ReleaseList(key_);
    if (context_.Hooks().frameClosed)
        context_.Hooks().frameClosed(key_, action != PsCloseAction::Hide);
    return action;
}

void CPSChildFrame::closeEvent(QCloseEvent* event) {
    switch (HandleClose()) {
    case PsCloseAction::Hide:
        event->ignore();
        // Leaves a minimized or maximized state before hiding, so the frame is not kept in that
        // state while hidden.
        showNormal();
        hide();
        break;
    case PsCloseAction::HideAndForget:
    case PsCloseAction::DestroyResults:
        // A frame the document forgot could never be shown again: it goes.
        event->accept();
        hide();
        // The frame is still inside its own event handler here, so deletion waits for the event
        // loop.
        deleteLater();
        break;
    }
}

void CPSChildFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape stops a running search and goes no further; other keys get the default handling.
        list_->AbortFind();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the document's operations

int64_t CPSChildFrame::RowCount() const {
    return list_->Core().Window().Total();
}

void CPSChildFrame::SetRowCount(int64_t rows, bool follow) {
    // The list ignores the number and refreshes from its source, so the source must already hold
    // the new rows.
    list_->SetRecordCount(rows, follow);
}

void CPSChildFrame::ScrollToEnd() {
    list_->ScrollToEnd();
}

void CPSChildFrame::Repaint() {
    // The cells are painted on the viewport; updating the table widget itself would not redraw
    // them.
    list_->Table()->viewport()->update();
}

void CPSChildFrame::ClearCache() {
    list_->ClearCache();
}

void CPSChildFrame::SetColumnWidth(int column, int width) {
    list_->SetColumnWidth(column, width);
}

int CPSChildFrame::ColumnWidth(int column) const {
    return list_->ColumnWidth(column);
}

void CPSChildFrame::SetListFont(const QFont& font) {
    list_->Table()->setFont(font);
}
