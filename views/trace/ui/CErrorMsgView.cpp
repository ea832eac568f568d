#include "CErrorMsgView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "CDlgAdjustLocaltime.h"
#include "CommentTable.h"
#include "CommonDialog.h"
#include "CommonUiHelpers.h"
#include "ControlChooser.h"
#include "ControlSupport.h"
#include "DecodedRecords.h"
#include "FindNextSearch.h"
#include "InfoRecordSource.h"
#include "SysNavigator.h"
#include "TextFindDialog.h"
#include "TraceFilterServices.h"
#include "TraceListCore.h"

namespace {

constexpr const char* kReadErrorText = "Error : Can't get message from database.";
constexpr const char* kLocalTimeInvalidText = "The information of local time is invalid.";
constexpr const char* kReadOnlyText = "The log file is read-only.\n\nThe \"comment\" functionality is disable.";

int ClampRows(int64_t rows) {
    return static_cast<int>(std::clamp<int64_t>(rows, 0, INT_MAX));
}

// The comment mark drawn in column 0 (image 5 of the views' image list).
const QPixmap& CommentMark() {
    static const QPixmap mark = [] {
        QPixmap p(10, 10);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setBrush(QColor(255, 200, 0));
        painter.setPen(QColor(128, 96, 0));
        painter.drawRect(0, 0, 9, 9);
        return p;
    }();
    return mark;
}

} // namespace

// The rows of the store, read when Qt asks for them; a direct-mapped cache
// keeps the rows of the screen so that one row is read once per paint.
class CErrorMsgView::Model : public QAbstractTableModel {
public:
    explicit Model(const CErrorMsgView& view) : view_(view) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : InfoRecordSource::kColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(Row(index.row()).cells[index.column()]);
        case Qt::ForegroundRole:
            return ToQColor(Row(index.row()).color);
        case Qt::DecorationRole:
            if (index.column() == 0 && view_.HasCommentMark(index.row()))
                return CommentMark();
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && view_.context_.source)
            return QString::fromStdString(view_.context_.source->ColumnTitle(section));
        return {};
    }

    int Rows() const { return rows_; }
    void SetRows(int rows) {
        if (rows == rows_)
            return;
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else {
            beginResetModel();
            rows_ = rows;
            Clear();
            endResetModel();
        }
    }
    void Clear() {
        for (Slot& slot : cache_)
            slot.row = -1;
    }
    struct Slot {
        int64_t row = -1;
        std::string cells[InfoRecordSource::kColumnCount];
        uint32_t color = 0x0000FF;
    };
    const Slot& Row(int64_t row) const {
        Slot& slot = cache_[static_cast<size_t>(row) % cache_.size()];
        if (slot.row == row)
            return slot;
        slot.row = row;
        InfoRecordSource* source = view_.context_.source;
        if (source && source->RowTexts(row, slot.cells)) {
            slot.color = InfoRowTextColor(slot.cells[2]);
        } else {
            // A record that cannot be read shows the reason instead.
            slot.cells[0].clear();
            slot.cells[1] = kReadErrorText;
            slot.cells[2].clear();
            slot.color = InfoRowTextColor(slot.cells[2]);
        }
        return slot;
    }

private:
    const CErrorMsgView& view_;
    int rows_ = 0;
    mutable std::array<Slot, 256> cache_;
};

CErrorMsgView::CErrorMsgView(InfoViewContext context, QWidget* parent)
    : QTableView(parent), context_(std::move(context)), model_(std::make_unique<Model>(*this)) {
    setModel(model_.get());
    setWindowTitle(QString::fromLatin1(kTitle));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    // Fixed row heights: Qt never measures the rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < static_cast<int>(kDefaultWidths.size()); ++c)
        setColumnWidth(c, kDefaultWidths[static_cast<size_t>(c)]);
    criteria_.down = true;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selecting_)
            return;
        const int64_t row = FirstSelectedRow();
        if (row >= 0)
            SendSyncToken(row);
        ReportPosition();
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (std::unique_ptr<QMenu> menu = BuildContextMenu())
            menu->exec(viewport()->mapToGlobal(at));
    });
}

