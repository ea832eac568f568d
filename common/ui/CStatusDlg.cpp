/*
 * Stacks two labels that show default loading texts until the caller replaces them.
 */
#include "CStatusDlg.h"

#include <QLabel>
#include <QVBoxLayout>

CStatusDlg::CStatusDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Status Dialog"));
    first_ = MakeControl<QLabel>(IDC_FIRST, QStringLiteral("Loading :"));
    second_ = MakeControl<QLabel>(IDC_SECOND, QStringLiteral("Lumbrix Tran ..."));
    second_->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first_);
    layout->addWidget(second_);
}

// Both lines are replaced together, so a caller changing one must pass the other again; an empty
// string blanks its line.
void CStatusDlg::SetTexts(const std::string& first, const std::string& second) {
    first_->setText(QString::fromStdString(first));
    second_->setText(QString::fromStdString(second));
}
