#include "TraceListModel.h"

#include "TraceListCore.h"
#include "TraceRecordSource.h"

TraceListModel::TraceListModel(TraceListCore& core, QObject* parent)
    : QAbstractTableModel(parent), core_(core) {
    columns_ = core_.Source() ? core_.Source()->ColumnCount() : 0;
}

int TraceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TraceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

const TraceRow* TraceListModel::RowAt(int item) const {
    return core_.RowOfItem(item, temp_);
}

QVariant TraceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const TraceRow* row = RowAt(index.row());
        if (!row || index.column() >= static_cast<int>(row->cells.size()))
            return {};
        const std::string& cell = row->cells[static_cast<size_t>(index.column())];
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    case Qt::UserRole: {
        const TraceRow* row = RowAt(index.row());
        return row ? QVariant(row->type) : QVariant();
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        const ColorOfType& color = role == Qt::ForegroundRole ? foreground_ : background_;
        if (!color)
            return {};
        const TraceRow* row = RowAt(index.row());
        return row ? QVariant(color(row->type)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TraceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !core_.Source())
        return {};
    return QString::fromStdString(core_.Source()->ColumnTitle(section));
}

void TraceListModel::SetColors(ColorOfType foreground, ColorOfType background) {
    foreground_ = std::move(foreground);
    background_ = std::move(background);
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

void TraceListModel::Reset(int count) {
    beginResetModel();
    rows_ = count;
    columns_ = core_.Source() ? core_.Source()->ColumnCount() : 0;
    temp_.record = -1;
    endResetModel();
}

void TraceListModel::Resize(int count) {
    if (count > rows_) {
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count < rows_) {
        beginRemoveRows(QModelIndex(), count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
}
