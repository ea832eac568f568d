/*
 * Collects a list of dump files and runs them as one batch, showing its status and progress. The
 * dialog gathers the paths and passes the start, cancel and parse-done events to batch_. batch_
 * calls back through Host, which sends application work to the host it was given and carries out
 * the window operations on the dialog. Files loaded before the first show make the batch start by
 * itself.
 */
#include "CReadDumpFileBatchDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonDialog.h"
#include "TargetToolWidgets.h"

// The application's host with the dialog's own window operations.
class CReadDumpFileBatchDlg::Host final : public DumpFileBatchHost {
public:
    // Stores two references and owns neither object, so the application's host must outlive the
    // dialog. It runs before the dialog's widgets are made and must not touch them.
    Host(CReadDumpFileBatchDlg& dlg, DumpFileBatchHost& app) : dlg_(dlg), app_(app) {}
    // The calls from here to ExitAfterBatch go to the application unchanged; the overrides after
    // them act on the dialog.
    bool DocumentExists() override { return app_.DocumentExists(); }
    bool ExtractDatabase(const std::string& dump, std::string& db) override { return app_.ExtractDatabase(dump, db); }
    void SetDatabasePath(const std::string& path) override { app_.SetDatabasePath(path); }
    void EnterLoggingMode() override { app_.EnterLoggingMode(); }
    void ResetApplication() override { app_.ResetApplication(); }
    bool LoggingReady() override { return app_.LoggingReady(); }
    void ConnectDump(const std::string& dump) override { app_.ConnectDump(dump); }
    bool StartParse(const std::string& dump) override { return app_.StartParse(dump); }
    void CancelParse() override { app_.CancelParse(); }
    void Disconnect() override { app_.Disconnect(); }
    std::string CurrentLogName() override { return app_.CurrentLogName(); }
    bool SaveLogTo(const std::string& path) override { return app_.SaveLogTo(path); }
    std::string LogBaseName() override { return app_.LogBaseName(); }
    void SetLogBaseName(const std::string& base) override { app_.SetLogBaseName(base); }
    bool ResetOnStart() override { return app_.ResetOnStart(); }
    void SetResetOnStart(bool on) override { app_.SetResetOnStart(on); }
    void ExitAfterBatch() override { app_.ExitAfterBatch(); }

    void SetStatus(const std::string& text) override {
        dlg_.status_->setText(QString::fromStdString(text));
        // Paints at once, so the text is visible even if the batch goes on working before control
        // returns to the event loop.
        dlg_.status_->repaint();
    }
    void SetProgress(int position, int range) override {
        // A range of 0 to 0 would turn the Qt bar into a busy indicator, so 0 becomes 1 and the
        // bar is just empty. The range goes first because setValue ignores values outside it:
        // going from 2 files to 5, a position of 3 would be lost.
        dlg_.progress_->setRange(0, range > 0 ? range : 1);
        dlg_.progress_->setValue(position);
    }
    void ShowNoDatabase(const std::string& text) override {
        dlg_.warningText_ = text;
        // The window is made on the first warning and reused with new text after that. show() does
        // not wait for the user, so the batch can go on while it is open.
        if (!dlg_.warning_) {
            dlg_.warning_ = new QDialog(&dlg_);
            dlg_.warning_->setWindowTitle(kWarningTitle);
            auto* box = new QVBoxLayout(dlg_.warning_);
            dlg_.warningLabel_ = new QLabel(dlg_.warning_);
            box->addWidget(dlg_.warningLabel_);
        }
        dlg_.warningLabel_->setText(QString::fromStdString(text));
        dlg_.warning_->show();
    }
    void ShowMessage(const std::string& text) override {
        if (dlg_.showMessage)
            dlg_.showMessage(text);
        else
            QMessageBox::warning(&dlg_, kMessageCaption, QString::fromStdString(text));
    }
    void Close() override {
        // Closing waits for the event loop, so the batch method that asked for it returns before
        // the dialog ends and its owner may destroy it. With the dialog as context, the call is
        // dropped if the dialog is gone first.
        QTimer::singleShot(0, &dlg_, [dlg = &dlg_] { dlg->done(QDialog::Accepted); });
    }

private:
    CReadDumpFileBatchDlg& dlg_;
    DumpFileBatchHost& app_;
};

