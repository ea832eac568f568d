/*
 * Carries out the user's actions on the target and reports failures as messages through the host.
 * TargetActions asks the host for the engine on each engine action and does nothing when there is
 * none; EngineTargetActions passes the calls on to the real engine. SetSleepMode and
 * GuardedTransferFile run under a WatchdogCall whose abort function calls the engine's matching
 * abort method. RunFileTransfer takes another way and hands a command to the script console.
 */
#include "TargetActions.h"

#include "LumbrixTran.h"
#include "ScriptConsoleServices.h"
#include "TclCommandList.h"
#include "WatchdogCall.h"

// ------------------------------------------------------------ engine

bool EngineTargetActions::ForceAssert(int* out) {
    return engine_.ForceAssert(out);
}
bool EngineTargetActions::SetSleepMode(bool on, int* out) {
    return engine_.SetSleepMode(on, out);
}
void EngineTargetActions::AbortSleepMode() {
    engine_.AbortSleepMode();
}
bool EngineTargetActions::TransferFile(const std::string& path, int32_t start, int* length, int* out) {
    // The watchdog ends the wait; the engine's own limit stays the last bound.
    return engine_.TransferFile(path, start, length, -1, nullptr, out);
}
void EngineTargetActions::AbortFileTransfer() {
    engine_.AbortFileTransfer();
}
bool EngineTargetActions::FindModuleId(const std::string& name, int32_t& id) const {
    return engine_.FindModuleId(name, id);
}
bool EngineTargetActions::InjectString(int32_t moduleId, uint8_t index, const std::string& text, int* out) {
    return engine_.InjectString(moduleId, index, text, out);
}

// ------------------------------------------------------------ actions

bool GuardedTransferFile(TargetActionEngine& engine, int64_t timeoutMs, const std::string& path, int32_t start,
                         int* length, int* out) {
    // The engine writes into a local status, so out may be null.
    int status = 0;
    WatchdogCall guard(timeoutMs, [&engine] { engine.AbortFileTransfer(); });
    const bool result = guard.Run([&] { return engine.TransferFile(path, start, length, &status); });
    if (out)
        *out = status;
    return result;
}

void TargetActions::OnForceAssert() {
    TargetActionEngine* engine = host_.Engine();
    if (!engine)
        return;
    // Only the answer 0 goes on; any other answer leaves the target alone.
    if (host_.AskYesNoCancel(kForceAssertPrompt) != 0)
        return;
    int status = 0;
    // A call can return true and still carry a nonzero status, so both are checked.
    if (!engine->ForceAssert(&status) || status != 0)
        host_.ShowMessage("Failed to assert target. Please see [View] -> [Lumbrix information]");
}

bool TargetActions::SetSleepMode(bool on) {
    TargetActionEngine* engine = host_.Engine();
    // Without an engine the result is true and no message appears, so true alone does not show
    // that the mode was set.
    if (!engine)
        return true;
    int status = 0;
    WatchdogCall guard(watchdogMs_, [engine] { engine->AbortSleepMode(); });
    const bool result = guard.Run([&] { return engine->SetSleepMode(on, &status); });
    if (result && status == 0)
        return true;
    host_.ShowMessage(on ? "Failed to enable sleep mode.\n Please see [View] -> [Lumbrix information]"
                         : "Failed to disable sleep mode.\n Please see [View] -> [Lumbrix information]");
    return false;
}

// Returns 0 only when there is no engine. An unknown module ends silently with 1, and a failed
// injection also returns 1 but shows a message.
int TargetActions::InjectToModule(const char* module, const char* text) {
    TargetActionEngine* engine = host_.Engine();
    if (!engine)
        return 0;
    int32_t id = 0;
    if (!engine->FindModuleId(module, id))
        return 1;
    int status = 0;
    if (!engine->InjectString(id, 0, text, &status) || status != 0)
        host_.ShowMessage(kProprietaryFailedText);
    return 1;
}

int TargetActions::OnDumpNvramToPc() {
    return InjectToModule("MOD_TST_READER", "mini_log_dump_to_pc");
}

int TargetActions::OnInjectAssertCallback() {
    return InjectToModule("MOD_SST_COMMON", "assert_callback");
}

bool TargetActions::RunFileTransfer(const FileTransferRequest& request, ScriptConsoleServices& console,
                                    const std::function<void()>& toggleConsole) {
    const std::string command = FileTransferCommand(request.toTarget, request.pcPath, request.targetPath);
    // The console is toggled only while it has no document, and the state is asked again
    // afterwards because toggleConsole may be empty or may not have opened one.
    if (!console.HasDocument() && toggleConsole)
        toggleConsole();
    if (!console.HasDocument()) {
        host_.ShowMessage("Failed to open TCL View.");
        return false;
    }
    // The outcome of the command is not looked at here: true means that it was handed to the
    // console, not that the file has arrived.
    console.RunTclCommand(command, 1, 1);
    return true;
}
