#pragma once
// "Register": one line of text, for the name the program registers with the
// synchronisation hub (resource texts kept) or for naming a find criterion
// (prompt and caption given by the caller).
//
// Use: CDlgRegisterWindow dlg(value, prompt, caption); on Accepted dlg.Value().
#include <string>

#include "CommonDialog.h"

class QLabel;
class QLineEdit;

class CDlgRegisterWindow : public CommonDialog {
public:
    enum { IDD = 279, IDC_VALUE = 1558, IDC_PROMPT = 1933 };

    // An empty prompt or caption keeps the dialog's own text.
    explicit CDlgRegisterWindow(const std::string& value = {}, const std::string& prompt = {},
                                const std::string& caption = {}, QWidget* parent = nullptr);
    const std::string& Value() const { return value_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::string value_;
    std::string prompt_;
    std::string caption_;
    QLabel* promptLabel_;
    QLineEdit* edit_;
};
