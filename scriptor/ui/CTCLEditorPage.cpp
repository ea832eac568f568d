/*
 * Builds one script tab: a text control filling the page, a context menu and the file time kept
 * for change checks. A right click goes from the edit to ShowContextMenu, which builds the menu,
 * runs it, and offers the chosen id first to RunCommand and then to forwardCommand. The path and
 * the file time are separate state, so whoever loads or saves the file must call StoreFileTime
 * afterwards.
 */
#include "CTCLEditorPage.h"

#include <QMenu>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "CTclRichEdit.h"
#include "ScriptEditorCommands.h"

CTCLEditorPage::CTCLEditorPage(QWidget* parent) : QWidget(parent), edit_(new CTclRichEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    // The edit receives the address of path_, not its text, so the string has to stay a member of
    // the page.
    edit_->SetPath(&path_);
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(edit_->mapToGlobal(at)); });
    setFocusProxy(edit_);
}

bool CTCLEditorPage::ReadFileTime(const std::string& path, int64_t& time) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    // Widening to 64 bits comes before the scaling, so the product cannot overflow a narrower time
    // type; 2 s and 5 ns give 2000000005.
    time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void CTCLEditorPage::StoreFileTime() {
    int64_t time = 0;
    if (ReadFileTime(path_, time))
        fileTime_ = time;
}

std::unique_ptr<QMenu> CTCLEditorPage::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>();
    for (const ScriptEditorMenuItem& item : ScriptEditorContextItems()) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    return menu;
}

bool CTCLEditorPage::RunCommand(int id) {
    switch (id) {
    case kScriptCmdCopy:
        edit_->copy();
        return true;
    case kScriptCmdPaste:
        edit_->paste();
        return true;
    case kScriptCmdCut:
        edit_->cut();
        return true;
    case kScriptCmdUndo:
        edit_->undo();
        return true;
    default:
        return false;
    }
}

void CTCLEditorPage::ShowContextMenu(const QPoint& at) {
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    if (QAction* chosen = menu->exec(at)) {
        const int id = chosen->data().toInt();
        // A dismissed menu yields null and runs nothing; forwardCommand is tested because a page
        // without an owner leaves it empty.
        if (!RunCommand(id) && forwardCommand)
            forwardCommand(id);
    }
}
