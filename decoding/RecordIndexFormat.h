#pragma once
// Byte layouts of the record index structures inside a log file, and the small
// readers and writers the record stores share for them. All integers are
// little-endian; positions are byte offsets from the start of the file.
//
// A log is a chain of segments. Each segment begins with an index map that the
// log document reserves (zero-filled): four index-map slots of 8 bytes (4 bytes,
// read sign-extended, before log version 4.0). Slot 0 points at the layer-1
// index block, slot 1 at the system-trace block, slot 2 at the PS block, slot 3
// at the next index map (the document's). The record stores fill slots 0..2
// when they append their index blocks behind the segment's records.
//
// Index block (version 4.0 and later):
//   n (4)            number of position entries; kEmptyIndexBlock and nothing
//                    else when the block is empty
//   2 x n            low 16 bits of each record's file position, record order
//   m (4)            number of pairs
//   8 x m            pairs: first record index (signed 32-bit), high key (32-bit)
// A record's position is high key x 65,536 + its low 16 bits, the high key
// being that of the last pair whose first index is not above the record's.
// Before version 4.0: n (4, or kEmptyIndexBlock), then n signed 32-bit
// positions; no pair part.
//
// Information block (behind the PS index block): n (4; kEmptyIndexBlock when
// no record is new), then n InfoText stored forms.
//
// Local-time section (raw-frame logs): five counted tables in this order: the
// local-time maps of the layer-1, system-trace and PS stores (16-byte entries:
// record index, 4 reserved bytes, FILETIME), the layer-1 frame-by-index and
// target-time-by-index tables (8-byte entries: record index, value).
//
// Raw-frame entries (raw-frame logs, written through the document's
// BlockCacheFile at the position the index gives):
//   system trace and PS: frame type (1), length low byte, length high byte;
//   for PS frame types 0x94..0x97 an extra header: timeStamp (4), then, unless
//   the target declares the PS-no-frame-number feature, frameNumber (4),
//   frameNumber2 (4), sfnLow (2), sfn (2); then the frame bytes. The extra
//   header exists only in logs of version 3.11 or later.
//   layer 1: the length in 1..3 bytes, 7 bits each, least significant group
//   first, bit 7 set in every byte but the last; then the raw bytes.
//
// Bus-monitor frame file (a side file of the log): "ASMBM", a 4-byte 1, a
// 4-byte 0 and an 8-byte 0 (21 bytes); record n is the 11 bytes at
// 21 + 11 x n.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "LogFormatVersion.h"
#include "SegmentedArray.h"

class InfoText;

// --- index map and index blocks ---
inline constexpr uint32_t kEmptyIndexBlock = 0xFFFEFDFCu; // -66,052
inline constexpr int kL1IndexSlot = 0;
inline constexpr int kSysIndexSlot = 1;
inline constexpr int kPsIndexSlot = 2;
inline constexpr int kNextIndexMapSlot = 3;
inline constexpr int kIndexMapSlotCount = 4;

// Width of one index-map slot (and of every stored position) in a log of
// that version: 8 bytes from 4.0 on, 4 bytes before.
inline int IndexMapSlotWidth(LogVersion v) {
    return v.IsAtLeast(4, 0) ? 8 : 4;
}
inline int IndexMapSize(LogVersion v) {
    return kIndexMapSlotCount * IndexMapSlotWidth(v);
}
// Position of slot `slot` of the index map at mapPosition.
inline int64_t IndexMapSlotPosition(int64_t mapPosition, int slot, LogVersion v) {
    return mapPosition + static_cast<int64_t>(slot) * IndexMapSlotWidth(v);
}

// Raised by LoadIndex when an index-map slot of a segment is still 0: the log
// was closed without saving that segment's index.
class CorruptedLogException : public std::runtime_error {
public:
    static constexpr const char* kText = "Corrupted LMG; closed abnormally?";
    CorruptedLogException() : std::runtime_error(kText) {}
};

// --- stdio helpers (little-endian; false on a short transfer or null FILE) ---
bool WriteLe32(FILE* f, uint32_t v);
bool WriteLe64(FILE* f, uint64_t v);
bool ReadLe32(FILE* f, uint32_t* v);
bool ReadLe64(FILE* f, uint64_t* v);
// Reads a position of the given width: 8 bytes, or 4 bytes sign-extended.
bool ReadPosition(FILE* f, int width, int64_t* v);
// The size of the file, leaving the file position where it was; -1 on failure.
int64_t FileSizeOf(FILE* f);

// --- raw-frame entries ---
// PS frame types whose entries carry the extra header (the brief traces).
constexpr bool HasBriefTraceHeader(uint8_t frameType) {
    return frameType >= 0x94 && frameType <= 0x97;
}
// Whether a log of that version stores the extra header.
inline bool LogStoresBriefTraceHeader(LogVersion v) {
    return v.IsAtLeast(3, 11);
}

