/*
 * Builds the page for reselection from GSM to UMTS and keeps it up to date. The constructor
 * creates the widgets once, with titles and row counts taken from the model, whose FDD or TD-SCDMA
 * layout must therefore be settled first. From then on Refresh passes the current decoder to the
 * model and copies the model's results into the widgets.
 */
#include "C2GCommonPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmReportList.h"
#include "IratPageWidgets.h"

namespace {
EmPageOptions ReselectOptions() {
    EmPageOptions o;
    o.templateWidth = 634;
    o.templateHeight = 554;
    o.needsReady = true;
    o.answersScrollMessages = false;
    return o;
}
} // namespace

C2GCommonPage::C2GCommonPage(int pageKind, QWidget* parent, const bool* tdd)
    : EmPage(pageKind, ReselectOptions(), parent), model_(IratTargetIsTdd(tdd)) {
    setObjectName(QStringLiteral("C2GCommonPage"));
    QWidget* content = Content();
    MakeEmStatic(content, "Inter-reselection progress :", {9, 11, 91, 8});
    progress_ = MakeEmStatic(content, "Progress", {101, 11, 319, 8}, 1653);
    autoSwitch_ = MakeIratAutoSwitch(this, {433, 11, 55, 10});
    source_ = MakeEmStatic(content, "Static", {11, 29, 51, 8}, 1654);
    MakeEmStatic(content, "Inter-rat parameters", {219, 29, 65, 8});
    // The same columnUnit_ goes to ApplyIratParameterRow in Refresh, so both calls must use this
    // one member.
    parameters_ = MakeIratParameterList(model_.Parameters(), {7, 43, 620, 40}, content, columnUnit_);
    MakeEmStatic(content, "UMTS reselection candidates", {130, 91, 94, 8});
    const bool td = model_.Tdd();
    candidates_ = MakeEmReportList(1656, ReselectModel::CandidateTitles(td), model_.Candidates().Rows(),
                                   {7, 106, 443, 88}, content);
    // The column count depends on the layout, so it is read from the list. Five pixels stay free:
    // 665 pixels and 6 columns give 110 each.
    SetEmListColumnWidths(candidates_, (candidates_->width() - 5) / candidates_->columnCount());
    MakeEmStatic(content, "Serving cell and top 6 of GSM neighbour cells", {463, 91, 164, 8});
    gsmCells_ = MakeEmReportList(1421, {"", "Arfcn", "RLA_C"}, kIratGsmCellRows, {463, 106, 164, 88}, content);
    SetEmListColumnWidths(gsmCells_, (gsmCells_->width() - 5) / 3);
    MakeEmStatic(content, "Top 18 UMTS neighbour cells", {277, 202, 94, 8});
    neighbours_ = MakeEmReportList(1657, ReselectModel::NeighbourTitles(td), model_.Neighbours().Rows(),
                                   {7, 215, 620, 202}, content);
    SetEmListColumnWidths(neighbours_, (neighbours_->width() - 5) / neighbours_->columnCount());
    legends_ = MakeIratLegends(content, {QRect{7, 428, 620, 30}, QRect{7, 468, 620, 30}, QRect{7, 510, 283, 30}}, 140);
    ApplyEmGrid(gsmCells_, model_.GsmCells());
    FinishSetUp();
}

// Without a decoder the page keeps its last values instead of going blank. The model must be
// refreshed before the grids are applied, as they read its results.
void C2GCommonPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    ApplyIratParameterRow(progress_, source_, parameters_, model_.Parameters(), columnUnit_);
    ApplyEmGrid(candidates_, model_.Candidates());
    ApplyEmGrid(neighbours_, model_.Neighbours());
    ApplyEmGrid(gsmCells_, model_.GsmCells());
    autoSwitch_->setChecked(model_.AutoSwitch());
}