CReadDumpFileBatchDlg::CReadDumpFileBatchDlg(DumpFileBatchHost& app, QWidget* parent)
    : QDialog(parent), host_(std::make_unique<Host>(*this, app)), batch_(*host_) {
    setWindowTitle(kTitle);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    list_ = NamedControl<QTreeWidget>(this, IDC_FILES);
    list_->setColumnCount(1);
    list_->setHeaderLabels({QStringLiteral("File Path")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->installEventFilter(this);
    layout->addWidget(list_);
    merge_ = NamedControl<QCheckBox>(this, IDC_MERGE, "Merge these dmp files into a lmg");
    layout->addWidget(merge_);
    status_ = NamedControl<QLabel>(this, IDC_STATUS);
    layout->addWidget(status_);
    progress_ = NamedControl<QProgressBar>(this, IDC_PROGRESS);
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    start_ = NamedControl<QPushButton>(this, IDC_START, "&OK");
    add_ = NamedControl<QPushButton>(this, IDC_ADD, "&Add...");
    delete_ = NamedControl<QPushButton>(this, IDC_DELETE, "&Delete");
    cancel_ = NamedControl<QPushButton>(this, IDC_CANCEL, "&Cancel");
    for (QPushButton* b : {start_, add_, delete_, cancel_})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Otherwise Qt could take this as the dialog's default button, and Enter in the list would
    // start the batch.
    start_->setAutoDefault(false);
    connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancelButton(); });
    // Comes last because the batch reports through Host, which needs the status and progress
    // widgets made above.
    batch_.Begin();
}

// Defined here because the unique_ptr can delete Host only where its full type is known.
CReadDumpFileBatchDlg::~CReadDumpFileBatchDlg() = default;

// Call this before the first show, as showEvent tests autoStart_ just once. Empty names are
// skipped: "" and "a.dmp" give one row and an automatic start, while "" alone gives neither.
void CReadDumpFileBatchDlg::LoadPendingFiles(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        if (f.empty())
            continue;
        new QTreeWidgetItem(list_, {QString::fromStdString(f)});
        autoStart_ = true;
    }
}

std::vector<std::string> CReadDumpFileBatchDlg::Paths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        paths.push_back(list_->topLevelItem(i)->text(0).toStdString());
    return paths;
}

std::string CReadDumpFileBatchDlg::StatusText() const {
    return status_->text().toStdString();
}

void CReadDumpFileBatchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the column setup and the automatic start belong to the
    // first time only.
    if (begun_)
        return;
    begun_ = true;
    // The list's real width is settled by now, unlike in the constructor. A viewport of 400 gives
    // a column of 383; one of 50 would give 33 and is raised to 40.
    list_->header()->resizeSection(0, std::max(40, list_->viewport()->width() - 17));
    // The zero timer lets the show event finish before the batch begins.
    if (autoStart_)
        QTimer::singleShot(0, this, [this] { OnStart(); });
}

bool CReadDumpFileBatchDlg::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key in the list removes the selected files.
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        // Returning true keeps the key from reaching the list as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CReadDumpFileBatchDlg::OnAdd() {
    std::vector<std::string> chosen;
    // A set chooseFiles replaces the file dialog. Cancelling the dialog yields no names, so
    // nothing is added; a file chosen twice gets two rows.
    if (chooseFiles) {
        chosen = chooseFiles();
    } else {
        for (const QString& f : QFileDialog::getOpenFileNames(this, QStringLiteral("Read Dump File"), QString(),
                                                               QStringLiteral("Dump file (*.dmp);;All files (*)")))
            chosen.push_back(f.toStdString());
    }
    for (const std::string& f : chosen)
        new QTreeWidgetItem(list_, {QString::fromStdString(f)});
}

void CReadDumpFileBatchDlg::OnDelete() {
    // selectedItems returns its own list, so the loop is not disturbed when deleting an item takes
    // it out of the tree.
    for (QTreeWidgetItem* item : list_->selectedItems())
        delete item;
}

void CReadDumpFileBatchDlg::OnStart() {
    // "&Cancel" is left out so that the running batch can still be stopped.
    for (QPushButton* b : {start_, add_, delete_})
        b->setEnabled(false);
    // The paths and the check box are read once, here. autoStart_ tells the batch whether pending
    // files started it or the user did.
    batch_.Start(Paths(), merge_->isChecked(), autoStart_);
}

void CReadDumpFileBatchDlg::OnCancelButton() {
    // Does not close the dialog itself; that happens when the batch calls Host::Close.
    batch_.Cancel();
}

void CReadDumpFileBatchDlg::OnParseDone(int parsed) {
    batch_.OnParseDone(parsed != 0);
}
