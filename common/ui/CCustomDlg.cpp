/*
 * Shows a checkbox for each column name and turns the ticks into column widths on OK. The width
 * vector belongs to the caller and is changed in place through widths_, so it must outlive the
 * dialog's use; cancelling leaves it alone.
 */
#include "CCustomDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ViewOptionRules.h"

CCustomDlg::CCustomDlg(std::vector<std::string> names, QWidget* parent)
    : CommonDialog(parent), names_(std::move(names)) {
    setWindowTitle(QStringLiteral("Customize ..."));
    auto* box = new QGroupBox(QStringLiteral("Display columns"), this);
    auto* boxLayout = new QVBoxLayout(box);
    list_ = MakeControl<QListWidget>(IDC_COLUMNS);
    boxLayout->addWidget(list_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(box, 0, 0, 3, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
}

void CCustomDlg::OnInitDialog() {
    list_->clear();
    for (size_t i = 0; i < names_.size(); ++i) {
        // Passing list_ as parent appends the item and gives the list ownership, so row i stays
        // names_[i].
        auto* item = new QListWidgetItem(QString::fromStdString(names_[i]), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A column without a width entry counts as hidden: three names with widths {80, 0} give
        // one ticked row and two clear ones.
        const bool visible = widths_ && i < widths_->size() && (*widths_)[i] != 0;
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    }
}

void CCustomDlg::accept() {
    if (widths_ && !widths_->empty()) {
        std::vector<bool> checked;
        for (int row = 0; row < list_->count(); ++row)
            checked.push_back(list_->item(row)->checkState() == Qt::Checked);
        ApplyColumnChecks(checked, *widths_);
    }
    QDialog::accept();
}
