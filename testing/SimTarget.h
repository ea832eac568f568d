#pragma once
// The simulated target: a handset on a pseudo-terminal (or an existing tty)
// that streams layer-1 and PS trace frames built from a target database and
// answers the tst commands the engine sends.
//
//   LumbrixTran db;                                   // holds the sample database
//   LoadDatabaseFile(path, db);
//   SimTargetOptions options;  options.frames = 10000;
//   SimTarget target(db.primaryDb, db.l1Groups, options);
//   std::string slave = target.OpenPty();             // "/dev/pts/N" for the host side
//   target.Start();                                   // its own thread
//   ... host opens the slave, sends a command: the stream starts ...
//   target.WaitStreamed(60000);
//   target.Stop();
//
// The stream is a deterministic schedule (SimTraceSchedule): trace frame i is
// a layer-1 frame (an L1Time mark and ordinary messages of the group table),
// a PS primitive (type 96, frame_number = i), a loss indicator (PS type 192
// or the layer-1 0xFC message), a system trace (PS type 101: the database's
// "tst_sys_trace_header_struct" and a text; only when asked for) or a PS
// primitive with a spoiled check byte,
// so a test can state exactly what must arrive. Primitives of modules the
// host's module filter switched off are not sent.
//
// Commands (escaped tst frames, 0x55 lead) are parsed and answered by a
// LoopbackTarget: memory reads (TST_READ_MEMORY_ADDR_CMD and the F-core
// form) from a memory image, global variables by id, the filter commands
// (TST_SET_PRIM_MOD_FILTER is also applied to the stream) and the injection
// commands with a general acknowledgement (type 144, return code 1), the SIM
// file requests from a test SIM card (SimCard: CNF primitives of type 104), simple
// commands with the simple acknowledgement, the script console's commands
// (memory and global-variable writes into the memory image, UBDB records,
// file saves into its file system, buffer-monitor replies naming the monitor
// file they leave there, RAZE start and stop by SimRazeAnswer; reboots and
// trap settings are only recorded; a quick screen capture with the path of the JPEG
// it leaves; a composed message of type 101 is answered with a
// primitive back to its sender, see EchoInjectedMessage; a layer-1 loop-back request
// with its result indication, see LoopbackResult). The version report (type 120) is
// the first frame of the stream. A primitive injected as it is (type 100) is
// answered the same way, the video-telephony configuration request with its
// response (AnswerInjectedPrimitive). Answers are sent between trace frames.
#include <atomic>
#include <chrono>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AEvent.h"
#include "FrameEncoder.h"
#include "SimCard.h"
#include "TraceMessageDef.h"

class L1TraceGroupTable;
class LoopbackTarget;
class TargetTypeDB;
struct TstCommand;

// How the simulated target answers a GDI snapshot request: the whole
// report in chunks (memory mode), a report naming the files it left for
// the host to read (normal mode), or a screen capture's JPEG file.
enum class SimGdiMode { Memory, Normal, Capture };

// How the simulated target answers a RAZE start or stop: its general
// acknowledgement, an acknowledgement naming another command, or nothing.
enum class SimRazeAnswer { Ack, WrongAck, Silent };

