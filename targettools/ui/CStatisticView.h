#pragma once
// The system statistics window: the button bar CStatisticView above the
// record pane CNvramView, in the frame CStatisticChildFrame. "Read (NVRAM)",
// "Read (Dynamic)", "Reset" and "Clear Flag" send their request through the
// view's NvramAccess (statistics mode); the confirmation comes back from the
// decoding hub as message 1131 with the PS record, which the view then owns
// (a shown record is kept, any other freed). Records the PS log sends over
// arrive as message 1132. Timer 114 (5 s) ends a request the target does not
// answer; a confirmation after it is taken as unsolicited. The main frame's
// automatic read asks through RequestNvramRead / RequestDynamicRead and is
// told of each answer (UM_STATISTICS_AUTO_SAVE) and of "Cancel Auto Read"
// (UM_STATISTICS_DONE). User-interface thread only.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "NvramAccess.h"

class CNvramView;
class LumbrixTran;
class PS_Trc_Prim;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class TargetTypeDB;

struct StatisticViewContext {
    LumbrixTran* engine = nullptr;
    // The view registers its receiver as the hub's statistics window (an
    // empty reference when it goes).
    std::function<void(ReceiverRef window)> registerWindow;
    // The application's logging state (2: all buttons off) and logging mode
    // (2: "Read (NVRAM)" off).
    std::function<int()> loggingState;
    std::function<int()> loggingMode;
    // UM_STATISTICS_AUTO_SAVE / UM_STATISTICS_DONE to the main frame.
    std::function<void(unsigned id)> postToMainFrame;
    // Message boxes (default: the common message box).
    std::function<void(const std::string& text)> showMessage;
    // A failed initialisation closes the frame.
    std::function<void()> closeFrame;
    // The application's tree-list column widths, copied by the record pane.
    const std::vector<int32_t>* columnWidths = nullptr;
    // The queue the view's messages come through (null: the main queue).
    MessageQueue* queue = nullptr;
};

class CStatisticView : public QWidget, public MessageReceiver {
public:
    enum : int {
        IDC_READ = 2021,
        IDC_RESET = 2022,
        IDC_CLEAR_FLAG = 2023,
        IDC_STATUS = 2024,
        IDC_READ_DYNAMIC = 2025,
        IDC_CANCEL_AUTO_READ = 2026,
    };
    static constexpr int kTimerId = 114;
    static constexpr int kTimeoutMs = 5000;
    // Messages of this receiver.
    static constexpr uint32_t UM_NVRAM_CNF = 1131;
    static constexpr uint32_t UM_NVRAM_SHOW_RECORD = 1132;
    // Messages to the main frame.
    static constexpr unsigned UM_STATISTICS_AUTO_SAVE = 1171;
    static constexpr unsigned UM_STATISTICS_DONE = 1172;
    enum Pending : int { kNone = 0, kRead = 1, kReset = 3, kClearFlag = 4 };

    static constexpr const char* kReadFailedText = "Failed to send READ REQ. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kResetFailedText =
        "Failed to send RESET REQ. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kClearFlagFailedText =
        "Failed to send RESET FLAG REQ. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kIncorrectText = "Received a incorrect data CNF message.";
    static constexpr const char* kTooShortText = "Received a CNF message which length is smaller than defined(%d < %d).";

    CStatisticView(StatisticViewContext context, CNvramView* pane, QWidget* parent = nullptr);
    ~CStatisticView() override;

    bool Initialised() const { return access_.Initialised(); }
    NvramAccess& Access() { return access_; }
    int PendingRequest() const { return pending_; }
    size_t KeptRecords() const { return records_.size(); }
    std::string StatusText() const;
    QPushButton* Button(int id) const;
    bool TimerRunning() const;

    void SetStatus(const std::string& text);
    void EnableButtons(bool enable);
    void StartRequest(int kind);
    void ClearRecords();
    bool SendRead(bool clear);
    bool SendReadDynamic(bool clear);
    bool RequestNvramRead();
    bool RequestDynamicRead();
    bool SaveRecordsToFile(const std::string& path);

    // The buttons.
    void OnRead();
    void OnReadDynamic();
    void OnReset();
    void OnClearFlag();
    void OnCancelAutoRead();
    // Message 1131 (the result: 1 when a record was given).
    intptr_t OnNvramCnf(std::unique_ptr<PS_Trc_Prim> record);
    // Message 1132.
    intptr_t OnShowRecord(std::unique_ptr<PS_Trc_Prim> record);
    // The confirmation time-out.
    void OnTimer(int id);

    void OnMessage(WindowMessage& message) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decodes a read confirmation into the pane; false with the reason in error.
    bool DecodeRecord(const PS_Trc_Prim& record, std::string& error, bool chosen);
    bool ShowReadCnf(const PS_Trc_Prim& record);
    void Message(const std::string& text);

    StatisticViewContext context_;
    CNvramView* pane_;
    NvramAccess access_;
    QPushButton* read_;
    QPushButton* reset_;
    QPushButton* clearFlag_;
    QLabel* status_;
    QPushButton* readDynamic_;
    QPushButton* cancelAutoRead_;
    QTimer* timer_;
    int pending_ = kNone;
    std::vector<std::unique_ptr<PS_Trc_Prim>> records_;
};

// The frame: the view above the pane in a two-row splitter.
class CStatisticChildFrame : public QWidget {
public:
    static constexpr const char* kTitle = "System Statistics";
    explicit CStatisticChildFrame(StatisticViewContext context, QWidget* parent = nullptr);
    ~CStatisticChildFrame() override;

    CStatisticView* View() const { return view_; }
    CNvramView* Pane() const { return pane_; }
    QSplitter* Splitter() const { return splitter_; }

private:
    QSplitter* splitter_;
    CNvramView* pane_;
    CStatisticView* view_;
};
