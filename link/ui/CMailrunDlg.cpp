/*
 * Edits a master choice and three trace switches in members that stay apart from the caller's
 * settings until CopyTo. Init loads the members before the dialog opens, OnInitDialog shows them,
 * and accept reads the controls back. ApplyMasterRule sits between: it takes in the controls,
 * forces the values the master demands and shows the result. Since showing values can also fire
 * the master list's signal, refreshing_ keeps that from starting the rule again.
 */
#include "CMailrunDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ConnectionSettings.h"
#include "LinkDialogSupport.h"

namespace {
template <class W> W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}
} // namespace

CMailrunDlg::CMailrunDlg(QWidget* parent) : LinkDialog(parent) {
    setWindowTitle(QStringLiteral("Mailrun"));
    auto* masterLabel = new QLabel(QStringLiteral("Master:"), this);
    masterLabel->setGeometry(10, 12, 60, 24);
    masterList_ = Named(new QComboBox(this), IDC_MASTER);
    masterList_->setGeometry(75, 12, 120, 24);
    masterList_->addItem(QStringLiteral("ARM"));
    masterList_->addItem(QStringLiteral("Fcore"));

    auto* group = new QGroupBox(QStringLiteral("Trace"), this);
    group->setGeometry(10, 45, 330, 110);
    armBox_ = Named(new QCheckBox(QStringLiteral("ARM"), group), IDC_ARM);
    armBox_->setGeometry(10, 22, 110, 24);
    armEdit_ = Named(new QLineEdit(group), IDC_ARM_TEXT);
    armEdit_->setGeometry(125, 22, 195, 24);
    armEdit_->setReadOnly(true);
    fcoreBox_ = Named(new QCheckBox(QStringLiteral("Fcore"), group), IDC_FCORE);
    fcoreBox_->setGeometry(10, 50, 110, 24);
    fcoreEdit_ = Named(new QLineEdit(group), IDC_FCORE_TEXT);
    fcoreEdit_->setGeometry(125, 50, 195, 24);
    fcoreEdit_->setReadOnly(true);
    l2Box_ = Named(new QCheckBox(QStringLiteral("L2Coprocessor"), group), IDC_L2COPRO);
    l2Box_->setGeometry(10, 78, 150, 24);

    AddDialogButton(this, 1, "OK", 175, 165);
    AddDialogButton(this, 2, "Cancel", 260, 165);
    // Connected after the items are added, because adding the first one to an empty combo box
    // selects it and would fire this signal.
    connect(masterList_, &QComboBox::currentIndexChanged, this, [this] {
        if (!refreshing_)
            ApplyMasterRule();
    });
    setFixedSize(350, 203);
}

void CMailrunDlg::Init(int masterIndex, bool arm, bool fcore, bool l2Copro, const std::string& armText,
                       const std::string& fcoreText, const std::string&) {
    master_ = masterIndex;
    arm_ = arm;
    fcore_ = fcore;
    l2Copro_ = l2Copro;
    armText_ = armText;
    fcoreText_ = fcoreText;
}

void CMailrunDlg::Init(const ConnectionSettings& s) {
    Init(s.mailrunMaster, s.mailrunArm != 0, s.mailrunFcore != 0, s.mailrunL2Copro != 0, s.mailrunArmTrace,
         s.mailrunFcoreTrace);
}

void CMailrunDlg::CopyTo(ConnectionSettings& s) const {
    s.mailrunMaster = master_;
    s.mailrunArm = arm_ ? 1 : 0;
    s.mailrunFcore = fcore_ ? 1 : 0;
    s.mailrunL2Copro = l2Copro_ ? 1 : 0;
    s.mailrunArmTrace = armText_;
    s.mailrunFcoreTrace = fcoreText_;
}

void CMailrunDlg::OnInitDialog() {
    RefreshControls();
    // A master given by the caller is fixed; any other value leaves the list open with nothing
    // selected, and the rule waits for the user's choice.
    if (master_ == 0 || master_ == 1) {
        masterList_->setEnabled(false);
        ApplyMasterRule();
    } else {
        masterList_->setEnabled(true);
    }
}

void CMailrunDlg::ReadControls() {
    master_ = masterList_->currentIndex();
    arm_ = armBox_->isChecked();
    fcore_ = fcoreBox_->isChecked();
    l2Copro_ = l2Box_->isChecked();
    armText_ = armEdit_->text().toStdString();
    fcoreText_ = fcoreEdit_->text().toStdString();
}

void CMailrunDlg::RefreshControls() {
    refreshing_ = true;
    masterList_->setCurrentIndex(master_ == 0 || master_ == 1 ? master_ : -1);
    armBox_->setChecked(arm_);
    fcoreBox_->setChecked(fcore_);
    l2Box_->setChecked(l2Copro_);
    armEdit_->setText(QString::fromStdString(armText_));
    fcoreEdit_->setText(QString::fromStdString(fcoreText_));
    refreshing_ = false;
}

void CMailrunDlg::ApplyMasterRule() {
    // Switches the user changed since the last refresh are only in the controls, so they must be
    // read first or RefreshControls would undo them.
    ReadControls();
    if (master_ == 0) {
        arm_ = true;
        armBox_->setEnabled(false);
        fcoreBox_->setEnabled(true);
        l2Box_->setEnabled(true);
    } else if (master_ == 1) {
        // Moving from master 0 with L2Coprocessor checked to master 1 clears it, and going back to
        // 0 does not restore it: the earlier value is not kept.
        arm_ = false;
        fcore_ = true;
        l2Copro_ = false;
        armBox_->setEnabled(false);
        fcoreBox_->setEnabled(false);
        l2Box_->setEnabled(false);
    }
    // accept reads the controls again, so the forced values must reach them or they would be lost
    // on OK.
    RefreshControls();
}

void CMailrunDlg::accept() {
    ReadControls();
    QDialog::accept();
}
