#pragma once
// The memory dump of a stopped target: the dump state shared by the dialog
// and its worker, the guarded chunk reader, the three report forms turned
// into memory types, and the writer of the container (or of one raw file per
// entry). No window here: what the user is told goes through DumpHost, which
// the dialog implements by posting to its UI thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AThread.h"
#include "DumpContainer.h"

class TargetTypeDB;

// The private messages of the memory-dump dialog and the main frame.
enum MemoryDumpMessage : uint32_t {
    UM_DUMP_PROGRESS = 1124, // wParam: percent done
    UM_DUMP_ERROR = 1125,    // payload: DumpErrorText
};

// The hint shown under every dump error.
extern const char* const kMemoryDumpHint;

// What a dump asks of the target: the engine in the program.
class DumpEngine {
public:
    virtual ~DumpEngine() = default;
    // LumbrixTran::ReadMemory: length bytes at address in requests of step.
    virtual bool ReadMemory(uint32_t address, uint32_t length, uint32_t step, uint8_t* destination, bool fcore,
                            uint32_t memoryType, int* out) = 0;
    // LumbrixTran::QueryRazeHeader (waiting): at most 2048 bytes.
    virtual bool QueryRazeHeader(uint8_t* destination, int* length, int* out) = 0;
    // Ends the engine's current wait (the watchdog's call).
    virtual void AbortWait() = 0;
    virtual bool HasFeature(uint32_t feature) const = 0;
    // Still connected to a target (a script-started dump retries only then).
    virtual bool Connected() const { return true; }
};

// What a dump tells the user and the program. Any thread calls it.
class DumpHost {
public:
    virtual ~DumpHost() = default;
    // A "[LumInfo]" line.
    virtual void LogLumInfo(const std::string& line) = 0;
    // The "Memory Dump Info" box (interactive dumps only; posted).
    virtual void ShowDumpInfo(const std::string& /*text*/) {}
    // UM_DUMP_ERROR to the dialog (interactive dumps only).
    virtual void PostDumpError(const std::string& /*error*/, const std::string& /*hint*/) {}
    // UM_DUMP_PROGRESS.
    virtual void Progress(int /*percent*/) {}
    // The retry question "Failed to read memory." asked on the UI thread:
    // true for Retry. Answers false (Cancel) at once once stop is set.
    virtual bool AskRetry(const std::atomic<bool>& /*stop*/) { return false; }
    // A dump started without a path: the chooser of "..." asked on the UI
    // thread (a save-file dialog in the single mode, the folder dialog "Set
    // Output Path" in the other). The chosen path, empty when the user
    // cancelled; empty at once once running is cleared.
    virtual std::string ChooseDumpPath(const std::atomic<bool>& /*running*/) { return {}; }
    // UM_INJECT_ASSERT_CALLBACK to the main frame.
    virtual void InjectAssertCallback() {}
    // The document and Scriptor: dump-in-progress flag, SetTclDumping,
    // SetTclDumpError, FinishTclMemoryDump.
    virtual void SetDumpInProgress(bool /*on*/) {}
    virtual void SetTclDumping(bool /*on*/) {}
    virtual void SetTclDumpError() {}
    virtual void FinishTclMemoryDump(bool /*ok*/) {}
};

// The dump state of one dump.
struct MemoryDumpState {
    std::atomic<bool> running{false};
    std::atomic<bool> interactive{true};
    std::atomic<bool> cancel{false};
    // Set when the dump was started by a script message: reads are retried
    // without asking.
    std::atomic<bool> scriptStarted{false};
    bool singleMode = true;
    std::string dumpPath;
    std::string writtenPath;
    uint32_t readStep = 1024;
    int64_t readTimeoutMs = 10000;
    int64_t queryTimeoutMs = 5000;
    int64_t razeTimeoutMs = 10000;
    // The connection kind 7, or 1 over the relay: requests are limited to
    // kRelayStepLimit.
    bool relayLimited = false;
};

