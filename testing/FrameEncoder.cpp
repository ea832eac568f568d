/*
 * Encodes payloads into several frame formats and plays a stored byte stream back in pieces.
 * Frames led by 0xA5 and 0x55 pass their bytes through the escape step, while the other forms are
 * copied as they are. Checks and sums are computed over unescaped values, and Faults can replace a
 * length or flip bits of a check, so a test can spoil one chosen part. The Append methods extend
 * the caller's buffer; the others return a buffer of their own.
 */
#include "FrameEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
void PutLe32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends bytes (resize and copy: vector::insert trips a false bounds
// warning of the optimiser here).
void Append(Bytes& out, const uint8_t* p, size_t n) {
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (n == 0)
        return;
    // The resize may move the storage, so p must not point into out.
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}
void Append(Bytes& out, const Bytes& p) {
    Append(out, p.data(), p.size());
}

// Room for `more` bytes after the end: a frame of its own gets one
// allocation, a long stream still grows by doubling.
void Reserve(Bytes& out, size_t more) {
    const size_t need = out.size() + more;
    if (out.capacity() < need)
        out.reserve(std::max(need, 2 * out.capacity()));
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        Append(out, p);
    return out;
}

// The two groups are independent: a mode other than 1 or 2 leaves 0x11, 0x13 and 0x77 alone. 0x77
// is in the group because it leads the escapes itself.
bool FrameEncoder::NeedsEscape(uint8_t b, bool escapes5A) const {
    return (escapes5A && (b == 0xA5 || b == 0x5A)) ||
           ((escapeMode_ == 1 || escapeMode_ == 2) && (b == 0x11 || b == 0x13 || b == 0x77));
}

// Call only for a byte that NeedsEscape accepted, since the last case takes whatever remains as
// 0x77. For example, 0x13 becomes 77 02 in mode 1 and 77 EC in mode 2. Returns the position after
// the two bytes written.
uint8_t* FrameEncoder::EscapeByte(uint8_t* o, uint8_t b, bool escapes5A) const {
    if (escapes5A && (b == 0xA5 || b == 0x5A)) {
        *o++ = 0x5A;
        *o++ = b == 0xA5 ? 0x01 : 0x5A;
        return o;
    }
    // A flow-control byte.
    const bool one = escapeMode_ == 1;
    *o++ = 0x77;
    *o++ = b == 0x11 ? (one ? 0x01 : 0xEE) : b == 0x13 ? (one ? 0x02 : 0xEC) : (one ? 0x03 : 0x88);
    return o;
}

void FrameEncoder::AppendL1Byte(Bytes& out, uint8_t b) const {
    AppendEscaped(out, &b, 1, false);
}

void FrameEncoder::AppendPsByte(Bytes& out, uint8_t b, bool escapes5A) const {
    AppendEscaped(out, &b, 1, escapes5A);
}

void FrameEncoder::AppendEscaped(Bytes& out, const uint8_t* p, size_t n, bool escapes5A) const {
    // Runs of bytes that need no escape are copied whole (the simulated
    // target encodes every byte of its stream here). Room for every byte
    // escaped, then cut to what was written.
    const size_t start = out.size();
    out.resize(start + 2 * n);
    uint8_t* o = out.data() + start;
    size_t i = 0;
    while (i < n) {
        size_t run = i;
        while (run < n && !NeedsEscape(p[run], escapes5A))
            ++run;
        if (run > i) {
            std::memcpy(o, p + i, run - i);
            o += run - i;
            i = run;
        }
        // The run ended at a byte to escape or at the end of the input. In mode 1, 01 11 02
        // becomes 01 77 01 02: six bytes of room, cut to four.
        if (i < n)
            o = EscapeByte(o, p[i++], escapes5A);
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

void FrameEncoder::AppendL1Frame(Bytes& out, const uint8_t* payload, size_t n, const Faults& faults) const {
    // A fault length of 0 or more replaces the real one before the check is computed, so the check
    // still matches the header that is sent.
    const uint32_t length =
        faults.lengthField >= 0 ? static_cast<uint32_t>(faults.lengthField) : static_cast<uint32_t>(n);
    const uint8_t lo = static_cast<uint8_t>(length), hi = static_cast<uint8_t>(length >> 8);
    Reserve(out, 2 * n + 8);
    out.push_back(0xA5);
    AppendL1Byte(out, lo);
    AppendL1Byte(out, hi);
    // The check covers the lead byte, the length and the payload before escaping. Payload 01 02
    // gives A5 02 00 01 02 A4.
    uint8_t x = 0xA5 ^ lo ^ hi;
    AppendEscaped(out, payload, n, false);
    for (size_t i = 0; i < n; ++i)
        x ^= payload[i];
    AppendL1Byte(out, x ^ faults.checkXor);
}

Bytes FrameEncoder::L1Frame(const Bytes& payload, const Faults& faults) const {
    Bytes out;
    AppendL1Frame(out, payload.data(), payload.size(), faults);
    return out;
}

// Only the header has a check here; the payload follows unprotected and unescaped. Three payload
// bytes give the header A6 03 00 A5.
Bytes FrameEncoder::L1FrameNoCheck(const Bytes& payload, const Faults& faults) const {
    const uint32_t length = faults.lengthField >= 0 ? static_cast<uint32_t>(faults.lengthField)
                                                    : static_cast<uint32_t>(payload.size());
    const uint8_t lo = static_cast<uint8_t>(length), hi = static_cast<uint8_t>(length >> 8);
    Bytes out{0xA6, lo, hi, static_cast<uint8_t>(0xA6 ^ lo ^ hi ^ faults.headerCheckXor)};
    Append(out, payload);
    return out;
}

void FrameEncoder::AppendPs55(Bytes& out, uint8_t type, const uint8_t* payload, size_t n, uint8_t checksumMode,
                              uint8_t payloadEscapeMode, const Faults& faults) const {
    // In modes 2 and 3 the length counts an escaped 0xA5 or 0x5A as two bytes. Payload escape mode
    // 2 then leaves those two values unescaped in the payload, so they count as one.
    const bool counted = checksumMode == 2 || checksumMode == 3;
    const bool payload5A = !(counted && payloadEscapeMode == 2);
    // The length is one more than the payload count. Payload 5A 10 gives 3 in checksum mode 1, and
    // 4 in mode 2 with its 0x5A escaped. Flow-control escapes are not counted in either.
    uint32_t length = 1;
    for (size_t i = 0; i < n; ++i)
        length += (counted && payload5A && (payload[i] == 0xA5 || payload[i] == 0x5A)) ? 2 : 1;
    if (faults.lengthField >= 0)
        length = static_cast<uint32_t>(faults.lengthField);
    // The high byte goes first, the reverse of the L1 frames.
    const uint8_t hi = static_cast<uint8_t>(length >> 8), lo = static_cast<uint8_t>(length);
    Reserve(out, 2 * n + 10);
    out.push_back(0x55);
    AppendPsByte(out, hi);
    AppendPsByte(out, lo);
    AppendPsByte(out, type);
    uint8_t x = 0x55 ^ hi ^ lo ^ type;
    AppendEscaped(out, payload, n, payload5A);
    for (size_t i = 0; i < n; ++i)
        x ^= payload[i];
    // Mode 3 sends a constant 0xFF instead of the XOR; checkXor still applies to it.
    AppendPsByte(out, static_cast<uint8_t>((checksumMode == 3 ? 0xFF : x) ^ faults.checkXor));
}

Bytes FrameEncoder::Ps55(uint8_t type, const Bytes& payload, uint8_t checksumMode, uint8_t payloadEscapeMode,
                         const Faults& faults) const {
    Bytes out;
    AppendPs55(out, type, payload.data(), payload.size(), checksumMode, payloadEscapeMode, faults);
    return out;
}

void FrameEncoder::AppendPsFrame(Bytes& out, uint8_t type, const uint8_t* payload, size_t n,
                                 const Faults& faults) const {
    // With checksum mode 1 the length ignores escaping and the check is the plain XOR.
    AppendPs55(out, type, payload, n, 1, 1, faults);
}

Bytes FrameEncoder::PsFrame(uint8_t type, const Bytes& payload, const Faults& faults) const {
    return Ps55(type, payload, 1, 1, faults);
}

Bytes FrameEncoder::PsFrameCounted(uint8_t type, const Bytes& payload, uint8_t checksumMode,
                                   uint8_t payloadEscapeMode, const Faults& faults) const {
    return Ps55(type, payload, checksumMode, payloadEscapeMode, faults);
}

// XORs the header and payload as little-endian words. An empty payload leaves just the header
// words.
uint32_t FrameEncoder::PayloadSum(const uint8_t* header, int headerSize, const Bytes& payload) {
    uint32_t sum = Le32(header);
    if (headerSize == 8)
        sum ^= Le32(header + 4);
    const int n = static_cast<int>(payload.size());
    // Stops before the last word, which is handled below. Eight bytes take one word here and one
    // there, so nothing overlaps.
    for (int i = 4; i < n; i += 4)
        sum ^= Le32(payload.data() + i - 4);
    // The last word is always the final four bytes, so it may overlap the one before: with six
    // bytes it covers 2 to 5, and bytes 2 and 3 enter twice.
    if (n > 0) {
        // The last word; for a payload under four bytes it reaches back into
        // the header bytes before the payload.
        uint8_t word[4];
        for (int i = 0; i < 4; ++i) {
            const int index = n - 4 + i;
            word[i] = index < 0 ? header[headerSize + index] : payload[static_cast<size_t>(index)];
        }
        sum ^= Le32(word);
    }
    return sum;
}

Bytes FrameEncoder::ShortPsFrame(uint8_t type, const Bytes& payload, bool withSum, const Faults& faults) {
    const uint8_t lead = withSum ? 0x56 : 0x58;
    // One byte holds the length, so a payload of 300 bytes would be announced as 44.
    const uint8_t length =
        static_cast<uint8_t>(faults.lengthField >= 0 ? faults.lengthField : payload.size());
    uint8_t header[4] = {lead, length, type,
                         static_cast<uint8_t>(lead ^ length ^ type ^ faults.headerCheckXor)};
    Bytes out(header, header + 4);
    Append(out, payload);
    // The sum is taken over the header as sent, so a spoiled header check still leaves a matching
    // sum.
    if (withSum)
        PutLe32(out, PayloadSum(header, 4, payload) ^ faults.sumXor);
    return out;
}

Bytes FrameEncoder::LongPsFrame(uint8_t type, const Bytes& payload, bool withSum, uint8_t free0,
                                uint8_t free1, const Faults& faults) {
    const uint8_t lead = withSum ? 0x57 : 0x59;
    // The length field has 24 bits, low byte first.
    const uint32_t length = faults.lengthField >= 0 ? static_cast<uint32_t>(faults.lengthField)
                                                    : static_cast<uint32_t>(payload.size());
    uint8_t header[8] = {lead,
                         static_cast<uint8_t>(length),
                         static_cast<uint8_t>(length >> 8),
                         static_cast<uint8_t>(length >> 16),
                         free0,
                         free1,
                         type,
                         0};
    // Covers the first seven bytes, including free0 and free1; the eighth is filled in afterwards.
    uint8_t check = 0;
    for (int i = 0; i < 7; ++i)
        check ^= header[i];
    header[7] = check ^ faults.headerCheckXor;
    Bytes out(header, header + 8);
    Append(out, payload);
    if (withSum)
        PutLe32(out, PayloadSum(header, 8, payload) ^ faults.sumXor);
    return out;
}

Bytes FrameEncoder::AsmRecord(const Bytes& record) {
    Bytes out{'G'};
    Append(out, record);
    return out;
}

// Four bytes for each set mask bit, times count: masks 03 00 00 01 with count 2 give 2 * 4 * 3 =
// 24.
int FrameEncoder::AsmRawLength(uint8_t count, const uint8_t (&masks)[4]) {
    int bits = 0;
    for (uint8_t m : masks)
        bits += std::popcount(m);
    return count * 4 * bits;
}

// The data is appended whatever its size; it is not compared with count and masks.
Bytes FrameEncoder::AsmRawBlock(uint8_t type, uint8_t b1, uint8_t count, const uint8_t (&masks)[4],
                                const Bytes& data) {
    Bytes out{'G', type, b1, count, masks[0], masks[1], masks[2], masks[3]};
    Append(out, data);
    return out;
}

Bytes FrameEncoder::BusMonitorRecord(uint8_t b0, uint8_t b1, uint8_t type, const uint8_t (&x)[8]) {
    Bytes out{b0, b1, 'E', type};
    Append(out, x, 8);
    return out;
}

// Each pending report is handed out once: with two pending, the calls return true, true, false.
bool FrameStreamSource::TakeOverflowFlag() {
    if (overflowReports_ <= 0)
        return false;
    --overflowReports_;
    return true;
}

int FrameStreamSource::ReadSome(unsigned char* dest, int maxCount) {
    ++readCalls_;
    if (pos_ >= data_.size()) {
        // Runs on each read past the end, not just the first.
        if (onEnd_)
            onEnd_();
        return 0;
    }
    size_t n = data_.size() - pos_;
    if (!chunks_.empty()) {
        // The sizes repeat in a cycle: ten bytes with chunks 4 and 0 are read as 4, 0, 4, 0, 2. A
        // 0 gives an empty read before the end without calling onEnd_.
        const int chunk = chunks_[chunk_++ % chunks_.size()];
        n = std::min(n, static_cast<size_t>(std::max(chunk, 0)));
    }
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    n = std::min(n, static_cast<size_t>(std::max(maxCount, 0)));
    if (n)
        std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
}
