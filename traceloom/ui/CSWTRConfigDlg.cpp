/*
 * Lets the user set the time scale and task filter, start and stop logging, and save the trace to
 * a file. Prepare stores the callbacks first; the buttons then read the controls with UpdateData
 * and hand the settings to a RaruConfigActions built for that call. A stop that yields data starts
 * a download in the capture object, which reports back through OnMessage. The capture object is
 * not owned here and a download can outlast the dialog, so OnInitDialog looks at its state and a
 * timer watches for its end.
 */
#include "CSWTRConfigDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CFileDialogEx.h"
#include "TargetCapability.h"
#include "TraceloomSharedData.h"

namespace {
// In a Qt button text, && shows one ampersand and the single & makes D the shortcut key.
constexpr const char* kSwtrStopText = "Stop\n&&\n&Dump";
constexpr const char* kSwtrStopLoggingText = "Stop Logging";
constexpr const char* kSwtrUnitDefault = "/16 (ms)";
constexpr const char* kSwtrUnitLogging = "/1000 (ms)";
constexpr const char* kSwtrUnitNewScale = "/1 (ms)";
constexpr const char* kSwtrTimeScaleRangeText = "Please enter an integer between 1 and 1000.";
constexpr int kSwtrTimerMs = 1000;
} // namespace

// One set shared by all dialog objects. It keeps what the last successful Prepare stored, so a
// dialog opened later still finds the capability and the memory callbacks.
RaruConfigCallbacks& SwtrCaptureCallbacks() {
    static RaruConfigCallbacks callbacks;
    return callbacks;
}