CErrorMsgView::~CErrorMsgView() {
    setModel(nullptr);
}

void CErrorMsgView::DetachDocument() {
    SetRowCount(0);
    context_ = InfoViewContext();
    ownedSource_.reset();
}

// ------------------------------------------------------------------ rows

int64_t CErrorMsgView::RowCount() const {
    return model_->Rows();
}

void CErrorMsgView::SetRowCount(int64_t rows) {
    const bool grew = rows > RowCount();
    model_->SetRows(ClampRows(rows));
    if (grew && context_.autoScroll && context_.autoScroll())
        ScrollToEnd();
}

void CErrorMsgView::ScrollToEnd() {
    if (RowCount() > 0)
        scrollTo(model_->index(static_cast<int>(RowCount() - 1), 0), QAbstractItemView::PositionAtBottom);
}

void CErrorMsgView::ClearCache() {
    model_->Clear();
    viewport()->update();
}

std::string CErrorMsgView::CellText(int64_t row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= InfoRecordSource::kColumnCount)
        return {};
    return model_->Row(row).cells[column];
}

uint32_t CErrorMsgView::RowTextColor(int64_t row) const {
    return row >= 0 && row < RowCount() ? model_->Row(row).color : InfoRowTextColor({});
}

bool CErrorMsgView::HasCommentMark(int64_t row) const {
    int32_t position = -1;
    return context_.comments && row <= INT32_MAX &&
           context_.comments->FindComment(kCommentKind, static_cast<int32_t>(row), position) != 0;
}

std::vector<int64_t> CErrorMsgView::SelectedRows() const {
    std::vector<int64_t> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int64_t CErrorMsgView::FirstSelectedRow() const {
    int64_t first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

void CErrorMsgView::SelectAndCenter(int64_t row) {
    if (row < 0 || row >= RowCount())
        return;
    ListCtrlSelectAndCenter(this, static_cast<int>(row));
}

// ------------------------------------------------------------------ messages

void CErrorMsgView::Show(const std::string& text) const {
    if (context_.showMessage)
        context_.showMessage(text);
    else
        ShowDialogMessage(text);
}

bool CErrorMsgView::Ask(const std::string& question) const {
    if (context_.askYesNo)
        return context_.askYesNo(question);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageCaption), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, const_cast<CErrorMsgView*>(this));
    return GetControlChooser().RunDialog(box) == QMessageBox::Yes;
}

bool CErrorMsgView::CaseSensitive() const {
    return context_.caseSensitive ? *context_.caseSensitive : ownCaseSensitive_;
}

// ------------------------------------------------------------------ find

void CErrorMsgView::SetFindParameters(int direction, const std::string& text, int mode) {
    criteria_.down = direction != 0;
    criteria_.mode = mode == 1 ? FindMode::Filter : FindMode::Text;
    if (criteria_.mode == FindMode::Filter)
        criteria_.criterion = text;
    else
        criteria_.text = text;
}

int64_t CErrorMsgView::FindNextRow(int64_t start, bool prompt) {
    if (!context_.source)
        return -1;
    FindCriteria criteria = criteria_;
    criteria.caseSensitive = CaseSensitive();
    context_.source->SetFilters(context_.filters);
    return SysFindNextRow(*context_.source, kViewId, criteria, start, prompt,
                          [this](const std::string& q) { return Ask(q); },
                          [this](const std::string& text) { Show(text); });
}

