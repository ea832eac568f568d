// The primitive parsers of TraceDecoder: plain primitives (the header
// structure, then the local parameter and the peer buffer), compressed
// primitives (either part may be run-length coded) and container frames (a
// plain prefix of the local parameter followed by coded chunks, then a coded
// peer buffer).
#include <cstdio>
#include <cstring>

#include "PrimitiveRle.h"
#include "PsHeaderReader.h"
#include "TargetCapability.h"
#include "TraceDecoder.h"

namespace {

constexpr const char* kPrimitiveStruct = "tst_log_prim_header_struct";
constexpr const char* kCompressedStruct = "tst_log_prim_header_compressed_struct";
constexpr const char* kContainerStruct = "tst_log_prim_header_cphy_container_struct";
constexpr const char* kIncorrectPrimitive = "Incorrect primitive frame.";
constexpr const char* kIncorrectBuffers = "Incorrect local parameter and peer message.";
constexpr const char* kPrimitiveRleFailed = "Decode compressed buffer in primitive fail (I)!";
constexpr const char* kPrimitiveRangeFailed = "Decode compressed buffer in primitive fail (II)!";
constexpr const char* kContainerSplitFailed = "Decode compressed buffer in container message fail!";
constexpr const char* kContainerRleFailed = "Decode compressed buffer in container message fail (I)!";
// Upper bound of ContainerSlotCount, whose largest answer is 10. It sizes the offset and length
// arrays on the stack in DecodeContainer, so a form with more slots needs this raised as well, or
// RequiredArray would be asked for more values than the arrays hold.
constexpr int kMaxSlots = 10;

// The header fields of the three forms (each form has its own subset).
enum PrimitiveField {
    // The enumerators index kPrimitiveFields by position, so a new field goes at the same place in
    // both lists and before kPrimitiveFieldCount.
    kFrameNumber,
    kFrameNumber2,
    kTimeStamp,
    kSfn,
    kSrcModId,
    kDestModId,
    kSapId,
    kMsgId,
    kLocalLen,
    kPeerLen,
    kLocalAddr,
    kPeerAddr,
    kOffset,
    kCprLen,
    kOrgLen,
    kPrimitiveFieldCount
};
constexpr HeaderFieldSpec kPrimitiveFields[kPrimitiveFieldCount] = {
    {"frame_number"},      {"frame_number_2"}, {"time_stamp"},   {"sfn"},       {"src_mod_id", true},
    {"dest_mod_id", true}, {"sap_id", true},   {"msg_id", true}, {"local_len"}, {"peer_len"},
    {"local_addr"},        {"peer_addr"},      {"offset"},       {"cpr_len"},   {"org_len"},
};
// The largest value a uint16_t holds. SetLocalParam and SetPeerMsg are given their lengths cast to
// that type, so a longer part has to be refused before the cast.
constexpr int64_t kMaxBufferLength = 65535;

// Bytes 8 to 13 of a Kiva tool message (not a primitive).
constexpr uint8_t kKivaSignature[6] = {0xA1, 0x00, 0xA3, 0xA2, 0x02, 0x00};

// The 14 is the 8 bytes skipped plus the 6 compared. The length is tested first, so a shorter
// frame is never read past its end.
bool IsKivaMessage(const uint8_t* data, int length) {
    return length >= 14 && std::memcmp(data + 8, kKivaSignature, sizeof kKivaSignature) == 0;
}

} // namespace

// Slots of a container header: the last one describes the peer buffer, the ones before it the
// coded chunks of the local parameter, so 10 slots mean 9 chunks and a peer. The larger form is
// asked for first and wins when both capabilities are reported.
int TraceDecoder::ContainerSlotCount() const {
    if (capability_->IsSupported(TargetCapability::kR7CphyContainerStruct))
        return 10;
    if (capability_->IsSupported(TargetCapability::kR5R6CphyContainerStruct))
        return 9;
    return 5;
}