// The header of a system-trace or PS raw-frame entry.
struct RawFrameHeader {
    static constexpr int kBaseSize = 3;
    static constexpr int kStampSize = 4;
    static constexpr int kFrameNumbersSize = 12;
    static constexpr int kMaxSize = kBaseSize + kStampSize + kFrameNumbersSize;
    static constexpr uint32_t kMaxFrameLength = 0xFFFF;

    uint8_t frameType = 0;
    uint16_t length = 0;          // bytes of the frame that follow the header
    bool hasStamp = false;        // the extra header is present
    bool hasFrameNumbers = false; // ... with its frame numbers
    uint32_t timeStamp = 0;
    uint32_t frameNumber = 0;
    uint32_t frameNumber2 = 0;
    int16_t sfnLow = -1;
    uint16_t sfn = 0;

    // The header's size in bytes.
    int Size() const {
        return kBaseSize + (hasStamp ? kStampSize + (hasFrameNumbers ? kFrameNumbersSize : 0) : 0);
    }
    // Writes Size() bytes into out (room for kMaxSize).
    int Encode(uint8_t* out) const;
    // Fills the fields after the 3-byte base (hasStamp and hasFrameNumbers
    // say which) from `Size() - kBaseSize` bytes.
    void DecodeExtra(const uint8_t* in);
};

// The layer-1 length prefix: bytes written into out (room for 3); 0 when the
// length is above kMaxL1RawLength.
inline constexpr uint32_t kMaxL1RawLength = 2097151;
int EncodeL1RawLength(uint32_t length, uint8_t* out);
// Decodes a length prefix from up to `available` bytes: the bytes it takes,
// 0 when it is incomplete or longer than three bytes.
int DecodeL1RawLength(const uint8_t* in, size_t available, uint32_t* length);

// --- bus-monitor frame file ---
inline constexpr int kBusMonitorFileHeaderSize = 21;
inline constexpr int kBusMonitorFrameSize = 11;
// Writes the 21-byte start at the current position.
bool WriteBusMonitorFileHeader(FILE* f);
// True when the 21 bytes are the start written above.
bool IsBusMonitorFileHeader(const uint8_t* bytes, size_t size);
constexpr int64_t BusMonitorFrameOffset(int64_t index) {
    return kBusMonitorFileHeaderSize + kBusMonitorFrameSize * index;
}

// --- information block ---
// Writes the block at the current position: kEmptyIndexBlock alone for
// count 0, else count and recordAt(0 .. count - 1) in stored form. regionStart
// (optional) receives the position right after the count (-1 for an empty
// block). False at the first failed write.
bool WriteInfoBlock(FILE* f, uint32_t count, const std::function<const InfoText&(uint32_t)>& recordAt,
                    int64_t* regionStart);
// Reads a block at the current position and hands each record to add (which
// may take it) in order. count and regionStart (optional) receive the count
// and the position after it (0 and -1 for an empty block). A count the rest of
// the file cannot hold, a failed read or add returning false: false (the
// records added so far stay added).
bool ReadInfoBlock(FILE* f, LogVersion version, const std::function<bool(InfoText&)>& add, uint32_t* count,
                   int64_t* regionStart);

// --- local-time section ---
// The five tables of the section; a null table is written empty and read
// into a scratch table.
struct LocalTimeSection {
    const SegmentedArray<KeyValue64>* l1LocalTimes = nullptr;
    const SegmentedArray<KeyValue64>* sysLocalTimes = nullptr;
    const SegmentedArray<KeyValue64>* psLocalTimes = nullptr;
    const SegmentedArray<KeyValue32>* l1FrameByIndex = nullptr;
    const SegmentedArray<KeyValue32>* l1TargetTimeByIndex = nullptr;
};
struct MutableLocalTimeSection {
    SegmentedArray<KeyValue64>* l1LocalTimes = nullptr;
    SegmentedArray<KeyValue64>* sysLocalTimes = nullptr;
    SegmentedArray<KeyValue64>* psLocalTimes = nullptr;
    SegmentedArray<KeyValue32>* l1FrameByIndex = nullptr;
    SegmentedArray<KeyValue32>* l1TargetTimeByIndex = nullptr;
};
// Writes the five tables at the current position. False without a FILE or
// when a write comes up short.
bool WriteLocalTimeSection(FILE* f, const LocalTimeSection& tables);
// Reads the five tables at the current position, each replacing the table's
// content. False without a FILE or at the first table that cannot be read
// whole (the tables before it are read, the rest untouched).
bool ReadLocalTimeSection(FILE* f, const MutableLocalTimeSection& tables);
