#pragma once
// "Import filter" (dialog 366): the path of a "lumbrix_filter.bin" to
// import, typed in the field or chosen with "..." in a file dialog. OK takes
// the field's text unchanged.
//
//   CImportFilteDlg dialog(parent);
//   if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted) use(dialog.Path());
#include <string>

#include "CommonDialog.h"

class QLineEdit;

class CImportFilteDlg : public CommonDialog {
public:
    enum { IDD = 366, IDC_PATH = 1000, IDC_BROWSE = 1418 };
    static constexpr const char* kLabel = "Import from lumbrix_filter.bin:";

    explicit CImportFilteDlg(QWidget* parent = nullptr);

    const std::string& Path() const { return path_; }
    // "...": the file chosen in an open-file dialog into the field.
    void OnBrowse();
    void accept() override;

private:
    QLineEdit* pathEdit_;
    std::string path_;
};
