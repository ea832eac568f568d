// Lmgcap's packet extractors (every Sap, the SNDCP reassembly, the GPD lists,
// the pcap and pcapng writers) on hostile PS records, without a log: the
// records come straight from the input, so a short run reaches deep.
//   byte 0  extractor (index into the option table), bit 7 pcapng output;
//   then records, each: message (index into the test database's message
//   names, 255: an id no extractor knows), flags (bit 0 the extractor's own
//   SAP name, bit 1 a local parameter, bits 2-3 kind code), 16-bit frame,
//   16-bit peer length and the peer bytes (then a local length byte and the
//   local bytes when bit 1 is set).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DecodedRecords.h"
#include "PacketCapture.h"
#include "PacketLogFixture.h"
#include "PacketRecord.h"
#include "Sap.h"

using namespace lmgcap;

namespace {

struct Ids : MessageIdSource {
    int32_t GetMessageId(std::string_view name) const override {
        return PacketTestMessageId(std::string(name));
    }
};

struct Reader {
    const uint8_t* p;
    size_t left;
    bool Take(size_t n) { return left >= n; }
    uint8_t U8() {
        const uint8_t v = *p;
        ++p;
        --left;
        return v;
    }
    uint16_t U16() {
        const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
        p += 2;
        left -= 2;
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = std::fopen("/dev/null", "w");
    static const std::vector<std::string_view> options = SapOptionNames();
    static const std::vector<std::string>& names = PacketTestMessageNames();
    if (size < 1 || !sink || options.empty() || names.empty())
        return 0;
    std::unique_ptr<Sap> sap = CreateSap(options[data[0] % options.size()]);
    if (!sap)
        return 0;
    const int flags = (data[0] & 0x80) ? kFlagPcapng : 0;
    sap->SetFlags(flags);
    Ids ids;
    sap->RegisterIds(ids);
    CaptureOutput out(sink);
    ProcessPacketTimeBase() = PacketTimeBase();
    auto area = std::make_unique<uint8_t[]>(kPeerCopyAreaSize);
    Reader in{data + 1, size - 1};
    int32_t number = 0;
    while (in.Take(6) && number < 512) {
        const uint8_t message = in.U8();
        const uint8_t bits = in.U8();
        const uint16_t frame = in.U16();
        uint16_t peerLength = in.U16();
        if (!in.Take(peerLength))
            peerLength = static_cast<uint16_t>(in.left);
        PS_Trc_Prim source;
        source.kind = kPsPrimitive;
        source.msgId = message == 255
                           ? 0xFFFF
                           : static_cast<uint32_t>(PacketTestMessageId(names[message % names.size()]));
        if (peerLength)
            source.SetPeerMsg(in.p, peerLength);
        in.p += peerLength;
        in.left -= peerLength;
        if ((bits & 2) && in.Take(1)) {
            uint8_t localLength = in.U8();
            if (!in.Take(localLength))
                localLength = static_cast<uint8_t>(in.left);
            if (localLength)
                source.SetLocalParam(in.p, localLength);
            in.p += localLength;
            in.left -= localLength;
        }
        PacketRecord record;
        record.number = number;
        record.kindCode = (bits >> 2) & 3;
        record.thirdWord = frame;
        record.time = 134418816000000000ull + static_cast<uint64_t>(number) * 10000;
        record.msgId = source.msgId;
        record.msgName = message == 255 ? "MSG_ID_NONE" : names[message % names.size()];
        record.sapName = (bits & 1) ? sap->GetName() : "OTHER_SAP";
        record.localLen = source.localLen;
        record.peerLen = source.peerLen;
        record.source = &source;
        sap->ProcessRecord(record, number, area.get(), out);
        ++number;
    }
    return 0;
}
