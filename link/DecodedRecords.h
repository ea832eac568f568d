#pragma once
// The five decoded record types: the decoders fill them, the decoding hub and
// the record stores keep them, and the views, filters, converters and
// libraries exchange them. Plain value types: each owns its texts and byte
// buffers, and copying a record copies them (by the rules of each type).
//
// Stored forms: a log of the stored-record kind keeps each record in the
// little-endian form written by Write (always the current form, that of log
// version 4.0) and read back by Read according to the version of the log
// being read; Read first returns the record to its defaults, so a field that
// the log's version does not store keeps its default. Texts are stored as a
// 32-bit byte count n and n bytes, the last a terminating NUL. Readers treat
// the bytes as hostile: a length is never trusted beyond the bytes present,
// and a field whose bytes are missing is left empty (length 0, no buffer).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "LogFormatVersion.h"
#include "Time.h"

class ByteReader;
class ByteWriter;

// The form every Write produces (that of log version 4.0). Readers take the
// version of the log being read, by default the process-wide LogFormatVersion.
inline constexpr LogVersion kCurrentStoredFormVersion{4, 0};

// Largest text a stored form may carry; a longer one is taken as corruption.
inline constexpr uint32_t kMaxStoredTextBytes = 64u << 20;

// Seconds since 1970 (UTC) of a 3.3/3.4 log, as the local-time FILETIME of
// that moment (whole seconds).
FileTime LegacyTimeToFileTime(uint32_t seconds);

// The allocation behind one of a record's byte buffers. The setters and
// copies write into it, instead of allocating, while the buffer still holds
// that allocation and it is large enough: a record reused for one record
// after another (a decoder's work record, the document's pooled copies)
// stops allocating once its buffers have grown to the largest frame. Code
// that puts an allocation of its own into a buffer clears its capacity.
struct BufferCapacity {
    const uint8_t* buffer = nullptr;
    uint32_t bytes = 0;
};

// A line of the layer-1 trace (kind 0 at the hub).
class L1_Trace {
public:
    uint32_t frame = 0;        // 24-bit frame number, or the 16-bit counter of UL1 time records
    uint32_t targetTime = 0;   // target time in layer-1 frame units
    int32_t ul1TimeStamp = -1; // UL1 time stamp of group-2 time records; -1 when absent
    uint32_t moduleId = 0;     // L1 trace group of an ordinary message
    uint32_t messageId = 0;    // message index within the group
    uint32_t messageClass = 0; // class byte of the message's definition
    FileTime time = 0;         // record time (local)
    uint32_t legacyTime = 0;   // 32-bit time read from a 3.3/3.4 log
    std::string text;          // formatted line
    // 0 handover, 2 loss or warning text, 3 L1 time, 5 UL1 time, 6..21
    // numbered L1 time, 22..37 numbered UL1 time; ordinary messages carry the
    // kind of their definition.
    int32_t recordType = 0;
    uint8_t firstByte = 0;               // first byte of rawBytes
    std::unique_ptr<uint8_t[]> rawBytes; // raw message bytes (first record of a frame)
    uint32_t rawLength = 0;
    BufferCapacity rawCapacity;

    L1_Trace() = default;
    L1_Trace(const L1_Trace& other);
    L1_Trace& operator=(const L1_Trace& other);
    L1_Trace(L1_Trace&&) noexcept = default;
    L1_Trace& operator=(L1_Trace&&) noexcept = default;

    // Copies length bytes into rawBytes (none for 0) and sets firstByte.
    void SetRawBytes(const void* data, uint32_t length);

    // L1 time records (3, 6..20): their target time is targetTime.
    static constexpr bool IsGroup1(int32_t t) { return t == 3 || (t >= 6 && t <= 20); }
    // UL1 time records (5, 22..36): their target time may be ul1TimeStamp.
    static constexpr bool IsGroup2(int32_t t) { return t == 5 || (t >= 22 && t <= 36); }
    static constexpr bool IsTimed(int32_t t) { return IsGroup1(t) || IsGroup2(t); }

