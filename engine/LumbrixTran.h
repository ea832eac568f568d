#pragma once
// The engine object of one connection or opened log: the target databases of
// both processors (master and slave target), the decoders wired to them, the
// filter sets, the reception channels, the events and reply areas of the
// request/response commands and the connection settings. It also keeps the
// log's database block ("LUMD" record) ready-made.
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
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
struct DumpFileDecodingRequest;

// An entry of the union selector table: the structure name first, then the
// union field and the member that selects its alternative.
struct UnionSelectorEntry {
    std::string key;
    std::string text2;
    std::string text3;
    bool operator==(const UnionSelectorEntry&) const = default;
};

// An entry of the union member table: the structure name, the selector
// member, the selector value and the member shown for it.
struct UnionMemberEntry {
    std::string key;
    std::string text2;
    int32_t number = 0;
    std::string text3;
    bool operator==(const UnionMemberEntry&) const = default;
};

// Keyed by structure name; a structure can have several entries (several
// unions, several selector values), all kept in the order the database holds them.
using UnionSelectorTable = std::multimap<std::string, UnionSelectorEntry>;
using UnionMemberTable = std::multimap<std::string, UnionMemberEntry>;

// The log's database block: the database content compressed and enciphered.
struct CachedDatabaseBlock {
    std::vector<uint8_t> stored;
    uint32_t plainLength = 0;
    bool Empty() const { return stored.empty() || plainLength == 0; }
};

// One reception channel slot; the engine's own channel is attached at
// construction (ReceptionChannels below).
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

// ------------------------------------- command frames, replies and waits
// A slot of a reply destination table: where the reply carrying that token
// is copied, and how many bytes fit there (a longer reply is cut).
struct ReplyDestination {
    uint8_t* address = nullptr;
    int32_t size = 0;
    explicit operator bool() const { return address != nullptr; }
};
using ReplyDestinationTable = std::array<ReplyDestination, 128>;

// How a command wait ended.
enum class CommandWaitResult { Answered, Aborted, TimedOut };