struct SimTargetOptions {
    uint64_t frames = 0;          // trace frames of the stream; 0: until stopped
    double bytesPerSecond = 0;    // stream rate; 0: as fast as the port takes it
    uint32_t lossEvery = 0;       // every n-th frame is a loss indicator (0: none)
    uint32_t corruptEvery = 0;    // every n-th frame has a spoiled check byte (0: none)
    uint32_t sysEvery = 0;        // every n-th other frame is a system trace (0: none)
    // Every n-th frame is followed by a bus-monitor record ('G' lead): a
    // memory write stamped with a frame counter, every eighth a time stamp
    // (0: none; the database must declare the bus monitor for the host).
    uint32_t busMonitorEvery = 0;
    uint32_t l1Messages = 6;      // ordinary messages per layer-1 frame
    bool startOnCommand = true;   // stream only once the first command frame arrived
    uint8_t escapeMode = 0;       // flow-control escapes of the link (0, 1, 2)
    uint32_t memoryBase = 0x1000; // the memory image memory reads are answered from
    uint32_t memorySize = 0x10000;
    // The version report's texts; empty: the database's own
    // (TARGET_HW_VERSION_FOR_LUMBRIX, TARGET_SW_VERSION_FOR_LUMBRIX).
    std::string hardwareVersion;
    std::string softwareVersion;
    SimGdiMode gdiMode = SimGdiMode::Memory;
    // An open-ended stream carries the WiFi driver's "[WIFI]" and voice
    // driver's "[VoRTP]" lines (prompt traces, a second's worth every
    // second), one scan indication and, once a second, an air message (a
    // WAP trace of class 15), when the database has their types.
    // The program's default (SimTargetCommandLine); off for the streams whose
    // records tests count.
    bool wifiLines = false;
    // An open-ended stream carries the layer-1 Tx power and sleep-mode
    // reports (SimL1Reports: a frame of them every TDMA block) when the
    // database declares them; the program's default, off for the streams
    // whose records tests count.
    bool l1Reports = false;
    SimRazeAnswer razeAnswer = SimRazeAnswer::Ack;
    // The quick screen capture is answered (off: a target that never does).
    bool answerQuickCapture = true;
    // The path text of the buffer-monitor replies; each query leaves the
    // monitor file there (bufMonitorFile; empty: a small sample pool).
    std::string bufMonitorPath = "C:\\BufMonitor\\ctrl.bin";
    std::vector<uint8_t> bufMonitorFile;
    // How long the target's stack takes to answer an injected message (a
    // script waits for the answer after injecting).
    int echoDelayMs = 300;
    // Every n-th other frame is an index trace (0: none) of these trace
    // definitions in turn (the host's, read from the same database file; not
    // owned, read while the schedule is made), with argument bytes of each
    // argument's class. The database must declare the index-trace header.
    uint32_t traceEvery = 0;
    const TraceMessageDefMap* traces = nullptr;
};

// The byte a memory image holds at an address (the image's fill pattern).
uint8_t SimMemoryByte(uint32_t address);

// What trace frame i of a schedule is.
enum class SimFrameKind { L1Trace, PsPrimitive, PsLoss, L1Loss, Corrupted, SysTrace, PsTrace };

// Counts of a stretch of the schedule: what a host must receive.
struct SimStreamTotals {
    uint64_t frames = 0;     // frames put on the wire (filtered ones excluded)
    uint64_t filtered = 0;   // primitives the module filter held back
    uint64_t l1Frames = 0;   // good layer-1 trace frames
    uint64_t l1Records = 0;  // L1 records they decode to (L1Time + one per message line)
    uint64_t primitives = 0; // good PS primitives
    uint64_t psLosses = 0;   // PS loss indicators (one PS record each)
    uint64_t psLostMessages = 0;
    uint64_t l1Losses = 0; // layer-1 loss frames (one L1 record each)
    uint64_t l1LostMessages = 0;
    uint64_t corrupted = 0; // frames the splitter must refuse
    uint64_t sysTraces = 0; // system traces (one SYS record each)
    uint64_t psTraces = 0;  // index traces
    uint64_t bytes = 0;     // wire bytes
};

// The deterministic stream: frame kinds, wire bytes and the expected fields.
class SimTraceSchedule {
public:
    // db lays out the primitive header; l1 gives the layer-1 messages.
    // Throws std::invalid_argument when the database lacks the primitive
    // header or the identifier enumerations.
    SimTraceSchedule(const TargetTypeDB& db, const L1TraceGroupTable& l1, const SimTargetOptions& options);
    ~SimTraceSchedule();

