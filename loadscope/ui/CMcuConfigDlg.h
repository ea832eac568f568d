#pragma once
// "Config Load Analysis": switches the target's RAZE logging on and off
// while connected, chooses where the target keeps the data, whether RAZE
// starts at power-on, and keeps the two frame-number settings of the
// library. The target is reached only through the callbacks handed to
// OnAdvanceConfigRAZE; the rules and texts are McuConfigRules'.
#include <string>

#include "CommonDialog.h"
#include "McuConfigRules.h"

class CMcuConfigDlg : public CommonDialog {
public:
    explicit CMcuConfigDlg(QWidget* parent = nullptr);
    ~CMcuConfigDlg() override;

    // The whole use of the dialog: keeps the arguments, takes the frame-
    // number settings, runs the dialog modally and, after OK, writes them
    // back. Returns at once without the start/stop callback, the capability
    // or the lookup.
    void OnAdvanceConfigRAZE(FindEnumContentFn findEnum, const TargetCapability* capability,
                             McuStartStopFn startStop, McuLogFn log, McuQueryHeaderFn queryHeader,
                             McuPowerOnFn powerOn, bool dynamicControlAvailable, bool stopAvailable,
                             bool powerOnSettingAvailable);
    // OnAdvanceConfigRAZE without running the dialog; false when an argument
    // it needs is missing.
    bool Prepare(const McuConfigArgs& args);
    // After OK: the two settings into the shared data.
    void StoreSettings();

    void OnButtonStart();
    void OnButtonStop();
    void OnButtonSetRAZEPowerOn();
    void EnableRAZEPowerOn();
    void DisableRAZEPowerOn();
    void OnSelChangeGetRAZEFrom();
    static std::string GetErrorStr(int code) { return McuErrorText(code); }

    // OK checks the interrupt number (0 to 127).
    void accept() override;

    int frameNoEnabled = 0;
    int frameNoIrqCode = 0;
    int getRazeFrom = 0;
    int showFrameNoOptions = 0;
    McuStartStopFn startStopCallback = nullptr;
    McuQueryHeaderFn queryHeaderCallback = nullptr;
    McuPowerOnFn powerOnCallback = nullptr;
    McuLogFn logCallback = nullptr;
    bool dynamicControlAvailable = true;
    bool stopAvailable = true;
    bool powerOnSettingAvailable = true;

    static constexpr int kIdStart = 1173;
    static constexpr int kIdStop = 1152;
    static constexpr int kIdFrameNoEnable = 1722;
    static constexpr int kIdFrameIrq = 1723;
    static constexpr int kIdAutoWrap = 1960;
    static constexpr int kIdFrameNoText = 1961;
    static constexpr int kIdFrameIrqText = 1962;
    static constexpr int kIdPowerOnCombo = 1959;
    static constexpr int kIdPowerOnSet = 1958;
    static constexpr int kIdSource = 1963;

protected:
    void OnInitDialog() override;

private:
    void enableBtn();
    // The controls into the members; false when the interrupt number is out
    // of range (told when checkIrq is set).
    bool UpdateData(bool checkIrq);
    McuConfigActions Actions() const;
    void Show(const std::string& text);
};

// The capability last handed to the dialog (kept for the process).
const TargetCapability* McuConfigCapability();
