/*
 * Builds a text search dialog from the base class's grid, range fields and buttons, adding an
 * index range for find all. The base supplies the rest of the behaviour.
 */
#include "CFindBMDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

CFindBMDlg::CFindBMDlg(QWidget* parent) : CTextFindDlg(parent) {
    QGridLayout* grid = MakeTextGrid(IDC_CASE);
    const IndexRangeEdits range = MakeIndexRangeEdits();
    auto* rangeBox = new QGroupBox(QStringLiteral("Range (Find all)"), this);
    auto* rangeLayout = new QHBoxLayout(rangeBox);
    rangeLayout->addWidget(new QLabel(QStringLiteral("Index: "), rangeBox));
    rangeLayout->addWidget(range.from);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox));
    rangeLayout->addWidget(range.to);
    grid->addWidget(rangeBox, 2, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Note:  Press \"Esc\" to abort find process."), this), 3, 0, 1,
                    4);
    ArrangeWithButtons(grid, "Find &next", "&Find all", "&Cancel");
}

void CFindBMDlg::Finish(int result) {
    // The fields are read and the text remembered before done() ends the dialog, so the caller's
    // getters see what was entered.
    TakeData();
    RememberText();
    done(result);
}
