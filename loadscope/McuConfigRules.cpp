/*
 * Decides which RAZE controls are usable and carries out the start, stop and power-on commands
 * through callbacks supplied by the caller. A command first checks that its callback exists, then
 * calls it and passes the return value and status to one reporting step, which builds the text,
 * shows it and logs it. Target capability flags steer both the controls and the choice of data
 * source. Apart from the constant texts, the state is the copied arguments and the show function.
 */
#include "McuConfigRules.h"

#include <utility>

#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace {
// A null capability counts as a target with no flags set, so callers need no check of their own.
bool McuFlagSet(const TargetCapability* capability, int index) {
    return capability && capability->IsSupported(static_cast<uint32_t>(index));
}
} // namespace

// The texts are static, so the returned reference stays valid after the call.
const McuCommandTexts& McuTextsOf(McuConfigCommand command) {
    static const McuCommandTexts kStart{kMcuStartSucceeded, kMcuStartFailed, kMcuStartNotSupported};
    static const McuCommandTexts kStop{kMcuStopSucceeded, kMcuStopFailed, kMcuStopNotSupported};
    static const McuCommandTexts kEnable{kMcuEnableSucceeded, kMcuEnableFailed, kMcuEnableNotSupported};
    static const McuCommandTexts kDisable{kMcuDisableSucceeded, kMcuDisableFailed, kMcuDisableNotSupported};
    switch (command) {
    case McuConfigCommand::Start:
        return kStart;
    case McuConfigCommand::Stop:
        return kStop;
    case McuConfigCommand::EnablePowerOn:
        return kEnable;
    case McuConfigCommand::DisablePowerOn:
        // Leaves the switch for the final return, which also gives every path a result.
        break;
    }
    return kDisable;
}

std::string McuErrorText(int status) {
    switch (status) {
    case 0:
    case 3:
        return "Can't to send the command.\r\nPlease see [View] -> [Lumbrix information].\r\n";
    case 1:
        return "Received wrong report data.\r\nPlease see the return_code in [View] -> [Lumbrix information].\r\n";
    case 2:
        return "Timeout. The operation may be not successful.\r\nPlease set filter all off and try again\r\n";
    default:
        return {};
    }
}

std::string McuResultText(McuConfigCommand command, bool returned, int status) {
    // Status 3 overrides a true return, while a true return with any other status counts as
    // success. A false return with status 2 gives the failure sentence, a line break and the
    // time-out text.
    const McuCommandTexts& texts = McuTextsOf(command);
    if (returned && status != 3)
        return texts.succeeded;
    // A target without the command is told so rather than "can't send".
    return std::string(texts.failed) + "\r\n" + (status == 3 ? std::string(texts.notSupported) : McuErrorText(status));
}

McuConfigControls McuControlsFor(const TargetCapability* capability, bool dynamicControlAvailable,
                                 bool stopAvailable, bool powerOnSettingAvailable, bool showFrameNoOptions) {
    // All controls start enabled and each test below only switches some off, so the order of the
    // tests does not matter. The frame-number controls depend on showFrameNoOptions alone.
    McuConfigControls c;
    if (!dynamicControlAvailable) {
        c.startEnabled = c.stopEnabled = false;
        c.powerOnComboEnabled = c.powerOnSetEnabled = c.sourceEnabled = false;
    }
    if (!McuFlagSet(capability, TargetCapability::kRazeRaruDynamicEnable))
        c.startEnabled = false;
    if (!stopAvailable || !McuFlagSet(capability, TargetCapability::kRazeRaruDynamicDisable))
        c.stopEnabled = false;
    if (!McuFlagSet(capability, TargetCapability::kTarskRamRazeSwitch))
        c.sourceEnabled = false;
    if (!powerOnSettingAvailable)
        c.powerOnComboEnabled = c.powerOnSetEnabled = false;
    c.frameNoVisible = showFrameNoOptions;
    return c;
}

bool McuStopEnabledForSource(int getRazeFrom) {
    return getRazeFrom == 1;
}

