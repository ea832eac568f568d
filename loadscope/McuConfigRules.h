#pragma once
// The RAZE configuration of the target without a window: the texts of the
// commands' results, which controls of CMcuConfigDlg are usable, the
// frame-number settings taken from the target database, and the start, stop
// and power-on commands sent through the main program's callbacks.
//
// Status codes the callbacks report: 0 the command was not sent, 1 wrong
// report, 2 time-out, 3 the target does not support the command. A callback
// that returns true with status 3 has failed.
#include <functional>
#include <string>

#include "McuJobList.h" // FindEnumContentFn

class TargetCapability;

using McuStartStopFn = bool (*)(bool start, bool fromMemoryDump, int& status);
using McuQueryHeaderFn = bool (*)(void* buffer, int& length, bool wait, int* status);
using McuPowerOnFn = bool (*)(bool enable, int& status);
using McuLogFn = void (*)(const std::string& text);

// What CMcuConfigDlg::OnAdvanceConfigRAZE is given, in its argument order.
struct McuConfigArgs {
    FindEnumContentFn findEnum = nullptr;
    const TargetCapability* capability = nullptr;
    McuStartStopFn startStop = nullptr;
    McuLogFn log = nullptr;
    McuQueryHeaderFn queryHeader = nullptr;
    McuPowerOnFn powerOn = nullptr;
    bool dynamicControlAvailable = true;
    bool stopAvailable = true;
    bool powerOnSettingAvailable = true;
};

inline constexpr const char* kMcuStartSucceeded = "Start RAZE succeeded.";
inline constexpr const char* kMcuStartFailed = "Start RAZE failed.";
inline constexpr const char* kMcuStartNotSupported = "RAZE: Dynamic enable RAZE is not supported.\r\n";
inline constexpr const char* kMcuStopSucceeded = "Stop RAZE succeeded.";
inline constexpr const char* kMcuStopFailed = "Stop RAZE failed.";
inline constexpr const char* kMcuStopNotSupported = "RAZE: Dynamic disable RAZE is not supported.\r\n";
inline constexpr const char* kMcuEnableSucceeded = "Enable RAZE by default succeeded.";
inline constexpr const char* kMcuEnableFailed = "Enable RAZE by default failed.";
inline constexpr const char* kMcuEnableNotSupported = "RAZE: Enable RAZE by default is not supported.\r\n";
inline constexpr const char* kMcuDisableSucceeded = "Disable RAZE by default succeeded.";
inline constexpr const char* kMcuDisableFailed = "Disable RAZE by default failed.";
inline constexpr const char* kMcuDisableNotSupported = "RAZE: Disable RAZE by default is not supported.\r\n";
inline constexpr const char* kMcuHeaderNotSupported = "RAZE: Get RAZE header is not supported.\r\n";
inline constexpr const char* kMcuHeaderFailed = "Failed to query RAZE header";
inline constexpr const char* kMcuSelectEnableOrDisable = "Please select Enable or Disable";
inline constexpr const char* kMcuFromMemoryDump = "From memory dump";
inline constexpr const char* kMcuFromLogFolder = "From log folder";
inline constexpr const char* kMcuIrqEnum = "Irq_Code_Def_Enum";
inline constexpr const char* kMcuFrameIrqEnumerator = "Enum_IRQ_CTIRQ1_CODE";

// The four commands of the dialog.
enum class McuConfigCommand { Start, Stop, EnablePowerOn, DisablePowerOn };

struct McuCommandTexts {
    const char* succeeded;
    const char* failed;
    const char* notSupported; // also shown without a callback
};
const McuCommandTexts& McuTextsOf(McuConfigCommand command);

// The error text of a status code (GetErrorStr): empty for unknown codes.
std::string McuErrorText(int status);
// The text a command's result shows: the success sentence, or the failure
// sentence, a line break and the reason. Status 3 gives the command's
// "not supported" text as the reason.
std::string McuResultText(McuConfigCommand command, bool returned, int status);

// Which controls the dialog offers (enableBtn).
struct McuConfigControls {
    bool startEnabled = true;      // 1173
    bool stopEnabled = true;       // 1152
    bool powerOnComboEnabled = true; // 1959 (filled when enabled)
    bool powerOnSetEnabled = true; // 1958
    bool sourceEnabled = true;     // 1963 (filled when enabled)
    bool frameNoVisible = true;    // 1722, 1723, 1960, 1961, 1962
};
McuConfigControls McuControlsFor(const TargetCapability* capability, bool dynamicControlAvailable,
                                 bool stopAvailable, bool powerOnSettingAvailable, bool showFrameNoOptions);
// "S&top Logging" after the source choice: off while "From memory dump" is
// selected, on with "From log folder".
bool McuStopEnabledForSource(int getRazeFrom);

// Takes the frame-number settings from the database: with "Irq_Code_Def_Enum"
// the switch becomes 1 and the interrupt number the value of
// "Enum_IRQ_CTIRQ1_CODE" (unchanged without it), and the controls are hidden;
// without it and with the new RAZE clock (flag 10) the switch becomes 0 and
// the controls are hidden. Returns whether the controls are shown.
bool McuApplyFrameNoSettings(FindEnumContentFn findEnum, const TargetCapability* capability, int& frameNoSwitch,
                             int& frameIrqCode);

// The commands of the dialog, through the main program's callbacks. Each
// result is shown (show) and written to the information log (the log
// callback, when there is one).
class McuConfigActions {
public:
    using ShowFn = std::function<void(const std::string& text)>;
    McuConfigActions(const McuConfigArgs& args, ShowFn show);

    // getRazeFrom: 0 memory dump, 1 log folder (used with flag 35).
    void Start(int getRazeFrom);
    void Stop(int getRazeFrom);
    // selection: 0 "No change", 1 "Enable", 2 "Disable".
    void SetPowerOn(int selection);
    void EnableRAZEPowerOn();
    void DisableRAZEPowerOn();

private:
    bool Flag(int index) const;
    // Without the source switch (flag 35) the data always stays in memory.
    bool FromMemoryDump(int getRazeFrom) const;
    void Report(McuConfigCommand command, bool returned, int status, const std::string& logSuffix);

    McuConfigArgs args_;
    ShowFn show_;
};
