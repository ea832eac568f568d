#pragma once
// An append-only history list of the engineering-mode pages, newest on top:
// a table model whose row r shows record count - 1 - r through a cell
// function, so new records cost one row insertion at the top each refresh
// whatever the length of the history.
//
//   auto* table = new EmHistoryTable(1286, UrlcStatusModel::Columns(), [&](size_t row, int column) {...});
//   table->Apply(sync, model.Events().Count());
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "UmtsL2Model.h"

class EmHistoryTableModel : public QAbstractTableModel {
public:
    // cell(row, column): the text of a cell of the rows shown.
    using CellText = std::function<std::string(size_t row, int column)>;
    EmHistoryTableModel(const std::vector<EmListColumn>& columns, CellText cell, QObject* parent = nullptr);

    // The history's new state after a refresh: rows added at the top, or
    // all rows anew after a reset.
    void Apply(const EmHistorySync& sync, size_t count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<EmListColumn> columns_;
    CellText cell_;
    size_t count_ = 0;
};

class EmHistoryTable : public QTableView {
public:
    // Object name "list<id>".
    EmHistoryTable(int id, const std::vector<EmListColumn>& columns, EmHistoryTableModel::CellText cell,
                   QWidget* parent = nullptr);
    EmHistoryTableModel* HistoryModel() const { return model_; }
    void Apply(const EmHistorySync& sync, size_t count) { model_->Apply(sync, count); }

private:
    EmHistoryTableModel* model_;
};
