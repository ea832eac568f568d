/*
 * Shows layer-1 trace records as a list and turns keys, menu ids, dialogs and sync tokens into row
 * selections, searches and saves. HandleKey and RunCommand lead to shared command methods, which
 * go from a list row to its record through RecordOf, read it from the source and ask the navigator
 * for frame numbers, times and ranges. A selection change runs through OnSelectionChanged, which
 * can tell the event view, send a sync token and report the position; syncing_ and selecting_ hold
 * the token back while one is being handled or all rows are being selected. Search criteria live
 * in the core and must be stored there before a search starts. Optional callbacks are tested
 * before they are called.
 */
#include "CL1TraceView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "CDlgAddSlavePrefix.h"
#include "CFindDlg.h"
#include "CGotoDlg.h"
#include "CommentTable.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "FindThread.h"
#include "L1TraceRowDelegate.h"
#include "L1TraceSource.h"
#include "LogFormatVersion.h"
#include "TargetCapability.h"
#include "TraceFilterServices.h"
#include "TraceListCore.h"
#include "TraceListModel.h"
#include "ViewIndexMaps.h"

namespace {

// The two values of loggingState() in which FollowsCapture may answer true; other values count as
// no capture running.
constexpr int kStateConnected = 3;
constexpr int kStateValidation = 4;
// Given to the base class in Options and compared with CommentItem::kind in CommentRows. Both uses
// must agree, or F2 would walk over another set of comments.
constexpr int kL1CommentKind = 0;

// One of the two timestamp capabilities is enough. SendSyncToken asks again for each token, so a
// change in the target's capabilities shows in the next one sent.
bool SendsFrameItem() {
    const TargetCapability& target = TargetCapability::Global();
    return target.IsSupported(TargetCapability::kL1Timestamp) ||
           target.IsSupported(TargetCapability::kL1TimestampSim1);
}

} // namespace

// The context parameter is moved into the base class, so the body reads context_ and must not
// touch the parameter again.
CL1TraceView::CL1TraceView(L1TraceSource& source, int32_t key, TraceViewContext context, TraceListHost* host,
                           QWidget* parent)
    : CTraceDocView(TraceViewKind::L1, key, source, Options{kL1CommentKind, false}, std::move(context), host,
                    parent),
      source_(source) {
    setWindowTitle(QString::fromUtf8(kTitleBase));
    rows_ = source_.RowsOf(key);
    // The navigator is built on *rows_, so rows_ has to be set first. The members are declared in
    // the same order, which destroys the navigator before the rows it was given.
    navigator_ = std::make_unique<L1Navigator>(*rows_, source_.Context().ul1Timestamp);
    // The table is the delegate's parent and deletes it; setItemDelegate itself takes no
    // ownership. The callback below holds this view.
    delegate_ = new L1TraceRowDelegate(Table());
    delegate_->SetCommented([this](int item) { return HasCommentAt(item); });
    Table()->setItemDelegate(delegate_);

    SetColumnWidths(ColumnWidths(kL1ColumnWidths, kL1ColumnCount, context_.services.l1ColumnWidths));

    // The history, case, option and SIM settings come from the services, which the find dialogs
    // below also read and write.
    TraceFindSettings find;
    find.history = context_.services.findHistory;
    find.caseSensitive = context_.services.l1CaseSensitive;
    find.optionBits = context_.services.findOptionBits;
    find.chosenSim = context_.services.chosenSim;
    find.simCount = context_.document.simCount;
    SetFindSettings(find);
    postProcess_ = FindL1PostProcessLibraries(context_.services.programFolder);
}

// The stop belongs in this destructor: once a base destructor runs, rows_ and navigator_ are
// already gone and virtual calls no longer reach this class.
CL1TraceView::~CL1TraceView() {
    // The workers stop before the list and the source they read go.
    StopAndRelease();
}

// Changes the window title only; the key stays the one given to the constructor.
void CL1TraceView::SetKeyAndTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
}

// Without a provider the answer is 2, which is neither 3 nor 4, so FollowsCapture is then false.
int CL1TraceView::LoggingState() const {
    return context_.document.loggingState ? context_.document.loggingState() : 2;
}

// True only when the state is 3 or 4 and auto scroll is on for this view's key. State 3 with auto
// scroll off gives false, so Report then reports the position.
bool CL1TraceView::FollowsCapture() const {
    const int state = LoggingState();
    const bool scroll = context_.document.autoScroll && context_.document.autoScroll(Key()) != 0;
    return (state == kStateConnected || state == kStateValidation) && scroll;
}

