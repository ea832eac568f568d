// The capture writers byte for byte, the original-length rule and the packet
// clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "CaptureParsing.h"
#include "PacketCapture.h"

using namespace lmgcap;

namespace {

// Collects what a writer puts into a capture.
class MemoryCapture {
public:
    // The stream is opened before out is built on it, because members are initialised in
    // declaration order; out is therefore declared below file_, in a second public section.
    MemoryCapture() : file_(tmpfile()), out(file_) {}
    ~MemoryCapture() { fclose(file_); }
    std::string Bytes() { return lmgcap_test::ReadStream(file_); }

private:
    FILE* file_;

public:
    CaptureOutput out;
};

// Little-endian bytes, lowest first: 0xA1B2C3D4 gives D4 C3 B2 A1. The expected captures are built
// from these, so the tests do not depend on the byte order of the host.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string Le16(uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}

// A minimal IPv4 header of the given protocol and total length, then payload.
std::string Ipv4(uint8_t protocol, uint16_t totalLength, size_t captured) {
    // captured may differ from totalLength, which is how a cut or padded packet is made. It must
    // be at least 10, as the protocol goes to byte 9.
    std::string p(captured, '\0');
    p[0] = 0x45;
    p[2] = static_cast<char>(totalLength >> 8);
    p[3] = static_cast<char>(totalLength);
    p[9] = static_cast<char>(protocol);
    // The data offset sits in byte 32, so shorter packets, such as the 19-byte one below, must
    // skip this write.
    if (protocol == 6 && captured > 32)
        p[20 + 12] = 0x50; // TCP header of 20 bytes
    return p;
}

} // namespace

TEST(PcapWriter, GlobalHeaderBytes) {
    MemoryCapture c;
    WritePcapHeader(c.out, kPcapLinkTypeRawIp);
    EXPECT_EQ(c.Bytes(), Le32(0xA1B2C3D4) + Le16(2) + Le16(4) + Le32(0) + Le32(0) + Le32(65535) + Le32(12));
}

TEST(PcapWriter, RecordBytes) {
    MemoryCapture c;
    const std::string packet("\x45\x00\x00\x05\x01", 5);
    WritePcapRecord(c.out, 0x01020304, 999, reinterpret_cast<const uint8_t*>(packet.data()), 5);
    EXPECT_EQ(c.Bytes(), Le32(0x01020304) + Le32(999) + Le32(5) + Le32(5) + packet);
    EXPECT_EQ(c.out.PacketCount(), 1u);
}

TEST(PcapngWriter, SectionAndInterfaceBytes) {
    // The raw IP constant goes into a pcap header as 12 but must come out here as 101, while
    // Ethernet stays 1.
    struct Case {
        uint32_t linkType;
        uint16_t written;
    } cases[] = {{kPcapLinkTypeRawIp, 101}, {kLinkTypeEthernet, 1}};
    for (const Case& k : cases) {
        MemoryCapture c;
        WritePcapngSectionHeader(c.out);
        WritePcapngInterface(c.out, k.linkType);
        // The eight FF bytes are a section length of -1, meaning not given. The block length
        // stands at both ends: 4+4+4+2+2+8+4 is 28.
        const std::string shb = Le32(0x0A0D0D0A) + Le32(28) + Le32(0x1A2B3C4D) + Le16(1) + Le16(0) +
                                std::string(8, '\xFF') + Le32(28);
        // Option 9 with value 6 sets the timestamp unit to microseconds; its single byte is padded
        // to four, and an empty option ends the list.
        const std::string idb = Le32(1) + Le32(32) + Le16(k.written) + Le16(0) + Le32(65535) + Le16(9) +
                                Le16(1) + std::string("\x06\x00\x00\x00", 4) + Le32(0) + Le32(32);
        EXPECT_EQ(c.Bytes(), shb + idb) << k.linkType;
    }
}

TEST(PcapngWriter, PacketBlockOf41BytesIsPaddedTo120) {
    MemoryCapture c;
    const std::string packet = Ipv4(17, 41, 41);
    WritePcapngPacketBlock(c.out, 0x0000000500000007ull, reinterpret_cast<const uint8_t*>(packet.data()), 41,
                           12, 345);
    const std::string comment = "Lumbrix Index:       12  Time:     345";
    ASSERT_EQ(comment.size(), 38u);
    // 28 bytes of fixed fields, 41 of packet plus 3 of padding, 4 of option header, 38 of comment
    // plus 2 of padding and the closing length of 4 add up to 120.
    const std::string expected = Le32(6) + Le32(120) + Le32(0) + Le32(5) + Le32(7) + Le32(41) + Le32(41) +
                                 packet + std::string(3, '\0') + Le16(1) + Le16(38) + comment +
                                 std::string(2, '\0') + Le32(120);
    EXPECT_EQ(c.Bytes(), expected);
}

