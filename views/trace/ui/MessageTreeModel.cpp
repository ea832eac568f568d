/*
 * Adapts the message tree to Qt's item model without copying it: each index carries its node's
 * number as internal id, and every query goes back to the tree. As the tree's listener, the model
 * turns single insertions, removals and changes into Qt's notifications. Between BeginReset and
 * EndReset it is detached, so a whole record can be rebuilt without row signals.
 */
#include "MessageTreeModel.h"

namespace {
const char* const kHeaders[MessageTreeModel::kColumnCount] = {"Element", "Hex", "Dec", "Oct",
                                                               "Ascii",   "Bit", "Enum"};
}

MessageTreeModel::MessageTreeModel(MessageTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
    tree_.SetListener(this);
}

// The tree must still exist here, as it is told to drop its listener.
MessageTreeModel::~MessageTreeModel() {
    tree_.SetListener(nullptr);
}

TreeNode MessageTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeNode>(index.internalId()) : kNoNode;
}

// The row is asked of the tree each time, so it matches the node's current place among its
// siblings. An invalid node gives the invalid index, which Qt takes as the root.
QModelIndex MessageTreeModel::IndexOf(TreeNode node, int column) const {
    if (!tree_.IsValid(node))
        return {};
    return createIndex(tree_.Row(node), column, static_cast<quintptr>(node));
}

QModelIndex MessageTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const auto& children = tree_.Children(NodeOf(parent));
    if (row < 0 || static_cast<size_t>(row) >= children.size() || column < 0 || column >= kColumnCount)
        return {};
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex MessageTreeModel::parent(const QModelIndex& child) const {
    return IndexOf(tree_.Parent(NodeOf(child)));
}

int MessageTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children; without this the value cells would repeat the
    // subtree.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(tree_.Children(NodeOf(parent)).size());
}

int MessageTreeModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant MessageTreeModel::data(const QModelIndex& index, int role) const {
    const TreeNode node = NodeOf(index);
    const TreeNodeData* d = tree_.Data(node);
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return QString::fromStdString(tree_.Text(node));
        // Value texts start at column 1, so "Hex" reads columns[0]; a node with fewer texts shows
        // empty cells.
        if (d && static_cast<size_t>(column - 1) < d->columns.size())
            return QString::fromStdString(d->columns[static_cast<size_t>(column - 1)]);
        return {};
    }
    if (role == Qt::ForegroundRole) {
        // Tested before the kind colours, so a note is red in every column.
        if (d && d->note)
            return QColor(255, 0, 0);
        if (column > 0 && d) {
            const auto it = colours_.find(d->kind);
            return it == colours_.end() ? QColor(Qt::black) : it->second;
        }
        return QColor(Qt::black);
    }
    return {};
}

QVariant MessageTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return QString::fromLatin1(kHeaders[section]);
    return {};
}

Qt::ItemFlags MessageTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    const TreeNodeData* d = tree_.Data(NodeOf(index));
    // The view opens an editor only on editable cells, so the choice list is limited to value
    // columns of nodes that have choices.
    if (index.column() >= 1 && d && d->hasChoices && tree_.Choice(NodeOf(index)))
        f |= Qt::ItemIsEditable;
    return f;
}

// Qt needs this call before the tree's children change, and EndInsert after; row is the new node's
// position.
void MessageTreeModel::BeginInsert(TreeNode parent, int row) {
    beginInsertRows(IndexOf(parent), row, row);
}

void MessageTreeModel::BeginRemove(TreeNode parent, int row) {
    beginRemoveRows(IndexOf(parent), row, row);
}

void MessageTreeModel::Changed(TreeNode node) {
    emit dataChanged(IndexOf(node, 0), IndexOf(node, kColumnCount - 1));
}
