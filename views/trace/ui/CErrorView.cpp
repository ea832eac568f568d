/*
 * Drives a request and confirm cycle for exception records: OnRead and OnReset send a request,
 * turn the buttons off and start the timer, and either OnCnf or OnTimer ends the wait. state_ says
 * which confirm is expected. A read repeats itself, because DecodeReadCnf puts state_ back to
 * kReading after each record it shows, until an end marker, a bad confirm or a timeout stops it.
 * count_ covers the records of the current read, while records_ also owns those sent over from the
 * PS log, which arrive through OnShowPsRecord outside this cycle.
 */
#include "CErrorView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstdio>

#include "CommonDialog.h"
#include "DecodedRecords.h"
#include "FieldReading.h"
#include "HubServices.h"
#include "ExceptionRecordTools.h"
#include "TargetTypeDB.h"
#include "TimerService.h"

// The hub's constant and the view's are defined separately; if they drift apart, the build stops
// here instead of OnMessage ignoring the confirms.
static_assert(CErrorView::UM_EXCEPTION_CNF == UM_EXCEPTION_RECORD, "the hub's message to this view");

namespace {
constexpr int kSigned32 = 2;

std::string RecordNumText(int count) {
    char text[64];
    std::snprintf(text, sizeof text, CErrorView::kRecordNumText, count);
    return text;
}
} // namespace

// The result indexes kExceptionRecordTypes, so an unknown value still yields a usable index, 0,
// and is reported through the flag alone. For example, 4 gives 5 and 5 gives 1. The flag pointer
// may be null.
int CErrorView::RecordTypeOfCnf(int32_t exType, bool* unknown) {
    if (unknown)
        *unknown = false;
    switch (exType) {
    case 1:
    case 2:
    case 8:
        return 0;
    case 3:
    case 4:
        return 5;
    case 5:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    case 9:
        return 4;
    default:
        if (unknown)
            *unknown = true;
        return 0;
    }
}

// Differs from RecordTypeOfCnf for 3 and 4, which give 0 here instead of 5, and values outside the
// table are not flagged.
int CErrorView::RecordTypeOfPsRecord(int32_t exType) {
    switch (exType) {
    case 5:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    case 9:
        return 4;
    default:
        return 0;
    }
}

