/*
 * Puts a yes-or-no question to the user and stores nothing, so the answer reaches the caller only
 * as the dialog result.
 */
#include "CDlgAddSlavePrefix.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDlgAddSlavePrefix::CDlgAddSlavePrefix(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Add Slave Prefix"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(
        new QLabel(QStringLiteral("Do you want to add [SIM2] before traces from slave modules?"), this), 0, 0,
        1, 2);
    grid->addWidget(MakeButton(1, "&Yes"), 1, 0);
    grid->addWidget(MakeButton(2, "&No"), 1, 1);
}
