#pragma once
// "Auto Save": whether logging saves itself every few minutes, the base name
// of the saved logs and the minutes. The main frame's auto-save bar shows the
// same settings: the dialog takes the bar's state into the settings when it
// opens and hands the settings back to the bar on OK.
//
// Use: CAutoSaveDlg dlg(settings, [frame](bool toSettings) {
// frame->ExchangeAutoSaveBar(toSettings); }); dlg.exec().
#include <functional>

#include "CommonDialog.h"

class QCheckBox;
class QLineEdit;
class RegData;

class CAutoSaveDlg : public CommonDialog {
public:
    enum { IDD = 372, IDC_BROWSE = 1002, IDC_MINUTES = 1966, IDC_ENABLE = 1978, IDC_BASE = 1979 };

    // exchangeBar(true) copies the bar into the settings, (false) the other way.
    CAutoSaveDlg(RegData& settings, std::function<void(bool toSettings)> exchangeBar = {},
                 QWidget* parent = nullptr);

    // "...": the base name chosen with a save-file chooser (extension cut off).
    void OnBrowse();
    // OK: the settings take the controls ("abc" as minutes keeps the old value).
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    RegData& settings_;
    std::function<void(bool)> exchangeBar_;
    QCheckBox* enable_;
    QLineEdit* base_;
    QLineEdit* minutes_;
};
