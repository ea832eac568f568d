/*
 * Converts the listed logs one process at a time, driven by callbacks rather than a loop. OnNext
 * copies the options and paths and calls StartNext, which launches the converter for the next
 * path. Its end arrives in OnConverterFinished, which records the result and queues StartNext
 * again, until the paths run out and Finish decides whether the dialog closes. running_ guards
 * this cycle: while it is set the user can't edit the list, and once it is cleared late callbacks
 * and queued starts do nothing. index_ points into paths_, results_ and the table rows alike.
 */
#include "CLmg2TxtBatchDlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <set>

#include "CFileDialogEx.h"
#include "CLmg2TxtSettingDlg.h"
#include "ControlChooser.h"
#include "SpawnedProcess.h"

namespace {
QString ResultText(CLmg2TxtBatchDlg::FileState state, int exitCode) {
    switch (state) {
    case CLmg2TxtBatchDlg::FileState::Waiting:
        return {};
    case CLmg2TxtBatchDlg::FileState::Running:
        return QStringLiteral("Converting...");
    case CLmg2TxtBatchDlg::FileState::Done:
        return QStringLiteral("Done");
    case CLmg2TxtBatchDlg::FileState::Failed:
        // A negative code stands for a crash, which is why OnConverterFinished passes -1 in that
        // case.
        return exitCode >= 0 ? QStringLiteral("Failed (exit code %1)").arg(exitCode)
                             : QStringLiteral("Failed (converter crashed)");
    case CLmg2TxtBatchDlg::FileState::NotStarted:
        return QStringLiteral("Not started");
    case CLmg2TxtBatchDlg::FileState::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}
} // namespace

CLmg2TxtBatchDlg::CLmg2TxtBatchDlg(CLmg2TxtSettingDlg& settings, std::vector<std::string> presetPaths,
                                   QWidget* parent)
    : CommonDialog(parent), settings_(settings), presets_(std::move(presetPaths)),
      converter_(DefaultLmg2TxtPath()) {
    setWindowTitle(QStringLiteral("Lmg2Txt (Batch)"));
    list_ = MakeControl<QTableWidget>(IDC_LIST, 0, 2);
    list_->setHorizontalHeaderLabels({QStringLiteral("File Path"), QStringLiteral("Result")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->installEventFilter(this);
    list_->setMinimumSize(480, 220);
    progress_ = MakeControl<QProgressBar>(IDC_PROGRESS);
    progress_->setTextVisible(false);
    status_ = MakeControl<QLabel>(IDC_STATUS);
    next_ = MakeButton(1, "&Next...");
    add_ = MakeControl<QPushButton>(IDC_ADD, QStringLiteral("&Add..."));
    delete_ = MakeControl<QPushButton>(IDC_DELETE, QStringLiteral("&Delete"));
    // In a QDialog a focused auto-default button takes the Enter key; Add and Delete are kept out
    // of that.
    add_->setAutoDefault(false);
    delete_->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0, 4, 1);
    grid->addWidget(next_, 0, 1);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 1);
    grid->addWidget(add_, 2, 1, Qt::AlignTop);
    grid->addWidget(delete_, 3, 1, Qt::AlignTop);
    grid->addWidget(progress_, 4, 0, 1, 2);
    grid->addWidget(status_, 5, 0, 1, 2);

    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
}

CLmg2TxtBatchDlg::~CLmg2TxtBatchDlg() {
    // The process callback captures this dialog, so it must be cut off before the members go away.
    StopConverter();
}

void CLmg2TxtBatchDlg::OnInitDialog() {
    // A running batch refers to its rows by index, so the list must not be rebuilt under it.
    if (running_)
        return;
    list_->setRowCount(0);
    results_.clear();
    for (const std::string& path : presets_)
        AddRow(path);
    SetBusy(false);
    index_ = -1;
    status_->clear();
}

void CLmg2TxtBatchDlg::AddRow(const std::string& path) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(path)));
    list_->setItem(row, 1, new QTableWidgetItem());
    // One entry per table row, in the same order; whoever inserts or removes a row must change
    // both.
    results_.push_back(FileResult{});
}

