#pragma once
// "(E) GPRS TBF status" (dialog 245, page kind 7): the TBF record, the block
// information and the GPRS general values, from BlkModel, in DSP_Edit boxes
// (change marking off) and the timeslot radio buttons of both directions.
#include <array>

#include "BlkModel.h"
#include "EmForm.h"
#include "EmPage.h"

class QRadioButton;

class CBlkPage : public EmPage {
public:
    explicit CBlkPage(int pageKind = 7, QWidget* parent = nullptr);
    void Refresh() override;

    const BlkModel& Model() const { return model_; }
    const EmForm& Form() const { return form_; }
    QRadioButton* UlTimeslot(int i) const { return ulRadios_[static_cast<size_t>(i)]; }
    QRadioButton* DlTimeslot(int i) const { return dlRadios_[static_cast<size_t>(i)]; }

private:
    BlkModel model_;
    EmForm form_;
    std::array<QRadioButton*, 8> ulRadios_{};
    std::array<QRadioButton*, 8> dlRadios_{};
};
