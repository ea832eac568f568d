/*
 * Presents the snapshot rows as a table whose texts are fetched row by row when the view asks for
 * them. The model holds just a row count and the last row fetched, and SetItemCount changes that
 * count with the matching insert or remove signals. A selection change runs OnCurrentChanged,
 * which hands the row to onShow and then its report to onSendSync. An incoming synchronisation
 * selects its row along the same path with syncing_ set, which holds back the sending and turns
 * away nested synchronisations.
 */
#include "CGDIListView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>

#include "CommonUiHelpers.h"

namespace {

// The mark every snapshot row shows before its frame number: a small framed
// picture (a screen with a blue sky over green ground), 16 x 16.
const QPixmap& GdiSnapshotRowMark() {
    // Built on first use rather than at program start, because a QPixmap needs an existing
    // QGuiApplication.
    static const QPixmap mark = [] {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setPen(QColor(64, 64, 64));
        painter.setBrush(QColor(120, 170, 230));
        painter.drawRect(1, 2, 13, 11);
        painter.fillRect(2, 9, 12, 4, QColor(90, 160, 80));
        painter.fillRect(10, 4, 3, 3, QColor(250, 220, 60));
        return p;
    }();
    return mark;
}

} // namespace

// The rows as a table model: the count is set, the texts are fetched when
// asked (the last row fetched is kept, a row asks for three texts).
class GdiListModel : public QAbstractTableModel {
public:
    explicit GdiListModel(GdiSnapshotRows& rows) : rows_(rows) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent is a cell, and cells of a table have no children.
        return parent.isValid() ? 0 : static_cast<int>(count_);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kGdiListColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Colours are fixed here, so rows stay black on white whatever the palette.
        if (role == Qt::BackgroundRole)
            return QColor(Qt::white);
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        if (role == Qt::DecorationRole)
            return index.column() == 0 && index.row() < count_ ? QVariant(GdiSnapshotRowMark()) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const GdiSnapshotRow* row = Row(index.row());
        return row ? QString::fromStdString(GdiRowText(*row, index.column())) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString(GdiListColumnTitle(section));
        return {};
    }
    // Gives null for a row outside the list or one that cannot be fetched. The pointer refers to
    // the single cached row, so the next call for another row overwrites what it points to.
    const GdiSnapshotRow* Row(int64_t row) const {
        if (row < 0 || row >= count_)
            return nullptr;
        if (cachedRow_ != row) {
            cachedRow_ = row;
            // The outcome is cached too, so a row that fails is not fetched again for each of its
            // columns.
            cachedOk_ = rows_.Fetch(row, cached_);
        }
        return cachedOk_ ? &cached_ : nullptr;
    }
    void SetCount(int64_t rows) {
        // Dropped even when the count stays the same, so the next request fetches afresh.
        cachedRow_ = -1;
        if (rows > count_) {
            // Qt takes an inclusive range: growing from 10 to 15 announces rows 10 to 14, and
            // shrinking back announces the same rows as removed. The count must change between the
            // begin and end calls.
            beginInsertRows({}, static_cast<int>(count_), static_cast<int>(rows - 1));
            count_ = rows;
            endInsertRows();
        } else if (rows < count_) {
            beginRemoveRows({}, static_cast<int>(rows), static_cast<int>(count_ - 1));
            count_ = rows;
            endRemoveRows();
        }
    }
    int64_t Count() const { return count_; }
    void Forget() { cachedRow_ = -1; }

private:
    GdiSnapshotRows& rows_;
    int64_t count_ = 0;
    mutable int64_t cachedRow_ = -1;
    mutable bool cachedOk_ = false;
    mutable GdiSnapshotRow cached_;
};

CGDIListView::CGDIListView(GdiSnapshotRows& rows, std::vector<int>& widths, QWidget* parent)
    : QTableView(parent), rows_(rows), widths_(widths), model_(new GdiListModel(rows)) {
    setObjectName("GdiSnapshotList");
    model_->setParent(this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A list that is too short is replaced as a whole, not topped up, so the indexing below stays
    // in range.
    if (widths_.size() < kGdiListColumns) {
        widths_.clear();
        for (int c = 0; c < kGdiListColumns; ++c)
            widths_.push_back(GdiListDefaultWidth(c));
    }
    for (int c = 0; c < kGdiListColumns; ++c)
        setColumnWidth(c, widths_[static_cast<size_t>(c)]);
    // Connected after the initial widths are applied, so only later changes are written back.
    // widths_ refers to the caller's vector, which must outlive the view.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column >= 0 && static_cast<size_t>(column) < widths_.size())
            widths_[static_cast<size_t>(column)] = width;
    });
    // setModel installs a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnCurrentChanged(); });
}

CGDIListView::~CGDIListView() = default;

void CGDIListView::SetItemCount(int64_t rows) {
    model_->SetCount(rows);
}

int64_t CGDIListView::ItemCount() const {
    return model_->Count();
}

QString CGDIListView::Text(int64_t row, int column) const {
    // A row or column outside the model yields an invalid index, for which data returns an empty
    // value and this an empty string.
    return model_->data(model_->index(static_cast<int>(row), column), Qt::DisplayRole).toString();
}

bool CGDIListView::SelectAndCenter(int64_t row) {
    if (row < 0 || row >= model_->Count())
        return false;
    ListCtrlSelectAndCenter(this, static_cast<int>(row));
    setFocus();
    return true;
}

int64_t CGDIListView::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.front().row();
    // selectedRows promises no order, so the smallest row is searched for.
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    return first;
}

void CGDIListView::OnCurrentChanged() {
    const int64_t row = SelectedRow();
    if (row < 0 || row >= model_->Count())
        return;
    // Runs for synchronised selections as well; only the sending below is held back.
    if (onShow)
        onShow(row);
    if (syncing_ || !onSendSync)
        return;
    if (const GdiSnapshotRow* report = model_->Row(row))
        onSendSync(*report);
}

void CGDIListView::SelectBySync(int64_t row) {
    if (row < 0 || row >= model_->Count())
        return;
    // The selection signal is delivered directly, so OnCurrentChanged runs inside SelectAndCenter
    // and sees the flag. Without it a received synchronisation would be sent out again.
    syncing_ = true;
    SelectAndCenter(row);
    syncing_ = false;
}

void CGDIListView::SyncToRecord(int64_t record) {
    // Ignores a synchronisation that arrives while another is still selecting its row, for example
    // from within onShow.
    if (syncing_)
        return;
    SelectBySync(FindGdiRowByRecord(rows_, record));
}

void CGDIListView::SyncToPcTime(FileTime pcTime, int64_t timeStamp) {
    if (syncing_)
        return;
    SelectBySync(FindGdiRowByPcTime(rows_, pcTime, timeStamp));
}

void CGDIListView::resizeEvent(QResizeEvent* event) {
    if (onWidth)
        onWidth(event->size().width());
    QTableView::resizeEvent(event);
}
