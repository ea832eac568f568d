/*
 * Shows a TBF model on a page: timeslot states become checked radios, and form values become the
 * text and enabled state of DSP_Edit boxes. Data flows only from the model to the widgets.
 */
#include "EmTimeslotRadios.h"

#include <QHBoxLayout>
#include <QRadioButton>

#include "DSP_Edit.h"
#include "EmForm.h"
#include "EmFormValues.h"

QGroupBox* EmTimeslotGroup(const std::array<int, 8>& ids, std::array<QRadioButton*, 8>& radios) {
    auto* box = new QGroupBox(QStringLiteral("Timeslot allocation"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 2, 4, 2);
    for (size_t i = 0; i < 8; ++i) {
        auto* radio = new QRadioButton(QString::number(i), box);
        radio->setObjectName(QStringLiteral("radio%1").arg(ids[i]));
        // Several timeslots can be allocated at once. Radios with the same parent exclude each
        // other by default, so checking one would clear the others.
        radio->setAutoExclusive(false);
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        radio->setFocusPolicy(Qt::NoFocus);
        radios[i] = radio;
        row->addWidget(radio);
    }
    return box;
}

void ApplyEmTimeslots(const std::array<QRadioButton*, 8>& radios, const std::array<int32_t, 8>& states) {
    for (size_t i = 0; i < 8; ++i)
        if (radios[i])
            radios[i]->setChecked(states[i] == 0);
}

void ApplyEmDspBoxes(const EmForm& form, const EmFormValues& values) {
    for (const auto& [id, box] : values.Boxes()) {
        // The cast gives null both for an id the form lacks and for an edit of another class; such
        // values are skipped.
        auto* edit = dynamic_cast<DSP_Edit*>(form.Edit(id));
        if (!edit)
            continue;
        if (edit->isEnabled() != box.enabled)
            edit->EnableEdit(box.enabled);
        edit->SetTextMarkChanged(box.text);
    }
}

QLineEdit* MakeEmPageDspEdit(QWidget* parent) {
    return new DSP_Edit(parent, false);
}
