/*
 * Shows the model's grid in a single table. The constructor makes the table, and Refresh updates
 * the model from the current decoder before it copies the grid again.
 */
#include "CNeighborCellPage.h"

#include <QTableWidget>

#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "EmForm.h"

namespace {
EmPageOptions NeighborOptions() {
    EmPageOptions o;
    o.templateWidth = 558;
    o.templateHeight = 328;
    return o;
}
} // namespace

CNeighborCellPage::CNeighborCellPage(int pageKind, QWidget* parent) : EmPage(pageKind, NeighborOptions(), parent) {
    setObjectName(QStringLiteral("CNeighborCellPage"));
    grid_ = MakeEmGrid(kGridId, NeighborCellModel::kRows, NeighborCellModel::kColumns, 1, 1, Content());
    grid_->setGeometry(MapDialogRect(QRect(6, 10, 346, 307)));
    // Gives the table the model's initial contents, since Refresh leaves it untouched while there
    // is no decoder.
    ApplyEmGrid(grid_, model_.Grid());
    FinishSetUp();
}

void CNeighborCellPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    ApplyEmGrid(grid_, model_.Grid());
}