// Without a capture object of its own the dialog works on the shared one.
CSWTRConfigDlg::CSWTRConfigDlg(QWidget* parent, RaruCapture* capture)
    : CommonDialog(parent), capture_(capture ? capture : &TraceloomCaptureState()) {
    setObjectName("SWTRConfigDlg");
    setWindowTitle("Config Software Tracer");
    auto* layout = new QVBoxLayout(this);

    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel("Time scale:", this));
    scaleRow->addWidget(MakeControl<QLineEdit>(kIdTimeScale));
    scaleRow->addWidget(MakeControl<QLabel>(kIdUnit, kSwtrUnitDefault));
    scaleRow->addStretch();
    layout->addLayout(scaleRow);

    auto* filter = new QGroupBox("Filter", this);
    auto* grid = new QGridLayout(filter);
    auto* all = MakeControl<QRadioButton>(kIdAllTasks, "All task");
    auto* user = MakeControl<QRadioButton>(kIdUserTasks, "User specified task");
    grid->addWidget(all, 0, 0, 1, 4);
    grid->addWidget(user, 1, 0, 1, 4);
    for (int i = 0; i < kRaruTaskCount; ++i) {
        // Two tasks share a row, each with a label and an edit. For i = 3 this gives row 3, label
        // column 2 and edit column 3.
        const int row = 2 + i / 2;
        const int column = (i % 2) * 2;
        grid->addWidget(new QLabel(QString("%1.").arg(i + 1), filter), row, column);
        auto* edit = MakeControl<QLineEdit>(kIdTaskEdits[i]);
        grid->addWidget(edit, row, column + 1);
    }
    layout->addWidget(filter);

    auto* buttons = new QHBoxLayout;
    auto* start = MakeControl<QPushButton>(kIdStart, "&Start Logging");
    auto* stop = MakeControl<QPushButton>(kIdStop, kSwtrStopText);
    auto* cancel = MakeControl<QPushButton>(kIdCancel, "&Cancel");
    for (QPushButton* b : {start, stop, cancel}) {
        // Buttons in a QDialog are auto-default, so Enter in an edit field could otherwise press
        // one of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->addWidget(MakeControl<QLabel>(kIdStatus, kRaruStatusIdle));
    progress_ = new QProgressBar(this);
    progress_->setObjectName("SwtrProgress");
    progress_->setVisible(false);
    layout->addWidget(progress_);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(MakeButton(2, "Close"));
    layout->addLayout(close);

    timer_ = new QTimer(this);
    // The timer is only set up here; OnInitDialog starts it each time the dialog opens.
    timer_->setInterval(kSwtrTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(start, &QPushButton::clicked, this, [this] { OnButtonStart(); });
    connect(stop, &QPushButton::clicked, this, [this] { OnButtonStop(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnButtonCancel(); });
    connect(all, &QRadioButton::clicked, this, [this] { OnRadio1(); });
    connect(user, &QRadioButton::clicked, this, [this] { OnRadio2(); });
    capture_->SetReceiver(Ref());
}

CSWTRConfigDlg::~CSWTRConfigDlg() {
    // A download that goes on finds no receiver: its messages are dropped.
    capture_->SetReceiver({});
    DetachReceiver();
}

// Without a capability it returns false and leaves the earlier callbacks and the receiver as they
// were.
bool CSWTRConfigDlg::Prepare(const RaruConfigCallbacks& callbacks) {
    if (!callbacks.capability)
        return false;
    startCallback = callbacks.start;
    queryHeaderCallback = callbacks.queryHeader;
    stopCallback = callbacks.stop;
    SwtrCaptureCallbacks() = callbacks;
    // The destructor of another dialog on the same capture object clears the receiver, so it is
    // set again here.
    capture_->SetReceiver(Ref());
    return true;
}

void CSWTRConfigDlg::OnAdvanceConfigRARU(RaruStartFn start, RaruQueryHeaderFn queryHeader, RaruStopFn stop,
                                         RaruReadMemoryFn readMemory, RaruAbortFn abort,
                                         const TargetCapability* capability, bool hint) {
    RaruConfigCallbacks callbacks;
    callbacks.start = start;
    callbacks.queryHeader = queryHeader;
    callbacks.stop = stop;
    callbacks.readMemory = readMemory;
    callbacks.abort = abort;
    callbacks.capability = capability;
    callbacks.hint = hint;
    if (!Prepare(callbacks))
        return;
    // Blocks until the dialog is closed.
    exec();
}

// The dialog's own start, query and stop callbacks replace the shared ones; the rest comes from
// the shared set. Building the object anew for each call picks up changes to either.
RaruConfigActions CSWTRConfigDlg::Actions() {
    RaruConfigCallbacks callbacks = SwtrCaptureCallbacks();
    callbacks.start = startCallback;
    callbacks.queryHeader = queryHeaderCallback;
    callbacks.stop = stopCallback;
    return RaruConfigActions(callbacks, [](const std::string& text) { ShowDialogMessage(text); });
}

void CSWTRConfigDlg::OnInitDialog() {
    const TargetCapability* capability = SwtrCaptureCallbacks().capability;
    auto flag = [capability](int index) {
        // A missing capability counts as a target that supports none of the flags.
        return capability && capability->IsSupported(static_cast<uint32_t>(index));
    };
    Control<QLineEdit>(kIdTimeScale)->setText(QString::number(timeScale));
    for (int i = 0; i < kRaruTaskCount; ++i)
        Control<QLineEdit>(kIdTaskEdits[i])->setText(taskNames[i]);
    auto* stop = Control<QPushButton>(kIdStop);
    auto* unit = Control<QLabel>(kIdUnit);
    auto* user = Control<QRadioButton>(kIdUserTasks);
    stop->setText(kSwtrStopText);
    unit->setText(kSwtrUnitDefault);
    user->setEnabled(true);
    if (flag(TargetCapability::kTarskRaruHeader)) {
        // With this flag the user filter can't be chosen, so a selection kept from an earlier
        // opening is set back to all tasks before the radio buttons are set below.
        taskSelection = 0;
        user->setEnabled(false);
        stop->setText(kSwtrStopLoggingText);
        unit->setText(kSwtrUnitLogging);
    }
    // Comes after the block above, so its unit text wins when the target has both flags.
    if (flag(TargetCapability::kRaruNewTimeScale))
        unit->setText(kSwtrUnitNewScale);
    // setChecked doesn't send clicked, so the handler that enables or disables the edits is called
    // by hand afterwards.
    Control<QRadioButton>(taskSelection == 1 ? kIdUserTasks : kIdAllTasks)->setChecked(true);
    if (taskSelection == 1)
        OnRadio2();
    else
        OnRadio1();
    // A download begun earlier may still be running. Start and Stop are then locked from the
    // outset, while one that has ended is released first.
    if (capture_->IsRunning()) {
        SetStatus(kRaruStatusDownloading);
        UpdateControl_Downloading();
    } else {
        capture_->Reap();
        SetStatus(kRaruStatusIdle);
        UpdateControl_Idle();
    }
    timer_->start();
}

void CSWTRConfigDlg::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, for instance on minimising, and the timer
    // goes on. Only a hide by the program stops it.
    if (!event->spontaneous())
        timer_->stop();
    CommonDialog::hideEvent(event);
}

void CSWTRConfigDlg::SetStatus(const char* text) {
    Control<QLabel>(kIdStatus)->setText(text);
}

void CSWTRConfigDlg::OnTimer() {
    // Held but no longer running means the download has ended and still has to be released. This
    // brings the controls back to idle even if no finish message has been handled.
    if (capture_->IsHeld() && !capture_->IsRunning()) {
        capture_->Reap();
        SetStatus(kRaruStatusIdle);
        UpdateControl_Idle();
    }
}

void CSWTRConfigDlg::UpdateControl_Downloading() {
    Control<QPushButton>(kIdStart)->setEnabled(false);
    Control<QPushButton>(kIdStop)->setEnabled(false);
    Control<QPushButton>(kIdCancel)->setEnabled(true);
}

void CSWTRConfigDlg::UpdateControl_Idle() {
    Control<QPushButton>(kIdStart)->setEnabled(true);
    Control<QPushButton>(kIdStop)->setEnabled(true);
    Control<QPushButton>(kIdCancel)->setEnabled(false);
    progress_->setVisible(false);
}

// The edits are only disabled: their texts stay, and UpdateData still reads them.
void CSWTRConfigDlg::OnRadio1() {
    taskSelection = 0;
    for (int id : kIdTaskEdits)
        Control<QLineEdit>(id)->setEnabled(false);
}

void CSWTRConfigDlg::OnRadio2() {
    taskSelection = 1;
    for (int id : kIdTaskEdits)
        Control<QLineEdit>(id)->setEnabled(true);
}

// Names and selection are stored before the time scale is checked, so they change even when the
// result is false. The time scale itself keeps its last valid value. Blanks around the number are
// dropped: " 250 " gives 250, while 0, 1001, letters or an empty field bring up the message.
bool CSWTRConfigDlg::UpdateData() {
    for (int i = 0; i < kRaruTaskCount; ++i)
        taskNames[i] = Control<QLineEdit>(kIdTaskEdits[i])->text();
    taskSelection = Control<QRadioButton>(kIdUserTasks)->isChecked() ? 1 : 0;
    bool ok = false;
    const int value = Control<QLineEdit>(kIdTimeScale)->text().trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 1000) {
        ShowDialogMessage(kSwtrTimeScaleRangeText);
        return false;
    }
    timeScale = value;
    return true;
}