bool McuApplyFrameNoSettings(FindEnumContentFn findEnum, const TargetCapability* capability, int& frameNoSwitch,
                             int& frameIrqCode) {
    // The interrupt enumeration takes precedence over the clock flag. When neither is found, both
    // settings keep their values and the controls are shown.
    if (const EnumContent* irq = findEnum ? findEnum(kMcuIrqEnum) : nullptr) {
        frameNoSwitch = 1;
        // Read into a local first, so frameIrqCode changes only when the enumerator was found.
        int32_t value = 0;
        if (irq->GetValue(kMcuFrameIrqEnumerator, value))
            frameIrqCode = value;
        return false;
    }
    if (McuFlagSet(capability, TargetCapability::kRazeNewClockEnable)) {
        frameNoSwitch = 0;
        return false;
    }
    return true;
}

// The arguments are copied but the capability is still a pointer, so its object must outlive this
// one.
McuConfigActions::McuConfigActions(const McuConfigArgs& args, ShowFn show) : args_(args), show_(std::move(show)) {}

bool McuConfigActions::Flag(int index) const {
    return McuFlagSet(args_.capability, index);
}

// The suffix goes to the log only; the user sees the plain result.
void McuConfigActions::Report(McuConfigCommand command, bool returned, int status, const std::string& logSuffix) {
    const std::string text = McuResultText(command, returned, status);
    if (show_)
        show_(text);
    if (args_.log)
        args_.log(text + logSuffix);
}

// Sends the start command, reports it and then, on targets with the kTarskEnabled flag, asks for
// the RAZE header. Without a start callback it ends before the header request.
void McuConfigActions::Start(int getRazeFrom) {
    if (!args_.startStop) {
        if (show_)
            show_(kMcuStartNotSupported);
        return;
    }
    const bool fromMemoryDump = FromMemoryDump(getRazeFrom);
    // Starts at 0 so that a callback which fails without setting a status is reported as a command
    // that was not sent.
    int status = 0;
    const bool returned = args_.startStop(true, fromMemoryDump, status);
    Report(McuConfigCommand::Start, returned, status, fromMemoryDump ? " (From memory dump)" : " (From log folder)");
    // The start result is not looked at here, so the header is requested after a failed start too.
    if (!Flag(TargetCapability::kTarskEnabled))
        return;
    if (!args_.queryHeader) {
        if (show_)
            show_(kMcuHeaderNotSupported);
        return;
    }
    // Cleared because the start call may have left its own status, which would make the header
    // request look failed.
    status = 0;
    int length = 0;
    // Stricter than the command results: the call must return true and leave status 0. Only a
    // failure is shown, and it is not logged.
    if (!(args_.queryHeader(nullptr, length, false, &status) && status == 0) && show_)
        show_(kMcuHeaderFailed);
}

bool McuConfigActions::FromMemoryDump(int getRazeFrom) const {
    // getRazeFrom has no effect on a target without the source switch. With it, 0 alone means the
    // memory dump.
    return Flag(TargetCapability::kTarskRamRazeSwitch) ? getRazeFrom == 0 : true;
}

// Takes the same source choice as Start, but requests no header and adds no source to the log.
void McuConfigActions::Stop(int getRazeFrom) {
    if (!args_.startStop) {
        if (show_)
            show_(kMcuStopNotSupported);
        return;
    }
    const bool fromMemoryDump = FromMemoryDump(getRazeFrom);
    int status = 0;
    const bool returned = args_.startStop(false, fromMemoryDump, status);
    Report(McuConfigCommand::Stop, returned, status, "");
}

void McuConfigActions::SetPowerOn(int selection) {
    // Any selection other than 1 or 2 sends nothing and only asks the user to choose.
    if (selection == 1)
        EnableRAZEPowerOn();
    else if (selection == 2)
        DisableRAZEPowerOn();
    else if (show_)
        show_(kMcuSelectEnableOrDisable);
}

void McuConfigActions::EnableRAZEPowerOn() {
    if (!args_.powerOn) {
        if (show_)
            show_(kMcuEnableNotSupported);
        return;
    }
    int status = 0;
    const bool returned = args_.powerOn(true, status);
    Report(McuConfigCommand::EnablePowerOn, returned, status, "");
}

// Shares the power-on callback with the enable command; only the first argument and the reported
// texts differ.
void McuConfigActions::DisableRAZEPowerOn() {
    if (!args_.powerOn) {
        if (show_)
            show_(kMcuDisableNotSupported);
        return;
    }
    int status = 0;
    const bool returned = args_.powerOn(false, status);
    Report(McuConfigCommand::DisablePowerOn, returned, status, "");
}
