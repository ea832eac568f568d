/*
 * Shows the comments of a table as a list and keeps its selection in step with the other trace
 * views. The model holds just a row count; cells and colours are looked up in the table when
 * painted, by turning a shown row into a position, as the two differ once a group filter hides
 * comments. A selection fills the edit pane through showText and sends a sync token, and an
 * incoming token selects a row. The counter selecting_ keeps these two directions from feeding
 * each other, so code that changes the selection without wanting a token must raise it and lower
 * it again.
 */
#include "CCommentView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "CCommentViewGroupDlg.h"
#include "CommentFile.h"
#include "CommentTable.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"
#include "CommonUiHelpers.h"
#include "ControlChooser.h"
#include "ControlSupport.h"

namespace {

// The order must match the column numbers in CellText and the stored column widths.
const char* const kTitles[CCommentView::kColumnCount] = {"Type",    "Time",    "Local Time", "Index",
                                                         "Message", "Comment", "Group",      "Time Difference"};

const char* KindText(int32_t kind) {
    switch (kind) {
    case 0:
        return "L1 Trace";
    case 1:
        return "SYS";
    case 2:
        return "Primitive";
    case 3:
        return "Error"; // information records keep the list's old name
    default:
        return "None";
    }
}

// The shown rows of the view's table, read on demand.
class CommentListModel : public QAbstractTableModel {
public:
    explicit CommentListModel(const CCommentView& view) : view_(view) {}
    // A valid parent has no children, as a flat table requires.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : CCommentView::kColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // rows_ is the count from the last SetRows and may lag behind the table; CellText returns
        // an empty text for a row the table does not show.
        if (!index.isValid() || index.row() >= rows_)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(view_.CellText(index.row(), index.column()));
        if (role == Qt::BackgroundRole)
            return ToQColor(view_.RowColor(index.row()));
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < CCommentView::kColumnCount)
            return QString::fromLatin1(kTitles[section]);
        return {};
    }
    // The count changed: rows are read anew.
    void SetRows(int rows) {
        // A full reset even when the count is unchanged, because the rows may now stand for other
        // comments. It also drops the view's selection.
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

private:
    const CCommentView& view_;
    int rows_ = 0;
};

} // namespace

CCommentView::CCommentView(CommentFrameContext& context, QWidget* parent)
    : QTableView(parent), context_(context), model_(std::make_unique<CommentListModel>(*this)) {
    setModel(model_.get());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setWindowTitle(QStringLiteral("Comments"));
    std::vector<int32_t> widths(kDefaultWidths, kDefaultWidths + kColumnCount);
    if (context_.columnWidths) {
        std::vector<int32_t>& stored = *context_.columnWidths;
        // Stored widths that are too few are filled up with the defaults: with three stored, the
        // entries from index 3 on are added. The resize handler below can then write to each
        // column's entry.
        for (size_t i = stored.size(); i < widths.size(); ++i)
            stored.push_back(widths[i]);
        widths = stored;
    }
    for (int c = 0; c < kColumnCount; ++c)
        setColumnWidth(c, widths[static_cast<size_t>(c)]);
    // Connected after the initial widths are set, so only later resizes are written back.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (context_.columnWidths && column >= 0 && static_cast<size_t>(column) < context_.columnWidths->size())
            (*context_.columnWidths)[static_cast<size_t>(column)] = width;
    });
    // The selection model belongs to the model set above, so this connection has to come after
    // setModel.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowContextMenu(at); });
    // The list starts with every group.
    if (context_.table)
        context_.table->ResetShownGroup();
    // Counted after the group reset, since the count depends on the shown group.
    static_cast<CommentListModel*>(model_.get())->SetRows(context_.table ? context_.table->ShownCount() : 0);
}

CCommentView::~CCommentView() {
    // model_ is a member and dies before the QTableView base, so the base is detached from it
    // first.
    setModel(nullptr);
}

// ------------------------------------------------------------------ cells

std::string CCommentView::CellText(int32_t row, int column) const {
    const CommentTable* table = context_.table;
    int32_t position = -1;
    if (!table || !table->ShownRowToItem(row, position))
        return {};
    const CommentItem& item = table->At(static_cast<size_t>(position));
    std::string text;
    switch (column) {
    case 0:
        return KindText(item.kind);
    case 1:
        return std::to_string(static_cast<int32_t>(item.time));
    case 2:
        FileTimeToText(item.localTime, text, true);
        return text;
    case 3:
        return std::to_string(item.index);
    case 4:
        return item.message;
    case 5:
        return item.text;
    case 6:
        return item.group;
    case 7:
        FileTimeToText(item.timeDifference, text, false);
        // Marks the comment the other time differences are measured from.
        if (position == table->BasePosition())
            text += " (base)";
        return text;
    default:
        return {};
    }
}

