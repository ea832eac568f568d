#pragma once
// The main frame's one-command target actions: forcing an assert (40232),
// switching the target's sleep mode around the target-file reading, the
// mini-log dump (40437), arming the assert callback after a memory dump
// (UM_INJECT_ASSERT_CALLBACK), and moving files between PC and target
// through the script console (40334). Sleep mode and the file reading run
// their blocking engine call under a WatchdogCall.
#include <cstdint>
#include <functional>
#include <string>

class LumbrixTran;
class ScriptConsoleServices;

// What the actions need of the engine (every call takes a status word the
// caller sets to 0 first; a call failed when it returns false or leaves the
// word non-zero).
class TargetActionEngine {
public:
    virtual ~TargetActionEngine() = default;
    virtual bool ForceAssert(int* out) = 0;
    virtual bool SetSleepMode(bool on, int* out) = 0;
    // Ends a waiting SetSleepMode (any thread, never blocks).
    virtual void AbortSleepMode() = 0;
    // Reads a target file's chunk with no time-out of its own.
    virtual bool TransferFile(const std::string& path, int32_t start, int* length, int* out) = 0;
    // Ends a waiting TransferFile (any thread, never blocks).
    virtual void AbortFileTransfer() = 0;
    virtual bool FindModuleId(const std::string& name, int32_t& id) const = 0;
    virtual bool InjectString(int32_t moduleId, uint8_t index, const std::string& text, int* out) = 0;
};

// The engine itself.
class EngineTargetActions : public TargetActionEngine {
public:
    explicit EngineTargetActions(LumbrixTran& engine) : engine_(engine) {}
    bool ForceAssert(int* out) override;
    bool SetSleepMode(bool on, int* out) override;
    void AbortSleepMode() override;
    bool TransferFile(const std::string& path, int32_t start, int* length, int* out) override;
    void AbortFileTransfer() override;
    bool FindModuleId(const std::string& name, int32_t& id) const override;
    bool InjectString(int32_t moduleId, uint8_t index, const std::string& text, int* out) override;

private:
    LumbrixTran& engine_;
};

class TargetActionHost {
public:
    // The current document's engine; null without a document.
    virtual TargetActionEngine* Engine() = 0;
    // Yes/No/Cancel: Yes 0, No 1, Cancel 2.
    virtual int AskYesNoCancel(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~TargetActionHost() = default;
};

// The file-transfer dialog's answer.
struct FileTransferRequest {
    std::string pcPath;     // "File Path on PC :"
    std::string targetPath; // "File Path on target :"
    bool toTarget = true;   // "From PC to target", else "From target to PC"
};

class TargetActions {
public:
    static constexpr const char* kForceAssertPrompt =
        "This will force to assert target. \r\n Are you sure what you are doing?";
    static constexpr const char* kProprietaryFailedText =
        "Failed to send proprietary command. Please see [View] -> [Lumbrix information]";

    // watchdogMs: the time-out of the guarded calls.
    TargetActions(TargetActionHost& host, int64_t watchdogMs) : host_(host), watchdogMs_(watchdogMs) {}

    void OnForceAssert();
    // Sleep mode on or off under the watchdog; false (after the box of the
    // requested direction) when it failed, true also without a document.
    bool SetSleepMode(bool on);
    // 40437: "mini_log_dump_to_pc" to "MOD_TST_READER". 0 without a document.
    int OnDumpNvramToPc();
    // UM_INJECT_ASSERT_CALLBACK: "assert_callback" to "MOD_SST_COMMON".
    int OnInjectAssertCallback();
    // 40334 after the dialog: the command reaches the console's first
    // document, opened by toggleConsole when there is none. False after
    // "Failed to open TCL View.".
    bool RunFileTransfer(const FileTransferRequest& request, ScriptConsoleServices& console,
                         const std::function<void()>& toggleConsole);

    int64_t WatchdogMs() const { return watchdogMs_; }

private:
    int InjectToModule(const char* module, const char* text);

    TargetActionHost& host_;
    int64_t watchdogMs_;
};

// The engine's file reading under a watchdog of timeoutMs (any thread): the
// engine call's result, *out its status word (the caller weighs both).
bool GuardedTransferFile(TargetActionEngine& engine, int64_t timeoutMs, const std::string& path, int32_t start,
                         int* length, int* out);
