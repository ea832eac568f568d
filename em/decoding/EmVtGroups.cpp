// The video-telephony groups: five single values taken from the report's
// first four bytes, the four logical channels, the call statistic with its
// eight frame-size rings, and the xSRP frames counted per sequence number.
#include <algorithm>

#include "EMInfoDecoder.h"
#include "EmReport.h"

namespace {
// Ring samples are frame sizes up to this.
constexpr uint32_t kVtSampleLimit = 64000;
} // namespace

// ------------------------------------------------------------------ single values

bool EMInfoDecoder::DecodeVtSingleValue(const uint8_t* data, int32_t length, int32_t& value, int32_t low,
                                        int32_t high) {
    // A null pointer or fewer than four bytes gives false, with value and the report counter both
    // untouched.
    if (!data || length < 4)
        return false;
    // The bytes are joined lowest first, so FF FF FF FF becomes 4294967295 here and -1 as int32_t.
    // Each byte is widened to uint32_t before its shift, because a data[3] of 128 or more shifted
    // by 24 as a plain int would run into the sign bit.
    const uint32_t raw = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    const auto v = static_cast<int32_t>(raw);
    // Counted before the range check: a report whose number is refused still counts as decoded and
    // still gives true.
    ++decodedReports_;
    // A number out of range leaves the previous value standing instead of clearing it: with the
    // limits -1 and 5, a 6 changes nothing.
    if (v >= low && v <= high)
        value = v;
    return true;
}

// The result is dropped on purpose of the range rule: a short report, or a number outside -1 to 5,
// leaves the last call state in place.
void EMInfoDecoder::DecodeVtCallState(const uint8_t* data, int32_t length) {
    DecodeVtSingleValue(data, length, groups_.vt.callState, -1, 5);
}

void EMInfoDecoder::DecodeVtMasterSlaveStatus(const uint8_t* data, int32_t length) {
    DecodeVtSingleValue(data, length, groups_.vt.masterSlaveStatus, -1, 1);
}

void EMInfoDecoder::DecodeVtRetransmissionProtocol(const uint8_t* data, int32_t length) {
    DecodeVtSingleValue(data, length, groups_.vt.retransmissionProtocol, -1, 2);
}

// The limits span all of int32_t, so the range check passes for every number and any four bytes
// replace the old value.
void EMInfoDecoder::DecodeVtAdmMemMaxUsed(const uint8_t* data, int32_t length) {
    DecodeVtSingleValue(data, length, groups_.vt.admMemMaxUsed, INT32_MIN, INT32_MAX);
}

void EMInfoDecoder::DecodeVtRoundTripDelay(const uint8_t* data, int32_t length) {
    DecodeVtSingleValue(data, length, groups_.vt.roundTripDelay, INT32_MIN, INT32_MAX);
}

// ------------------------------------------------------------------ channels

void EMInfoDecoder::StoreVtCodecType(int32_t* member, int64_t value) {
    // Only the low 32 bits count: 4294967295 is -1.
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(value));
    // A refused value keeps the member as it was: 20 is dropped, while -1 to 19 are stored.
    if (member && v >= -1 && v <= 19)
        *member = v;
}

// Cuts to the low 32 bits as StoreVtCodecType does, but with the narrower range -1 to 2:
// 4294967294 becomes -2 and is dropped.
void EMInfoDecoder::StoreVtSmallEnum(int32_t* member, int64_t value) {
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (member && v >= -1 && v <= 2)
        *member = v;
}

// Serves all four channels: the video flag picks the structure name and whether a resolution is
// read. When OpenReport fails, the channel keeps its earlier contents whole.
void EMInfoDecoder::DecodeVtChannel(const uint8_t* data, int32_t length, VtEmChannelInfo& channel, bool video) {
    Report r;
    if (!OpenReport(video ? "vt_em_video_channel_info_struct" : "vt_em_audio_channel_info_struct", data, length, r))
        return;
    // The fields are stored one at a time, so a codec or enum value that is refused stays at its
    // older content beside the new lcn and max_sdu_size.
    channel.lcn = r.U16("lcn");
    channel.is_chan_duplex = r.U8("is_chan_duplex");
    StoreVtCodecType(&channel.codec_type, r.Read("codec_type", kU32));
    if (video)
        StoreVtSmallEnum(&channel.resolution_choice, r.Read("resolution_choice", kU32));
    StoreVtSmallEnum(&channel.forward_al, r.Read("forward_al", kU32));
    channel.max_sdu_size = r.U32("max_sdu_size");
}

void EMInfoDecoder::DecodeVtIncomingAudio(const uint8_t* data, int32_t length) {
    DecodeVtChannel(data, length, groups_.vt.incomingAudio, false);
}

