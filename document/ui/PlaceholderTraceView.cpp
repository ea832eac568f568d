/*
 * Shows either one summary line with a record count or real text rows, and moves from the first to
 * the second at the first AppendRow, with no way back. SetRowCount feeds the summary, and RowCount
 * answers from whichever of the two is current. Cell access goes by the items really present, so a
 * row outside them is ignored or reads as empty text.
 */
#include "PlaceholderTraceView.h"

#include <QFont>
#include <QHeaderView>
#include <QSplitter>

PlaceholderTraceView::PlaceholderTraceView(DocViewTemplate kind, QWidget* parent)
    : QTreeWidget(parent), kind_(kind) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    if (kind == DocViewTemplate::Information) {
        setColumnCount(3);
        setHeaderLabels({QStringLiteral("No."), QStringLiteral("Time"), QStringLiteral("Message")});
    } else {
        setColumnCount(1);
        setHeaderLabels({QStringLiteral("Records")});
    }
}

void PlaceholderTraceView::SetViewTitle(const std::string& title) {
    title_ = title;
    setAccessibleName(QString::fromStdString(title));
}

void PlaceholderTraceView::SetListFont(const QFont& font) {
    setFont(font);
}

void PlaceholderTraceView::SetDetailFont(const QFont& font) {
    detailFont_ = std::make_unique<QFont>(font);
}

int64_t PlaceholderTraceView::RowCount() const {
    return textRows_ ? topLevelItemCount() : rows_;
}

// A negative count is taken as 0. Once text rows exist the number is stored but neither shown nor
// returned by RowCount.
void PlaceholderTraceView::SetRowCount(int64_t rows) {
    rows_ = rows < 0 ? 0 : rows;
    if (!textRows_)
        ShowCount();
}

void PlaceholderTraceView::ShowCount() {
    // One line telling how many records the real view would list.
    if (rows_ == 0) {
        clear();
        return;
    }
    if (topLevelItemCount() == 0)
        addTopLevelItem(new QTreeWidgetItem);
    topLevelItem(0)->setText(0, QStringLiteral("%1 records").arg(rows_));
}

void PlaceholderTraceView::Repaint() {
    ++repaints;
    viewport()->update();
}

// The first text row removes the summary line, which would otherwise stay as row 0 and shift the
// row numbers used by SetCellText and CellText.
void PlaceholderTraceView::AppendRow(const std::vector<std::string>& columns) {
    if (!textRows_) {
        clear();
        textRows_ = true;
    }
    auto* item = new QTreeWidgetItem;
    for (size_t i = 0; i < columns.size(); ++i)
        item->setText(static_cast<int>(i), QString::fromStdString(columns[i]));
    addTopLevelItem(item);
}

// textRows_ stays set, so a later SetRowCount does not bring the summary line back.
void PlaceholderTraceView::DeleteAllRows() {
    clear();
    rows_ = 0;
}

void PlaceholderTraceView::SetCellText(int64_t row, int column, const std::string& text) {
    if (QTreeWidgetItem* item =
            row >= 0 && row < topLevelItemCount() ? topLevelItem(static_cast<int>(row)) : nullptr)
        item->setText(column, QString::fromStdString(text));
}

std::string PlaceholderTraceView::CellText(int64_t row, int column) const {
    const QTreeWidgetItem* item =
        row >= 0 && row < topLevelItemCount() ? topLevelItem(static_cast<int>(row)) : nullptr;
    return item ? item->text(column).toStdString() : std::string();
}

void PlaceholderTraceView::SetColumnWidth(int column, int width) {
    if (column < 0)
        return;
    // The list grows to hold the column: a width for column 4 of a three-column list makes it five
    // columns wide.
    if (column >= columnCount())
        setColumnCount(column + 1);
    setColumnWidth(column, width);
}

int PlaceholderTraceView::ColumnWidth(int column) const {
    return column >= 0 && column < columnCount() ? columnWidth(column) : 0;
}

DocViewContent MakePlaceholderViewContent(DocViewTemplate kind) {
    auto* view = new PlaceholderTraceView(kind);
    // The widget and the view are the same object here, created without a parent, so whoever takes
    // the widget also takes over its lifetime.
    if (kind != DocViewTemplate::PsLog)
        return {view, view};
    // A PS log view sits above its detail pane.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(view);
    auto* detail = new QTreeWidget;
    detail->setObjectName(QStringLiteral("DetailPane"));
    detail->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    splitter->addWidget(detail);
    splitter->setChildrenCollapsible(false);
    return {splitter, view};
}
