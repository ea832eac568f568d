/*
 * Shows system-trace records as list rows and turns keys, menu commands and script calls into
 * searches, saves, comment jumps and sync tokens. Row and record numbers differ: the navigator
 * finds the row of a record, time or token, RecordOf goes the other way, and a negative result
 * means none. The find commands store their criteria in the list core before they start the
 * worker. While guard_ is above zero, a selection change sends no token, which keeps linked views
 * from answering each other endlessly.
 */
#include "CSysTraceView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "CommentTable.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "FindThread.h"
#include "L1TraceRowDelegate.h"
#include "SysTraceSource.h"
#include "TextFindDialog.h"
#include "TargetCapability.h"
#include "TraceFilterServices.h"
#include "TraceListCore.h"
#include "TraceListModel.h"

namespace {

constexpr int kSysCommentKind = 1;

// Support on either SIM is enough. It is asked again for each token, so a changed target takes
// effect with the next one.
bool SendsTimeItem() {
    const TargetCapability& target = TargetCapability::Global();
    return target.IsSupported(TargetCapability::kL1Timestamp) ||
           target.IsSupported(TargetCapability::kL1TimestampSim1);
}


} // namespace

CSysTraceView::CSysTraceView(SysTraceSource& source, int32_t key, TraceViewContext context,
                             TraceListHost* host, QWidget* parent)
    : CTraceDocView(TraceViewKind::Sys, key, source, Options{kSysCommentKind, true}, std::move(context), host,
                    parent),
      source_(source) {
    setWindowTitle(QString::fromUtf8(kTitle));
    rows_ = source_.RowsOf(key);
    // The navigator is built on *rows_, so rows_ must be set first. It is also declared first in
    // the class, and since members are destroyed in reverse order, the navigator goes before the
    // rows it refers to.
    navigator_ = std::make_unique<SysNavigator>(*rows_);
    auto* delegate = new L1TraceRowDelegate(Table());
    delegate->SetPlain(true);
    delegate->SetCommented([this](int item) { return HasCommentAt(item); });
    Table()->setItemDelegate(delegate);

    SetColumnWidths(ColumnWidths(kSysColumnWidths, kSysColumnCount, context_.services.sysColumnWidths));
    // The shared case setting is optional; without it the default of FindCriteria stands.
    FindCriteria criteria;
    if (context_.services.sysCaseSensitive)
        criteria.caseSensitive = *context_.services.sysCaseSensitive != 0;
    Core().SetCriteria(criteria);
}

CSysTraceView::~CSysTraceView() {
    // Called here while rows_ and navigator_ still exist; both are gone by the time the base
    // destructor runs.
    StopAndRelease();
}

// ------------------------------------------------------------------ find

void CSysTraceView::SetFindParameters(int direction, const std::string& text, int mode) {
    // Starts from the stored criteria, so the case setting survives, and so does the text of the
    // mode not chosen. Any nonzero direction means down; mode 1 is a filter search and any other
    // value a text search.
    FindCriteria criteria = Core().Criteria();
    criteria.down = direction != 0;
    criteria.mode = mode == 1 ? FindMode::Filter : FindMode::Text;
    if (criteria.mode == FindMode::Filter)
        criteria.criterion = text;
    else
        criteria.text = text;
    Core().SetCriteria(criteria);
}

