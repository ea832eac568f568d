/*
 * Makes the byte strings the tests feed to the program (IPv4 packets, SN-PDUs, descriptor lists)
 * and turns the captures it writes back into packets. ParseCapture picks a parser by the leading
 * magic number. Each parser sets ok only after its loop has ended, so an early return keeps the
 * packets read so far with ok false.
 */
#include "CaptureParsing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ByteStream.h"
#include "TempDir.h"

extern char** environ;

namespace lmgcap_test {

namespace {
Capture ParsePcap(ByteReader& in) {
    Capture c;
    // The link type is the last field of the 24-byte pcap file header, at offset 20.
    in.Seek(20);
    c.linkType = in.U32();
    while (in.Ok() && !in.AtEnd()) {
        CapturedPacket p;
        p.seconds = in.U32();
        p.microseconds = in.U32();
        const uint32_t captured = in.U32();
        p.originalLength = in.U32();
        p.bytes = std::string(in.View(captured));
        // One operand is widened first, because the product of two 32-bit values would overflow.
        p.timeMicroseconds = uint64_t{p.seconds} * 1000000 + p.microseconds;
        // A record cut short is not added to the packets.
        if (in.Failed())
            return c;
        c.packets.push_back(std::move(p));
    }
    c.ok = in.Ok();
    return c;
}

Capture ParsePcapng(ByteReader& in) {
    Capture c;
    c.pcapng = true;
    while (in.Ok() && !in.AtEnd()) {
        const size_t start = in.Position();
        const uint32_t type = in.U32();
        const uint32_t total = in.U32();
        // The total counts the type, both length fields and the body, so it is at least 12; a
        // smaller value would make total - 12 wrap round.
        if (in.Failed() || total < 12 || total % 4 != 0)
            return c;
        ByteReader body(in.View(total - 12));
        const uint32_t trailer = in.U32();
        if (in.Failed() || trailer != total)
            return c;
        // Type 1 describes the interface and type 6 holds a packet; other blocks, such as the
        // section header, are passed over.
        if (type == 1) {
            c.linkType = body.U16();
        } else if (type == 6) {
            CapturedPacket p;
            body.U32(); // interface
            const uint64_t high = body.U32();
            p.timeMicroseconds = high << 32 | body.U32();
            const uint32_t captured = body.U32();
            p.originalLength = body.U32();
            p.bytes = std::string(body.View(captured));
            // Data is padded to a multiple of four: 41 bytes are followed by 3, and 40 by none.
            body.Skip((4 - captured % 4) % 4);
            while (body.Ok() && body.Remaining() >= 4) {
                const uint16_t code = body.U16();
                const uint16_t length = body.U16();
                std::string value(body.View(length));
                body.Skip((4 - length % 4) % 4);
                if (code == 1)
                    p.comment = value;
                if (code == 0)
                    break;
            }
            if (body.Failed())
                return c;
            c.packets.push_back(std::move(p));
        }
        (void)start;
    }
    c.ok = in.Ok();
    return c;
}
} // namespace

std::string Ipv4Packet(uint16_t id, uint16_t checksum, const std::string& payload, uint8_t protocol) {
    std::string p(20, '\0');
    p[0] = 0x45;
    // A payload of 21 bytes gives a total of 41, stored high byte first. The checksum is written
    // as given, not computed.
    const auto total = static_cast<uint16_t>(20 + payload.size());
    p[2] = static_cast<char>(total >> 8);
    p[3] = static_cast<char>(total);
    p[4] = static_cast<char>(id >> 8);
    p[5] = static_cast<char>(id);
    p[9] = static_cast<char>(protocol);
    p[10] = static_cast<char>(checksum >> 8);
    p[11] = static_cast<char>(checksum);
    return p + payload;
}

std::string SnUnitDataPdu(int nsapi, bool first, bool more, int segment, int npdu, const std::string& data) {
    std::string s;
    // With NSAPI 5, first and more set, this octet is 0x75.
    s += static_cast<char>((first ? 0x40 : 0) | 0x20 | (more ? 0x10 : 0) | nsapi);
    if (first)
        s += '\0'; // DCOMP/PCOMP
    // Segment 2 of N-PDU 0x123 gives the octets 0x21 0x23.
    s += static_cast<char>(segment << 4 | (npdu >> 8 & 0x0F));
    s += static_cast<char>(npdu);
    return s + data;
}

std::string GpdListBuffer(const std::vector<std::pair<uint8_t, std::string>>& entries, uint16_t gpdLength) {
    std::string s(8, '\0');
    s += static_cast<char>(gpdLength);
    s += static_cast<char>(gpdLength >> 8);
    s += '\0';
    s += '\0';
    s += std::string(gpdLength, 'g');
    for (const auto& [type, data] : entries) {
        // Lengths are stored low byte first here, unlike those in the packet headers.
        s += static_cast<char>(data.size());
        s += static_cast<char>(data.size() >> 8);
        s += static_cast<char>(type);
        s += '\0';
        s += data;
    }
    return s;
}

// Pending output has to be flushed before the stream changes from writing to reading.
std::string ReadStream(FILE* f) {
    fflush(f);
    rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fseek(f, 0, SEEK_END);
    return s;
}

Capture ParseCapture(const std::string& bytes) {
    ByteReader in(bytes);
    const uint32_t magic = in.U32();
    in.Seek(0);
    if (magic == 0xA1B2C3D4u)
        return ParsePcap(in);
    if (magic == 0x0A0D0D0Au)
        return ParsePcapng(in);
    return {};
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& folder) {
    return RunCommand(LMGCAP_EXECUTABLE, args, folder);
}

std::string FindOnPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // After the last entry start is one past the size, which ends the loop: "/bin" gives end 4 and
    // start 5.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace lmgcap_test