// Time-outs of the command waits in ms; tests shorten them.
struct CommandWaitTimes {
    int64_t reply = 5000;        // range query, ST stop, loop-back, quick capture, transfer guard
    int64_t fcoreRange = 10000;  // F-core memory-range query
    int64_t generalAck = 10000;  // general acknowledgement
    int64_t sleepModeStep = 100; // one step of the sleep-mode poll
    // The bound of every wait that has no time-out of its own (memory and
    // variable reads, RAZE header query, a caller's infinite time-out):
    // config.ini [LUMBRIX_TIME_OUT] COMMAND_REPLY_LIMIT in seconds; 60 when
    // absent or not positive.
    int64_t limit = 60000;
    static constexpr const char* kLimitSection = "LUMBRIX_TIME_OUT";
    static constexpr const char* kLimitKey = "COMMAND_REPLY_LIMIT";
    static constexpr int kDefaultLimitSeconds = 60;
    // The defaults with the limit read from the engine configuration's file.
    static CommandWaitTimes FromConfig();
};
// ------------------------------------- end command frames, replies and waits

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

    // Identifier names of the master database, filled whenever a database is
    // read: module and SAP ids from the module-type and SAP-type
    // enumerations (the first name of a value wins), trace ids from the trace
    // message definitions. An id may be -1.
    using IdNameMap = std::map<int32_t, std::string>;
    IdNameMap moduleNames;
    IdNameMap sapNames;
    IdNameMap traceIdNames;
    void BuildIdentifierNameTables();
    // The id of the first module, in id order, named name; id unchanged on false.
    bool FindModuleId(const std::string& name, int32_t& id) const;

    // ------------------------------------------ tst command frame (TstFrame.cpp)
    // The send buffer: byte 0 0x55, bytes 1-2 the payload length (high byte
    // first), byte 3 the frame type, the payload from byte 4, then the XOR
    // checksum of everything before it. Callers hold sendLock from the header
    // build until the sender returns.
    static constexpr int kTstFrameSize = 65536;
    static constexpr int kTstMaxPayload = kTstFrameSize - 5;
    static constexpr int kTstEscapedSize = 2 * (kTstMaxPayload + 4) + 1;
    // Where builders write: the command header, then the payload struct.
    uint8_t* PayloadArea() { return sendFrame.data() + 4; }
    int PayloadRoom(const uint8_t* at) const {
        return static_cast<int>(sendFrame.data() + kTstFrameSize - 1 - at);
    }
    // Fills tst_command_header_struct at destination (cleared first; room for
    // the header's byte size) from database: command_type = the command's
    // value in tst_command_type, cmd_len = the byte size of the command's
    // payload typedef (length -1) or length. Returns the header's byte size,
    // -1 when the header cannot be built, -2 (reported) when the target build
    // does not know the command.
    int BuildTstHeader(const TargetTypeDB& database, uint8_t* destination, const std::string& commandName,
                       int length);
    int BuildTstHeaderDefaultDb(uint8_t* destination, const std::string& commandName, int length);
    // How cmd_len is made: the payload typedef's size when length is -1, else
    // length (the typedef must exist); the typedef's size + length; or length
    // alone without a typedef.
    enum class TstCmdLen { TypedefOrLength, TypedefPlusLength, LengthOnly };
    // The header build behind BuildTstHeader; with report false only a
    // command the build lacks is reported. typedefSize (optional) gets the
    // payload typedef's size (0 without one).
    int FillTstHeader(const TargetTypeDB& database, uint8_t* destination, const std::string& commandName,
                      TstCmdLen rule, int length, bool report, int* typedefSize);
    // Frames the payloadLength bytes of the payload area, escapes them by
    // flowControlScheme and hands them to channel 0 (or, toSecondPipe, to
    // the second command pipe of channel 0's link). False (reported "Failed
    // to send frame.") when the transport refuses, there is none, or the
    // length is outside 0..kTstMaxPayload.
    bool SendTstFrame(uint8_t type, int payloadLength, bool toSecondPipe);
    // The same escaped as mode 0, to channel 2; failures are not reported.
    bool SendRawTstFrame(uint8_t type, int payloadLength);
    // Copies frame byte 0 and escapes bytes 1..count-1 into out (room for
    // 2 * count - 1 bytes): 0x55 -> 5A 01, 0x5A -> 5A 5A; in mode 1 0x11,
    // 0x13, 0x77 -> 77 01/02/03, in mode 2 -> 77 EE/EC/88; other modes as 0.
    // Returns the bytes written.
    static int EscapeTstFrame(const uint8_t* frame, int count, uint8_t escapeMode, uint8_t* out);
    // An InfoText line (time: the record-time override, else now) to
    // infoLogCallback; dropped without one.
    void ReportMessage(const std::string& text);

    // ------------------------------ response callbacks (ResponseCallbacks.cpp)
    // Which reports a run answers: a live link all of the engine's; a
    // dump-file decoding those a recorded stream can carry, plus the memory
    // report to file.
    enum class ResponseHandlerSet { Live, DumpFileDecoding };
    // Installs the engine's callbacks (context: this engine) into the
    // decoder's response-handler table; the KDWP and CTI entries stay. Call
    // while no frame is decoded.
    void InstallResponseHandlers(ResponseHandlerSet set);
    // Removes the engine's callbacks (KDWP and CTI stay).
    void RemoveResponseHandlers();
    // Any thread: end the memory-read group's wait, a file transfer's wait,
    // or a sleep-mode change.
    void AbortWait() { abortEvent.Set(); }
    void AbortFileTransfer() { transferAbortEvent.Set(); }
    void AbortSleepMode() { sleepModeAbortEvent.Set(); }
    // The token after token: token + 1, 1 after 127.
    static int NextReadToken(int token) { return token >= 127 ? 1 : token + 1; }
    // The destination tables (tokens 1..127) under replyLock, so that no reply
    // is copied into a slot once it has been cleared.
    void SetReadDestination(int token, void* address, int32_t size);
    void SetTransferDestination(int token, void* address, int32_t size);
    void ClearReadDestinations();
    void ClearTransferDestinations();
    bool ReadDestinationsEmpty() const;
    bool TransferDestinationsEmpty() const;

    // ------------------------------------------ command waits (CommandWait.cpp)
    // Waits for the reply event (and the abort event) with timeoutMs; the
    // event stays as it is (the caller resets it). A negative time-out means
    // the caller sets none: the wait is bounded by waitTimes.limit and a
    // time-out reports "No answer from the target to %s within %lld ms.".
    CommandWaitResult WaitForReply(AEvent& reply, int64_t timeoutMs, const std::string& command);
    CommandWaitResult WaitForReplyOrAbort(AEvent& reply, AEvent& abort, int64_t timeoutMs,
                                          const std::string& command);

    // ---------------- tst command builders, injection, filter commands
    // (TstCommands.cpp, InjectionCommands.cpp, FilterCommands.cpp)
    // Each builder lays out its command's payload struct from the target
    // database, frames and sends it under sendLock and, for some commands,
    // waits for the answer. Results:
    // - "out" (optional): set to -2 when the target build does not know the
    //   command (the builder returns true and sends nothing), untouched
    //   otherwise; callers set it to 0 first.
    // - "status" (required): 0 done, 1 the target answered with another
    //   command or a return code other than 1, 2 no answer in time, 3 the
    //   target build does not know the command (true, nothing sent). The
    //   builders return true for 0 and 3 only.
    // Caller data that does not fit its field or the send buffer is refused
    // with a message; nothing is sent.
    static constexpr int kMaxPacketLength = 512; // KDWP, CTI, virtual channel
    static constexpr int32_t kLoggingOn = 153;   // "logging" of the enable commands
    static constexpr int kSleepModeResends = 101;
    bool EnableEmMode(int* out);
    bool DisableEmMode(int* out);
    // info_request = the request bytes (at most the field's size, the rest
    // 0); sim_selection = simNumber when the struct has it (0 then sends
    // nothing and returns true).
    bool ConfigureEmInfo(const uint8_t* request, int requestLength, uint32_t simNumber, int* out);
    // SIM file requests; simIndex 0 the first SIM, 1 the second.
    bool RequestSimFileInfo(uint32_t fileIndex, int simIndex, int* out);
    bool ReadSimFile(uint32_t fileIndex, uint32_t para, uint32_t length, int simIndex, int* out);
    bool WriteSimFile(uint32_t fileIndex, uint32_t para, uint32_t length, const uint8_t* data, int simIndex,
                      int* out);
    // The same with file_path from the hexadecimal path text (3F007F20 ->
    // 3F 00 7F 20 00 00).
    bool RequestSimFileInfoByPath(const std::string& path, uint32_t fileIndex, int simIndex, int* out);
    bool ReadSimFileByPath(const std::string& path, uint32_t fileIndex, uint32_t para, uint32_t length,
                           int simIndex, int* out);
    bool WriteSimFileByPath(const std::string& path, uint32_t fileIndex, uint32_t para, uint32_t length,
                            const uint8_t* data, int simIndex, int* out);
    // The six file_path bytes of a path text.
    static std::array<uint8_t, 6> SimPathBytes(const std::string& path);
    bool SendActCommand(const std::string& command, int32_t act, int* out);
    bool RequestNvramException(int32_t act, int* out);
    bool RequestNvramStatistics(int32_t act, int* out);
    // Simple commands (token = ++simpleCommandToken); not over connection type 1.
    bool SendUsbLoggingConnect(int* out);
    bool SendUsbLoggingDisconnect(int* out);
    bool SendDntLoggingConnect(int* out);
    bool SendDntLoggingDisconnect(int* out);
    bool ForceAssert(int* out);
    bool SendKdwpPacket(const uint8_t* data, int length, int* out);
    bool SendCtiPacket(const uint8_t* data, int length, int* out);
    bool SendKdwpControl(uint8_t control, int* out);
    bool SendVirtualChannelPacket(const uint8_t* data, int length, uint8_t channelId, int* out);
    bool RequestGdiSnapshot(int32_t token, int* out);
    // True when the target answers with result 0 within waitTimes.reply.
    bool QuickCaptureScreen(int32_t token, int* out);
    // Sends, then re-sends every waitTimes.sleepModeStep until the target
    // confirms (sleepModeState = on) or AbortSleepMode; false after
    // kSleepModeResends re-sends.
    bool SetSleepMode(bool on, int* out);
    bool QueryRaruHeader(int* out);
    // The enable commands; status is not reset here (the callers do).
    bool SendEnableCommand(const std::string& command, const std::string& structName, int enable,
                           bool loggingOff, int* status);
    bool SetRazeDefaultStart(bool enable, int* status);
    bool StartStopRaze(bool start, bool loggingOff, int* status);
    bool ConfigureSp(uint32_t triggerThreshold, uint32_t triggerInterval, int* status);
    // addresses: 32 bytes.
    bool StartBusMonitor(const uint8_t* addresses, uint32_t timestampType, int* status);
    bool StopBusMonitor(int* status);
    bool StartSoftwareTracer(uint32_t timeScale, int allTasks, int traceRegisters, int traceCallStack,
                             int traceData, const uint32_t* taskFilter, int taskFilterCount,
                             uint32_t stackSize, const uint32_t* dataAddresses, int dataAddressCount,
                             bool wait, int* status);
    // On success result holds the stop report's seven values.
    bool StopSoftwareTracer(SoftwareTraceBufferReply& result, int* out);
    bool EnableWdtIrq(int enable, int* status);
    bool SendConnectCommand(int connect, int* out);
    // Loop-back of "TestConn" with token 0; true when it comes back unchanged.
    bool TestConnection(int* out);
    bool WriteTargetMemory(uint32_t address, const uint8_t* data, int length, int* out);
    // Reopens channel 0's transport on port; on 2 sends the connect command
    // (its failure disconnects the transport and gives 1).
    int ReopenPrimaryAndConnect(int port);
    // Sets the decode filter's trace-class mask of a module and switches
    // visible-trace filtering on.
    bool SetVisibleFilterEntry(uint32_t moduleId, uint16_t traceClassMask);

    // Injection: a primitive (frame type 100, no command header), an AT
    // command line, a text for a module's command reader.
    bool InjectPrimitive(int32_t sourceModule, int32_t destinationModule, int32_t messageId, int32_t sapId,
                         const uint8_t* localParam, int localLength, const uint8_t* peerBuffer,
                         int peerLength);
    // True when filterSet has the module and its third-channel mark is 1.
    bool UsesRawFrameForModule(int32_t moduleId) const;
    bool InjectAtCommand(const std::string& text, int* out);
    bool InjectString(int32_t moduleId, uint8_t index, const std::string& text, int* out);

    // Trace filter commands from filterSet (slaveCopy: also to the slave
    // target through the second pipe; connection type 2: also through the
    // third channel).
    bool SetPrimModFilter(bool slaveCopy, int* out);
    bool SetPsTraceFilter(bool slaveCopy, int* out);
    bool SetPrimSapFilter(bool slaveCopy, bool indexFlag, int* out);
    bool SendL1TraceFilter(int* out);
    // ---------------- end tst command builders, injection, filter commands

    // ---------------- Scriptor's commands (ScriptorCommands.cpp)
    // The commands only the script console sends. Results and "out" as for
    // the builders above. The reply waits (UbdbCommand, FileSave,
    // QueryBufMonitorData) hold sendLock only while they build and send: the
    // wait runs outside it, serialised by scriptWaitLock, so the main
    // program's own commands go on meanwhile. A wait ends on its time-out,
    // on AbortWait and on the caller's stop event (optional).
    static constexpr uint8_t kInjectFrameType = 101;
    static constexpr int kFileSaveSlice = 1024;
    static constexpr int64_t kUbdbExtraWaitMs = 2000;
    static constexpr int64_t kBufMonitorExtraWaitMs = 15000;
    // UtTimeout "INFINITE": the reply waits have no time-out.
    static constexpr int32_t kNoUtTimeout = -1;
    // The composed bytes as one frame of type 101 (no command header); at
    // most kTstMaxPayload bytes.
    bool InjectMessage(const uint8_t* bytes, int length);
    // Header-only commands (the byte after the header 0); connection type 2
    // also sends the slave target's copy through channel 2.
    bool RebootTarget(int* out);
    bool RebootForMmiAutoTest(int* out);
    // TST_UBDB_CMD with the next command token; waits UtTimeout + 2 s for
    // the text reply, which replaces data for the operations 2 and 5.
    bool UbdbCommand(int operation, uint8_t flag, std::string& data, int* out, AEvent* stop = nullptr);
    // A 16-bit count and the ids' low halves, little-endian.
    bool SetTrapMessages(const std::vector<int>& ids, int* out);
    // The buffer's first contentLength bytes lead every slice of the rest
    // (kFileSaveSlice bytes each; one empty slice when there is no rest);
    // waits UtTimeout for the reply to the last token. result: the bytes
    // the replies report.
    bool FileSave(int32_t firstToken, int32_t action, int32_t seekPosition, int32_t totalLength,
                  int32_t contentLength, const uint8_t* buffer, int32_t* result, int32_t* lastToken, int* out,
                  AEvent* stop = nullptr);
    // which 0: control buffer, 1: FLC buffer. Waits UtTimeout + 15 s.
    bool QueryBufMonitorData(int32_t token, int which, std::string& reply, int* out, AEvent* stop = nullptr);
    bool SetTrapFilter(uint16_t sapId, bool trap, int* out);
    bool SetTrapFilterAll(bool trap, int* out);
    // GV_Struct with room for every pointer offset, then the data (exactly
    // the variable's size).
    bool WriteGlobalVariable(const NamedTypeDef& variable, const uint8_t* data, int length, int* out);
    // A negative value is ignored; kNoUtTimeout through SetUtTimeoutInfinite.
    // Over connection type 1 the shared-memory link gets it as its write
    // time-out.
    void SetUtTimeout(int64_t milliseconds);
    void SetUtTimeoutInfinite();
    // The command token counter the builders share: advanced before use,
    // 1 after 127.
    int32_t NextCommandToken();
    ACriticalSection scriptWaitLock;

    // ------------- variable specifiers and typed copies (VariableSpecifier.cpp)
    // A global variable's specifier ("v.a", "v->a", "p->q->a.b", "v[3].a",
    // "v[1][2,5]->a") as the description the variable read needs: ID, Type
    // (1 when the access starts through the variable as a pointer), size,
    // offset, pointer offsets and field record. False for an unknown
    // variable, type or field, a hop through a member that is not a single
    // pointer to a structure or union, or a specifier without "." or "->".
    bool ResolveVariableSpecifier(const std::string& specifier, const std::string& variableName,
                                  NamedTypeDef& out);
    // The same from the variable's structure (or union) definition; out's ID
    // stays.
    bool ParseVariableSpecifier(const std::string& specifier, const DataFormat* variableType, NamedTypeDef& out);
    // Copies a value of one type between two buffers field by field (arrays,
    // structures, unions by the selection tables, typedefs): pointer fields
    // and the bytes between fields are not touched. False when the type
    // names differ or a definition is missing.
    bool CopyTypedValue(const TargetTypeDB& sourceDb, const FieldFormat& source, const uint8_t* sourceBytes,
                        const TargetTypeDB& destinationDb, const FieldFormat& destination, uint8_t* destinationBytes);
    bool CopyArrayValue(const TargetTypeDB& sourceDb, const FieldFormat& source, const uint8_t* sourceBytes,
                        const TargetTypeDB& destinationDb, const FieldFormat& destination, uint8_t* destinationBytes);
    bool CopyStructValue(const TargetTypeDB& sourceDb, const FieldFormat& source, const uint8_t* sourceBytes,
                         const TargetTypeDB& destinationDb, const FieldFormat& destination,
                         uint8_t* destinationBytes);
    // The member the selection tables choose by the enclosing structure's
    // selector field, else the first member.
    bool CopyUnionValue(const TargetTypeDB& sourceDb, const FieldFormat& source, const uint8_t* sourceBytes,
                        const TargetTypeDB& destinationDb, const FieldFormat& destination, uint8_t* destinationBytes);
    bool CopyScalarValue(const TargetTypeDB& sourceDb, const FieldFormat& source, const uint8_t* sourceBytes,
                         const TargetTypeDB& destinationDb, const FieldFormat& destination,
                         uint8_t* destinationBytes);
    // The structure whose fields CopyStructValue walks (for its unions'
    // selectors); Tcl thread only.
    const DataFormat* copyStruct = nullptr;
    const uint8_t* copyStructBytes = nullptr;
    // ---------------- end Scriptor's commands

    // ------------------------------------------ target reads (TargetReads.cpp)
    // Reads out of the running target: memory in chunks, the memory-range
    // tables, a global variable, a file of the target's file system and the
    // RAZE header. They hold sendLock for the whole exchange, waits included.
    // "out" as for the builders above: -2 (and true, nothing sent) when the
    // target build does not know the command, untouched otherwise. Waits
    // without a time-out of their own are bounded by waitTimes.limit; an
    // abort (AbortWait, AbortFileTransfer) ends them at once.
    static constexpr int kMaxReadChunks = 127;
    static constexpr int kTransferRequests = 16;
    static constexpr int kTransferChunkSize = 512;
    static constexpr int kRazeHeaderRoom = 2048;
    static constexpr uint32_t kReadAccessType = 0x24540002;
    // Reads totalLength bytes from startAddress into destination (room for
    // totalLength bytes) in ceil(totalLength / step) requests of step bytes
    // (the last one the rest), at most kMaxReadChunks, each answered straight
    // into its part of destination. fcore selects the F-core command;
    // memoryType goes to mem_type and access to access_type (both optional
    // fields). True when every chunk came back, in order and no longer than
    // its part. Refused (false, nothing sent): a read already waiting, more
    // than kMaxReadChunks chunks, a zero step or length, no destination. On
    // false destination holds what had arrived and is not written any more.
    bool ReadMemory(uint32_t startAddress, uint32_t totalLength, uint32_t step, uint8_t* destination, bool fcore,
                    uint32_t memoryType, bool access, int* out);
    // The memory-range tables: the last reply's four numbers (internal RAM
    // address and length, external RAM address and length) and its system
    // element, soft-LA and MCU element bytes (null results are skipped).
    // Waits waitTimes.reply. False over connection type 1, without an answer
    // in time or when the command cannot be built or sent.
    bool QueryMemoryRange(unsigned* internalRamAddress, unsigned* internalRamLength, unsigned* externalRamAddress,
                          unsigned* externalRamLength, std::string* systemElements, std::string* softLa,
                          std::string* mcuElements, int* out);
    // The last reply's whole report bytes (true when not empty); a negative
    // time-out means none of the caller's (bounded by waitTimes.limit).
    bool QueryMemoryRangeText(int64_t timeoutMs, std::string& text, int* out);
    // Every in-sequence reply's whole report bytes (true when not empty; a
    // reply out of sequence empties the list).
    bool QueryMemoryRangeList(int64_t timeoutMs, std::vector<std::string>& reports, int* out);
    // The F-core tables as whole report bytes; waits waitTimes.fcoreRange.
    bool QueryFcoreMemoryRange(std::string& text, int* out);
    // Reads a global variable into destination (room for *expectedLength
    // bytes): true when the target answers with the read's token and exactly
    // *expectedLength bytes (readToken then advances). Refused: a read
    // already waiting, no expected length or one below the variable's size.
    // Over connection type 2 a variable of a module marked for the third
    // channel is laid out by secondaryDb and sent raw to channel 2.
    bool ReadGlobalVariable(const NamedTypeDef& variable, uint8_t* destination, int* expectedLength);
    // Requests a file of the target's file system (path: UTF-8, sent as
    // UTF-16LE with its terminating zero) from startOffset in
    // kTransferRequests requests of kTransferChunkSize bytes (one request when
    // startOffset is -1 or sleepModeState is not 0). With destinationBase
    // (room for kTransferRequests * kTransferChunkSize bytes) each reply is
    // copied to its chunk. On success *result is the byte count the replies
    // add up. A transfer that times out or comes back incomplete is retried
    // once with a single request while sleepModeState is 0 (the state is not
    // changed); an aborted one is not retried. timeoutMs < 0: none of the
    // caller's (bounded by waitTimes.limit).
    bool TransferFile(const std::string& path, int32_t startOffset, int* result, int64_t timeoutMs,
                      uint8_t* destinationBase, int* out);
    // Asks for the RAZE header; with wait, copies the reply (at most
    // kRazeHeaderRoom bytes, else false) to destination and its length to
    // *length. Without wait returns true once sent.
    bool QueryRazeHeader(uint8_t* destination, int* length, bool wait, int* out);

    // The start address of the last memory read ("0x%x") and the name of the
    // last variable read (also handed to the decoder as its read label).
    std::string lastReadAddress;
    std::string lastVariableName;
    // Replies the reply callbacks cut to their destination chunk (under
    // replyLock): a read during which this grows fails.
    int32_t oversizeReplies = 0;
    // ------------------------------------------ end target reads

    // ------------------------------------------------ dump-file decoding
    // Decodes a whole dump file through the primary channel, blocking the
    // caller until the replay ends (DumpFileDecoding.h):
    // 2 when the replay ran to its end or was stopped, 1 when the run or the
    // replay did not start (no L1 or PS receiver, a live link, a file that
    // does not open).
    int DecodeDumpFile(const DumpFileDecodingRequest& request);
    // The memory-report receiver of a dump run: appends the bytes to
    // memoryOutFile, created at the first report; nothing while memoryOutPath
    // is empty. The token is not used.
    void WriteMemoryReportToFile(int32_t token, int32_t length, const uint8_t* bytes);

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
    // Taken by whoever changes filterSet and sends the filter commands built
    // from it (the script console's filter commands, the filter windows), so
    // that a change and its send are not mixed with another's.
    ACriticalSection filterSetLock;
    TraceDecoder decoder;
    NamedTypeDefMap globalVariables;
    UnionSelectorTable unionSelectorTable;
    UnionMemberTable unionMemberTable;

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
    // The UBDB text reply's own event: its wait runs outside sendLock, where
    // the range and tracer replies of the main program's commands must not
    // end it or reset it.
    AEvent ubdbReplyEvent;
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

    ReplyDestinationTable readDestinations{};
    AEvent copyIdleEvent{AEvent::ManualReset, true};
    ReplyDestinationTable transferDestinations{};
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

    // UtTimeout in ms (kNoUtTimeout: none).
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

    // ------------------------------------- command frames, replies and waits
    std::vector<uint8_t> sendFrame = std::vector<uint8_t>(kTstFrameSize);
    std::vector<uint8_t> escapedFrame = std::vector<uint8_t>(kTstEscapedSize);
    CommandWaitTimes waitTimes = CommandWaitTimes::FromConfig();
    // Taken by the response callbacks while they write reply members and
    // copy into destinations, and by senders that clear a table or read the
    // text and list members of a reply (a late reply may still arrive).
    mutable ACriticalSection replyLock;

    // ------------------------ connection and channels (Connect.cpp, EngineChannels.cpp)
    // Starts the channels of a connection type (see Connect.cpp): 2 when every
    // channel started, 1 when one failed or the type starts none, 0 when a
    // transport opened without synchronisation. Called while no channel runs.
    int Connect(const int* type, const int* psPort, const int* l1Port, const int* psBaudRate,
                const int* l1BaudRate, L1RecordReceiver* l1Receiver, SysRecordReceiver* sysReceiver,
                PsRecordReceiver* psReceiver, PsRecordReceiver* psReceiver2, InfoTextReceiver* infoReceiver,
                InfoTextReceiver* infoReceiver2, const std::map<uint32_t, uint16_t>& decodeModuleFilter,
                const std::set<uint32_t>& decodeSapFilter, std::vector<VirtualChannelEndpoint> virtualChannels,
                int useExistingHandle, uint8_t escapeScheme0, uint8_t escapeScheme1, const std::string& linkName);
    // Stops the connection's channels, unbinds the decoders, joins the dump
    // files of a split connection; always true.
    bool Disconnect();
    // Hands the PS decoder the ids it compares from the current database: the
    // re-dump warnings and the lost-message trace ("TR_REDUMP_WARN",
    // "TR_REDUMP_END_WARN", "TST_MSG2"; -1 absent) and the "MOD_BCHS" module.
    void BindDecoderTraceIds();
    // The engine's own reception channel i (0..3); channels[i].module points at it.
    commModule& Channel(int index);
    // A frame already built with its lead and check bytes: byte 0 unchanged,
    // the rest escaped as a tst frame, sent through channel 0.
    bool SendPreparedFrame(const uint8_t* frame, int length);
    void SetRelayDccConfig(const std::string& description1, const std::string& description2,
                           const std::string& pipeName1, const std::string& pipeName2, int blockSize,
                           int queueLength);
    void SetRelayTraceConfig(int enable1, int enable2, int enable3, const std::string& description1,
                             const std::string& description2, const std::string& descriptionList3,
                             const std::string& sharedMemoryName, int blockSize, int queueLength);
    using RawFileFullFn = void (*)(int which, void* context);
    void SetAsmOutputs(bool busMonitorDetection, AsmRecordReceiver* recordReceiver, InfoTextReceiver* infoReceiver,
                       InfoTextReceiver* secondInfoReceiver, FILE* razeFile, FILE* raruFile,
                       RawFileFullFn fileFullCallback, bool asmOn, void* fileFullContext = nullptr);
    void SetBusMonitorWorkaround(bool on);
    int IsBusMonitorSeen() const;
    void SetKdwpPacketCallback(ResponseHandlers::PacketFn callback, void* document);
    void SetCtiPacketCallback(ResponseHandlers::PacketFn callback, void* document);
    bool SetVisibleFilter(bool on);
    bool DisconnectPrimaryDevice();
    int StartFrameThreads();
    int StopFrameThreads();
    void ResumeStalledTransports();
    // Bytes per millisecond since the previous call (0 on the first).
    int GetThroughput(bool& psSeen, bool& l1Seen);
    // The same at a given tick count (GetTickCount's clock).
    int GetThroughput(bool& psSeen, bool& l1Seen, uint32_t nowTicks);

    // Owns the four reception channels and attaches them to `channels`.
    struct ReceptionChannels {
        explicit ReceptionChannels(std::array<EngineChannel, 4>& slots);
        ~ReceptionChannels();
        std::array<std::unique_ptr<commModule>, 4> owned;
    };
    ReceptionChannels receptionChannels{channels};
    // ----------------------------------------------------- end connection and channels
};

