#pragma once
// What the GPRS TBF pages share: the eight timeslot radios under "Timeslot
// allocation", and the DSP_Edit boxes of a form taking a model's values.
#include <QGroupBox>
#include <array>
#include <cstdint>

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
