/*
 * Assembles the Tcl window and directs its menu commands and focus. Menu choices reach OnCommand,
 * which calls the document, opens a dialog or leaves the id to the editor. Focus changes record
 * the pane in the document's focusView, and OnSetFocus reads it to return the focus and then has
 * the editor check its files. Window activation and focus arriving from outside both lead there.
 */
#include "CTclMDISpChild.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "CMsgInstDialog.h"
#include "CTclConsoleView.h"
#include "CTclDocument.h"
#include "CTclEditorView.h"
#include "CTclRichEdit.h"
#include "ScriptEditorCommands.h"
#include "VarInstDialog.h"

CTclMDISpChild::CTclMDISpChild(CTclDocument& document, QWidget* parent)
    : CTclMDISpChild(document, TclThreadOptions{}, parent) {}

// The editor is built before the console, whose constructor starts the Tcl thread, so the editor
// view is already registered with the document by then. This follows the order of the members in
// the class.
CTclMDISpChild::CTclMDISpChild(CTclDocument& document, const TclThreadOptions& options, QWidget* parent)
    : QWidget(parent), document_(document), menuBar_(new QMenuBar(this)),
      splitter_(new QSplitter(Qt::Vertical, this)), editor_(new CTclEditorView(document, splitter_)),
      console_(new CTclConsoleView(document, splitter_, options)) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(splitter_);
    splitter_->addWidget(editor_);
    splitter_->addWidget(console_);
    // Neither pane can be dragged or set away: each keeps a few lines.
    splitter_->setChildrenCollapsible(false);
    editor_->setMinimumHeight(kLeastPaneHeight);
    console_->setMinimumHeight(kLeastPaneHeight);
    // The splitter scales these to the space it has, so they act as a ratio of two to one.
    splitter_->setSizes({200, 100});
    setFocusProxy(console_);
    BuildMenus();
    document_.titleChanged = [this](const std::string& title) { setWindowTitle(QString::fromStdString(title)); };
    connect(qApp, &QApplication::focusChanged, this, &CTclMDISpChild::OnFocusChanged);
}

CTclMDISpChild::~CTclMDISpChild() {
    // The callback set in the constructor captures this window, so it must not stay in the
    // document after the window is gone.
    document_.titleChanged = nullptr;
}

QWidget* CTclMDISpChild::EditorPane() const {
    return editor_;
}

void CTclMDISpChild::BuildMenus() {
    for (const ScriptEditorMenu& menu : ScriptWindowMenus()) {
        QMenu* popup = menuBar_->addMenu(QString::fromUtf8(menu.title));
        for (const ScriptEditorMenuItem& item : menu.items) {
            if (item.id == 0) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(QString::fromUtf8(item.text));
            action->setData(item.id);
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
        // The enabled states are computed each time a menu opens. Between openings they may be out
        // of date, which is why OnCommand tests some commands again.
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            for (QAction* action : popup->actions())
                if (!action->isSeparator())
                    action->setEnabled(IsCommandEnabled(action->data().toInt()));
        });
    }
}

bool CTclMDISpChild::IsCommandEnabled(int id) const {
    return document_.IsCommandEnabled(id);
}

bool CTclMDISpChild::OnCommand(int id) {
    switch (id) {
    case kScriptCmdNew:
        document_.OnTclNew();
        return true;
    case kScriptCmdOpen:
        document_.OnTclOpen();
        return true;
    case kScriptCmdClose:
        document_.OnTclClose();
        return true;
    case kScriptCmdSave:
        document_.OnTclSave();
        return true;
    case kScriptCmdSaveAs:
        document_.OnTclSaveAs();
        return true;
    case kScriptCmdRun:
        // A disabled command still returns true: the id is known, it just does nothing now.
        if (IsCommandEnabled(id))
            document_.OnTclExeOne();
        return true;
    case kScriptCmdReset:
        document_.OnTclReset();
        return true;
    case kScriptCmdMsgDatabase:
    case kScriptCmdInject: {
        if (!IsCommandEnabled(id))
            return true;
        CMsgInstDialog dialog(InstanceDialogContext::FromScriptor(&document_), this);
        dialog.exec();
        return true;
    }
    case kScriptCmdGlobals: {
        if (!IsCommandEnabled(id))
            return true;
        VarInstDialog dialog(InstanceDialogContext::FromScriptor(&document_), this);
        dialog.exec();
        return true;
    }
    default:
        return editor_->RunCommand(id);
    }
}

void CTclMDISpChild::OnSetFocus() {
    // Setting the focus or asking about changed files can cause further focus events that lead
    // back here; the flag makes those return at once.
    if (inSetFocus_)
        return;
    inSetFocus_ = true;
    // With focusView 1 but no open page there is no edit to focus, so the console gets it.
    if (document_.focusView == 1 && editor_->ActiveEdit())
        editor_->ActiveEdit()->setFocus();
    else
        console_->setFocus();
    editor_->CheckFileModified();
    inSetFocus_ = false;
}

bool CTclMDISpChild::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && isVisible())
        OnSetFocus();
    return handled;
}

void CTclMDISpChild::OnFocusChanged(QWidget* old, QWidget* now) {
    // No new widget means that the focus left the program; focusView then keeps the last pane for
    // the return.
    if (!now || !isAncestorOf(now))
        return;
    // This has to precede OnSetFocus, which would otherwise send the focus back to the pane
    // recorded earlier.
    if (editor_->isAncestorOf(now))
        document_.focusView = 1;
    else if (console_->isAncestorOf(now))
        document_.focusView = 0;
    // The focus came from outside the window (another window of the
    // program): the scripts may have changed meanwhile.
    if (!old || !isAncestorOf(old))
        OnSetFocus();
}

int CTclMDISpChild::SplitterRowHeight() const {
    const QList<int> sizes = splitter_->sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

void CTclMDISpChild::SetSplitterRowHeight(int height) {
    const QList<int> sizes = splitter_->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    // Before the splitter has been laid out its sizes can add up to 0. A height of 200 then
    // assumes a total of 500, leaving 300 for the console.
    if (total <= 0)
        total = height + 300;
    // A stored height that leaves the console no room (or none for the
    // editor) is held back so that both panes keep their least height.
    total = std::max(total, 2 * kLeastPaneHeight);
    // With a total of 300 and a height of 280, the upper pane gets 240 and the console 60. The
    // total of at least 120 keeps the lower bound from exceeding the upper one, which std::clamp
    // requires.
    const int upper = std::clamp(height, kLeastPaneHeight, total - kLeastPaneHeight);
    splitter_->setSizes({upper, total - upper});
}