// Returns the found row to the caller directly instead of going through the worker, and gives -1
// on a detached view.
int64_t CSysTraceView::FindNextRow(int64_t start, bool prompt) {
    if (detached_)
        return -1;
    // The script's caller waits for the row: a question is a modal box.
    auto ask = [this](const std::string& question) {
        return QMessageBox::question(this, QString::fromUtf8(kMessageCaption),
                                     QString::fromStdString(question),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    return SysFindNextRow(source_, Key(), Core().Criteria(), start, prompt, ask,
                          [this](const std::string& text) { Host().ShowMessage(text); });
}

bool CSysTraceView::FindNextOnWorker(bool down) {
    // Tested before the criteria are touched, so a refused request leaves those of the running
    // search as they are.
    if (!Core().IsFindThreadDone())
        return false;
    FindCriteria criteria = Core().Criteria();
    criteria.down = down;
    Core().SetCriteria(criteria);
    // From the first selected row: the search begins at the row after it.
    return Core().StartFindThread(FirstSelectedRow(), 0);
}

bool CSysTraceView::StartFindAll(const FindCriteria& criteria) {
    Core().SetCriteria(criteria);
    // The last row is kept at 0 or above: 10 rows give the range 0 to 9, and an empty list gives 0
    // to 0 instead of 0 to -1.
    return Core().StartFindAll(0, std::max<int64_t>(0, Core().Window().Total() - 1));
}

void CSysTraceView::OnFindSys() {
    // The dialog edits a copy, so a cancel leaves the stored criteria alone.
    FindCriteria criteria = Core().Criteria();
    if (!RunTextFindDialog(this, criteria.text, criteria.caseSensitive, criteria.down))
        return;
    // Back to text mode, or F3 would go on repeating an earlier filter search.
    criteria.mode = FindMode::Text;
    // Written to the shared setting too, from which the constructor of the next view takes its
    // start value.
    if (context_.services.sysCaseSensitive)
        *context_.services.sysCaseSensitive = criteria.caseSensitive ? 1 : 0;
    Core().SetCriteria(criteria);
    FindNextOnWorker(criteria.down);
}

void CSysTraceView::OnFindByFilter() {
    TraceFilterServices* filters = context_.services.filters;
    if (!filters)
        return;
    FindCriteria criteria = Core().Criteria();
    TraceFindByFilterRequest request;
    request.kind = TraceViewKind::Sys;
    request.findAllIdle = g_traceSysFindAllIdle.load();
    request.caseSensitive = criteria.caseSensitive;
    request.direction = criteria.down ? 1 : 0;
    // The dialog is offered the text of the mode last used: the criterion after a filter search,
    // the plain text otherwise.
    request.text = criteria.mode == FindMode::Filter ? criteria.criterion : criteria.text;
    // The shared last criterion, where there is one, wins over this view's own.
    request.lastCriterion =
        context_.services.lastCriterion ? *context_.services.lastCriterion : criteria.criterion;
    request.lastRow = Core().Window().Total() - 1;
    const TraceFindByFilterResult result = filters->RunFindByFilter(request);
    // Nothing has been stored up to here, so any other result leaves both the view and the shared
    // settings unchanged.
    if (result.code != TraceFindByFilterResult::kFindNext && result.code != TraceFindByFilterResult::kFindAll)
        return;
    criteria.mode = FindMode::Filter;
    criteria.caseSensitive = result.caseSensitive;
    wholeWord_ = result.optionFlag;
    criteria.criterion = result.criterion;
    criteria.down = result.direction == 1;
    if (context_.services.lastCriterion)
        *context_.services.lastCriterion = result.criterion;
    if (context_.services.sysCaseSensitive)
        *context_.services.sysCaseSensitive = criteria.caseSensitive ? 1 : 0;
    Core().SetCriteria(criteria);
    if (result.code == TraceFindByFilterResult::kFindNext)
        FindNextOnWorker(criteria.down);
    else
        StartFindAll(criteria);
}

// ------------------------------------------------------------------ navigation and sync

void CSysTraceView::SelectAndCenter(int64_t row) {
    // Selecting a row leads to OnSelectionChanged, which must not send a token for a move made by
    // code. The guard is a counter, not a flag, so nested uses work: it goes 0, 1, 2 and back, and
    // the inner end does not lift the outer guard.
    ++guard_;
    SelectRow(row);
    --guard_;
}

void CSysTraceView::GoToRecord(int64_t record) {
    if (detached_)
        return;
    const int64_t row = navigator_->RowOfRecord(record);
    if (row >= 0)
        SelectAndCenter(row);
}

void CSysTraceView::GoToTime(FileTime localTime, int64_t time) {
    if (detached_)
        return;
    const int64_t row = navigator_->RowOfTime(localTime, time);
    // The row found for a time is also checked against the current total: with 50 rows, row 50 is
    // dropped.
    if (row >= 0 && row < Core().Window().Total())
        SelectAndCenter(row);
}

void CSysTraceView::SyncFromToken(const TraceSyncToken& token) {
    if (detached_)
        return;
    // Ignores a token that arrives while this view is sending its own or following another.
    if (guard_)
        return;
    ++guard_;
    const int64_t row = navigator_->RowOfToken(token);
    // A token without a matching row leaves the selection where it is.
    if (row >= 0)
        SelectRow(row);
    --guard_;
}

void CSysTraceView::SendSyncToken(int64_t row) {
    if (detached_)
        return;
    if (!context_.services.sync)
        return;
    if (guard_)
        return; // following another view's token: nothing goes out
    // A row that yields no token sends nothing.
    if (const std::optional<TraceSyncToken> token = navigator_->TokenOfRow(row, SendsTimeItem())) {
        // Busy while sending: the own token, and any arriving meanwhile, do not move it.
        ++guard_;
        context_.services.sync->SendSyncToken(*token);
        --guard_;
    }
}

void CSysTraceView::OnSelectionChanged() {
    if (detached_)
        return;
    const int64_t row = CurrentRow();
    // Forgetting the row when the selection is cleared lets the same row be reported again when it
    // is next selected.
    if (row < 0 || FirstSelectedRow() < 0) {
        notifiedRow_ = -1;
        return;
    }
    // One selection change reaches here as a selection and a current row.
    if (row == notifiedRow_)
        return;
    // Stored before the guard is tested, so a row selected by code counts as reported. If a token
    // moves the view to row 7, a second notice for row 7 after the guard is lifted is then dropped
    // and not sent back as a new token.
    notifiedRow_ = row;
    if (guard_)
        return;
    SendSyncToken(row);
    ReportPosition();
}

void CSysTraceView::OnViewScrolled() {
    if (detached_)
        return;
    // Scrolling reports the position but sends no token, since the current row has not changed.
    ReportPosition();
}

// ------------------------------------------------------------------ keys and menu

bool CSysTraceView::HandleKey(QKeyEvent* key) {
    if (detached_)
        return CTraceListView::HandleKey(key);
    // The modifiers are compared for equality below, so the keypad flag has to be taken out first.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_F2:
        // Only Shift alone searches backward; plain F2 and other combinations go forward.
        if (mods == Qt::ControlModifier)
            AddOrDeleteComment();
        else
            GoToNextComment(mods != Qt::ShiftModifier);
        return true;
    case Qt::Key_F3:
        // The reverse of F2: only a plain F3 goes down, and any modifier makes it go up.
        FindNextOnWorker(mods == Qt::NoModifier);
        return true;
    case Qt::Key_Escape:
        // Escape also ends a find all started from this view.
        AbortFind();
        Core().GetFindThread().Stop();
        return true;
    // F and R act only with Ctrl alone; otherwise they break out of the switch and reach the base
    // class.
    case Qt::Key_F:
        if (mods == Qt::ControlModifier) {
            OnFindSys();
            return true;
        }
        break;
    case Qt::Key_R:
        if (mods == Qt::ControlModifier) {
            OnFindByFilter();
            return true;
        }
        break;
    default:
        break;
    }
    return CTraceListView::HandleKey(key);
}

std::unique_ptr<QMenu> CSysTraceView::BuildContextMenu() {
    if (detached_)
        return nullptr;
    const int64_t first = FirstSelectedRow();
    const int64_t record = RecordOf(first);
    std::string message;
    // With no selection the menu is still built, and message stays empty. The text read here is
    // used again below to decide on the caller-address command.
    if (first >= 0 && (record < 0 || !source_.Message(record, message)))
        return nullptr; // the first selected record cannot be read
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](const char* text, int id, bool enabled = true) {
        return AddCommand(menu.get(), text, id, enabled);
    };
    const bool selected = first >= 0;
    AddScrollCommand(menu.get(), ID_SCROLL);
    menu->addSeparator();
    add("Only Save Seleted to Lmg...", ID_SAVE_SELECTED_LMG,
        static_cast<bool>(context_.document.saveSelectedAsLog));
    // The hook must exist and also agree at this moment; the target of the command must be set as
    // well.
    add("Save to &Lmg ...", ID_SAVE_LMG,
        context_.document.canSaveRange && context_.document.canSaveRange() &&
            static_cast<bool>(context_.document.saveRangeAsLog));
    add("Save to &Text ...", ID_SAVE_TEXT, selected);
    add("Save All to Text...", ID_SAVE_ALL_TEXT);
    menu->addSeparator();
    // The same conditions as in ConvertCallerAddress, so change both together.
    add("Convert the Caller Address...", ID_CONVERT_CALLER,
        selected && ParseCallerAddress(message).has_value() &&
            static_cast<bool>(context_.services.runCallerAddressDialog));
    AddCommentCommands(menu.get(), ID_COMMENT, ID_MODIFY_COMMENT, selected, record);
    add("Adjust Local Time...", ID_ADJUST_LOCAL_TIME,
        context_.document.canAdjustLocalTime && context_.document.canAdjustLocalTime() &&
            static_cast<bool>(context_.document.adjustLocalTime));
    return menu;
}

