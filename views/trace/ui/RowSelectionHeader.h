#pragma once
// The column header of a list view whose rows are selected whole. The header
// highlights the columns the selection meets, and those wholly selected; with
// whole rows selected every column is met while any row is, and none is
// wholly selected while some row is not. A selection moving from row to row
// (every sync token moves every open view's) leaves the header as it is, so
// it is not painted again for it. Its sections are kept as images
// (SectionImageHeader).
#include "SectionImageHeader.h"

class RowSelectionHeader : public SectionImageHeader {
public:
    // Takes the clicking and highlighting of the header it replaces.
    RowSelectionHeader(const QHeaderView& replaced, QWidget* parent);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
