#pragma once
// "Database Warning": a modeless notice that the database may not fit the
// target. "&EXIT" closes it and posts kMsgClosed (1148) to the main window,
// whose handler destroys the window.
//
// Use (owner): create it once (new CDBWarningDlg(MainWindowReceiver())),
// then SetMessage(text) and show(); while it exists only SetMessage.
#include <string>

#include "CommonDialog.h"
#include "MessageSink.h"

class QPlainTextEdit;

class CDBWarningDlg : public CommonDialog {
public:
    enum { IDD = 261, IDC_TEXT = 1759 };
    static constexpr uint32_t kMsgClosed = 1148;
    static constexpr const char* kDefaultText =
        "You may be using a wrong Database!\r\nPlease Stop logging and check Database Version Right "
        "Now!\r\nPlease check Target version is the same as DataBase version\r\nin \"View\"->\"Lumbrix "
        "Information\".";

    explicit CDBWarningDlg(ReceiverRef mainWindow, QWidget* parent = nullptr);

    // Shows the text at once (and again whenever the window is shown).
    void SetMessage(const std::string& text);
    // The text on screen (line ends as "\n").
    std::string ShownText() const;

    // "&EXIT" and any cancel.
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    ReceiverRef mainWindow_;
    std::string message_;
    QPlainTextEdit* edit_;
};
