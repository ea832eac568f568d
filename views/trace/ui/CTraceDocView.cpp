/*
 * Adds to the trace list view what depends on an open document: comments on records, the context
 * menu, local-time adjustment and text export. Commands start from selected rows, RecordOf turns a
 * row into a record number, and the hooks of the concrete view read that record. The document is
 * reached through the callbacks and the comment table in context_.document, which may be absent
 * and are tested before use. DetachDocument empties that access and sets detached_, so later
 * commands find nothing to act on. Comment changes end with commentsChanged and a sync token for
 * the row.
 */
#include "CTraceDocView.h"

#include <QFileDialog>
#include <QMenu>
#include <QTableView>

#include <cerrno>
#include <cstdio>

#include "CDlgAdjustLocaltime.h"
#include "CommentTable.h"
#include "ControlChooser.h"
#include "FindThread.h"
#include "TraceListCore.h"
#include "TraceRecordSource.h"
#include "TraceViewHost.h"

// With no host given, the base gets a new TraceViewHost, so it does not make its own message-box
// host for these views. A host passed in stays the caller's, and ownHost_ remains empty.
CTraceDocView::CTraceDocView(TraceViewKind kind, int32_t key, TraceRecordSource& source, Options options,
                             TraceViewContext context, TraceListHost* host, QWidget* parent)
    : CTraceListView(kind, key, &source, host ? host : new TraceViewHost(nullptr, context_), parent),
      context_(std::move(context)), source_(source), options_(options) {
    // The default host was made before this view could be named as its owner, so the owner is set
    // here. The cast holds because a null host argument means that Host() is the TraceViewHost
    // created in the initializer list.
    if (!host) {
        auto* own = static_cast<TraceViewHost*>(&Host());
        own->SetOwner(this);
        ownHost_.reset(own);
    }
    setProperty("lumbrixTraceKind", static_cast<int>(kind));
    Core().SetDocumentId(context_.document.documentId);
}

CTraceDocView::~CTraceDocView() = default;

// Both searches are stopped before the list is released, because they may still be reading records
// through it. After DetachDocument the source is not asked to release the list, and only the
// core's link to it is dropped.
void CTraceDocView::StopAndRelease() {
    Core().GetFindThread().Stop();
    Core().StopFindAll();
    if (!detached_)
        source_.ReleaseList(Key());
    Core().DetachSource();
}

void CTraceDocView::DetachDocument() {
    Core().DetachSource();
    context_.document = TraceDocumentAccess();
    detached_ = true;
}

int32_t CTraceDocView::Key() const {
    return const_cast<CTraceDocView*>(this)->Core().Key();
}

int64_t CTraceDocView::RecordOf(int64_t row) const {
    return const_cast<CTraceDocView*>(this)->Core().RecordOfRow(row);
}

// Although the method is const, it changes the caller's stored list: missing entries at the end
// are filled from the defaults. With defaults {50, 80, 120} and stored {60}, stored becomes {60,
// 80, 120} and is returned. A longer stored list is returned whole, and a null one gives the plain
// defaults.
std::vector<int32_t> CTraceDocView::ColumnWidths(const int32_t* defaults, int count,
                                                 std::vector<int32_t>* stored) const {
    std::vector<int32_t> widths(defaults, defaults + count);
    if (!stored)
        return widths;
    if (stored->size() < widths.size())
        stored->insert(stored->end(), widths.begin() + static_cast<std::ptrdiff_t>(stored->size()),
                       widths.end());
    return *stored;
}

// ------------------------------------------------------------------ context menu

void CTraceDocView::OnContextMenu(const QPoint& position) {
    if (detached_)
        return;
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    if (!menu)
        return;
    // exec waits until the menu closes. An action without data is no command and is ignored, as is
    // closing the menu without a choice.
    QAction* chosen = menu->exec(Table()->viewport()->mapToGlobal(position));
    if (chosen && chosen->data().isValid())
        RunCommand(chosen->data().toInt());
}

QAction* CTraceDocView::AddCommand(QMenu* menu, const char* text, int id, bool enabled) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(id);
    action->setEnabled(enabled);
    return action;
}

void CTraceDocView::AddScrollCommand(QMenu* menu, int id) {
    QAction* scroll = AddCommand(menu, "&Scroll", id, static_cast<bool>(context_.document.toggleScroll));
    scroll->setCheckable(true);
    scroll->setChecked(context_.document.autoScroll && context_.document.autoScroll(Key()) != 0);
}

void CTraceDocView::AddCommentCommands(QMenu* menu, int addId, int modifyId, bool selected, int64_t record) {
    // A document without the readOnly callback counts as writable.
    const bool readOnly = context_.document.readOnly && context_.document.readOnly();
    const bool comments = context_.document.comments && !readOnly && selected;
    AddCommand(menu, "Add / Delete Comment...", addId, comments);
    AddCommand(menu, "Modify Comment...", modifyId, comments && HasCommentOn(record));
}

// ------------------------------------------------------------------ text files

