#pragma once
// What the GPRS TBF pages share: the eight timeslot radios under "Timeslot
// allocation", and the DSP_Edit boxes of a form taking a model's values.
#include <QGroupBox>
#include <array>
#include <cstdint>

#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmPage.h"

class EmForm;
class EmFormValues;
class QLineEdit;
class QRadioButton;
class QWidget;

// Radio buttons "0" to "7" (object names "radio<id>"); they show the
// allocation and take no clicks.
QGroupBox* EmTimeslotGroup(const std::array<int, 8>& ids, std::array<QRadioButton*, 8>& radios);
// Radio i checked when state i is 0.
void ApplyEmTimeslots(const std::array<QRadioButton*, 8>& radios, const std::array<int32_t, 8>& states);
// Each box of the values whose DSP_Edit the form has: enabled state, then
// the text (change marking as the edit is set up).
void ApplyEmDspBoxes(const EmForm& form, const EmFormValues& values);
// A DSP_Edit without change marking, the edit boxes of these pages.
QLineEdit* MakeEmPageDspEdit(QWidget* parent);

// A page of DSP_Edit boxes from a layout and the timeslot radios of both
// directions under two of its groups, refreshed from a view model with
// Refresh(decoder), Values(), UlTimeslots() and DlTimeslots().
template <class ViewModel> class EmTimeslotFormPage : public EmPage {
public:
    void Refresh() override {
        const EMInfoDecoder* decoder = CurrentDecoder();
        if (!decoder)
            return;
        model_.Refresh(*decoder);
        ApplyEmDspBoxes(form_, model_.Values());
        ApplyEmTimeslots(ulRadios_, model_.UlTimeslots());
        ApplyEmTimeslots(dlRadios_, model_.DlTimeslots());
    }
    const ViewModel& Model() const { return model_; }
    const EmForm& Form() const { return form_; }
    QRadioButton* UlTimeslot(int i) const { return ulRadios_[static_cast<size_t>(i)]; }
    QRadioButton* DlTimeslot(int i) const { return dlRadios_[static_cast<size_t>(i)]; }

protected:
    // ulGroup and dlGroup: the groups that take the radios.
    EmTimeslotFormPage(int pageKind, const EmPageOptions& options, const std::vector<EmGroupLayout>& layout,
                       const char* ulGroup, const char* dlGroup, QWidget* parent)
        : EmPage(pageKind, options, parent), form_(Content(), layout, MakeEmPageDspEdit) {
        form_.AddToGroup(QString::fromLatin1(ulGroup), EmTimeslotGroup(ViewModel::kUlTimeslotIds, ulRadios_));
        form_.AddToGroup(QString::fromLatin1(dlGroup), EmTimeslotGroup(ViewModel::kDlTimeslotIds, dlRadios_));
    }

private:
    ViewModel model_;
    EmForm form_;
    std::array<QRadioButton*, 8> ulRadios_{};
    std::array<QRadioButton*, 8> dlRadios_{};
};
