#pragma once
// The memory-dump dialog's logic without its window (CDlgDLDebugInfo): the
// start of a dump (report form, query, worker), the timer's check for the
// worker's end, leaving the dialog and "&Assert". The dialog forwards its
// buttons here; the session runs on the dialog's (UI) thread, the dump on
// one joined worker.
#include <functional>
#include <memory>
#include <string>

#include "MemoryDump.h"

class LumbrixTran;

// DumpEngine over the document's engine.
class EngineDumpTarget : public DumpEngine {
public:
    explicit EngineDumpTarget(LumbrixTran& engine) : engine_(engine) {}
    bool ReadMemory(uint32_t address, uint32_t length, uint32_t step, uint8_t* destination, bool fcore,
                    uint32_t memoryType, int* out) override;
    bool QueryRazeHeader(uint8_t* destination, int* length, int* out) override;
    void AbortWait() override;
    bool HasFeature(uint32_t feature) const override;
    bool Connected() const override;
    LumbrixTran& Engine() { return engine_; }
    // The application's connection state (connected to a target); none: always.
    std::function<bool()> connected;

private:
    LumbrixTran& engine_;
};

class MemoryDumpSession {
public:
    // The three report forms.
    enum class Form { MemoryTypes, ElementCounts, Legacy };
    // Which form the target database declares.
    static Form DecideForm(const TargetTypeDB& db);

    MemoryDumpSession(LumbrixTran& engine, DumpHost& host);
    // Stops and joins a running worker.
    ~MemoryDumpSession();
    MemoryDumpSession(const MemoryDumpSession&) = delete;
    MemoryDumpSession& operator=(const MemoryDumpSession&) = delete;

    MemoryDumpState& State() { return state_; }
    EngineDumpTarget& Target() { return target_; }
    // The time-outs from the engine configuration and the port (OnInitDialog).
    void InitTimeouts(bool fastPort);
    // SetDumpPath: normalised without creating folders.
    void SetDumpPath(const std::string& path, bool interactive);
    const std::string& DumpPath() const { return state_.dumpPath; }

    // OnMemoryDump: false when the query failed (or no worker could run).
    // A previous worker is stopped and joined first.
    bool Start();
    // The timer: true once when the worker has ended (then joined).
    bool PollFinished();
    bool Running() const { return worker_ != nullptr; }
    // OnCancel (cancel: "&Exit") and OnClose: the running dump is stopped
    // and joined; a running dump ends with the trailer code 3.
    void Leave(bool cancel);
    // "&Assert" after the user said Yes: false when it failed (reported).
    bool ForceAssert();

private:
    bool StartWorker(std::unique_ptr<MemoryDumpWorker> worker);
    void QueryFailed(const char* text, bool logStatus);
    DumpContext Context() { return DumpContext{target_, host_, state_}; }

    EngineDumpTarget target_;
    DumpHost& host_;
    MemoryDumpState state_;
    std::unique_ptr<MemoryDumpWorker> worker_;
};
