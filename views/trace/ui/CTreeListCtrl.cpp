/*
 * Shows decoded trace records as a tree of rows and lets the user pick another enumerator or union
 * member in place. ShowRecord and AppendRecord bracket the filling of tree_ with a model reset;
 * the fill goes through walk_ or display_, and notes are spanned and nodes expanded only after the
 * reset has ended. A click in a value cell opens a drop-down as a persistent editor, and its pick
 * comes back through the event loop to OnChoiceSelected, which changes the record's bytes or
 * rebuilds the union's subtree. The open list is tracked by editedNode_ and is closed before the
 * tree changes under it.
 */
#include "CTreeListCtrl.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "BandedScrollBar.h"
#include "CellTextCache.h"
#include "ComposeTraceMessage.h"
#include "SectionImageHeader.h"
#include "FieldFormat.h"
#include "FieldReading.h"
#include "LumbrixTran.h"
#include "MessageTreeModel.h"
#include "PlainItemPaint.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {

// Item data of the list's entries: the enumerator's value or the member's index.
constexpr int kChoiceRole = Qt::UserRole + 1;

} // namespace

// Clicks in a value cell of a node with choices open the choice list; a
// click on the expand button only toggles; scrolling hides the list.
class CTreeListCtrl::TreeView : public QTreeView {
public:
    explicit TreeView(CTreeListCtrl& owner) : QTreeView(&owner), owner_(owner) {}

protected:
    // The list of another cell closes before the index is looked up and the base class handles the
    // click.
    void mousePressEvent(QMouseEvent* event) override {
        owner_.HideChoiceList();
        const QModelIndex index = indexAt(event->position().toPoint());
        QTreeView::mousePressEvent(event);
        if (event->button() == Qt::RightButton) {
            // ApplyExpandState and ToggleAutoExpandFixedDepth keep the right-clicked node in view;
            // a right click on empty space clears the anchor, so they fall back to the top row.
            owner_.anchor_ = index.isValid() ? owner_.model_->NodeOf(index) : kNoNode;
            return;
        }
        if (!index.isValid() || event->button() != Qt::LeftButton)
            return;
        const TreeNode node = owner_.model_->NodeOf(index);
        const TreeNodeData* d = owner_.tree_.Data(node);
        if (index.column() >= 1 && d && d->hasChoices)
            owner_.ShowChoiceList(node);
    }
    void scrollContentsBy(int dx, int dy) override {
        owner_.HideChoiceList();
        QTreeView::scrollContentsBy(dx, dy);
    }

private:
    CTreeListCtrl& owner_;
};

// The choice list: a drop-down list over column 1 of the edited node; a new
// selection is applied at once.
class CTreeListCtrl::ChoiceDelegate : public QStyledItemDelegate {
public:
    explicit ChoiceDelegate(CTreeListCtrl& owner) : QStyledItemDelegate(&owner), owner_(owner) {}

    // Runs when ShowChoiceList opens the persistent editor. Entries must be added in the order of
    // the definition, because OnChoiceSelected uses the picked position to index the enumerators
    // or the union's fields. A node without choices gets no editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const TreeNode node = owner_.model_->NodeOf(index);
        const TreeChoice* choice = owner_.tree_.Choice(node);
        if (!choice)
            return nullptr;
        auto* combo = new QComboBox(parent);
        combo->setObjectName("choiceList");
        int longest = 0;
        auto add = [&](const std::string& text, int data) {
            combo->addItem(QString::fromStdString(text), data);
            longest = std::max(longest, static_cast<int>(text.size()));
        };
        if (choice->enumeration)
            for (const Enumerator& e : choice->enumeration->enumerators)
                add(e.name, e.value);
        else
            for (size_t i = 0; i < choice->unionDef->fields.size(); ++i)
                add(choice->unionDef->fields[i].fieldName, static_cast<int>(i));
        combo->setCurrentIndex(0);
        // Room for the longest name plus ten characters, measured in widths of 'A': a longest name
        // of 20 gives 30 of them. The length counts bytes, not glyphs.
        combo->setMinimumWidth((longest + 10) * combo->fontMetrics().horizontalAdvance('A'));
        CTreeListCtrl* owner = &owner_;
        // The signal activated also fires when the entry already shown is picked, so the first
        // entry can be chosen although the box starts on it. The queued connection lets the combo
        // box finish its own signal before HideChoiceList closes it. The list closes before the
        // choice is applied, since a union choice deletes and adds nodes.
        QObject::connect(combo, &QComboBox::activated, owner, [owner, node](int entry) {
            owner->HideChoiceList();
            owner->OnChoiceSelected(node, entry);
        }, Qt::QueuedConnection);
        return combo;
    }
    // Both transfers between editor and model are empty: the box fills itself in createEditor, and
    // a pick is applied by OnChoiceSelected, not by Qt's commit.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A sync token shows another record in every open view's tree: most
        // of its cells are plain texts, painted from their laid-out forms.
        if (PaintPlainItem(*painter, option, index, texts_))
            ++plainCells_;
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    int64_t PlainCells() const { return plainCells_; }