    SimFrameKind KindOf(uint64_t i) const;
    // The primitive fields of frame i (PsPrimitive and Corrupted frames).
    uint32_t SourceModule(uint64_t i) const;
    uint32_t DestinationModule(uint64_t i) const;
    uint32_t MessageId(uint64_t i) const;
    uint32_t SapId(uint64_t i) const;
    Bytes LocalParameter(uint64_t i) const;
    // Its size, and its bytes written at `to` (size bytes).
    static size_t LocalParameterSize(uint64_t i);
    static void FillLocalParameter(uint64_t i, uint8_t* to, size_t size);
    // The text of system trace i.
    std::string SysText(uint64_t i) const { return "System trace " + std::to_string(i); }
    // Lost messages a loss frame reports.
    uint32_t LostMessages(uint64_t i) const { return static_cast<uint32_t>(i % 50 + 1); }
    // Layer-1 frame number of an L1 frame's L1Time mark.
    uint32_t L1FrameNumber(uint64_t i) const { return static_cast<uint32_t>(i & 0xFFFFFF); }

    // The module filter (bit m of byte m / 8 set: module m on); empty: all
    // on. Any thread.
    void SetModuleFilter(const Bytes& bitmap);
    bool ModuleOn(uint32_t module) const;
    // Frame i as sent (appended to out); false (nothing appended) for a
    // primitive the module filter holds back.
    bool AppendWire(uint64_t i, Bytes& out) const;
    // Totals of frames [0, count) under the current module filter.
    SimStreamTotals Totals(uint64_t count) const;
    // An engineering-mode primitive (PS type 103) numbered as frame i with
    // the target's layer-1 frame as its time stamp, with its local parameter
    // and peer buffer, appended to out; false (nothing appended) when the
    // module filter holds the module back.
    bool AppendEmPrimitive(uint64_t i, uint32_t l1Frame, uint32_t module, const Bytes& local, const Bytes& peer,
                           Bytes& out) const;
    // The same for any primitive type and message (a WiFi driver indication:
    // type 96); timeStamp, when given, replaces frame i's time stamp.
    bool AppendPrimitiveOf(uint8_t type, uint64_t i, uint32_t module, uint32_t msgId, const Bytes& local,
                           const Bytes& peer, Bytes& out, const uint32_t* timeStamp = nullptr) const;

private:
    struct Layout;
    struct L1Message {
        Bytes bytes;
        int lines = 1;
    };
    void AppendPrimitive(uint64_t i, Bytes& out, const FrameFaults& faults) const;
    void AppendL1(uint64_t i, Bytes& out) const;
    void AppendSys(uint64_t i, Bytes& out) const;
    void AppendBusMonitor(uint64_t i, Bytes& out) const;
    void AppendTrace(uint64_t i, Bytes& out) const;

    // An index trace the stream sends: its id, module and argument bytes.
    struct IndexTrace {
        uint32_t id = 0;
        uint32_t module = 0;
        Bytes args;
    };

    SimTargetOptions options_;
    FrameEncoder encoder_;
    std::unique_ptr<Layout> layout_;
    std::vector<uint32_t> modules_;
    std::vector<uint32_t> messages_;
    uint32_t emMessageId_ = 0; // of the engineering-mode reports (0: the database names none)
    std::vector<uint32_t> saps_;
    std::vector<L1Message> l1Messages_;
    std::vector<IndexTrace> traces_;
    mutable std::mutex filterLock_;
    Bytes moduleFilter_;
};

class SimTarget {
public:
    // The bytes of one output batch.
    static constexpr size_t kBatchBytes = 32768;
    SimTarget(const TargetTypeDB& db, const L1TraceGroupTable& l1, const SimTargetOptions& options);
    ~SimTarget();
    SimTarget(const SimTarget&) = delete;
    SimTarget& operator=(const SimTarget&) = delete;

    // Creates a pseudo-terminal (raw mode) and returns its slave path ("" on
    // failure, with the reason in error).
    std::string OpenPty(std::string* error = nullptr);
    // Uses an existing tty instead (raw mode is set). False on failure.
    bool OpenDevice(const std::string& path, std::string* error = nullptr);
    const std::string& SlavePath() const { return slavePath_; }

