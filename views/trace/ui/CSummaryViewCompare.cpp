// The compare commands of the PS view (40244, 40245).
#include <QDialog>

#include <memory>

#include "CCompareDlg.h"
#include "CCompareIndexDlg.h"
#include "CSummaryView.h"
#include "CompareDiffWindow.h"
#include "ControlChooser.h"
#include "PsRecordCompare.h"
#include "PsTraceSource.h"
#include "TraceListCore.h"

// The hooks hold this view by raw pointer, so the returned comparer must not outlive the view. The
// callers in this file keep it local to one command, and the settings are read anew each time.
PsRecordCompare CSummaryView::MakeRecordCompare() {
    PsRecordCompare::Hooks hooks;
    hooks.showMessage = [this](const std::string& text) { ShowMessage(text); };
    hooks.addTempFile = [this](const std::string& path) {
        if (context_.Hooks().addTempFile)
            context_.Hooks().addTempFile(path);
    };
    // One writer for the command: the text as "Save to Text" writes it.
    auto writer = std::make_shared<PsRecordText>(MakeRecordText());
    // The captured shared_ptr keeps the writer alive after this function returns, for as long as
    // the hook exists.
    hooks.writeRecordText = [writer](std::string& out, int64_t record) { writer->WriteRecordText(out, record); };
    // Anything but an accepted dialog gives -1, which keeps a cancel apart from a chosen block.
    hooks.chooseGroup = [this](int partners) {
        CCompareIndexDlg dialog(this);
        dialog.SetMessageCount(partners);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            return -1;
        return dialog.ChosenBlock();
    };
    // show() does not wait, so the command goes on while the window is open. Its parent is the
    // top-level window, not this view. The this-> is needed because the local variable hides the
    // member function window().
    hooks.showDiffs = [this](std::vector<RecordComparePair> pairs, int timeoutMs) {
        auto* window = new CompareDiffWindow(std::move(pairs), timeoutMs, this->window());
        window->show();
    };
    return PsRecordCompare(std::move(hooks), CompareProgram::FromSettings());
}

bool CSummaryView::MakeCompareFileName(int64_t n, std::string& path) {
    return MakeRecordCompare().MakeCompareFileName(n, path);
}

// The failure state is copied out after Flush and before the local comparer goes away.
void CSummaryView::CompareFiles(const std::string& first, const std::string& second) {
    PsRecordCompare compare = MakeRecordCompare();
    compare.CompareFiles(first, second);
    compare.Flush();
    compareFailed_ = compare.Failed();
}

// Uses the first two entries of SelectedRows and ignores the rest: with rows 4, 9 and 12 it
// compares 4 and 9. Rows are turned into record numbers first, and a negative record ends the
// command.
void CSummaryView::OnCompare() {
    const std::vector<int64_t> rows = SelectedRows();
    if (documentGone_ || rows.size() < 2)
        return;
    const int64_t first = Core().RecordOfRow(rows[0]);
    const int64_t second = Core().RecordOfRow(rows[1]);
    if (first < 0 || second < 0)
        return;
    PsRecordCompare compare = MakeRecordCompare();
    compare.ComparePair(first, second);
    compareFailed_ = compare.Failed();
}

void CSummaryView::OnCompareAll() {
    if (documentGone_)
        return;
    CCompareDlg dialog(this);
    // The first selected row, if it has a record, presets the base; without one the dialog keeps
    // its own start value.
    const int64_t row = FirstSelectedRow();
    const int64_t preset = row >= 0 ? Core().RecordOfRow(row) : -1;
    if (preset >= 0)
        dialog.SetBaseIndex(static_cast<int>(preset));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return;
    const int64_t base = dialog.BaseIndex();
    const int32_t key = ViewKey();
    PsTraceSource& source = *psSource_;
    // Partners are looked for among the rows of this view's key, each mapped to its record, so a
    // filtered view compares only what it lists.
    const std::vector<int64_t> partners = PsRecordCompare::CollectPartners(
        source.RowCount(key), [&source, key](int64_t r) { return source.RowToRecord(key, r); },
        context_.CompareMarks(), base);
    PsRecordCompare compare = MakeRecordCompare();
    compare.CompareAll(base, partners);
    compareFailed_ = compare.Failed();
}