private:
    CTreeListCtrl& owner_;
    // The trees of every open view share their laid-out texts.
    mutable CellTextCache texts_{"detail tree", CellTextCache::Fitting::ElideRight};
    // Mutable because paint is const; it counts the cells drawn by the plain path since the
    // delegate was made.
    mutable int64_t plainCells_ = 0;
};

int64_t CTreeListCtrl::PlainCellsPainted() const {
    return delegate_->PlainCells();
}

const std::vector<int>& CTreeListCtrl::DefaultColumnWidths() {
    static const std::vector<int> widths = {250, 90, 90, 90, 90, 150, 150};
    return widths;
}

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QWidget(parent) {
    model_ = new MessageTreeModel(tree_, this);
    view_ = new TreeView(*this);
    // A shown record resets the model; the header's sections are not
    // painted again for it.
    view_->setHeader(new SectionImageHeader(Qt::Horizontal, view_));
    view_->setModel(model_);
    view_->setObjectName("messageTree");
    // A sync token shows another record in every open view's tree: its bar
    // repaints each time, in bands painted on this thread.
    view_->setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, view_));
    // Qt opens no editor by itself; ShowChoiceList opens the list explicitly.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeps the last column at the width it was set to, so that GetColumnWidth reports that width
    // and not a stretched one.
    view_->header()->setStretchLastSection(false);
    view_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Qt measures one row and takes its height for the others, so every row must have the same
    // height.
    view_->setUniformRowHeights(true);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, QColor(250, 254, 218));
    view_->setPalette(palette);
    // A view does not own its delegate; the delegate's parent, this control, deletes it.
    delegate_ = new ChoiceDelegate(*this);
    view_->setItemDelegate(delegate_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    ApplyColumnWidths(DefaultColumnWidths());
    walk_.SetCodec(&codec_);
}

// The child widgets are deleted by the QWidget base, after this class's members such as tree_ are
// gone. Detaching the model here keeps the view from asking it for rows of a destroyed tree.
CTreeListCtrl::~CTreeListCtrl() {
    HideChoiceList();
    view_->setModel(nullptr);
}

void CTreeListCtrl::Message(const std::string& text) {
    if (showMessage)
        showMessage(text);
    else
        ShowTargetDbMessageBox(text);
}

// The lambda keeps the bare engine pointer, so the engine must outlive its use here or be replaced
// by another call. Null is accepted: the two message ids then stay -1.
void CTreeListCtrl::SetEngine(const LumbrixTran* engine) {
    walk_.SetEngine(engine);
    display_.SetEngine(engine);
    walk_.composeTraceMessage = [engine](int32_t id, const uint8_t* param, int length) {
        return ComposeTraceMessage(engine, id, param, length);
    };
    walk_.mpalTransferDataId = walk_.mpalDataId = -1;
    if (engine) {
        engine->primaryDb.Enums().FindValue("MSG_ID_MPAL_RR_TRANSFER_DATA_IND", walk_.mpalTransferDataId);
        engine->primaryDb.Enums().FindValue("MSG_ID_MPAL_RR_DATA_IND", walk_.mpalDataId);
    }
}

void CTreeListCtrl::DisplayRecord(const TreeRecordInfo& info) {
    display_.peerDecodeMode = peerDecodeMode;
    ShowRecord([&](MessageTreeWalk&) { display_.DisplayRecord(info); }, info.readOnly != 0);
}

// The mode is stored for later records even when nothing is shown. A redisplay follows unless
// there is neither a current message nor a node in the tree.
void CTreeListCtrl::SetPeerDecodeMode(int mode) {
    peerDecodeMode = mode;
    display_.peerDecodeMode = mode;
    if (display_.CurrentMessageId() == -1 && tree_.FirstChild(kNoNode) == kNoNode)
        return;
    ShowRecord([&](MessageTreeWalk&) { display_.SetPeerDecodeMode(mode); }, true);
}

// The list closes first, while its node still exists; the anchor is dropped because it names a
// node that is being deleted.
void CTreeListCtrl::ResetContent() {
    HideChoiceList();
    model_->BeginReset();
    tree_.ResetContent();
    model_->EndReset();
    anchor_ = kNoNode;
}