// ------------------------------------------------------------------ sync

void CL1TraceView::OnSyncToken(const TraceSyncToken& token) {
    if (detached_)
        return;
    // A token that arrives while another is being handled, or while this view is sending its own,
    // is dropped and not queued.
    if (syncing_)
        return;
    // SelectRow can lead to OnSelectionChanged, which sends no token while this flag is set.
    // Without it, a received token would be sent out again and views could keep answering each
    // other.
    syncing_ = true;
    const int64_t row = navigator_->RowOfToken(token);
    if (row >= 0)
        SelectRow(row);
    syncing_ = false;
}

void CL1TraceView::SendSyncToken(int64_t row) {
    if (detached_)
        return;
    if (!context_.services.sync)
        return;
    if (syncing_)
        return; // following another view's token: nothing goes out
    // The navigator may have no token for the row; nothing is sent then and syncing_ stays false.
    if (const std::optional<TraceSyncToken> token = navigator_->TokenOfRow(row, SendsFrameItem())) {
        lastSent_ = row;
        // Busy while sending: the own token, and any arriving meanwhile, do not move it.
        syncing_ = true;
        context_.services.sync->SendSyncToken(*token);
        syncing_ = false;
    }
}

// Holds back the position report while the list follows a capture, but the main view still passes
// its top row to the time panel.
void CL1TraceView::Report() {
    if (!FollowsCapture())
        ReportPosition();
    if (Key() == L1ViewIndexMap::kMainKey && context_.services.timePanel)
        context_.services.timePanel(TopRow());
}

void CL1TraceView::OnSelectionChanged() {
    if (detached_)
        return;
    // Comes before the early returns, so a description shown for the former row also goes when the
    // selection becomes empty.
    QToolTip::hideText();
    const int64_t row = CurrentRow();
    // A current row can remain without being selected, so both are tested. Resetting notifiedRow_
    // makes the same row count as new later: after row 5, an empty selection and row 5 again, the
    // second 5 is reported too.
    if (row < 0 || FirstSelectedRow() < 0) {
        notifiedRow_ = -1;
        return;
    }
    // One selection change reaches here as a selection and a current row.
    if (row == notifiedRow_)
        return;
    notifiedRow_ = row;
    // Only the main view with keyboard focus drives the event view, so a selection made by a sync
    // token while the user works elsewhere leaves it alone.
    if (Key() == L1ViewIndexMap::kMainKey && context_.services.eventView && Table()->hasFocus())
        context_.services.eventView(row);
    // Select all and a received token also change the selection, but neither is a move to be
    // passed on to other views. The position report below still runs.
    if (!selecting_ && !syncing_)
        SendSyncToken(row);
    Report();
}

void CL1TraceView::OnViewScrolled() {
    if (detached_)
        return;
    Report();
}

// ------------------------------------------------------------------ keys and menu

