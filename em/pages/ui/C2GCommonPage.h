#pragma once
// "2G Reselect" (dialog 287, the third tab of the "3G/IRAT Status" window):
// the GSM stack's reselection to UMTS from ReselectModel, in the FDD or
// TD-SCDMA layout chosen once at creation from the target feature
// LUMBRIX_DB_FOR_TDD.
#include <array>

#include "EmPage.h"
#include "ReselectModel.h"

class QCheckBox;
class QLabel;
class QTableWidget;

class C2GCommonPage : public EmPage {
public:
    // tdd: null takes the target feature.
    explicit C2GCommonPage(int pageKind = 12, QWidget* parent = nullptr, const bool* tdd = nullptr);
    void Refresh() override;

    const ReselectModel& Model() const { return model_; }
    QLabel* ProgressText() const { return progress_; }
    QLabel* SourceText() const { return source_; }
    QCheckBox* AutoSwitch() const { return autoSwitch_; }
    QTableWidget* ParameterList() const { return parameters_; }
    QTableWidget* CandidateList() const { return candidates_; }
    QTableWidget* GsmCellList() const { return gsmCells_; }
    QTableWidget* NeighbourList() const { return neighbours_; }
    const std::array<QTableWidget*, 3>& Legends() const { return legends_; }
    int ColumnUnit() const { return columnUnit_; }

private:
    ReselectModel model_;
    QLabel* progress_;
    QLabel* source_;
    QCheckBox* autoSwitch_;
    QTableWidget* parameters_;
    QTableWidget* candidates_;
    QTableWidget* gsmCells_;
    QTableWidget* neighbours_;
    std::array<QTableWidget*, 3> legends_{};
    int columnUnit_ = 0;
};
