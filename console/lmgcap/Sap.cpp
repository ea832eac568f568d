/*
 * Pulls packets out of matching PS records and writes them to the capture. A record passes through
 * Match, which copies its peer buffer into the caller's area, then TakePeerPdu, ComputeTime and
 * WriteRecord, in that order, since each step reads state the one before left in the object. The
 * current packet is only a pointer into the area or into reassembly output, so it must be written
 * before either is reused. Extractors for SN-PDUs send them through SNDCP reassembly first, and
 * CreateSap picks the extractor from an option name.
 */
#include "Sap.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ByteStream.h"
#include "GpdList.h"

namespace lmgcap {

// ------------------------------------------------------------------ Sap

Sap::Sap() : timeBase_(&ProcessPacketTimeBase()) {
    for (int32_t& id : ids_)
        id = -1;
}

Sap::~Sap() = default;

// Built on first use, so an extractor that does no reassembly does not carry its buffers.
SndcpReassembler& Sap::Sndcp() {
    if (!sndcp_)
        sndcp_ = std::make_unique<SndcpReassembler>();
    return *sndcp_;
}

// Ids keep the order of the names, and absent names still take a slot. Subclasses read direction
// or record type from the index Match returns, so reordering a list changes behaviour. Names
// beyond kMaxIds are dropped.
void Sap::RegisterNames(const MessageIdSource& ids, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (idCount_ >= kMaxIds)
            return;
        ids_[idCount_++] = ids.GetMessageId(name);
    }
}

int Sap::Match(const PacketRecord& record, int32_t, uint8_t* area) {
    if (record.peerLen == 0)
        return -1;
    for (int i = 0; i < idCount_; ++i) {
        // An id that is not in the database matches nothing.
        if (ids_[i] < 0 || static_cast<uint32_t>(ids_[i]) != record.msgId)
            continue;
        uint32_t copied = 0;
        // The copy happens only after an id matched, so other records leave the area untouched.
        // The length is kept for TakePeerPdu, which must follow a successful Match.
        if (!CopyPeerBuffer(record, area, copied))
            return -1;
        peerCopyLength_ = copied;
        return i;
    }
    return -1;
}

bool Sap::TakePeerPdu(uint8_t* area) {
    const uint32_t copied = peerCopyLength_;
    // Both header fields are read below, so a copy shorter than the header is refused first.
    if (copied < kPeerHeaderSize)
        return false;
    const uint32_t pduLength = LoadLe16(area);
    const uint32_t freeSpace = LoadLe16(area + 4);
    const uint32_t start = kPeerHeaderSize + freeSpace;
    // Testing start first keeps the unsigned subtraction from wrapping. With 100 bytes copied and
    // a free space of 20, start is 28 and a PDU of up to 72 bytes is accepted.
    if (start > copied || pduLength > copied - start)
        return false;
    SetPacket(area + start, pduLength);
    return true;
}

// The result stays in time_ until the next call, so all packets completed by one record carry the
// same time.
void Sap::ComputeTime(const PacketRecord& record) {
    ComputePacketTime(record.thirdWord, record.time, static_cast<uint32_t>(record.number), flags_, *timeBase_,
                      time_);
}

bool Sap::ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area, CaptureOutput& out) {
    if (Match(record, number, area) < 0 || !TakePeerPdu(area))
        return false;
    ComputeTime(record);
    WriteRecord(out);
    return true;
}

void Sap::WriteRecord(CaptureOutput& out) {
    // Both forms write the same packet bytes; only the pcapng block also takes the record and
    // frame numbers for its comment.
    if (flags_ & kFlagPcapng)
        WritePcapngBlock(out);
    else
        WritePcapRecord(out, time_.pcapSeconds, time_.pcapMicroseconds, packet_, packetLength_);
}

void Sap::WritePcapngBlock(CaptureOutput& out) {
    WritePcapngPacketBlock(out, time_.pcapngMicroseconds, packet_, packetLength_, time_.commentRecordNumber,
                           time_.commentFrameNumber);
}

