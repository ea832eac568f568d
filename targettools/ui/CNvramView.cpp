/*
 * Shows decoded records and text lines as a tree and lets the user save it as text or change its
 * columns. ShowRecord and ShowText append top-level nodes, which stay until ClearRecords. widths_
 * holds the column widths: ApplyWidths carries them to the tree, and OnHeaderResized brings the
 * user's drags back. applying_ keeps the first from setting off the second.
 */
#include "CNvramView.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>

#include "CCustomDlg.h"
#include "CTreeListCtrl.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "MessageTree.h"
#include "PsRecordText.h"
#include "TextFormat.h"

const std::vector<std::string>& CNvramView::ColumnNames() {
    static const std::vector<std::string> names = {"Element", "Hex", "Dec", "Oct", "Ascii", "Bit", "Enum"};
    return names;
}

CNvramView::CNvramView(const LumbrixTran* engine, const std::vector<int32_t>* widths, QWidget* parent)
    : QWidget(parent), tree_(new CTreeListCtrl(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    tree_->setObjectName(QString::number(IDC_TREE));
    tree_->View()->header()->setObjectName(QString::number(IDC_HEADER));
    tree_->View()->horizontalScrollBar()->setObjectName(QString::number(IDC_SCROLL));
    tree_->SetEngine(engine);
    // A null or empty list of widths means the defaults. The resize then gives one width per
    // column: a saved list of three is filled up with zeros, and a longer one is cut.
    widths_ = widths && !widths->empty() ? *widths : std::vector<int32_t>(CTreeListCtrl::DefaultColumnWidths().begin(),
                                                                        CTreeListCtrl::DefaultColumnWidths().end());
    widths_.resize(CTreeListCtrl::kColumnCount, 0);
    ApplyWidths();
    connect(tree_->View()->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { OnHeaderResized(column, width); });
}

CNvramView::~CNvramView() {
    // The tree is a child widget that Qt deletes only after this body has run, so it can still be
    // emptied here.
    tree_->ResetContent();
}

void CNvramView::ShowRecord(const FieldFormat& type, const uint8_t* data, uint32_t length,
                            const std::string& typeName) {
    if (!data || length == 0)
        return;
    tree_->AppendRecord([&](MessageTreeWalk& walk) {
        // kNoNode as the parent makes the record a top-level node, where HasRecords and SaveToFile
        // start looking.
        walk.AddStruct(kNoNode, type, data, static_cast<int>(length), true, typeName);
    });
}

void CNvramView::ShowText(const std::string& text) {
    tree_->AppendRecord([&](MessageTreeWalk& walk) { walk.AddTextNode(kNoNode, text, false); });
}

void CNvramView::ClearRecords() {
    tree_->ResetContent();
}

// Text lines count too, as ShowText adds them at the same level; a pane with nothing but an error
// line can be saved.
bool CNvramView::HasRecords() const {
    return tree_->Tree().FirstChild(kNoNode) != kNoNode;
}

bool CNvramView::SaveToFile(const std::string& path) {
    // Mode "w" empties a file that already exists. If the open fails, the message carries the path
    // and errno and nothing is written.
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::string message;
        AppendFormat(message, kCantCreateFileText, path.c_str(), errno);
        Message(message);
        return false;
    }
    tree_->SaveItemsToFile(out, tree_->Tree().FirstChild(kNoNode), "");
    std::fclose(out);
    return true;
}

void CNvramView::OnExpand() {
    tree_->ToggleAutoExpand();
}

void CNvramView::OnSaveToText() {
    if (!HasRecords())
        return;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets one: "stats" is saved as "stats.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveToFile(dialog.selectedFiles().first().toStdString());
}

void CNvramView::OnCustomize() {
    CCustomDlg dialog(ColumnNames(), this);
    // The dialog receives a pointer to widths_ itself, not to a copy, so the vector has to outlive
    // it. After OK the tree still shows the old widths until ApplyWidths runs.
    dialog.SetColumnSource(&widths_);
    if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted)
        ApplyWidths();
}

void CNvramView::OnHeaderResized(int column, int width) {
    // Ignores resizes caused by ApplyWidths, and columns that have no stored width.
    if (applying_ || column < 0 || column >= static_cast<int>(widths_.size()))
        return;
    widths_[static_cast<size_t>(column)] = width;
}

void CNvramView::ApplyWidths() {
    // Setting the widths can make the header emit sectionResized for each column. Without the flag
    // those signals would overwrite widths_ with whatever the header reports.
    applying_ = true;
    tree_->ApplyColumnWidths(std::vector<int>(widths_.begin(), widths_.end()));
    applying_ = false;
}

QMenu* CNvramView::ScrollMenu() {
    // Built on the first request and kept, so the actions and their connections are made once.
    if (menu_)
        return menu_;
    menu_ = new QMenu(this);
    menu_->setObjectName(QString::number(IDR_MENU));
    QAction* expand = menu_->addAction(QStringLiteral("&Expand"), this, [this] { OnExpand(); });
    expand->setCheckable(true);
    expand->setData(static_cast<int>(ID_EXPAND));
    // Handled by the PS log views, not here.
    QAction* lmg = menu_->addAction(QStringLiteral("Only Save Seleted to Lmg..."));
    lmg->setData(static_cast<int>(ID_SAVE_LMG));
    lmg->setEnabled(false);
    menu_->addAction(QStringLiteral("Save to &Text ..."), this, [this] { OnSaveToText(); })
        ->setData(static_cast<int>(ID_SAVE_TEXT));
    menu_->addAction(QStringLiteral("Customize ..."), this, [this] { OnCustomize(); })
        ->setData(static_cast<int>(ID_CUSTOMIZE));
    // The check mark is read from the tree at each opening, so it stays right when the mode was
    // changed by a call to OnExpand instead of a click.
    connect(menu_, &QMenu::aboutToShow, this, [this, expand] { expand->setChecked(tree_->AutoExpand()); });
    return menu_;
}

void CNvramView::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, which works because the menu is a lasting child of the view and not a
    // local object.
    ScrollMenu()->popup(event->globalPos());
}

void CNvramView::Message(const std::string& text) {
    if (showMessage)
        showMessage(text);
    else
        ShowDialogMessage(text);
}
