#pragma once
// The engine object of one connection or opened log: the target databases of
// both processors (master and slave target), the decoders wired to them, the
// filter sets, the reception channels, the events and reply areas of the
// request/response commands and the connection settings. It also keeps the
// log's database block ("LUMD" record) ready-made.
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "AEvent.h"
#include "BusMonitorDecoder.h"
#include "L1TraceDecoder.h"
#include "L1TraceGroupTable.h"
#include "TargetTypeDB.h"
#include "TraceDecoder.h"
#include "TraceFilterSet.h"

class ByteReader;
class ByteWriter;
class commModule;
class InfoTextReceiver;

// An element of the first auxiliary text table (three texts, the key first).
struct EngineTextEntryA {
    std::string key;
    std::string text2;
    std::string text3;
    bool operator==(const EngineTextEntryA&) const = default;
};

// An element of the second auxiliary text table.
struct EngineTextEntryB {
    std::string key;
    std::string text2;
    int32_t number = 0;
    std::string text3;
    bool operator==(const EngineTextEntryB&) const = default;
};

using EngineTextTableA = std::map<std::string, EngineTextEntryA>;
using EngineTextTableB = std::map<std::string, EngineTextEntryB>;

// The log's database block: the database content compressed and enciphered.
struct CachedDatabaseBlock {
    std::vector<uint8_t> stored;
    uint32_t plainLength = 0;
    bool Empty() const { return stored.empty() || plainLength == 0; }
};

// One reception channel slot; the channel object is attached by Connect.
struct EngineChannel {
    commModule* module = nullptr;
    // Set by the reception channel while its transport module runs.
    bool started = false;
};

// The memory-range reply.
struct RangeReply {
    int32_t values[4] = {};
    std::string texts[4];
};

// The software-trace buffer values of the buffer query.
struct SoftwareTraceBufferReply {
    int32_t stStartTime1 = 0;
    int32_t stStartTime2 = 0;
    int32_t stBufferStart = 0;
    int32_t stBufferEnd = 0;
    int32_t stBufferCurrent = 0;
    int32_t stTimeScale = 0;
    bool stWrapAround = false;
};

class LumbrixTran {
public:
    LumbrixTran();
    ~LumbrixTran();
    LumbrixTran(const LumbrixTran&) = delete;
    LumbrixTran& operator=(const LumbrixTran&) = delete;

    // ------------------------------------------------------------ database
    // Reads a database block's content (the block version in force selects
    // the optional fields) into the master database part. A layer-1 trace
    // table that cannot take its extra information fails the reader. After a
    // successful read the cached database block is rebuilt.
    ByteReader& ReadDatabase(ByteReader& in);
    // Writes the content in ReadDatabase's order. False (nothing written)
    // when the layer-1 trace table cannot be stored into the enumerations.
    bool WriteDatabase(ByteWriter& out);
    // Empties the master database part (the filter set's bit layouts stay)
    // and drops the cached block.
    void ClearDatabase();
    // Reads the slave target's "LUMD" record (header, then the content plain
    // below version 5, packed from version 5). The record is read with its
    // own header's version; the version in force is restored afterwards.
    bool LoadDatabaseBlock(ByteReader& in);

    // Fills the cached block from the current content.
    bool BuildDatabaseBlock();
    // Drops the cached block so that the next write builds it again.
    void InvalidateDatabaseBlock() { cachedBlock = CachedDatabaseBlock(); }
    // Appends the "LUMD" record, building the block when none is cached.
    bool WriteDatabaseBlock(ByteWriter& out);
    bool WriteDatabaseBlock(FILE* file);
    const CachedDatabaseBlock& DatabaseBlock() const { return cachedBlock; }

    // ------------------------------------------------------------ settings
    // 1 gives frame type 0x63, 2..17 give 0xC0..0xCF; others are refused
    // (low byte of the result 0) and change nothing.
    int SetTargetIndex(int index);
    static std::string GetCommandStructName(const std::string& commandName);
    bool IsTstCommandSupported(const std::string& commandName) const;
    void SetLogFileFlag(bool flag);
    void SetRawDumpFiles(const std::string& psPath, const std::string& l1Path, const std::string& asmPath,
                         bool decodeL1);
    void SetRelayDumpFile(const std::string& dumpPath, const std::string& basePath);
    // The filter set's file form (its parts 0, 1 and 2).
    void WriteFilterSettings(ByteWriter& out) const;
    void ReadFilterSettings(ByteReader& in);
    // The same at a file's current position; the read leaves the file just
    // behind the parts it took. False on a write or read failure.
    bool WriteFilterSettings(FILE* file) const;
    bool ReadFilterSettings(FILE* file);
    // True when the primary (0) or the ASM (3) channel has a started transport module.
    bool IsLinkActive() const;

