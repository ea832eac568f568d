#pragma once
// Test support: reads back the captures the program writes, and runs the
// program as a child process.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"

namespace lmgcap_test {

struct CapturedPacket {
    uint64_t timeMicroseconds = 0; // pcap: seconds x 10^6 + microseconds field
    uint32_t seconds = 0;          // pcap only
    uint32_t microseconds = 0;     // pcap only (may exceed 999,999)
    uint32_t originalLength = 0;
    std::string bytes;
    std::string comment; // pcapng only
};

struct Capture {
    bool ok = false;
    bool pcapng = false;
    uint32_t linkType = 0;
    std::vector<CapturedPacket> packets;
};

// An IPv4 packet: a 20-byte header with that ID field, header checksum and
// protocol (total length from the payload), then the payload.
std::string Ipv4Packet(uint16_t id, uint16_t checksum, const std::string& payload, uint8_t protocol = 17);

// An SN-UNITDATA PDU (first octet: F 0x40, T 0x20, M 0x10, NSAPI; DCOMP
// and PCOMP octet when F is set; segment number and N-PDU number), then data.
std::string SnUnitDataPdu(int nsapi, bool first, bool more, int segment, int npdu, const std::string& data);

// A downlink descriptor list: 8 bytes, the GPD length, 0, a byte, the GPD
// bytes, then entries (signed 16-bit length, type, a byte, data).
std::string GpdListBuffer(const std::vector<std::pair<uint8_t, std::string>>& entries,
                          uint16_t gpdLength = 4);

// Everything a stdio stream holds, read from its start (the position is left
// at the end).
std::string ReadStream(FILE* f);

// Parses a whole pcap or pcapng file (as this program writes them); ok is
// false at the first inconsistency.
Capture ParseCapture(const std::string& bytes);

// Runs the program with arguments, standard input from /dev/null, in folder
// (RunCommand runs any program the same way).
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& folder);

// The full path of a program on the system path, "" when absent.
std::string FindOnPath(const std::string& name);

} // namespace lmgcap_test
