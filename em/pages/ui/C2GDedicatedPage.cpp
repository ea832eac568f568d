/*
 * Shows the inter-RAT state of a GSM dedicated channel in one fixed layout. The constructor places
 * the labels, lists and legends, and Refresh lets the model read the current decoder and then
 * copies its results to the widgets. The model is the only source of the values shown.
 */
#include "C2GDedicatedPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmReportList.h"
#include "IratPageWidgets.h"

namespace {
EmPageOptions GsmDedicatedOptions() {
    EmPageOptions o;
    o.templateWidth = 498;
    o.templateHeight = 330;
    o.needsReady = true;
    o.answersScrollMessages = false;
    return o;
}
} // namespace

C2GDedicatedPage::C2GDedicatedPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, GsmDedicatedOptions(), parent) {
    setObjectName(QStringLiteral("C2GDedicatedPage"));
    QWidget* content = Content();
    MakeEmStatic(content, "Inter-reselection progress :", {9, 11, 91, 8});
    progress_ = MakeEmStatic(content, "Progress", {101, 11, 332, 8}, 1653);
    autoSwitch_ = MakeIratAutoSwitch(this, {433, 11, 55, 10});
    source_ = MakeEmStatic(content, "Static", {11, 29, 51, 8}, 1654);
    MakeEmStatic(content, "Inter-rat parameters", {219, 29, 65, 8});
    parameters_ = MakeIratParameterList(model_.Parameters(), {7, 43, 484, 40}, content, columnUnit_);
    MakeEmStatic(content, "Serving cell and top 6 of GSM neighbour cells", {15, 90, 164, 8});
    gsmCells_ = MakeEmReportList(1421, {"", "Arfcn", "RLA_C"}, kIratGsmCellRows, {7, 105, 164, 97}, content);
    // Divided by 3 for the three titles above; a further column would need a new divisor.
    SetEmListColumnWidths(gsmCells_, (gsmCells_->width() - 5) / 3);
    MakeEmStatic(content, "Top 6 UMTS neighbour cells", {288, 89, 90, 8});
    neighbours_ = MakeEmReportList(1657, GsmDedicatedModel::NeighbourTitles(), GsmDedicatedModel::kUmtsRows,
                                   {183, 104, 308, 97}, content);
    SetEmListColumnWidths(neighbours_, (neighbours_->width() - 5) / neighbours_->columnCount());
    legends_ = MakeIratLegends(content, {QRect{7, 213, 485, 30}, QRect{7, 253, 485, 30}, QRect{7, 293, 283, 30}}, 130);
    // The GSM grid gets the model's initial content here, since Refresh may find no decoder at
    // first.
    ApplyEmGrid(gsmCells_, model_.GsmCells());
    FinishSetUp();
}

// With no decoder the last values stay on show. Otherwise the model comes first, because the calls
// after it only copy what it holds.
void C2GDedicatedPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    ApplyIratParameterRow(progress_, source_, parameters_, model_.Parameters(), columnUnit_);
    ApplyEmGrid(gsmCells_, model_.GsmCells());
    ApplyEmGrid(neighbours_, model_.Neighbours());
    // setChecked signals a toggle only when the state really changes, so repeated refreshes with
    // the same value stay silent.
    autoSwitch_->setChecked(model_.AutoSwitch());
}