// Replaces the tree's content. The codec is bound again if it is out of date, before fill can
// decode with it. A null fill leaves the tree empty.
void CTreeListCtrl::ShowRecord(const std::function<void(MessageTreeWalk& walk)>& fill, bool readOnly) {
    HideChoiceList();
    if (!codec_.IsCurrent())
        codec_.BindCodec();
    // Kept past this call: OnChoiceSelected passes it on when it adds the members of a newly
    // chosen union member.
    readOnly_ = readOnly;
    anchor_ = kNoNode;
    model_->BeginReset();
    tree_.ResetContent();
    walk_.BeginRecord();
    if (fill)
        fill(walk_);
    model_->EndReset();
    // Spanning and expanding work on model indexes, so they have to wait until the reset is over.
    SpanNotes(tree_.FirstChild(kNoNode));
    if (autoExpand_)
        ExpandToDepth(tree_.FirstChild(kNoNode), 0);
    // Comes last because expansion decides how many rows there are to scroll over. Qt limits a
    // position beyond the bar's range to its end.
    if (anchorSet_)
        view_->verticalScrollBar()->setValue(anchorPosition_);
}

// Adds a record's nodes behind those already in the tree: unlike ShowRecord it does not clear the
// tree, and it leaves the anchor, the read-only state and the scroll anchor alone.
void CTreeListCtrl::AppendRecord(const std::function<void(MessageTreeWalk& walk)>& fill) {
    HideChoiceList();
    if (!codec_.IsCurrent())
        codec_.BindCodec();
    const size_t before = tree_.Children(kNoNode).size();
    model_->BeginReset();
    walk_.BeginRecord();
    if (fill)
        fill(walk_);
    model_->EndReset();
    const std::vector<TreeNode>& roots = tree_.Children(kNoNode);
    if (roots.size() > before)
        SpanNotes(roots[before]);
    // The reset folded the earlier records too.
    if (autoExpand_)
        ExpandToDepth(tree_.FirstChild(kNoNode), 0);
}

void CTreeListCtrl::ShowStruct(const FieldFormat& type, const uint8_t* data, int size, bool readOnly) {
    ShowRecord([&](MessageTreeWalk& walk) { walk.AddStruct(kNoNode, type, data, size, readOnly); }, readOnly);
}

// Walks the given node, its later siblings and all their descendants. Qt wants the row within the
// parent plus the parent's index, not the node's own index.
void CTreeListCtrl::SpanNotes(TreeNode first) {
    for (TreeNode n = first; n != kNoNode; n = tree_.NextSibling(n)) {
        const TreeNodeData* d = tree_.Data(n);
        if (d && d->note)
            view_->setFirstColumnSpanned(tree_.Row(n), model_->IndexOf(tree_.Parent(n)), true);
        SpanNotes(tree_.FirstChild(n));
    }
}

// A hidden column reports 0, the same value that hides it in SetHeaderItemWidth, so widths read
// here can be set again unchanged.
int CTreeListCtrl::GetColumnWidth(int index) const {
    if (index < 0 || index >= kColumnCount)
        return 0;
    return view_->isColumnHidden(index) ? 0 : view_->columnWidth(index);
}

void CTreeListCtrl::SetHeaderItemWidth(int index, int width) {
    if (index < 0 || index >= kColumnCount)
        return;
    view_->setColumnHidden(index, width <= 0);
    if (width > 0)
        view_->setColumnWidth(index, width);
}

// A list that is too short is dropped as a whole, not padded: none of its widths is used and every
// column takes its default. Extra widths are ignored. The default list must itself hold at least
// kColumnCount entries.
void CTreeListCtrl::ApplyColumnWidths(const std::vector<int>& widths) {
    const std::vector<int>& use = widths.size() < kColumnCount ? DefaultColumnWidths() : widths;
    for (int i = 0; i < kColumnCount; ++i)
        SetHeaderItemWidth(i, use[static_cast<size_t>(i)]);
}

int CTreeListCtrl::GetTotalColumnWidth() const {
    int total = 0;
    for (int i = 0; i < kColumnCount; ++i)
        total += GetColumnWidth(i);
    return total;
}

// From here on ShowRecord returns the bar to this position after each record it shows.
void CTreeListCtrl::SetScrollAnchor() {
    anchorPosition_ = view_->verticalScrollBar()->value();
    anchorSet_ = true;
}

