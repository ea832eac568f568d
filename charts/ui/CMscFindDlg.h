#pragma once
// "Find" of the message sequence chart: the text (with the find history),
// "Case sensitive", the direction and which parts of a record's text to
// search ("Message", "Frame", "Time"). OK ("&Find Next") puts the text at
// the front of the history (an empty text is not entered) and stores the
// column flags: bit 1 set, bit 2 "Frame", bit 3 "Time", bit 7 "Message";
// the other bits stay as other find dialogs left them.
//
//   CMscFindDlg dialog(parent);
//   dialog.SetSearch(caseSensitive, direction, text);
//   dialog.SetHistory(&settings.mscFindStrings, 12);
//   dialog.SetColumnFlags(&settings.mscFindFlags, 14);
//   if (dialog.exec() == QDialog::Accepted) ... dialog.Text(), Direction() ...
#include <string>
#include <vector>

#include "CommonDialog.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

class CMscFindDlg : public CommonDialog {
public:
    enum {
        IDD = 166,
        IDC_TEXT = 1015,
        IDC_UP = 1017,
        IDC_DOWN = 1018,
        IDC_CASE = 1020,
        IDC_FRAME = 1023,
        IDC_TIME = 1024,
        IDC_MESSAGE = 1028,
    };

    explicit CMscFindDlg(QWidget* parent = nullptr);

    void SetSearch(bool caseSensitive, int direction, const std::string& text);
    void SetHistory(std::vector<std::string>* history, int number);
    void SetColumnFlags(std::vector<bool>* flags, int number);

    bool CaseSensitive() const { return caseSensitive_; }
    int Direction() const { return direction_; } // 0 up, 1 down
    const std::string& Text() const { return text_; }
    bool Frame() const { return frame_; }
    bool Message() const { return message_; }
    bool Time() const { return time_; }

    // OK: the controls to the members, then the history and column flags.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    QComboBox* combo_ = nullptr;
    QCheckBox* case_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
    QCheckBox* frameBox_ = nullptr;
    QCheckBox* messageBox_ = nullptr;
    QCheckBox* timeBox_ = nullptr;

    bool caseSensitive_ = false;
    int direction_ = 1;
    bool frame_ = false;
    bool message_ = false;
    bool time_ = false;
    std::string text_;
    std::vector<std::string>* history_ = nullptr;
    int historyNumber_ = 0;
    std::vector<bool>* flags_ = nullptr;
    int flagsNumber_ = 0;
};
