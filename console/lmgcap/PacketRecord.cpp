/*
 * Flattens a decoded PS record into the form the extractors read, and hands out its two variable
 * buffers. FillPacketFields copies the plain values but keeps only a pointer to the source record,
 * so the view and copy functions work just as long as that record lives. They share one length
 * check, and without a source they fail.
 */
#include "PacketRecord.h"

#include <algorithm>
#include <cstring>

#include "DecodedRecords.h"

namespace lmgcap {

int32_t PacketKindCode(int32_t kind) {
    switch (kind) {
    case kPsTrace:
    case kPsInternalTrace:
    case kPsBriefTrace:
        return 0;
    case kPsErrorText:
        return 3;
    case kPsEmpty:
        return 4;
    case kPsStoredKind10:
        return 2;
    default:
        return 1;
    }
}

namespace {
bool View(const uint8_t* bytes, uint16_t length, const uint8_t*& data, uint32_t& out) {
    // Refusing lengths above the copy area here is what bounds the memcpy in Copy. On failure data
    // and out keep their old values.
    if (!bytes || length == 0 || length > kPeerCopyAreaSize)
        return false;
    data = bytes;
    out = length;
    return true;
}

bool Copy(const uint8_t* bytes, uint16_t length, uint8_t* area, uint32_t& out) {
    const uint8_t* data = nullptr;
    if (!area || !View(bytes, length, data, out))
        return false;
    std::memcpy(area, data, out);
    return true;
}
} // namespace

bool PeerBufferView(const PacketRecord& record, const uint8_t*& data, uint32_t& length) {
    return record.source && View(record.source->peerMsg.get(), record.source->peerLen, data, length);
}

bool LocalParameterView(const PacketRecord& record, const uint8_t*& data, uint32_t& length) {
    return record.source && View(record.source->localParam.get(), record.source->localLen, data, length);
}

bool CopyPeerBuffer(const PacketRecord& record, uint8_t* area, uint32_t& length) {
    return record.source && Copy(record.source->peerMsg.get(), record.source->peerLen, area, length);
}

bool CopyLocalParameter(const PacketRecord& record, uint8_t* area, uint32_t& length) {
    return record.source && Copy(record.source->localParam.get(), record.source->localLen, area, length);
}

void FillPacketFields(const PS_Trc_Prim& r, int32_t number, bool hasTime, PacketRecord& p) {
    p.number = number;
    p.kindCode = PacketKindCode(r.kind);
    p.firstWord = r.frameNumber;
    p.secondWord = r.frameNumber2;
    p.thirdWord = r.timeStamp;
    p.time = hasTime ? r.time : 0;
    p.srcModId = r.srcModId;
    p.destModId = r.destModId;
    p.msgId = r.msgId;
    p.sapId = r.sapId;
    p.extraWord = r.traceId;
    // Takes a prefix: a text of 600 characters leaves its first 511.
    p.text.assign(r.text, 0, std::min<size_t>(r.text.size(), 511));
    p.traceClass = r.traceClass;
    // A missing buffer forces its length to 0, so a test of the length alone also covers the null
    // pointer.
    p.localLen = r.localParam ? r.localLen : 0;
    p.peerLen = r.peerMsg ? r.peerLen : 0;
    // A 300-byte frame keeps its first 256 bytes; bytes of raw past rawCount are not cleared.
    p.rawCount = r.rawFrame ? std::min<uint32_t>(r.rawLength, kPacketRecordRawBytes) : 0;
    if (p.rawCount)
        std::memcpy(p.raw, r.rawFrame.get(), p.rawCount);
    p.source = &r;
}

} // namespace lmgcap