bool CL1TraceView::HandleKey(QKeyEvent* key) {
    // A detached view runs none of the commands below; keys get the plain list handling.
    if (detached_)
        return CTraceListView::HandleKey(key);
    // Home and End on the number pad carry KeypadModifier, and the comparisons with NoModifier
    // would fail if it were left in.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_F1:
        if (mods == Qt::ShiftModifier) {
            if (context_.services.runL1PostProcess)
                context_.services.runL1PostProcess(ID_POST_PROCESS_FIRST);
        } else {
            ShowDescription();
        }
        return true;
    case Qt::Key_F2:
        // Ctrl adds or deletes a comment and Shift alone searches backward; other modifiers, or
        // none, search forward.
        if (mods == Qt::ControlModifier)
            AddOrDeleteComment();
        else
            GoToNextComment(mods != Qt::ShiftModifier);
        return true;
    case Qt::Key_Home:
        if (mods == Qt::NoModifier) {
            SelectRow(0);
            return true;
        }
        break;
    case Qt::Key_End:
        if (mods == Qt::NoModifier) {
            SelectRow(Core().Window().Total() - 1);
            return true;
        }
        break;
    case Qt::Key_F:
        if (mods == Qt::ControlModifier) {
            OnFindL1();
            return true;
        }
        break;
    case Qt::Key_G:
        if (mods == Qt::ControlModifier) {
            OnGotoL1();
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
    // Reached by keys not listed above and by listed keys with other modifiers, such as Shift+End.
    return CTraceListView::HandleKey(key);
}

// The caller owns the menu although this view is its Qt parent; deleting the menu first also takes
// it off the parent's child list. The ids match those that RunCommand handles.
std::unique_ptr<QMenu> CL1TraceView::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](QMenu* to, const char* text, int id, bool enabled = true) {
        return AddCommand(to, text, id, enabled);
    };
    // Negative when nothing is selected, which greys the commands that need a row.
    const int64_t first = FirstSelectedRow();
    AddScrollCommand(menu.get(), ID_SCROLL);
    menu->addSeparator();
    add(menu.get(), "Save to &Text ...", ID_SAVE_TEXT, first >= 0);
    add(menu.get(), "Save All to Text...", ID_SAVE_ALL_TEXT);
    // Needs both a document that allows a range save at this moment and a callback to do it. The
    // presence of canSaveRange is tested before it is called.
    add(menu.get(), "Save to &Lmg ...", ID_SAVE_LMG,
        context_.document.canSaveRange && context_.document.canSaveRange() &&
            static_cast<bool>(context_.document.saveRangeAsLog));
    add(menu.get(), "Only Save Seleted to Lmg...", ID_SAVE_SELECTED_LMG,
        static_cast<bool>(context_.document.saveSelectedAsLog));
    menu->addSeparator();
    AddCommentCommands(menu.get(), ID_COMMENT, ID_MODIFY_COMMENT, first >= 0, RecordOf(first));
    add(menu.get(), "Adjust Local Time...", ID_ADJUST_LOCAL_TIME,
        context_.document.hasLocalTime && context_.document.hasLocalTime() &&
            static_cast<bool>(context_.document.adjustLocalTime));
    // Only a trace row with a description has one to show.
    add(menu.get(), "Show L1 Trace Description (hotkey: F1)", ID_DESCRIPTION, !DescriptionOfRow(first).empty());
    QMenu* post = menu->addMenu(QStringLiteral("Post Process"));
    post->setEnabled(!postProcess_.empty() && static_cast<bool>(context_.services.runL1PostProcess));
    for (size_t i = 0; i < postProcess_.size(); ++i) {
        // The menu shows the bare file name, while the id carries the position in postProcess_:
        // index 2 gets 61452 + 2 = 61454.
        const std::string name = std::filesystem::path(postProcess_[i]).filename().string();
        add(post, name.c_str(), ID_POST_PROCESS_FIRST + static_cast<int>(i));
    }
    return menu;
}

void CL1TraceView::RunCommand(int id) {
    if (detached_)
        return;
    // The ids 61452 to 61461 stand for positions 0 to 9. The id is passed on unchanged, so the
    // service has to subtract the first id itself if it needs the position.
    if (id >= ID_POST_PROCESS_FIRST && id <= ID_POST_PROCESS_LAST) {
        if (context_.services.runL1PostProcess)
            context_.services.runL1PostProcess(id);
        return;
    }
    switch (id) {
    case ID_SCROLL:
        if (context_.document.toggleScroll)
            context_.document.toggleScroll(Key());
        break;
    case ID_SAVE_TEXT:
    case ID_SAVE_ALL_TEXT: {
        const bool all = id == ID_SAVE_ALL_TEXT;
        // Tested before the file dialog, so the user is not asked for a path when there is nothing
        // to save.
        if (!all && FirstSelectedRow() < 0) {
            Host().ShowMessage(TraceListCore::kNoSelectionText);
            break;
        }
        const std::string path = AskTextFile();
        if (path.empty())
            break;
        // Closing this dialog without accepting does not cancel the save; it only leaves the
        // prefix out. Only an empty path above cancels.
        CDlgAddSlavePrefix prefix(this);
        const bool slave = GetControlChooser().RunDialog(prefix) == QDialog::Accepted;
        SaveToTextFile(path, all, slave);
        break;
    }
    case ID_SAVE_LMG:
        SaveRangeToLog();
        break;
    case ID_SAVE_SELECTED_LMG:
        SaveSelectedToLog();
        break;
    case ID_COPY:
        Copy();
        break;
    case ID_SELECT_ALL:
        // Keeps OnSelectionChanged from sending a sync token for the current row while all rows
        // become selected.
        selecting_ = true;
        SelectAll();
        selecting_ = false;
        break;
    case ID_FIND:
        OnFindL1();
        break;
    case ID_FIND_NEXT:
    case ID_FIND_PREVIOUS:
        FindNext(id == ID_FIND_NEXT);
        break;
    case ID_FIND_BY_FILTER:
        OnFindByFilter();
        break;
    case ID_GOTO:
        OnGotoL1();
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
    case ID_DESCRIPTION:
        ShowDescription();
        break;
    default:
        break;
    }
}

