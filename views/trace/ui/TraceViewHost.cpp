/*
 * Passes what a trace view asks of its surroundings on to message boxes, service callbacks or the
 * document. Callbacks that are not set are skipped, so a view works without them; a log save then
 * reports false. The context is held by reference and must outlive the host.
 */
#include "TraceViewHost.h"

#include <QMessageBox>

#include "CommonDialog.h"

void TraceViewHost::ShowMessage(const std::string& text) {
    ShowDialogMessage(text);
}

// Returns at once, and the answer arrives later from the event loop. Any result other than Yes
// counts as no.
void TraceViewHost::AskYesNo(const std::string& text, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(kMessageCaption),
                                QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, owner_);
    // The box is never deleted by hand: closing it frees it together with the stored answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
    box->open();
}

void TraceViewHost::ShowResultView(TraceViewKind kind, int32_t key, const std::string& title) {
    if (context_.services.showResultView)
        context_.services.showResultView(kind, key, title);
}

void TraceViewHost::RefreshResultView(TraceViewKind kind, int32_t key) {
    if (context_.services.refreshResultView)
        context_.services.refreshResultView(kind, key);
}

void TraceViewHost::ReportPosition(const TracePosition& position) {
    if (context_.services.reportPosition)
        context_.services.reportPosition(position);
}

void TraceViewHost::ColumnWidthChanged(int column, int width) {
    // The view kind's width table (set by the view that owns this host).
    std::vector<int32_t>* widths = nullptr;
    // With no owner left, or the property unset or different, the layer-1 table is used.
    if (owner_ && owner_->property("lumbrixTraceKind").toInt() == static_cast<int>(TraceViewKind::Sys))
        widths = context_.services.sysColumnWidths;
    else
        widths = context_.services.l1ColumnWidths;
    if (!widths || column < 0)
        return;
    // Grows the table to reach the column: with 2 entries, column 4 makes it 5 long and leaves
    // columns 2 and 3 at 0.
    if (widths->size() <= static_cast<size_t>(column))
        widths->resize(static_cast<size_t>(column) + 1, 0);
    (*widths)[static_cast<size_t>(column)] = width;
}

bool TraceViewHost::SaveRecordsAsLog(TraceViewKind kind, const std::vector<int32_t>& records) {
    if (!context_.document.saveSelectedAsLog)
        return false;
    // The document takes the kind as a number: 1 for system trace, 0 for anything else.
    return context_.document.saveSelectedAsLog(kind == TraceViewKind::Sys ? 1 : 0, records);
}
