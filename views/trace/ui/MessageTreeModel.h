#pragma once
// The Qt model over a MessageTree: the node text in column 0, the node's
// value texts in columns 1 to 6 ("Hex", "Dec", "Oct", "Ascii", "Bit",
// "Enum"); note nodes in red, value texts in the colour of their node kind.
#include <QAbstractItemModel>
#include <QColor>

#include <map>

#include "MessageTree.h"

class MessageTreeModel : public QAbstractItemModel, private MessageTreeListener {
public:
    static constexpr int kColumnCount = 7;

    explicit MessageTreeModel(MessageTree& tree, QObject* parent = nullptr);
    ~MessageTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TreeNode NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TreeNode node, int column = 0) const;
    // Whole-record changes: the view forgets everything between the two.
    void BeginReset() {
        beginResetModel();
        tree_.SetListener(nullptr);
    }
    void EndReset() {
        tree_.SetListener(this);
        endResetModel();
    }
    // Value-text colours by node kind (0 .. 17); black when absent.
    void SetKindColours(std::map<int, QColor> colours) { colours_ = std::move(colours); }

private:
    void BeginInsert(TreeNode parent, int row) override;
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(TreeNode parent, int row) override;
    void EndRemove() override { endRemoveRows(); }
    void Changed(TreeNode node) override;

    MessageTree& tree_;
    std::map<int, QColor> colours_;
};