void CErrorMsgView::FindNext(bool down) {
    criteria_.down = down;
    int64_t start = FirstSelectedRow();
    ++selecting_;
    if (start < 0) {
        // Nothing selected: every row marked, the search from the top.
        selectAll();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->select(model_->index(static_cast<int>(start), 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    --selecting_;
    const int64_t hit = FindNextRow(start, true);
    if (hit < 0) {
        Show(kNotFoundText);
        return;
    }
    ++selecting_;
    clearSelection();
    --selecting_;
    SelectAndCenter(hit);
}

void CErrorMsgView::OnFindByFilter() {
    TraceFilterServices* filters = context_.filters;
    if (!filters)
        return;
    TraceFindByFilterRequest request;
    request.kind = TraceViewKind::Info;
    request.caseSensitive = CaseSensitive();
    request.direction = criteria_.down ? 1 : 0;
    request.text = criteria_.mode == FindMode::Filter ? criteria_.criterion : criteria_.text;
    request.lastCriterion = context_.lastCriterion ? *context_.lastCriterion : criteria_.criterion;
    request.lastRow = RowCount() - 1;
    const TraceFindByFilterResult result = filters->RunFindByFilter(request);
    // This view has no find all: only find (1) is taken.
    if (result.code != TraceFindByFilterResult::kFindNext)
        return;
    criteria_.mode = FindMode::Filter;
    (context_.caseSensitive ? *context_.caseSensitive : ownCaseSensitive_) = result.caseSensitive;
    criteria_.criterion = result.criterion;
    if (context_.lastCriterion)
        *context_.lastCriterion = result.criterion;
    FindNext(result.direction != 0);
}

// ------------------------------------------------------------------ save to text

bool CErrorMsgView::WriteRows(const std::string& path, const std::vector<int64_t>& rows, bool report) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (report) {
            char text[1024];
            std::snprintf(text, sizeof text, kCreateFileText, path.c_str(), errno);
            Show(text);
        }
        return false;
    }
    bool ok = true;
    std::string line;
    std::string columns[InfoRecordSource::kColumnCount];
    for (int64_t row : rows) {
        if (!context_.source || !context_.source->RowTexts(row, columns)) {
            columns[0].clear();
            columns[1] = kReadErrorText;
            columns[2].clear();
        }
        line.clear();
        for (const std::string& c : columns)
            line += c + "\t";
        line += "\n";
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && ok;
    }
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool CErrorMsgView::SaveAllRowsToText(const std::string& path, bool report) {
    std::vector<int64_t> rows(static_cast<size_t>(RowCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int64_t>(i);
    return WriteRows(path, rows, report);
}

bool CErrorMsgView::SaveSelectedRowsToText(const std::string& path) {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty())
        return false;
    return WriteRows(path, rows, true);
}

// ------------------------------------------------------------------ save to log, local time

bool CErrorMsgView::SaveRangeToLog() {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        Show(TraceListCore::kNoSelectionText);
        return false;
    }
    InfoText first, last;
    if (!context_.source || !context_.source->ReadInfo(rows.front(), first) ||
        !context_.source->ReadInfo(rows.back(), last)) {
        Show(kLocalTimeInvalidText);
        return false;
    }
    if (!context_.document.saveRangeAsLog)
        return false;
    return context_.document.saveRangeAsLog(kCommentKind, rows.front(), rows.back(), first.time, last.time);
}

bool CErrorMsgView::SaveSelectedToLog() {
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        Show(TraceListCore::kNoSelectionText);
        return false;
    }
    if (!context_.document.saveSelectedAsLog)
        return false;
    std::vector<int32_t> records;
    records.reserve(rows.size());
    for (int64_t row : rows)
        records.push_back(static_cast<int32_t>(row));
    return context_.document.saveSelectedAsLog(kCommentKind, records);
}

void CErrorMsgView::AdjustLocalTime() {
    const int64_t row = FirstSelectedRow();
    if (row < 0) {
        Show(TraceListCore::kNoSelectionText);
        return;
    }
    InfoText record;
    if (!context_.source || !context_.source->ReadInfo(row, record) || !context_.document.adjustLocalTime)
        return;
    FileTime chosen = record.time;
    if (context_.askLocalTime) {
        if (!context_.askLocalTime(record.time, chosen))
            return;
    } else {
        CDlgAdjustLocaltime dialog(record.time, this);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            return;
        chosen = dialog.Time();
    }
    if (chosen == record.time)
        return;
    context_.document.adjustLocalTime(static_cast<int64_t>(chosen - record.time));
}

// ------------------------------------------------------------------ comments

void CErrorMsgView::ToggleComment() {
    CommentTable* table = context_.comments;
    const std::vector<int64_t> rows = SelectedRows();
    if (!table || rows.empty() || !context_.source)
        return;
    if (context_.readOnly) {
        Show(kReadOnlyText);
        return;
    }
    int32_t position = -1;
    if (rows.size() == 1 && table->FindComment(kCommentKind, static_cast<int32_t>(rows[0]), position)) {
        table->DeleteComment(position);
    } else {
        InfoText first;
        if (!context_.source->ReadInfo(rows[0], first))
            return;
        std::string text;
        if (!context_.editComment || !context_.editComment(first.text, text))
            return;
        int64_t last = -1;
        for (int64_t row : rows) {
            InfoText record;
            try {
                if (!context_.source->ReadInfo(row, record))
                    break;
            } catch (const std::exception&) {
                break;
            }
            const int32_t at = table->AddComment(kCommentKind, record.time, static_cast<int32_t>(row), record.text,
                                                 text, 0, table->CurrentGroup());
            table->MutableAt(static_cast<size_t>(at)).secondsTime = record.legacyTime;
            last = row;
        }
        if (last >= 0)
            SendSyncToken(last);
    }
    if (context_.commentsChanged)
        context_.commentsChanged();
    viewport()->update();
}

void CErrorMsgView::GoToNextComment(bool forward) {
    const CommentTable* table = context_.comments;
    if (!table)
        return;
    const int64_t from = FirstSelectedRow();
    // The table in its own order: the first / last comment of this view's
    // kind past the selection, and the one a wrap goes to.
    int64_t target = -1, wrapped = -1;
    for (const CommentItem& item : table->Items()) {
        if (item.kind != kCommentKind)
            continue;
        if (forward) {
            if (wrapped < 0)
                wrapped = item.index;
            if (target < 0 && from >= 0 && item.index > from)
                target = item.index;
        } else {
            wrapped = item.index;
            if (from >= 0 && item.index < from)
                target = item.index;
        }
    }
    if (wrapped < 0)
        return;
    if (target < 0) {
        if (from >= 0 && !Ask(forward ? FindNextSearch::kWrapDownQuestion : FindNextSearch::kWrapUpQuestion))
            return;
        target = wrapped;
    }
    if (target >= 0 && target < RowCount()) {
        ++selecting_;
        clearSelection();
        --selecting_;
        SelectAndCenter(target);
    }
}

// ------------------------------------------------------------------ sync

void CErrorMsgView::SendSyncToken(int64_t row) {
    if (!context_.sync || !context_.source)
        return;
    InfoText record;
    try {
        if (!context_.source->ReadInfo(row, record))
            return;
    } catch (const std::exception&) {
        return;
    }
    TraceSyncToken token;
    token.Insert(TraceSyncToken::kInfoRecord, static_cast<uint64_t>(row));
    token.Insert(TraceSyncToken::kLocalTime, record.time);
    context_.sync->SendSyncToken(token);
}

void CErrorMsgView::SyncFromToken(const TraceSyncToken& token) {
    if (selecting_ || !context_.source)
        return;
    int64_t row = -1;
    if (token.Has(TraceSyncToken::kInfoRecord)) {
        const int64_t wanted = static_cast<uint32_t>(token.Value(TraceSyncToken::kInfoRecord));
        if (wanted < RowCount())
            row = wanted;
    } else if (token.Has(TraceSyncToken::kLocalTime)) {
        const FileTime time = token.Value(TraceSyncToken::kLocalTime);
        // From the end: the first record not later than the time.
        for (row = RowCount() - 1; row > 0; --row) {
            InfoText record;
            try {
                if (!context_.source->ReadInfo(row, record))
                    return;
            } catch (const std::exception&) {
                return;
            }
            if (record.time <= time)
                break;
        }
    }
    if (row < 0)
        return;
    ++selecting_;
    clearSelection();
    SelectAndCenter(row);
    --selecting_;
    ReportPosition();
}

void CErrorMsgView::ReportPosition() {
    if (!context_.reportPosition)
        return;
    TracePosition position;
    position.documentId = context_.documentId;
    position.kind = TraceViewKind::Info;
    position.viewKey = kViewId;
    const int top = rowAt(0);
    int bottom = rowAt(viewport()->height() - 1);
    if (bottom < 0)
        bottom = static_cast<int>(RowCount()) - 1;
    position.middleRecord = top < 0 ? -1 : (top + bottom) / 2;
    const int64_t selected = FirstSelectedRow();
    position.selectedRecord = selected >= top && selected <= bottom && top >= 0 ? selected : -1;
    context_.reportPosition(position);
}

// ------------------------------------------------------------------ commands

void CErrorMsgView::RunCommand(int id) {
    switch (id) {
    case ID_SCROLL:
        if (context_.toggleScroll)
            context_.toggleScroll();
        break;
    case ID_FIND: {
        bool caseSensitive = CaseSensitive();
        bool down = criteria_.down;
        if (!RunTextFindDialog(this, criteria_.text, caseSensitive, down))
            break;
        (context_.caseSensitive ? *context_.caseSensitive : ownCaseSensitive_) = caseSensitive;
        criteria_.mode = FindMode::Text;
        FindNext(down);
        break;
    }
    case ID_FIND_NEXT:
        FindNext(true);
        break;
    case ID_FIND_PREVIOUS:
        FindNext(false);
        break;
    case ID_SAVE_TEXT:
        if (!SelectedRows().empty() && context_.askSavePath) {
            const std::string path = context_.askSavePath();
            if (!path.empty())
                SaveSelectedRowsToText(path);
        }
        break;
    case ID_SAVE_ALL_TEXT:
        if (context_.askSavePath) {
            const std::string path = context_.askSavePath();
            if (!path.empty())
                SaveAllRowsToText(path, true);
        }
        break;
    case ID_COMMENT:
        ToggleComment();
        break;
    case ID_FIND_BY_FILTER:
        OnFindByFilter();
        break;
    case ID_SAVE_LMG:
        SaveRangeToLog();
        break;
    case ID_SAVE_SELECTED_LMG:
        SaveSelectedToLog();
        break;
    case ID_ADJUST_LOCAL_TIME:
        AdjustLocalTime();
        break;
    default:
        break;
    }
}

std::unique_ptr<QMenu> CErrorMsgView::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>();
    auto add = [&](int id, const char* text, bool enabled = true) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return action;
    };
    QAction* scroll = add(ID_SCROLL, "&Scroll");
    scroll->setCheckable(true);
    scroll->setChecked(context_.autoScroll && context_.autoScroll());
    menu->addSeparator();
    const bool selected = FirstSelectedRow() >= 0;
    add(ID_FIND, "&Find...\tCtrl+F");
    add(ID_FIND_NEXT, "Find &Next\tF3");
    add(ID_FIND_PREVIOUS, "Find &Previous\tShift+F3");
    menu->addSeparator();
    add(ID_SAVE_SELECTED_LMG, "Only Save Seleted to Lmg...", static_cast<bool>(context_.document.saveSelectedAsLog));
    add(ID_SAVE_LMG, "Save to &Lmg ...",
        context_.document.canSaveRange && context_.document.canSaveRange() &&
            static_cast<bool>(context_.document.saveRangeAsLog));
    add(ID_SAVE_TEXT, "Save to &Text...", selected);
    add(ID_SAVE_ALL_TEXT, "Save All to Text...");
    menu->addSeparator();
    add(ID_COMMENT, "Add / Delete Comment...\tCtrl+F2", selected && !context_.readOnly && context_.comments);
    add(ID_ADJUST_LOCAL_TIME, "Adjust Local Time...",
        context_.document.canAdjustLocalTime && context_.document.canAdjustLocalTime() &&
            static_cast<bool>(context_.document.adjustLocalTime));
    return menu;
}

void CErrorMsgView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_F3:
        FindNext(!shift);
        return;
    case Qt::Key_F2:
        if (control)
            ToggleComment();
        else
            GoToNextComment(!shift);
        return;
    case Qt::Key_F:
        if (control) {
            RunCommand(ID_FIND);
            return;
        }
        break;
    case Qt::Key_R:
        if (control) {
            OnFindByFilter();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
    ReportPosition();
}

void CErrorMsgView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        ReportPosition();
}
