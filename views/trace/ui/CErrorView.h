#pragma once
// The exception record viewer's upper pane: "Read" (2021) and "Reset" (2022)
// with the status line (2024). Read asks the target for its NVRAM exception
// records one READ confirm at a time; each confirm comes back from the
// decoding hub as message 1130 carrying a copy of the PS record, which the
// view then owns: a shown record is kept (until the next Read or the view's
// end), any other is freed at once. Records the PS log sends over arrive as
// message 1132, owned the same way. The lower pane (the NVRAM record view)
// shows the decoded records.
//
// Timer 111 (5000 ms) ends a request the target does not answer. All of it
// runs on the user-interface thread; the decoder thread only posts.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageSink.h"

class PS_Trc_Prim;
class QLabel;
class QPushButton;
class ExceptionRecordTools;
class TargetTypeDB;
class TimerService;
class LumbrixTran;
struct NvramAccessHandle;
struct NvramViewHandle;

struct ErrorViewContext {
    ExceptionRecordTools* tools = nullptr;
    // Timer 111 of this view (a service of its own: the view sets its handler).
    TimerService* timers = nullptr;
    std::shared_ptr<TimerService> ownedTimers;
    LumbrixTran* engine = nullptr;
    const TargetTypeDB* database = nullptr;
    // The lower pane (null: none).
    NvramViewHandle* pane = nullptr;
    // The view registers its receiver as the hub's exception window (null
    // when it goes).
    std::function<void(ReceiverRef window)> registerWindow;
    // The application's logging state (2: a log file is opened).
    std::function<int()> loggingState;
    // Message boxes (default: the common message box).
    std::function<void(const std::string& text)> showMessage;
    // A failed initialisation closes the frame.
    std::function<void()> closeFrame;
    // The queue the view's messages come through (null: the main queue).
    MessageQueue* queue = nullptr;
};

class CErrorView : public QWidget, public MessageReceiver {
public:
    enum : int { IDC_READ = 2021, IDC_RESET = 2022, IDC_STATUS = 2024 };
    static constexpr int kTimerId = 111;
    static constexpr int kTimeoutMs = 5000;
    // Messages of this receiver.
    static constexpr uint32_t UM_EXCEPTION_CNF = 1130;     // a CNF from the hub
    static constexpr uint32_t UM_NVRAM_SHOW_RECORD = 1132; // a record sent from the PS log
    enum State : int { kIdle = 0, kReading = 1, kResetting = 3 };
    static constexpr const char* kHeaderStruct = "ex_exception_record_header_t";
    static constexpr const char* kUnexpectedText = "Received an unexpected CNF message.";
    static constexpr const char* kIncorrectText = "Received a incorrect data CNF message.";
    static constexpr const char* kUnknownTypeText = "Received a unknown excpetion type CNF message.";
    static constexpr const char* kRecordNumText = "Record Num = %d.";
    static constexpr const char* kResetDoneText = "Reset successfully.";
    static constexpr const char* kResetTimeoutText = "Reset Timeout.";
    static constexpr const char* kReadFailedText = "Failed to send READ REQ. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kResetFailedText = "Failed to send RESET REQ.";

    // The record type of an "ex_type": the first table column (a CNF on
    // request; unknown: 0 and *unknown set) or the second (a record from the
    // PS log).
    static int RecordTypeOfCnf(int32_t exType, bool* unknown);
    static int RecordTypeOfPsRecord(int32_t exType);

    explicit CErrorView(ErrorViewContext context, QWidget* parent = nullptr);
    ~CErrorView() override;

    // False when the NVRAM access could not be initialised (the frame closes).
    bool Initialised() const { return access_ != nullptr; }
    int GetState() const { return state_; }
    int ShownCount() const { return count_; }
    size_t KeptRecords() const { return records_.size(); }
    std::string StatusText() const;
    QPushButton* ReadButton() const { return read_; }
    QPushButton* ResetButton() const { return reset_; }

    void OnRead();
    void OnReset();
    // Message 1130: the result (1 when a record was given).
    intptr_t OnCnf(std::unique_ptr<PS_Trc_Prim> record);
    // Message 1132.
    void OnShowPsRecord(std::unique_ptr<PS_Trc_Prim> record);
    void OnTimer(int id);

    void OnMessage(WindowMessage& message) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decodes a READ CNF into the lower pane; true when shown.
    bool DecodeReadCnf(const PS_Trc_Prim& record);
    void SetStatus(const std::string& text);
    void EnableButtons(bool enable);
    void StartTimer();
    void Show(const std::string& text);
    void FreeRecords();

    ErrorViewContext context_;
    QPushButton* read_;
    QPushButton* reset_;
    QLabel* status_;
    NvramAccessHandle* access_ = nullptr;
    int state_ = kIdle;
    int count_ = 0;
    std::vector<std::unique_ptr<PS_Trc_Prim>> records_;
    bool locked_ = false; // a log file is opened: the buttons stay off
};
