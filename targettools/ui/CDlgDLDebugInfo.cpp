/*
 * Starts a memory dump, shows its progress and closes itself afterwards when nobody is at the
 * controls. The dialog owns the session and is also its host: the session does the work on a
 * worker and calls back into the dialog. Callbacks that touch widgets are queued to the dialog's
 * thread through OnUi, and questions make the worker wait in AskOnUi until they are answered or
 * the run stops. The end of a dump is noticed by a timer that polls the session. The ways out lead
 * through Leave, which acts once and leaves the session before telling the main frame.
 */
#include "CDlgDLDebugInfo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "CDlgMemoryDumpInfo.h"
#include "CDirDialog.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "MainFrameMessages.h"
#include "TargetToolWidgets.h"
#include "ThreadHandOver.h"

CDlgDLDebugInfo::CDlgDLDebugInfo(LumbrixTran& engine, TargetToolHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)), session_(engine, *this) {
    setWindowTitle(kTitle);
    setModal(false);
    // Passed to the session right after its construction, before a button or the timer can start
    // anything.
    session_.Target().connected = hooks_.connected;
    auto* layout = new QVBoxLayout(this);
    auto* pathGroup = new QGroupBox("Path", this);
    auto* pathRow = new QHBoxLayout(pathGroup);
    path_ = NamedControl<QLineEdit>(pathGroup, IDC_PATH);
    browse_ = NamedControl<QPushButton>(pathGroup, IDC_BROWSE, "...");
    pathRow->addWidget(path_);
    pathRow->addWidget(browse_);
    layout->addWidget(pathGroup);
    // The type group and the output-mode radios exist but stay hidden.
    auto* typeGroup = NamedControl<QGroupBox>(this, IDC_TYPE_GROUP, "Type");
    auto* typeRow = new QHBoxLayout(typeGroup);
    typeRow->addWidget(NamedControl<QComboBox>(typeGroup, IDC_TYPE));
    auto* single = NamedControl<QRadioButton>(typeGroup, IDC_SINGLE, "Single MemoryDump.bin");
    auto* multiple = NamedControl<QRadioButton>(typeGroup, IDC_MULTIPLE, "Multiple *.bin");
    typeRow->addWidget(single);
    typeRow->addWidget(multiple);
    // The radios only mirror the session's mode. ChooseOutputPath reads that mode from the
    // session, not from them.
    single->setChecked(session_.State().singleMode);
    multiple->setChecked(!session_.State().singleMode);
    typeGroup->hide();
    layout->addWidget(typeGroup);
    // The status text takes the place of the hidden type group.
    status_ = NamedControl<QLabel>(this, IDC_STATUS, "Status: ");
    status_->setMinimumWidth(360);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    dump_ = NamedControl<QPushButton>(this, IDC_MEMORY_DUMP, "&Memory Dump");
    assert_ = NamedControl<QPushButton>(this, IDC_ASSERT, "&Assert");
    exit_ = NamedControl<QPushButton>(this, 2, "&Exit");
    for (QPushButton* b : {dump_, assert_, exit_})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(dump_, &QPushButton::clicked, this, [this] { OnMemoryDump(); });
    connect(assert_, &QPushButton::clicked, this, [this] { OnAssert(); });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowsePath(); });
    connect(exit_, &QPushButton::clicked, this, [this] { OnCancel(); });
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    // Polls once a second, so "Done" and the closing of an unattended dialog can come up to about
    // a second after the end.
    timer_->start(1000);
}

CDlgDLDebugInfo::~CDlgDLDebugInfo() {
    // The worker is joined while every hook it may call is still here.
    if (!left_)
        session_.Leave(false);
}

QString CDlgDLDebugInfo::StatusText() const { return status_->text(); }

void CDlgDLDebugInfo::ShowStatus(const QString& text) { status_->setText(text); }

void CDlgDLDebugInfo::SetDumpPath(const std::string& path, bool interactive) {
    session_.SetDumpPath(path, interactive);
    // Shows the path read back from the session rather than the argument, so the field agrees with
    // what the dump will use.
    path_->setText(QString::fromStdString(session_.DumpPath()));
}