uint32_t CCommentView::RowColor(int32_t row) const {
    constexpr uint32_t kWhite = 0xFFFFFF;
    const CommentTable* table = context_.table;
    int32_t position = -1;
    if (!table || !table->ShownRowToItem(row, position))
        return kWhite;
    const CommentItem& item = table->At(static_cast<size_t>(position));
    if (item.kind == 0)
        return kL1RowColor;
    if (item.kind == 2 && context_.psRowColor) {
        const uint32_t color = context_.psRowColor(item);
        // A colour of 0 from the hook means none, so black cannot be chosen as a row colour.
        return color ? color : kWhite;
    }
    return kWhite;
}

// ------------------------------------------------------------------ rows

int32_t CCommentView::FirstSelectedRow() const {
    // selectedRows gives no promise about order, so the topmost row is searched for. Without a
    // selection the result is -1.
    const QModelIndexList rows = selectionModel()->selectedRows();
    int32_t first = -1;
    for (const QModelIndex& index : rows) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

void CCommentView::UpdateCommentList(int32_t row) {
    ++selecting_; // the view changes its own selection: no token goes out
    static_cast<CommentListModel*>(model_.get())->SetRows(context_.table ? context_.table->ShownCount() : 0);
    --selecting_;
    if (row >= 0) {
        // The counter is back down here, so this selection sends a token unless the caller has
        // raised it, as ImportFrom does.
        ListCtrlSelectAndCenter(this, row);
    } else {
        // OnSelectionChanged returns early when nothing is selected and would leave the old text
        // in the pane, so the pane is emptied here.
        clearSelection();
        if (showText)
            showText(-1);
    }
    viewport()->update();
}

void CCommentView::OnSelectionChanged() {
    const int32_t row = FirstSelectedRow();
    int32_t position = -1;
    if (row < 0 || !context_.table || !context_.table->ShownRowToItem(row, position))
        return;
    // Done before the counter is tested: a row selected by an incoming token must still show its
    // text, only the token is held back.
    if (showText)
        showText(position);
    if (selecting_)
        return;
    // Raised while the token is out, so that SyncFromToken ignores it if it comes back to this
    // view.
    ++selecting_;
    SendSyncToken(position);
    --selecting_;
}

void CCommentView::SendSyncToken(int32_t position) {
    if (!context_.sync || !context_.table || position < 0 ||
        static_cast<size_t>(position) >= context_.table->Count())
        return;
    const CommentItem& item = context_.table->At(static_cast<size_t>(position));
    TraceSyncToken token;
    // Indexed by the comment's kind, 0 to 3. A comment of another kind sends its local time alone.
    static constexpr int32_t kItemOfKind[4] = {TraceSyncToken::kL1Record, TraceSyncToken::kSysRecord,
                                               TraceSyncToken::kPsRecord, TraceSyncToken::kInfoRecord};
    if (item.kind >= 0 && item.kind <= 3)
        token.Insert(kItemOfKind[item.kind], static_cast<uint32_t>(item.index));
    token.Insert(TraceSyncToken::kLocalTime, item.localTime);
    context_.sync->SendSyncToken(token);
}

void CCommentView::SyncFromToken(const TraceSyncToken& token) {
    CommentTable* table = context_.table;
    if (selecting_ || !table)
        return;
    ++selecting_;
    struct KindOfItem {
        int32_t item;
        int32_t kind;
    };
    // In order of preference. Only the first item the token holds is tried: with both a primitive
    // and a layer-1 record, the layer-1 one is not looked up even if the primitive has no comment.
    static constexpr KindOfItem kKinds[] = {{TraceSyncToken::kPsRecord, 2},
                                            {TraceSyncToken::kL1Record, 0},
                                            {TraceSyncToken::kSysRecord, 1},
                                            {TraceSyncToken::kInfoRecord, 3}};
    bool done = false;
    for (const KindOfItem& k : kKinds) {
        if (!token.Has(k.item))
            continue;
        int32_t position = -1;
        int32_t row = -1;
        // The casts undo the one in SendSyncToken, so a negative index survives the trip. A
        // comment hidden by the group filter has no shown row and falls through to the time
        // search.
        if (table->FindComment(k.kind, static_cast<int32_t>(static_cast<uint32_t>(token.Value(k.item))),
                               position) == 1 &&
            table->ItemToShownRow(position, row)) {
            SelectRow(row);
            done = true;
        }
        break;
    }
    // Selects the last comment not later than the token's time, given rows in time order. With
    // rows at 10, 20 and 30, a time of 25 stops at row 2 and selects row 1; a time of 5 selects
    // row 0; a time of 40 finds no later row and leaves the selection alone.
    if (!done && token.Has(TraceSyncToken::kLocalTime)) {
        const uint64_t t = token.Value(TraceSyncToken::kLocalTime);
        const int32_t count = table->ShownCount();
        for (int32_t row = 0; row < count; ++row) {
            int32_t position = -1;
            if (table->ShownRowToItem(row, position) && table->At(static_cast<size_t>(position)).localTime > t) {
                SelectRow(row > 0 ? row - 1 : 0);
                break;
            }
        }
    }
    --selecting_;
}

// ------------------------------------------------------------------ commands

void CCommentView::RunCommand(int id) {
    switch (id) {
    case kCmdDelete:
        DeleteSelected();
        break;
    case kCmdExport:
    case kCmdImport:
        if (context_.askFile) {
            // The hook is told true for export and false for import; an empty path ends the
            // command.
            const std::string path = context_.askFile(id == kCmdExport);
            if (!path.empty())
                id == kCmdExport ? ExportTo(path) : ImportFrom(path);
        }
        break;
    case kCmdOnlyShowGroup:
        OnlyShowGroup();
        break;
    case kCmdTimeDifference:
        TimeDifference();
        break;
    default:
        break;
    }
}

void CCommentView::DeleteSelected() {
    CommentTable* table = context_.table;
    const int32_t row = FirstSelectedRow();
    int32_t position = -1;
    if (!table || row < 0 || !table->ShownRowToItem(row, position))
        return;
    // Positions and rows behind the comment shift from here on, so position must not be used
    // again.
    table->DeleteComment(position);
    ++selecting_;
    static_cast<CommentListModel*>(model_.get())->SetRows(table->ShownCount());
    --selecting_;
    // The same row now holds the comment that followed. Deleting row 2 of five selects row 2
    // again, while deleting row 4 leaves four rows, so nothing is selected and the pane is
    // emptied.
    if (row < table->ShownCount()) {
        int32_t next = -1;
        table->ShownRowToItem(row, next);
        // Selecting the row would send a token by itself; it is held back here so that the
        // explicit call below sends just one.
        ++selecting_;
        selectRow(row);
        --selecting_;
        if (showText)
            showText(next);
        if (!selecting_) {
            ++selecting_;
            SendSyncToken(next);
            --selecting_;
        }
    } else if (showText) {
        showText(-1);
    }
    viewport()->update();
    if (context_.repaintMarkingViews)
        context_.repaintMarkingViews();
    if (context_.setModified)
        context_.setModified();
}

void CCommentView::OnlyShowGroup() {
    CCommentViewGroupDlg dialog(context_.table, this);
    // Another group gives the row numbers another meaning, so the list is refreshed with no row
    // selected.
    if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted)
        UpdateCommentList(-1);
}

