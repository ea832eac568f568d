#pragma once
// The table of a list view. Its delegate paints each cell whole (the row's
// colour or the selection, then the text), so a paint needs none of the
// per-cell work QTableView does besides: a style option copied and filled
// for every cell, the style's row panel drawn under it, the selection asked
// cell by cell. This table paints the visible cells itself with one option
// for the paint and the selection asked once a row (rows are selected
// whole), which is most of a list's paint once its texts are laid out; a
// sync token paints every open view. A table with a grid, word wrap or a
// right-to-left layout, or one that selects single cells, paints as
// QTableView; spans are not drawn (the list views set none).
//
// A scroll moves the viewport's pixels and paints what comes in. After the
// rows were laid out again (a moved window of a long list, a sync token),
// the whole viewport is painted anyway: a scroll then only asks for that
// paint instead of first moving pixels that are all painted over.
#include <QTableView>

#include <cstdint>

class RowTableView : public QTableView {
public:
    using QTableView::QTableView;

    // Cells painted by this table's own loop since it was made (for tests).
    int64_t CellsPainted() const { return cells_; }
    // Scrolls done by moving the viewport's pixels (for tests).
    int64_t PixelScrolls() const { return pixelScrolls_; }

    void doItemsLayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool PaintsItself() const;
    void PaintCells(QPaintEvent* event);

    int64_t cells_ = 0;
    int64_t pixelScrolls_ = 0;
    // The whole viewport waits to be painted (rows laid out since).
    bool wholePending_ = false;
};