// direction_ must be set before this call, because it selects the reassembly context. The SN-PDU
// is consumed first, then each completed packet replaces it as the current packet.
int Sap::WriteSndcpPackets(CaptureOutput& out) {
    if (!packet_)
        return 0;
    SndcpReassembler& sndcp = Sndcp();
    const int n = sndcp.SelectContext(packet_, packetLength_, direction_);
    for (int i = 0; i < n; ++i) {
        // Remembered so that SapR8Generic can recognise the same packet when it arrives again by
        // another path.
        sndcp.Remember(sndcp.Output(i), sndcp.OutputLength(i));
        SetPacket(sndcp.Output(i), sndcp.OutputLength(i));
        // The qualified call bypasses virtual dispatch. SapLlsnd::WriteRecord itself calls this
        // method, so a plain WriteRecord would recurse.
        Sap::WriteRecord(out);
    }
    return n;
}

// ------------------------------------------------------------ peer PDU kinds

SapPeerPdu::SapPeerPdu(const char* name, std::initializer_list<const char*> messages) : name_(name) {
    for (const char* m : messages)
        if (messageCount_ < kMaxIds)
            messages_[messageCount_++] = m;
}

void SapPeerPdu::RegisterIds(const MessageIdSource& ids) {
    for (int i = 0; i < messageCount_; ++i)
        RegisterNames(ids, {messages_[i]});
}

SapGeneric::SapGeneric(const char* name)
    : SapPeerPdu(name, {"MSG_ID_PS_DATA_REQ", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", "MSG_ID_PS_DATA_IND"}) {}

int SapRatdm::Match(const PacketRecord& record, int32_t number, uint8_t* area) {
    const int i = Sap::Match(record, number, area);
    // Several boundaries share the generic messages, so the id alone cannot tell them apart; the
    // SAP name decides. The comparison is of the text, not of pointers.
    if (i < 0 || record.sapName != GetName())
        return -1;
    return i;
}

// ---------------------------------------------------------------- LLSND

void SapLlsnd::RegisterIds(const MessageIdSource& ids) {
    // The two requests must stay ahead of the two indications: Match takes indexes 0 and 1 as
    // uplink, 2 and 3 as downlink.
    RegisterNames(ids, {"MSG_ID_LLSND_UNITDATA_REQ", "MSG_ID_LLSND_DATA_REQ", "MSG_ID_LLSND_UNITDATA_IND",
                        "MSG_ID_LLSND_DATA_IND"});
}

int SapLlsnd::Match(const PacketRecord& record, int32_t number, uint8_t* area) {
    const int i = Sap::Match(record, number, area);
    // The PDU is taken here rather than in ProcessRecord, so that SapR8Generic can call Match
    // alone and then write from this object.
    if (i < 0 || !TakePeerPdu(area))
        return -1;
    direction_ = i < 2 ? SndcpReassembler::kUplink : SndcpReassembler::kDownlink;
    return i;
}

bool SapLlsnd::ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area, CaptureOutput& out) {
    if (Match(record, number, area) < 0)
        return false;
    ComputeTime(record);
    WriteRecord(out);
    return true;
}

void SapLlsnd::WriteRecord(CaptureOutput& out) {
    WriteSndcpPackets(out);
}

// ------------------------------------------------------------------ GRR

void SapGrr::RegisterIds(const MessageIdSource& ids) {
    RegisterNames(ids, {"MSG_ID_GRR_DATA_REQ", "MSG_ID_GRR_DATA_IND"});
}

// On success pdu points into frame, with nothing copied. A frame of 7 bytes, the shortest
// accepted, gives an SN-PDU of 1 byte, since 3 bytes go in front and 3 at the end.
bool SapGrr::TakeSnPdu(const uint8_t* frame, uint32_t length, const uint8_t*& pdu, uint32_t& pduLength) {
    // Address, control (2 bytes), at least one byte of SN-PDU, 3 bytes of FCS.
    if (!frame || length < 7)
        return false;
    const int sapi = frame[0] & 0x0F;
    if (sapi != 3 && sapi != 5 && sapi != 9 && sapi != 11)
        return false;
    if (frame[1] < 0xC0 || (frame[2] & 0x02) != 0)
        return false;
    pdu = frame + 3;
    pduLength = length - 6;
    return true;
}

bool SapGrr::ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area, CaptureOutput& out) {
    const int i = Match(record, number, area);
    if (i < 0 || !TakePeerPdu(area))
        return false;
    direction_ = i == 0 ? SndcpReassembler::kUplink : SndcpReassembler::kDownlink;
    const uint8_t* pdu = nullptr;
    uint32_t pduLength = 0;
    if (!TakeSnPdu(Packet(), PacketLength(), pdu, pduLength))
        return false;
    // WriteSndcpPackets reassembles whatever the current packet is, so the LLC frame must give way
    // to its SN-PDU first.
    SetPacket(pdu, pduLength);
    ComputeTime(record);
    WriteSndcpPackets(out);
    return true;
}