TEST(PcapngWriter, WideNumbersLengthenTheCommentInsteadOfCuttingIt) {
    MemoryCapture c;
    const std::string packet = Ipv4(17, 20, 20);
    WritePcapngPacketBlock(c.out, 0, reinterpret_cast<const uint8_t*>(packet.data()), 20, 4000000000u,
                           4000000000u);
    const std::string bytes = c.Bytes();
    // Ten digits exceed the index field of 9 by one and the time field of 8 by two, so the comment
    // grows from 38 to 41 bytes.
    const std::string comment = "Lumbrix Index:4000000000  Time:4000000000";
    ASSERT_EQ(comment.size(), 41u);
    EXPECT_NE(bytes.find(Le16(1) + Le16(41) + comment + std::string(3, '\0')), std::string::npos);
    EXPECT_EQ(bytes.size(), 28 + 20 + 4 + 44 + 4u);
    EXPECT_EQ(bytes.substr(4, 4), Le32(static_cast<uint32_t>(bytes.size())));
}

TEST(PcapngWriter, OriginalLengthRule) {
    struct Case {
        const char* what;
        std::string packet;
        uint32_t original;
    };
    std::string v6(80, '\0');
    v6[0] = 0x60;
    v6[4] = 0;
    v6[5] = 100; // payload 100
    v6[6] = 6;
    v6[40 + 12] = 0x50;
    std::string v6Udp = v6;
    v6Udp[6] = 17;
    std::string v6Short = v6.substr(0, 59);
    std::string tcpLongHeader = Ipv4(6, 30, 40);
    tcpLongHeader[32] = static_cast<char>(0xF0); // a 60-byte TCP header beyond the captured bytes
    // Only TCP packets with their headers inside the captured bytes take the length from the IP
    // header; the rest keep the captured size. For IPv6 that is 40 plus the payload length, so
    // 40+100 gives 140.
    const Case cases[] = {
        {"UDP over IPv4 keeps its captured length", Ipv4(17, 200, 40), 40},
        {"TCP over IPv4 takes the total length", Ipv4(6, 200, 40), 200},
        {"TCP over IPv4 longer than its total length", Ipv4(6, 36, 48), 36},
        {"TCP header beyond the captured bytes", tcpLongHeader, 40},
        {"IPv4 shorter than its header", Ipv4(6, 200, 19), 19},
        {"TCP over IPv6", v6, 140},
        {"UDP over IPv6", v6Udp, 80},
        {"IPv6 shorter than 60 bytes", v6Short, 59},
    };
    for (const Case& k : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(k.packet.data());
        EXPECT_EQ(GetOriginalLength(p, static_cast<uint32_t>(k.packet.size())), k.original) << k.what;
    }
    // The block cuts the captured bytes to a smaller original length.
    MemoryCapture c;
    const std::string packet = Ipv4(6, 36, 48);
    WritePcapngPacketBlock(c.out, 0, reinterpret_cast<const uint8_t*>(packet.data()), 48, 0, 0);
    const std::string bytes = c.Bytes();
    // Offset 20 holds the captured and original lengths. Both read 36, so the 12 bytes after the
    // IP packet are left out, and 36 needs no padding: 28+36+4+40+4 is 112.
    EXPECT_EQ(bytes.substr(20, 8), Le32(36) + Le32(36));
    EXPECT_EQ(bytes.substr(28, 36), packet.substr(0, 36));
    EXPECT_EQ(bytes.size(), 76 + 36u);
}

namespace {
// 2026-12-16 08:00:00.250 as a FILETIME of the wall clock.
FileTime WallClock(int hour, int ms) {
    SystemTime st;
    st.year = 2026;
    st.month = 12;
    st.day = 16;
    st.hour = static_cast<uint16_t>(hour);
    st.milliseconds = static_cast<uint16_t>(ms);
    FileTime ft = 0;
    SystemTimeToFileTime(st, &ft);
    return ft;
}
constexpr int64_t kUtcMidnight = 1797379200; // 2026-12-16 00:00:00 UTC

// TZ is shared by the whole process and stays set after a test, so each PacketClock test sets its
// zone before it computes a time.
void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}
} // namespace