    // Stored form: frame, targetTime, recordType, moduleId, messageClass;
    // time when timed; text; messageId; ul1TimeStamp when in group 2.
    bool Write(FILE* f) const;
    void Write(ByteWriter& w) const;
    bool Read(FILE* f, LogVersion version = LogFormatVersion());
    bool Read(ByteReader& r, LogVersion version = LogFormatVersion());
};

// A system trace line (kind 1).
class SYS_Trace {
public:
    uint32_t frameNumber = 0;
    uint32_t frameNumber2 = 0;
    uint32_t timeStamp = 0; // target time in layer-1 frame units
    int16_t sfnLow = -1;    // low byte of the SFN; -1 when the frame carries none
    uint16_t sfn = 0;
    FileTime time = 0;
    uint32_t legacyTime = 0;
    std::string text;
    uint8_t frameType = 0;               // type byte of the raw frame
    std::unique_ptr<uint8_t[]> rawFrame; // raw frame payload (not stored)
    uint32_t rawLength = 0;
    BufferCapacity rawCapacity;

    SYS_Trace() = default;
    SYS_Trace(const SYS_Trace& other);
    SYS_Trace& operator=(const SYS_Trace& other);
    SYS_Trace(SYS_Trace&&) noexcept = default;
    SYS_Trace& operator=(SYS_Trace&&) noexcept = default;

    void SetRawFrame(uint8_t type, const void* data, uint32_t length);

    // Stored form: frameNumber, timeStamp, time, sfnLow, sfn, text, frameNumber2.
    bool Write(FILE* f) const;
    void Write(ByteWriter& w) const;
    bool Read(FILE* f, LogVersion version = LogFormatVersion());
    bool Read(ByteReader& r, LogVersion version = LogFormatVersion());
};

// Kinds of PS_Trc_Prim.
enum PsRecordKind : int32_t {
    kPsTrace = 0,
    kPsPrimitive = 1,
    kPsEmPrimitive = 2,
    kPsSimData = 3,
    kPsException = 4,
    kPsStatistics = 5,
    kPsErrorText = 7,
    kPsEmpty = 8, // the default and reset state
    kPsRawData = 9,
    kPsStoredKind10 = 10, // GPS data
    kPsScreenImage = 11,
    kPsSleepMode = 12,
    kPsFileTransfer = 13,
    kPsStackStatistics = 14,
    kPsSoftTracer = 15,
    kPsInternalTrace = 16,
    kPsBriefTrace = 17,
    kPsLossIndicator = 18,
};

// The kinds of the protocol-stack trace texts (plain, internal and brief).
constexpr bool IsPsTraceKind(int32_t kind) {
    return kind == kPsTrace || kind == kPsInternalTrace || kind == kPsBriefTrace;
}

// A protocol-stack trace, primitive or report (kind 2).
class PS_Trc_Prim {
public:
    uint32_t frameNumber = 0;
    uint32_t frameNumber2 = 0;
    uint32_t timeStamp = 0; // target time in layer-1 frame units
    int32_t kind = kPsEmpty;
    uint32_t srcModId = 0;
    uint32_t destModId = 0;
    uint32_t msgId = 0;
    uint32_t sapId = 0;
    uint32_t traceId = 0;
    std::string legacyText; // text that 3.2 logs store for the record
    FileTime time = 0;
    uint32_t legacyTime = 0;
    int16_t sfnLow = -1;
    uint16_t sfn = 0;
    std::string text;       // trace, message or error text
    uint8_t traceClass = 0; // trace class; raw-data name index for kind 9
    // -1: `text` is complete. Otherwise a live trace record whose text the
    // decoder left to be composed when it is needed, from the raw frame's
    // argument bytes at this offset (TraceDecoder::ComposeDeferredText);
    // `text` is empty until then. Never stored: a store keeps the raw frame
    // (and composes the text before it writes a stored form).
    int32_t deferredTextOffset = -1;
    std::unique_ptr<uint8_t[]> localParam;
    std::unique_ptr<uint8_t[]> peerMsg;
    uint16_t localLen = 0;
    uint16_t peerLen = 0;
    uint32_t localAddr = 0;
    uint32_t peerAddr = 0;
    uint8_t frameType = 0;               // type byte of the raw frame
    std::unique_ptr<uint8_t[]> rawFrame; // raw frame payload (not stored)
    uint32_t rawLength = 0;
    BufferCapacity localCapacity;
    BufferCapacity peerCapacity;
    BufferCapacity rawCapacity;

