#pragma once
// "3G Measurement Parameters" (dialog 285, page kind 15): the measurement
// reporting criteria of events 1 to 6 from MeasModel, in the FDD or
// TD-SCDMA layout chosen once at creation from the target feature
// LUMBRIX_DB_FOR_TDD. The page keeps its scroll position (0x485 / 0x486).
#include <array>
#include <map>

#include "EmPage.h"
#include "MeasModel.h"

class QLabel;
class QTableWidget;

class CMeasPage : public EmPage {
public:
    // tdd: null takes the target feature.
    explicit CMeasPage(int pageKind = 15, QWidget* parent = nullptr, const bool* tdd = nullptr);
    void Refresh() override;

    const MeasModel& Model() const { return model_; }
    QTableWidget* List(MeasModel::List list) const { return lists_[list]; }
    QLabel* Text(int id) const;

private:
    MeasModel model_;
    std::array<QTableWidget*, MeasModel::kListCount> lists_{};
    std::map<int, QLabel*> texts_;
};
