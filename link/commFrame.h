#pragma once
// The frame splitter: one thread per reception channel that reads the
// channel's byte stream from a BufBase (the ring buffer of a live link or the
// buffer of a dump-file replay), finds each frame start, removes the escapes,
// checks lengths and check bytes and hands every good frame to the callback
// registered for its kind. A frame that fails its checks is reported as a text
// and skipped; the splitter then hunts for the next frame start.
//
// Wire format (all multi-byte fields little-endian except the 0x55 length):
//   0xA5 L1 frame:   len(2, <= 8192) payload xor-check       (0x77 escapes)
//   0xA6 L1 frame:   len(2, <= 8192) header-check payload    (no escapes)
//   0x55 PS frame:   len(2, big-endian, type + payload) type payload check
//                    (0x5A and 0x77 escapes, embedded raw 0xA5 L1 frames)
//   0x56/0x58 short PS: len(1) type header-check payload [sum(4) for 0x56]
//   0x57/0x59 long PS:  len(3, 1..65536) two bytes type header-check payload
//                    [sum(4) for 0x57]                       (no escapes)
//   'G' ASM record:  type and six bytes, more by type        (no escapes)
//   bus-monitor record: b0 b1 'E' (0xC2|0xC3) x0..x7, found by pattern.
//
// All parsing happens in three buffers made once by the first Start; nothing
// is allocated per frame except the texts of error reports. A frame without
// escapes whose payload lies whole in the read buffer is delivered from there
// (no copy).
//
// Times: every callback runs with FrameReceiveTime() (RecordTime.h) set to the
// receive time of the last byte the splitter took, i.e. the byte that
// completed (or spoiled) the frame. The source tells the time of each read
// (BufBase::LastReadTime; one time per read), and the splitter keeps the
// times of the reads whose bytes wait in its read buffer. The rule depends
// on the bytes alone, not on how the source cut them into reads, so a live
// ring and the replay of the same bytes from a dump give the same times.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "ACriticalSection.h"
#include "AThread.h"
#include "BufBase.h"
#include "FrameScan.h"
#include "Time.h"

class TargetCapability;
class L1Statistics;
class PSStatistics;

// Callbacks of the splitter. They run on the splitter thread; pointers to
// payloads are valid only during the call, and a text may be copied.
using L1FrameCallback = void (*)(const uint8_t* payload, int length, void* context);
using L1ErrorCallback = void (*)(const std::string& text, void* context);
using PsFrameCallback = void (*)(const uint8_t* typeByte, const uint8_t* payload, int length, void* context);
using PsErrorCallback = void (*)(const std::string& text, void* context);
using AsmRecordCallback = void (*)(const uint8_t* record, int length, void* context);
using AsmErrorCallback = void (*)(int code, void* context);
// A raw output file grew beyond 50 MiB: which = 0 first, 1 second.
using RawFileFullCallback = void (*)(int which, void* context);
// The end of a run: the PS context clears its working PS record.
using PsRunEndCallback = void (*)(void* psContext);

class commFrame : public AThread {
public:
    // Sizes of the splitter's buffers and limits of the wire format.
    static constexpr int kReadBufferSize = 65536;
    static constexpr int kL1BufferSize = 8192;
    static constexpr int kPayloadBufferSize = 65536;
    static constexpr int kMaxL1Length = 8192;
    static constexpr int kMaxLongPsLength = 65536;
    // A raw output file beyond this position is reported full.
    static constexpr long long kRawFileLimit = 52428800;

    commFrame();
    ~commFrame() override;

    // Stores the source, the callbacks and the options, empties the read
    // buffer, clears the stop flag and starts the thread. False when the
    // source is null, a buffer cannot be made, a run is still in progress, or
    // the thread cannot be started (then the source, both frame callbacks and
    // both contexts are forgotten).
    bool Start(BufBase* source, L1FrameCallback l1Frame, L1ErrorCallback l1Error, void* l1Context,
               PsFrameCallback psFrame, PsErrorCallback psError, void* psContext, uint8_t escapeMode,
               bool l1DeliveryOff, bool extendedLeads);
    // Start without the thread: the caller may then run the splitter on its
    // own thread with Run (replay tools, tests, fuzzing). False as Start.
    bool Setup(BufBase* source, L1FrameCallback l1Frame, L1ErrorCallback l1Error, void* l1Context,
               PsFrameCallback psFrame, PsErrorCallback psError, void* psContext, uint8_t escapeMode,
               bool l1DeliveryOff, bool extendedLeads);
    // Clears the stop flag and starts the thread again with the stored settings.
    bool Restart();
    // Sets the stop flag and joins the thread (when one exists).
    void Stop() override;
    // Raises the stop flag without waiting (also from the splitter's own
    // thread, e.g. by a source that has run dry).
    void RequestStop() { stop_.store(1, std::memory_order_relaxed); }
    // Stop, then forget the source and the L1, PS and ASM record callbacks.
    void Detach();

