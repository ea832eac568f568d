/*
 * Writes pcap and pcapng structures to a CaptureOutput and works out the timestamps that go into
 * them. Fixed headers are assembled byte by byte in a Bytes buffer and written whole, while packet
 * data goes straight to the output. A file header must precede the first packet, and in pcapng the
 * section header must precede the interface. ComputePacketTime keeps its state in a
 * PacketTimeBase, so the records of one run must share the same base.
 */
#include "PacketCapture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace lmgcap {

// After a short write all further data is dropped, so nothing is appended behind a gap. The
// writers below can therefore ignore the result of each call and leave the check of Failed() to
// their caller. A zero size, as with empty padding, succeeds.
bool CaptureOutput::Write(const void* data, size_t size) {
    if (failed_ || !file_)
        return false;
    if (size != 0 && fwrite(data, 1, size, file_) != size)
        failed_ = true;
    return !failed_;
}

namespace {

// Small fixed headers are built on the stack and written in one call.
template <size_t N> struct Bytes {
    // Nothing checks the bounds: N must cover the widths of all fields added. Put writes the pos
    // bytes filled so far, not N.
    uint8_t data[N] = {};
    size_t pos = 0;
    // Shifting makes the output little-endian on any host: 0x0102 is stored as 02 01.
    void U16(uint16_t v) {
        data[pos++] = static_cast<uint8_t>(v);
        data[pos++] = static_cast<uint8_t>(v >> 8);
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data[pos++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Put(CaptureOutput& out) const { out.Write(data, pos); }
};

constexpr uint8_t kZeroPadding[4] = {};

} // namespace

void WritePcapHeader(CaptureOutput& out, uint32_t linkType) {
    Bytes<24> b;
    b.U32(kPcapMagic);
    // Format version 2.4, major number first.
    b.U16(2);
    b.U16(4);
    b.U32(0); // time zone
    b.U32(0); // accuracy
    b.U32(kSnapLength);
    b.U32(linkType);
    b.Put(out);
}

void WritePcapngSectionHeader(CaptureOutput& out) {
    // The 28 bytes are 4 + 4 + 4 + 2 + 2 + 8 + 4. The length stands at both ends of a block so
    // that readers can also step backwards; adding a field means changing the constant.
    Bytes<kPcapngSectionLength> b;
    b.U32(kPcapngSectionType);
    b.U32(kPcapngSectionLength);
    b.U32(kPcapngByteOrderMagic);
    b.U16(1);
    b.U16(0);
    b.U64(~0ull); // section length unspecified
    b.U32(kPcapngSectionLength);
    b.Put(out);
}

void WritePcapngInterface(CaptureOutput& out, uint32_t linkType) {
    // The 32 bytes are 16 up to the snap length, 8 for the resolution option with its padding, 4
    // for the end of options and 4 for the repeated length.
    Bytes<kPcapngInterfaceLength> b;
    b.U32(1);
    b.U32(kPcapngInterfaceLength);
    b.U16(linkType == kLinkTypeEthernet ? static_cast<uint16_t>(kLinkTypeEthernet) : kPcapngLinkTypeRawIp);
    b.U16(0);
    b.U32(kSnapLength);
    b.U16(9); // if_tsresol: microseconds
    b.U16(1);
    b.U32(6); // value 6, three bytes of padding
    b.U16(0); // end of options
    b.U16(0);
    b.U32(kPcapngInterfaceLength);
    b.Put(out);
}

void WritePcapRecord(CaptureOutput& out, uint32_t seconds, uint32_t microseconds, const uint8_t* packet,
                     uint32_t length) {
    Bytes<16> b;
    b.U32(seconds);
    b.U32(microseconds);
    b.U32(length);
    b.U32(length);
    b.Put(out);
    out.Write(packet, length);
    // Counts packets handed over, even when a write failed, so the count is to be read together
    // with Failed().
    out.CountPacket();
}

uint32_t GetOriginalLength(const uint8_t* p, uint32_t captured) {
    if (!p || captured == 0)
        return captured;
    const int version = p[0] >> 4;
    if (version == 4 && captured >= 20 && p[9] == 6) {
        // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes. Byte
        // 12 of the TCP header is read next, so at least 33 captured bytes are needed in that
        // case.
        const uint32_t ipHeader = (p[0] & 0x0Fu) * 4;
        // The TCP data offset must be present before it can be trusted.
        if (ipHeader >= 20 && ipHeader + 13 <= captured) {
            const uint32_t tcpHeader = (p[ipHeader + 12] >> 4) * 4u;
            if (ipHeader + tcpHeader <= captured)
                return (static_cast<uint32_t>(p[2]) << 8) | p[3];
        }
    } else if (version == 6 && captured >= 60 && p[6] == 6) {
        // The next-header byte is 6, so TCP starts right after the fixed 40 bytes, and the 60
        // captured bytes already checked cover its offset field. The IPv6 length field leaves out
        // the fixed header, hence the added 40: a stated 20 gives 60.
        const uint32_t tcpHeader = (p[40 + 12] >> 4) * 4u;
        if (40 + tcpHeader <= captured)
            return ((static_cast<uint32_t>(p[4]) << 8) | p[5]) + 40;
    }
    return captured;
}

std::string PcapngPacketComment(uint32_t recordNumber, uint32_t frameNumber) {
    // Two ten-digit numbers make 14 + 10 + 7 + 10 = 41 characters, so 64 bytes hold any pair of
    // values.
    char text[64];
    const int n = snprintf(text, sizeof text, "Lumbrix Index:%9u  Time:%8u", recordNumber, frameNumber);
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

void WritePcapngPacketBlock(CaptureOutput& out, uint64_t timeMicroseconds, const uint8_t* packet,
                            uint32_t length, uint32_t recordNumber, uint32_t frameNumber) {
    const uint32_t original = GetOriginalLength(packet, length);
    const uint32_t captured = original < length ? original : length;
    // Blocks are aligned to 4 bytes. The outer modulo turns a padding of 4 into 0: 61 bytes need
    // 3, 60 need none.
    const uint32_t padding = (4 - captured % 4) % 4;
    // The comment is 38 bytes with 2 bytes of padding; a frame or record
    // number wider than its field makes it longer rather than cut.
    const std::string comment = PcapngPacketComment(recordNumber, frameNumber);
    const auto commentLength = static_cast<uint32_t>(comment.size());
    const uint32_t commentPadding = (4 - commentLength % 4) % 4;
    // Must equal the bytes written below, or readers lose the next block. For 61 captured bytes
    // and the usual comment: 28 + 61 + 3 + 4 + 38 + 2 + 4 = 140.
    const uint32_t total = 28 + captured + padding + 4 + commentLength + commentPadding + 4;
    Bytes<28> head;
    head.U32(kPcapngPacketBlockType);
    head.U32(total);
    head.U32(0); // interface
    // The format wants the upper half of the time first, so U64, which writes the lower half
    // first, cannot be used.
    head.U32(static_cast<uint32_t>(timeMicroseconds >> 32));
    head.U32(static_cast<uint32_t>(timeMicroseconds));
    head.U32(captured);
    head.U32(original);
    head.Put(out);
    out.Write(packet, captured);
    out.Write(kZeroPadding, padding);
    Bytes<4> option;
    option.U16(1); // opt_comment
    // The option states its length without the padding; readers round it up themselves.
    option.U16(static_cast<uint16_t>(commentLength));
    option.Put(out);
    out.Write(comment.data(), commentLength);
    out.Write(kZeroPadding, commentPadding);
    Bytes<4> tail;
    tail.U32(total);
    tail.Put(out);
    out.CountPacket();
}

PacketTimeBase& ProcessPacketTimeBase() {
    static PacketTimeBase base;
    return base;
}

int64_t LocalSecondsToUtc(int64_t localSeconds, PacketTimeBase& base) {
    // Packets within the same second skip the zone conversion. The initial INT64_MIN matches no
    // real second, so the first call converts.
    if (localSeconds == base.cachedLocalSecond)
        return base.cachedUtcSecond;
    const FileTime local = UnixSecondsToFileTime(localSeconds);
    const int64_t utc = FileTimeToUnixSeconds(LocalFileTimeToFileTime(local));
    base.cachedLocalSecond = localSeconds;
    base.cachedUtcSecond = utc;
    return utc;
}

void ComputePacketTime(uint32_t frameNumber, FileTime recordTime, uint32_t recordNumber, int flags,
                       PacketTimeBase& base, PacketTime& time) {
    // A record with frame number 0 leaves the base unfixed and gets its own record time. Once a
    // nonzero number is stored, later record times are ignored and only frame distances count.
    if (base.frameNumber == 0) {
        base.frameNumber = frameNumber;
        base.time = recordTime;
    }
    // Unsigned subtraction carries across a counter wrap: frame 16 after base 4294967280 is 32
    // frames on.
    const uint32_t frames = frameNumber - base.frameNumber;
    // 1,000 frames add 46,150,000 units, which is 4.615 s: 4 whole seconds and 615 ms below.
    const FileTime t = base.time + static_cast<FileTime>(frames) * kFrameDuration100ns;
    // The type is unsigned, so a time before 1970 would wrap to a huge value; it becomes 0
    // instead.
    const FileTime ticks = t >= kFileTimeUnixEpoch ? t - kFileTimeUnixEpoch : 0;
    // A damaged record time far in the future is held at the last second a
    // capture's 32-bit seconds can carry.
    const auto localSeconds =
        static_cast<int64_t>(std::min<uint64_t>(ticks / kFileTimeTicksPerSecond, UINT32_MAX));
    const auto milliseconds = static_cast<uint32_t>(ticks / 10000 % 1000);
    int64_t utc = LocalSecondsToUtc(localSeconds, base);
    if (utc < 0)
        utc = 0; // a time before 1970 (a log without record times) starts at the epoch
    const bool frameTime = (flags & kFlagFrameTime) != 0;
    time.commentRecordNumber = recordNumber;
    time.commentFrameNumber = frameNumber;
    const auto s = static_cast<uint64_t>(utc);
    // For second 100 and 615 ms this gives 100,615,000. With frame time, frame 2,500 gives
    // 100,002,500, and a number of a million or more carries into the seconds here, while the pcap
    // field below takes it unchanged.
    time.pcapngMicroseconds = frameTime ? s * 1000000 + frameNumber : (s * 1000 + milliseconds) * 1000;
    time.pcapSeconds = static_cast<uint32_t>(utc);
    time.pcapMicroseconds = frameTime ? frameNumber : milliseconds * 1000;
}

} // namespace lmgcap
