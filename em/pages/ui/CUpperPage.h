#pragma once
// "GPRS NAS Layer" (dialog 184, page kind 9): GMM, LLC, TCM and SM values and
// the chosen PDP context's details and negotiated QoS, from UpperModel. The
// QoS form (readable or raw) is fixed when the sheet hands over the target
// database.
#include "EmForm.h"
#include "EmPage.h"
#include "UpperModel.h"

class QComboBox;

class CUpperPage : public EmPage {
public:
    // clock: the local time for the RAU timer's start (null: the system's).
    explicit CUpperPage(int pageKind = 9, QWidget* parent = nullptr, EmClock clock = nullptr);
    void SetDatabase(const TargetTypeDB* database) override;
    void Refresh() override;

    const UpperModel& Model() const { return model_; }
    const EmForm& Form() const { return form_; }
    QComboBox* NsapiCombo() const { return combo_; }

private:
    EmClock clock_;
    UpperModel model_;
    EmForm form_;
    QComboBox* combo_;
};
