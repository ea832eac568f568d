/*
 * Adds the radio access, grouping and SIM choices to the base text find dialog and places the
 * range controls the base creates. SetSimContext lends the dialog two integers of the caller;
 * LoadOptions turns them into choices and Finish writes the choices back. PutData and TakeData
 * move the choices between the fields and the buttons, each calling the base version first.
 */
#include "CFindDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

CFindDlg::CFindDlg(QWidget* parent) : CTextFindDlg(parent) {
    QGridLayout* grid = MakeTextGrid(IDC_CASE);

    // The ids 0 and 1 are the very values of ratChoice_ and groupingChoice_, and PutData finds the
    // buttons by them. Two groups are needed because radio buttons under one parent would
    // otherwise exclude each other across both pairs.
    rat_ = new QButtonGroup(this);
    auto* g2 = MakeControl<QRadioButton>(IDC_2G, QStringLiteral("2G"));
    auto* g3 = MakeControl<QRadioButton>(IDC_3G, QStringLiteral("3G"));
    rat_->addButton(g2, 0);
    rat_->addButton(g3, 1);
    grouping_ = new QButtonGroup(this);
    auto* nearest = MakeControl<QRadioButton>(IDC_NEAREST, QStringLiteral("Nearest"));
    auto* other = MakeControl<QRadioButton>(IDC_GROUP_OTHER, QString());
    grouping_->addButton(nearest, 0);
    grouping_->addButton(other, 1);
    sim_ = MakeControl<QComboBox>(IDC_SIM);

    const RangeControls range = MakeRangeControls();
    auto* rangeBox = new QGroupBox(QStringLiteral("Range (Find all)"), this);
    auto* rangeLayout = new QHBoxLayout(rangeBox);
    rangeLayout->addWidget(range.byIndex);
    rangeLayout->addWidget(range.from);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox));
    rangeLayout->addWidget(range.to);
    auto* timeBox = new QGroupBox(QStringLiteral("Time (Find all)"), this);
    auto* timeLayout = new QHBoxLayout(timeBox);
    timeLayout->addWidget(range.byTime);
    timeLayout->addWidget(new QLabel(QStringLiteral("-"), timeBox));
    timeLayout->addWidget(range.before);
    timeLayout->addWidget(new QLabel(QStringLiteral("~  +"), timeBox));
    timeLayout->addWidget(range.after);
    timeLayout->addWidget(new QLabel(QStringLiteral("ms"), timeBox));

    grid->addWidget(g2, 2, 0);
    grid->addWidget(g3, 2, 1);
    grid->addWidget(nearest, 2, 2);
    grid->addWidget(other, 2, 3);
    grid->addWidget(sim_, 3, 0, 1, 2);
    grid->addWidget(rangeBox, 4, 0, 1, 4);
    grid->addWidget(timeBox, 5, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Note:  Press \"Esc\" to abort find process."), this), 6, 0, 1,
                    4);
    ArrangeWithButtons(grid, "Find &next", "&Find all", "&Cancel");
}

// The pointers are kept, so both integers must stay valid until the dialog has finished; either
// may be null. A count below 1 becomes 1, so the SIM list has an entry.
void CFindDlg::SetSimContext(int32_t* optionStore, int32_t* chosenSim, int simCount) {
    optionStore_ = optionStore;
    chosenSim_ = chosenSim;
    simCount_ = simCount < 1 ? 1 : simCount;
}

void CFindDlg::LoadOptions() {
    if (optionStore_) {
        // A set bit means choice 0. A store of 2 gives ratChoice_ 1 ("3G") and groupingChoice_ 0
        // ("Nearest"). Without a store the earlier choices stay.
        ratChoice_ = (*optionStore_ & 1) ? 0 : 1;
        groupingChoice_ = (*optionStore_ & 2) ? 0 : 1;
    }
    sim_->clear();
    for (int i = 1; i <= simCount_; ++i)
        sim_->addItem(QStringLiteral("SIM %1").arg(i));
    const int chosen = chosenSim_ ? *chosenSim_ : 0;
    // A stored SIM outside the list falls back to the first: index 2 with two SIMs selects 0.
    sim_->setCurrentIndex(chosen >= 0 && chosen < simCount_ ? chosen : 0);
}

void CFindDlg::PutData() {
    CTextFindDlg::PutData();
    rat_->button(ratChoice_)->setChecked(true);
    grouping_->button(groupingChoice_)->setChecked(true);
}

void CFindDlg::TakeData() {
    CTextFindDlg::TakeData();
    ratChoice_ = rat_->checkedId() == 0 ? 0 : 1;
    groupingChoice_ = grouping_->checkedId() == 0 ? 0 : 1;
}

void CFindDlg::Finish(int result) {
    // The controls must be read before the bits below are built from the choices.
    TakeData();
    RememberText();
    if (optionStore_) {
        // Only the two low bits are replaced. A store of 7 with "3G" and "Nearest" chosen becomes
        // 4, then 6.
        int32_t bits = *optionStore_ & ~int32_t{3};
        if (ratChoice_ == 0)
            bits |= 1;
        if (groupingChoice_ == 0)
            bits |= 2;
        *optionStore_ = bits;
    }
    if (chosenSim_)
        *chosenSim_ = sim_->currentIndex() < 0 ? 0 : sim_->currentIndex();
    done(result);
}
