#pragma once
// "GPRS TBF Status" (dialog 183, page kind 6): the older TBF record as texts
// and timeslot radios (TbfModel); and "(E) GPRS real time graph" (dialog
// 244, page kind 8, CTbfPageNew): three bar charts with their boxes, the TBF
// mode and the block sequence numbers (TbfNewModel).
#include <array>
#include <memory>

#include "EmForm.h"
#include "EmPage.h"
#include "EmTimeslotRadios.h"
#include "TbfModel.h"

class CGraph;
class EmChartPane;

class CTbfPage : public EmTimeslotFormPage<TbfModel> {
public:
    explicit CTbfPage(int pageKind = 6, QWidget* parent = nullptr);
};

class CTbfPageNew : public EmPage {
public:
    explicit CTbfPageNew(int pageKind = 8, QWidget* parent = nullptr);
    ~CTbfPageNew() override;
    void Refresh() override;

    const TbfNewModel& Model() const { return model_; }
    const EmForm& Form() const { return form_; }
    CGraph* Chart(TbfNewModel::Chart which) const { return charts_[which].get(); }
    EmChartPane* Pane(TbfNewModel::Chart which) const { return panes_[which]; }

private:
    TbfNewModel model_;
    EmForm form_;
    std::array<std::unique_ptr<CGraph>, 3> charts_;
    std::array<EmChartPane*, 3> panes_{};
};
