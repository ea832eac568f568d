/*
 * Edits an element path, a value and a buffer choice. The setters fill the fields, OnInitDialog
 * copies them into the controls, and accept copies them back before closing.
 */
#include "CFindMessageDlg.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFindMessageDlg::CFindMessageDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Search Element"));
    pathEdit_ = MakeControl<QLineEdit>(IDC_ELEMENT_PATH);
    valueEdit_ = MakeControl<QLineEdit>(IDC_VALUE);
    bufferGroup_ = new QButtonGroup(this);
    auto* local = MakeControl<QRadioButton>(IDC_LOCAL_PARAMETER, QStringLiteral("Local Parameter"));
    auto* peer = MakeControl<QRadioButton>(IDC_PEER_BUFFER, QStringLiteral("Peer Buffer"));
    // These ids are the values of buffer_, which OnInitDialog uses to look up the button to check.
    bufferGroup_->addButton(local, 0);
    bufferGroup_->addButton(peer, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Element path :"), pathEdit_);
    form->addRow(QStringLiteral("Value :"), valueEdit_);
    auto* radios = new QHBoxLayout;
    radios->addWidget(local);
    radios->addWidget(peer);
    form->addRow(radios);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void CFindMessageDlg::OnInitDialog() {
    pathEdit_->setText(QString::fromStdString(path_));
    valueEdit_->setText(QString::fromStdString(value_));
    // The lookup cannot miss, because SetBuffer and accept both reduce buffer_ to 0 or 1.
    bufferGroup_->button(buffer_)->setChecked(true);
    pathEdit_->setFocus();
}

// The fields change only here, so after a cancel the getters still return what was set before.
// Neither text is checked.
void CFindMessageDlg::accept() {
    path_ = pathEdit_->text().toStdString();
    value_ = valueEdit_->text().toStdString();
    buffer_ = bufferGroup_->checkedId() == 1 ? 1 : 0;
    CommonDialog::accept();
}
