/*
 * Lays out six titled report lists and a few text lines, and fills them from one model. The
 * constructor settles the TDD choice in the model first, because the column titles and the
 * visibility of the texts depend on it. Refresh then has the model read the decoder and copies its
 * texts and grids into the widgets made here.
 */
#include "CMeasPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmReportList.h"
#include "IratPageWidgets.h"

namespace {
EmPageOptions MeasOptions() {
    EmPageOptions o;
    o.templateWidth = 498;
    o.templateHeight = 525;
    o.needsReady = true;
    return o;
}
} // namespace

CMeasPage::CMeasPage(int pageKind, QWidget* parent, const bool* tdd)
    : EmPage(pageKind, MeasOptions(), parent), model_(IratTargetIsTdd(tdd)) {
    setObjectName(QStringLiteral("CMeasPage"));
    QWidget* content = Content();
    const struct {
        const char* title;
        QRect box;
        QRect list;
    } groups[MeasModel::kListCount] = {
        {"Event 1 series", {7, 2, 484, 102}, {16, 24, 467, 73}},
        {"Event 2 series", {7, 107, 484, 102}, {16, 128, 467, 73}},
        {"Event 3 series", {7, 213, 484, 81}, {16, 234, 467, 52}},
        {"Event 4 series", {7, 297, 484, 74}, {16, 311, 467, 52}},
        {"Event 5 series", {7, 374, 484, 56}, {16, 387, 467, 35}},
        {"Event 6 series", {7, 434, 484, 81}, {16, 455, 467, 52}},
    };
    // One index picks the group, the list id, the row count and the model's list, so the entries
    // of groups must stay in the order of MeasModel::List.
    for (int l = 0; l < MeasModel::kListCount; ++l) {
        const size_t i = static_cast<size_t>(l);
        auto* box = new QGroupBox(QString::fromUtf8(groups[i].title), content);
        box->setGeometry(MapDialogRect(groups[i].box));
        const auto list = MeasModel::List(l);
        QTableWidget* table = MakeEmReportList(MeasModel::kListIds[i], MeasModel::Titles(list, model_.Tdd()),
                                               MeasModel::kListRows[i], groups[i].list, content);
        // Divides the width less 21 pixels evenly and drops the remainder: a table 725 pixels wide
        // with 7 columns gets 704 / 7 = 100 pixels for each.
        SetEmListColumnWidths(table, (table->width() - 21) / table->columnCount());
        lists_[i] = table;
    }
    const struct {
        int id;
        const char* text;
        QRect units;
    } statics[] = {
        {MeasModel::kFc1, "fc", {17, 13, 128, 8}},   {MeasModel::kQuantity1, "Static", {153, 13, 142, 8}},
        {MeasModel::kFc2, "fc", {17, 117, 127, 8}},  {MeasModel::kQuantity2, "Static", {153, 117, 113, 8}},
        {MeasModel::kFc3, "fc", {17, 223, 142, 8}},  {MeasModel::kFc6, "fc", {17, 444, 142, 8}},
    };
    for (const auto& s : statics) {
        QLabel* label = MakeEmStatic(content, s.text, s.units, s.id);
        // In the TDD layout the labels are hidden but still entered in texts_, so Text finds them
        // in both layouts.
        label->setVisible(!model_.Tdd());
        texts_[s.id] = label;
    }
    FinishSetUp();
}

// Uses find because operator[] would add a null entry for an unknown id; such an id gives null.
QLabel* CMeasPage::Text(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? nullptr : found->second;
}

// Without a decoder the page keeps what it last showed.
void CMeasPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    ApplyEmLabels(texts_, model_.Texts());
    for (int l = 0; l < MeasModel::kListCount; ++l)
        ApplyEmGrid(lists_[static_cast<size_t>(l)], model_.Grid(MeasModel::List(l)));
}
