/*
 * Collects a filter name, a file kind (0 for ini, 1 for bin) and an output path. The fields and
 * the controls are two copies of the same state: each handler calls ReadControls to pick up what
 * was typed, changes the fields, and calls ShowControls to display them. Skipping the first step
 * would overwrite the user's typing with old values. accept reads once more and lets
 * ExportFilterCheck decide whether the dialog may close.
 */
#include "CDlgSetExportFilterName.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CFileDialogEx.h"
#include "DialogRules.h"
#include "ProgramFolder.h"

CDlgSetExportFilterName::CDlgSetExportFilterName(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Export Filter"));
    nameEdit_ = MakeControl<QLineEdit>(IDC_NAME);
    ini_ = MakeControl<QRadioButton>(IDC_INI, QStringLiteral("Export to *.ini"));
    bin_ = MakeControl<QRadioButton>(IDC_BIN, QStringLiteral("Export to *.bin"));
    auto* group = new QButtonGroup(this);
    group->addButton(ini_, 0);
    group->addButton(bin_, 1);
    pathEdit_ = MakeControl<QLineEdit>(IDC_PATH);
    pathEdit_->setMinimumWidth(320);
    auto* browse = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    browse->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Filter name :"), this), 0, 0);
    grid->addWidget(nameEdit_, 0, 1, 1, 2);
    grid->addWidget(ini_, 1, 0);
    grid->addWidget(bin_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Output path:"), this), 2, 0);
    grid->addWidget(pathEdit_, 2, 1);
    grid->addWidget(browse, 2, 2);
    grid->addWidget(MakeButton(1, "OK"), 0, 3);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 3);
    // clicked, unlike toggled, is not emitted by setChecked, so ShowControls can set the buttons
    // without running these handlers and replacing the path.
    connect(ini_, &QRadioButton::clicked, this, [this] { OnChooseIni(); });
    connect(bin_, &QRadioButton::clicked, this, [this] { OnChooseBin(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CDlgSetExportFilterName::SetValues(const std::string& name, int kind, const std::string& path) {
    name_ = name;
    kind_ = kind;
    path_ = path;
}

void CDlgSetExportFilterName::OnInitDialog() {
    ShowControls();
}

void CDlgSetExportFilterName::ReadControls() {
    name_ = nameEdit_->text().toStdString();
    kind_ = bin_->isChecked() ? 1 : 0;
    path_ = pathEdit_->text().toStdString();
}

void CDlgSetExportFilterName::ShowControls() {
    nameEdit_->setText(QString::fromStdString(name_));
    (kind_ == 1 ? bin_ : ini_)->setChecked(true);
    // The name can be edited only for ini; for bin the text stays visible but greyed, and it is
    // kept for a switch back.
    nameEdit_->setEnabled(kind_ != 1);
    pathEdit_->setText(QString::fromStdString(path_));
}

void CDlgSetExportFilterName::OnChooseIni() {
    ReadControls();
    // Set after ReadControls, which has just taken the kind from the buttons. The path is cleared
    // because it was meant for the other kind; clicking ini when it is already chosen clears it as
    // well.
    kind_ = 0;
    path_.clear();
    ShowControls();
}

void CDlgSetExportFilterName::OnChooseBin() {
    ReadControls();
    kind_ = 1;
    // Replaces any typed path with the default file for bin.
    path_ = ProgramFilePath("lumbrix_filter.bin");
    ShowControls();
}

void CDlgSetExportFilterName::OnBrowse() {
    ReadControls();
    const bool bin = kind_ == 1;
    // For ini the proposed file name is built from the filter name just read, so an edit made
    // right before the click counts.
    CFileDialogEx dialog(false, bin ? "bin" : "ini", bin ? "lumbrix_filter.bin" : ExportFilterIniName(name_),
                         bin ? "Filter file (*.bin)|*.bin||" : "Filter file (*.ini)|*.ini||", this, false);
    // The chooser asks before overwriting a bin file but not an ini file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !bin);
    if (dialog.DoModal() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty())
            path_ = chosen.first().toStdString();
    }
    // Runs after a cancelled chooser too; path_ then still holds the text read at the start, so
    // nothing visible changes.
    ShowControls();
}

void CDlgSetExportFilterName::accept() {
    ReadControls();
    // An empty result means the input is acceptable; otherwise it is the message to show, and the
    // dialog stays open with the entries intact.
    const std::string problem = ExportFilterCheck(kind_, name_, path_);
    if (!problem.empty()) {
        ShowDialogMessage(problem);
        return;
    }
    QDialog::accept();
}