// The count starts at 0 at the level of the node passed in, whatever its real depth, and
// expandDepth is inclusive: with 1, levels 0 and 1 are opened and level 2 becomes visible. It only
// opens nodes; deeper ones already open stay open.
void CTreeListCtrl::ExpandToDepth(TreeNode node, int depth) {
    for (TreeNode n = node; n != kNoNode; n = tree_.NextSibling(n)) {
        if (tree_.FirstChild(n) == kNoNode)
            continue;
        if (expandDepth >= depth) {
            view_->expand(model_->IndexOf(n));
            ExpandToDepth(tree_.FirstChild(n), depth + 1);
        }
    }
}

// Folds the inner nodes as well, so a node the user opens later shows its children folded.
void CTreeListCtrl::CollapseAll(TreeNode node) {
    for (TreeNode n = node; n != kNoNode; n = tree_.NextSibling(n)) {
        if (tree_.FirstChild(n) == kNoNode)
            continue;
        view_->collapse(model_->IndexOf(n));
        CollapseAll(tree_.FirstChild(n));
    }
}

// Expansion counts from the new node's children, so a member deep in the tree opens as many levels
// as a record at the root. Without automatic expansion it stays as it is.
void CTreeListCtrl::ExpandNewNode(TreeNode node) {
    if (!autoExpand_)
        return;
    ExpandToDepth(tree_.FirstChild(node), 0);
    view_->scrollTo(model_->IndexOf(node));
}

void CTreeListCtrl::ApplyExpandState() {
    const TreeNode first = tree_.FirstChild(kNoNode);
    if (!autoExpand_) {
        CollapseAll(first);
        return;
    }
    ExpandToDepth(first, 0);
    TreeNode anchor = anchor_;
    if (anchor == kNoNode) {
        anchor = model_->NodeOf(view_->indexAt(QPoint(0, 0)));
    } else {
        const int a = tree_.Depth(anchor);
        // Climbs from a deep anchor to an ancestor nearer the expanded levels. With expandDepth 5,
        // an anchor of depth 9 gives 7 > 5 and moves up two parents, to depth 7; one of depth 7
        // gives 5 and stays. A root ends the climb early.
        if (a - 2 > expandDepth)
            for (int up = (a - 2) - expandDepth; up > 0 && tree_.Parent(anchor) != kNoNode; --up)
                anchor = tree_.Parent(anchor);
    }
    if (anchor != kNoNode)
        view_->scrollTo(model_->IndexOf(anchor), QAbstractItemView::PositionAtTop);
}

void CTreeListCtrl::ToggleAutoExpand() {
    autoExpand_ = !autoExpand_;
    ApplyExpandState();
    view_->viewport()->update();
}

// Unlike ToggleAutoExpand this also overwrites expandDepth, and the new value holds for records
// shown later. The anchor is scrolled to the top after folding as well as after expanding.
void CTreeListCtrl::ToggleAutoExpandFixedDepth() {
    const TreeNode first = tree_.FirstChild(kNoNode);
    if (autoExpand_) {
        autoExpand_ = false;
        expandDepth = 1;
        CollapseAll(first);
    } else {
        autoExpand_ = true;
        expandDepth = 5;
        ExpandToDepth(first, 0);
    }
    TreeNode anchor = anchor_;
    // Without a right-clicked node the top row is the anchor. Otherwise the anchor climbs until
    // its depth is below expandDepth or it is a root: after expanding, depth 7 moves up to 4;
    // after folding, to 0.
    if (anchor == kNoNode)
        anchor = model_->NodeOf(view_->indexAt(QPoint(0, 0)));
    else
        while (tree_.Depth(anchor) >= expandDepth && tree_.Parent(anchor) != kNoNode &&
               tree_.Depth(anchor) > expandDepth - 1)
            anchor = tree_.Parent(anchor);
    if (anchor != kNoNode)
        view_->scrollTo(model_->IndexOf(anchor), QAbstractItemView::PositionAtTop);
}

// Only one list is open at a time: the earlier one closes before editedNode_ takes the new node.
// The delegate's createEditor then builds the box over column 1.
void CTreeListCtrl::ShowChoiceList(TreeNode node) {
    if (!tree_.Choice(node))
        return;
    HideChoiceList();
    editedNode_ = node;
    view_->openPersistentEditor(model_->IndexOf(node, 1));
}

void CTreeListCtrl::HideChoiceList() {
    if (editedNode_ == kNoNode || !view_)
        return;
    const TreeNode node = editedNode_;
    // Cleared before the editor closes, so a nested call, for example from scrolling, returns at
    // once. The node is checked because it may have left the tree in the meantime.
    editedNode_ = kNoNode;
    if (tree_.IsValid(node))
        view_->closePersistentEditor(model_->IndexOf(node, 1));
}

