/*
 * Builds a small form that collects two paths and a direction and hands them over as one
 * FileTransferRequest; no copying happens here. SetRequest can fill the controls beforehand,
 * Browse may replace the PC path, and Request reads the controls afterwards. The widgets
 * themselves hold the state, so Request reflects whatever is on screen at the time of the call.
 */
#include "CDlgFileTransfer.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CommonDialog.h"
#include "ControlChooser.h"

CDlgFileTransfer::CDlgFileTransfer(QWidget* parent) : QDialog(parent) {
    setWindowTitle("File Transfer");
    setObjectName("CDlgFileTransfer");
    auto* layout = new QVBoxLayout(this);
    auto* paths = new QGridLayout;
    pcPath_ = new QLineEdit(this);
    pcPath_->setObjectName("pcPath");
    targetPath_ = new QLineEdit(this);
    targetPath_->setObjectName("targetPath");
    browse_ = new QPushButton("...", this);
    browse_->setObjectName("browse");
    paths->addWidget(new QLabel("File Path on PC :", this), 0, 0);
    paths->addWidget(pcPath_, 0, 1);
    paths->addWidget(browse_, 0, 2);
    paths->addWidget(new QLabel("File Path on target :", this), 1, 0);
    paths->addWidget(targetPath_, 1, 1, 1, 2);
    layout->addLayout(paths);
    auto* direction = new QGroupBox(this);
    auto* directionLayout = new QVBoxLayout(direction);
    // Both buttons share the group box as parent, which makes them mutually exclusive. With one
    // checked from the start, toTarget_ alone tells the direction.
    toTarget_ = new QRadioButton("From PC to target", direction);
    toPc_ = new QRadioButton("From target to PC", direction);
    toTarget_->setChecked(true);
    directionLayout->addWidget(toTarget_);
    directionLayout->addWidget(toPc_);
    layout->addWidget(direction);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // Goes through OnOK and not straight to accept(), otherwise the dialog would close with a path
    // missing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    QObject::connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
}

void CDlgFileTransfer::OnOK() {
    // Only emptiness is tested; whether the PC file exists is not checked here.
    if (pcPath_->text().isEmpty() || targetPath_->text().isEmpty()) {
        ShowDialogMessage(kNoPathText);
        return;
    }
    accept();
}

FileTransferRequest CDlgFileTransfer::Request() const {
    return {pcPath_->text().toStdString(), targetPath_->text().toStdString(), toTarget_->isChecked()};
}

void CDlgFileTransfer::SetRequest(const FileTransferRequest& request) {
    pcPath_->setText(QString::fromStdString(request.pcPath));
    targetPath_->setText(QString::fromStdString(request.targetPath));
    (request.toTarget ? toTarget_ : toPc_)->setChecked(true);
}

void CDlgFileTransfer::Browse() {
    QFileDialog dialog(this, "File Path on PC");
    // The direction is read on each click, so switching it changes the next browse.
    const bool open = toTarget_->isChecked();
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (open)
        dialog.setDefaultSuffix("txt");
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilter("All files (*.*)");
    if (!pcPath_->text().isEmpty())
        dialog.selectFile(pcPath_->text());
    // On cancel or an empty selection the path typed earlier stays.
    if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        pcPath_->setText(dialog.selectedFiles().front());
}