    PS_Trc_Prim() = default;
    PS_Trc_Prim(const PS_Trc_Prim& other);
    PS_Trc_Prim& operator=(const PS_Trc_Prim& other);
    PS_Trc_Prim(PS_Trc_Prim&&) noexcept = default;
    PS_Trc_Prim& operator=(PS_Trc_Prim&&) noexcept = default;

    // Every field but time back to its default; the three buffers freed.
    void Clear();
    bool HasDeferredText() const { return deferredTextOffset >= 0; }

    // Each copies length bytes into its buffer (none for 0).
    void SetLocalParam(const void* data, uint16_t length);
    void SetPeerMsg(const void* data, uint16_t length);
    void SetRawFrame(const void* data, uint32_t length);

    // GDI snapshot and quick screen capture (kind 11).
    uint32_t GdiStatus() const { return msgId; }
    uint32_t GdiLayerCount() const { return destModId; }
    uint32_t GdiDriveIndex() const { return sapId; }
    uint32_t GdiClipIndex() const { return srcModId; }
    uint32_t GdiToken() const { return traceId; }
    const uint8_t* GdiBuffer() const { return localParam.get(); }
    uint16_t GdiBufferLength() const { return localParam ? localLen : 0; }
    // File transfer (kind 13): a chunk of a target file.
    uint32_t FileTransferStartAddress() const { return msgId; }
    const uint8_t* FileTransferPath() const { return localParam.get(); } // UTF-16, maybe unterminated
    uint16_t FileTransferPathLength() const { return localParam ? localLen : 0; }
    const uint8_t* FileTransferData() const { return peerMsg.get(); }
    uint16_t FileTransferDataLength() const { return peerMsg ? peerLen : 0; }

    // Stored form: frameNumber, timeStamp, kind, srcModId, destModId, msgId,
    // sapId; time, sfnLow, sfn; text; traceClass; localLen and bytes; peerLen
    // and bytes; localAddr, peerAddr, traceId, frameNumber2.
    bool Write(FILE* f) const;
    void Write(ByteWriter& w) const;
    bool ReadFromFile(FILE* f, LogVersion version = LogFormatVersion());
    bool Read(ByteReader& r, LogVersion version = LogFormatVersion());
};

// An error or information line of the program itself (kinds 3 and 4).
class InfoText {
public:
    FileTime time = 0;
    uint32_t legacyTime = 0;
    std::string text;

    // Stored form: time (8 bytes), text.
    bool Write(FILE* f) const;
    void Write(ByteWriter& w) const;
    bool Read(FILE* f, LogVersion version = LogFormatVersion());
    bool Read(ByteReader& r, LogVersion version = LogFormatVersion());
    // Bytes of the stored form: text length + 13.
    int64_t StoredSize() const { return static_cast<int64_t>(text.size()) + 13; }
};

// A bus-monitor record (kind 5); also the record of the bus-monitor library.
class ASMTrace {
public:
    static constexpr int kRawSize = 11;
    // 0 bus write (16-bit id), 1 bus write (12-bit id, 4-bit field), 2 loss,
    // 3 value record, 4 error text.
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t field = 0;
    FileTime time = 0;
    std::string text;
    uint8_t raw[kRawSize] = {}; // the bus-monitor frame it was decoded from
};