    // ASM outputs, stored together under the splitter's lock.
    void SetAsmOutputs(bool busMonitorDetection, AsmRecordCallback asmRecord, AsmErrorCallback asmError,
                       void* asmContext, std::FILE* firstRawFile, std::FILE* secondRawFile,
                       RawFileFullCallback rawFileFull, void* rawFileFullContext = nullptr);
    void SetBusMonitorDetection(bool on) { busMonitorDetection_.store(on, std::memory_order_relaxed); }
    void SetPayloadEscapeMode(uint8_t mode) { payloadEscapeMode_.store(mode, std::memory_order_relaxed); }
    void SetChecksumMode(uint8_t mode) { checksumMode_.store(mode, std::memory_order_relaxed); }
    // Called at the end of every run with the PS context (when one is set).
    void SetPsRunEndCallback(PsRunEndCallback callback) { psRunEnd_ = callback; }
    // The feature flags tested for the optional lead bytes (default: the
    // process-wide set) and the statistics objects (default: the
    // process-wide ones). Set while no run is in progress.
    void SetCapability(const TargetCapability* capability);
    void SetStatistics(L1Statistics* l1, PSStatistics* ps);

    uint8_t EscapeMode() const { return escapeMode_; }
    // The escape-mode byte itself: a dump replay writes each segment's
    // flow-control mode here as it opens the segment, on the splitter's thread.
    uint8_t* EscapeModeSlot() { return &escapeMode_; }
    uint8_t PayloadEscapeMode() const { return payloadEscapeMode_.load(std::memory_order_relaxed); }
    uint8_t ChecksumMode() const { return checksumMode_.load(std::memory_order_relaxed); }
    bool IsStopRequested() const { return stop_.load(std::memory_order_relaxed) == 1; }
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    BufBase* Source() const { return source_; }

    // Seen flags: set by every PS or L1 frame whose checks passed, and by
    // every bus-monitor record and ASM record of type 0xC2 or 0xC3.
    bool IsPsFrameSeen() const { return psSeen_.load(std::memory_order_relaxed); }
    bool IsL1FrameSeen() const { return l1Seen_.load(std::memory_order_relaxed); }
    bool IsBusMonitorSeen() const { return busMonitorSeen_.load(std::memory_order_relaxed); }
    // Returns the flag and clears it.
    bool TakePsFrameSeen() { return psSeen_.exchange(false, std::memory_order_relaxed); }
    bool TakeL1FrameSeen() { return l1Seen_.exchange(false, std::memory_order_relaxed); }
    // Frame starts of the current (or last) run.
    uint64_t FrameStarts() const { return frameStarts_.load(std::memory_order_relaxed); }

    // The thread body: -1 without a source, else 0 when stopped.
    int Run() override;

private:
    bool MakeBuffers();
    void SyncEscapeTables();
    void FreeBuffers();
    bool JoinFinishedRun();
    void ResetRunFigures();

    // Reading.
    bool TakeByte(uint8_t& b) {
        if (pos_ < fill_) {
            b = readBuf_[pos_++];
            return true;
        }
        return TakeByteSlow(b);
    }
    bool TakeByteSlow(uint8_t& b);
    bool Refill();
    // Notes the time of the bytes a read just put at readBuf_[start...].
    void NoteChunk(int start);
    // Sets FrameReceiveTime to the time of the byte taken last.
    void PublishFrameTime() const;
    bool TakeBlock(uint8_t* dst, int count) {
        if (fill_ - pos_ >= count) {
            std::memcpy(dst, readBuf_.get() + pos_, static_cast<size_t>(count));
            pos_ += count;
            return true;
        }
        return TakeBlockSlow(dst, count);
    }
    bool TakeBlockSlow(uint8_t* dst, int count);
    bool PeekAhead(int k, uint8_t& b);
    int DecodeBytes(const EscapeRules& rules, uint8_t* out, int& want, uint8_t& x);