QComboBox* CTreeListCtrl::ChoiceList() const {
    if (editedNode_ == kNoNode)
        return nullptr;
    // Qt hands out a persistent editor as the widget of its index; the result is null if no editor
    // was made.
    return qobject_cast<QComboBox*>(view_->indexWidget(model_->IndexOf(editedNode_, 1)));
}

bool CTreeListCtrl::ChoiceListVisible() const {
    return ChoiceList() != nullptr;
}

// Applies entry number entry of the node's list. The call arrives through the event loop, so the
// node's data and choices are looked up afresh, and a missing node or a negative entry is ignored.
void CTreeListCtrl::OnChoiceSelected(TreeNode node, int entry) {
    TreeNodeData* d = tree_.Data(node);
    const TreeChoice* choice = tree_.Choice(node);
    if (!d || !choice || entry < 0)
        return;
    if (d->kind == kNodeEnum && choice->enumeration) {
        if (static_cast<size_t>(entry) >= choice->enumeration->enumerators.size() || !d->type || !d->data)
            return;
        const Enumerator& e = choice->enumeration->enumerators[static_cast<size_t>(entry)];
        TypedValue value;
        // Converts the enumerator's number to the field's own type before it is written. A
        // negative size is passed on as 0, as the cast to size_t would turn it into a huge length.
        SetTypedValue(d->type, e.value, value);
        // The record's bytes change in place: the host owns them for the record's display.
        SetFieldValue(*d->type, const_cast<uint8_t*>(d->data), static_cast<size_t>(std::max(d->size, 0)), value);
        // Only this node's text is renewed; the rest of the record is not decoded again. An
        // enumerator IDLE of value 3 reads "IDLE (enum 3)".
        tree_.SetNodeValueText(node, e.name + " (enum " + std::to_string(e.value) + ")");
        return;
    }
    if (d->kind == kNodeUnion && choice->unionDef) {
        if (static_cast<size_t>(entry) >= choice->unionDef->fields.size())
            return;
        const FieldFormat& member = choice->unionDef->fields[static_cast<size_t>(entry)];
        // A union node shows one member at a time, as its first child; that subtree goes before
        // the chosen member is decoded from the same bytes.
        const TreeNode shown = tree_.FirstChild(node);
        if (shown != kNoNode)
            tree_.DeleteNode(shown);
        walk_.BeginRecord();
        display_.AddUnionMember(node, member, d->data, d->size, readOnly_);
        tree_.SetNodeValueText(node, member.fieldName + " (union)");
        // The new nodes had no part in the last ShowRecord, so their notes are spanned and their
        // levels opened here.
        SpanNotes(tree_.FirstChild(node));
        ExpandNewNode(node);
    }
}

TreeNode CTreeListCtrl::SelectedNode() const {
    return model_->NodeOf(view_->currentIndex());
}

void CTreeListCtrl::SelectNode(TreeNode node) {
    view_->setCurrentIndex(model_->IndexOf(node));
}

bool CTreeListCtrl::CanGetUnicodeBytes() const {
    // The leading :: picks the free function; without it the member of the same name would be
    // found instead.
    return ::CanGetUnicodeBytes(tree_, SelectedNode());
}

// False with no message means that no error text was given; a text is shown through Message before
// returning.
bool CTreeListCtrl::GetUnicodeBytes(std::vector<uint8_t>& bytes) {
    std::string error;
    if (::GetUnicodeBytes(tree_, SelectedNode(), bytes, error))
        return true;
    if (!error.empty())
        Message(error);
    return false;
}

void CTreeListCtrl::SaveItemsToFile(FILE* out, TreeNode first, const std::string& indent) const {
    ::SaveItemsToFile(out, tree_, first, indent, TreeExportOptions{decimalExport, peerDecodeMode});
}

// Returns the path of the written file, or an empty string when the codec cannot print, no message
// is current, or printing fails. No length goes with peerBytes, so the caller must pass a complete
// message. The id is tested for -1 before the cast, which would make it 4294967295.
std::string CTreeListCtrl::DecodePeerAsXml(const uint8_t* peerBytes, const std::string& programFolder) {
    if (!codec_.CanPrintPeer() || walk_.currentMessageId == -1)
        return {};
    std::string text, name;
    if (!codec_.PrintPeer(static_cast<uint32_t>(walk_.currentMessageId), peerBytes, text, name))
        return {};
    const std::string file = WritePrintedPeer(programFolder, name, text);
    // Opening is optional: without a handler the file is still written and its path returned.
    if (!file.empty() && openFile)
        openFile(file);
    return file;
}
