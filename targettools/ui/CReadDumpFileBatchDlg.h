#pragma once
// "Read Dump Files (Batch)" (dialog 212): a list of dump files parsed one
// after the other into logs, one per file or merged into one
// ("Merge these dmp files into a lmg"). The course of the batch is
// DumpFileBatch's; the application's part comes from the host given, whose
// window operations (status, progress, warnings, closing) this dialog
// replaces with its own.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DumpFileBatch.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class CReadDumpFileBatchDlg : public QDialog {
public:
    enum {
        IDD = 212,
        IDC_PROGRESS = 1011,
        IDC_FILES = 1140,
        IDC_STATUS = 1154,
        IDC_ADD = 1176,
        IDC_DELETE = 1188,
        IDC_CANCEL = 1197,
        IDC_START = 1201,
        IDC_MERGE = 1955,
        UM_DUMP_PARSE_DONE = 1139,
    };
    static constexpr const char* kTitle = "Read Dump Files (Batch)";
    static constexpr const char* kWarningTitle = "Database Warning";

    // app: the application's part of the batch (its window operations are
    // not used).
    CReadDumpFileBatchDlg(DumpFileBatchHost& app, QWidget* parent = nullptr);
    ~CReadDumpFileBatchDlg() override;

    // The automation's files: appended, and the batch starts by itself.
    void LoadPendingFiles(const std::vector<std::string>& files);
    // The multi-select file dialog (tests answer it; empty: a Qt dialog).
    std::function<std::vector<std::string>()> chooseFiles;
    std::function<void(const std::string&)> showMessage;

    void OnAdd();
    void OnDelete();
    void OnStart();
    void OnCancelButton();
    // UM_DUMP_PARSE_DONE.
    void OnParseDone(int parsed);

    std::vector<std::string> Paths() const;
    QTreeWidget* FileList() const { return list_; }
    QCheckBox* MergeBox() const { return merge_; }
    QProgressBar* Progress() const { return progress_; }
    std::string StatusText() const;
    std::string WarningText() const { return warningText_; }
    DumpFileBatch& Batch() { return batch_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { OnCancelButton(); }

private:
    class Host;
    std::unique_ptr<Host> host_;
    DumpFileBatch batch_;
    QTreeWidget* list_;
    QProgressBar* progress_;
    QLabel* status_;
    QCheckBox* merge_;
    QPushButton* start_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* cancel_;
    QDialog* warning_ = nullptr;
    QLabel* warningLabel_ = nullptr;
    std::string warningText_;
    bool autoStart_ = false;
    bool begun_ = false;
};
