/*
 * Lets the user choose the range and kind of the statistics, with the public members serving as
 * both input and result. Each constructor stores its arguments, then Build creates the widgets and
 * OnInitDialog sets them from the members. accept writes the widgets back into the members, so
 * after a cancel they still hold the values passed in.
 */
#include "CMcuTableDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "McuMarkerCombos.h"

CMcuTableDlg::CMcuTableDlg(const McuMarkerList* markerList, int includeIdleValue, int start, int end, int kind,
                           int ratio, int deduct, bool available, QWidget* parent)
    : QDialog(parent), markers(markerList), includeIdle(includeIdleValue), startMarker(start), endMarker(end),
      statisticsKind(kind), ratioMode(ratio), deductOverhead(deduct), overheadAvailable(available),
      hideFunctionOptions(false) {
    Build();
    OnInitDialog();
}

// Ratio mode 0 still ticks the first ratio button although it is hidden, so accept reads back 0
// and not -1.
CMcuTableDlg::CMcuTableDlg(const McuMarkerList* markerList, int includeIdleValue, int start, int end, int kind,
                           QWidget* parent)
    : QDialog(parent), markers(markerList), includeIdle(includeIdleValue), startMarker(start), endMarker(end),
      statisticsKind(kind), ratioMode(0), deductOverhead(0), overheadAvailable(false), hideFunctionOptions(true) {
    Build();
    OnInitDialog();
}

void CMcuTableDlg::Build() {
    setObjectName("CMcuTableDlg");
    setWindowTitle("Set Duration");
    startCombo_ = new QComboBox(this);
    startCombo_->setObjectName("StartCombo");
    endCombo_ = new QComboBox(this);
    endCombo_->setObjectName("EndCombo");
    idleCheck_ = new QCheckBox("Include 'IDLE' ", this);
    idleCheck_->setObjectName("IncludeIdle");
    taskRadio_ = new QRadioButton("Task", this);
    functionRadio_ = new QRadioButton("Function", this);
    // The layout puts all five radio buttons into the same group box, where Qt would let just one
    // of them be checked. The two button groups keep the choice of kind and the choice of ratio
    // independent.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(taskRadio_, 0);
    kinds->addButton(functionRadio_, 1);
    overheadCheck_ = new QCheckBox("Deduct overhead", this);
    overheadCheck_->setObjectName("DeductOverhead");
    auto* group = new QGroupBox(this);
    auto* ratios = new QButtonGroup(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(taskRadio_);
    groupLayout->addWidget(functionRadio_);
    groupLayout->addWidget(overheadCheck_);
    const char* texts[3] = {kRatio0Text, kRatio1Text, kRatio2Text};
    for (int i = 0; i < 3; ++i) {
        ratioRadios_[i] = new QRadioButton(texts[i], group);
        ratioRadios_[i]->setObjectName(QString("Ratio%1").arg(i));
        ratios->addButton(ratioRadios_[i], i);
        groupLayout->addWidget(ratioRadios_[i]);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Start time:", this), 0, 0);
    grid->addWidget(startCombo_, 0, 1);
    grid->addWidget(new QLabel("End time:", this), 1, 0);
    grid->addWidget(endCombo_, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(idleCheck_);
    layout->addWidget(group);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMcuTableDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMcuTableDlg::reject);
    // clicked is emitted for the user's clicks and not for setChecked, so OnInitDialog has to call
    // ShowKindOptions itself for the starting state.
    connect(taskRadio_, &QRadioButton::clicked, this, [this] { ShowKindOptions(false); });
    connect(functionRadio_, &QRadioButton::clicked, this, [this] { ShowKindOptions(true); });
}

void CMcuTableDlg::OnInitDialog() {
    FillMarkerCombo(startCombo_, "Start", markers, startMarker);
    FillMarkerCombo(endCombo_, "End", markers, endMarker);
    idleCheck_->setChecked(includeIdle != 0);
    overheadCheck_->setChecked(deductOverhead != 0);
    // A kind other than 0 or 1 checks neither button; if the user picks none, accept returns -1.
    taskRadio_->setChecked(statisticsKind == 0);
    functionRadio_->setChecked(statisticsKind == 1);
    // The range check protects the array index. A ratio mode of -1, which accept itself can
    // produce, leaves all three buttons unchecked.
    if (ratioMode >= 0 && ratioMode < 3)
        ratioRadios_[ratioMode]->setChecked(true);
    if (hideFunctionOptions) {
        // ShowKindOptions never touches this box, so hiding it once is enough. The ratio buttons
        // are shown and hidden there, which is why that method tests hideFunctionOptions again.
        overheadCheck_->hide();
        for (QRadioButton* radio : ratioRadios_)
            radio->hide();
    }
    // Disabling the box does not clear it: a tick set from deductOverhead stays and is returned by
    // accept.
    if (!overheadAvailable)
        overheadCheck_->setEnabled(false);
    if (statisticsKind == 1)
        ShowKindOptions(true);
    else if (statisticsKind == 0)
        ShowKindOptions(false);
}

// Changes visibility only. A hidden box or button keeps its state, so switching from task to
// function and back loses no choice, and accept reads the hidden ones as well.
void CMcuTableDlg::ShowKindOptions(bool function) {
    idleCheck_->setHidden(function);
    for (QRadioButton* radio : ratioRadios_)
        radio->setHidden(!function || hideFunctionOptions);
}

void CMcuTableDlg::accept() {
    includeIdle = idleCheck_->isChecked() ? 1 : 0;
    deductOverhead = overheadCheck_->isChecked() ? 1 : 0;
    statisticsKind = functionRadio_->isChecked() ? 1 : taskRadio_->isChecked() ? 0 : -1;
    // Stays -1 when no ratio button is checked.
    ratioMode = -1;
    for (int i = 0; i < 3; ++i)
        if (ratioRadios_[i]->isChecked())
            ratioMode = i;
    startMarker = ChosenMarker(startCombo_);
    endMarker = ChosenMarker(endCombo_);
    QDialog::accept();
}
