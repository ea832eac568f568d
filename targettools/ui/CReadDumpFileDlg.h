#pragma once
// "Open Dump File" (dialog 211): shown while a dump file is read into the
// document (DumpFileReading), "Please wait!\nParsing <file name>...". The
// Escape key is ignored; Cancel ends the reading. When the reading reports
// its end (UM_DUMP_PARSE_DONE) the dialog closes, after "Failed to open dump
// file!" when the file was not read to its end.
#include <QDialog>

#include <functional>
#include <string>

class DumpFileReading;
class QLabel;
class QPushButton;

class CReadDumpFileDlg : public QDialog {
public:
    enum {
        IDD = 211,
        IDC_STATUS = 1154,
        IDC_CANCEL = 1197,
        UM_DUMP_PARSE_DONE = 1139,
    };
    static constexpr const char* kTitle = "Open Dump File";
    static constexpr const char* kParseFailedText = "Failed to open dump file!";

    explicit CReadDumpFileDlg(DumpFileReading& reading, QWidget* parent = nullptr);
    ~CReadDumpFileDlg() override;

    // The message box (tests answer it; empty: a Qt message box).
    std::function<void(const std::string&)> showMessage;

    void OnCancelButton();
    // UM_DUMP_PARSE_DONE: parsed 1 when the file was read to its end.
    void OnParseDone(int parsed);
    bool Parsed() const { return parsed_; }
    bool Cancelled() const { return cancelled_; }
    std::string StatusText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {} // Escape and the title bar: only Cancel ends it

private:
    DumpFileReading& reading_;
    QLabel* status_;
    QPushButton* cancel_;
    bool cancelled_ = false;
    bool parsed_ = false;
    bool watching_ = false;
};
