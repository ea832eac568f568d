#pragma once
// "Serving Cell" (dialog 171, page kind 1): the GSM serving cell's boxes, the
// carrier grid and the neighbour list, from ServingCellModel. The edit boxes
// are plain (not read-only), as the template has them.
#include "EmForm.h"
#include "EmPage.h"
#include "ServingCellModel.h"

class QTableWidget;

class CServingCellPage : public EmPage {
public:
    explicit CServingCellPage(int pageKind = 1, QWidget* parent = nullptr);
    void Refresh() override;

    const ServingCellModel& Model() const { return model_; }
    const EmForm& Form() const { return form_; }
    QTableWidget* CarrierGrid() const { return carrierGrid_; }
    QTableWidget* NeighbourList() const { return neighbourList_; }

private:
    ServingCellModel model_;
    EmForm form_;
    QTableWidget* carrierGrid_;
    QTableWidget* neighbourList_;
};
