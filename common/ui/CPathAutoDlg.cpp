/*
 * Lets the user type or browse for a default log path and stores it in the caller's string.
 * SetPath has to run before the dialog opens, because OnInitDialog reads the string through
 * target_. The string is written only at the end of accept, so a refused or cancelled path leaves
 * it as it was, and it must live as long as the dialog may use it.
 */
#include "CPathAutoDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CFileDialogEx.h"
#include "DialogRules.h"
#include "LogPathProbe.h"

CPathAutoDlg::CPathAutoDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Set Path"));
    auto* group = new QGroupBox(QStringLiteral("Default log path for Save / Quick Save"), this);
    auto* row = new QHBoxLayout(group);
    edit_ = MakeControl<QLineEdit>(IDC_PATH);
    edit_->setMinimumWidth(320);
    auto* browse = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    // Keeps Enter in the path edit from opening the file chooser.
    browse->setAutoDefault(false);
    row->addWidget(edit_);
    row->addWidget(browse);
    note_ = MakeControl<QLabel>(IDC_NOTE, QStringLiteral("[Note] Please also set auto save path in QBR."));
    auto* grid = new QGridLayout(this);
    grid->addWidget(group, 0, 0, 2, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
    grid->addWidget(note_, 2, 0, 1, 2);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CPathAutoDlg::SetPath(std::string* target, int showNote, int required) {
    target_ = target;
    showNote_ = showNote;
    required_ = required;
}

void CPathAutoDlg::OnInitDialog() {
    if (target_)
        edit_->setText(QString::fromStdString(*target_));
    // Without the note the dialog ends where the note would start.
    note_->setVisible(showNote_ != 0);
    adjustSize();
}

void CPathAutoDlg::OnBrowse() {
    CFileDialogEx dialog(false, "lmg", "", "Log file (*.lmg)|*.lmg|Dump file (*.dmp)|*.dmp||", this, false);
    if (!recentFolder_.empty())
        dialog.setDirectory(QString::fromStdString(recentFolder_));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    // The extension is cut because the saves append their own ending: choosing /logs/run.lmg
    // leaves /logs/run, from which they form /logs/run_<n>.lmg.
    if (!chosen.isEmpty())
        edit_->setText(QString::fromStdString(CutExtension(chosen.first().toStdString())));
}

void CPathAutoDlg::accept() {
    const std::string text = edit_->text().toStdString();
    // An empty path is refused only if one is required; otherwise it skips the write probe and is
    // stored as an empty string. Either refusal returns before QDialog::accept, so the dialog
    // stays open for a correction.
    if (text.empty()) {
        if (required_) {
            ShowDialogMessage("Please specify the default log path.");
            return;
        }
    } else if (!ProbeLogPathWritable(text)) {
        ShowDialogMessage("The path does not exist.");
        return;
    }
    if (target_)
        *target_ = text;
    QDialog::accept();
}