void CSysTraceView::RunCommand(int id) {
    if (detached_)
        return;
    switch (id) {
    case ID_SCROLL:
        if (context_.document.toggleScroll)
            context_.document.toggleScroll(Key());
        break;
    case ID_SAVE_SELECTED_LMG:
        SaveToLog();
        break;
    case ID_SAVE_LMG:
        SaveRangeToLog();
        break;
    case ID_SAVE_TEXT:
    case ID_SAVE_ALL_TEXT: {
        const bool all = id == ID_SAVE_ALL_TEXT;
        // Checked before the path is asked for, so nobody picks a file for a save that would write
        // nothing.
        if (!all && FirstSelectedRow() < 0)
            break;
        const std::string path = AskTextFile();
        if (!path.empty())
            SaveToTextFile(path, all);
        break;
    }
    case ID_CONVERT_CALLER:
        ConvertCallerAddress();
        break;
    case ID_COMMENT:
        AddOrDeleteComment();
        break;
    case ID_MODIFY_COMMENT:
        ModifyComment();
        break;
    case ID_ADJUST_LOCAL_TIME:
        AdjustLocalTime();
        break;
    case ID_FIND:
        OnFindSys();
        break;
    case ID_FIND_NEXT:
    case ID_FIND_PREVIOUS:
        FindNextOnWorker(id == ID_FIND_NEXT);
        break;
    case ID_FIND_BY_FILTER:
        OnFindByFilter();
        break;
    case ID_COPY:
        Copy();
        break;
    case ID_SELECT_ALL:
        // Selecting everything is not a move to a record, so it is kept from sending a token or
        // reporting a position.
        ++guard_;
        SelectAll();
        --guard_;
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ saves and conversion

bool CSysTraceView::SaveToTextFile(const std::string& path, bool allRows) {
    std::vector<int64_t> rows;
    if (!allRows) {
        rows = SelectedRows();
        // Returns before the file is written, so an empty selection does not touch an existing
        // one.
        if (rows.empty())
            return false;
    }
    const int64_t count = allRows ? Core().Window().Total() : static_cast<int64_t>(rows.size());
    return WriteTextLines(path, count, [&](int64_t i) {
        // For all rows, i is the row itself; otherwise it is a position in the selection. With
        // rows 3 and 8 selected, i = 1 stands for row 8. A row without a record becomes an empty
        // string, which keeps the count passed above valid.
        const int64_t record = RecordOf(allRows ? i : rows[static_cast<size_t>(i)]);
        return record < 0 ? std::string() : source_.SaveLine(record);
    });
}

bool CSysTraceView::SaveRangeToLog() {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        Host().ShowMessage(TraceListCore::kNoSelectionText);
        return false;
    }
    // Only the two ends of the selection are handed on, so gaps do not count: rows 2, 5 and 9 give
    // the range from the record of row 2 to that of row 9. Both ends must be readable because
    // their times go along.
    const int64_t first = RecordOf(rows.front());
    const int64_t last = RecordOf(rows.back());
    SYS_Trace a, b;
    if (first < 0 || last < 0 || !source_.ReadRecord(first, a) || !source_.ReadRecord(last, b)) {
        Host().ShowMessage(kLocalTimeInvalidText);
        return false;
    }
    if (!context_.document.saveRangeAsLog)
        return false;
    return context_.document.saveRangeAsLog(1, first, last, a.time, b.time);
}

bool CSysTraceView::ConvertCallerAddress() {
    const int64_t record = RecordOf(FirstSelectedRow());
    std::string message;
    // Repeats the checks of the menu, since the command can also be called without it.
    if (record < 0 || !source_.Message(record, message))
        return false;
    const std::optional<CallerAddressText> parsed = ParseCallerAddress(message);
    if (!parsed || !context_.services.runCallerAddressDialog)
        return false;
    CallerAddressRequest request;
    request.year = parsed->year;
    request.month = parsed->month;
    request.day = parsed->day;
    request.hour = parsed->hour;
    request.minute = parsed->minute;
    request.callerAddress = parsed->address;
    request.option = context_.services.callerAddressOption ? *context_.services.callerAddressOption : 0;
    const CallerAddressResult result = context_.services.runCallerAddressDialog(request);
    // Kept even when no path was chosen, so the next dialog starts with the option last set.
    if (context_.services.callerAddressOption)
        *context_.services.callerAddressOption = result.option;
    if (!result.dbgInfoPath.empty() && context_.services.convertCallerAddress)
        context_.services.convertCallerAddress(record, result.dbgInfoPath);
    // True means the dialog was run, even if it gave no path and nothing was converted.
    return true;
}

// ------------------------------------------------------------------ comments and local time

bool CSysTraceView::ReadCommentSubject(int64_t row, int64_t record, bool withShown, CommentSubject& subject) {
    (void)row;
    // The subject is filled only after a successful read, so a failure leaves it untouched. The
    // message and the shown text are the same here, but the latter is set only on request.
    SYS_Trace data;
    if (!source_.ReadRecord(record, data))
        return false;
    subject.localTime = data.time;
    subject.message = data.text;
    if (withShown)
        subject.shown = data.text;
    subject.time = data.timeStamp;
    subject.secondsTime = data.legacyTime;
    return true;
}

void CSysTraceView::GoToNextComment(bool forward) {
    CommentTable* comments = context_.document.comments;
    if (!comments)
        return;
    const int64_t current = RecordOf(FirstSelectedRow());
    // One pass finds both the next comment and the one to wrap to, which relies on Items() running
    // in ascending index order. With comments at 10, 20 and 30 and record 20 selected, forward
    // gives target 30 and wrap 10, backward gives target 10 and wrap 30. From 30 forward there is
    // no target, so the wrap to 10 is offered.
    int64_t target = -1, wrapped = -1;
    for (const CommentItem& item : comments->Items()) {
        if (item.kind != kSysCommentKind)
            continue;
        if (forward) {
            if (wrapped < 0)
                wrapped = item.index;
            if (target < 0 && current >= 0 && item.index > current)
                target = item.index;
        } else {
            // Overwritten at each step, so the last item stays as the wrap and the last one below
            // current as the target.
            wrapped = item.index;
            if (current >= 0 && item.index < current)
                target = item.index;
        }
    }
    if (wrapped < 0)
        return;
    if (target >= 0) {
        GoToRecord(target);
        return;
    }
    // Without a selected record there is nothing to wrap around from, so the jump is made without
    // a question.
    if (current < 0) {
        GoToRecord(wrapped);
        return;
    }
    // The answer may come after the view has been deleted; the QPointer is null by then, and the
    // callback does nothing.
    QPointer<CSysTraceView> self(this);
    Host().AskYesNo(forward ? FindNextSearch::kWrapDownQuestion : FindNextSearch::kWrapUpQuestion,
                    [self, wrapped](bool yes) {
                        if (self && yes)
                            self->GoToRecord(wrapped);
                    });
}

bool CSysTraceView::ReadLocalTime(int64_t record, FileTime& time) {
    SYS_Trace data;
    // On failure the caller's time keeps its old value.
    if (!source_.ReadRecord(record, data))
        return false;
    time = data.time;
    return true;
}