void CCommentView::TimeDifference() {
    CommentTable* table = context_.table;
    const int32_t row = FirstSelectedRow();
    int32_t position = -1;
    if (!table || row < 0 || !table->ShownRowToItem(row, position))
        return;
    // Set before the refresh, which paints the new differences and the base mark.
    table->SetBasePosition(position);
    UpdateCommentList(-1);
}

bool CCommentView::ExportTo(const std::string& path) {
    if (!context_.table || !context_.records)
        return false;
    std::string error;
    if (!ExportCommentFile(*context_.table, *context_.records, path, error)) {
        ShowDialogMessage(error);
        return false;
    }
    return true;
}

bool CCommentView::ImportFrom(const std::string& path) {
    if (!context_.table || !context_.records)
        return false;
    std::string error;
    // A failed import does not return early: the refresh, the repaint and the modified mark below
    // run either way, so the list shows whatever the table then holds.
    const bool ok = ImportCommentFile(*context_.table, *context_.records, path, error);
    if (!ok)
        ShowDialogMessage(error);
    if (context_.table->Count() > 0) {
        // Keeps the selection made by UpdateCommentList from sending a token. SendSyncToken does
        // not test the counter, so exactly one goes out.
        ++selecting_;
        UpdateCommentList(0);
        SendSyncToken(0);
        --selecting_;
    } else {
        UpdateCommentList(-1);
    }
    if (context_.repaintMarkingViews)
        context_.repaintMarkingViews();
    if (context_.setModified)
        context_.setModified();
    return ok;
}

void CCommentView::keyPressEvent(QKeyEvent* event) {
    // Handled here and not passed on to the table view.
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CCommentView::ShowContextMenu(const QPoint& at) {
    QMenu menu(this);
    const struct {
        const char* text;
        int id;
    } items[] = {{"&Delete", kCmdDelete},
                 {"&Export to Text File...", kCmdExport},
                 {"Import From Text File...", kCmdImport},
                 {"Only Show Group...", kCmdOnlyShowGroup},
                 {"Calculate Time Difference Between This Message and Others", kCmdTimeDifference}};
    for (const auto& item : items)
        menu.addAction(QString::fromUtf8(item.text))->setData(item.id);
    // The position arrives in viewport coordinates, not those of the whole widget with its header.
    // A dismissed menu returns null.
    QAction* chosen = menu.exec(viewport()->mapToGlobal(at));
    if (chosen)
        RunCommand(chosen->data().toInt());
}