    // Starts the target's thread; false without a port or when running.
    bool Start();
    // Starts the stream now (without waiting for a command).
    void StartStream();
    // Stops the thread (safe when not started) and closes the port.
    void Stop();
    // Stops the thread only: nothing more is written, the port stays open
    // (a run's end: the host then reads what is queued, WaitOutputRead,
    // before Stop closes it).
    void StopStreaming();

    // Waits until every frame of a bounded stream is written: false on time-out.
    bool WaitStreamed(int64_t timeoutMs);
    // Waits until the host has read every byte the target wrote (closing the
    // port earlier would discard the bytes still queued for the host): true
    // once nothing is left, including what the kernel buffers in front of the
    // host's queue; false when the host closed its end with bytes unread or
    // read nothing for stallMs (give a slow host time: seconds, not
    // milliseconds). On a pseudo-terminal the target's own slave descriptor is
    // closed first (the host's end keeps the port up).
    bool WaitOutputRead(int64_t stallMs);
    bool WaitStreamStarted(int64_t timeoutMs);

    const SimTraceSchedule& Schedule() const { return schedule_; }
    // The kernel id of the target's thread (0 when not started).
    uint32_t ThreadId() const;
    // Frames of the schedule handled so far (sent or filtered).
    uint64_t FramesDone() const { return framesDone_.load(); }
    uint64_t BytesWritten() const { return bytesWritten_.load(); }
    uint64_t AnswersSent() const { return answersSent_.load(); }
    // Engineering-mode reports sent so far: a few per second between
    // TST_EM_MODE_CONFIG with enable 1 and one with enable 0 (per item:
    // while an item is switched on, its reports, one about every second).
    uint64_t EmReportsSent() const { return emReportsSent_.load(); }
    bool EmModeOn() const { return emMode_.load(); }
    // "[WIFI]" and "[VoRTP]" lines and WiFi scan indications sent so far.
    uint64_t WiFiLinesSent() const { return wifiLinesSent_.load(); }
    uint64_t VoiceLinesSent() const { return voiceLinesSent_.load(); }
    uint64_t WiFiIndicationsSent() const { return wifiIndicationsSent_.load(); }
    // Air messages (WAP traces of class 15) sent so far.
    uint64_t AirMessagesSent() const { return airMessagesSent_.load(); }
    // Layer-1 report frames sent so far (SimL1Reports ticks).
    uint64_t L1ReportFramesSent() const { return l1ReportFrames_.load(); }
    // True when every byte the host has written so far has been read and
    // taken (its command frames are in Commands()): a host that wrote before
    // it asks finds its frames there once this holds. Any thread.
    bool HostInputTaken() const;
    // Commands received so far, in order.
    std::vector<TstCommand> Commands() const;
    size_t CommandCount() const;
    // Command frames that could not be read (bad escape, length or checksum).
    uint64_t BadCommands() const { return badCommands_.load(); }
    // The module filter last received (empty: none yet).
    Bytes ModuleFilter() const;
    // The target's file system (paths compared ignoring case): files put
    // there are read with TST_FILE_TRANSFER_CMD, TST_FILE_SAVE_CMD writes
    // (action 0 new, 1 append) and deletes (-1) them. Any thread.
    void StoreTargetFile(const std::string& path, Bytes content);
    bool TargetFile(const std::string& path, Bytes& content) const;
    // The memory image (memory reads, writes and global variables) from
    // options.memoryBase; any thread.
    Bytes MemoryImage() const;
    // The user-database records written (TST_UBDB_CMD), by database id and
    // 20-byte index.
    size_t UbdbRecordCount() const;

