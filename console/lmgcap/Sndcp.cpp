/*
 * Rebuilds packets from SNDCP segments, keeping one context for each NSAPI and direction.
 * SelectContext finds the context, Reassemble stores the segment, and Join gathers a finished
 * packet into an output slot. The count returned says how many slots are filled, and later calls
 * reuse them, so the caller must consume them first. Separately, a ring of keys records packets
 * already written.
 */
#include "Sndcp.h"

#include <cstring>

namespace lmgcap {

namespace {
constexpr uint8_t kFirstBit = 0x40;
constexpr uint8_t kUnitDataBit = 0x20;
constexpr uint8_t kMoreBit = 0x10;

// The IPv4 ID field and header checksum of a packet, as one key.
uint32_t RingKey(const uint8_t* p) {
    return static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 |
           static_cast<uint32_t>(p[10]) << 16 | static_cast<uint32_t>(p[11]) << 24;
}
} // namespace

SndcpReassembler::SndcpReassembler() = default;

SndcpReassembler::Context& SndcpReassembler::ContextOf(int nsapi, int direction) {
    // The lowest NSAPI has indexes 0 (uplink) and 1 (downlink), the next one 2 and 3.
    // SelectContext checks the range beforehand.
    return contexts_[(nsapi - kFirstNsapi) * 2 + (direction == kUplink ? 0 : 1)];
}

int SndcpReassembler::SelectContext(const uint8_t* pdu, uint32_t length, int direction) {
    if (!pdu || length == 0)
        return 0;
    const int nsapi = pdu[0] & 0x0F;
    if (nsapi < kFirstNsapi || nsapi > kLastNsapi)
        return 0;
    return Reassemble(ContextOf(nsapi, direction), pdu, length);
}

// Segment bytes stay in place; a length of 0 is what marks a segment as absent.
void SndcpReassembler::Empty(Context& context) {
    std::memset(context.segmentLength, 0, sizeof context.segmentLength);
    context.segmentNumber = 0;
    context.fresh = true;
}

// Segments are joined by number, whatever order they arrived in. The context is emptied even when
// the packet is too large, so an oversized one cannot block the next.
bool SndcpReassembler::Join(Context& context, int slot) {
    uint32_t total = 0;
    bool fits = true;
    for (int i = 0; i < kSegments; ++i) {
        const uint32_t n = context.segmentLength[i];
        if (n == 0)
            continue;
        if (total + n > kOutputSize) {
            fits = false;
            break;
        }
        std::memcpy(output_[slot] + total, context.segment[i], n);
        total += n;
    }
    Empty(context);
    outputLength_[slot] = fits ? total : 0;
    return fits && total > 0;
}

int SndcpReassembler::Reassemble(Context& context, const uint8_t* pdu, uint32_t length) {
    const uint8_t first = pdu[0];
    const bool f = (first & kFirstBit) != 0;
    const bool unitData = (first & kUnitDataBit) != 0;
    const bool more = (first & kMoreBit) != 0;
    // The header, and the N-PDU number of an SN-UNITDATA PDU, before anything
    // is taken from the PDU.
    uint32_t header = unitData ? (f ? 4 : 3) : (f ? 3 : 1);
    if (length < header)
        return 0;
    uint32_t npdu = 0;
    if (unitData)
        npdu = f ? (static_cast<uint32_t>(pdu[2] & 0x0F) << 8 | pdu[3])
                 : (static_cast<uint32_t>(pdu[1] & 0x0F) << 8 | pdu[2]);

    int completed = 0;
    if (context.fresh) {
        context.unitData = unitData;
        context.fresh = false;
    } else {
        // A change of PDU type ends the pending packet. Join leaves the context fresh, which skips
        // the next test, so at most one packet is flushed here and one more completes below: two
        // slots suffice.
        if (unitData != context.unitData) {
            if (Join(context, completed))
                ++completed;
        }
        if (!context.fresh && context.unitData && context.npduNumber != npdu) {
            if (Join(context, completed))
                ++completed;
        }
        if (context.fresh) {
            context.unitData = unitData;
            context.fresh = false;
        }
    }

    int segment;
    if (unitData) {
        segment = f ? pdu[2] >> 4 : pdu[1] >> 4;
        context.npduNumber = npdu;
    } else if (f) {
        context.npduNumber = pdu[2];
        segment = 0;
    } else {
        // This header carries no segment number, so the position is counted from the previous
        // segment.
        segment = context.segmentNumber + 1;
    }
    const uint32_t data = length - header;
    if (segment >= kSegments || data > kSegmentSize) {
        // Does not fit: dropped; a context it would have begun stays empty.
        bool holds = false;
        for (uint16_t n : context.segmentLength)
            holds = holds || n != 0;
        if (!holds)
            context.fresh = true;
        return completed;
    }
    context.segmentNumber = segment;
    std::memcpy(context.segment[segment], pdu + header, data);
    // A repeated segment number replaces the earlier data.
    context.segmentLength[segment] = static_cast<uint16_t>(data);
    if (more)
        return completed;
    if (Join(context, completed))
        ++completed;
    return completed;
}

void SndcpReassembler::Remember(const uint8_t* packet, uint32_t length) {
    if (!packet || length < 12)
        return;
    ring_[ringNext_] = RingKey(packet);
    // Once the ring is full, the oldest key is overwritten.
    ringNext_ = ringNext_ == kRingSize - 1 ? 0 : ringNext_ + 1;
    if (ringCount_ < kRingSize)
        ++ringCount_;
}

bool SndcpReassembler::Seen(const uint8_t* packet, uint32_t length) const {
    if (!packet || length < 12)
        return false;
    const uint32_t key = RingKey(packet);
    for (int i = 0; i < ringCount_; ++i)
        if (ring_[i] == key)
            return true;
    return false;
}

} // namespace lmgcap