// The three time-outs from the engine configuration's values (seconds as
// milliseconds, 0 when not set) and the port.
void ApplyDumpTimeouts(MemoryDumpState& state, int32_t readMs, int32_t queryMs, int32_t razeMs, bool fastPort);

// CDlgDLDebugInfo::NormalizeOutputPath.
std::string NormalizeOutputPath(std::string path, bool singleMode, bool createFolders);

// Status line n (0-6) of LogDumpStatus.
std::string DumpStatusLine(int n, const std::string& dumpPath, const std::string& writtenPath);

// Everything a dump runs on.
struct DumpContext {
    DumpEngine& engine;
    DumpHost& host;
    MemoryDumpState& state;

    void ReportDumpMessage(const std::string& text) const;
    void PostDumpError(const std::string& error, const std::string& hint) const;
    void LogDumpStatus(int n) const;
};

// One chunk under a watchdog of the read time-out; true when the engine call
// succeeded with error code 0.
bool ReadDumpBlock(const DumpContext& dump, uint32_t size, uint32_t address, uint32_t step, uint8_t* buffer,
                   bool fcore, uint32_t typeValue);
// The RAZE header under a watchdog of the RAZE time-out (buffer of 2048).
bool GetRazeConfig(const DumpContext& dump, uint8_t* buffer, int* length);

// The relay's largest request.
inline constexpr uint32_t kRelayStepLimit = 0xFC00;

// The request step of a memory type from its enumerator name ("sys_mem__size__0x2000").
uint32_t MemoryTypeStep(const std::string& enumeratorName, uint32_t readStep, bool relayLimited, bool astCapable);

// The element-count report (and the fcore one when given) as memory types.
// False, with the message for the user in error, for a missing definition or
// counts the report bytes do not hold.
bool MemoryTypesFromElementCounts(const TargetTypeDB& db, const std::string& report, const std::string* fcoreReport,
                                  uint32_t readStep, std::vector<CMemoryTypeInfo>& types, std::string& error);
// The memory-type reports as memory types.
bool MemoryTypesFromTypeReports(const TargetTypeDB& db, const std::vector<std::string>& reports, uint32_t readStep,
                                bool relayLimited, bool astFastDump, std::vector<CMemoryTypeInfo>& types,
                                std::string& error);
// The legacy ranges.
struct LegacyRanges {
    uint32_t internalStart = 0, internalSize = 0, externalStart = 0, externalSize = 0;
    std::vector<std::pair<uint32_t, uint32_t>> dspBlocks, registerBlocks;
    uint32_t razeStart = 0, razeLength = 0, razeWrite = 0;
};

// Reads every block and writes the output (WriteMemoryDumpV4); true on success.
bool WriteMemoryDumpV4(const DumpContext& dump, const std::vector<CMemoryTypeInfo>& types);
// ReadMEMThread's body: the legacy container.
bool WriteLegacyMemoryDump(const DumpContext& dump, const LegacyRanges& ranges);

// The end sequence of every worker.
void EndDump(const DumpContext& dump, bool success);

// One dump worker: the memory types (or legacy ranges) it was given, read
// and written on its own thread, then the end sequence. Stop clears the
// running flag, which also answers a waiting retry question with Cancel, and
// joins.
class MemoryDumpWorker : public AThread {
public:
    MemoryDumpWorker(DumpEngine& engine, DumpHost& host, MemoryDumpState& state, std::vector<CMemoryTypeInfo> types);
    MemoryDumpWorker(DumpEngine& engine, DumpHost& host, MemoryDumpState& state, LegacyRanges ranges);
    ~MemoryDumpWorker() override;
    int Run() override;
    void Stop() override;
    bool Finished() const { return finished_.load(); }
    bool Succeeded() const { return succeeded_.load(); }

private:
    DumpEngine& engine_;
    DumpHost& host_;
    MemoryDumpState& state_;
    std::vector<CMemoryTypeInfo> types_;
    LegacyRanges ranges_;
    bool legacy_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<bool> succeeded_{false};
};
