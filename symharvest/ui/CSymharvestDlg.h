#pragma once
// The dialog "Extract Memory Dump File": the program's main window when no
// dump is given on the command line. The commands, the recent paths and the
// extraction are SymharvestDialogModel's; this window shows its fields, opens
// the choosers, shows the messages and the progress of a running extraction
// (which can be cancelled), takes dropped files and F5.
#include <QDialog>
#include <QElapsedTimer>

#include <string>

#include "SymharvestDialogModel.h"

class CProgressDlg;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CSymharvestDlg : public QDialog, public SymharvestDialogHost {
public:
    enum {
        IDD = 102,
        IDC_EXTRACT_MEMORY = 1000,
        IDC_STATUS = 1001,
        IDC_BIN_VERSION = 1002,
        IDC_ELF_VERSION = 1003,
        IDC_EXTRACT_VERSION = 1004,
        IDC_BROWSE_BIN = 1005,
        IDC_BIN_PATH = 1006,
        IDC_BROWSE_ELF = 1007,
        IDC_ELF_PATH = 1008,
        IDM_ABOUTBOX = 16,
    };
    static constexpr const char* kTitle = "Extract Memory Dump File";
    static constexpr const char* kAboutItem = "關於 Symharvest(&A)...";
    static constexpr const char* kMessageCaption = "Symharvest";
    // A running extraction shows its progress window after this long.
    static constexpr int kProgressDelayMs = 300;

    // The log "Symharvest.log" of the program folder, unless a path is given.
    explicit CSymharvestDlg(QWidget* parent = nullptr, const std::string& logPath = std::string());
    ~CSymharvestDlg() override;

    SymharvestDialogModel& Model() { return model_; }
    // The child control with the resource id; null when there is none.
    template <class T> T* Control(int id) const { return findChild<T*>(QString::number(id)); }
    // The progress window of a running extraction (null when none runs).
    CProgressDlg* ProgressWindow() const { return progress_; }

    void OnExtractMemoryAndSave();
    void OnExtractVersionAndCompare();
    void BrowseBinFile();
    void BrowseElfFile();
    void OnAbout();

    // SymharvestDialogHost
    std::string ChooseFile(const std::string& filter, const std::string& initialName) override;
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& folder) override;
    void ShowMessage(const std::string& text) override;
    void Refresh() override;
    void JobStarted() override;
    void JobEnded() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The path edits into the model before a command.
    void TakeEdits();
    void PollJob();

    SymharvestDialogModel model_;
    QLineEdit* binPath_;
    QLineEdit* elfPath_;
    QLineEdit* binVersion_;
    QLineEdit* elfVersion_;
    QLabel* status_;
    QPushButton* buttons_[4];
    QTimer* poll_;
    CProgressDlg* progress_ = nullptr;
    QElapsedTimer shown_;
};

// The dialog as the program runs it: QApplication, message boxes, the dialog
// until it closes. With a screenshot path the dialog is written to that PNG
// once shown and the program ends.
int RunSymharvestDialog(int& argc, char** argv, const std::string& screenshot);
