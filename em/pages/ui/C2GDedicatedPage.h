#pragma once
// "2G Dedicated" (dialog 288, the fourth tab of the "3G/IRAT Status"
// window): the inter-RAT handover state of a GSM dedicated channel from
// GsmDedicatedModel. One layout.
#include <array>

#include "EmPage.h"
#include "GsmDedicatedModel.h"

class QCheckBox;
class QLabel;
class QTableWidget;

class C2GDedicatedPage : public EmPage {
public:
    explicit C2GDedicatedPage(int pageKind = 12, QWidget* parent = nullptr);
    void Refresh() override;

    const GsmDedicatedModel& Model() const { return model_; }
    QLabel* ProgressText() const { return progress_; }
    QLabel* SourceText() const { return source_; }
    QCheckBox* AutoSwitch() const { return autoSwitch_; }
    QTableWidget* ParameterList() const { return parameters_; }
    QTableWidget* GsmCellList() const { return gsmCells_; }
    QTableWidget* NeighbourList() const { return neighbours_; }
    const std::array<QTableWidget*, 3>& Legends() const { return legends_; }
    int ColumnUnit() const { return columnUnit_; }

private:
    GsmDedicatedModel model_;
    QLabel* progress_;
    QLabel* source_;
    QCheckBox* autoSwitch_;
    QTableWidget* parameters_;
    QTableWidget* gsmCells_;
    QTableWidget* neighbours_;
    std::array<QTableWidget*, 3> legends_{};
    int columnUnit_ = 0;
};