std::string CL1TraceView::CopyText(int64_t row) {
    if (detached_)
        return {};
    // A row without a record copies as an empty string, as does a detached view.
    const int64_t record = RecordOf(row);
    return record < 0 ? std::string() : source_.RecordText(record);
}

// ------------------------------------------------------------------ find

bool CL1TraceView::StartFindAll(const FindCriteria& criteria, int64_t from, int64_t to) {
    // The core's StartFindAll takes only the range, so the criteria must be stored before it is
    // called.
    Core().SetCriteria(criteria);
    return Core().StartFindAll(from, to);
}

void CL1TraceView::OnFindL1() {
    CFindDlg dialog(this);
    FindCriteria criteria = Core().Criteria();
    const TraceViewServices& s = context_.services;
    // The shared case setting, where there is one, overrides the value kept in this view's own
    // criteria.
    if (s.l1CaseSensitive)
        criteria.caseSensitive = *s.l1CaseSensitive != 0;
    dialog.SetSearchContext(g_traceL1FindAllIdle.load(), criteria.caseSensitive, criteria.down ? 1 : 0,
                            criteria.text);
    if (s.findHistory)
        dialog.SetHistory(s.findHistory);
    int32_t bits = s.findOptionBits ? *s.findOptionBits : criteria.groupOptions;
    int32_t sim = s.chosenSim ? *s.chosenSim : criteria.sim;
    dialog.SetSimContext(s.findOptionBits ? s.findOptionBits : &bits, s.chosenSim ? s.chosenSim : &sim,
                         context_.document.simCount);
    // The dialog takes an int. An empty list gives -1, which becomes 0, and a larger index than an
    // int can hold becomes INT_MAX.
    dialog.SetLastIndex(static_cast<int>(std::clamp<int64_t>(Core().Window().Total() - 1, 0, INT_MAX)));
    const int result = GetControlChooser().RunDialog(dialog);
    // Other results leave the core's criteria and the shared case setting as they were.
    if (result != CFindDlg::IDOK && result != CFindDlg::IDFINDALL)
        return;
    criteria.mode = FindMode::Text;
    criteria.text = dialog.Text();
    criteria.caseSensitive = dialog.CaseSensitive();
    criteria.down = dialog.Direction() == 1;
    // Choice 0 sets a flag in both cases. RatChoice 0 with GroupingChoice 1 gives kGroup2G alone;
    // 1 and 1 gives no flags.
    criteria.groupOptions = (dialog.RatChoice() == 0 ? FindCriteria::kGroup2G : 0) |
                            (dialog.GroupingChoice() == 0 ? FindCriteria::kGroupNearest : 0);
    criteria.sim = s.chosenSim ? *s.chosenSim : sim;
    if (s.l1CaseSensitive)
        *s.l1CaseSensitive = criteria.caseSensitive ? 1 : 0;
    // Must precede FindNext, which is given only the direction and takes the rest from the core.
    Core().SetCriteria(criteria);
    if (result == CFindDlg::IDOK) {
        FindNext(criteria.down);
        return;
    }
    // Range kind 1 is a time span around the first selected row, so it needs a selection;
    // otherwise the dialog's row limits are used as they are.
    if (dialog.RangeKind() == 1) {
        const int64_t row = FirstSelectedRow();
        if (row < 0) {
            Host().ShowMessage(TraceListCore::kNoSelectionText);
            return;
        }
        const L1BootSegments segments =
            context_.document.bootSegments ? context_.document.bootSegments() : L1BootSegments{};
        const L1Navigator::Range range =
            navigator_->FindAllRange(row, dialog.TimeBefore(), dialog.TimeAfter(), segments);
        // A text in error means that there is no range to search; it is shown and no search
        // starts.
        if (!range.error.empty()) {
            Host().ShowMessage(range.error);
            return;
        }
        StartFindAll(criteria, range.from, range.to);
        return;
    }
    StartFindAll(criteria, dialog.RangeFrom(), dialog.RangeTo());
}