// Holds the engine's send lock for one command exchange and resets the
// events of its answer once the lock is held, so that a caller queued behind
// another one never resets (swallows) the reply the other one waits for.
class TstExchange {
public:
    TstExchange(LumbrixTran& engine, std::initializer_list<AEvent*> replyEvents)
        : TstExchange(engine.sendLock, replyEvents) {}
    TstExchange(ALockableObject& lock, std::initializer_list<AEvent*> replyEvents) : guard_(lock) {
        for (AEvent* e : replyEvents)
            e->Reset();
    }
    TstExchange(const TstExchange&) = delete;
    TstExchange& operator=(const TstExchange&) = delete;

private:
    ALockGuard guard_;
};

// Reads a log's database section (the "LUMD" header, then the content plain
// or packed) into the engine's master database part and publishes the
// section's version as the block version in force. False (reader failed) for
// a refused header, a length out of range, a block that does not inflate to
// its plain length, or content that does not read cleanly.
bool ReadDatabaseSection(ByteReader& in, LumbrixTran& engine);

// The linear element index of a specifier's head ("v[3]", "v[1][2,5]"):
// row-major over the brackets, every bracket after the first carrying its
// dimension after a comma; -1 without a bracket or for a malformed one.
int ParseArrayIndex(const std::string& head);

// The local time as "h:m:s" (no leading zeros), as the command texts show it.
std::string LocalClockText();
