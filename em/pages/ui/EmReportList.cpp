/*
 * Builds the read-only report lists and keeps their columns wide enough for their titles. The
 * title rule hangs on the header's signals and font events, so it goes on working after the list
 * is returned and corrects widths that pages set later. Rows are added through one function that
 * also fills them with cells, so that callers can write to a cell without creating it.
 */
#include "EmReportList.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include "DialogUnits.h"

QTableWidget* MakeEmReportList(int id, const std::vector<const char*>& titles, int rows, QWidget* parent) {
    // Starts with no rows, because SetEmListRowCount creates cells only for rows it adds itself.
    auto* list = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    list->setObjectName(QStringLiteral("list%1").arg(id));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(16);
    list->horizontalHeader()->setMinimumSectionSize(0);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStringList labels;
    for (const char* title : titles)
        labels << QString::fromUtf8(title);
    list->setHorizontalHeaderLabels(labels);
    KeepEmListTitlesWhole(list);
    SetEmListRowCount(list, rows);
    return list;
}

QTableWidget* MakeEmReportList(int id, const std::vector<const char*>& titles, int rows, const QRect& units,
                               QWidget* parent) {
    QTableWidget* list = MakeEmReportList(id, titles, rows, parent);
    list->setGeometry(MapDialogRect(units));
    return list;
}

namespace {
// Widens a shown column of the list to its title.
void WidenToTitle(QTableWidget* list, int section) {
    QHeaderView* header = list->horizontalHeader();
    const QTableWidgetItem* title = list->horizontalHeaderItem(section);
    const int size = header->sectionSize(section);
    // A stretched column's width is the header's to give.
    if (size <= 0 || !title || title->text().isEmpty() || header->sectionResizeMode(section) == QHeaderView::Stretch)
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int needed = header->fontMetrics().horizontalAdvance(title->text()) + 2 * margin;
    // resizeSection sends sectionResized, which calls this function again; the second call finds
    // size equal to needed and stops. With a title 50 pixels wide and a margin of 4, needed is 58:
    // a width of 40 grows to 58 and one of 70 stays.
    if (size < needed)
        header->resizeSection(section, needed);
}

// A font the list takes from the page it is put on widens its columns again.
class TitleFontWatch : public QObject {
public:
    // The list is the parent and deletes the watch with itself, so list_ stays valid as long as
    // the watch gets events.
    explicit TitleFontWatch(QTableWidget* list) : QObject(list), list_(list) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange)
            for (int c = 0; c < list_->columnCount(); ++c)
                WidenToTitle(list_, c);
        // False lets the header handle the event as usual. Columns are only ever widened here, so
        // a smaller font leaves the widths as they are.
        return false;
    }

private:
    QTableWidget* list_;
};
} // namespace

void KeepEmListTitlesWhole(QTableWidget* list) {
    QHeaderView* header = list->horizontalHeader();
    QObject::connect(header, &QHeaderView::sectionResized, list,
                     [list](int section, int, int) { WidenToTitle(list, section); });
    header->installEventFilter(new TitleFontWatch(list));
    for (int c = 0; c < list->columnCount(); ++c)
        WidenToTitle(list, c); // a width equal to the one before sends no signal
}

void SetEmListColumnWidths(QTableWidget* list, int width) {
    for (int c = 0; c < list->columnCount(); ++c)
        list->setColumnWidth(c, width);
}

void SetEmListRowCount(QTableWidget* list, int count) {
    const int old = list->rowCount();
    list->setRowCount(count);
    // Going from 2 rows to 4 fills rows 2 and 3 and keeps the cells of the first two. With a
    // smaller count the loop does not run, and setRowCount has already dropped the surplus rows
    // with their cells.
    for (int r = old; r < count; ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            list->setItem(r, c, new QTableWidgetItem);
}
