/*
 * Shows a movable window onto a long history in which row 0 is the newest record. The model
 * describes the window by count_, first_ and capacity_; a change to them goes through Update,
 * which tells the view how the number of shown rows differs. New records arrive through Apply,
 * while the scroll bar and resizing move or size the window through SetWindow. UpdateBar then
 * brings the bar into line and pulls back a window that reaches past the end. Cell texts are
 * fetched through a callback when the view asks for them.
 */
#include "EmHistoryTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

namespace {
constexpr int kHistoryRowHeight = 16;
} // namespace

// The columns are copied, but whatever the cell callback refers to must live as long as the model.
EmHistoryTableModel::EmHistoryTableModel(const std::vector<EmListColumn>& columns, CellText cell, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), cell_(std::move(cell)) {}

size_t EmHistoryTableModel::Shown() const {
    // With 100 records, first 80 and capacity 64 this gives 20. The comparison also keeps the
    // unsigned subtraction from wrapping when first_ lies past the end.
    return count_ > first_ ? std::min(capacity_, count_ - first_) : 0;
}

// Rows are added or taken away at the end: from 20 shown rows to 64, rows 20 to 63 are inserted.
void EmHistoryTableModel::Update(size_t shownBefore) {
    const size_t shown = Shown();
    if (shown > shownBefore) {
        beginInsertRows(QModelIndex(), static_cast<int>(shownBefore), static_cast<int>(shown) - 1);
        endInsertRows();
    } else if (shown < shownBefore) {
        beginRemoveRows(QModelIndex(), static_cast<int>(shown), static_cast<int>(shownBefore) - 1);
        endRemoveRows();
    }
    // The same row numbers may now stand for other records, so all shown cells are reported as
    // changed. With no rows there is no valid index to report.
    if (shown > 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(shown) - 1, static_cast<int>(columns_.size()) - 1));
}

void EmHistoryTableModel::Apply(const EmHistorySync& sync, size_t count) {
    const size_t before = Shown();
    if (sync.reset) {
        first_ = 0;
    } else if (sync.added == 0) {
        // The count is not stored on this path, so a new count takes effect only together with
        // added records or a reset.
        return;
    } else if (first_ > 0) {
        // With the window at 10 and 3 new records, the record that was row 10 is now row 13, so
        // the window moves to 13.
        first_ += sync.added; // scrolled down: the same records stay in view
    }
    count_ = count;
    Update(before);
}

// The first row is not limited to the history here; UpdateBar does that for the table.
void EmHistoryTableModel::SetWindow(size_t first, size_t capacity) {
    const size_t before = Shown();
    first_ = first;
    capacity_ = std::max<size_t>(capacity, 1);
    Update(before);
}

int EmHistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Shown());
}

int EmHistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant EmHistoryTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= Shown())
        return {};
    // View rows count from the window's start: with first_ at 13, view row 5 is history row 18.
    return QString::fromStdString(cell_(first_ + static_cast<size_t>(index.row()), index.column()));
}

QVariant EmHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        static_cast<size_t>(section) >= columns_.size())
        return {};
    return QString::fromUtf8(columns_[static_cast<size_t>(section)].title);
}

EmHistoryTable::EmHistoryTable(int id, const std::vector<EmListColumn>& columns, EmHistoryTableModel::CellText cell,
                               QWidget* parent)
    : QWidget(parent), model_(new EmHistoryTableModel(columns, std::move(cell), this)), view_(new QTableView),
      bar_(new QScrollBar(Qt::Vertical)) {
    setObjectName(QStringLiteral("list%1").arg(id));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(view_, 1);
    row->addWidget(bar_);
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view's own bar could scroll just the rows of the window; bar_ covers the whole history
    // instead.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(kHistoryRowHeight);
    view_->horizontalHeader()->setMinimumSectionSize(4);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const int width = columns[static_cast<size_t>(c)].width;
        // A negative width marks a column that shares the remaining space.
        if (width < 0)
            view_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        else
            view_->setColumnWidth(c, width);
    }
    // The wheel over the rows moves the window.
    view_->viewport()->installEventFilter(this);
    bar_->setSingleStep(1);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (static_cast<size_t>(value) != model_->First())
            model_->SetWindow(static_cast<size_t>(value), model_->Capacity());
    });
    UpdateBar();
}

void EmHistoryTable::Apply(const EmHistorySync& sync, size_t count) {
    model_->Apply(sync, count);
    UpdateBar();
}

void EmHistoryTable::UpdateBar() {
    const size_t capacity = model_->Capacity();
    const size_t count = model_->Count();
    // The last position still fills the window: 100 records and a capacity of 20 give a maximum of
    // 80.
    const int maximum = static_cast<int>(count > capacity ? count - capacity : 0);
    // Otherwise setRange and setValue could call SetWindow through valueChanged while the bar is
    // half updated. The window is therefore moved explicitly at the end.
    const QSignalBlocker block(bar_);
    bar_->setRange(0, maximum);
    bar_->setPageStep(static_cast<int>(capacity));
    bar_->setValue(static_cast<int>(std::min<size_t>(model_->First(), static_cast<size_t>(maximum))));
    // Applies when the history got shorter or the window larger: with 50 records, capacity 20 and
    // first 40, the bar stops at 30 and the window follows.
    if (static_cast<size_t>(bar_->value()) != model_->First())
        model_->SetWindow(static_cast<size_t>(bar_->value()), capacity);
}

void EmHistoryTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int height = view_->viewport()->height();
    // The extra row fills the space left at the bottom: a height of 100 holds 6 whole rows of 16
    // with 4 pixels over, so the capacity is 7.
    model_->SetWindow(model_->First(), static_cast<size_t>(std::max(1, height / kHistoryRowHeight + 1)));
    UpdateBar();
}

bool EmHistoryTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        // The bar turns the wheel movement into a new value, which moves the window; returning
        // true keeps the view from handling the event as well.
        QApplication::sendEvent(bar_, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