    // Set when the stream starts / when a bounded stream is complete.
    AEvent streamStarted{AEvent::ManualReset};
    AEvent streamed{AEvent::ManualReset};

private:
    friend class SimTargetThread;
    void Run();
    void TakeInput(const uint8_t* bytes, size_t n);
    void HandleCommand(const uint8_t* wire, size_t n);
    // Answers an injected message (a composed ilmessage, type 101) with a
    // primitive from its destination module back to its source, with the
    // same message id and SAP (a layer-1 loop-back request: with its result
    // indication, see LoopbackResult).
    void EchoInjectedMessage(const Bytes& composed);
    // Answers a primitive injected as it is (frame type 100) like a composed
    // one: from its destination back to its source. The video-telephony
    // configuration request is answered with its response (the
    // configuration the target keeps), and a set request changes the
    // choices it does not leave at -1.
    void AnswerInjectedPrimitive(const Bytes& primitive);
    // Queues the echoes that are due; the milliseconds until the next one
    // (-1: none pending).
    int SendDueEchoes();
    // The memory image's bytes, the fill pattern outside it; inside tells
    // whether every byte lay in the image.
    Bytes ReadMemory(uint64_t address, size_t length, bool* inside = nullptr) const;
    // The local parameter of the answer to a layer-1 loop-back request
    // (ul1d_loopback_req_struct): the target reads back the patterns the
    // request names (sizes sz at addresses ad) from its memory and reports
    // result 1 with "sum %08x" (the bytes' sum), or result 0 with "no
    // pattern" or "pattern outside memory" (ul1d_loopback_result_ind_struct).
    Bytes LoopbackResult(const Bytes& request) const;
    // The answers to TST_NVRAM_STATISTIC_CMD with action act.
    void AnswerNvramStatistics(int32_t act, LoopbackTarget& t);
    // The answers to TST_NVRAM_EXCEPTION_CMD with action act: a read is
    // confirmed record by record (an assertion, a data abort, a task's stack
    // overflow), then with the end mark (ex_nvram -1); a reset empties the
    // exception file. Nothing when the database lacks the exception records.
    void AnswerNvramExceptions(int32_t act, LoopbackTarget& t);
    void QueueAnswer(uint8_t type, const Bytes& payload);
    // Registers the answers of the script console's commands: memory reads
    // and writes, global variables read and written in the memory image,
    // UBDB records, file saves and the buffer-monitor queries.
    void AnswerScriptCommands(LoopbackTarget& r);
    // Registers the answers of the tools' commands: the general
    // acknowledgements of RAZE default start, bus monitor, software tracer
    // start and watchdog; the software tracer's buffer report, the RAZE and
    // RARU headers, the connection test and the KDWP, CTI and virtual
    // channels' packets.
    void AnswerToolCommands(LoopbackTarget& r);
    // Frames appended until out holds `limit` bytes (a batch).
    void FillOutput(Bytes& out, double elapsedSeconds, bool& waitForRate, size_t limit = kBatchBytes);
    void ClosePort();

