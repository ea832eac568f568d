/*
 * Feeds a table view from the list core: a cell request is turned into a row lookup by item
 * number, and the row's text, type or type-dependent colour is returned. The model itself holds
 * just the announced row and column counts, the two colour functions and one scratch row. Its
 * owner has to report changes through Reset or Resize, because the counts the view sees change
 * nowhere else.
 */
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

// The core is given temp_ to decode into, so use the returned row before the next lookup, which
// may overwrite it. Null means the row could not be read.
const TraceRow* TraceListModel::RowAt(int item) const {
    return core_.RowOfItem(item, temp_);
}

// This check also guards RoleData, which calls foreground_ and background_ untested: an empty
// std::function would throw there. Both data() and multiData() therefore ask here first.
bool TraceListModel::NeedsRow(int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::UserRole:
        return true;
    case Qt::ForegroundRole:
        return static_cast<bool>(foreground_);
    case Qt::BackgroundRole:
        return static_cast<bool>(background_);
    default:
        return false;
    }
}

QVariant TraceListModel::RoleData(const TraceRow* row, int column, int role) const {
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A row may hold fewer cells than the table has columns: with 3 cells, column 3 and above
        // come out blank.
        if (column >= static_cast<int>(row->cells.size()))
            return {};
        const std::string& cell = row->cells[static_cast<size_t>(column)];
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    case Qt::UserRole:
        return QVariant(row->type);
    case Qt::ForegroundRole:
        return QVariant(foreground_(row->type));
    case Qt::BackgroundRole:
        return QVariant(background_(row->type));
    default:
        return {};
    }
}

QVariant TraceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !NeedsRow(role))
        return {};
    return RoleData(RowAt(index.row()), index.column(), role);
}

void TraceListModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    const TraceRow* row = nullptr;
    // Kept apart from row because null is a valid outcome: an unreadable row is then looked up
    // once, not again for each role.
    bool looked = false;
    for (QModelRoleData& roleData : roleDataSpan) {
        if (!index.isValid() || !NeedsRow(roleData.role())) {
            // The caller's span may still hold values from another cell, so a role without an
            // answer has to be cleared, not skipped.
            roleData.clearData();
            continue;
        }
        if (!looked) {
            row = RowAt(index.row());
            looked = true;
        }
        roleData.setData(RoleData(row, index.column(), roleData.role()));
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
    // An empty model has no valid corner indexes to announce, hence the test.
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

// Qt wants inclusive row ranges announced before the count changes. Going from 10 to 13 rows
// inserts 10 to 12, going back removes 10 to 12, and an equal count signals nothing.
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