    // Escapes.
    bool Take77(uint8_t& b);
    bool TakePsRaw(uint8_t& b, bool embedded);
    bool TakePsByte(uint8_t& b, bool escapes5A, bool* from5A);
    bool TakePsHeaderByte(uint8_t& b);

    // Frames; each returns 0 when good, else its error code.
    int ParseA5();
    int ParseA6();
    int Parse55();
    int Read55Payload(int expected, bool escapes5A, bool counted, uint8_t& xorSum, int& length);
    int ParseShortPs(uint8_t lead);
    int ParseLongPs(uint8_t lead);
    int FinishPs(uint8_t lead, uint8_t type, int length, const uint8_t* header, int headerSize);
    int DeliverPs(const uint8_t* payload, int length);
    int ParseAsm();
    bool ParseBusMonitor(uint8_t b0);
    bool IsLead(uint8_t b) const;
    void WriteRaw(int which, const uint8_t* data, size_t size, const uint8_t* extra, size_t extraSize);
    void ReportL1Error(uint8_t lead, int code);
    void ReportPsError(uint8_t lead, int code);
    void ReportPsText(const char* text);
    void ReportAsmError(int code);
    void DeliverAsmRecord(const uint8_t* record, int length);
    template <class Callback> std::pair<Callback, void*> AsmCallback(Callback commFrame::*member);

    // Source and buffers.
    BufBase* source_ = nullptr;
    std::unique_ptr<uint8_t[]> readBuf_;
    int fill_ = 0;
    int pos_ = 0;
    std::unique_ptr<uint8_t[]> l1Buf_;
    int l1Length_ = 0;
    std::unique_ptr<uint8_t[]> payloadBuf_;
    int payloadLength_ = 0;
    uint8_t psType_ = 0;
    // Reads whose bytes are in the read buffer: where each starts and the
    // time of its bytes, in buffer order. One after a refill; a look-ahead
    // (at most 3 bytes) adds a few.
    static constexpr int kMaxChunks = 8;
    int chunkStart_[kMaxChunks] = {};
    FileTime chunkTime_[kMaxChunks] = {};
    int chunks_ = 0;

    // Callbacks.
    L1FrameCallback l1Frame_ = nullptr;
    L1ErrorCallback l1Error_ = nullptr;
    void* l1Context_ = nullptr;
    PsFrameCallback psFrame_ = nullptr;
    PsErrorCallback psError_ = nullptr;
    void* psContext_ = nullptr;
    AsmRecordCallback asmRecord_ = nullptr;
    AsmErrorCallback asmError_ = nullptr;
    void* asmContext_ = nullptr;
    RawFileFullCallback rawFileFull_ = nullptr;
    void* rawFileFullContext_ = nullptr;
    PsRunEndCallback psRunEnd_ = nullptr;

    // Guards the ASM settings and the two raw output files.
    ACriticalSection asmLock_;

    std::atomic<uint8_t> stop_{0};
    std::atomic<bool> running_{false};
    bool l1DeliveryOff_ = false;
    bool extendedLeads_ = false;
    uint8_t escapeMode_ = 2;
    std::atomic<uint8_t> payloadEscapeMode_{1};
    std::atomic<uint8_t> checksumMode_{1};
    std::atomic<bool> psSeen_{false};
    std::atomic<bool> l1Seen_{false};
    std::atomic<bool> busMonitorDetection_{false};
    std::FILE* firstRawFile_ = nullptr;
    std::FILE* secondRawFile_ = nullptr;
    uint8_t currentRawFile_ = 0;
    std::atomic<bool> busMonitorSeen_{false};
    std::atomic<uint64_t> frameStarts_{0};

    const TargetCapability* capability_ = nullptr;
    L1Statistics* l1Stats_ = nullptr;
    PSStatistics* psStats_ = nullptr;
    // The escapes of the run's escape mode: whether 0x77 opens one, and how
    // the bodies of 0xA5 frames and of 0x55 frames (with and without the
    // 0x5A escapes, counted or not) decode.
    bool escapes77_ = false;
    EscapeRules l1Rules_;
    EscapeRules psRules_;
    EscapeRules psCountedRules_;
    EscapeRules psPlainRules_;
};