void CL1TraceView::OnFindByFilter() {
    TraceFilterServices* filters = context_.services.filters;
    if (!filters)
        return;
    // s refers to the services and does not copy them, so writes through its pointers below reach
    // the shared settings.
    const TraceViewServices& s = context_.services;
    FindCriteria criteria = Core().Criteria();
    TraceFindByFilterRequest request;
    request.kind = TraceViewKind::L1;
    request.database = context_.document.database;
    request.findAllIdle = g_traceL1FindAllIdle.load();
    request.caseSensitive = criteria.caseSensitive;
    request.includeLost = criteria.includeLost;
    request.direction = criteria.down ? 1 : 0;
    request.text = criteria.text;
    // Shared last choices go before this view's own criteria, so the dialog opens with what was
    // last chosen in whichever view shares them.
    request.lastCriterion = s.lastCriterion ? *s.lastCriterion : criteria.criterion;
    request.lastGroup = s.lastCriterionGroup ? *s.lastCriterionGroup : criteria.criterionGroup;
    request.simOptionBits = s.findOptionBits ? *s.findOptionBits : criteria.groupOptions;
    request.chosenSim = s.chosenSim ? *s.chosenSim : criteria.sim;
    request.simCount = context_.document.simCount;
    request.lastRow = Core().Window().Total() - 1;
    const TraceFindByFilterResult result = filters->RunFindByFilter(request);
    // Returns before anything is written, so a cancelled dialog changes neither the criteria nor
    // the shared choices.
    if (result.code != TraceFindByFilterResult::kFindNext && result.code != TraceFindByFilterResult::kFindAll)
        return;
    criteria.mode = FindMode::Filter;
    criteria.caseSensitive = result.caseSensitive;
    criteria.includeLost = result.includeLost;
    criteria.down = result.direction == 1;
    criteria.criterion = result.criterion;
    criteria.criterionGroup = result.group;
    criteria.groupOptions = result.simOptionBits;
    criteria.sim = result.chosenSim;
    // Writes back the values that the request took from the shared settings, for the next request
    // to start from.
    if (s.lastCriterion)
        *s.lastCriterion = result.criterion;
    if (s.lastCriterionGroup)
        *s.lastCriterionGroup = result.group;
    if (s.findOptionBits)
        *s.findOptionBits = result.simOptionBits;
    if (s.chosenSim)
        *s.chosenSim = result.chosenSim;
    Core().SetCriteria(criteria);
    if (result.code == TraceFindByFilterResult::kFindNext) {
        FindNext(criteria.down);
        return;
    }
    // As in OnFindL1, a time range is measured from the first selected row and turned into rows by
    // the navigator.
    if (result.byTime) {
        const int64_t row = FirstSelectedRow();
        if (row < 0) {
            Host().ShowMessage(TraceListCore::kNoSelectionText);
            return;
        }
        const L1BootSegments segments =
            context_.document.bootSegments ? context_.document.bootSegments() : L1BootSegments{};
        const L1Navigator::Range range =
            navigator_->FindAllRange(row, result.msBefore, result.msAfter, segments);
        if (!range.error.empty()) {
            Host().ShowMessage(range.error);
            return;
        }
        StartFindAll(criteria, range.from, range.to);
        return;
    }
    StartFindAll(criteria, result.fromRow, result.toRow);
}

// ------------------------------------------------------------------ go to

