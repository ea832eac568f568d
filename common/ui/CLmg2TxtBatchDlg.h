#pragma once
// "Lmg2Txt (Batch)": converts a list of logs to text by running the console
// converter once per file, one after the other. The converter is the
// "Lmg2Txt" beside our own executable, started with an argument vector (no
// shell, no PATH); its exit code decides each file's result: a failed file
// is marked and the batch goes on with the next. A converter that cannot be
// started is reported and ends the batch. Cancel (or closing the dialog)
// stops a running converter and waits for it, at most kStopWaitMs twice
// (terminate, then kill).
//
// When every file converted, the dialog closes by itself (exec() returns
// QDialog::Accepted); when some failed it stays open with each file's result.
//
// Use: CLmg2TxtBatchDlg dlg(app's settings dialog, preset paths); dlg.exec().
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "Lmg2TxtArguments.h"

class CLmg2TxtSettingDlg;
class SpawnedProcess;
class QLabel;
class QProgressBar;
class QTableWidget;

class CLmg2TxtBatchDlg : public CommonDialog {
public:
    enum {
        IDD = 256,
        IDC_ADD = 1176,
        IDC_LIST = 1412,
        IDC_DELETE = 1414,
        IDC_PROGRESS = 1422,
        IDC_STATUS = 1423,
    };
    static constexpr int kStopWaitMs = 3000;

    enum class FileState { Waiting, Running, Done, Failed, NotStarted, Cancelled };

    CLmg2TxtBatchDlg(CLmg2TxtSettingDlg& settings, std::vector<std::string> presetPaths = {},
                     QWidget* parent = nullptr);
    ~CLmg2TxtBatchDlg() override;

    // The converter to run (DefaultLmg2TxtPath() at construction).
    void SetConverterPath(const std::string& path) { converter_ = path; }
    const std::string& ConverterPath() const { return converter_; }

    // "&Next...": asks for the outputs (the settings dialog, through the
    // control chooser), then converts every listed file. Nothing when the
    // settings dialog is cancelled or a batch runs.
    void OnNext();
    void accept() override { OnNext(); }
    // Cancel: stops the running converter, then closes.
    void reject() override;
    // "&Add...": the logs chosen in a file chooser become rows.
    void OnAdd();
    // "&Delete" (and the Delete key in the list): removes the selected rows.
    void OnDelete();
    void AddPaths(const std::vector<std::string>& paths);

    bool IsRunning() const;
    std::vector<std::string> Paths() const;
    FileState StateOf(int row) const { return results_.at(static_cast<size_t>(row)).state; }
    // The converter's exit code for a row; -1 when it did not end normally.
    int ExitCodeOf(int row) const { return results_.at(static_cast<size_t>(row)).exitCode; }
    // The converter process of the running file (null when none runs).
    const SpawnedProcess* Process() const { return process_; }
    QTableWidget* List() const { return list_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* Status() const { return status_; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FileResult {
        FileState state = FileState::Waiting;
        int exitCode = -1;
    };
    void AddRow(const std::string& path);
    void SetRowResult(int row, FileState state, int exitCode = -1);
    void SetBusy(bool busy);
    void SetStatus(const QString& text);
    void StartNext();
    void OnConverterFinished(int exitCode, bool crashed);
    void OnConverterFailedToStart(const std::string& reason);
    void Finish();
    void StopConverter();
    void DropProcess();

    CLmg2TxtSettingDlg& settings_;
    std::vector<std::string> presets_;
    std::string converter_;
    Lmg2TxtOptions options_;
    std::vector<std::string> paths_;
    std::vector<FileResult> results_;
    int index_ = -1;
    bool running_ = false;
    SpawnedProcess* process_ = nullptr; // a child of the dialog

    QTableWidget* list_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* next_;
    QPushButton* add_;
    QPushButton* delete_;
};
