#pragma once
// "Rename": asks for a worksheet's new name (any text, an empty one too).
//
// Use: CWorksheetRenameDlg dlg(parent); on Accepted read Name().
#include <string>

#include "CommonDialog.h"

class QLineEdit;

class CWorksheetRenameDlg : public CommonDialog {
public:
    enum { IDD = 259, IDC_NAME = 1425 };

    explicit CWorksheetRenameDlg(QWidget* parent = nullptr);

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::string name_;
    QLineEdit* edit_;
};
