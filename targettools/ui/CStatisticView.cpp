/*
 * Sends the read, reset and clear-flag requests of the button bar and shows what comes back. A
 * successful send goes through StartRequest, which notes the kind in pending_, greys the request
 * buttons and starts the timer. The answer enters at OnMessage, and OnNvramCnf uses pending_ to
 * choose how it is parsed; if the timer fires first, OnTimer drops the request instead. Read
 * confirmations and records sent over by the log share DecodeRecord, which fills the pane. Records
 * that were shown are kept in records_ and go together with the pane's rows in ClearRecords.
 */
#include "CStatisticView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "CNvramView.h"
#include "CommonDialog.h"
#include "DecodedRecords.h"
#include "HubServices.h"
#include "LumbrixTran.h"
#include "TargetToolWidgets.h"
#include "TargetTypeDB.h"
#include "TextFormat.h"

namespace {
constexpr int kLoggingStateLogOpen = 2;
constexpr int kLoggingModeNoNvramRead = 2;

// The casts match the two %d of the format. A 12-byte answer for a 40-byte structure ends in "(12
// < 40).".
std::string StatisticShortText(uint32_t length, int32_t size) {
    std::string text;
    AppendFormat(text, CStatisticView::kTooShortText, static_cast<int>(length), static_cast<int>(size));
    return text;
}
} // namespace

