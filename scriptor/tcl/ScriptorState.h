#pragma once
// Scriptor's module state: what the main program hands over (engine, record
// hub, both target databases, filter model, main window), Scriptor's own copy
// of the target feature flags and of the enumerator map, the codec library's
// entry points, the basic-type tables, and the connect, assert and dump state.
//
// The hand-over is replaced as one immutable snapshot under a lock, so a
// script that holds a snapshot keeps reading consistent pointers while the
// main program hands over anew; the flags are atomics. Written on the main
// program's threads, read by the Tcl commands.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "MessageSink.h"
#include "TargetCapability.h"

class AEvent;
class LoggingDB;
class LumbrixTran;
class TargetTypeDB;
class TraceFilterSet;

struct ScriptorHandOver {
    ReceiverRef mainWindow;
    LumbrixTran* engine = nullptr;
    LoggingDB* store = nullptr;
    TargetTypeDB* primaryDb = nullptr;
    TargetTypeDB* pcDb = nullptr;
    TraceFilterSet* filters = nullptr;
    // Scriptor's own TargetCapability flags, read from the primary database.
    std::array<uint8_t, TargetCapability::kCount> capability{};
    // Enumerator name -> value over all enumerations of the primary database.
    std::map<std::string, int> enumeratorMap;
};

// The message codec library and the six entry points resolved by name.
struct CodecEntryPoints {
    void* module = nullptr;
    std::string path;
    void* qln_get_structure_id = nullptr;
    void* qln_pack = nullptr;
    void* qln_unpack = nullptr;
    void* struct_dealloc = nullptr;
    void* struct_pack = nullptr;
    void* struct_unpack = nullptr;
};

class ScriptorState {
public:
    static ScriptorState& Instance();

    std::shared_ptr<const ScriptorHandOver> HandOver() const;
    void SetHandOver(std::shared_ptr<const ScriptorHandOver> handOver);

    CodecEntryPoints Codec() const;
    void SetCodec(CodecEntryPoints codec);

    // Set_DataType_Static: main processor, second processor, trace classes.
    void SetBasicTypes(const BasicTypeTables& master, const BasicTypeTables& slave,
                       std::vector<std::string> traceClassNames);
    BasicTypeTables MasterTypes() const;
    BasicTypeTables SlaveTypes() const;
    std::vector<std::string> TraceClassNames() const;

    std::atomic<bool> connected{false};
    std::atomic<bool> assertFlag{false};
    std::atomic<bool> dumping{false};
    std::atomic<bool> dumpError{false};

    std::string AssertText() const;
    std::string AssertFileName() const;
    // SetAssertFlag: the first report after a reset only; the assert file
    // name is taken from the text while none is stored.
    void SetAssert(const std::string& text);
    // Stored while no assert file name is stored.
    void SetAssertFileName(const std::string& name);
    void ResetAssert();

    std::string LogFileName() const;
    void SetLogFileName(const std::string& name);

    // The event a script arms before a memory dump (null: not armed).
    std::shared_ptr<AEvent> MemoryDumpEvent() const;
    void SetMemoryDumpEvent(std::shared_ptr<AEvent> event);

    // Everything back to the start (tests).
    void Reset();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ScriptorHandOver> handOver_;
    CodecEntryPoints codec_;
    BasicTypeTables master_;
    BasicTypeTables slave_;
    std::vector<std::string> traceClassNames_;
    std::string assertText_;
    std::string assertFileName_;
    std::string logFileName_;
    std::shared_ptr<AEvent> memoryDumpEvent_;
};

// The assert file name in an assert text: the word that ends in ".c" before
// the first ".c " (case folded), or empty when there is none.
std::string AssertFileNameFromText(const std::string& assertText);
