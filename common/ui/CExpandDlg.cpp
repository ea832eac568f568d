/*
 * Edits a depth value that belongs to the caller. The combo box starts at the item for the current
 * depth, and OK writes the chosen one back through the pointer, which must stay valid until then.
 */
#include "CExpandDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ViewOptionRules.h"

CExpandDlg::CExpandDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Customize Expand ..."));
    auto* box = new QGroupBox(QStringLiteral("Expand layers"), this);
    auto* boxLayout = new QVBoxLayout(box);
    combo_ = MakeControl<QComboBox>(IDC_DEPTH);
    for (const char* item : {"1", "2", "3", "4", "5", "All"})
        combo_->addItem(QString::fromLatin1(item));
    boxLayout->addWidget(combo_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(box, 0, 0, 2, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
}

void CExpandDlg::OnInitDialog() {
    if (depth_)
        combo_->setCurrentIndex(ExpandDepthToItem(*depth_));
}

void CExpandDlg::accept() {
    QDialog::accept();
    // Without a target the dialog still closes, but nothing is stored.
    if (!depth_)
        return;
    // A text that gives no depth leaves the caller's value as it was.
    if (const auto depth = ExpandTextToDepth(combo_->currentText().toStdString()))
        *depth_ = *depth;
}