// ----------------------------------------------------------------- WiFi

SapTcpipWndrv::SapTcpipWndrv()
    : SapPeerPdu("TCPIP_WNDRV_SAP", {"MSG_ID_TCPIP_WNDRV_DATA_REQ", "MSG_ID_TCPIP_WNDRV_DATA_IND"}) {
    // Replaces the raw IP default, because the packets written here begin with an Ethernet header.
    linkType_ = kLinkTypeEthernet;
}

bool SapTcpipWndrv::ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area,
                                  CaptureOutput& out) {
    if (Match(record, number, area) < 0 || !TakePeerPdu(area))
        return false;
    const uint8_t* local = nullptr;
    uint32_t localLength = 0;
    if (!LocalParameterView(record, local, localLength) || localLength < kLocalParameterNeeded)
        return false;
    // The Ethernet header goes into the free header space before the PDU.
    uint8_t* pdu = const_cast<uint8_t*>(Packet());
    // The 14-byte header may run over the 8-byte peer header, whose fields have already been read,
    // so only 6 bytes of free space are needed. With exactly 6 the PDU starts at byte 14 and the
    // frame at the start of the area.
    if (pdu - area < static_cast<ptrdiff_t>(kPeerHeaderSize + 6))
        return false;
    ComputeTime(record);
    uint8_t* frame = pdu - kEthernetHeaderSize;
    std::memcpy(frame, local + 10, 6);    // destination MAC
    std::memcpy(frame + 6, local + 4, 6); // source MAC
    // Stored bytes 00 08 become 08 00, the EtherType of IPv4.
    frame[12] = local[17];                // the EtherType, stored the other way round
    frame[13] = local[16];
    SetPacket(frame, PacketLength() + kEthernetHeaderSize);
    WriteRecord(out);
    return true;
}

// ------------------------------------------------------------ R8 generic

SapR8Generic::SapR8Generic() = default;

void SapR8Generic::RegisterIds(const MessageIdSource& ids) {
    // Index 0 is the descriptor list, 1 to 3 are plain peer PDUs, and from 4 on the record goes to
    // llsnd_. The constants below depend on this order.
    RegisterNames(ids, {"MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT",
                        "MSG_ID_PS_DATA_IND", "MSG_ID_PS_DATA_REQ", "MSG_ID_LLSND_UNITDATA_IND",
                        "MSG_ID_LLSND_DATA_IND"});
    llsnd_.RegisterIds(ids);
}

// llsnd_ writes its own packets, so it needs the same flags to choose the same capture format.
void SapR8Generic::SetFlags(int flags) {
    Sap::SetFlags(flags);
    llsnd_.SetFlags(flags);
}

namespace {
constexpr int kGpdIdIndex = 0;
constexpr int kFirstLlsndIdIndex = 4;
} // namespace

// Counts pairs from 0 and stops the walk at the one asked for. When there is no such pair, data
// and dataLength are left as they were.
bool GetGpdDataBuffer(const uint8_t* peer, uint32_t length, int i, const uint8_t*& data,
                      uint32_t& dataLength) {
    int pair = 0;
    bool found = false;
    WalkGpdList(peer, length, nullptr, [&](GpdSpan, GpdSpan buffer) {
        if (pair++ != i)
            return true;
        data = buffer.data;
        dataLength = static_cast<uint32_t>(buffer.length);
        found = true;
        return false;
    });
    return found;
}

