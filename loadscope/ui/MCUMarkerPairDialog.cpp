/*
 * Lets the user pick a time range by markers and decide on idle time. The constructor fills both
 * combos and preselects the previous choice. On OK the widgets are read into public members, which
 * the caller takes after the dialog has run.
 */
#include "MCUMarkerPairDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "McuMarkerCombos.h"

MCUMarkerPairDialog::MCUMarkerPairDialog(const McuMarkerList* markers, int includeIdleValue, int initialStart,
                                         int initialEnd, QWidget* parent)
    : QDialog(parent), includeIdle(includeIdleValue), startCombo_(new QComboBox(this)),
      endCombo_(new QComboBox(this)), idleCheck_(new QCheckBox("Include 'IDLE' ?", this)) {
    setObjectName("MCUMarkerPairDialog");
    setWindowTitle("Specify Time Range");
    startCombo_->setObjectName("StartCombo");
    endCombo_->setObjectName("EndCombo");
    idleCheck_->setObjectName("IncludeIdle");
    auto* form = new QFormLayout;
    form->addRow("Start", startCombo_);
    form->addRow("End", endCombo_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(idleCheck_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &MCUMarkerPairDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MCUMarkerPairDialog::reject);
    // An initial number that matches no marker, -1 included, selects the first entry.
    FillMarkerCombo(startCombo_, "Start", markers, initialStart);
    FillMarkerCombo(endCombo_, "End", markers, initialEnd);
    idleCheck_->setChecked(includeIdle != 0);
}

void MCUMarkerPairDialog::accept() {
    // The results are stored before the base class ends the dialog. Cancel skips this, so
    // chosenStart and chosenEnd stay -1 and includeIdle keeps the value passed in.
    includeIdle = idleCheck_->isChecked() ? 1 : 0;
    chosenStart = ChosenMarker(startCombo_);
    chosenEnd = ChosenMarker(endCombo_);
    QDialog::accept();
}
