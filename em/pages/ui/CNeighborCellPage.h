#pragma once
// "Neighbor Cell + Serving Cell" (dialog 173, page kind 2): one grid of the
// serving cell and up to 32 neighbours, from NeighborCellModel.
#include "EmPage.h"
#include "NeighborCellModel.h"

class QTableWidget;

class CNeighborCellPage : public EmPage {
public:
    static constexpr int kGridId = 1084;
    explicit CNeighborCellPage(int pageKind = 2, QWidget* parent = nullptr);
    void Refresh() override;

    const NeighborCellModel& Model() const { return model_; }
    QTableWidget* Grid() const { return grid_; }

private:
    NeighborCellModel model_;
    QTableWidget* grid_;
};
