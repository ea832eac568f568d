/*
 * Reads target variables by name, or bytes at an address, one batch at a time while the window
 * stays usable. The read commands build a request and pass it to Start, which creates worker_; a
 * timer polls it, and FinishReading joins it, reports the names read and unlocks the buttons. A
 * non-null worker_ is the busy state that the read commands test first, so each path that ends a
 * batch has to reset it.
 */
#include "CDlgReadVar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CommonDialog.h"
#include "LumbrixTran.h"
#include "MainFrameMessages.h"
#include "TargetToolWidgets.h"
#include "ThreadHandOver.h"

CDlgReadVar::CDlgReadVar(LumbrixTran& engine, TargetToolHooks hooks, QWidget* parent, int64_t watchdogMs)
    : QDialog(parent), engine_(engine), hooks_(std::move(hooks)), reads_(engine, watchdogMs) {
    setWindowTitle(kTitle);
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* variables = new QGroupBox("Variable", this);
    auto* variableBox = new QVBoxLayout(variables);
    list_ = NamedControl<QListWidget>(variables, IDC_VARIABLES);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are kept in text order, whatever order VariableNames returns, so the requests take
    // their names from the rows and not from the table.
    list_->setSortingEnabled(true);
    variableBox->addWidget(list_);
    left->addWidget(variables);
    auto* addressGroup = new QGroupBox("Target Hex Address (0x123)", this);
    auto* addressBox = new QGridLayout(addressGroup);
    address_ = NamedControl<QLineEdit>(addressGroup, IDC_ADDRESS, "0x00000123");
    length_ = NamedControl<QLineEdit>(addressGroup, IDC_LENGTH, "4");
    addressBox->addWidget(address_, 0, 0, 1, 2);
    addressBox->addWidget(new QLabel("Length (bytes)", addressGroup), 1, 0);
    addressBox->addWidget(length_, 1, 1);
    left->addWidget(addressGroup);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ReadStatus"));
    status_->setWordWrap(true);
    left->addWidget(status_);
    layout->addLayout(left);
    auto* buttons = new QVBoxLayout;
    read_ = NamedControl<QPushButton>(this, IDC_READ, "&Read");
    readAll_ = NamedControl<QPushButton>(this, IDC_READ_ALL, "R&ead All");
    readAddr_ = NamedControl<QPushButton>(this, IDC_READ_ADDR, "Rea&d Addr");
    assert_ = NamedControl<QPushButton>(this, IDC_ASSERT, "&Assert");
    auto* exit = NamedControl<QPushButton>(this, 2, "&Exit");
    for (QPushButton* b : {read_, readAll_, readAddr_, assert_, exit})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(read_, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(readAll_, &QPushButton::clicked, this, [this] { OnReadAll(); });
    connect(readAddr_, &QPushButton::clicked, this, [this] { OnReadAddr(); });
    connect(assert_, &QPushButton::clicked, this, [this] { OnAssert(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnCancel(); });
    timer_ = new QTimer(this);
    // Runs only during a batch: Start starts it, FinishReading and OnCancel stop it.
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    // OnInitDialog: every global variable of the engine's table.
    for (const std::string& name : reads_.VariableNames())
        list_->addItem(QString::fromStdString(name));
}

// worker_ is declared after reads_, so it is destroyed first, while the reads_ it was built with
// still exists.
CDlgReadVar::~CDlgReadVar() {
    if (worker_)
        worker_->Stop();
}

// During a named or address read all four buttons are off. During "R&ead All" that button alone
// stays on and reads "&Stop", since pressing it again ends the batch. "&Exit" is not touched, so
// the user can leave at any time.
void CDlgReadVar::SetBusy(bool busy, bool readAll) {
    read_->setEnabled(!busy);
    readAddr_->setEnabled(!busy);
    assert_->setEnabled(!busy);
    readAll_->setEnabled(!busy || readAll);
    readAll_->setText(busy && readAll ? "&Stop" : "R&ead All");
}

void CDlgReadVar::Start(TargetReadWorker::Request request, bool readAll) {
    request.onRow = [this](size_t row) {
        // Queued, so the list is touched only on the dialog's own thread and the reads do not wait
        // for the scrolling. Qt drops a call still pending when the dialog is destroyed. A row
        // outside the list gives a null item and is ignored.
        QMetaObject::invokeMethod(
            this,
            HandedOver([this, row] {
                if (QListWidgetItem* item = list_->item(int(row)))
                    list_->scrollToItem(item, QAbstractItemView::PositionAtTop);
            }),
            Qt::QueuedConnection);
    };
    worker_ = std::make_unique<TargetReadWorker>(reads_, engine_, std::move(request));
    // Without the reset a worker that failed to start would leave the dialog busy for good. The
    // buttons need no undo, as SetBusy comes later.
    if (!worker_->Start()) {
        worker_.reset();
        return;
    }
    SetBusy(true, readAll);
    timer_->start();
}

void CDlgReadVar::OnTimer() {
    // Joining only a finished worker keeps the tick short; the UI thread does not wait for a read
    // here.
    if (!worker_ || !worker_->Finished())
        return;
    FinishReading();
}

// Also called before the batch is over, by "&Stop"; Join then blocks the UI thread until the
// worker ends.
void CDlgReadVar::FinishReading() {
    if (!worker_)
        return;
    worker_->Join();
    // Both results are copied out first, because the reset destroys the worker that holds them.
    const std::string failure = worker_->Failure();
    const std::vector<std::string> read = worker_->Read();
    worker_.reset();
    status_->setText(QString::fromStdString(ReadResultText(read)));
    timer_->stop();
    SetBusy(false, false);
    // Shown last, when the worker is gone, the timer stopped and the buttons back, so events
    // handled while the message is open find an idle dialog.
    if (!failure.empty())
        ShowDialogMessage(failure);
}

QString CDlgReadVar::StatusText() const {
    return status_->text();
}

// For "a" and "b" the text starts "Read a, b."; for no names it is empty, which clears the status
// line of an earlier batch.
std::string CDlgReadVar::ReadResultText(const std::vector<std::string>& read) {
    if (read.empty())
        return {};
    std::string names;
    for (const std::string& name : read)
        names += (names.empty() ? "" : ", ") + name;
    return "Read " + names +
           ". The target's answer is a record of the capture: its \"Var/Mem\" row in the PS view shows "
           "the value in the detail pane.";
}

void CDlgReadVar::OnRead() {
    if (worker_)
        return;
    TargetReadWorker::Request request;
    // Names go into the request in row order, not in the order they were selected. With no
    // selection nothing starts.
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->isSelected())
            request.names.push_back(list_->item(row)->text().toStdString());
    if (!request.names.empty())
        Start(std::move(request), false);
}

void CDlgReadVar::OnReadAll() {
    if (worker_) {
        // "&Stop": the batch ends after the current read.
        worker_->Stop();
        // Finishing at once, without waiting for the timer, also reports the names read before the
        // stop.
        FinishReading();
        return;
    }
    TargetReadWorker::Request request;
    for (int row = 0; row < list_->count(); ++row)
        request.names.push_back(list_->item(row)->text().toStdString());
    if (request.names.empty())
        return;
    // Only this batch gets the connected hook as its condition for going on; the other two
    // requests leave mayGoOn unset.
    request.mayGoOn = hooks_.connected;
    Start(std::move(request), true);
}

void CDlgReadVar::OnReadAddr() {
    if (worker_)
        return;
    bool number = false;
    // Decimal only: " 16 " gives 16, while "0x10", "-1" and an empty field fail. The message below
    // spells out the limits, so it has to change together with kMinLength and kMaxLength.
    const unsigned length = length_->text().trimmed().toUInt(&number);
    if (!number || length < TargetVariableReads::kMinLength || length > TargetVariableReads::kMaxLength) {
        ShowDialogMessage("Please enter an integer between 1 and 1024.");
        length_->setFocus();
        return;
    }
    uint32_t address = 0;
    if (!TargetVariableReads::ParseAddress(address_->text().toStdString(), address))
        return;
    TargetReadWorker::Request request;
    request.address = true;
    request.addressValue = address;
    request.length = length;
    Start(std::move(request), false);
}

void CDlgReadVar::OnAssert() {
    const bool yes = AskForceAssert(this, hooks_);
    if (!yes)
        return;
    int out = 0;
    // Success needs both a true return and a zero out value; either one failing brings up the
    // message.
    if (!engine_.ForceAssert(&out) || out != 0)
        ShowDialogMessage("Failed to assert target. Please see [View] -> [Lumbrix information]");
}

void CDlgReadVar::OnCancel() {
    // "&Exit", Escape and the window's close button all lead here. left_ is never cleared, so the
    // main frame gets its message once, even when a close event follows "&Exit".
    if (left_)
        return;
    left_ = true;
    if (worker_) {
        worker_->Stop();
        worker_.reset();
    }
    timer_->stop();
    hide();
    if (hooks_.postToMainFrame)
        hooks_.postToMainFrame(UM_CLOSE_READVAR_DLG);
}

void CDlgReadVar::closeEvent(QCloseEvent* event) {
    OnCancel();
    event->accept();
}
