#pragma once
// Builds the trace frames a target sends to the PC, byte for byte as they
// travel on the link: L1 frames (0xA5, 0xA6), PS frames (0x55 in every
// checksum mode, 0x56 to 0x59), ASM records ('G') and bus-monitor records.
// Tests, benchmarks and the simulated target use it; `Faults` spoils one
// field on purpose.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "BufBase.h"

using Bytes = std::vector<uint8_t>;

// Deliberate faults of one frame; the defaults build a good frame.
struct FrameFaults {
    uint8_t checkXor = 0;       // XORed into the check byte (0xA5, 0x55)
    uint8_t headerCheckXor = 0; // XORed into the header check (0xA6, 0x56-0x59)
    uint32_t sumXor = 0;        // XORed into the payload sum (0x56, 0x57)
    long lengthField = -1;      // written as the length field instead of the true one
};

class FrameEncoder {
public:
    using Faults = FrameFaults;

    // escapeMode: 0 no flow-control escapes, 1 or 2 the two 0x77 alphabets.
    explicit FrameEncoder(uint8_t escapeMode = 0) : escapeMode_(escapeMode) {}
    void SetEscapeMode(uint8_t mode) { escapeMode_ = mode; }
    uint8_t EscapeMode() const { return escapeMode_; }

    // 0xA5: length (2, little-endian), payload, XOR check; 0x77 escapes.
    Bytes L1Frame(const Bytes& payload, const Faults& faults = {}) const;
    // L1Frame and PsFrame appended to `out` (no frame of their own).
    void AppendL1Frame(Bytes& out, const uint8_t* payload, size_t n, const Faults& faults = {}) const;
    void AppendPsFrame(Bytes& out, uint8_t type, const uint8_t* payload, size_t n,
                       const Faults& faults = {}) const;
    // 0xA6: length (2), header check, payload; no escapes.
    Bytes L1FrameNoCheck(const Bytes& payload, const Faults& faults = {}) const;
    // 0x55 in checksum mode 1: length (2, big-endian, type + payload), type,
    // payload, XOR check; 0x5A and 0x77 escapes everywhere after the lead.
    Bytes PsFrame(uint8_t type, const Bytes& payload, const Faults& faults = {}) const;
    // 0x55 in checksum mode 2 or 3: the length counts a 0x5A escape as two
    // bytes; payloadEscapeMode 2 leaves 0x5A and 0xA5 unescaped in the
    // payload; mode 3 sends 0xFF as the check byte.
    Bytes PsFrameCounted(uint8_t type, const Bytes& payload, uint8_t checksumMode, uint8_t payloadEscapeMode,
                         const Faults& faults = {}) const;
    // 0x56 (withSum) or 0x58: length (1), type, header check, payload [, sum].
    static Bytes ShortPsFrame(uint8_t type, const Bytes& payload, bool withSum, const Faults& faults = {});
    // 0x57 (withSum) or 0x59: length (3), two free bytes, type, header check,
    // payload [, sum].
    static Bytes LongPsFrame(uint8_t type, const Bytes& payload, bool withSum, uint8_t free0 = 0,
                             uint8_t free1 = 0, const Faults& faults = {});
    // 'G' and a 7-byte record (types 0xC5, 0xC6 and unknown ones) or an
    // 11-byte one (0xC2, 0xC3).
    static Bytes AsmRecord(const Bytes& record);
    // 'G' and a raw block of type 0xC7 or 0xC8: type, b1, count, four masks,
    // then count x 4 x (one bits in the masks) data bytes.
    static Bytes AsmRawBlock(uint8_t type, uint8_t b1, uint8_t count, const uint8_t (&masks)[4],
                             const Bytes& data);
    // Data length a raw block header announces.
    static int AsmRawLength(uint8_t count, const uint8_t (&masks)[4]);
    // A bus-monitor record: b0 b1 'E' type x0..x7.
    static Bytes BusMonitorRecord(uint8_t b0, uint8_t b1, uint8_t type, const uint8_t (&x)[8]);

    // The payload sum of 0x56 and 0x57 frames over `header` (the 4 or 8
    // frame bytes before the payload) and the payload.
    static uint32_t PayloadSum(const uint8_t* header, int headerSize, const Bytes& payload);

    // Escape one byte into `out`: inside an 0xA5 frame (0x77 escapes only),
    // or inside a 0x55 frame (with or without the 0x5A escapes).
    void AppendL1Byte(Bytes& out, uint8_t b) const;
    void AppendPsByte(Bytes& out, uint8_t b, bool escapes5A = true) const;
    // n bytes as AppendPsByte (escapes5A) or AppendL1Byte (not) would append
    // them one at a time.
    void AppendEscaped(Bytes& out, const uint8_t* p, size_t n, bool escapes5A) const;

private:
    // Whether b goes out escaped (0x5A escapes where escapes5A, the
    // flow-control escapes in modes 1 and 2).
    bool NeedsEscape(uint8_t b, bool escapes5A) const;
    // A byte that NeedsEscape, escaped at o (two bytes); the position after it.
    uint8_t* EscapeByte(uint8_t* o, uint8_t b, bool escapes5A) const;
    void AppendPs55(Bytes& out, uint8_t type, const uint8_t* payload, size_t n, uint8_t checksumMode,
                    uint8_t payloadEscapeMode, const Faults& faults) const;
    Bytes Ps55(uint8_t type, const Bytes& payload, uint8_t checksumMode, uint8_t payloadEscapeMode,
               const Faults& faults) const;
    uint8_t escapeMode_;
};

// Joins byte strings.
Bytes Concat(std::initializer_list<Bytes> parts);

// Plays a byte stream to a frame splitter as a BufBase: each ReadSome hands
// out the next chunk (chunk sizes cycle through `chunks`; empty: everything
// at once). Once the stream is used up, every further ReadSome calls the
// end function (typically the splitter's RequestStop) and returns 0.
class FrameStreamSource : public BufBase {
public:
    explicit FrameStreamSource(Bytes data = {}, std::vector<int> chunks = {})
        : data_(std::move(data)), chunks_(std::move(chunks)) {}
    void SetData(Bytes data) {
        data_ = std::move(data);
        Rewind();
    }
    void SetChunks(std::vector<int> chunks) { chunks_ = std::move(chunks); }
    void SetOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }
    // TakeOverflowFlag answers true this many times.
    void SetOverflowReports(int count) { overflowReports_ = count; }
    void Rewind() {
        pos_ = 0;
        chunk_ = 0;
    }
    size_t Position() const { return pos_; }
    int ReadCalls() const { return readCalls_; }

    bool TakeOverflowFlag() override;
    int ReadSome(unsigned char* dest, int maxCount) override;

private:
    Bytes data_;
    std::vector<int> chunks_;
    std::function<void()> onEnd_;
    size_t pos_ = 0;
    size_t chunk_ = 0;
    int overflowReports_ = 0;
    int readCalls_ = 0;
};