void CDlgDLDebugInfo::OnMemoryDump() {
    // The field can be edited by hand, so its text is taken over at the last moment. The
    // interactive flag is passed back unchanged.
    session_.SetDumpPath(path_->text().toStdString(), session_.State().interactive);
    if (!session_.Start()) {
        // If the start fails, an interactive dialog stays open for another try. Otherwise nobody
        // would close it, so it leaves.
        if (!session_.State().interactive)
            Leave(false);
        return;
    }
    path_->setText(QString::fromStdString(session_.DumpPath()));
    // Stays off until OnTimer sees the end, which keeps a second dump from being started from
    // here.
    dump_->setEnabled(false);
    ShowStatus("Downloading");
}

void CDlgDLDebugInfo::OnTimer() {
    if (!session_.PollFinished())
        return;
    ShowStatus("Done");
    dump_->setEnabled(true);
    // An unattended dialog leaves without cancelling, as the dump is already over.
    if (!session_.State().interactive)
        Leave(false);
}

void CDlgDLDebugInfo::OnAssert() {
    const bool yes = AskForceAssert(this, hooks_);
    if (yes)
        session_.ForceAssert();
}

std::string CDlgDLDebugInfo::ChooseOutputPath() {
    // The chooser runs its own event loop, so these buttons are off until it returns.
    for (QPushButton* b : {dump_, browse_, exit_})
        b->setEnabled(false);
    std::string chosen;
    if (session_.State().singleMode) {
        QFileDialog dialog(this, QString(), path_->text(), "bin Files (*.bin);;All Files (*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Offers a default name in the folder taken from the path field.
        dialog.selectFile("MemoryDump.bin");
        if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front().toStdString();
    } else {
        CDirDialog folder("Set Output Path", path_->text().toStdString(), false, this);
        folder.DoBrowse();
        chosen = folder.GetPath(); // a cancelled chooser leaves the starting folder
        // The slash marks the choice as a folder: "/tmp/dump" becomes "/tmp/dump/". An empty
        // choice stays empty, which callers read as nothing chosen.
        if (!chosen.empty() && chosen.back() != '/')
            chosen += '/';
    }
    for (QPushButton* b : {dump_, browse_, exit_})
        b->setEnabled(true);
    // A running dump can also open this chooser, through ChooseDumpPath. The loop above has just
    // enabled the dump button, so it is switched off again in that case.
    dump_->setEnabled(!session_.Running());
    return chosen;
}

void CDlgDLDebugInfo::OnBrowsePath() {
    const std::string chosen = ChooseOutputPath();
    if (!chosen.empty())
        SetDumpPath(chosen, session_.State().interactive);
}

void CDlgDLDebugInfo::OnDumpProgress(int percent) { ShowStatus(QString("Status: %1%").arg(percent)); }

void CDlgDLDebugInfo::OnDumpError(const std::string& error, const std::string& hint) {
    // A new error replaces the window of the previous one instead of piling up.
    if (info_)
        info_->close();
    info_ = new CDlgMemoryDumpInfo(error, hint, this);
    // The window deletes itself when closed, by the user or by the code here.
    info_->setAttribute(Qt::WA_DeleteOnClose);
    info_->show();
}

void CDlgDLDebugInfo::Leave(bool cancel) {
    if (left_)
        return;
    // Set before anything else, so a second call, such as a close event after Exit, returns at
    // once and the main frame gets one message.
    left_ = true;
    timer_->stop();
    // The timer is stopped first, so no later tick polls a session that has been left.
    session_.Leave(cancel);
    if (info_)
        info_->close();
    hide();
    if (hooks_.postToMainFrame)
        hooks_.postToMainFrame(UM_CLOSE_MEMDUMP_DLG);
}

// Leaves with cancel set, whereas closing the window passes false and first stores the typed path.
void CDlgDLDebugInfo::OnCancel() { Leave(true); }

void CDlgDLDebugInfo::closeEvent(QCloseEvent* event) {
    session_.SetDumpPath(path_->text().toStdString(), session_.State().interactive);
    Leave(false);
    event->accept();
}

// ------------------------------------------------------------ DumpHost

void CDlgDLDebugInfo::OnUi(std::function<void()> work) {
    // Queued even when called on the dialog's own thread, so the work runs after the caller has
    // moved on. It must therefore own what it uses, which is why the callers capture texts by
    // value.
    QMetaObject::invokeMethod(this, HandedOver(std::move(work)), Qt::QueuedConnection);
}

void CDlgDLDebugInfo::LogLumInfo(const std::string& line) {
    if (hooks_.logLumInfo)
        hooks_.logLumInfo(line);
}

void CDlgDLDebugInfo::ShowDumpInfo(const std::string& text) {
    // Doesn't capture the dialog, as the message needs nothing but its text.
    OnUi([text] { ShowDialogMessage(text, CDlgMemoryDumpInfo::kTitle); });
}

void CDlgDLDebugInfo::PostDumpError(const std::string& error, const std::string& hint) {
    OnUi([this, error, hint] { OnDumpError(error, hint); });
}

void CDlgDLDebugInfo::Progress(int percent) {
    OnUi([this, percent] { OnDumpProgress(percent); });
}

// Blocks the calling thread while the question runs on the dialog's thread. Calling it on that
// thread would stall, because the queued work could not run until the wait ends.
bool CDlgDLDebugInfo::AskOnUi(std::function<void()> question, const std::atomic<bool>& running) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        bool answered = false;
    };
    // Shared, because the wait can end early when the run stops. The queued work may still come
    // later and needs somewhere to write its answer.
    auto answer = std::make_shared<Answer>();
    OnUi([this, answer, question = std::move(question)] {
        // A question whose run has ended by the time its turn comes is not shown, but still counts
        // as answered so that the wait ends.
        if (session_.State().running)
            question();
        // Locked only after the question has returned. Held during it, the lock would keep the
        // waiting thread from waking up to look at the running flag.
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->answered = true;
        answer->ready.notify_all();
    });
    // Leaving the dialog clears the running flag: that answers Cancel.
    std::unique_lock<std::mutex> lock(answer->mutex);
    // The wait is cut into 50 ms pieces because clearing the running flag doesn't signal the
    // condition.
    while (!answer->answered && running)
        answer->ready.wait_for(lock, std::chrono::milliseconds(50));
    // An answer that arrives together with the end of the run is dropped.
    return answer->answered && running;
}