std::string CTraceDocView::AskTextFile() {
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

// Lines are written exactly as line(i) returns them, so each must bring its own line end. An
// existing file is overwritten. Only a failure to open shows a message; a failed write or close is
// reported by the result alone.
bool CTraceDocView::WriteTextLines(const std::string& path, int64_t count,
                                   const std::function<std::string(int64_t i)>& line) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        // errno is saved at once, since later library calls may change it.
        const int error = errno;
        char text[4096];
        std::snprintf(text, sizeof text, TraceListCore::kCannotCreateFormat, path.c_str(), error);
        Host().ShowMessage(text);
        return false;
    }
    bool ok = true;
    for (int64_t i = 0; i < count; ++i) {
        const std::string s = line(i);
        // After a failed write, line(i) is still called for the remaining rows, but nothing more
        // is written.
        ok = ok && std::fwrite(s.data(), 1, s.size(), f) == s.size();
    }
    // fclose stands first so that the file is closed even when a write failed. Its result counts
    // because buffered text may reach the disk only now.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// ------------------------------------------------------------------ comments

bool CTraceDocView::HasCommentOn(int64_t record) const {
    CommentTable* comments = context_.document.comments;
    int32_t position = 0;
    return comments && record >= 0 &&
           comments->FindComment(options_.commentKind, static_cast<int32_t>(record), position) == 1;
}

bool CTraceDocView::HasCommentAt(int item) const {
    CommentTable* comments = context_.document.comments;
    // An empty table is answered before the row is mapped to its record, which saves that work for
    // each row drawn.
    if (!comments || comments->Count() == 0)
        return false;
    return HasCommentOn(RecordOf(const_cast<CTraceDocView*>(this)->Core().Window().RowOfItem(item)));
}

void CTraceDocView::AddOrDeleteComment() {
    CommentTable* comments = context_.document.comments;
    if (!comments)
        return;
    if (context_.document.readOnly && context_.document.readOnly()) {
        Host().ShowMessage(kReadOnlyText);
        return;
    }
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty())
        return;
    // The mark is set before the editor opens, so it stays even when the editor is cancelled.
    if (context_.document.setModified)
        context_.document.setModified();
    bool prepared = false;
    std::string text;
    int64_t lastRow = -1;
    // Rows come in ascending order. The first failure ends the loop, but rows already given a
    // comment keep it, and lastRow remembers the last one changed.
    for (int64_t row : rows) {
        const int64_t number = RecordOf(row);
        CommentSubject subject;
        // The shown text is asked for only until the editor has run, since later rows reuse the
        // text entered for the first.
        if (number < 0 || !ReadCommentSubject(row, number, !prepared, subject))
            break;
        int32_t position = 0;
        // Deletion applies only to a single selected row. With several rows selected, one that
        // already has a comment goes on to AddComment like the others.
        if (rows.size() == 1 &&
            comments->FindComment(options_.commentKind, static_cast<int32_t>(number), position) == 1) {
            comments->DeleteComment(position);
            lastRow = row;
            break;
        }
        if (!prepared) {
            if (!context_.services.editComment || !context_.services.editComment(subject.shown, text))
                break;
            prepared = true;
        }
        const int32_t at =
            comments->AddComment(options_.commentKind, subject.localTime, static_cast<int32_t>(number),
                                 subject.message, text, subject.time, comments->CurrentGroup());
        if (subject.secondsTime)
            comments->MutableAt(static_cast<size_t>(at)).secondsTime = *subject.secondsTime;
        lastRow = row;
    }
    Table()->viewport()->update();
    // lastRow is still -1 when nothing was added or deleted, for example after a cancelled editor,
    // and then nobody is notified.
    if (lastRow >= 0) {
        if (context_.services.commentsChanged)
            context_.services.commentsChanged();
        SendSyncToken(lastRow);
    }
}

void CTraceDocView::ModifyComment() {
    CommentTable* comments = context_.document.comments;
    const int64_t row = FirstSelectedRow();
    const int64_t record = RecordOf(row);
    int32_t position = 0;
    if (!comments || record < 0 ||
        comments->FindComment(options_.commentKind, static_cast<int32_t>(record), position) != 1)
        return;
    if (options_.modifyMarksFirst && context_.document.setModified)
        context_.document.setModified();
    CommentItem& item = comments->MutableAt(static_cast<size_t>(position));
    // The editor works on a copy, so cancelling leaves the comment's text as it was.
    std::string text = item.text;
    if (!context_.services.editComment || !context_.services.editComment(item.message, text))
        return;
    item.text = text;
    if (!options_.modifyMarksFirst && context_.document.setModified)
        context_.document.setModified();
    if (context_.services.commentsChanged)
        context_.services.commentsChanged();
    SendSyncToken(row);
}

// ------------------------------------------------------------------ local time

void CTraceDocView::AdjustLocalTime() {
    const int64_t record = RecordOf(FirstSelectedRow());
    if (record < 0) {
        Host().ShowMessage(TraceListCore::kNoSelectionText);
        return;
    }
    FileTime time = 0;
    // A record whose local time can't be read ends the command here, before the dialog opens.
    if (!ReadLocalTime(record, time) || !context_.document.adjustLocalTime)
        return;
    CDlgAdjustLocaltime dialog(time, this);
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.Time() == time)
        return;
    // The document receives the difference and not the new time: moving 1000 to 400 passes -600.
    // An unchanged time has already returned above.
    context_.document.adjustLocalTime(static_cast<int64_t>(dialog.Time() - time));
}