// Looks up the form's header structure and reads the fields the three forms
// share, in the order the target lays them out; the statistics count, the
// MOD_BCHS drop and the decode filter happen between them. False when the
// frame yields no record.
bool TraceDecoder::ReadPrimitiveHeader(PsHeaderReader& header, PsFrame& frame, const char* structName,
                                       HeaderLayout& layout, bool statisticsPass, int64_t& localLength,
                                       int64_t& peerLength) {
    if (!header.Open(structName, kIncorrectPrimitive, kPrimitiveFields, kPrimitiveFieldCount, layout))
        return false;
    // Fields go straight into the channel's record as they are read, so a false return further
    // down leaves it partly filled. An optional field the structure lacks leaves its member as it
    // was.
    PS_Trc_Prim& r = frame.channel->ps;
    int64_t v = 0;
    if (header.Optional(kFrameNumber, v))
        r.frameNumber = static_cast<uint32_t>(v);
    if (header.Optional(kFrameNumber2, v))
        r.frameNumber2 = static_cast<uint32_t>(v);
    if (!header.Required(kTimeStamp, v))
        return false;
    r.timeStamp = static_cast<uint32_t>(v);
    if (header.Optional(kSfn, v)) {
        r.sfn = static_cast<uint16_t>(v);
        // Keeps the low 8 bits only, so the result is 0 to 255: an sfn of 0x1234 gives 0x34, which
        // is 52.
        r.sfnLow = static_cast<int16_t>(v & 0xFF);
    }
    if (!header.Required(kSrcModId, v))
        return false;
    r.srcModId = static_cast<uint32_t>(v);
    // Counted as soon as the source module is known, ahead of the module drop and the filter, so
    // frames that those two discard still show up in the statistics.
    CountMessage(frame, r.srcModId);
    if (IsBchsModule(r.srcModId))
        return false;
    if (!header.Required(kDestModId, v))
        return false;
    r.destModId = static_cast<uint32_t>(v);
    if (IsBchsModule(r.destModId))
        return false;
    if (!header.Required(kSapId, v))
        return false;
    r.sapId = static_cast<uint32_t>(v);
    // The filter needs both modules and the SAP, so this is the earliest point it can run. A
    // statistics pass goes round it; only DecodePrimitive can ask for one, the other two forms
    // pass false.
    if (DecodeFilterActive(frame) && !statisticsPass && !PrimitiveInFilter(r.srcModId, r.destModId, r.sapId))
        return false;
    if (!header.Required(kMsgId, v))
        return false;
    r.msgId = static_cast<uint32_t>(v);
    // The lengths are handed back as 64-bit values with no range check here. The caller must put
    // the ones it uses through CheckBuffers before forming pointers from them.
    if (!header.Required(kLocalLen, localLength) || !header.Required(kPeerLen, peerLength))
        return false;
    if (header.Optional(kLocalAddr, v))
        r.localAddr = static_cast<uint32_t>(v);
    if (header.Optional(kPeerAddr, v))
        r.peerAddr = static_cast<uint32_t>(v);
    return true;
}

void TraceDecoder::FailPrimitive(PsFrame& frame, std::string_view text) {
    // The header's time stamp has already been stored by now; it is cleared before the error is
    // reported, so the failed frame does not carry it on.
    frame.channel->ps.timeStamp = 0;
    ReportFrameError(frame, text);
}

// The header, the local part and what follows it must lie inside the
// payload; the lengths must fit the record's 16-bit lengths.
bool TraceDecoder::CheckBuffers(PsFrame& frame, int headerSize, int64_t localLength, int64_t tailLength) {
    // Each length is bounded before the sum is formed. Bytes left over at the end are accepted: a
    // header of 40, a local part of 100 and a tail of 20 need a frame of at least 160 bytes, and a
    // longer one passes too.
    if (localLength < 0 || tailLength < 0 || localLength > kMaxBufferLength ||
        tailLength > kMaxBufferLength || headerSize + localLength + tailLength > frame.length) {
        FailPrimitive(frame, kIncorrectBuffers);
        return false;
    }
    return true;
}

bool TraceDecoder::Decompress(PsFrame& frame, const uint8_t* source, int64_t length, int& produced,
                              const char* failureText) {
    bool ok = false;
    // Every call decodes into the same channel buffer and overwrites the previous result, so a
    // caller that joins several parts must take its bytes out before the next call. The narrowing
    // to int loses nothing, as the callers' lengths have been bounded by CheckBuffers.
    produced = DecompressPrimitiveRLE(source, frame.channel->RleBuffer(), static_cast<int>(length),
                                      DecodeChannel::kRleCapacity, ok);
    if (!ok) {
        FailPrimitive(frame, failureText);
        return false;
    }
    return true;
}

void TraceDecoder::FinishPrimitive(PsFrame& frame, bool secondReceiver) {
    // A frame that is not live is neither delivered nor used for the time base.
    if (!frame.Live())
        return;
    DeliverPs(frame, secondReceiver);
    const PS_Trc_Prim& r = frame.channel->ps;
    UpdateTimeBase(frame, r.frameNumber, r.timeStamp);
}