void CLmg2TxtBatchDlg::AddPaths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!path.empty())
            AddRow(path);
}

std::vector<std::string> CLmg2TxtBatchDlg::Paths() const {
    std::vector<std::string> paths;
    for (int row = 0; row < list_->rowCount(); ++row)
        paths.push_back(list_->item(row, 0)->text().toStdString());
    return paths;
}

bool CLmg2TxtBatchDlg::IsRunning() const {
    return running_;
}

void CLmg2TxtBatchDlg::SetRowResult(int row, FileState state, int exitCode) {
    if (row < 0 || row >= list_->rowCount())
        return;
    results_[static_cast<size_t>(row)] = FileResult{state, exitCode};
    list_->item(row, 1)->setText(ResultText(state, exitCode));
}

void CLmg2TxtBatchDlg::SetBusy(bool busy) {
    running_ = busy;
    next_->setEnabled(!busy);
    add_->setEnabled(!busy);
    delete_->setEnabled(!busy);
}

void CLmg2TxtBatchDlg::SetStatus(const QString& text) {
    status_->setText(text);
    // Paints at once instead of waiting for the event loop, so a text replaced right afterwards is
    // still drawn.
    status_->repaint();
}

void CLmg2TxtBatchDlg::OnAdd() {
    if (running_)
        return;
    CFileDialogEx dialog(true, "", "", "Lmg file (*.lmg)|*.lmg||", this, false);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(QStringLiteral("Lmg2Txt"));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(file.toStdString());
    AddPaths(chosen);
}

void CLmg2TxtBatchDlg::OnDelete() {
    if (running_)
        return;
    std::set<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.insert(index.row());
    // Highest row first, so the lower numbers stay valid: with rows 1 and 3 selected, removing 1
    // first would turn 3 into 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        list_->removeRow(*it);
        results_.erase(results_.begin() + *it);
    }
}

bool CLmg2TxtBatchDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return CommonDialog::eventFilter(watched, event);
}

void CLmg2TxtBatchDlg::OnNext() {
    if (running_)
        return;
    if (GetControlChooser().RunDialog(settings_) != QDialog::Accepted)
        return;
    options_ = settings_.Options();
    // The library path only goes to the converter together with the qln option.
    if (!options_.qln)
        options_.libraryPath.clear();
    // A snapshot for the whole batch; its indexes match the table rows because SetBusy disables
    // adding and deleting.
    paths_ = Paths();
    for (int row = 0; row < list_->rowCount(); ++row)
        SetRowResult(row, FileState::Waiting);
    index_ = -1;
    // Two steps per file, one at its start and one at its end. With three files the range is 0 to
    // 6, and the second file moves the bar to 2 and then 3. The minimum of 1 matters for an empty
    // list, as QProgressBar shows a range of 0 to 0 as a busy indicator.
    progress_->setRange(0, std::max(1, 2 * static_cast<int>(paths_.size())));
    progress_->setValue(0);
    // Must come before StartNext, which returns at once when no batch is running.
    SetBusy(true);
    StartNext();
}

void CLmg2TxtBatchDlg::StartNext() {
    if (!running_)
        return; // cancelled while the next start was on its way
    ++index_;
    // An empty list gets here on the first call, so Finish counts no failures and the dialog
    // closes as accepted.
    if (index_ < 0 || index_ >= static_cast<int>(paths_.size())) {
        Finish();
        return;
    }
    const std::string& path = paths_[static_cast<size_t>(index_)];
    progress_->setValue(2 * index_);
    SetStatus(QStringLiteral("Reseting..."));
    SetStatus(QStringLiteral("Parsing %1...").arg(QString::fromStdString(Lmg2TxtDisplayName(path))));
    SetRowResult(index_, FileState::Running);

    // The previous file's process is let go only now, when the next one is about to replace it.
    DropProcess();
    // Started with posix_spawn: no code of this program runs in the child.
    process_ = new SpawnedProcess(this);
    process_->onFinished = [this](int code, bool crashed) { OnConverterFinished(code, crashed); };
    std::string reason;
    if (!process_->Start(converter_, BuildLmg2TxtArguments(path, options_), &reason))
        OnConverterFailedToStart(reason);
}

