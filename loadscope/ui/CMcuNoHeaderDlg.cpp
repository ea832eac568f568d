/*
 * Lets the user type or browse for two paths and refuses OK until both files are found. The line
 * edits are the only store: Browse and SetPaths write into them, the getters read from them, and
 * accept checks through those getters, so typed and browsed paths are treated alike.
 */
#include "CMcuNoHeaderDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CFileDialogEx.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"

namespace {
// The edit and the button are created here and handed back through the references; the group owns
// both.
QGroupBox* NoHeaderPathGroup(const char* title, QLineEdit*& edit, QPushButton*& browse, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(group);
    edit = new QLineEdit(group);
    browse = new QPushButton("...", group);
    browse->setFixedWidth(30);
    row->addWidget(edit);
    row->addWidget(browse);
    return group;
}
} // namespace

CMcuNoHeaderDlg::CMcuNoHeaderDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("McuNoHeaderDlg");
    setWindowTitle("Display Load Analysis With Another Header File");
    auto* layout = new QVBoxLayout(this);
    QPushButton* browseData = nullptr;
    QPushButton* browseHeader = nullptr;
    layout->addWidget(NoHeaderPathGroup("Load Load Analysis file without header", dataPath_, browseData, this));
    layout->addWidget(NoHeaderPathGroup("Use header of Load Analysis file", headerPath_, browseHeader, this));
    // The two members are set by the calls above, so naming them has to come after those calls.
    dataPath_->setObjectName("DataPath");
    headerPath_->setObjectName("HeaderPath");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The signal is tied to this class's accept, so OK runs the check for both files.
    connect(buttons, &QDialogButtonBox::accepted, this, &CMcuNoHeaderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMcuNoHeaderDlg::reject);
    connect(browseData, &QPushButton::clicked, this, [this] { Browse(dataPath_); });
    connect(browseHeader, &QPushButton::clicked, this, [this] { Browse(headerPath_); });
    resize(460, 180);
}

std::string CMcuNoHeaderDlg::DataPath() const {
    return dataPath_->text().toStdString();
}

std::string CMcuNoHeaderDlg::HeaderPath() const {
    return headerPath_->text().toStdString();
}

void CMcuNoHeaderDlg::SetPaths(const std::string& dataPath, const std::string& headerPath) {
    dataPath_->setText(QString::fromStdString(dataPath));
    headerPath_->setText(QString::fromStdString(headerPath));
}

void CMcuNoHeaderDlg::Browse(QLineEdit* edit) {
    CFileDialogEx dialog(true, "bin", "", "Bin file (*.bin)|*.bin|All files (*.*)|*.*||", this, false);
    // Cancelling the chooser leaves the path already in the edit.
    if (dialog.DoModal() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(dialog.selectedFiles().front());
}

void CMcuNoHeaderDlg::accept() {
    // The check holds only for the moment OK is pressed, so a later open can still fail.
    if (!FileExists(DataPath()) || !FileExists(HeaderPath())) {
        ShowDialogMessage("File does not exist.", "Error");
        return;
    }
    // The base class is named because a plain accept() would call this method again.
    QDialog::accept();
}
