/*
 * Shows a one-field path dialog whose edit box is the single source of the result. Browsing only
 * fills that box, and the member string returned to the caller is set when the dialog is accepted.
 */
#include "CImportFilteDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CFileDialogEx.h"
#include "FilterExportFile.h"

CImportFilteDlg::CImportFilteDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Import filter"));
    setObjectName(QString::number(IDD));
    pathEdit_ = MakeControl<QLineEdit>(IDC_PATH);
    pathEdit_->setMinimumWidth(320);
    auto* browse = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    // Keeps Enter in the path field from pressing the browse button, since Qt makes push buttons
    // in a dialog auto-default.
    browse->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8(kLabel), this), 0, 0, 1, 2);
    grid->addWidget(pathEdit_, 1, 0);
    grid->addWidget(browse, 1, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 2);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 2);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CImportFilteDlg::OnBrowse() {
    CFileDialogEx dialog(true, "bin", kFilterExportFileName, "Filter file (*.bin)|*.bin||", this, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        pathEdit_->setText(chosen.first());
}

void CImportFilteDlg::accept() {
    // Copied before the base call closes the dialog, so Path() is ready when the caller resumes.
    // Cancel leaves the path as it was, empty at first.
    path_ = pathEdit_->text().toStdString();
    QDialog::accept();
}
