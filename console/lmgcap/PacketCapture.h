#pragma once
// The capture files Lmgcap writes: classic pcap (microsecond timestamps) or
// pcapng (one section, one interface, one enhanced packet block per packet
// with a comment naming the log record and its frame number). Every field is
// written little-endian; the magic numbers let readers tell the byte order.
//
// Also the conversion of a record's target time into capture timestamps: the
// first record with a nonzero frame number fixes a base (frame number and
// record time); every later record's time is the base time plus the frames
// since the base at 4.615 ms each. Record times are local wall-clock times;
// both formats store them as UTC seconds since 1970, converted with the time
// zone rules of the machine.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Time.h"

namespace lmgcap {

// Link types of the capture.
constexpr uint32_t kPcapLinkTypeRawIp = 12;    // pcap global header of raw IP captures
constexpr uint16_t kPcapngLinkTypeRawIp = 101; // pcapng interface of raw IP captures
constexpr uint32_t kLinkTypeEthernet = 1;      // both formats, the WiFi extractor
constexpr uint32_t kSnapLength = 65535;

constexpr uint32_t kPcapMagic = 0xA1B2C3D4u;
constexpr uint32_t kPcapngSectionType = 0x0A0D0D0Au;
constexpr uint32_t kPcapngByteOrderMagic = 0x1A2B3C4Du;
constexpr uint32_t kPcapngSectionLength = 28;
constexpr uint32_t kPcapngInterfaceLength = 32;
constexpr uint32_t kPcapngPacketBlockType = 6;
// Enhanced packet block bytes besides the packet and its padding (with the
// 38-byte comment).
constexpr uint32_t kPcapngPacketOverhead = 76;
constexpr uint16_t kPcapngCommentLength = 38;

// Capture flags (the command line's).
constexpr int kFlagNoOverwrite = 1;
constexpr int kFlagFrameTime = 2; // "ctime": the frame number as sub-second part
constexpr int kFlagPcapng = 4;

// The output file and what was written to it. A failed write is sticky.
class CaptureOutput {
public:
    explicit CaptureOutput(FILE* file = nullptr) : file_(file) {}

    FILE* File() const { return file_; }
    // Appends bytes; false (and Failed() from then on) on a short write.
    bool Write(const void* data, size_t size);
    bool Failed() const { return failed_; }
    uint64_t PacketCount() const { return packets_; }
    void CountPacket() { ++packets_; }

private:
    FILE* file_;
    bool failed_ = false;
    uint64_t packets_ = 0;
};

void WritePcapHeader(CaptureOutput& out, uint32_t linkType);
void WritePcapngSectionHeader(CaptureOutput& out);
// linkType: 1 (Ethernet) is kept, every other link type becomes 101 (raw IP).
void WritePcapngInterface(CaptureOutput& out, uint32_t linkType);

// One pcap record: seconds, microseconds, captured and original length (both
// the packet's length), the bytes.
void WritePcapRecord(CaptureOutput& out, uint32_t seconds, uint32_t microseconds, const uint8_t* packet,
                     uint32_t length);

// The original length of a packet as its IP header states it (TCP over IPv4,
// or over IPv6 without extension headers, whose headers lie within the
// captured bytes); for every other packet the captured length.
uint32_t GetOriginalLength(const uint8_t* packet, uint32_t capturedLength);

// The comment of a packet block: "Lumbrix Index:%9u  Time:%8u"; 38
// characters while the numbers fit their widths.
std::string PcapngPacketComment(uint32_t recordNumber, uint32_t frameNumber);

// One enhanced packet block. The captured length is cut to the original
// length when that is smaller.
void WritePcapngPacketBlock(CaptureOutput& out, uint64_t timeMicroseconds, const uint8_t* packet,
                            uint32_t length, uint32_t recordNumber, uint32_t frameNumber);

// The time values of the current packet.
struct PacketTime {
    uint32_t pcapSeconds = 0;
    uint32_t pcapMicroseconds = 0;
    uint64_t pcapngMicroseconds = 0;
    uint32_t commentRecordNumber = 0;
    uint32_t commentFrameNumber = 0;
};

// The base of the frame-number clock; one per extraction run.
struct PacketTimeBase {
    uint32_t frameNumber = 0; // 0: not fixed yet
    FileTime time = 0;
    // Conversion cache: the last local whole second and its UTC seconds.
    int64_t cachedLocalSecond = INT64_MIN;
    int64_t cachedUtcSecond = 0;
};
// The process-wide base the extractors use; an extraction run resets it.
PacketTimeBase& ProcessPacketTimeBase();

// One layer-1 frame in 100 ns units.
constexpr uint64_t kFrameDuration100ns = 46150;

// Local wall-clock seconds since 1970 to UTC seconds (the machine's zone
// rules); cached per second in base.
int64_t LocalSecondsToUtc(int64_t localSeconds, PacketTimeBase& base);

// Fills time from the record's frame number and time (see above). flags:
// kFlagPcapng selects which values are used, kFlagFrameTime puts the frame
// number in the sub-second part.
void ComputePacketTime(uint32_t frameNumber, FileTime recordTime, uint32_t recordNumber, int flags,
                       PacketTimeBase& base, PacketTime& time);

} // namespace lmgcap
