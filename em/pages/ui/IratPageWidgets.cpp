/*
 * Builds and refreshes the widgets of the inter-RAT pages, placing them by rectangles in dialog
 * units. MakeIratParameterList works out the column unit, which the page keeps and hands back to
 * ApplyIratParameterRow at each refresh. The legend lists are filled once when made.
 */
#include "IratPageWidgets.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "DialogUnits.h"
#include "EmFormValues.h"
#include "EmForm.h"
#include "EmPage.h"
#include "EmReportList.h"
#include "EmUmtsControls.h"
#include "TargetCapability.h"

bool IratTargetIsTdd(const bool* tdd) {
    return tdd ? *tdd : TargetCapability::Global().IsSupported(TargetCapability::kDbForTdd);
}

QLabel* MakeEmStatic(QWidget* parent, const char* text, const QRect& units, int id) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (id != 0)
        label->setObjectName(QStringLiteral("static%1").arg(id));
    label->setGeometry(MapDialogRect(units));
    return label;
}

QCheckBox* MakeIratAutoSwitch(EmPage* page, const QRect& units) {
    QCheckBox* box = MakeEmAutoSwitch(page, page->Content());
    box->setGeometry(MapDialogRect(units));
    return box;
}

QTableWidget* MakeIratParameterList(const IratParameterRow& row, const QRect& units, QWidget* parent, int& unit) {
    QTableWidget* list = MakeEmReportList(1655, row.Titles(), 1, units, parent);
    // A list 405 pixels wide with 10 columns gives a unit of 40. The max keeps a row without
    // titles from dividing by zero. A column may end up wider than unit, since the list widens it
    // to its title.
    unit = (list->width() - 5) / std::max(1, list->columnCount());
    SetEmListColumnWidths(list, unit);
    return list;
}

void ApplyIratParameterRow(QLabel* progress, QLabel* source, QTableWidget* list, const IratParameterRow& row,
                           int unit) {
    progress->setText(QString::fromStdString(row.Progress()));
    source->setText(QString::fromStdString(row.Source()));
    ApplyEmGrid(list, row.Row());
    for (size_t c = 0; c < row.Shown().size(); ++c) {
        const int column = static_cast<int>(c);
        // Width 0 hides the column, and the title rule leaves a width of 0 alone. A column shown
        // again gets unit and is then widened if its title needs more.
        const int width = row.Shown()[c] ? unit : 0;
        if (list->columnWidth(column) != width)
            list->setColumnWidth(column, width);
    }
}

std::array<QTableWidget*, 3> MakeIratLegends(QWidget* parent, const std::array<QRect, 3>& units, int qsearchReduce) {
    static const int ids[] = {1680, 1678, 1679};
    std::array<QTableWidget*, 3> lists{};
    for (size_t l = 0; l < 3; ++l) {
        const IratLegend& legend = IratLegends()[l];
        std::vector<std::string> codes;
        std::vector<const char*> titles = {""};
        // All code strings are made before any pointer to them is taken. Joining the two loops
        // would leave titles with dangling pointers once codes grows and moves its strings.
        for (size_t code = 0; code < legend.meanings.size(); ++code)
            codes.push_back(std::to_string(code));
        for (const std::string& code : codes)
            titles.push_back(code.c_str());
        QTableWidget* list = MakeEmReportList(ids[l], titles, 1, units[l], parent);
        const int n = static_cast<int>(legend.meanings.size());
        // For the first legend with 16 meanings, a width of 540 and a qsearchReduce of 140, each
        // code column gets 400 / 16 = 25 pixels, and columns 8 and 16 get 40. The division assumes
        // a legend with at least one meaning.
        const int code = (list->width() - (l == 0 ? qsearchReduce : 100)) / n;
        list->setColumnWidth(0, 100);
        for (int c = 1; c <= n; ++c)
            list->setColumnWidth(c, code + (l == 0 && (c == 8 || c == 16) ? 15 : 0));
        list->item(0, 0)->setText(QString::fromUtf8(legend.name));
        // Column 0 holds the legend's name, so the meaning of code 0 stands in column 1 and each
        // index is shifted by one.
        for (int c = 1; c <= n; ++c)
            list->item(0, c)->setText(QString::fromUtf8(legend.meanings[static_cast<size_t>(c - 1)]));
        lists[l] = list;
    }
    return lists;
}
