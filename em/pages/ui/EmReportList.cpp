#include "EmReportList.h"

#include <QHeaderView>
#include <QTableWidget>

#include "DialogUnits.h"

QTableWidget* MakeEmReportList(int id, const std::vector<const char*>& titles, int rows, QWidget* parent) {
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
    SetEmListRowCount(list, rows);
    return list;
}

QTableWidget* MakeEmReportList(int id, const std::vector<const char*>& titles, int rows, const QRect& units,
                               QWidget* parent) {
    QTableWidget* list = MakeEmReportList(id, titles, rows, parent);
    list->setGeometry(MapDialogRect(units));
    return list;
}

void SetEmListColumnWidths(QTableWidget* list, int width) {
    for (int c = 0; c < list->columnCount(); ++c)
        list->setColumnWidth(c, width);
}

void SetEmListRowCount(QTableWidget* list, int count) {
    const int old = list->rowCount();
    list->setRowCount(count);
    for (int r = old; r < count; ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            list->setItem(r, c, new QTableWidgetItem);
}
