#include "RowTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>

bool RowTableView::PaintsItself() const {
    return model() && !showGrid() && !wordWrap() && !isRightToLeft() &&
           selectionBehavior() == QAbstractItemView::SelectRows && !isSortingEnabled() && selectionModel();
}

void RowTableView::doItemsLayout() {
    QTableView::doItemsLayout();
    // The layout asked for the whole viewport to be painted.
    wholePending_ = true;
}

void RowTableView::scrollContentsBy(int dx, int dy) {
    QWidget* const port = viewport();
    if (!wholePending_ || !port->children().isEmpty() || !port->updatesEnabled()) {
        // Child widgets (editors) move with the pixels.
        ++pixelScrolls_;
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    // A viewport without updates is not scrolled; enabling them again asks
    // for its whole paint.
    port->setUpdatesEnabled(false);
    QTableView::scrollContentsBy(dx, dy);
    port->setUpdatesEnabled(true);
}

void RowTableView::paintEvent(QPaintEvent* event) {
    if (event->rect().contains(viewport()->rect()))
        wholePending_ = false;
    if (!PaintsItself()) {
        QTableView::paintEvent(event);
        return;
    }
    PaintCells(event);
}

void RowTableView::PaintCells(QPaintEvent* event) {
    QAbstractItemModel* const m = model();
    const QHeaderView* const rows = verticalHeader();
    const QHeaderView* const columns = horizontalHeader();
    QItemSelectionModel* const selection = selectionModel();
    const QModelIndex root = rootIndex();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    // Rows are selected whole; a cell of a row that is not is asked only
    // while something is selected.
    const bool anySelected = selection->hasSelection();
    // One option for the paint, as QTableView makes it; each cell sets its
    // rectangle and state (the colour group follows the state as there).
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State base = option.state;
    const QPalette::ColorGroup group =
        !(base & QStyle::State_Enabled) ? QPalette::Disabled
        : (base & QStyle::State_Active) ? QPalette::Normal
                                        : QPalette::Inactive;
    QPainter painter(viewport());
    for (const QRect& dirty : event->region()) {
        const int firstRow = rows->visualIndexAt(dirty.top());
        if (firstRow < 0)
            continue; // below the last row: the viewport's background
        int lastRow = rows->visualIndexAt(dirty.bottom());
        if (lastRow < 0)
            lastRow = rows->count() - 1;
        int firstColumn = columns->visualIndexAt(dirty.left());
        if (firstColumn < 0)
            continue; // right of the last column
        int lastColumn = columns->visualIndexAt(dirty.right());
        if (lastColumn < 0)
            lastColumn = columns->count() - 1;
        for (int v = firstRow; v <= lastRow; ++v) {
            const int row = rows->logicalIndex(v);
            if (rows->isSectionHidden(row))
                continue;
            const int top = rows->sectionViewportPosition(row);
            const int height = rows->sectionSize(row);
            const bool rowSelected = anySelected && selection->isRowSelected(row, root);
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const int column = columns->logicalIndex(c);
                if (columns->isSectionHidden(column))
                    continue;
                const QModelIndex index = m->index(row, column, root);
                if (!index.isValid())
                    continue;
                option.rect = QRect(columns->sectionViewportPosition(column), top, columns->sectionSize(column),
                                    height);
                option.state = base;
                QPalette::ColorGroup cellGroup = group;
                if (rowSelected || (anySelected && selection->isSelected(index)))
                    option.state |= QStyle::State_Selected;
                if (!(m->flags(index) & Qt::ItemIsEnabled)) {
                    option.state &= ~QStyle::State_Enabled;
                    cellGroup = QPalette::Disabled;
                }
                option.palette.setCurrentColorGroup(cellGroup);
                if (focused && index == current)
                    option.state |= QStyle::State_HasFocus;
                itemDelegateForIndex(index)->paint(&painter, option, index);
                ++cells_;
            }
        }
    }
}