    SimTargetOptions options_;
    const TargetTypeDB& db_;
    SimTraceSchedule schedule_;
    FrameEncoder encoder_;
    std::unique_ptr<LoopbackTarget> responder_;
    SimCard simCard_; // answers the SIM editors when the database has the SIM CNFs
    std::unique_ptr<class SimEmReports> emReports_;
    std::atomic<bool> emMode_{false};
    // A target that keeps engineering mode per item: 1 for each item
    // switched on (by "em_info_enum" value; target thread). Enable 1 starts
    // every item.
    std::vector<uint8_t> emItems_;
    void SwitchEmItems(const TstCommand& c, const LoopbackTarget& t, bool all);
    bool EmItemOn(int32_t item) const;
    // The turn of the next report among the kinds (target thread).
    uint64_t emTurn_ = 0;
    // The exception file was reset (its records are gone).
    bool exceptionsReset_ = false;
    std::atomic<uint64_t> emReportsSent_{0};
    // GDI snapshots answered (the frame number of the next one's reports).
    uint32_t gdiSnapshots_ = 0;
    uint64_t echoes_ = 0;
    struct PendingEcho {
        std::chrono::steady_clock::time_point due;
        Bytes payload;
    };
    std::deque<PendingEcho> pendingEchoes_;
    // The video-telephony configuration ("vt_em_config_struct"; target thread).
    Bytes vtConfig_;
    // The files snapshots left on the target (path as the host names it,
    // compared ignoring case), read with TST_FILE_TRANSFER_CMD.
    std::map<std::string, Bytes> targetFiles_;
    mutable std::mutex filesLock_;
    Bytes memory_; // guarded by memoryLock_
    mutable std::mutex memoryLock_;
    std::map<std::pair<uint8_t, Bytes>, Bytes> ubdbRecords_; // guarded by memoryLock_
    static constexpr uint8_t kSleepModeReportType = 125;
    static constexpr const char* kSleepModeReportStruct = "tst_sleep_mode_report_struct";
    static constexpr uint8_t kGdiReportType = 124;
    static constexpr const char* kGdiReportStruct = "tst_gdi_snapshot_report_struct";
    static constexpr uint8_t kSoftTracerReportType = 128;
    static constexpr uint8_t kRazeHeaderReportType = 146;
    static constexpr uint8_t kRaruHeaderReportType = 157;
    static constexpr const char* kRaruHeaderStruct = "ST_TARSK_ASM_LoggingHeader";
    static constexpr uint8_t kLoopbackReportType = 152;
    static constexpr uint8_t kKdwpPacketType = 118;
    static constexpr uint8_t kCtiResponseType = 119;
    static constexpr uint8_t kVirtualChannelType = 131;
    static constexpr uint8_t kQuickCaptureReportType = 155;
    static constexpr const char* kQuickCaptureStruct = "tst_quick_capture_screen_report_struct";
    static constexpr uint8_t kFileTransferReportType = 126;
    static constexpr const char* kFileTransferStruct = "tst_file_transfer_report_header_struct";
    static constexpr uint64_t kFileChunkBytes = 512;
    static constexpr uint8_t kBufMonitorReportType = 147;
    double nextEmAt_ = 0; // stream seconds of the next report (target thread)
    // The WiFi lines (target thread): the seconds of lines sent.
    void AppendWiFiSecond(Bytes& out);
    // With them, once a second: a primitive whose peer buffer holds a PDU
    // packed the way the build's codec library unpacks it
    // (MSG_ID_RRC_PEER_DATA_IND, when the database has it).
    void AppendPackedPeerData(Bytes& out);
    uint64_t peerDataSent_ = 0;
    // With them: an air message, a WAP trace of class 15 naming a downlink
    // or uplink message in turn (tst_wap_trace_header_struct).
    void AppendAirMessage(Bytes& out);
    std::atomic<uint64_t> airMessagesSent_{0};
    static constexpr double kWiFiSecondsPerSecond = 1.0;
    double nextWiFiAt_ = 0;
    int wifiSecond_ = 0;
    std::atomic<uint64_t> wifiLinesSent_{0};
    std::atomic<uint64_t> voiceLinesSent_{0};
    std::atomic<uint64_t> wifiIndicationsSent_{0};
    // The layer-1 reports (target thread): the next tick and its time.
    std::unique_ptr<class SimL1Reports> l1Reports_;
    uint64_t l1Tick_ = 0;
    std::atomic<uint64_t> l1ReportFrames_{0};

    int master_ = -1;
    int slave_ = -1; // kept open so the port never hangs up
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::unique_ptr<class SimTargetThread> thread_;

    Bytes input_;
    Bytes answers_; // frames waiting for the next gap of the stream (target thread only)
    bool streaming_ = false;
    uint64_t next_ = 0;
    uint64_t streamBytes_ = 0;
    std::atomic<bool> startRequested_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> takingInput_{false}; // between reading the port and taking what it read
    std::atomic<uint64_t> framesDone_{0};
    std::atomic<uint64_t> bytesWritten_{0};
    std::atomic<uint64_t> answersSent_{0};
    std::atomic<uint64_t> badCommands_{0};
    mutable std::mutex filterLock_;
    Bytes moduleFilter_;
};
