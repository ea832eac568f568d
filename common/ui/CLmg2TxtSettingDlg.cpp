/*
 * Shows the batch conversion options and keeps the confirmed choices in options_. OnInitDialog
 * copies the record into the controls, the QLN check box then governs whether the path can be
 * edited, and accept copies the controls back. Nothing in between touches the record, so
 * cancelling keeps the previous choices.
 */
#include "CLmg2TxtSettingDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "CFileDialogEx.h"

CLmg2TxtSettingDlg::CLmg2TxtSettingDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Lmg2Txt Settings"));
    l1_ = MakeControl<QCheckBox>(IDC_L1, QStringLiteral("L1"));
    ps_ = MakeControl<QCheckBox>(IDC_PS, QStringLiteral("PS"));
    sys_ = MakeControl<QCheckBox>(IDC_SYS, QStringLiteral("SYS"));
    sim2_ = MakeControl<QCheckBox>(IDC_SIM2, QStringLiteral("Add [SIM2] prefix"));
    qln_ = MakeControl<QCheckBox>(IDC_QLN, QStringLiteral("QLN"));
    path_ = MakeControl<QLineEdit>(IDC_PATH);
    setPath_ = MakeControl<QPushButton>(IDC_SET_PATH, QStringLiteral("&Set Path..."));
    // Push buttons in a Qt dialog are auto-default, so without this Enter could open the file
    // chooser instead of pressing OK.
    setPath_->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(l1_, 0, 0);
    grid->addWidget(ps_, 1, 0);
    grid->addWidget(sys_, 2, 0);
    grid->addWidget(sim2_, 3, 0);
    grid->addWidget(qln_, 4, 0);
    grid->addWidget(path_, 5, 0, 1, 2);
    grid->addWidget(setPath_, 5, 2);
    grid->addWidget(MakeButton(1, "OK"), 0, 2);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 2);
    grid->setColumnMinimumWidth(0, 160);
    grid->setColumnMinimumWidth(1, 160);

    connect(qln_, &QCheckBox::toggled, this, [this] { EnablePath(); });
    connect(setPath_, &QPushButton::clicked, this, [this] { OnSetPath(); });
}

void CLmg2TxtSettingDlg::OnInitDialog() {
    l1_->setChecked(options_.l1 != 0);
    ps_->setChecked(options_.ps != 0);
    sys_->setChecked(options_.sys != 0);
    sim2_->setChecked(options_.sim2Prefix != 0);
    qln_->setChecked(options_.qln != 0);
    path_->setText(QString::fromStdString(options_.libraryPath));
    // Needed although toggled is connected: setChecked emits that signal only on a change, so a
    // QLN box that was off and stays off would not update the path controls.
    EnablePath();
}

void CLmg2TxtSettingDlg::EnablePath() {
    path_->setEnabled(qln_->isChecked());
    setPath_->setEnabled(qln_->isChecked());
}

// The chosen file goes only into the edit and reaches options_ on OK; a cancelled chooser leaves
// the text alone.
void CLmg2TxtSettingDlg::OnSetPath() {
    CFileDialogEx dialog(true, "", "", "DLL file (*.so)|*.so|All files (*.*)|*||", this, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        path_->setText(chosen.first());
}

void CLmg2TxtSettingDlg::accept() {
    // A path is demanded only while QLN is on, and only emptiness is tested. With QLN off, the
    // text in the disabled edit is still stored below.
    if (qln_->isChecked() && path_->text().isEmpty()) {
        ShowDialogMessage("Please set the path of RUZIRU.");
        return;
    }
    options_.l1 = l1_->isChecked() ? 1 : 0;
    options_.ps = ps_->isChecked() ? 1 : 0;
    options_.sys = sys_->isChecked() ? 1 : 0;
    options_.sim2Prefix = sim2_->isChecked() ? 1 : 0;
    options_.qln = qln_->isChecked() ? 1 : 0;
    options_.libraryPath = path_->text().toStdString();
    QDialog::accept();
}
