#pragma once
// "Export Filter": the name and output file of a filter export, as an ini
// file (named filter) or as "lumbrix_filter.bin" (default in the program's
// configuration folder). The caller writes the file.
//
// Use: CDlgSetExportFilterName dlg; on Accepted read FilterName(), Kind()
// (0 ini, 1 bin), OutputPath().
#include <string>

#include "CommonDialog.h"

class QLineEdit;
class QRadioButton;

class CDlgSetExportFilterName : public CommonDialog {
public:
    enum { IDD = 271, IDC_BROWSE = 1418, IDC_NAME = 1548, IDC_PATH = 1549, IDC_INI = 1924, IDC_BIN = 1925 };

    explicit CDlgSetExportFilterName(QWidget* parent = nullptr);

    const std::string& FilterName() const { return name_; }
    int Kind() const { return kind_; }
    const std::string& OutputPath() const { return path_; }
    void SetValues(const std::string& name, int kind, const std::string& path);

    // The two radio buttons, as a click on them.
    void OnChooseIni();
    void OnChooseBin();
    // "...": the output file chosen in a save-file chooser.
    void OnBrowse();
    // OK: "Invalid filter name." / "Invalid output path." keep the dialog open.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void ReadControls();
    void ShowControls();

    std::string name_;
    int kind_ = 0;
    std::string path_;
    QLineEdit* nameEdit_;
    QLineEdit* pathEdit_;
    QRadioButton* ini_;
    QRadioButton* bin_;
};
