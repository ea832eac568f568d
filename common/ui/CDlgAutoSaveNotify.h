#pragma once
// The modeless notice that the split-file auto-save wrote the logged data
// into several files, listed one per line. "&EXIT" posts kMsgClosed (1163)
// to the main window, whose handler empties the application's list and
// destroys the window.
//
// Use (application): create it once, FillFileList(files written so far), show().
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "MessageSink.h"

class QPlainTextEdit;

class CDlgAutoSaveNotify : public CommonDialog {
public:
    enum { IDD = 295, IDC_FILES = 1954 };
    static constexpr uint32_t kMsgClosed = 1163;

    explicit CDlgAutoSaveNotify(ReceiverRef mainWindow, QWidget* parent = nullptr);

    // The files, each followed by a line feed.
    void FillFileList(const std::vector<std::string>& files);
    std::string ShownText() const;

    // "&EXIT".
    void accept() override;

private:
    ReceiverRef mainWindow_;
    QPlainTextEdit* edit_;
};