    // zlib helpers of the memory-dump writer.
    static uint32_t ComputeAdler32(const uint8_t* buffer, size_t length, uint32_t& value);
    static int GetCompressBound(int length);
    static bool CompressBuffer(uint8_t* dest, unsigned long& destLength, const uint8_t* source,
                               unsigned long sourceLength, int level);

    // ------------------------------------------------------ database part
    CachedDatabaseBlock cachedBlock;
    L1TraceGroupTable l1Groups; // the layer-1 decoder's trace-group table
    L1TraceDecoder l1Decoder;
    TargetTypeDB primaryDb;
    TargetTypeDB secondaryDb;
    TraceFilterSet filterSet;
    TraceDecoder decoder;
    NamedTypeDefMap globalVariables;
    EngineTextTableA textTableA;
    EngineTextTableB textTableB;

    // -------------------------------------------------------- engine part
    uint8_t sleepModeState = 1;
    uint8_t memoryWaitBusy = 0;
    uint8_t transferWaitBusy = 0;
    int32_t readToken = 1;
    int16_t simpleCommandToken = 1;

    AEvent memoryReplyEvent;
    AEvent abortEvent;
    AEvent sleepModeEvent;
    AEvent sleepModeAbortEvent;
    AEvent rangeReplyEvent;
    AEvent simpleAckEvent;
    AEvent fileSaveEvent;
    AEvent loopbackEvent;
    AEvent generalAckEvent;
    AEvent bufMonitorEvent;
    AEvent screenCaptureEvent;

    int32_t transferredBytes = 0;
    int32_t sleepModeStatus = 0;
    int32_t responseLength = 0;
    int32_t responseToken = 0;
    int32_t sleepModeToken = 0;
    std::vector<uint8_t> responseBuffer; // 65,536 bytes

    std::array<void*, 128> readDestinations{};
    AEvent copyIdleEvent{AEvent::ManualReset, true};
    std::array<void*, 128> transferDestinations{};
    AEvent transferDoneEvent;
    AEvent transferAbortEvent;
    AEvent transferGuardEvent{AEvent::ManualReset, true};
    int32_t transferExpectedToken = 0;

    RangeReply rangeReply;
    int32_t rangeExpectedIndex = 0;
    std::vector<std::string> rangeReports;

    int32_t ubdbToken = 0;
    std::string ubdbText;
    int32_t ackToken = 0;
    int32_t ackCommandType = 0;
    int32_t ackReturnCode = 0;
    SoftwareTraceBufferReply stBuffer;
    int32_t fileSaveExpectedToken = 0;
    int32_t fileSaveAction = 0;
    int32_t fileSaveBytes = 0;
    int32_t loopbackToken = 0;
    std::string loopbackData;
    int32_t screenCaptureResult = 0;
    int32_t bufMonitorToken = 0;
    int32_t bufMonitorAckType = 0;
    std::string bufMonitorPath;

    int32_t commandTimeout = 6000;
    uint8_t asmEnabled = 0;
    uint8_t frameType = 0x63;
    int32_t transferLength = 0;

    // The header of the block last read by LoadDatabaseBlock.
    char blockMagic[4] = {};
    int32_t blockVersion = 0;
    int32_t blockSubVersion = 0;

    TargetTypeDB slavePrimaryDb;
    TargetTypeDB slaveSecondaryDb;
    TraceFilterSet slaveFilterSet;

    std::array<EngineChannel, 4> channels{};
    int32_t connectionType = 0;
    uint8_t flowControlScheme = 0;
    ACriticalSection sendLock;
    uint8_t rawDumpOn = 0;
    std::string psDumpPath;
    std::string l1DumpPath;
    std::string asmDumpPath;
    std::string relayBasePath;
    uint8_t l1DeliveryOff = 0;
    char messageText[1024] = {};
    InfoTextReceiver* infoLogCallback = nullptr;
    FILE* memoryOutFile = nullptr;
    std::string memoryOutPath;
    uint8_t logFormatFlag = 0;
    BusMonitorDecoder asmContext;
    FILE* razeOutFile = nullptr;
    FILE* raruOutFile = nullptr;

    uint64_t throughputTotal = 0;
    uint32_t throughputLastBytes = 0;
    uint32_t throughputLastTicks = 0;
    uint32_t throughputFirstTicks = 0;
};

// Reads a log's database section (the "LUMD" header, then the content plain
// or packed) into the engine's master database part and publishes the
// section's version as the block version in force. False (reader failed) for
// a refused header, a length out of range, a block that does not inflate to
// its plain length, or content that does not read cleanly.
bool ReadDatabaseSection(ByteReader& in, LumbrixTran& engine);
