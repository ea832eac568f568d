#pragma once
// An append-only history list of the engineering-mode pages, newest on top.
// The view holds only the rows it can show: a window of the history from a
// first position (0 = the newest record), moved by its own scroll bar, so a
// refresh costs the same whatever the length of the history. While the
// window is at the top, new records appear in it; scrolled down, it keeps
// showing the same records.
//
//   auto* table = new EmHistoryTable(1286, UrlcStatusModel::Columns(), [&](size_t row, int column) {...});
//   table->Apply(sync, model.Events().Count());
#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "UmtsL2Model.h"

class QScrollBar;
class QTableView;

class EmHistoryTableModel : public QAbstractTableModel {
public:
    // cell(row, column): the text of a cell, row counted from the newest
    // record (0) of the whole history.
    using CellText = std::function<std::string(size_t row, int column)>;
    EmHistoryTableModel(const std::vector<EmListColumn>& columns, CellText cell, QObject* parent = nullptr);

    // The history's new state after a refresh: records added, or all anew
    // after a reset.
    void Apply(const EmHistorySync& sync, size_t count);
    // The window: its first history row and how many rows it holds.
    void SetWindow(size_t first, size_t capacity);
    size_t Count() const { return count_; }
    size_t First() const { return first_; }
    size_t Capacity() const { return capacity_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The rows shown: min(capacity, count - first).
    size_t Shown() const;
    // The view's rows after a change of count, first or capacity.
    void Update(size_t shownBefore);

    std::vector<EmListColumn> columns_;
    CellText cell_;
    size_t count_ = 0;
    size_t first_ = 0;
    size_t capacity_ = 64;
};

class EmHistoryTable : public QWidget {
public:
    // Object name "list<id>".
    EmHistoryTable(int id, const std::vector<EmListColumn>& columns, EmHistoryTableModel::CellText cell,
                   QWidget* parent = nullptr);
    EmHistoryTableModel* HistoryModel() const { return model_; }
    QTableView* View() const { return view_; }
    QScrollBar* ScrollBar() const { return bar_; }
    // The rows of the window (those the view shows).
    QAbstractItemModel* model() const { return model_; }
    void Apply(const EmHistorySync& sync, size_t count);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateBar();

    EmHistoryTableModel* model_;
    QTableView* view_;
    QScrollBar* bar_;
};
