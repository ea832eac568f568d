/*
 * Turns one record of the PS source into a tree description and runs the commands that act on the
 * tree showing it. ShowRecord reads the record into record_, maps its kind to a TreeRecordInfo
 * whose pointers lead into that record, and hands it to the tree. mode_ is the lasting
 * peer-decoding choice, while the tree's peerDecodeMode is the one in effect. Column widths travel
 * from a header drag or the customize dialog into the settings and from there to the trees, with a
 * file-wide flag keeping applied widths from being taken for drags.
 */
#include "CDetailView.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CCustomDlg.h"
#include "CExpandDlg.h"
#include "CTreeListCtrl.h"
#include "ControlChooser.h"
#include "LumbrixTran.h"
#include "MessageStructureDump.h"
#include "ProgramFolder.h"
#include "PsRecordSource.h"
#include "PsRecordText.h"
#include "PsRowFormat.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace {

const char* const kTreeColumnNames[] = {"Element", "Hex", "Dec", "Oct", "Ascii", "Bit", "Enum"};

} // namespace

CDetailView::CDetailView(PsViewContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    tree_ = new CTreeListCtrl(this);
    tree_->setObjectName(QString::number(kTreeId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    tree_->expandDepth = context.Settings().detailExpandLevel;
    const LumbrixTran* engine = context.Hooks().engine ? context.Hooks().engine() : nullptr;
    tree_->SetEngine(engine);
    // With NoContextMenu Qt leaves the right-click to the parent widgets, which brings it to
    // contextMenuEvent of this pane.
    tree_->View()->setContextMenuPolicy(Qt::NoContextMenu);
    // The stored widths; a column the user drags is stored and every PS
    // frame's tree follows (the widths applied do not come back here).
    const std::vector<int32_t>& stored = context.Settings().treeColumns;
    // A list with fewer entries than the tree has columns is not applied, and the tree keeps its
    // own widths.
    if (stored.size() >= static_cast<size_t>(CTreeListCtrl::kColumnCount))
        tree_->ApplyColumnWidths(std::vector<int>(stored.begin(), stored.end()));
    // Connected only after the stored widths are applied, so that first application does not reach
    // OnColumnResized.
    connect(tree_->View()->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { OnColumnResized(column, width); });
}

namespace {
// Set while stored widths are being applied to the trees.
bool applyingDetailWidths = false;
} // namespace

void CDetailView::OnColumnResized(int column, int width) {
    // Applying widths makes the header emit sectionResized as well. Without the flag each applied
    // column would come back here, be stored and start another round of applying. The flag is
    // shared by all detail views because the hook may resize the trees of other frames too.
    if (applyingDetailWidths || column < 0 || column >= CTreeListCtrl::kColumnCount)
        return;
    std::vector<int32_t>& widths = context_.Settings().treeColumns;
    // A short or empty list is replaced as a whole by the defaults before the one dragged column
    // is written, which also keeps the index below in range.
    if (widths.size() < static_cast<size_t>(CTreeListCtrl::kColumnCount)) {
        const std::vector<int>& defaults = CTreeListCtrl::DefaultColumnWidths();
        widths.assign(defaults.begin(), defaults.end());
    }
    // A hidden column reports 0 and stays hidden.
    widths[static_cast<size_t>(column)] = tree_->View()->isColumnHidden(column) ? 0 : width;
    ApplyStoredWidths();
}

// Sends the widths in the settings to the trees. If the detailHeadersChanged hook is set,
// spreading them, to this tree too, is left to it; otherwise only this pane's tree is updated.
void CDetailView::ApplyStoredWidths() {
    applyingDetailWidths = true;
    if (context_.Hooks().detailHeadersChanged) {
        context_.Hooks().detailHeadersChanged();
    } else {
        const std::vector<int32_t>& widths = context_.Settings().treeColumns;
        tree_->ApplyColumnWidths(std::vector<int>(widths.begin(), widths.end()));
    }
    applyingDetailWidths = false;
}

void CDetailView::SetColumnWidths(const std::vector<int32_t>& widths) {
    // The earlier value is put back instead of false, since this can run inside ApplyStoredWidths
    // by way of the hook. Clearing the flag there would make the remaining resizes look like
    // drags.
    const bool was = applyingDetailWidths;
    applyingDetailWidths = true;
    tree_->ApplyColumnWidths(std::vector<int>(widths.begin(), widths.end()));
    applyingDetailWidths = was;
}

CDetailView::~CDetailView() {
    // The tree is a child widget and is deleted by the QWidget destructor, after record_ and
    // statisticsType_ are gone. Emptying it here happens while both still exist.
    tree_->ResetContent();
}

void CDetailView::Message(const std::string& text) {
    if (showMessage)
        showMessage(text);
    else
        QMessageBox::information(this, QStringLiteral("Lumbrix"), QString::fromStdString(text));
}

void CDetailView::ApplyFont(const QFont& font) {
    tree_->View()->setFont(font);
}

void CDetailView::RebindDecoders() {
    tree_->BindCodec();
}

void CDetailView::ReleaseDecoders() {
    tree_->ReleaseCodecData();
}

void CDetailView::Clear() {
    record_.reset();
    tree_->ResetContent();
}

void CDetailView::ShowRecord(int64_t n) {
    // Overwriting the tree's mode with mode_ is what ends a "Current" choice made for the previous
    // record.
    tree_->peerDecodeMode = mode_;
    const LumbrixTran* engine = context_.Hooks().engine ? context_.Hooks().engine() : nullptr;
    tree_->SetEngine(engine);
    const RegData& settings = context_.Settings();
    // Engine and limits are fetched again for each record, so a changed setting takes effect with
    // the next selection.
    tree_->Walk().SetLimits(MessageTreeLimits{settings.messageTreeMaxNodes, settings.messageTreeMaxArrayElements});
    record_ = std::make_unique<PS_Trc_Prim>();
    bool read = false;
    try {
        // A negative n is turned down before the source is asked, and an exception from the source
        // counts as a failed read.
        read = n >= 0 && context_.Source().ReadRecord(n, *record_);
    } catch (...) {
        read = false;
    }
    if (!read)
        return;
    const PS_Trc_Prim& r = *record_;
    // A record of the hidden module leaves the pane empty: Record() gives null and the commands
    // that need a record have none to work on.
    if (IsHiddenModuleRecord(r, context_.Source().HiddenModuleId())) {
        record_.reset();
        tree_->ResetContent();
        return;
    }
    TreeRecordInfo info;
    info.readOnly = 1;
    const uint8_t* b1 = r.localParam.get();
    // A length counts only when its buffer exists, so a null pointer is passed on with length 0.
    const int l1 = b1 ? r.localLen : 0;
    const uint8_t* b2 = r.peerMsg.get();
    const int l2 = b2 ? r.peerLen : 0;
    switch (r.kind) {
    case kPsPrimitive:
    case kPsEmPrimitive:
    case kPsException:
    case kPsStatistics:
        info.kind = 1;
        // The parameter type is looked up by message id and stays null when there is no engine.
        info.type = engine ? engine->primaryDb.Messages().GetLocalParamType(static_cast<int32_t>(r.msgId)) : nullptr;
        info.messageId = static_cast<int32_t>(r.msgId);
        info.bytes1 = b1;
        info.length1 = l1;
        info.bytes2 = b2;
        info.length2 = l2;
        info.tag1 = static_cast<int32_t>(r.localAddr);
        info.tag2 = static_cast<int32_t>(r.peerAddr);
        break;
    case kPsErrorText:
        info.kind = 4;
        info.name = r.text;
        break;
    case kPsRawData: {
        info.kind = 2;
        // The peer buffer of raw data holds a name that need not end in a zero byte. strnlen stops
        // at the first zero or at l2: 8 bytes starting with "abc" and a zero give "abc", while 8
        // bytes without a zero give all 8.
        info.name = b2 ? std::string(reinterpret_cast<const char*>(b2),
                                     strnlen(reinterpret_cast<const char*>(b2), static_cast<size_t>(l2)))
                       : std::string();
        info.type = context_.Hooks().variableType ? context_.Hooks().variableType(info.name) : nullptr;
        // The source module id goes along only when no type is known for the name.
        if (!info.type)
            info.tag1 = static_cast<int32_t>(r.srcModId);
        info.bytes1 = b1;
        info.length1 = l1;
        break;
    }
    case kPsStoredKind10:
        info.kind = 3;
        info.name = "GPS";
        info.bytes1 = b1;
        info.length1 = l1;
        break;
    case kPsScreenImage:
    case kPsSoftTracer:
        info.kind = 6;
        info.bytes1 = b1;
        info.length1 = l1;
        break;
    case kPsSleepMode:
        info.kind = 0;
        info.name = r.msgId != 0 ? "Enable Sleep Mode" : "Disable Sleep Mode";
        break;
    case kPsFileTransfer:
        info.kind = 7;
        info.bytes1 = b1;
        info.length1 = l1;
        info.bytes2 = b2;
        info.length2 = l2;
        break;
    case kPsStackStatistics: {
        const bool replacing =
            TargetCapability::Global().IsSupported(TargetCapability::kStatisticsStringReplacing);
        // info.type points at this description, so it is a member and outlasts the call, which a
        // local would not. It is reset first so that nothing remains from an earlier record.
        FieldFormat& type = statisticsType_;
        type = FieldFormat();
        type.flags = FieldFormat::kStruct;
        type.typeName = type.fieldName = replacing ? "tst_stack_statistics_struct" : "stack_statistics_t";
        const DataFormat* def = engine ? engine->primaryDb.FindStruct(type.typeName, true) : nullptr;
        // Without an engine, or with the struct missing from its database, the size falls back to
        // 1.
        type.byteSize = def ? def->byteSize : 1;
        info.kind = 1;
        info.type = &type;
        info.messageId = -1;
        info.bytes1 = b1;
        info.length1 = l1;
        info.tag1 = static_cast<int32_t>(r.localAddr);
        info.tag2 = static_cast<int32_t>(r.peerAddr);
        // The display options must be set before DisplayRecord, and the element naming is switched
        // off after it. That is why this case displays the record itself and returns; a break
        // would display it a second time.
        tree_->Display().statisticsStringReplacing = replacing;
        tree_->Display().dbOnFcore = TargetCapability::Global().IsSupported(TargetCapability::kDbOnFcore);
        tree_->DisplayRecord(info);
        tree_->Display().NameStatisticsElements(false);
        return;
    }
    case kPsSimData:
    case kPsEmpty:
    case 6:
        return; // the tree keeps its content
    default:
        info.kind = 0;
        info.name = r.text;
        break;
    }
    tree_->DisplayRecord(info);
}

std::vector<DetailMenuItem> CDetailView::MenuItems() const {
    const int treeMode = tree_->peerDecodeMode;
    // What acts on the record shown waits for one: the tree's export, the
    // one-record decoding of a peer message (not when it is already shown
    // so), the scroll anchor.
    const bool shown = tree_->Tree().FirstChild(kNoNode) != kNoNode;
    const bool peer = shown && record_ && record_->peerMsg;
    return {
        {kDetailCmdExpand, "&Expand", true, tree_->AutoExpand(), true},
        {kDetailCmdDecodeAlways, "&Decode Peer(Always)", true, mode_ == 1 && treeMode == 1, true},
        {kDetailCmdDecodeCurrent, "&Decode Peer(Current)", peer && treeMode != 1},
        {kDetailCmdDecodeXml, "Decode Peer as XML", tree_->Codec().CanPrintPeer()},
        {kDetailCmdAsciiAlways, "Decode Peer as ASCII(Always)", true, mode_ == 2 && treeMode == 2, true},
        {kDetailCmdAsciiCurrent, "Decode Peer as ASCII(Current)", peer && treeMode != 2},
        {0, nullptr},
        {kDetailCmdSaveText, "Save to &Text ...", shown},
        {kDetailCmdSaveDecimal, "Save in Decimal", true, tree_->decimalExport, true},
        {0, nullptr},
        {kDetailCmdCustomize, "Customize ..."},
        {kDetailCmdCustomizeExpand, "Customize Expand ..."},
        {0, nullptr},
        {kDetailCmdUnicode, "Display Unicode String", tree_->CanGetUnicodeBytes()},
        {0, nullptr},
        {kDetailCmdSetAnchor, "&Set Scrollbar Anchor", shown},
        {kDetailCmdClearAnchor, "&Clear Scrollbar Anchor", tree_->IsScrollAnchorSet()},
    };
}

// Builds a fresh menu from the present states on each call. The menu is a child of this pane, but
// both callers delete it after use, as otherwise one more would stay behind with every opening.
QMenu* CDetailView::BuildContextMenu() {
    auto* menu = new QMenu(this);
    for (const DetailMenuItem& item : MenuItems()) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        // The mnemonic marks are stripped, so "Save to &Text ..." reads "Save to Text ...".
        QAction* action = menu->addAction(QString::fromUtf8(item.text).replace('&', QString()));
        action->setData(item.id);
        action->setEnabled(item.enabled);
        // Checkable has to be set first, since a check mark has no effect on an action that is not
        // checkable.
        action->setCheckable(item.checkable || item.checked);
        action->setChecked(item.checked);
        // The id is copied for the lambda because item refers into the temporary list from
        // MenuItems, which is gone when the menu is used.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

void CDetailView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = BuildContextMenu();
    // exec returns once the menu is closed.
    menu->exec(event->globalPos());
    delete menu;
}

void CDetailView::SaveToText() {
    MessageTree& tree = tree_->Tree();
    const TreeNode root = tree.FirstChild(kNoNode);
    if (root == kNoNode)
        return;
    std::string path;
    if (askSavePath) {
        path = askSavePath();
    } else {
        QFileDialog dialog(this, QStringLiteral("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first().toStdString();
    }
    if (path.empty())
        return;
    // Mode "w" empties an existing file, so the file is opened only after the tree proved to have
    // content and a path was given.
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::string text;
        AppendFormat(text, kCantCreateFileText, path.c_str(), errno);
        Message(text);
        return;
    }
    tree_->SaveItemsToFile(file, root, "");
    std::fclose(file);
}

void CDetailView::OnCommand(int id) {
    switch (id) {
    case kDetailCmdContextMenu: {
        QMenu* menu = BuildContextMenu();
        menu->exec(QCursor::pos());
        delete menu;
        break;
    }
    case kDetailCmdDecodeAlways:
    case kDetailCmdAsciiAlways: {
        const int wanted = id == kDetailCmdDecodeAlways ? 1 : 2;
        // Choosing the active mode again turns it off: from 1, "Decode Peer(Always)" leads to 0
        // and the ASCII item to 2.
        mode_ = mode_ == wanted ? 0 : wanted;
        // The tree may already be in the new mode through a "Current" choice, and is then not
        // decoded again: with mode_ 0 and tree mode 2, "ASCII(Always)" only sets mode_ to 2.
        if (tree_->peerDecodeMode != mode_)
            tree_->SetPeerDecodeMode(mode_);
        break;
    }
    case kDetailCmdDecodeCurrent:
    case kDetailCmdAsciiCurrent: {
        const int wanted = id == kDetailCmdDecodeCurrent ? 1 : 2;
        // mode_ is left alone here, so ShowRecord can return to it with the next record.
        if (tree_->peerDecodeMode != wanted)
            tree_->SetPeerDecodeMode(wanted);
        break;
    }
    case kDetailCmdDecodeXml:
        if (record_ && record_->peerMsg)
            tree_->DecodePeerAsXml(record_->peerMsg.get(), GetProgramFolder());
        break;
    case kDetailCmdExpand:
        tree_->ToggleAutoExpand();
        tree_->View()->viewport()->update();
        break;
    case kDetailCmdCustomizeExpand: {
        RegData& settings = context_.Settings();
        // The dialog is given the setting itself as its target, so the old level has to be kept
        // beforehand for the comparison below.
        const int32_t before = settings.detailExpandLevel;
        CExpandDlg dialog(this);
        dialog.SetTarget(&settings.detailExpandLevel);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            break;
        tree_->expandDepth = settings.detailExpandLevel;
        if (tree_->AutoExpand()) {
            // A lower level, say 5 to 3, goes through two toggles, which leave auto-expand on as
            // it was; an equal or higher one is applied directly. With auto-expand off only the
            // new depth is stored.
            if (settings.detailExpandLevel < before) {
                tree_->ToggleAutoExpand();
                tree_->ToggleAutoExpand();
            } else {
                tree_->ApplyExpandState();
            }
        }
        break;
    }
    case kDetailCmdCustomize: {
        std::vector<std::string> names(std::begin(kTreeColumnNames), std::end(kTreeColumnNames));
        RegData& settings = context_.Settings();
        // The dialog works on a copy, so cancelling leaves the stored widths as they were. A list
        // that is too short is replaced by the full defaults first.
        std::vector<int32_t> widths = settings.treeColumns;
        if (widths.size() < static_cast<size_t>(CTreeListCtrl::kColumnCount)) {
            const std::vector<int>& defaults = CTreeListCtrl::DefaultColumnWidths();
            widths.assign(defaults.begin(), defaults.end());
        }
        CCustomDlg dialog(std::move(names), this);
        dialog.SetColumnSource(&widths);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            break;
        settings.treeColumns = widths;
        ApplyStoredWidths();
        break;
    }
    case kDetailCmdSaveText:
        SaveToText();
        break;
    case kDetailCmdSaveDecimal:
        tree_->decimalExport = !tree_->decimalExport;
        break;
    case kDetailCmdUnicode: {
        std::vector<uint8_t> bytes;
        // Nothing happens unless the tree offers a string, its bytes can be fetched and the hook
        // to show them is set.
        if (tree_->CanGetUnicodeBytes() && tree_->GetUnicodeBytes(bytes) && context_.Hooks().showUnicodeText)
            context_.Hooks().showUnicodeText(bytes.data(), static_cast<int>(bytes.size()));
        break;
    }
    case kDetailCmdSetAnchor:
        tree_->SetScrollAnchor();
        break;
    case kDetailCmdClearAnchor:
        tree_->ClearScrollAnchor();
        break;
    default:
        break;
    }
}