void EMInfoDecoder::DecodeVtOutgoingAudio(const uint8_t* data, int32_t length) {
    DecodeVtChannel(data, length, groups_.vt.outgoingAudio, false);
}

void EMInfoDecoder::DecodeVtIncomingVideo(const uint8_t* data, int32_t length) {
    DecodeVtChannel(data, length, groups_.vt.incomingVideo, true);
}

void EMInfoDecoder::DecodeVtOutgoingVideo(const uint8_t* data, int32_t length) {
    DecodeVtChannel(data, length, groups_.vt.outgoingVideo, true);
}

// ------------------------------------------------------------------ statistic and rings

void EMInfoDecoder::DecodeVtStatistic(const uint8_t* data, int32_t length) {
    // When the report does not open, neither the counters nor the rings move, so a bad report
    // leaves no gap or zero sample in them.
    Report r;
    if (!OpenReport("vt_em_statistic_info_struct", data, length, r))
        return;
    using S = VtEmStatisticInfo;
    // The fields in report order; the size fields feed their ring.
    static constexpr struct {
        // The name is the key under which the value is read from the report, so it must match the
        // target's field name exactly.
        const char* name;
        uint32_t S::*member;
        // The index of the ring fed, or -1 for none. Rings 0 to 7 each stand in one row, so every
        // opened report adds one sample to each of the eight.
        int32_t ring;
    } kFields[] = {
        {"vt_csr_DL_Q_frame_num", &S::vt_csr_DL_Q_frame_num, -1},
        {"vt_csr_UL_Q_frame_num", &S::vt_csr_UL_Q_frame_num, -1},
        {"vt_MED_DL_Q_frame_num", &S::vt_MED_DL_Q_frame_num, -1},
        {"vt_MED_DL_Q_state", &S::vt_MED_DL_Q_state, -1},
        {"vt_DL_video_frame_num", &S::vt_DL_video_frame_num, -1},
        {"vt_DL_video_frame_size", &S::vt_DL_video_frame_size, 0},
        {"vt_DL_video_I_frame_num", &S::vt_DL_video_I_frame_num, -1},
        {"vt_DL_video_P_frame_num", &S::vt_DL_video_P_frame_num, -1},
        {"vt_DL_audio_frame_num", &S::vt_DL_audio_frame_num, -1},
        {"vt_DL_audio_frame_size", &S::vt_DL_audio_frame_size, 3},
        {"vt_UL_video_frame_num", &S::vt_UL_video_frame_num, -1},
        {"vt_UL_video_frame_size", &S::vt_UL_video_frame_size, 1},
        {"vt_UL_video_drop_frame_num", &S::vt_UL_video_drop_frame_num, -1},
        {"vt_UL_video_drop_frame_size", &S::vt_UL_video_drop_frame_size, 2},
        {"vt_UL_audio_frame_num", &S::vt_UL_audio_frame_num, -1},
        {"vt_UL_audio_frame_size", &S::vt_UL_audio_frame_size, 4},
        {"vt_UL_audio_drop_frame_num", &S::vt_UL_audio_drop_frame_num, -1},
        {"vt_UL_audio_drop_frame_size", &S::vt_UL_audio_drop_frame_size, 5},
        {"vt_UL_csr_size", &S::vt_UL_csr_size, 7},
        {"vt_UL_csr_num", &S::vt_UL_csr_num, -1},
        {"vt_DL_csr_size", &S::vt_DL_csr_size, 6},
        {"vt_DL_csr_num", &S::vt_DL_csr_num, -1},
    };
    S& g = groups_.vt.statistic;
    for (const auto& f : kFields) {
        // The statistic keeps the full number and only the ring sample is clamped: 70000 is stored
        // as 70000 in the member and as 64000 in the ring.
        const uint32_t value = r.U32(f.name);
        g.*(f.member) = value;
        if (f.ring < 0)
            continue;
        // Clamped as the unsigned size it is: a huge size is the limit, not
        // a negative sample.
        vtRings_.samples[static_cast<size_t>(f.ring)][static_cast<size_t>(
            vtRings_.state[static_cast<size_t>(f.ring)].write)] =
            static_cast<int32_t>(std::min(value, kVtSampleLimit));
        // Has to follow the store, because it moves write on to the next slot.
        AdvanceVtRing(f.ring);
    }
    // The member array's own size sets how many elements are read, so resizing the table in the
    // structure changes this loop too.
    for (size_t i = 0; i < g.vt_downlink_mc_tbl.size(); ++i)
        g.vt_downlink_mc_tbl[i] = r.U32(Report::Path("vt_downlink_mc_tbl", i));
    for (size_t i = 0; i < g.vt_uplink_mc_tbl.size(); ++i)
        g.vt_uplink_mc_tbl[i] = r.U32(Report::Path("vt_uplink_mc_tbl", i));
    g.vt_ra_add_failures = r.U32("vt_ra_add_failures");
    g.vt_incoming_audio_crc_errors = r.U32("vt_incoming_audio_crc_errors");
    g.vt_incoming_video_crc_errors = r.U32("vt_incoming_video_crc_errors");
    g.vt_incoming_control_crc_errors = r.U32("vt_incoming_control_crc_errors");
    g.vt_incoming_control_total_packets = r.U32("vt_incoming_control_total_packets");
}

