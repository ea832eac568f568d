/*
 * Stores a forest of nodes in one vector and uses each node's index as its handle. Deleting marks
 * a slot dead instead of removing it, so other handles keep their meaning; ResetContent empties
 * the vector, after which numbering starts at 0 again and old handles must be dropped. Inserting
 * and deleting are bracketed by Begin and End calls to the listener, with the row worked out
 * before the change. Lookups such as Text and Row check IsValid first and answer a neutral value
 * for a dead or unknown handle.
 */
#include "MessageTree.h"

#include <algorithm>

#include "FieldFormat.h"

namespace {
const std::vector<TreeNode> kNoChildren;
const std::string kNoText;
} // namespace

MessageTree::MessageTree() = default;
MessageTree::~MessageTree() = default;

TreeNode MessageTree::InsertNode(const std::string& text, std::unique_ptr<TreeNodeData> data, TreeNode parent,
                                 int image) {
    if (parent != kNoNode && !IsValid(parent))
        return kNoNode;
    // Slots are not reused, so the next index is a handle no deleted node has had since the last
    // ResetContent.
    const TreeNode id = static_cast<TreeNode>(nodes_.size());
    std::vector<TreeNode>& siblings = parent == kNoNode ? roots_ : At(parent).children;
    if (listener_)
        listener_->BeginInsert(parent, static_cast<int>(siblings.size()));
    Node node;
    node.parent = parent;
    node.text = text;
    node.image = image;
    node.row = static_cast<int>(siblings.size());
    node.data = std::move(data);
    node.alive = true;
    nodes_.push_back(std::move(node));
    // siblings may have moved with nodes_: look it up again.
    (parent == kNoNode ? roots_ : At(parent).children).push_back(id);
    ++alive_;
    if (listener_)
        listener_->EndInsert();
    return id;
}

void MessageTree::Forget(TreeNode node) {
    Node& n = At(node);
    // Children go first, while the list is intact. Nothing here adds to nodes_, so n stays good
    // through the recursion.
    for (TreeNode child : n.children)
        Forget(child);
    n.children.clear();
    n.data.reset();
    n.alive = false;
    choices_.erase(node);
    --alive_;
}

void MessageTree::DeleteNode(TreeNode node) {
    if (!IsValid(node))
        return;
    const TreeNode parent = At(node).parent;
    std::vector<TreeNode>& siblings = parent == kNoNode ? roots_ : At(parent).children;
    const auto it = std::find(siblings.begin(), siblings.end(), node);
    const int row = static_cast<int>(it - siblings.begin());
    if (listener_)
        listener_->BeginRemove(parent, row);
    siblings.erase(it);
    // Closes the gap in the row numbers NextSibling depends on: with rows 0 to 3 and row 1
    // deleted, the old 2 and 3 become 1 and 2.
    for (size_t k = static_cast<size_t>(row); k < siblings.size(); ++k)
        At(siblings[k]).row = static_cast<int>(k);
    Forget(node);
    if (listener_)
        listener_->EndRemove();
}

void MessageTree::ResetContent() {
    nodes_.clear();
    roots_.clear();
    alive_ = 0;
    owned_.clear();
    choices_.clear();
}

bool MessageTree::IsValid(TreeNode node) const {
    // The range test has to come before At, which indexes without a check; kNoNode (-1) fails it.
    return node >= 0 && static_cast<size_t>(node) < nodes_.size() && At(node).alive;
}

TreeNode MessageTree::Parent(TreeNode node) const {
    return IsValid(node) ? At(node).parent : kNoNode;
}

// The reference points into the tree's own storage: do not hold it across InsertNode, which can
// move nodes_.
const std::vector<TreeNode>& MessageTree::Children(TreeNode node) const {
    if (node == kNoNode)
        return roots_;
    return IsValid(node) ? At(node).children : kNoChildren;
}

TreeNode MessageTree::FirstChild(TreeNode node) const {
    const auto& c = Children(node);
    return c.empty() ? kNoNode : c.front();
}

TreeNode MessageTree::NextSibling(TreeNode node) const {
    if (!IsValid(node))
        return kNoNode;
    const auto& s = Children(At(node).parent);
    const size_t next = static_cast<size_t>(At(node).row) + 1;
    return next < s.size() ? s[next] : kNoNode;
}

int MessageTree::Row(TreeNode node) const {
    return IsValid(node) ? At(node).row : -1;
}

int MessageTree::Depth(TreeNode node) const {
    int depth = 0;
    // A root counts 0, its child 1; an invalid node also answers 0.
    for (TreeNode p = Parent(node); p != kNoNode; p = Parent(p))
        ++depth;
    return depth;
}

const std::string& MessageTree::Text(TreeNode node) const {
    return IsValid(node) ? At(node).text : kNoText;
}

void MessageTree::SetText(TreeNode node, const std::string& text) {
    if (!IsValid(node))
        return;
    At(node).text = text;
    if (listener_)
        listener_->Changed(node);
}

int MessageTree::Image(TreeNode node) const {
    return IsValid(node) ? At(node).image : -1;
}

TreeNodeData* MessageTree::Data(TreeNode node) {
    return IsValid(node) ? At(node).data.get() : nullptr;
}

const TreeNodeData* MessageTree::Data(TreeNode node) const {
    return IsValid(node) ? At(node).data.get() : nullptr;
}

void MessageTree::SetNodeValueText(TreeNode node, const std::string& text) {
    TreeNodeData* d = Data(node);
    if (!d)
        return;
    if (d->columns.empty())
        d->columns.push_back(text);
    else
        d->columns[0] = text;
    if (listener_)
        listener_->Changed(node);
}

const FieldFormat* MessageTree::Own(const FieldFormat& type) {
    // A deque keeps earlier elements in place when it grows at the end, so pointers handed out
    // before stay good.
    owned_.push_back(type);
    return &owned_.back();
}

const TreeChoice* MessageTree::Choice(TreeNode node) const {
    const auto it = choices_.find(node);
    return it == choices_.end() ? nullptr : &it->second;
}
