#pragma once
// The decoded-message tree window: a tree of a record's fields with six value
// columns beside it ("Element", "Hex", "Dec", "Oct", "Ascii", "Bit",
// "Enum"). The host (the PS detail pane, the NVRAM statistics view) sets
// the engine, shows a record through the walk and clears it; the tree offers
// the choice list of enumeration and union nodes, the expansion policy, the
// scroll anchor and the exports.
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageTree.h"
#include "MessageTreeExport.h"
#include "MessageTreeWalk.h"
#include "TreeCodec.h"
#include "TreeRecordDisplay.h"

class LumbrixTran;
class MessageTreeModel;
class QComboBox;
class QTreeView;

class CTreeListCtrl : public QWidget {
public:
    static constexpr int kColumnCount = 7;
    static const std::vector<int>& DefaultColumnWidths();

    explicit CTreeListCtrl(QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    // The document's engine: its databases and union tables; null clears.
    void SetEngine(const LumbrixTran* engine);
    // Shows one record: the tree is cleared, fill walks the record (with the
    // given read-only flag kept for later choices), the expansion applied and
    // the scroll anchor restored.
    void ShowRecord(const std::function<void(MessageTreeWalk& walk)>& fill, bool readOnly = true);
    // A record that is one structure (size kWholeBuffer for codec memory).
    void ShowStruct(const FieldFormat& type, const uint8_t* data, int size, bool readOnly = true);
    void ResetContent();
    // Appends one record at the root below what is shown (the NVRAM pane
    // lists several records); the expansion applies to it.
    void AppendRecord(const std::function<void(MessageTreeWalk& walk)>& fill);
    // Shows a record by its kind (the detail pane); the peer-decoding mode
    // applies.
    void DisplayRecord(const TreeRecordInfo& info);
    // Sets the mode and shows the record again.
    void SetPeerDecodeMode(int mode);
    TreeRecordDisplay& Display() { return display_; }

    MessageTree& Tree() { return tree_; }
    MessageTreeWalk& Walk() { return walk_; }
    TreeCodec& Codec() { return codec_; }
    QTreeView* View() const { return view_; }
    // Cells painted from their laid-out texts (PaintPlainItem) since the
    // control was made (for tests).
    int64_t PlainCellsPainted() const;
    MessageTreeModel* Model() const { return model_; }

    // Column widths; 0 hides a column.
    int GetColumnWidth(int index) const;
    void SetHeaderItemWidth(int index, int width);
    void ApplyColumnWidths(const std::vector<int>& widths);
    int GetTotalColumnWidth() const;

    // The scroll anchor (host commands 40128 and 40129).
    void SetScrollAnchor();
    void ClearScrollAnchor() { anchorSet_ = false; }
    bool IsScrollAnchorSet() const { return anchorSet_; }

    // Expansion.
    int expandDepth = 2;
    bool AutoExpand() const { return autoExpand_; }
    void ToggleAutoExpand();
    void ToggleAutoExpandFixedDepth();
    void ApplyExpandState();
    void ExpandNewNode(TreeNode node);
    void ExpandToDepth(TreeNode node, int depth);
    void CollapseAll(TreeNode node);
    TreeNode Anchor() const { return anchor_; }
    void SetAnchor(TreeNode node) { anchor_ = node; }

    // The choice list of an enumeration or union node.
    void ShowChoiceList(TreeNode node);
    void HideChoiceList();
    bool ChoiceListVisible() const;
    QComboBox* ChoiceList() const;
    // Applies entry `entry` of the node's choices (the list's selection).
    void OnChoiceSelected(TreeNode node, int entry);

    // Exports and bytes.
    bool decimalExport = false;
    int peerDecodeMode = 0;
    TreeNode SelectedNode() const;
    void SelectNode(TreeNode node);
    bool CanGetUnicodeBytes() const;
    bool GetUnicodeBytes(std::vector<uint8_t>& bytes);
    void SaveItemsToFile(FILE* out, TreeNode first, const std::string& indent) const;
    // The message box (default: the target database's box).
    std::function<void(const std::string&)> showMessage;
    // Opens a written file with its associated program (the host sets it).
    std::function<void(const std::string&)> openFile;

    // The codec binding follows the application's library.
    void BindCodec() { codec_.BindCodec(); }
    void ReleaseCodecData() { codec_.ReleaseCodecData(); }
    // "Decode Peer as XML": the printed peer goes into folder/"QLN_DECODE";
    // answers the written file ("" when nothing was printed).
    std::string DecodePeerAsXml(const uint8_t* peerBytes, const std::string& programFolder);

private:
    class TreeView;
    class ChoiceDelegate;
    void SpanNotes(TreeNode first);
    void Message(const std::string& text);

    MessageTree tree_;
    MessageTreeWalk walk_{tree_};
    TreeCodec codec_;
    TreeRecordDisplay display_{tree_, walk_, codec_};
    MessageTreeModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    ChoiceDelegate* delegate_ = nullptr;
    TreeNode editedNode_ = kNoNode;
    TreeNode anchor_ = kNoNode;
    bool readOnly_ = true;
    bool autoExpand_ = false;
    bool anchorSet_ = false;
    int anchorPosition_ = 0;
};