void CLmg2TxtBatchDlg::OnConverterFinished(int exitCode, bool crashed) {
    if (!running_)
        return;
    const bool ok = !crashed && exitCode == 0;
    // index_ still names the file that just ended, since only the queued StartNext moves it on.
    SetRowResult(index_, ok ? FileState::Done : FileState::Failed, crashed ? -1 : exitCode);
    progress_->setValue(2 * index_ + 1);
    // The next file starts from the event loop, once this process object
    // has finished its own signal.
    QMetaObject::invokeMethod(
        this, [this] { StartNext(); }, Qt::QueuedConnection);
}

void CLmg2TxtBatchDlg::OnConverterFailedToStart(const std::string& why) {
    if (!running_)
        return;
    SetRowResult(index_, FileState::NotStarted);
    const QString reason = QString::fromStdString(why);
    // Ends the batch: running_ is cleared, the later files are not tried and their rows stay in
    // Waiting, with an empty result text.
    SetBusy(false);
    SetStatus(QStringLiteral("Stopped: the converter could not be started."));
    ShowDialogMessage(QStringLiteral("Failed to start the converter \"%1\": %2")
                          .arg(QString::fromStdString(converter_), reason)
                          .toStdString());
}

void CLmg2TxtBatchDlg::Finish() {
    const int total = static_cast<int>(paths_.size());
    progress_->setValue(progress_->maximum());
    SetBusy(false);
    // Only Failed counts here. A converter that could not start and a cancelled batch both end
    // without reaching this method.
    const int failed = static_cast<int>(std::count_if(
        results_.begin(), results_.end(), [](const FileResult& r) { return r.state == FileState::Failed; }));
    if (failed == 0) {
        SetStatus(QString());
        // Calls done() directly because accept() is overridden to start a batch.
        done(QDialog::Accepted);
        return;
    }
    SetStatus(QStringLiteral("Finished: %1 of %2 files failed.").arg(failed).arg(total));
}

void CLmg2TxtBatchDlg::StopConverter() {
    const bool wasRunning = running_;
    // Cleared before anything else, so a StartNext still waiting in the event loop finds the batch
    // over and launches nothing.
    running_ = false;
    if (process_) {
        // The process may end during the waits below; without its callback that end isn't recorded
        // as a result.
        process_->onFinished = nullptr;
        if (process_->IsRunning()) {
            process_->Terminate();
            // Each wait lasts at most 3000 ms, so closing the dialog can block for up to about 6
            // seconds.
            if (!process_->WaitForFinished(kStopWaitMs)) {
                process_->Kill();
                process_->WaitForFinished(kStopWaitMs);
            }
        }
    }
    // Without a batch under way the rows keep their results, so closing after a finished run marks
    // nothing as cancelled.
    if (wasRunning && list_) {
        SetRowResult(index_, FileState::Cancelled);
        SetBusy(false);
    }
}

void CLmg2TxtBatchDlg::DropProcess() {
    if (!process_)
        return;
    // Keeps a late report of the old process from being booked on the next file's row.
    process_->onFinished = nullptr;
    // It may still be inside one of its own signals: let Qt delete it.
    process_->deleteLater();
    process_ = nullptr;
}

void CLmg2TxtBatchDlg::reject() {
    // Stopped first, so no converter is left running behind a closed dialog.
    StopConverter();
    QDialog::reject();
}