TEST(PacketClock, RecordTimesBecomeUtcInBothFormats) {
    // The wall clock of a zone 5 hours behind UTC: 08:00 local is 13:00 UTC,
    // with no fixed shift of its own in either format.
    SetZone("EST5");
    PacketTimeBase base;
    PacketTime t;
    ComputePacketTime(100, WallClock(8, 250), 3, kFlagPcapng, base, t);
    EXPECT_EQ(t.pcapSeconds, kUtcMidnight + 13 * 3600);
    EXPECT_EQ(t.pcapMicroseconds, 250000u);
    EXPECT_EQ(t.pcapngMicroseconds, (uint64_t(kUtcMidnight + 13 * 3600) * 1000 + 250) * 1000);
    EXPECT_EQ(t.commentRecordNumber, 3u);
    EXPECT_EQ(t.commentFrameNumber, 100u);

    SetZone("UTC0");
    PacketTimeBase utcBase;
    ComputePacketTime(100, WallClock(8, 250), 3, kFlagPcapng, utcBase, t);
    EXPECT_EQ(t.pcapngMicroseconds / 1000000, uint64_t(kUtcMidnight + 8 * 3600));
    EXPECT_EQ(t.pcapSeconds, kUtcMidnight + 8 * 3600);
}

TEST(PacketClock, FramesAdvanceTheBaseTime) {
    SetZone("UTC0");
    PacketTimeBase base;
    PacketTime a, b;
    ComputePacketTime(5000, WallClock(8, 0), 0, 0, base, a);
    // The record's own time is ignored once the base is fixed.
    ComputePacketTime(6000, WallClock(20, 0), 1, 0, base, b);
    // 1000 frames of 4.615 ms are 4,615,000 microseconds. Whole times are compared because the
    // difference spans both the seconds and the sub-second field.
    EXPECT_EQ(uint64_t(b.pcapSeconds) * 1000000 + b.pcapMicroseconds -
                  (uint64_t(a.pcapSeconds) * 1000000 + a.pcapMicroseconds),
              4615000u);
    EXPECT_EQ(b.pcapngMicroseconds - a.pcapngMicroseconds, 4615000u);
}

TEST(PacketClock, AZeroFrameNumberDoesNotFixTheBase) {
    SetZone("UTC0");
    PacketTimeBase base;
    PacketTime t;
    ComputePacketTime(0, WallClock(1, 0), 0, 0, base, t);
    EXPECT_EQ(base.frameNumber, 0u);
    // This record, not the one before, fixes the base, so the time is 02:00 and not 01:00.
    ComputePacketTime(10, WallClock(2, 0), 1, 0, base, t);
    EXPECT_EQ(base.frameNumber, 10u);
    EXPECT_EQ(t.pcapSeconds, kUtcMidnight + 2 * 3600);
}

TEST(PacketClock, FrameTimeFlagPutsTheFrameNumberInTheSubSecondPart) {
    SetZone("UTC0");
    PacketTimeBase base;
    PacketTime t;
    // The 500 ms of the record's own time do not show: the frame number takes the sub-second
    // place.
    ComputePacketTime(2500000, WallClock(3, 500), 0, kFlagFrameTime, base, t);
    EXPECT_EQ(t.pcapMicroseconds, 2500000u); // beyond 999,999, as the frame number is
    EXPECT_EQ(t.pcapSeconds, kUtcMidnight + 3 * 3600);
    // Here the frame number is added as microseconds, so 2,500,000 moves the time 2.5 seconds past
    // 03:00.
    EXPECT_EQ(t.pcapngMicroseconds, uint64_t(kUtcMidnight + 3 * 3600) * 1000000 + 2500000);
}

// A damaged record time anywhere up to the largest a log can store gives
// the last second a capture can carry, never an overflow.
TEST(PacketClock, TimesBeyondTheCapturesRangeAreHeldAtItsEnd) {
    SetZone("UTC0");
    // All three, even the smallest, 2^62 units of 100 ns, lie past the last second that 32 bits
    // hold.
    for (FileTime recordTime : {~FileTime{0}, FileTime{0xFFFFFFFFFFFFull} * 65536, FileTime{1} << 62}) {
        PacketTimeBase base;
        PacketTime t;
        ComputePacketTime(7, recordTime, 0, 0, base, t);
        EXPECT_EQ(t.pcapSeconds, 0xFFFFFFFFu) << recordTime;
        EXPECT_EQ(t.pcapngMicroseconds / 1000000, 0xFFFFFFFFull) << recordTime;
    }
}

TEST(PacketClock, TimesBefore1970StartAtTheEpoch) {
    SetZone("UTC0");
    PacketTimeBase base;
    PacketTime t;
    // A FILETIME of 0 is the year 1601, which would be negative in Unix time; it must give 0 and
    // not wrap round.
    ComputePacketTime(1, 0, 0, 0, base, t); // a log without record times
    EXPECT_EQ(t.pcapSeconds, 0u);
    EXPECT_EQ(t.pcapngMicroseconds, 0u);
}
