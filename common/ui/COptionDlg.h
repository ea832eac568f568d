#pragma once
// "Options": whether PS messages appear in one window or in one window per
// module, and (per module) which module windows are shown. Works on the
// caller's values: the style setting and its companion, the document's PS
// module table (module id -> name) and its window map (view key -> shown).
// The caller rebuilds the PS views from the window map after OK.
//
// Use: COptionDlg dlg; dlg.SetStyleTarget(&s.listOption2, &s.listOption3);
// dlg.SetModuleMaps(&modules, &windowMap); dlg.SetL1ValidationMode(mode == 4);
// dlg.exec().
#include <cstdint>
#include <map>
#include <string>

#include "CommonDialog.h"

class CChkListBox;
class QRadioButton;

class COptionDlg : public CommonDialog {
public:
    enum { IDD = 139, IDC_MODULES = 1006, IDC_SINGLE = 2010, IDC_SEPARATE = 2011 };

    explicit COptionDlg(QWidget* parent = nullptr);

    // The style (0 single window, 1 one per module) and the second value
    // (set to 10 on OK); the radio buttons start at *style.
    void SetStyleTarget(int32_t* style, int32_t* second);
    void SetModuleMaps(const std::map<int32_t, std::string>* modules, std::map<int32_t, int32_t>* windowMap);
    // The application runs in L1 validation mode (mode 4).
    void SetL1ValidationMode(bool on) { l1Validation_ = on; }

    CChkListBox* Modules() const { return list_; }
    // OK: stays open while a value is missing.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int32_t* style_ = nullptr;
    int32_t* second_ = nullptr;
    const std::map<int32_t, std::string>* modules_ = nullptr;
    std::map<int32_t, int32_t>* windowMap_ = nullptr;
    bool l1Validation_ = false;
    int startStyle_ = 0;
    QRadioButton* single_;
    QRadioButton* separate_;
    CChkListBox* list_;
};
