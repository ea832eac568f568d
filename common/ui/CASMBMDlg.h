#pragma once
// "Config Bus Monitor": starts or stops the target's bus monitor over four
// address ranges (hexadecimal edits, start and end of each) with the chosen
// timestamp type, and switches the bus-monitor parsing option where the
// target allows it (feature 33). Each start or stop result is shown and
// also noted in the program's information log.
//
// Use: CASMBMDlg dlg(settings.busMonitorParseOption); dlg.SetEngine(&actions,
// connected); dlg.SetLogLumInfo(app's LogLumInfo); dlg.exec().
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "CommonDialog.h"

class DialogTargetActions;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CASMBMDlg : public CommonDialog {
public:
    enum {
        IDD = 364,
        IDC_STOP = 1152,
        IDC_START = 1173,
        IDC_3G_TIME = 1429,
        IDC_PARSE = 1956,
        IDC_RANGE_FIRST = 1968, // 1968 to 1975: start and end of ranges 1 to 4
        IDC_MICRO_SECOND = 1976,
    };

    explicit CASMBMDlg(uint8_t& busMonitorParseOption, QWidget* parent = nullptr);

    // The engine the commands go to (none: the dialog only shows its fields)
    // and whether the shell is connected (Start and Stop need it).
    void SetEngine(DialogTargetActions* engine, bool connected = true);
    // Where each result text is noted as well.
    void SetLogLumInfo(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    void OnStart();
    void OnStop();
    // OK: the parsing option, then close.
    void accept() override;

    // The eight words of the last start (edit order).
    const std::array<uint32_t, 8>& Ranges() const { return words_; }

protected:
    void OnInitDialog() override;

private:
    void TakeParseOption();
    void Report(const std::string& text);

    uint8_t& parseOption_;
    DialogTargetActions* engine_ = nullptr;
    bool connected_ = false;
    std::function<void(const std::string&)> log_;
    std::array<uint32_t, 8> words_{};
    std::array<QLineEdit*, 8> edits_{};
    QCheckBox* parse_;
    QRadioButton* micro_;
    QRadioButton* time3g_;
    QPushButton* start_;
    QPushButton* stop_;
};
