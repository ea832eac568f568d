#pragma once
// The table model of a trace list view: one row per list item of the row
// window (item i shows the view's row base + i), cells taken from the
// view's decoded-record cache or decoded on demand; nothing per record is
// kept here. The record's type is the row's Qt::UserRole and chooses its
// colours.
#include <QAbstractTableModel>
#include <QColor>

#include <functional>

#include "TraceViewTypes.h"

class TraceListCore;

class TraceListModel : public QAbstractTableModel {
public:
    using ColorOfType = std::function<QColor(int32_t type)>;

    explicit TraceListModel(TraceListCore& core, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // data() of several roles of a cell, its row looked up once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Row colours by record type; empty functions leave the view's palette.
    void SetColors(ColorOfType foreground, ColorOfType background);

    // The window moved (every item shows another row) or the columns
    // changed: the model starts again with count items.
    void Reset(int count);
    // Items added or removed at the end.
    void Resize(int count);

private:
    const TraceRow* RowAt(int item) const;
    // Whether data() of role needs the row.
    bool NeedsRow(int role) const;
    // data() of role for a cell of row (null: not readable).
    QVariant RoleData(const TraceRow* row, int column, int role) const;

    TraceListCore& core_;
    int rows_ = 0;
    int columns_ = 0;
    ColorOfType foreground_;
    ColorOfType background_;
    mutable TraceRow temp_;
};
