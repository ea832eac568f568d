/*
 * Records where the codec library should come from and whether to save it with the log; it loads
 * nothing itself. The constructor takes the current settings, OnInitDialog shows them, and accept
 * replaces the members with what the controls hold. The caller keeps its old source and path, so
 * that ReloadNeeded can compare them with the new ones after OK.
 */
#include "CDlgRUZIRUOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CFileDialogEx.h"
#include "DialogRules.h"

CDlgRUZIRUOptions::CDlgRUZIRUOptions(int saveToLog, int source, const std::string& path, QWidget* parent)
    : CommonDialog(parent), saveToLog_(saveToLog), source_(source), path_(path) {
    setWindowTitle(QStringLiteral("RUZIRU Options"));
    save_ = MakeControl<QCheckBox>(IDC_SAVE, QStringLiteral("Save RUZIRU to log file"));
    auto* box = new QGroupBox(QStringLiteral("Use RUZIRU from:"), this);
    auto* boxGrid = new QGridLayout(box);
    const char* texts[4] = {"Auto (Order: 1. from log file 2.from DB / log folder)", "Only from log file",
                            "Only from DB / log folder", "Only from Path "};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        // The loop index is the source number and also the offset from IDC_AUTO, so the four ids
        // must stay consecutive and the texts in this order; source 3 gets id 1881.
        sources_[i] = MakeControl<QRadioButton>(IDC_AUTO + i, QString::fromLatin1(texts[i]));
        group->addButton(sources_[i], i);
        boxGrid->addWidget(sources_[i], i, 0, 1, 2);
    }
    pathEdit_ = MakeControl<QLineEdit>(IDC_PATH);
    pathEdit_->setMinimumWidth(300);
    auto* browse = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    browse->setAutoDefault(false);
    boxGrid->addWidget(pathEdit_, 4, 0);
    boxGrid->addWidget(browse, 4, 1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(save_, 0, 0);
    grid->addWidget(box, 1, 0, 3, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CDlgRUZIRUOptions::OnInitDialog() {
    save_->setChecked(saveToLog_ != 0);
    // A source outside 0 to 3 would index past the array, so no button is checked for it.
    if (source_ >= 0 && source_ < 4)
        sources_[source_]->setChecked(true);
    pathEdit_->setText(QString::fromStdString(path_));
}

void CDlgRUZIRUOptions::OnBrowse() {
    CFileDialogEx dialog(true, "", "", "Dll file (*.so)|*.so|All files (*)|*||", this, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return;
    // Only the controls change here; the members follow at OK, so a Cancel drops the chosen file.
    pathEdit_->setText(chosen.first());
    sources_[3]->setChecked(true);
}

void CDlgRUZIRUOptions::accept() {
    saveToLog_ = save_->isChecked() ? 1 : 0;
    // If no button is checked, source_ keeps the value it was constructed with.
    for (int i = 0; i < 4; ++i)
        if (sources_[i]->isChecked())
            source_ = i;
    // The path is stored whichever source is chosen, so it is still there when the user later
    // switches to source 3.
    path_ = pathEdit_->text().toStdString();
    QDialog::accept();
}

bool CDlgRUZIRUOptions::ReloadNeeded(int oldSource, const std::string& oldPath) const {
    // Before OK the members still hold the constructor's arguments, so the answer is about the
    // user's choice only after accept.
    return CodecLibraryReloadNeeded(oldSource, oldPath, source_, path_);
}
