#pragma once
// "Customize ...": which columns of a list view are shown. A column that is
// switched off gets width 0; one switched on again starts at width 100.
//
// Use: CCustomDlg dlg(columnNames); dlg.SetColumnSource(&view's widths); dlg.exec().
#include <cstdint>
#include <string>
#include <vector>

#include "CommonDialog.h"

class QListWidget;

class CCustomDlg : public CommonDialog {
public:
    enum { IDD = 164, IDC_COLUMNS = 1026 };

    explicit CCustomDlg(std::vector<std::string> names, QWidget* parent = nullptr);
    // The view's column widths (0: hidden), changed on OK.
    void SetColumnSource(std::vector<int32_t>* widths) { widths_ = widths; }
    QListWidget* Columns() const { return list_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::vector<std::string> names_;
    std::vector<int32_t>* widths_ = nullptr;
    QListWidget* list_;
};