void CL1TraceView::OnGotoL1() {
    // Made on first use and then kept; this view is its Qt parent and deletes it.
    if (!goto_)
        goto_ = new CGotoDlg(this);
    // Counts the records of the whole store, not the rows of this list, so a short list can still
    // be given a high record index.
    const int64_t records = source_.Store().RecordCount();
    goto_->SetRange(static_cast<int>(std::min<int64_t>(records, INT_MAX)), false);
    // Taken once and used for both the dialog's list and the range lookup below, so the chosen
    // position means the same segment even if the document's list changes while the dialog is
    // open.
    const L1BootSegments segments =
        context_.document.bootSegments ? context_.document.bootSegments() : L1BootSegments{};
    std::vector<std::string> texts;
    // One text per start, in the same order, since BootSegment() is used as a position in
    // segments.
    for (FileTime start : segments.starts) {
        std::string text;
        FileTimeToText(start, text, false);
        texts.push_back(text);
    }
    goto_->SetBootSegments(texts);
    if (GetControlChooser().RunDialog(*goto_) != QDialog::Accepted)
        return;
    // If no row is found below, the list stays without a selection.
    Table()->clearSelection();
    // Called once before the move and once after it, the second time also when no row was found.
    if (context_.services.recordNavigation)
        context_.services.recordNavigation();
    int64_t row = -1;
    if (goto_->Mode() == 1) {
        // The typed record indexes are the starting limits; for a boot segment the navigator is
        // handed both to set them to that segment.
        int64_t first = goto_->RangeFrom(), last = goto_->RangeTo();
        if (goto_->RangeKind() == 1)
            navigator_->BootSegmentRange(segments, goto_->BootSegment(), first, last);
        row = navigator_->GotoFrame(static_cast<uint32_t>(goto_->Value()), first, last);
    } else {
        row = navigator_->GotoIndex(goto_->Value());
    }
    if (row >= 0)
        SelectRow(row);
    ReportPosition();
    if (context_.services.recordNavigation)
        context_.services.recordNavigation();
}

// ------------------------------------------------------------------ saves

bool CL1TraceView::SaveToTextFile(const std::string& path, bool allRows, bool slavePrefix) {
    std::vector<int64_t> rows;
    if (!allRows) {
        rows = SelectedRows();
        if (rows.empty()) {
            Host().ShowMessage(TraceListCore::kNoSelectionText);
            return false;
        }
    }
    // For selected rows the number of lines is the size of the selection, not that of the list.
    const int64_t count = allRows ? Core().Window().Total() : static_cast<int64_t>(rows.size());
    return WriteTextLines(path, count, [&](int64_t i) {
        // i counts lines. For a full save it is the row itself; for selected rows 4 and 9, i = 1
        // stands for row 9.
        const int64_t record = RecordOf(allRows ? i : rows[static_cast<size_t>(i)]);
        return record < 0 ? std::string() : source_.SaveLine(record, slavePrefix, !allRows);
    });
}

bool CL1TraceView::SaveRangeToLog() {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        Host().ShowMessage(TraceListCore::kNoSelectionText);
        return false;
    }
    FileTime start = 0, end = 0;
    int64_t first = -1, last = -1;
    // Only the two ends of the selection matter: with rows 3, 8 and 20 selected, the range runs
    // from 3 to 20 and takes in the unselected rows between.
    const int64_t firstRecord = RecordOf(rows.front());
    const int64_t lastRecord = RecordOf(rows.back());
    // Both ends need a record and a frame time near it, since the log range is given by frames and
    // times. One end without them stops the save with a message.
    if (firstRecord < 0 || lastRecord < 0 || !navigator_->NearestFrameTime(firstRecord, true, start, first) ||
        !navigator_->NearestFrameTime(lastRecord, true, end, last)) {
        Host().ShowMessage(kLocalTimeInvalidText);
        return false;
    }
    // Tested last, so the messages about a missing selection or time appear even without a save
    // callback.
    if (!context_.document.saveRangeAsLog)
        return false;
    return context_.document.saveRangeAsLog(0, first, last, start, end);
}

bool CL1TraceView::SaveSelectedToLog() {
    return SaveToLog();
}

// ------------------------------------------------------------------ comments

bool CL1TraceView::ReadCommentSubject(int64_t row, int64_t record, bool withShown, CommentSubject& subject) {
    L1_Trace data;
    if (!source_.Store().ReadRecord(record, data))
        return false;
    subject.localTime = data.time;
    // Zero means that the record has no time of its own, so the time of a near frame is used.
    if (subject.localTime == 0) {
        int64_t frame = -1;
        navigator_->NearestFrameTime(record, true, subject.localTime, frame);
    }
    subject.message = data.text;
    // The shown text is built only on request. A frame record shows its time cell; a trace record
    // shows its text and, if it has a note, a tab and the note.
    if (withShown) {
        if (IsL1FrameType(data.recordType)) {
            L1TimeCell(data, source_.Context(), subject.shown);
        } else {
            subject.shown = data.text;
            std::string note;
            if (source_.Store().RecordNote(record, note))
                subject.shown += "\t" + note;
        }
    }
    int64_t frameRow = -1;
    // Takes the row, while NearestFrameTime above takes the record; in a filtered list the two
    // numbers differ.
    navigator_->NearestFrameNumber(row, true, true, subject.time, frameRow);
    return true;
}