int SapR8Generic::Match(const PacketRecord& record, int32_t number, uint8_t* area) {
    const int i = Sap::Match(record, number, area);
    if (i < 0)
        return -1;
    if (i == kGpdIdIndex) {
        if (record.peerLen > kMaxGpdPeerLength) {
            fprintf(stderr, "Buffer overflow! PS Msg index: %d , Length: %d\n", number, record.peerLen);
            return -1;
        }
        // The descriptor list is walked in the record's own peer buffer; the
        // data buffers are gathered into the copy area (never longer than the
        // list that holds them).
        const uint8_t* peer = nullptr;
        uint32_t peerLength = 0;
        if (!PeerBufferView(record, peer, peerLength))
            return -1;
        uint32_t total = 0;
        // The area still holds the copy made by Sap::Match, which this overwrites; that is why the
        // list is read from the record. Buffers of 100 and 50 bytes become one packet of 150.
        WalkGpdList(peer, peerLength, nullptr, [&](GpdSpan, GpdSpan buffer) {
            std::memcpy(area + total, buffer.data, buffer.length);
            total += static_cast<uint32_t>(buffer.length);
            return true;
        });
        if (total == 0)
            return -1;
        SetPacket(area, total);
        return i;
    }
    if (i < kFirstLlsndIdIndex)
        return TakePeerPdu(area) ? i : -1;
    // Repeats the search and copy with the ids of llsnd_, so the packet and direction end up in
    // that object and not in this one.
    if (llsnd_.Match(record, number, area) < 0)
        return -1;
    // llsnd_ has its own time_, which the ComputeTime call in ProcessRecord does not set.
    llsnd_.ComputeTime(record);
    llsndRecord_ = true;
    return i;
}

bool SapR8Generic::ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area,
                                 CaptureOutput& out) {
    if (Match(record, number, area) < 0)
        return false;
    ComputeTime(record);
    WriteRecord(out);
    return true;
}

void SapR8Generic::WriteRecord(CaptureOutput& out) {
    if (llsndRecord_) {
        llsnd_.WriteSndcpPackets(out);
    } else if (Packet()) {
        // A packet already written from the LLSND layer is not written again;
        // IPv6 packets have no ID field to tell them apart and are kept.
        const bool ipv6 = PacketLength() > 0 && (Packet()[0] >> 4) == 6;
        // The ring consulted is the one llsnd_ fills in WriteSndcpPackets. Packets written here
        // are not added to it, so only an earlier LLSND copy suppresses one.
        if (ipv6 || !llsnd_.Sndcp().Seen(Packet(), PacketLength()))
            Sap::WriteRecord(out);
    }
    // Both are reset after each record; a flag left set would send the next data-path packet to
    // llsnd_ instead.
    llsndRecord_ = false;
    ClearPacket();
}

// ---------------------------------------------------------------- factory

namespace {
struct SapOption {
    const char* option;
    std::unique_ptr<Sap> (*create)();
};

// Gives every extractor a creator of the same signature, so the table can hold plain function
// pointers.
template <class T> std::unique_ptr<Sap> Make() {
    return std::make_unique<T>();
}

constexpr SapOption kSapOptions[] = {
    {"generic", Make<SapGeneric>},
    {"r8generic", Make<SapR8Generic>},
    {"llsnd", Make<SapLlsnd>},
    {"tcpiptcm", Make<SapTcpipTcm>},
    {"grr", Make<SapGrr>},
    {"tcmsnd", Make<SapTcmSnd>},
    {"tcpipppp", Make<SapTcpipPpp>},
    {"wifi", Make<SapTcpipWndrv>},
    {"ratdmtcpip", Make<SapRatdmTcpip>},
    {"cmuxratdm", Make<SapCmuxRatdm>},
    {"ratdmppp", Make<SapRatdmPpp>},
    {"ndisratdm", Make<SapNdisRatdm>},
    {"tcmratdm", Make<SapTcmRatdm>},
    {"ratdmsndcp", Make<SapRatdmSndcp>},
    {"ratdmrabm", Make<SapRatdmRabm>},
    {"pdcpdrlc", Make<SapPdcpDrlc>},
    {"loopback", Make<SapTcpipLoop>},
    {"tcmcmux", Make<SapTcmCmux>},
};
} // namespace

// The match is exact and case-sensitive. The result is never null: SapNull registers no ids, so
// its Match finds nothing and no record is written.
std::unique_ptr<Sap> CreateSap(std::string_view option) {
    for (const SapOption& o : kSapOptions)
        if (option == o.option)
            return o.create();
    return std::make_unique<SapNull>();
}

// The views point at the table's string literals and stay valid for the whole run.
std::vector<std::string_view> SapOptionNames() {
    std::vector<std::string_view> names;
    for (const SapOption& o : kSapOptions)
        names.emplace_back(o.option);
    return names;
}

} // namespace lmgcap