// The base class takes the queue from context before context_ is moved from it, since bases are
// initialised first. The body must therefore use context_, not the emptied parameter.
CStatisticView::CStatisticView(StatisticViewContext context, CNvramView* pane, QWidget* parent)
    : QWidget(parent), MessageReceiver(context.queue), context_(std::move(context)), pane_(pane) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    auto button = [&](int id, const char* text, int left, int top, int right, int bottom) {
        auto* b = NamedControl<QPushButton>(this, id, QString::fromLatin1(text));
        // The table below gives edges, while setGeometry wants a size: 20, 10, 130, 30 becomes a
        // button 110 wide and 20 high.
        b->setGeometry(left, top, right - left, bottom - top);
        b->setFont(font);
        return b;
    };
    read_ = button(IDC_READ, "Read (NVRAM)", 20, 10, 130, 30);
    reset_ = button(IDC_RESET, "Reset", 280, 10, 340, 30);
    clearFlag_ = button(IDC_CLEAR_FLAG, "Clear Flag", 360, 10, 450, 30);
    status_ = NamedControl<QLabel>(this, IDC_STATUS, QStringLiteral("Status: "));
    status_->setGeometry(600, 12, 400, 18);
    status_->setFont(font);
    // The status line is drawn in blue.
    QPalette blue = status_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 0xFF));
    status_->setPalette(blue);
    readDynamic_ = button(IDC_READ_DYNAMIC, "Read (Dynamic)", 150, 10, 260, 30);
    cancelAutoRead_ = button(IDC_CANCEL_AUTO_READ, "Cancel Auto Read", 470, 10, 580, 30);
    connect(read_, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(readDynamic_, &QPushButton::clicked, this, [this] { OnReadDynamic(); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(clearFlag_, &QPushButton::clicked, this, [this] { OnClearFlag(); });
    connect(cancelAutoRead_, &QPushButton::clicked, this, [this] { OnCancelAutoRead(); });
    timer_ = new QTimer(this);
    // The timer is not single-shot, so OnNvramCnf and OnTimer have to stop it themselves.
    timer_->setInterval(kTimeoutMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(kTimerId); });
    setMinimumHeight(40);

    std::string error;
    // The engine test comes first because primaryDb is read through it. Without an engine Init is
    // not called, error stays empty, and the frame is asked to close with no message box.
    if (!context_.engine || !access_.Init(context_.engine, context_.engine->primaryDb, NvramAccess::kStatisticsMode,
                                          error)) {
        if (!error.empty())
            Message(error);
        if (context_.closeFrame)
            context_.closeFrame();
    }
    if (!access_.HasDynamicRead())
        readDynamic_->setEnabled(false);
    if (context_.registerWindow)
        context_.registerWindow(Ref());
    if (context_.loggingState && context_.loggingState() == kLoggingStateLogOpen) {
        for (QPushButton* b : {read_, reset_, clearFlag_, readDynamic_, cancelAutoRead_})
            b->setEnabled(false);
    }
    if (context_.loggingMode && context_.loggingMode() == kLoggingModeNoNvramRead)
        read_->setEnabled(false);
}

CStatisticView::~CStatisticView() {
    // No message reaches the view from here on; whatever is still queued
    // for it is freed by the queue.
    DetachReceiver();
    if (context_.registerWindow)
        context_.registerWindow(nullptr);
    records_.clear();
}

std::string CStatisticView::StatusText() const {
    return status_->text().toStdString();
}

// Finds the button by its object name, the id in decimal ("2021" for IDC_READ); null when no
// button has that name.
QPushButton* CStatisticView::Button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

bool CStatisticView::TimerRunning() const {
    return timer_->isActive();
}

void CStatisticView::SetStatus(const std::string& text) {
    status_->setText(QStringLiteral("Status: ") + QString::fromStdString(text));
}

// "Cancel Auto Read" is left out, so a request under way does not grey it. The dynamic read comes
// back only if the access object supports it.
void CStatisticView::EnableButtons(bool enable) {
    read_->setEnabled(enable);
    reset_->setEnabled(enable);
    clearFlag_->setEnabled(enable);
    readDynamic_->setEnabled(enable && access_.HasDynamicRead());
}

// Call it only after the send has succeeded: a failed send then leaves pending_, the buttons and
// the timer as they were. Starting a running timer restarts it, so the new request gets the full
// 5000 ms.
void CStatisticView::StartRequest(int kind) {
    pending_ = kind;
    EnableButtons(false);
    SetStatus("Reading...");
    timer_->start(kTimeoutMs);
}

// The pane is emptied before the records are freed, so no row outlives the record it was decoded
// from. Without a pane there is nothing to free either, because DecodeRecord then fails and
// nothing enters records_.
void CStatisticView::ClearRecords() {
    if (!pane_)
        return;
    pane_->ClearRecords();
    records_.clear();
}

// Clearing comes before sending, so the old rows are gone even when the send fails. The automatic
// read passes false and adds its rows to those already there.
bool CStatisticView::SendRead(bool clear) {
    if (clear)
        ClearRecords();
    if (!access_.SendRead())
        return false;
    StartRequest(kRead);
    return true;
}

bool CStatisticView::SendReadDynamic(bool clear) {
    if (clear)
        ClearRecords();
    if (!access_.SendReadDynamic())
        return false;
    // A dynamic read waits as kRead too, so its answer and its time-out take the same path as an
    // NVRAM read.
    StartRequest(kRead);
    return true;
}

// A failure is only returned, with no message box, as the caller here is not a button.
bool CStatisticView::RequestNvramRead() {
    return pane_ && SendRead(false);
}

bool CStatisticView::RequestDynamicRead() {
    return pane_ && SendReadDynamic(false);
}

bool CStatisticView::SaveRecordsToFile(const std::string& path) {
    if (!pane_ || !pane_->HasRecords())
        return false;
    return pane_->SaveToFile(path);
}

void CStatisticView::OnRead() {
    if (!SendRead(true))
        Message(kReadFailedText);
}

void CStatisticView::OnReadDynamic() {
    if (!SendReadDynamic(true))
        Message(kReadFailedText);
}

// The shown records stay until the target confirms the reset; OnNvramCnf clears them then.
void CStatisticView::OnReset() {
    if (access_.SendReset())
        StartRequest(kReset);
    else
        Message(kResetFailedText);
}

void CStatisticView::OnClearFlag() {
    if (access_.SendResetFlag())
        StartRequest(kClearFlag);
    else
        Message(kClearFlagFailedText);
}

// Only the main frame is told. A request already sent keeps its timer and still ends by answer or
// time-out.
void CStatisticView::OnCancelAutoRead() {
    if (context_.postToMainFrame)
        context_.postToMainFrame(UM_STATISTICS_DONE);
}

// Goes from the record to its data and logical id, from the id to a record type, and from the type
// name to the structure in the database; each missing link returns false. The pane is changed only
// after all checks have passed. Without a pane the result is false and no reason is added here.
bool CStatisticView::DecodeRecord(const PS_Trc_Prim& record, std::string& error, bool chosen) {
    uint32_t length = 0;
    int32_t logicalId = 0;
    const uint8_t* data = access_.ParseCnf(record, length, logicalId, error);
    if (!data)
        return false;
    const FieldFormat* type = access_.StatisticsRecordType(logicalId);
    if (!type) {
        error = kIncorrectText;
        return false;
    }
    const TargetTypeDB* db = access_.Database();
    const DataFormat* format = db ? db->FindStruct(type->typeName, true) : nullptr;
    // Data longer than the structure is accepted; only shorter data is refused. With a byteSize of
    // 40 and 12 bytes received, a fresh confirmation gets the text with both sizes and a chosen
    // record the general one. Testing format first keeps byteSize from being read through null.
    if (!format || length < static_cast<uint32_t>(format->byteSize)) {
        error = chosen || !format ? std::string(kIncorrectText) : StatisticShortText(length, format->byteSize);
        return false;
    }
    if (!pane_)
        return false;
    pane_->ShowRecord(*type, data, length, type->typeName);
    return true;
}

// The result tells the caller whether to keep the record: true means the pane now shows it.
bool CStatisticView::ShowReadCnf(const PS_Trc_Prim& record) {
    std::string error;
    if (DecodeRecord(record, error, false)) {
        SetStatus("Read successfully.");
        return true;
    }
    if (!error.empty())
        SetStatus(error);
    return false;
}

// The record does not say here what it answers; pending_ does, so it is reset only inside the
// branch that has used it. A record not moved into records_ is freed on return.
intptr_t CStatisticView::OnNvramCnf(std::unique_ptr<PS_Trc_Prim> record) {
    timer_->stop();
    if (!record)
        return 0;
    std::string error;
    switch (pending_) {
    case kNone:
        // Unsolicited (or late): shown when it is a valid read confirmation.
        if (ShowReadCnf(*record))
            records_.push_back(std::move(record));
        break;
    case kRead:
        pending_ = kNone;
        if (ShowReadCnf(*record))
            records_.push_back(std::move(record));
        // Posted for reads started by hand as well, and also when the record could not be decoded.
        if (context_.postToMainFrame)
            context_.postToMainFrame(UM_STATISTICS_AUTO_SAVE);
        break;
    case kReset:
        pending_ = kNone;
        if (access_.ParseResetCnf(*record, error)) {
            // Done only once the answer has parsed as a success, so a refused reset leaves the
            // shown records in place.
            ClearRecords();
            SetStatus("Reset successfully.");
        } else {
            SetStatus(error);
        }
        break;
    case kClearFlag:
        pending_ = kNone;
        if (access_.ParseWriteCnf(*record, error))
            SetStatus("Clear flag successfully.");
        else
            SetStatus(error);
        break;
    default:
        break;
    }
    if (pending_ == kNone)
        EnableButtons(true);
    return 1;
}

// Leaves pending_ and the timer alone, so a record sent over during a request does not end that
// request. An error goes into the pane, not the status line, which belongs to the requests.
intptr_t CStatisticView::OnShowRecord(std::unique_ptr<PS_Trc_Prim> record) {
    if (!record || !pane_)
        return 0;
    std::string error;
    if (DecodeRecord(*record, error, true)) {
        records_.push_back(std::move(record));
        return 1;
    }
    if (!error.empty())
        pane_->ShowText(error);
    return 0;
}

// The id is ignored, as the view has a single timer. Nothing is posted to the main frame on a
// time-out.
void CStatisticView::OnTimer(int) {
    timer_->stop();
    switch (pending_) {
    case kRead:
        SetStatus("Read Timeout.");
        break;
    case kReset:
        SetStatus("Reset Timeout.");
        break;
    case kClearFlag:
        SetStatus("Clear Flag Timeout.");
        break;
    default:
        break;
    }
    pending_ = kNone;
    EnableButtons(true);
}

// TakeHubRecord yields a unique_ptr, so the handler called owns the record from then on. Other ids
// leave the result untouched.
void CStatisticView::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case UM_NVRAM_CNF:
        message.result = OnNvramCnf(TakeHubRecord(message));
        break;
    case UM_NVRAM_SHOW_RECORD:
        message.result = OnShowRecord(TakeHubRecord(message));
        break;
    default:
        break;
    }
}

void CStatisticView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

void CStatisticView::Message(const std::string& text) {
    if (context_.showMessage)
        context_.showMessage(text);
    else
        ShowDialogMessage(text);
}

// ---------------------------------------------------------------- frame

CStatisticChildFrame::CStatisticChildFrame(StatisticViewContext context, QWidget* parent)
    : QWidget(parent), splitter_(new QSplitter(Qt::Vertical, this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // The pane first: the view shows its records there.
    pane_ = new CNvramView(context.engine, context.columnWidths);
    pane_->showMessage = context.showMessage;
    // context is moved away here, so whatever the pane needs from it must be taken above this
    // line.
    view_ = new CStatisticView(std::move(context), pane_);
    splitter_->addWidget(view_);
    splitter_->addWidget(pane_);
    splitter_->setSizes({40, 100});
    splitter_->setStretchFactor(0, 0);
    // Extra height goes to the pane at index 1; the button bar at index 0 keeps its size.
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    resize(1020, 400);
}

// Left to Qt, both children would go later with the splitter. Deleting the view here also takes it
// out of its parent, so it is not deleted twice.
CStatisticChildFrame::~CStatisticChildFrame() {
    // The view lets go of its records before the pane goes.
    delete view_;
}