void TraceDecoder::DecodePrimitive(int kind, PsFrame& frame) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kind;
    // Tested before the header is opened, because these bytes would otherwise be read as primitive
    // fields. The whole frame is reported as hex text instead and no primitive is delivered.
    if (IsKivaMessage(frame.data, frame.length)) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text = "Get Kiva message: ";
        // Each byte takes three characters, two hex digits and a space: 0xA1 0x00 becomes "a1 00
        // ".
        text.reserve(text.size() + static_cast<size_t>(frame.length) * 3);
        for (int i = 0; i < frame.length; ++i) {
            text += kHex[frame.data[i] >> 4];
            text += kHex[frame.data[i] & 15];
            text += ' ';
        }
        ReportFrameInfo(frame, text, true);
        return;
    }
    PsHeaderReader header(*this, frame);
    int64_t localLength = 0;
    int64_t peerLength = 0;
    if (!ReadPrimitiveHeader(header, frame, kPrimitiveStruct, frame.channel->primitiveHeader,
                             kind == kPsStatistics, localLength, peerLength))
        return;
    if (!CheckBuffers(frame, header.Size(), localLength, peerLength))
        return;
    // The local parameter starts right behind the header and the peer message right behind the
    // local parameter, with no padding between them. CheckBuffers has shown that both lie inside
    // the frame.
    const uint8_t* local = frame.data + header.Size();
    r.SetLocalParam(local, static_cast<uint16_t>(localLength));
    r.SetPeerMsg(local + localLength, static_cast<uint16_t>(peerLength));
    FinishPrimitive(frame, frame.secondary);
}

// One part of a compressed primitive: as it stands when its original length
// is 0, else the origLength bytes at offset of its decoded form.
bool TraceDecoder::TakeCompressedPart(PsFrame& frame, const uint8_t* source, int64_t length, uint32_t offset,
                                      uint32_t origLength, bool localPart) {
    PS_Trc_Prim& r = frame.channel->ps;
    const uint8_t* bytes = source;
    uint32_t n = static_cast<uint32_t>(length);
    // With an original length of 0 the stored bytes are taken whole and the offset is ignored.
    if (origLength != 0) {
        int produced = 0;
        if (!Decompress(frame, source, length, produced, kPrimitiveRleFailed))
            return false;
        // The sum is made in 64 bits because two 32-bit values could wrap: 0xFFFFFFF0 + 0x20 would
        // come out as 0x10 and pass. With offset 4 and original length 100, at least 104 decoded
        // bytes are needed.
        if (static_cast<int64_t>(offset) + origLength > produced) {
            FailPrimitive(frame, kPrimitiveRangeFailed);
            return false;
        }
        bytes = frame.channel->RleBuffer() + offset;
        n = origLength;
    }
    if (localPart)
        r.SetLocalParam(bytes, static_cast<uint16_t>(n));
    else
        r.SetPeerMsg(bytes, static_cast<uint16_t>(n));
    return true;
}

void TraceDecoder::DecodeCompressedPrimitive(PsFrame& frame) {
    if (!frame.db)
        return;
    frame.channel->ps.kind = kPsPrimitive;
    PsHeaderReader header(*this, frame);
    int64_t localLength = 0;
    int64_t peerLength = 0;
    // Element 0 of both arrays belongs to the local parameter, element 1 to the peer message.
    uint32_t offset[2] = {};
    uint32_t origLength[2] = {};
    if (!ReadPrimitiveHeader(header, frame, kCompressedStruct, frame.channel->compressedHeader, false,
                             localLength, peerLength) ||
        !header.RequiredArray(kOffset, 1, 2, offset) || !header.RequiredArray(kOrgLen, 2, 2, origLength))
        return;
    // In this form the two lengths are those of the parts as stored in the frame, coded or not.
    // The decoded sizes are checked later, in TakeCompressedPart.
    if (!CheckBuffers(frame, header.Size(), localLength, peerLength))
        return;
    const uint8_t* local = frame.data + header.Size();
    // A part with no stored bytes is skipped altogether, whatever its original length says, and
    // the record's member is not set here.
    if (localLength != 0 && !TakeCompressedPart(frame, local, localLength, offset[0], origLength[0], true))
        return;
    if (peerLength != 0 &&
        !TakeCompressedPart(frame, local + localLength, peerLength, offset[1], origLength[1], false))
        return;
    FinishPrimitive(frame, false);
}

