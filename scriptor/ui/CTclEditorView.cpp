/*
 * Manages the script tabs and carries out the document's open, save, close and find commands on
 * them. Most operations start from the active page of the sheet and do nothing when there is none.
 * Three things are kept in step for each page: the edit's modified state, the tab's mark and the
 * stored file time. CheckFileModified compares that time with the disk, so loading and saving must
 * both refresh it. Questions go through the document's hooks, and a missing hook counts as no or
 * as cancelled.
 */
#include "CTclEditorView.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "CTCLEditSheet.h"
#include "CTCLEditorPage.h"
#include "CTclRichEdit.h"
#include "ScriptEditorCommands.h"
#include "ScriptorDialogs.h"
#include "TclNewMsgDlg.h"

CTclEditorView::CTclEditorView(CTclDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), sheet_(new CTCLEditSheet(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet_);
    InstallDefaultScriptorDialogs(document_, this);
    CTCLEditorPage* first = NewPage();
    sheet_->addTab(first, QString::fromUtf8(CTCLEditorPage::kNewName));
    document_.AddEditorView(this);
}

CTclEditorView::~CTclEditorView() {
    document_.RemoveEditorView(this);
    // The pointer is null if Find was never opened, and deleting null does nothing. The dialog is
    // a child of this view, but deleting it here does so while the view's members still exist.
    delete findDialog_.data();
}

CTCLEditorPage* CTclEditorView::ActivePage() const {
    return sheet_->ActivePage();
}

CTclRichEdit* CTclEditorView::ActiveEdit() const {
    CTCLEditorPage* page = ActivePage();
    return page ? page->Edit() : nullptr;
}

CTCLEditorPage* CTclEditorView::NewPage() {
    auto* page = new CTCLEditorPage;
    page->Edit()->SetDocument(&document_);
    // The tab index is looked up when the signal comes, because closing other tabs shifts the
    // indexes.
    connect(page->Edit(), &CTclRichEdit::MarkRequested, this, [this, page] {
        sheet_->MarkTab(sheet_->IndexOf(page), 1);
    });
    // An id the page does not run comes here, and RunCommand may pass an unknown one back to the
    // active page. That ends there, since the page's own RunCommand returns false without
    // forwarding.
    page->forwardCommand = [this](int id) { RunCommand(id); };
    connect(page->Edit(), &CTclRichEdit::FindRequested, this, &CTclEditorView::OnEditFind);
    return page;
}

void CTclEditorView::Message(const std::string& text) {
    ScriptorMessage(&document_, this, text);
}

bool CTclEditorView::Ask(const std::string& text) {
    return document_.askYesNo && document_.askYesNo(text);
}

// Returns 1 when a page shows the script and 0 when the sheet is full. With fromFile 1, a script
// already open is only selected, not read again, so unsaved changes in it survive. A line of -1
// means that no line is selected.
int CTclEditorView::AddNewEditPage(const std::string& title, const std::string& path, int fromFile, int line) {
    if (sheet_->count() >= CTCLEditSheet::kMaxPages)
        return 0;
    CTCLEditorPage* page = nullptr;
    if (fromFile == 1) {
        for (int i = 0; i < sheet_->count(); ++i) {
            if (sheet_->Page(i)->Path() == path) {
                sheet_->setCurrentIndex(i);
                if (line != -1)
                    sheet_->Page(i)->Edit()->SelectLine(line);
                return 1;
            }
        }
        // Only a lone, unmodified new page is reused, so the empty page made at the start gives
        // way to the first opened file and nothing typed is lost.
        if (sheet_->count() == 1 && sheet_->Page(0)->IsNew() && !sheet_->Page(0)->Edit()->IsModified())
            page = sheet_->Page(0);
    }
    if (!page) {
        page = NewPage();
        sheet_->addTab(page, QString());
    }
    page->SetPath(path);
    sheet_->setCurrentWidget(page);
    page->Edit()->setFocus();
    if (fromFile == 1) {
        page->Edit()->LoadFile(path);
        // Taken after the load, so the next change check compares against the file just read.
        page->StoreFileTime();
    }
    if (line != -1)
        page->Edit()->SelectLine(line);
    sheet_->SetTabTextLimited(sheet_->IndexOf(page), title);
    // The title names the page's script now, also where the page already
    // had the focus (a reused new page gets no focus change).
    page->Edit()->ShowCaretLine();
    return 1;
}

void CTclEditorView::SaveCurrentPage() {
    CTCLEditorPage* page = ActivePage();
    if (!page)
        return;
    if (page->IsNew()) {
        SaveAsCurrentPage();
        return;
    }
    if (!page->Edit()->SaveFile(page->Path())) {
        Message("Could not save the file " + page->Path() + ".");
        return;
    }
    // The mark and the time change only after a successful write. Without the new time, the next
    // check would take the editor's own save for an outside change.
    sheet_->MarkActiveTab(0);
    page->StoreFileTime();
}

void CTclEditorView::SaveAsCurrentPage() {
    CTCLEditorPage* page = ActivePage();
    if (!page || !document_.chooseSaveFile)
        return;
    const std::string path = document_.chooseSaveFile(kDefaultSaveName);
    if (path.empty())
        return;
    page->SetPath(path);
    if (!page->Edit()->SaveFile(path)) {
        Message("Could not save the file " + path + ".");
        return;
    }
    page->StoreFileTime();
    const size_t slash = path.find_last_of('/');
    // The tab shows only the last part of the path: in "/x/a.tcl" the last slash is at 2, so the
    // text from 3 on, "a.tcl", is used.
    sheet_->SetTabTextLimited(sheet_->currentIndex(), slash == std::string::npos ? path : path.substr(slash + 1));
}