RaruConfigActions::Settings CSWTRConfigDlg::SettingsOf() const {
    RaruConfigActions::Settings settings;
    settings.timeScale = timeScale;
    settings.taskSelection = taskSelection;
    for (int i = 0; i < kRaruTaskCount; ++i)
        settings.taskNames[i] = taskNames[i].toStdString();
    return settings;
}

bool CSWTRConfigDlg::Start(bool waitForAnswer) {
    // A time scale the range check refused is not sent.
    if (!UpdateData())
        return false;
    Actions().Start(waitForAnswer, SettingsOf(), traceloom_shared_data.jobList);
    // True means the settings passed the check and were handed on; it tells nothing about the
    // target's answer.
    return true;
}

void CSWTRConfigDlg::OnButtonStart() {
    if (!UpdateData())
        return;
    Actions().OnButtonStart(SettingsOf(), traceloom_shared_data.jobList);
}

void CSWTRConfigDlg::OnButtonStop() {
    // The result is left aside on purpose of stopping: a refused time scale shows its message but
    // doesn't hold up the stop.
    UpdateData();
    RaruDownloadRange range;
    if (Actions().OnButtonStop(traceloom_shared_data.jobList, range) != RaruConfigActions::StopOutcome::Download)
        return;
    // Releases a download that has ended. If the capture object is still held after that, one is
    // in progress and no second one may start.
    capture_->Reap();
    if (capture_->IsHeld())
        return;
    const std::string path = chooseFile ? chooseFile() : AskSavePath();
    if (path.empty())
        return;
    // The dialog has no members for reading memory, aborting or the hint, so these come from the
    // shared set.
    const RaruConfigCallbacks& callbacks = SwtrCaptureCallbacks();
    RaruDownloadRequest request;
    request.path = path;
    request.header = RaruHeaderOf(traceloom_shared_data.jobList);
    request.range = range;
    request.readMemory = callbacks.readMemory;
    request.abort = callbacks.abort;
    request.hint = callbacks.hint;
    // The receiver must be in place before the download starts, or its first messages could be
    // lost.
    capture_->SetReceiver(Ref());
    // The request is moved from and must not be used after this call.
    if (!capture_->StartDownload(std::move(request))) {
        ShowDialogMessage(kRaruThreadFailed);
        return;
    }
    // The bar counts thousandths, matching the factor of 1000 in OnMessage.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setVisible(true);
    SetStatus(kRaruStatusDownloading);
    UpdateControl_Downloading();
}