// Moves the control words only; the caller has already put the sample at write. A ring number out
// of range changes nothing.
void EMInfoDecoder::AdvanceVtRing(int32_t ring) {
    ALockGuard guard(lock_);
    if (ring < 0 || ring >= VtRings::kRings)
        return;
    VtRings::State& s = vtRings_.state[static_cast<size_t>(ring)];
    // This is the total since the last reset, not the number of samples held, so it runs on past
    // kSlots.
    ++s.count;
    // The oldest sample goes only when this one was written over it: after
    // exactly kSlots samples the first is still the oldest.
    if (s.count > VtRings::kSlots)
        s.oldest = NextVtSlot(s.oldest);
    s.write = NextVtSlot(s.write);
}

// For a ring number out of range both outputs keep what the caller put in them, so they need a
// value beforehand.
void EMInfoDecoder::GetVtRing(int32_t ring, int32_t& oldest, int32_t& count) const {
    ALockGuard guard(lock_);
    if (ring < 0 || ring >= VtRings::kRings)
        return;
    oldest = vtRings_.state[static_cast<size_t>(ring)].oldest;
    count = vtRings_.state[static_cast<size_t>(ring)].count;
}

// The copy is made while the lock is held, so samples and control words belong together and the
// caller can walk them without locking.
VtRings EMInfoDecoder::CopyVtRings() const {
    ALockGuard guard(lock_);
    return vtRings_;
}

// Clears the values and zeroes the samples but leaves write, oldest and count alone, so the rings
// go on from the same position. The xSRP tables are part of groups_.vt and start over as well.
void EMInfoDecoder::ResetVtValues() {
    groups_.vt = VtEmGroups{};
    for (auto& ring : vtRings_.samples)
        ring.fill(0);
}

// The counterpart of ResetVtValues: the control words return to their initial state while the old
// samples stay in the arrays, to be overwritten as new ones come.
void EMInfoDecoder::ResetVtRings() {
    ALockGuard guard(lock_);
    vtRings_.state = {};
}

// ------------------------------------------------------------------ xSRP

void EMInfoDecoder::DecodeVtXsrp(const uint8_t* data, int32_t length, const char* structName, VtEmXsrpInfo& xsrp,
                                 size_t firstTable) {
    Report r;
    if (!OpenReport(structName, data, length, r))
        return;
    // Stored before the type is looked at, so sq follows the report even when the type is refused
    // below.
    xsrp.sq = r.U8("sq");
    const uint32_t type = r.U32("type");
    // The unsigned form of -1. It is stored as the type, but no table belongs to it, so the frame
    // is not counted.
    if (type == 4294967295u) {
        xsrp.type = -1;
        return;
    }
    // Any other type keeps the previous one and counts nothing; this also bounds the table index
    // below.
    if (type > 1)
        return;
    xsrp.type = static_cast<int32_t>(type);
    // firstTable is 0 for incoming and 2 for outgoing, so outgoing type 1 uses table 3 and the
    // directions never share a table.
    VtXsrpTable& table = groups_.vt.xsrpTables[firstTable + type];
    const int32_t s = xsrp.sq;
    // mark is the highest sequence number of the round. A lower number is counted without moving
    // it, except a 0 that comes while mark is 255: that clears the counters, sets mark to 14 and
    // is then counted as the first frame of the new round. Numbers 1 to 14 leave mark alone and 15
    // raises it again.
    if (s > table.mark) {
        table.mark = s;
    } else if (s == 0 && table.mark == 255) {
        // The sequence numbers wrapped: a new round of counts.
        table.mark = 14;
        table.counters.fill(0);
    }
    int32_t& counter = table.counters[static_cast<size_t>(s)];
    // The count for a sequence number stops at 10.
    if (counter < 10)
        ++counter;
}

void EMInfoDecoder::DecodeVtIncomingXsrp(const uint8_t* data, int32_t length) {
    DecodeVtXsrp(data, length, "vt_em_incoming_xSRP", groups_.vt.incomingXsrp, 0);
}

void EMInfoDecoder::DecodeVtOutgoingXsrp(const uint8_t* data, int32_t length) {
    DecodeVtXsrp(data, length, "vt_em_outgoing_xSRP", groups_.vt.outgoingXsrp, 2);
}
