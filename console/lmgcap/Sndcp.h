#pragma once
// Reassembly of SNDCP N-PDUs from their segments (SN-PDUs), one context per
// NSAPI (5 to 9) and direction, and the ring of the last IPv4 packets that
// came out of it (their ID field and header checksum), by which a later copy
// of the same packet in another layer is recognised.
//
// Sizes are bounded: six segments of at most 1504 data bytes per context, a
// joined packet of at most 2000 bytes. A segment that does not fit (a segment
// number of 6 or more, more data than a segment holds, a PDU shorter than its
// header) is dropped; a joined packet longer than 2000 bytes is dropped and
// its context emptied.
#include <cstdint>

namespace lmgcap {

class SndcpReassembler {
public:
    static constexpr int kFirstNsapi = 5;
    static constexpr int kLastNsapi = 9;
    static constexpr int kSegments = 6;
    static constexpr uint32_t kSegmentSize = 1504;
    static constexpr uint32_t kOutputSize = 2000;
    static constexpr int kRingSize = 20;
    static constexpr int kUplink = 1;
    static constexpr int kDownlink = 2;

    struct Context {
        uint32_t npduNumber = 0;
        int segmentNumber = 0;
        bool unitData = false; // the T bit of the PDU in progress
        bool fresh = true;     // holds nothing
        uint16_t segmentLength[kSegments] = {};
        uint8_t segment[kSegments][kSegmentSize];
    };

    SndcpReassembler();

    // Takes one SN-PDU of a direction (kUplink or kDownlink): the number of
    // packets it completed (0, 1 or 2), available as Output(0..n-1).
    int SelectContext(const uint8_t* pdu, uint32_t length, int direction);
    // Runs one SN-PDU through a context.
    int Reassemble(Context& context, const uint8_t* pdu, uint32_t length);

    const uint8_t* Output(int i) const { return output_[i]; }
    uint32_t OutputLength(int i) const { return outputLength_[i]; }
    Context& ContextOf(int nsapi, int direction);

    // The ring of written packets: Remember puts a packet's IPv4 ID field and
    // header checksum in (the next index wrapping from 19 to 0); Seen tells
    // whether a packet's equal one of the entries remembered.
    void Remember(const uint8_t* packet, uint32_t length);
    bool Seen(const uint8_t* packet, uint32_t length) const;

private:
    // Joins the context's segments into output buffer slot; true when a
    // packet came out (the context is emptied either way).
    bool Join(Context& context, int slot);
    static void Empty(Context& context);

    Context contexts_[(kLastNsapi - kFirstNsapi + 1) * 2];
    uint8_t output_[2][kOutputSize];
    uint32_t outputLength_[2] = {};
    uint32_t ring_[kRingSize] = {};
    int ringNext_ = 0;
    int ringCount_ = 0;
};

} // namespace lmgcap
