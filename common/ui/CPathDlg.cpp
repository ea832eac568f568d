/*
 * Collects a master database, an optional slave and a DbgInfo folder, and hands them to the caller
 * through the pointers given to SetPaths. The edits hold the working text, while masterValue_ and
 * slaveValue_ remember what the dialog itself last put there, so that accept can undo typing that
 * names a missing file. The caller's strings change only after both database checks pass, and the
 * recent-list callback comes last.
 */
#include "CPathDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CDirDialog.h"
#include "CFileDialogEx.h"
#include "CommonHelpers.h"

CPathDlg::CPathDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Set Path"));
    auto* database = new QGroupBox(QStringLiteral("Database path"), this);
    auto* dbGrid = new QGridLayout(database);
    masterEdit_ = MakeControl<QLineEdit>(IDC_MASTER);
    masterEdit_->setMinimumWidth(320);
    auto* masterBrowse = MakeControl<QPushButton>(IDC_MASTER_BROWSE, QStringLiteral("..."));
    slaveLabel_ = MakeControl<QLabel>(IDC_SLAVE_LABEL, QStringLiteral("Slave: (Optional)"));
    slaveEdit_ = MakeControl<QLineEdit>(IDC_SLAVE);
    slaveBrowse_ = MakeControl<QPushButton>(IDC_SLAVE_BROWSE, QStringLiteral("..."));
    dbGrid->addWidget(new QLabel(QStringLiteral("Master:"), database), 0, 0);
    dbGrid->addWidget(masterEdit_, 1, 0);
    dbGrid->addWidget(masterBrowse, 1, 1);
    dbGrid->addWidget(slaveLabel_, 2, 0);
    dbGrid->addWidget(slaveEdit_, 3, 0);
    dbGrid->addWidget(slaveBrowse_, 3, 1);
    auto* dbgInfo = new QGroupBox(QStringLiteral("DbgInfo DB path"), this);
    auto* dbgGrid = new QGridLayout(dbgInfo);
    dbgInfoEdit_ = MakeControl<QLineEdit>(IDC_DBGINFO);
    auto* dbgBrowse = MakeControl<QPushButton>(IDC_DBGINFO_BROWSE, QStringLiteral("..."));
    dbgGrid->addWidget(dbgInfoEdit_, 0, 0);
    dbgGrid->addWidget(dbgBrowse, 0, 1);
    // None of the browse buttons may become the default button, or Enter in an edit could open a
    // chooser.
    for (QPushButton* b : {masterBrowse, slaveBrowse_, dbgBrowse})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(database, 0, 0, 3, 1);
    grid->addWidget(dbgInfo, 3, 0);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
    connect(masterBrowse, &QPushButton::clicked, this, [this] { OnBrowseMaster(); });
    connect(slaveBrowse_, &QPushButton::clicked, this, [this] { OnBrowseSlave(); });
    connect(dbgBrowse, &QPushButton::clicked, this, [this] { OnBrowseDbgInfo(); });
}

void CPathDlg::SetPaths(std::string* master, std::string* slave, std::string* dbgInfo, int showSlave) {
    master_ = master;
    slave_ = slave;
    dbgInfo_ = dbgInfo;
    showSlave_ = showSlave;
}

void CPathDlg::OnInitDialog() {
    // Each pointer may be null, in which case its edit starts empty and accept skips writing it.
    masterValue_ = master_ ? *master_ : std::string();
    slaveValue_ = slave_ ? *slave_ : std::string();
    masterEdit_->setText(QString::fromStdString(masterValue_));
    slaveEdit_->setText(QString::fromStdString(slaveValue_));
    dbgInfoEdit_->setText(QString::fromStdString(dbgInfo_ ? *dbgInfo_ : std::string()));
    // Without a slave the database group ends below the master and the
    // dialog shrinks with it.
    slaveLabel_->setVisible(showSlave_ != 0);
    slaveEdit_->setVisible(showSlave_ != 0);
    slaveBrowse_->setVisible(showSlave_ != 0);
    // Runs after the visibility changes, since hidden widgets take no room in the layout and the
    // size is computed from what remains.
    adjustSize();
}

// Cancelling and an empty selection both give an empty string, so callers need a single test to
// leave their edits alone.
std::string CPathDlg::ChooseDatabase() {
    CFileDialogEx dialog(true, "txt", "", "All files (*)|*||", this, false);
    if (!recentFolder_.empty())
        dialog.setDirectory(QString::fromStdString(recentFolder_));
    if (dialog.DoModal() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

void CPathDlg::OnBrowseMaster() {
    const std::string path = ChooseDatabase();
    if (path.empty())
        return;
    // The remembered value moves along with the edit, which makes a browsed path the one that a
    // later failed OK returns to.
    masterValue_ = path;
    masterEdit_->setText(QString::fromStdString(path));
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        dbgInfoEdit_->setText(QString::fromStdString(path.substr(0, slash)));
}

void CPathDlg::OnBrowseSlave() {
    const std::string path = ChooseDatabase();
    if (path.empty())
        return;
    slaveValue_ = path;
    slaveEdit_->setText(QString::fromStdString(path));
}

void CPathDlg::OnBrowseDbgInfo() {
    // The current text is passed in as the initial path, so browsing can start from what was
    // typed.
    CDirDialog dialog("Set DbgInfo DB Path", dbgInfoEdit_->text().toStdString(), false, this);
    dialog.DoBrowse();
    dbgInfoEdit_->setText(QString::fromStdString(dialog.GetPath()));
}

void CPathDlg::accept() {
    const std::string master = masterEdit_->text().toStdString();
    const std::string slave = slaveEdit_->text().toStdString();
    // The slave is checked only if it has text. Its edit is read even while hidden and then holds
    // the value set by OnInitDialog.
    if (!FileExists(master) || (!slave.empty() && !FileExists(slave))) {
        ShowDialogMessage("File does not exist !", "Error");
        // Goes back to the last value the dialog set, not always the opening one: open with /a,
        // browse to /b, type a missing /c, and the edit shows /b again. The DbgInfo text is left
        // as typed.
        masterEdit_->setText(QString::fromStdString(masterValue_));
        slaveEdit_->setText(QString::fromStdString(slaveValue_));
        return;
    }
    if (master_)
        *master_ = master;
    if (slave_)
        *slave_ = slave;
    if (dbgInfo_)
        *dbgInfo_ = dbgInfoEdit_->text().toStdString();
    QDialog::accept();
    // The callback is optional, and calling an empty std::function would throw. It gets the local
    // copy of the path, after the strings are filled and the dialog is accepted.
    if (addToRecent_)
        addToRecent_(master);
}