// The receiver base takes the queue before context is moved into context_, since bases are
// initialised ahead of members.
CErrorView::CErrorView(ErrorViewContext context, QWidget* parent)
    : QWidget(parent), MessageReceiver(context.queue), context_(std::move(context)) {
    // A caller may hand over only ownedTimers; context_ then keeps that service alive for as long
    // as the view uses the raw pointer.
    if (!context_.timers)
        context_.timers = context_.ownedTimers.get();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    read_ = new QPushButton(QStringLiteral("Read"), this);
    read_->setObjectName(QString::number(IDC_READ));
    read_->setGeometry(20, 10, 90, 20);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setObjectName(QString::number(IDC_RESET));
    reset_->setGeometry(130, 10, 90, 20);
    status_ = new QLabel(QStringLiteral("Status: "), this);
    status_->setObjectName(QString::number(IDC_STATUS));
    status_->setGeometry(240, 12, 760, 18);
    for (QWidget* control : {static_cast<QWidget*>(read_), static_cast<QWidget*>(reset_),
                             static_cast<QWidget*>(status_)})
        control->setFont(font);
    connect(read_, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
    // The handler captures this, which is why the destructor has to replace it.
    if (context_.timers)
        context_.timers->SetHandler([this](int id) { OnTimer(id); });

    // The exception file's access; without it the frame closes.
    ExceptionRecordTools* tools = context_.tools;
    NvramAccessHandle* access = tools && context_.engine ? tools->CreateNvramAccess(*context_.engine) : nullptr;
    if (access && context_.database && tools->Init(access, *context_.database, kExceptionNvramMode)) {
        access_ = access;
    } else {
        // access_ stays null on this path, so the destructor would not release a handle whose Init
        // failed; it has to go here.
        if (access)
            tools->DestroyNvramAccess(access);
        if (context_.closeFrame)
            context_.closeFrame();
    }
    if (context_.registerWindow)
        context_.registerWindow(Ref());
    if (context_.loggingState && context_.loggingState() == 2) {
        // The logging state is asked for once, here. From then on locked_ makes EnableButtons do
        // nothing, so the end of a request cannot turn the buttons back on.
        locked_ = true;
        read_->setEnabled(false);
        reset_->setEnabled(false);
        status_->setEnabled(false);
    }
}

CErrorView::~CErrorView() {
    // No message reaches the view from here on; whatever is still queued
    // for it is freed by the queue.
    DetachReceiver();
    if (context_.registerWindow)
        context_.registerWindow(nullptr);
    // The timer service can outlive the view, so both the running timer and the handler pointing
    // at this view are removed.
    if (context_.timers) {
        context_.timers->KillTimer(kTimerId);
        context_.timers->SetHandler({});
    }
    if (access_ && context_.tools)
        context_.tools->DestroyNvramAccess(access_);
    FreeRecords();
}

// Returns the whole label including its prefix, such as "Status: Record Num = 3.".
std::string CErrorView::StatusText() const {
    return status_->text().toStdString();
}

void CErrorView::SetStatus(const std::string& text) {
    status_->setText(QStringLiteral("Status: ") + QString::fromStdString(text));
}

void CErrorView::Show(const std::string& text) {
    if (context_.showMessage)
        context_.showMessage(text);
    else
        ShowDialogMessage(text);
}

void CErrorView::EnableButtons(bool enable) {
    if (locked_)
        return;
    read_->setEnabled(enable);
    reset_->setEnabled(enable);
}

void CErrorView::StartTimer() {
    if (context_.timers)
        context_.timers->SetTimer(kTimerId, kTimeoutMs);
}

void CErrorView::FreeRecords() {
    records_.clear();
}

// The old contents go before the request is sent, so with a pane present a failed send still
// leaves it empty. The pane is cleared ahead of the records it was showing.
void CErrorView::OnRead() {
    count_ = 0;
    if (context_.pane && context_.tools) {
        context_.tools->ClearRecords(context_.pane);
        FreeRecords();
    }
    // access_ is set only when tools exists, so testing access_ covers both pointers.
    if (access_ && context_.tools->SendRead(access_)) {
        state_ = kReading;
        EnableButtons(false);
        StartTimer();
    } else {
        Show(kReadFailedText);
    }
}

// The pane is left as it is until OnCnf sees a good confirm; a reset that fails or times out keeps
// the records on display.
void CErrorView::OnReset() {
    if (access_ && context_.tools->SendReset(access_)) {
        state_ = kResetting;
        EnableButtons(false);
        StartTimer();
    } else {
        Show(kResetFailedText);
    }
}

intptr_t CErrorView::OnCnf(std::unique_ptr<PS_Trc_Prim> record) {
    // The confirm ends the current wait. DecodeReadCnf starts a new one if another record is due,
    // so the 5000 ms limit applies to each confirm and not to the whole read.
    if (context_.timers)
        context_.timers->KillTimer(kTimerId);
    if (!record)
        return 0;
    switch (state_) {
    case kIdle:
        // A confirm that comes after OnTimer has given up lands here, since the timeout already
        // set the state to idle.
        SetStatus(kUnexpectedText);
        break; // the record is freed
    case kReading:
        // Idle is assumed first and only a shown record reverts it, so every failing path in
        // DecodeReadCnf ends the read without resetting the state itself.
        state_ = kIdle;
        if (DecodeReadCnf(*record)) {
            // The record is moved only after decoding has finished with it, and counted only once
            // shown. With three records shown, the end marker finds count_ at 3 and reports
            // "Record Num = 3.".
            records_.push_back(std::move(record));
            ++count_;
        }
        break;
    case kResetting: {
        state_ = kIdle;
        std::string error;
        if (access_ && context_.tools->ParseResetCnf(access_, *record, error)) {
            if (context_.pane)
                context_.tools->ClearRecords(context_.pane);
            SetStatus(kResetDoneText);
        } else {
            SetStatus(error);
        }
        break;
    }
    default:
        break;
    }
    // Skipped while a read goes on, which keeps the buttons off between two records.
    if (state_ == kIdle)
        EnableButtons(true);
    return 1;
}

// Returning false means the caller drops the record and the read is over; that covers the normal
// end as well as errors.
bool CErrorView::DecodeReadCnf(const PS_Trc_Prim& record) {
    if (!access_)
        return false;
    uint32_t length = 0;
    int32_t fileIndex = 0;
    std::string error;
    const uint8_t* data = context_.tools->ParseCnf(access_, record, length, fileIndex, error);
    if (!data) {
        SetStatus(error);
        return false;
    }
    const TargetTypeDB& db = *context_.database;
    const DataFormat* header = db.FindStruct(kHeaderStruct, true);
    // The header must fit before its fields are read. The second size check, against the full
    // record format, has to wait until ex_type has selected that format.
    if (!header || length < static_cast<uint32_t>(header->byteSize)) {
        SetStatus(kIncorrectText);
        return false;
    }
    // -1 in ex_nvram is the end marker and not an error; this confirm carries no record to show or
    // count.
    if (ReadFieldValue(db, data, length, "ex_nvram", kHeaderStruct, kSigned32) == -1) {
        SetStatus(RecordNumText(count_)); // the reading is finished
        return false;
    }
    const auto exType = static_cast<int32_t>(ReadFieldValue(db, data, length, "ex_type", kHeaderStruct, kSigned32));
    bool unknown = false;
    const int type = RecordTypeOfCnf(exType, &unknown);
    // An unknown type is only noted in the status line. Decoding carries on with record type 0,
    // and the read continues if the data is long enough for it.
    if (unknown)
        SetStatus(kUnknownTypeText);
    const DataFormat* format = db.FindStruct(kExceptionRecordTypes[type], true);
    if (!format || length < static_cast<uint32_t>(format->byteSize)) {
        SetStatus(kIncorrectText);
        return false;
    }
    if (!context_.pane)
        return false;
    context_.tools->ShowRecord(context_.pane, *format, data, length);
    // The next record is awaited.
    state_ = kReading;
    EnableButtons(false);
    StartTimer();
    return true;
}

// Neither state_, count_ nor the timer is touched, so a record from the PS log can arrive in the
// middle of a read without changing its progress or its final count.
void CErrorView::OnShowPsRecord(std::unique_ptr<PS_Trc_Prim> record) {
    if (!record || !context_.pane || !access_)
        return;
    ExceptionRecordTools& tools = *context_.tools;
    uint32_t length = 0;
    int32_t fileIndex = 0;
    std::string error;
    const uint8_t* data = tools.ParseCnf(access_, *record, length, fileIndex, error);
    if (!data) {
        tools.ShowText(context_.pane, error);
        return;
    }
    const TargetTypeDB& db = *context_.database;
    const DataFormat* header = db.FindStruct(kHeaderStruct, true);
    if (!header || length < static_cast<uint32_t>(header->byteSize)) {
        SetStatus(kIncorrectText);
        return;
    }
    const auto exType = static_cast<int32_t>(ReadFieldValue(db, data, length, "ex_type", kHeaderStruct, kSigned32));
    const DataFormat* format = db.FindStruct(kExceptionRecordTypes[RecordTypeOfPsRecord(exType)], true);
    if (!format || length < static_cast<uint32_t>(format->byteSize)) {
        tools.ShowText(context_.pane, kIncorrectText);
        return;
    }
    tools.ShowRecord(context_.pane, *format, data, length);
    // Kept only after it was shown; on the early returns above, the unique_ptr frees it.
    records_.push_back(std::move(record));
}

void CErrorView::OnTimer(int id) {
    if (id != kTimerId)
        return;
    // Stopping the timer first makes it fire once per request.
    context_.timers->KillTimer(kTimerId);
    // Silence during a read is reported like a normal end, with the number shown so far, for
    // example "Record Num = 0." if nothing came. Only a reset has a timeout text.
    if (state_ == kReading)
        SetStatus(RecordNumText(count_));
    else if (state_ == kResetting)
        SetStatus(kResetTimeoutText);
    state_ = kIdle;
    EnableButtons(true);
}

void CErrorView::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case UM_EXCEPTION_CNF:
        // TakeHubRecord passes ownership out of the message, and the handlers take it by
        // unique_ptr, so each path either stores the record or frees it.
        message.result = OnCnf(TakeHubRecord(message));
        break;
    case UM_NVRAM_SHOW_RECORD:
        OnShowPsRecord(TakeHubRecord(message));
        break;
    default:
        break;
    }
}

void CErrorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}