// The wanted bytes of a decoded container chunk must lie inside it.
bool TraceDecoder::CheckContainerSlot(PsFrame& frame, int slot, uint32_t offset, uint32_t length,
                                      int produced) {
    // Summed in 64 bits so that a large offset cannot wrap round. A slot that decoded nothing
    // passes only with offset and length both 0.
    if (static_cast<int64_t>(offset) + length <= produced)
        return true;
    char text[192];
    std::snprintf(text, sizeof text,
                  "Decode compressed buffer in container message fail (II)! Slot %d takes %u bytes at offset "
                  "%u of %d decoded bytes.",
                  slot, static_cast<unsigned>(length), static_cast<unsigned>(offset), produced);
    FailPrimitive(frame, text);
    return false;
}

void TraceDecoder::DecodeContainer(PsFrame& frame) {
    if (!frame.db)
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsPrimitive;
    PsHeaderReader header(*this, frame);
    const int slots = ContainerSlotCount();
    const int peerSlot = slots - 1;
    int64_t localLength = 0;
    int64_t peerLength = 0;
    uint32_t offset[kMaxSlots] = {};
    uint32_t packedLength[kMaxSlots] = {};
    uint32_t origLength[kMaxSlots] = {};
    if (!ReadPrimitiveHeader(header, frame, kContainerStruct, frame.channel->containerHeader, false,
                             localLength, peerLength) ||
        !header.RequiredArray(kOffset, 1, slots, offset) ||
        !header.RequiredArray(kCprLen, 2, slots, packedLength) ||
        !header.RequiredArray(kOrgLen, 2, slots, origLength))
        return;
    // The tail is measured by the packed length of the peer slot, since that is what lies in the
    // frame. The header's own peer length serves below only as a test for a peer part being
    // present.
    if (!CheckBuffers(frame, header.Size(), localLength, packedLength[peerSlot]))
        return;
    const uint8_t* local = frame.data + header.Size();
    DecodeChannel& channel = *frame.channel;

    if (localLength != 0) {
        // The plain prefix is what the coded chunks leave of the local part.
        int64_t prefix = localLength;
        for (int i = 0; i < peerSlot; ++i) {
            // Comparing with what is left keeps the prefix from going negative. A local part of
            // 100 bytes with packed chunks of 30 and 20 leaves a prefix of 50, and the first chunk
            // then starts at local + 50.
            if (packedLength[i] > prefix) {
                FailPrimitive(frame, kContainerSplitFailed);
                return;
            }
            prefix -= packedLength[i];
        }
        // The local parameter is joined in the channel's vector; assign replaces whatever an
        // earlier frame left there.
        std::vector<uint8_t>& out = channel.assembly;
        out.assign(local, local + prefix);
        const uint8_t* chunk = local + prefix;
        for (int i = 0; i < peerSlot; ++i) {
            int produced = 0;
            // An unused slot is not decoded and does not move the chunk pointer. produced stays 0,
            // so the slot check refuses it if its offset or original length is not 0.
            if (packedLength[i] != 0) {
                if (!Decompress(frame, chunk, packedLength[i], produced, kContainerRleFailed))
                    return;
                chunk += packedLength[i];
            }
            if (!CheckContainerSlot(frame, i, offset[i], origLength[i], produced))
                return;
            // The bytes must be appended within this pass, as the next chunk is decoded over them.
            const uint8_t* taken = channel.RleBuffer() + offset[i];
            out.insert(out.end(), taken, taken + origLength[i]);
        }
        // Each part can be in range while their sum is not, so the total is tested before the
        // cast: a prefix of 60000 and 6000 decoded bytes make 66000, which would be cut to 464.
        if (out.size() > static_cast<size_t>(kMaxBufferLength)) {
            char text[160];
            std::snprintf(
                text, sizeof text,
                "Decode compressed buffer in container message fail (III)! The local parameter of %zu "
                "bytes exceeds 65535 bytes.",
                out.size());
            FailPrimitive(frame, text);
            return;
        }
        r.SetLocalParam(out.data(), static_cast<uint16_t>(out.size()));
    }

    // Without a peer length in the header or packed bytes in the peer slot, the peer message is
    // not set, yet the record is still delivered.
    if (peerLength != 0 && packedLength[peerSlot] != 0) {
        int produced = 0;
        if (!Decompress(frame, local + localLength, packedLength[peerSlot], produced, kContainerRleFailed))
            return;
        // An original length of 0 means no peer bytes are taken, unlike in a compressed primitive,
        // where it means the part is stored plain. The part has been decoded by then, so a
        // decoding failure still fails the frame.
        if (origLength[peerSlot] != 0) {
            if (!CheckContainerSlot(frame, peerSlot, offset[peerSlot], origLength[peerSlot], produced))
                return;
            r.SetPeerMsg(channel.RleBuffer() + offset[peerSlot], static_cast<uint16_t>(origLength[peerSlot]));
        }
    }
    FinishPrimitive(frame, false);
}
