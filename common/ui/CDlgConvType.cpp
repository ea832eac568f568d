/*
 * Offers three exclusive choices and maps them to the numbers 0 to 2 by their position in
 * buttons_. OnInitDialog ticks the button for type_, and accept reads the ticks back into it.
 */
#include "CDlgConvType.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CDlgConvType::CDlgConvType(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Conversion Type"));
    buttons_[0] = MakeControl<QRadioButton>(IDC_ALL, QStringLiteral("Convert all messages"));
    buttons_[1] = MakeControl<QRadioButton>(IDC_ONLY_PS, QStringLiteral("Only convert PS"));
    buttons_[2] = MakeControl<QRadioButton>(IDC_ONLY_L1, QStringLiteral("Only convert L1"));
    auto* group = new QButtonGroup(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(
        new QLabel(QStringLiteral("Note : The setting is only applied to Split L1/PS connection mode."),
                   this),
        0, 0);
    for (int i = 0; i < 3; ++i) {
        // The array position defines the stored value; the control ids run the other way, from
        // 1570 down to 1568, so they cannot stand in for it.
        group->addButton(buttons_[i], i);
        grid->addWidget(buttons_[i], i + 1, 0);
    }
    grid->addWidget(MakeButton(1, "&OK"), 0, 1);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 1);
}

void CDlgConvType::OnInitDialog() {
    auto* group = buttons_[0]->group();
    // An exclusive group refuses to untick its checked button, so exclusivity is lifted while all
    // three are cleared.
    group->setExclusive(false);
    for (QRadioButton* b : buttons_)
        b->setChecked(false);
    group->setExclusive(true);
    // A type outside 0 to 2, such as the initial -1, leaves no button ticked, and accept then
    // yields -1.
    if (type_ >= 0 && type_ < 3)
        buttons_[type_]->setChecked(true);
}

void CDlgConvType::accept() {
    type_ = -1;
    for (int i = 0; i < 3; ++i)
        if (buttons_[i]->isChecked())
            type_ = i;
    QDialog::accept();
}
