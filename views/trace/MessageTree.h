#pragma once
// The nodes of one decoded-message tree, without any window: a forest of
// nodes, each with its text, image and TreeNodeData. The walk
// (MessageTreeWalk) fills it, the tree window (CTreeListCtrl) shows it, and
// the text export and structure dumps read it. Nodes are numbered handles
// that stay valid until the node is deleted or the tree is cleared.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TreeNodeData.h"

class DataFormat;
class EnumContent;
class FieldFormat;

using TreeNode = int;
inline constexpr TreeNode kNoNode = -1;
// The image of field and text nodes.
inline constexpr int kFieldNodeImage = 10;

// What a node's choice list offers: one of the two is set.
struct TreeChoice {
    const EnumContent* enumeration = nullptr;
    const DataFormat* unionDef = nullptr;
};

// Told about structural changes while a window shows the tree.
class MessageTreeListener {
public:
    virtual ~MessageTreeListener() = default;
    virtual void BeginInsert(TreeNode parent, int row) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TreeNode parent, int row) = 0;
    virtual void EndRemove() = 0;
    virtual void Changed(TreeNode node) = 0;
};

class MessageTree {
public:
    MessageTree();
    ~MessageTree();
    MessageTree(const MessageTree&) = delete;
    MessageTree& operator=(const MessageTree&) = delete;

    // Appends a node as the last child of parent (kNoNode: a root).
    TreeNode InsertNode(const std::string& text, std::unique_ptr<TreeNodeData> data, TreeNode parent,
                        int image = kFieldNodeImage);
    // Deletes the node and its subtree.
    void DeleteNode(TreeNode node);
    // Everything goes: nodes, element-type copies, choices.
    void ResetContent();

    bool IsValid(TreeNode node) const;
    TreeNode Parent(TreeNode node) const;
    const std::vector<TreeNode>& Children(TreeNode node) const; // kNoNode: the roots
    TreeNode FirstChild(TreeNode node) const;
    TreeNode NextSibling(TreeNode node) const;
    int Row(TreeNode node) const;
    int Depth(TreeNode node) const;
    const std::string& Text(TreeNode node) const;
    void SetText(TreeNode node, const std::string& text);
    int Image(TreeNode node) const;
    TreeNodeData* Data(TreeNode node);
    const TreeNodeData* Data(TreeNode node) const;
    // First column of the node's record (added when it has none).
    void SetNodeValueText(TreeNode node, const std::string& text);
    // Nodes alive since the last ResetContent (created, not deleted).
    int NodeCount() const { return alive_; }

    // Copies of type records that nodes point to (array elements, resolved
    // aliases); they live until ResetContent.
    const FieldFormat* Own(const FieldFormat& type);

    void SetChoice(TreeNode node, const TreeChoice& choice) { choices_[node] = choice; }
    const TreeChoice* Choice(TreeNode node) const;

    void SetListener(MessageTreeListener* listener) { listener_ = listener; }

private:
    struct Node {
        TreeNode parent = kNoNode;
        std::vector<TreeNode> children;
        std::string text;
        int image = kFieldNodeImage;
        int row = 0; // position among its siblings
        std::unique_ptr<TreeNodeData> data;
        bool alive = false;
    };
    void Forget(TreeNode node);
    Node& At(TreeNode node) { return nodes_[static_cast<size_t>(node)]; }
    const Node& At(TreeNode node) const { return nodes_[static_cast<size_t>(node)]; }

    std::vector<Node> nodes_;
    std::vector<TreeNode> roots_;
    int alive_ = 0;
    std::deque<FieldFormat> owned_;
    std::map<TreeNode, TreeChoice> choices_;
    MessageTreeListener* listener_ = nullptr;
};