std::vector<int64_t> CL1TraceView::CommentRows() const {
    std::vector<int64_t> rows;
    CommentTable* comments = context_.document.comments;
    if (!comments)
        return rows;
    auto& self = *const_cast<CL1TraceView*>(this);
    for (const CommentItem& item : comments->Items()) {
        if (item.kind != kL1CommentKind)
            continue;
        // The comment table stores record indexes, but moving in the list needs rows.
        const int64_t row = self.navigator_->RowOfRecord(item.index);
        // The row is mapped back to its record, and comments on records that this list does not
        // hold are left out.
        if (row >= 0 && row < self.Core().Window().Total() && RecordOf(row) == item.index)
            rows.push_back(row);
    }
    // GoToNextComment searches this list by halves and takes its ends as wrap targets, so it must
    // be ascending. std::unique removes only neighbouring duplicates and therefore needs the sort
    // first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CL1TraceView::GoToNextComment(bool forward) {
    const std::vector<int64_t> rows = CommentRows();
    if (rows.empty())
        return;
    const int64_t current = FirstSelectedRow();
    int64_t target = -1;
    // With comments on rows 3, 8 and 20 and row 8 selected, upper_bound gives 20 going forward;
    // going back, lower_bound finds 8 and the entry before it is 3. From row 20 forward there is
    // none, so target stays -1.
    if (current >= 0) {
        if (forward) {
            auto it = std::upper_bound(rows.begin(), rows.end(), current);
            target = it == rows.end() ? -1 : *it;
        } else {
            auto it = std::lower_bound(rows.begin(), rows.end(), current);
            target = it == rows.begin() ? -1 : *(it - 1);
        }
    }
    if (target >= 0) {
        SelectRow(target);
        return;
    }
    const int64_t wrapped = forward ? rows.front() : rows.back();
    // Without a selection there is no place to wrap from, so the first or last comment is taken
    // without a question.
    if (current < 0) {
        SelectRow(wrapped);
        return;
    }
    // The answer may come after this view is gone; the QPointer is then null and the callback does
    // nothing.
    QPointer<CL1TraceView> self(this);
    Host().AskYesNo(forward ? FindNextSearch::kWrapDownQuestion : FindNextSearch::kWrapUpQuestion,
                    [self, wrapped](bool yes) {
                        if (self && yes)
                            self->SelectRow(wrapped);
                    });
}

// ------------------------------------------------------------------ local time, description

bool CL1TraceView::ReadLocalTime(int64_t record, FileTime& time) {
    // Gives the record's own time, even when it is 0; no near frame is asked, unlike in
    // ReadCommentSubject. A failed read leaves time untouched.
    L1_Trace data;
    if (!source_.Store().ReadRecord(record, data))
        return false;
    time = data.time;
    return true;
}

std::string CL1TraceView::DescriptionOfRow(int64_t row) {
    const int64_t record = RecordOf(row);
    L1_Trace data;
    // The order matters: ReadRecord fills data before its record type is looked at, and no read is
    // made without a valid record and a description service.
    if (row < 0 || record < 0 || !context_.services.describeL1 || !source_.Store().ReadRecord(record, data) ||
        IsL1FrameType(data.recordType))
        return {};
    return context_.services.describeL1(data);
}

void CL1TraceView::ShowDescription() {
    const int64_t row = FirstSelectedRow();
    const std::string text = DescriptionOfRow(row);
    // Covers no selection, frame rows and traces without a description, as DescriptionOfRow
    // returns an empty string for them.
    if (text.empty())
        return;
    // The model is indexed by items of the loaded window, not by list rows. A negative item
    // becomes 0, so the tip is then placed at the first item.
    const int64_t item = Core().Window().ItemOfRow(row);
    const QRect rect = Table()->visualRect(Model()->index(static_cast<int>(std::max<int64_t>(item, 0)), 0));
    // visualRect is in viewport coordinates and showText wants global ones. The tip starts 5
    // pixels right of the cell's left edge and stays until OnSelectionChanged or Qt hides it.
    QToolTip::showText(Table()->viewport()->mapToGlobal(rect.topLeft() + QPoint(5, 0)),
                       QString::fromStdString(text), Table());
}
