#pragma once
// "Assert Warning Message": the assert warnings found in the system trace,
// one per line. "&EXIT" closes it and tells the main window
// (UM_CLOSE_AUX_FRAME_B), which lets the owning window go.
//
// Use: CAssertWarningDlg dlg(MainWindowReceiver()); dlg.AddMessage(text)...;
// dlg.show() (or exec()).
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "MessageSink.h"

class QListWidget;

class CAssertWarningDlg : public CommonDialog {
public:
    enum { IDD = 367, IDC_LIST = 1977 };
    // Posted to the main window when the dialog closes.
    static constexpr uint32_t UM_CLOSE_AUX_FRAME_B = 1180;

    explicit CAssertWarningDlg(ReceiverRef mainWindow, QWidget* parent = nullptr);

    // Appends the text to the accumulated text and as a new line of the list.
    void AddMessage(const std::string& text);
    const std::string& Text() const { return text_; }
    QListWidget* List() const { return list_; }

    // "&EXIT".
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    ReceiverRef mainWindow_;
    std::string text_;
    std::vector<std::string> lines_;
    QListWidget* list_;
};