// Returns 1 when the page was closed, 0 when there is none or it stays open. Answering no to the
// question closes the page and drops its changes.
int CTclEditorView::CloseCurrentPage() {
    CTCLEditorPage* page = ActivePage();
    if (!page)
        return 0;
    if (page->Edit()->IsModified() && Ask("Save " + page->Path() + " ?")) {
        SaveCurrentPage();
        // The save failed or Save As was cancelled: the changes stay open.
        if (page->Edit()->IsModified())
            return 0;
    }
    // Removing a tab does not destroy its widget, so the page is deleted separately.
    sheet_->removeTab(sheet_->IndexOf(page));
    delete page;
    if (CTclRichEdit* edit = ActiveEdit()) {
        edit->update();
        edit->setFocus();
    }
    return 1;
}

void CTclEditorView::CloseAllPage() {
    // Stopping at the first page that stays open keeps a cancelled save from repeating the
    // question forever.
    while (ActivePage() && CloseCurrentPage() == 1) {
    }
}

void CTclEditorView::CheckFileModified() {
    // The question can move the focus, and regaining it starts this check again through the
    // window; the flag stops the nested call.
    if (checking_)
        return;
    checking_ = true;
    bool asked = false;
    bool reload = false;
    for (int i = 0; i < sheet_->count(); ++i) {
        CTCLEditorPage* page = sheet_->Page(i);
        int64_t time = 0;
        // New pages and files whose status cannot be read, such as deleted ones, are passed over
        // without a question.
        if (page->IsNew() || !CTCLEditorPage::ReadFileTime(page->Path(), time))
            continue;
        if (time == page->FileTime() || page->FileTime() == 0)
            continue;
        // Stored before the question, so one change on disk is reported once, whatever the answer.
        page->SetFileTime(time);
        sheet_->setCurrentIndex(i);
        // The first changed script asks and the answer serves the rest of this pass: if pages 0
        // and 2 changed, page 2 follows the answer given at page 0.
        if (!asked) {
            asked = true;
            reload = Ask(kReloadQuestion);
        }
        if (reload) {
            page->Edit()->LoadFile(page->Path());
            sheet_->MarkActiveTab(0);
        } else {
            // A declined reload leaves the text differing from the disk, so the page counts as
            // modified and closing it asks about saving. MarkActiveTab relies on the tab having
            // been selected above.
            sheet_->MarkActiveTab(1);
            page->Edit()->SetModified(true);
        }
    }
    checking_ = false;
}

// An empty result means there is nothing to check: no page is open, or the text has unsaved
// changes and the user was told to save.
std::string CTclEditorView::GetCheckFilename() {
    CTCLEditorPage* page = ActivePage();
    if (!page)
        return {};
    if (page->Edit()->IsModified()) {
        Message(kSaveFirstText);
        return {};
    }
    return page->Path();
}

int CTclEditorView::isFileOpened() const {
    return ActivePage() ? 1 : 0;
}

bool CTclEditorView::IsActivePageUntouchedNew() const {
    CTCLEditorPage* page = ActivePage();
    return page && page->IsNew() && !page->Edit()->IsModified();
}

bool CTclEditorView::FindNext(const QString& text, bool matchCase, bool wholeWord) {
    CTclRichEdit* edit = ActiveEdit();
    if (!edit || text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    // Starting at the end of the selection makes repeated calls move on: with 4 to 7 selected, the
    // search begins at 7. It does not wrap, so false means no match from there to the end.
    const QTextCursor found = edit->document()->find(text, edit->textCursor().selectionEnd(), flags);
    if (found.isNull())
        return false;
    edit->setTextCursor(found);
    edit->ShowCaretLine();
    return true;
}

void CTclEditorView::OnEditFind() {
    // The dialog is built once and Cancel only hides it, so the check boxes keep their state
    // between uses. The field pointers belong to its children and are valid only while findDialog_
    // is set.
    if (!findDialog_) {
        auto* dialog = new QDialog(this);
        dialog->setWindowTitle("Find");
        dialog->setModal(false);
        auto* layout = new QVBoxLayout(dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("Fi&nd what:", dialog));
        findText_ = new QLineEdit(dialog);
        row->addWidget(findText_);
        layout->addLayout(row);
        findWord_ = new QCheckBox("Match &whole word only", dialog);
        findCase_ = new QCheckBox("Match &case", dialog);
        layout->addWidget(findWord_);
        layout->addWidget(findCase_);
        auto* buttons = new QDialogButtonBox(dialog);
        QPushButton* next = buttons->addButton("&Find Next", QDialogButtonBox::AcceptRole);
        buttons->addButton(QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        next->setDefault(true);
        connect(next, &QPushButton::clicked, this, [this] {
            lastFind_ = findText_->text();
            FindNext(lastFind_, findCase_->isChecked(), findWord_->isChecked());
        });
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
        findDialog_ = dialog;
        findCase_->setChecked(matchCase_ != 0);
        findWord_->setChecked(wholeWord_ != 0);
    }
    findText_->setText(lastFind_);
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void CTclEditorView::OnEditInsert() {
    CTclRichEdit* edit = ActiveEdit();
    if (!edit)
        return;
    TclNewMsgDlg dialog(&document_, edit, this);
    dialog.exec();
}

bool CTclEditorView::RunCommand(int id) {
    switch (id) {
    case kScriptCmdFind:
        OnEditFind();
        return true;
    case kScriptCmdInsertInst:
        OnEditInsert();
        return true;
    default:
        break;
    }
    CTCLEditorPage* page = ActivePage();
    return page && page->RunCommand(id);
}
