/*
 * Makes the list and the check box that the UMTS pages share. The list gets all its cells here, so
 * a refresh only has to change texts, while the check box reads the page's decoder anew at each
 * click and so follows a change of decoder.
 */
#include "EmUmtsControls.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>

#include "EMInfoDecoder.h"
#include "EmAutoSwitch.h"
#include "EmPage.h"
#include "EmReportList.h"

QTableWidget* MakeEmList(int id, const std::vector<EmListColumn>& columns, int rows, QWidget* parent) {
    auto* list = new QTableWidget(rows, static_cast<int>(columns.size()), parent);
    list->setObjectName(QStringLiteral("list%1").arg(id));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(16);
    list->horizontalHeader()->setMinimumSectionSize(4);
    QStringList titles;
    for (const EmListColumn& c : columns)
        titles << QString::fromUtf8(c.title);
    list->setHorizontalHeaderLabels(titles);
    KeepEmListTitlesWhole(list);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const int width = columns[static_cast<size_t>(c)].width;
        // Only the sign counts: the stretched columns split the width left by the fixed ones
        // evenly. Fixed widths are set after KeepEmListTitlesWhole, so one too narrow for its
        // title is widened at once.
        if (width < 0)
            list->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        else
            list->setColumnWidth(c, width);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            list->setItem(r, c, new QTableWidgetItem);
    // Leaves room for at most 8 rows of 16 pixels: 3 rows ask for 48 and 20 rows for 128, plus the
    // header and 4. Longer lists scroll.
    list->setMinimumHeight(list->horizontalHeader()->sizeHint().height() + 16 * std::min(rows, 8) + 4);
    return list;
}

QCheckBox* MakeEmAutoSwitch(EmPage* page, QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("Auto switch"), parent);
    box->setObjectName(QStringLiteral("check1658"));
    // clicked, unlike toggled, is not sent by setChecked, so the correction below cannot start
    // another toggle. Without a decoder the box goes back to unchecked.
    QObject::connect(box, &QCheckBox::clicked, page, [page, box] {
        EMInfoDecoder* decoder = page->CurrentDecoder();
        EmToggleAutoSwitch(decoder);
        box->setChecked(decoder && decoder->AutoPageSwitch());
    });
    return box;
}
