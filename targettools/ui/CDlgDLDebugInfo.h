#pragma once
// "Memory Dump" (dialog 206): the modeless dialog that takes a memory dump of
// the stopped target into "MemoryDump.bin" (or one file per entry). The dump
// itself is MemoryDumpSession's, on its worker; this window shows its
// progress and errors, which the worker posts, and asks the retry question
// on the UI thread while the worker waits for the answer.
#include <QDialog>
#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "CDlgMemoryDumpInfo.h"
#include "MemoryDumpSession.h"
#include "TargetToolHooks.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CDlgDLDebugInfo : public QDialog, private DumpHost {
public:
    enum {
        IDD = 206,
        IDC_PATH = 1000,
        IDC_ASSERT = 1163,
        IDC_BROWSE = 1165,
        IDC_STATUS = 1166,
        IDC_MEMORY_DUMP = 1173,
        IDC_TYPE = 1838,
        IDC_TYPE_GROUP = 1839,
        IDC_SINGLE = 1951,
        IDC_MULTIPLE = 1952,
    };
    static constexpr const char* kTitle = "Memory Dump";

    CDlgDLDebugInfo(LumbrixTran& engine, TargetToolHooks hooks, QWidget* parent = nullptr);
    ~CDlgDLDebugInfo() override;

    // The main frame's path text; interactive 0 for a script's dump.
    void SetDumpPath(const std::string& path, bool interactive);
    // A script's dump: retried without asking, the dialog closes at its end.
    void SetScriptStarted(bool on) { session_.State().scriptStarted = on; }
    void StartMemoryDump() { OnMemoryDump(); }
    // "&Exit".
    void OnCancel();

    MemoryDumpSession& Session() { return session_; }
    QString StatusText() const;
    // The open "Memory Dump Info" window, if any.
    CDlgMemoryDumpInfo* InfoDialog() const { return info_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnCancel(); }

private:
    void OnMemoryDump();
    void OnAssert();
    void OnBrowsePath();
    // The chooser of "..." for the output mode: the chosen path, empty when
    // cancelled.
    std::string ChooseOutputPath();
    void OnTimer();
    void OnDumpProgress(int percent);
    void OnDumpError(const std::string& error, const std::string& hint);
    void Leave(bool cancel);
    void ShowStatus(const QString& text);

    // DumpHost, called by the worker.
    void LogLumInfo(const std::string& line) override;
    void ShowDumpInfo(const std::string& text) override;
    void PostDumpError(const std::string& error, const std::string& hint) override;
    void Progress(int percent) override;
    bool AskRetry(const std::atomic<bool>& running) override;
    std::string ChooseDumpPath(const std::atomic<bool>& running) override;
    void InjectAssertCallback() override;
    void SetDumpInProgress(bool on) override;
    void SetTclDumping(bool on) override;
    void SetTclDumpError() override;
    void FinishTclMemoryDump(bool ok) override;
    // Runs on the UI thread (dropped when the dialog is gone).
    void OnUi(std::function<void()> work);
    // A question the worker waits for: asked on the UI thread while the dump
    // runs. False when the dump was stopped first (leaving the dialog answers
    // Cancel); the question then keeps its answer to itself.
    bool AskOnUi(std::function<void()> question, const std::atomic<bool>& running);

    TargetToolHooks hooks_;
    MemoryDumpSession session_;
    QLineEdit* path_;
    QLabel* status_;
    QPushButton* dump_;
    QPushButton* assert_;
    QPushButton* browse_;
    QPushButton* exit_;
    QTimer* timer_;
    QPointer<CDlgMemoryDumpInfo> info_;
    bool left_ = false;
};