bool CDlgDLDebugInfo::AskRetry(const std::atomic<bool>& running) {
    // Shared for the same reason as the answer in AskOnUi: the box may close after this function
    // has returned.
    auto retry = std::make_shared<bool>(false);
    const bool answered = AskOnUi(
        [this, retry] {
            static const std::string question = "Failed to read memory.";
            *retry = hooks_.askRetry
                         ? hooks_.askRetry(question)
                         : QMessageBox::question(info_ ? static_cast<QWidget*>(info_) : this, kMessageCaption,
                                                 QString::fromStdString(question),
                                                 QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Retry;
        },
        running);
    // The value is read only if the question was answered. Until then the other thread may still
    // write it.
    return answered && *retry;
}

std::string CDlgDLDebugInfo::ChooseDumpPath(const std::atomic<bool>& running) {
    auto chosen = std::make_shared<std::string>();
    const bool answered = AskOnUi(
        [this, chosen] {
            *chosen = ChooseOutputPath();
            if (!chosen->empty())
                path_->setText(QString::fromStdString(NormalizeOutputPath(*chosen, session_.State().singleMode, false)));
        },
        running);
    // A stopped run and a cancelled file chooser both give an empty path. The caller gets the path
    // as chosen, while the field shows its normalized form.
    return answered ? *chosen : std::string();
}

// From here on the hooks are called directly and not through OnUi, so they run on the thread the
// session calls from and have to cope with that.
void CDlgDLDebugInfo::InjectAssertCallback() {
    if (hooks_.postToMainFrame)
        hooks_.postToMainFrame(UM_INJECT_ASSERT_CALLBACK);
}

void CDlgDLDebugInfo::SetDumpInProgress(bool on) {
    if (hooks_.setDumpInProgress)
        hooks_.setDumpInProgress(on);
}

void CDlgDLDebugInfo::SetTclDumping(bool on) {
    if (hooks_.setTclDumping)
        hooks_.setTclDumping(on);
}

void CDlgDLDebugInfo::SetTclDumpError() {
    if (hooks_.setTclDumpError)
        hooks_.setTclDumpError();
}

// Passes the outcome on as it is. Without a hook the call does nothing, as in the functions above.
void CDlgDLDebugInfo::FinishTclMemoryDump(bool ok) {
    if (hooks_.finishTclMemoryDump)
        hooks_.finishTclMemoryDump(ok);
}
