#include "EmHistoryTable.h"

#include <QHeaderView>

EmHistoryTableModel::EmHistoryTableModel(const std::vector<EmListColumn>& columns, CellText cell, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), cell_(std::move(cell)) {}

void EmHistoryTableModel::Apply(const EmHistorySync& sync, size_t count) {
    if (sync.reset) {
        beginResetModel();
        count_ = count;
        endResetModel();
        return;
    }
    if (sync.added == 0)
        return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(sync.added) - 1);
    count_ = count;
    endInsertRows();
}

int EmHistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(count_);
}

int EmHistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant EmHistoryTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= count_)
        return {};
    return QString::fromStdString(cell_(static_cast<size_t>(index.row()), index.column()));
}

QVariant EmHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        static_cast<size_t>(section) >= columns_.size())
        return {};
    return QString::fromUtf8(columns_[static_cast<size_t>(section)].title);
}

EmHistoryTable::EmHistoryTable(int id, const std::vector<EmListColumn>& columns, EmHistoryTableModel::CellText cell,
                               QWidget* parent)
    : QTableView(parent), model_(new EmHistoryTableModel(columns, std::move(cell), this)) {
    setObjectName(QStringLiteral("list%1").arg(id));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    // Fixed row heights: long histories are laid out without measuring rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(16);
    horizontalHeader()->setMinimumSectionSize(4);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const int width = columns[static_cast<size_t>(c)].width;
        if (width < 0)
            horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        else
            setColumnWidth(c, width);
    }
}
