/*
 * Edits the statistics settings held by a DiagnosticLog that the caller passes by reference and
 * that must outlive the dialog. OnInitDialog derives the controls from the log's streams and
 * paths, the master check box gates the rest through EnableOptions, and accept hands the whole
 * state back in one WriteDefaultSection call. Nothing reaches the log before OK, so Cancel needs
 * no undo.
 */
#include "CDlgLogStatistics.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CFileDialogEx.h"
#include "EngineConfig.h"

CDlgLogStatistics::CDlgLogStatistics(DiagnosticLog& log, QWidget* parent) : CommonDialog(parent), log_(log) {
    setWindowTitle(QStringLiteral("Log Statistics Accounting"));
    enable_ = MakeControl<QCheckBox>(IDC_ENABLE, QStringLiteral("Enable log statistics accounting"));
    l1_ = MakeControl<QCheckBox>(IDC_L1, QStringLiteral("Enable L1"));
    ps_ = MakeControl<QCheckBox>(IDC_PS, QStringLiteral("Enable PS"));
    sameFolder_ = MakeControl<QRadioButton>(
        IDC_SAME_FOLDER,
        QStringLiteral(
            "Save in the same folder of lmg file.  (The statistics will be saved in <LmgFileName>_sts.log)"));
    saveTo_ = MakeControl<QRadioButton>(IDC_SAVE_TO, QStringLiteral("Save to"));
    auto* group = new QButtonGroup(this);
    group->addButton(sameFolder_, 0);
    group->addButton(saveTo_, 1);
    path_ = MakeControl<QLineEdit>(IDC_PATH);
    browse_ = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    // Push buttons in a QDialog are auto-default, so without this Enter in the path field could
    // open the chooser instead of pressing OK.
    browse_->setAutoDefault(false);
    bytes_ = MakeControl<QCheckBox>(IDC_SHOW_BYTES, QStringLiteral("Show average/min/max bytes in report"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(enable_, 0, 0, 1, 3);
    grid->addWidget(l1_, 1, 0);
    grid->addWidget(ps_, 1, 1);
    grid->addWidget(sameFolder_, 2, 0, 1, 3);
    grid->addWidget(saveTo_, 3, 0);
    grid->addWidget(path_, 3, 1);
    grid->addWidget(browse_, 3, 2);
    grid->addWidget(bytes_, 4, 0, 1, 3);
    grid->addWidget(MakeButton(1, "OK"), 0, 3);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 3);
    // accept passes on L1 and PS but not the master box, so switching the master off has to clear
    // both; otherwise the disabled boxes would still be written as on.
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            l1_->setChecked(false);
            ps_->setChecked(false);
        }
        EnableOptions(on);
    });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CDlgLogStatistics::EnableOptions(bool on) {
    // The master box is left out of the list, so it stays usable to switch the options on again.
    for (QWidget* w : std::initializer_list<QWidget*>{l1_, ps_, sameFolder_, saveTo_, path_, browse_, bytes_})
        w->setEnabled(on);
}

void CDlgLogStatistics::OnInitDialog() {
    const bool l1 = log_.HasStream(CT_L1_STATISTICS);
    const bool ps = log_.HasStream(CT_PS_STATISTICS);
    const bool enabled = l1 || ps;
    // A path is stored when the statistics do not go beside the log.
    const std::string stored = log_.TempStatsPath().empty() ? log_.LastLogPath() : std::string();
    enable_->setChecked(enabled);
    l1_->setChecked(l1);
    ps_->setChecked(ps);
    // With both streams off, the dialog falls back to "same folder" and an empty path, even when
    // the log has a path stored.
    if (enabled && !stored.empty()) {
        saveTo_->setChecked(true);
        path_->setText(QString::fromStdString(stored));
    } else {
        sameFolder_->setChecked(true);
        path_->clear();
    }
    bytes_->setChecked(log_.ShowAverages() != 0);
    // toggled fires only on a change: setting an unchecked box to false emits nothing, so the
    // controls must be disabled here explicitly.
    EnableOptions(enabled);
}

void CDlgLogStatistics::OnBrowse() {
    CFileDialogEx dialog(false, "", "", "Log file (*.log)|*.log|All files (*)|*||", this, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        path_->setText(chosen.first());
}

void CDlgLogStatistics::accept() {
    // The path text goes along even when "same folder" is chosen; the saveTo_ flag before it tells
    // the two cases apart.
    if (!log_.WriteDefaultSection(l1_->isChecked(), ps_->isChecked(), saveTo_->isChecked(),
                                  path_->text().toStdString(), bytes_->isChecked())) {
        ShowDialogMessage("Failed to write the log statistics settings to config.ini.");
        return;
    }
    QDialog::accept();
}
