/*
 * Edits the auto-save switch, base path and interval held in a caller's RegData, which must
 * outlive the dialog. The fields are filled from the settings on initialisation and written back
 * only on OK, so browsing alters just the path field. The optional exchangeBar_ callback brackets
 * this: it gets true before the settings are read and false after they are written.
 */
#include "CAutoSaveDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CFileDialogEx.h"
#include "DialogRules.h"
#include "RegData.h"

CAutoSaveDlg::CAutoSaveDlg(RegData& settings, std::function<void(bool)> exchangeBar, QWidget* parent)
    : CommonDialog(parent), settings_(settings), exchangeBar_(std::move(exchangeBar)) {
    setWindowTitle(QStringLiteral("Auto Save"));
    enable_ = MakeControl<QCheckBox>(IDC_ENABLE, QStringLiteral("Auto save"));
    base_ = MakeControl<QLineEdit>(IDC_BASE);
    base_->setMinimumWidth(320);
    auto* browse = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    browse->setAutoDefault(false);
    minutes_ = MakeControl<QLineEdit>(IDC_MINUTES);
    auto* grid = new QGridLayout(this);
    grid->addWidget(enable_, 0, 0, 1, 3);
    grid->addWidget(base_, 1, 0, 1, 2);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(minutes_, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("minutes"), this), 2, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 3);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 3);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CAutoSaveDlg::OnInitDialog() {
    if (exchangeBar_)
        exchangeBar_(true);
    enable_->setChecked(settings_.autoSaveEnabled != 0);
    base_->setText(QString::fromStdString(settings_.autoSaveBase));
    minutes_->setText(QString::number(settings_.autoSaveMinutes));
}

void CAutoSaveDlg::OnBrowse() {
    CFileDialogEx dialog(false, "lmg", "", "Log file (*.lmg)|*.lmg|Dump file (*.dmp)|*.dmp||", this, false);
    const std::string folder = InitialFolderOf(base_->text().toStdString());
    if (!folder.empty())
        dialog.setDirectory(QString::fromStdString(folder));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    // The field holds a base path, so the extension of the chosen file is dropped whichever filter
    // was used.
    if (!chosen.isEmpty())
        base_->setText(QString::fromStdString(CutExtension(chosen.first().toStdString())));
}

void CAutoSaveDlg::accept() {
    // The path is stored first because it can be refused; the early return then leaves the enabled
    // flag and the minutes untouched and the dialog open for correction.
    if (!settings_.SetAutoSaveBase(base_->text().toStdString())) {
        ShowDialogMessage("The path is too long.");
        return;
    }
    settings_.autoSaveEnabled = enable_->isChecked() ? 1 : 0;
    // Text that does not parse keeps the previous interval, and the dialog still closes.
    if (const auto minutes = ParseDecimalInt(minutes_->text().toStdString()))
        settings_.autoSaveMinutes = *minutes;
    if (exchangeBar_)
        exchangeBar_(false);
    QDialog::accept();
}
