#pragma once
// "Read Target Address and Variable" (dialog 199): reads global variables
// of the target's protocol stack by name, or a range of bytes at an
// address, and can force an assert. The reads run on a worker under the
// watchdog, so the dialog stays responsive; while "R&ead All" runs, pressing
// it again stops the batch.
#include <QDialog>

#include <memory>
#include <string>

#include "TargetToolHooks.h"
#include "TargetVariableReads.h"

class LumbrixTran;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class CDlgReadVar : public QDialog {
public:
    enum {
        IDD = 199,
        IDC_LENGTH = 1091,
        IDC_READ = 1157,
        IDC_READ_ALL = 1158,
        IDC_READ_ADDR = 1159,
        IDC_VARIABLES = 1161,
        IDC_ADDRESS = 1162,
        IDC_ASSERT = 1163,
    };
    static constexpr const char* kTitle = "Read Target Address and Variable";

    CDlgReadVar(LumbrixTran& engine, TargetToolHooks hooks, QWidget* parent = nullptr,
                int64_t watchdogMs = TargetVariableReads::kWatchdogMs);
    ~CDlgReadVar() override;

    void OnRead();
    void OnReadAll();
    void OnReadAddr();
    void OnAssert();
    void OnCancel();
    // A batch of reads is running.
    bool Reading() const { return worker_ != nullptr; }
    // Waits for the running batch (tests).
    void FinishReading();
    // Where the last reads' values went (the target's answers are records
    // of the capture, shown in the PS views); empty before any read.
    QString StatusText() const;
    // The status line's text after reads of what (empty: nothing was read).
    static std::string ReadResultText(const std::vector<std::string>& read);

protected:
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent* event) override;

private:
    void Start(TargetReadWorker::Request request, bool readAll);
    void OnTimer();
    void SetBusy(bool busy, bool readAll);

    LumbrixTran& engine_;
    TargetToolHooks hooks_;
    TargetVariableReads reads_;
    std::unique_ptr<TargetReadWorker> worker_;
    QListWidget* list_;
    QLineEdit* length_;
    QLineEdit* address_;
    QPushButton* read_;
    QPushButton* readAll_;
    QPushButton* readAddr_;
    QPushButton* assert_;
    QTimer* timer_;
    QLabel* status_;
    bool left_ = false;
};
