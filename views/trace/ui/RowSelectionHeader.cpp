#include "RowSelectionHeader.h"

#include <QItemSelectionModel>

#include <cstdint>

namespace {

// Whether every range spans all columns; rows adds up the ranges' rows (at
// least the rows they hold).
bool WholeRows(const QItemSelection& selection, int columns, int64_t& rows) {
    for (const QItemSelectionRange& range : selection) {
        if (range.left() != 0 || range.right() != columns - 1)
            return false;
        rows += range.height();
    }
    return true;
}

} // namespace

RowSelectionHeader::RowSelectionHeader(const QHeaderView& replaced, QWidget* parent)
    : SectionImageHeader(replaced.orientation(), parent) {
    setSectionsClickable(replaced.sectionsClickable());
    setHighlightSections(replaced.highlightSections());
}

void RowSelectionHeader::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    const QItemSelectionModel* selection = selectionModel();
    if (orientation() == Qt::Horizontal && highlightSections() && selection && model() &&
        rootIndex() == QModelIndex()) {
        const int columns = model()->columnCount();
        const int64_t total = model()->rowCount();
        int64_t now = 0, in = 0, out = 0; // rows
        const QItemSelection shown = selection->selection();
        if (columns > 0 && WholeRows(shown, columns, now) && WholeRows(selected, columns, in) &&
            WholeRows(deselected, columns, out)) {
            // Rows selected before (those deselected) and after, and fewer
            // than all of them either time (the rows before are at most
            // those now and those deselected).
            const bool before = out > 0;
            const bool after = now > 0;
            if (before && after && now < total && now + out < total)
                return;
        }
    }
    SectionImageHeader::selectionChanged(selected, deselected);
}