void CSWTRConfigDlg::Stop(bool download) {
    UpdateData();
    RaruDownloadRange range;
    Actions().Stop(download, traceloom_shared_data.jobList, range);
}

void CSWTRConfigDlg::OnButtonCancel() {
    // Only asks for the end. The controls change later, when the finish message arrives or the
    // timer sees that the download has stopped.
    capture_->Cancel();
}

std::string CSWTRConfigDlg::AskSavePath() {
    CFileDialogEx dialog(false, "", kRaruDefaultFileName, kRaruFileFilter, this, false);
    // Turning the option off makes the dialog ask before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A dismissed dialog gives an empty path, which OnButtonStop takes as no download.
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

void CSWTRConfigDlg::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case kRaruMsgProgress:
        // A total of zero is skipped, as it would divide by zero. With 512 of 2048 done the bar
        // goes to 250. Multiplying as double keeps large sizes from overflowing.
        if (message.lParam > 0)
            progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(message.wParam) /
                                                 static_cast<double>(message.lParam)));
        break;
    case kRaruMsgText:
        if (auto* text = static_cast<std::string*>(message.payload.Get()))
            ShowDialogMessage(*text);
        break;
    case kRaruMsgQuestion: {
        const auto* text = static_cast<std::string*>(message.payload.Get());
        const std::string question = text ? *text : std::string(kRaruRetryQuestion);
        bool yes = false;
        // askYesNo, when set, answers in place of the message box.
        if (askYesNo)
            yes = askYesNo(question);
        else
            yes = QMessageBox::question(isVisible() ? this : parentWidget(), "Lumbrix", QString::fromStdString(question),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        // wParam goes back with the answer, so that the capture object can tell which question it
        // belongs to.
        capture_->Answer(static_cast<uint64_t>(message.wParam), yes);
        break;
    }
    case kRaruMsgFinished: {
        auto* result = static_cast<RaruDownloadResult*>(message.payload.Get());
        if (!result)
            break;
        // The start times of the first record, handed back by the thread.
        if (result->startTimesCorrected) {
            traceloom_shared_data.jobList.headerStartTime1 = result->headerStartTime1;
            traceloom_shared_data.jobList.headerStartTime2 = result->headerStartTime2;
        }
        // The text is copied before Reap, so the message below doesn't depend on the payload. It
        // is shown last, when the controls are already idle again.
        const std::string text = result->text;
        capture_->Reap();
        SetStatus(kRaruStatusIdle);
        UpdateControl_Idle();
        if (!text.empty())
            ShowDialogMessage(text);
        break;
    }
    default:
        break;
    }
}
