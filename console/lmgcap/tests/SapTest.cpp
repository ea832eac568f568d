// The packet extractors: which records each takes, the packet it writes, and
// SNDCP reassembly and de-duplication.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CaptureParsing.h"
#include "DecodedRecords.h"
#include "PacketLogFixture.h"
#include "Sap.h"

using namespace lmgcap;
using lmgcap_test::Capture;
using lmgcap_test::ParseCapture;

namespace {

// The fixture database's message ids.
class IdTable : public MessageIdSource {
public:
    IdTable() {
        for (const std::string& name : PacketTestMessageNames())
            ids_[name] = PacketTestMessageId(name);
    }
    int32_t GetMessageId(std::string_view name) const override {
        auto it = ids_.find(std::string(name));
        return it == ids_.end() ? -1 : it->second;
    }
    void Remove(const std::string& name) { ids_.erase(name); }
    // at() throws on a name the fixture lacks, so a misspelt name fails the test instead of
    // passing as -1.
    uint32_t Id(const std::string& name) const { return static_cast<uint32_t>(ids_.at(name)); }

private:
    std::map<std::string, int32_t> ids_;
};

// The buffer is a header, then freeSpace unused bytes, then the PDU. The tests below patch the PDU
// length at byte 0 and the free space at byte 4.
std::string PeerBuffer(const std::string& pdu, uint16_t freeSpace = 0) {
    return PacketPeerBuffer(pdu, freeSpace);
}

std::string Ipv4(uint16_t id, uint16_t checksum, const std::string& payload, uint8_t protocol = 17) {
    return lmgcap_test::Ipv4Packet(id, checksum, payload, protocol);
}

std::string Ipv6(const std::string& payload) {
    // The 40-byte header has version 6, a big-endian payload length at byte 4 and next header 17,
    // UDP, so the original length stays the captured length.
    std::string p(40, '\0');
    p[0] = 0x60;
    p[4] = static_cast<char>(payload.size() >> 8);
    p[5] = static_cast<char>(payload.size());
    p[6] = 17;
    return p + payload;
}

// A PS record and its packet record.
struct Rec {
    PS_Trc_Prim prim;
    PacketRecord rec;
};

std::unique_ptr<Rec> MakeRecord(uint32_t msgId, const std::string& peer, const std::string& local = "",
                                const std::string& sapName = "", uint32_t frame = 1000, int32_t number = 0) {
    auto r = std::make_unique<Rec>();
    r->prim.kind = kPsPrimitive;
    r->prim.msgId = msgId;
    r->prim.timeStamp = frame;
    r->prim.time = 133000000000000000ull;
    // An empty string means that the parameter is not set at all, not that it is set with length
    // 0.
    if (!peer.empty())
        r->prim.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    if (!local.empty())
        r->prim.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    // Runs after the primitive is complete, as the packet record is derived from it. The SAP name
    // is set last, so the caller's choice stands.
    FillPacketFields(r->prim, number, true, r->rec);
    r->rec.sapName = sapName;
    return r;
}

// Runs records through an extractor into a pcap capture.
class Harness {
public:
    explicit Harness(const std::string& option, int flags = 0)
        : sap(CreateSap(option)), file_(tmpfile()), out(file_) {
        // Time base, flags and ids are set before the first record. The same flags choose the file
        // header, which must be the first thing in the stream.
        sap->SetTimeBase(&base_);
        sap->SetFlags(flags);
        sap->RegisterIds(ids);
        if (flags & kFlagPcapng) {
            WritePcapngSectionHeader(out);
            WritePcapngInterface(out, sap->LinkType());
        } else {
            WritePcapHeader(out, sap->LinkType());
        }
    }
    ~Harness() { fclose(file_); }
    // The result tells whether the extractor took the record, not whether a packet was written: a
    // first segment or a duplicate gives true and writes nothing.
    bool Process(const Rec& r) { return sap->ProcessRecord(r.rec, r.rec.number, area_, out); }
    // The temporary record lives until the call is over, so nothing may keep a pointer into it
    // afterwards; segment data needed for a later record must be copied.
    bool Process(uint32_t msgId, const std::string& peer) { return Process(*MakeRecord(msgId, peer)); }
    // Tests call this between records, so reading the stream must leave it ready for the next
    // write.
    Capture Result() { return ParseCapture(lmgcap_test::ReadStream(file_)); }
    std::vector<std::string> Packets() {
        std::vector<std::string> v;
        for (auto& p : Result().packets)
            v.push_back(p.bytes);
        return v;
    }

    IdTable ids;
    std::unique_ptr<Sap> sap;

private:
    // Shared by all records of one harness: the first with a frame number other than 0 fixes it.
    PacketTimeBase base_;
    uint8_t area_[kPeerCopyAreaSize] = {};
    FILE* file_;

public:
    CaptureOutput out;
};

using Packets = std::vector<std::string>;

} // namespace

TEST(SapFactory, OptionsCreateTheirExtractors) {
    const std::map<std::string, std::string> names = {
        {"generic", "GENERIC_SAP"},
        {"r8generic", "R8GENERIC_SAP"},
        {"llsnd", "LLSND_SAP"},
        {"tcpiptcm", "TCPIP_TCM_SAP"},
        {"grr", "GRR_SAP"},
        {"tcmsnd", "TCM_SND_SAP"},
        {"tcpipppp", "TCPIP_PPP_SAP"},
        {"wifi", "TCPIP_WNDRV_SAP"},
        {"ratdmtcpip", "RATDM_TCPIP_SAP"},
        {"cmuxratdm", "CMUX_RATDM_SAP"},
        {"ratdmppp", "RATDM_PPP_SAP"},
        {"ndisratdm", "NDIS_RATDM_SAP"},
        {"tcmratdm", "TCM_RATDM_SAP"},
        {"ratdmsndcp", "RATDM_SNDCP_SAP"},
        {"ratdmrabm", "RATDM_RABM_SAP"},
        {"pdcpdrlc", "PDCP_DRLC_SAP"},
        {"loopback", "TCPIP_LOOP_SAP"},
        {"tcmcmux", "TCM_CMUX_SAP"},
    };
    EXPECT_EQ(SapOptionNames().size(), names.size());
    for (const auto& [option, name] : names) {
        auto sap = CreateSap(option);
        EXPECT_STREQ(sap->GetName(), name.c_str()) << option;
        EXPECT_EQ(sap->LinkType(), option == "wifi" ? 1u : 12u) << option;
    }
    // An unknown option still gives an object, named NULL, and not a null pointer. The match is
    // exact: case counts, and so does a trailing character.
    for (const char* other : {"", "GENERIC", "generic2", "null"})
        EXPECT_STREQ(CreateSap(other)->GetName(), "NULL") << other;
}

TEST(SapFactory, RegisteredMessageNamesInOrder) {
    IdTable ids;
    struct Case {
        const char* option;
        std::vector<const char*> names;
    } cases[] = {
        {"generic", {"MSG_ID_PS_DATA_REQ", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", "MSG_ID_PS_DATA_IND"}},
        {"ndisratdm", {"MSG_ID_PS_DATA_REQ", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", "MSG_ID_PS_DATA_IND"}},
        {"r8generic",
         {"MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", "MSG_ID_PS_DATA_IND",
          "MSG_ID_PS_DATA_REQ", "MSG_ID_LLSND_UNITDATA_IND", "MSG_ID_LLSND_DATA_IND"}},
        {"llsnd",
         {"MSG_ID_LLSND_UNITDATA_REQ", "MSG_ID_LLSND_DATA_REQ", "MSG_ID_LLSND_UNITDATA_IND",
          "MSG_ID_LLSND_DATA_IND"}},
        {"loopback", {"MSG_ID_TCPIP_LOOPBK_DATA_IND"}},
        {"pdcpdrlc", {"MSG_ID_RLC_AM_DATA_REQ", "MSG_ID_RLC_AM_DATA_IND"}},
    };
    for (const Case& c : cases) {
        auto sap = CreateSap(c.option);
        sap->RegisterIds(ids);
        // The count is asserted first, so a missing id stops the test before IdAt is asked for a
        // position that does not exist.
        ASSERT_EQ(sap->IdCount(), static_cast<int>(c.names.size())) << c.option;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(sap->IdAt(static_cast<int>(i)), static_cast<int32_t>(ids.Id(c.names[i])))
                << c.option << i;
    }
    // The concrete type is needed for Llsnd(), the extractor it holds inside. One RegisterIds call
    // on the outer object must fill the four ids of the inner one too.
    auto r8 = std::make_unique<SapR8Generic>();
    r8->RegisterIds(ids);
    EXPECT_EQ(r8->Llsnd().IdCount(), 4);
}

// Every extractor whose packet is the peer PDU, with each of its messages.
TEST(SapPeerPdu, EachFamilyWritesThePeerPduOfItsMessages) {
    struct Case {
        const char* option;
        const char* message;
        // Filled only for options that share the PS data and SHAQ messages and are told apart by
        // SAP name; generic takes those messages under an empty name.
        const char* sapName; // the record's SAP name
    } cases[] = {
        {"generic", "MSG_ID_PS_DATA_REQ", ""},
        {"generic", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", ""},
        {"generic", "MSG_ID_PS_DATA_IND", ""},
        {"tcpiptcm", "MSG_ID_TCPIP_TCM_DATA_REQ", ""},
        {"tcpiptcm", "MSG_ID_TCPIP_TCM_DATA_IND", ""},
        {"tcmsnd", "MSG_ID_SN_UNITDATA_REQ", ""},
        {"tcmsnd", "MSG_ID_SN_UNITDATA_IND", ""},
        {"tcpipppp", "MSG_ID_TCPIP_PPP_DATA_REQ", ""},
        {"tcpipppp", "MSG_ID_TCPIP_PPP_DATA_IND", ""},
        {"ratdmtcpip", "MSG_ID_PS_DATA_IND", "RATDM_TCPIP_SAP"},
        {"cmuxratdm", "MSG_ID_PS_DATA_REQ", "CMUX_RATDM_SAP"},
        {"ratdmppp", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", "RATDM_PPP_SAP"},
        {"ndisratdm", "MSG_ID_PS_DATA_IND", "NDIS_RATDM_SAP"},
        {"tcmratdm", "MSG_ID_TCM_RATDM_DATA_REQ", ""},
        {"tcmratdm", "MSG_ID_TCM_RATDM_DATA_IND", ""},
        {"ratdmsndcp", "MSG_ID_RATDM_SNDCP_DATA_REQ", ""},
        {"ratdmsndcp", "MSG_ID_RATDM_SNDCP_DATA_IND", ""},
        {"ratdmrabm", "MSG_ID_RATDM_RABM_DATA_REQ", ""},
        {"ratdmrabm", "MSG_ID_RATDM_RABM_DATA_IND", ""},
        {"pdcpdrlc", "MSG_ID_RLC_AM_DATA_REQ", ""},
        {"pdcpdrlc", "MSG_ID_RLC_AM_DATA_IND", ""},
        {"loopback", "MSG_ID_TCPIP_LOOPBK_DATA_IND", ""},
        {"tcmcmux", "MSG_ID_CMUX_PKT_DATA_REQ", ""},
        {"tcmcmux", "MSG_ID_CMUX_PKT_DATA_IND", ""},
    };
    for (const Case& c : cases) {
        Harness h(c.option);
        const std::string packet = Ipv4(0x1234, 0x5678, std::string("payload of ") + c.message);
        // A free header space before the PDU is skipped.
        EXPECT_TRUE(h.Process(*MakeRecord(h.ids.Id(c.message), PeerBuffer(packet, 6), "", c.sapName)))
            << c.option << " " << c.message;
        // Another extractor's message is not taken.
        EXPECT_FALSE(
            h.Process(*MakeRecord(h.ids.Id("MSG_ID_GRR_DATA_IND"), PeerBuffer(packet), "", c.sapName)));
        // One packet from two records: the refused one must leave nothing behind. It keeps the
        // row's SAP name, so its message id alone causes the refusal.
        EXPECT_EQ(h.Packets(), Packets{packet}) << c.option << " " << c.message;
    }
}

TEST(SapPeerPdu, RecordsWithoutAUsablePeerBufferWriteNothing) {
    Harness h("generic");
    const uint32_t id = h.ids.Id("MSG_ID_PS_DATA_IND");
    const std::string packet = Ipv4(1, 2, "x");
    std::string tooLong = PeerBuffer(packet);
    tooLong[0] = static_cast<char>(packet.size() + 1); // the PDU would run past the buffer
    std::string freeTooLarge = PeerBuffer(packet);
    // 64 free bytes are claimed where none exist, so the PDU would start or end beyond the data.
    freeTooLarge[4] = 0x40;
    const std::string cases[] = {"", "\x01\x00\x00", tooLong, freeTooLarge};
    for (const std::string& peer : cases)
        EXPECT_FALSE(h.Process(id, peer)) << peer.size();
    EXPECT_TRUE(h.Result().ok);
    EXPECT_TRUE(h.Packets().empty());
}

TEST(SapPeerPdu, AbsentMessageNamesMatchNoRecord) {
    Harness h("generic");
    h.ids.Remove("MSG_ID_PS_DATA_REQ");
    h.sap = CreateSap("generic");
    h.sap->RegisterIds(h.ids);
    // The absent name keeps its place in the list as -1. The id 0xFFFFFFFF used below is the same
    // value when read as a signed 32-bit number, so a plain comparison would match it.
    EXPECT_EQ(h.sap->IdAt(0), -1);
    // A record whose message id reads as -1 is not taken for the absent name.
    EXPECT_FALSE(h.Process(0xFFFFFFFFu, PeerBuffer(Ipv4(1, 2, "x"))));
}

TEST(SapRatdm, OnlyRecordsOfItsOwnSap) {
    Harness h("ratdmtcpip");
    const std::string packet = Ipv4(7, 7, "abc");
    EXPECT_FALSE(
        h.Process(*MakeRecord(h.ids.Id("MSG_ID_PS_DATA_IND"), PeerBuffer(packet), "", "RATDM_PPP_SAP")));
    EXPECT_FALSE(
        h.Process(*MakeRecord(h.ids.Id("MSG_ID_PS_DATA_IND"), PeerBuffer(packet), "", "Invalid Sap ID")));
    EXPECT_TRUE(h.Packets().empty());
}

TEST(SapWifi, WritesEthernetFramesWithTheEtherTypeSwapped) {
    Harness h("wifi");
    const std::string packet = Ipv4(9, 9, "wifi payload");
    // The local parameter holds the source address at bytes 4 to 9, the destination at 10 to 15
    // and the EtherType at 16 and 17, low byte first.
    std::string local(20, '\0');
    const std::string src = "\x02\x11\x22\x33\x44\x55", dst = "\x02\xAA\xBB\xCC\xDD\xEE";
    local.replace(4, 6, src);
    local.replace(10, 6, dst);
    local[16] = 0x00; // EtherType 0x0800 stored the other way round
    local[17] = 0x08;
    EXPECT_TRUE(
        h.Process(*MakeRecord(h.ids.Id("MSG_ID_TCPIP_WNDRV_DATA_IND"), PeerBuffer(packet, 8), local)));
    // Too little free header space, or a local parameter too short: refused.
    EXPECT_FALSE(
        h.Process(*MakeRecord(h.ids.Id("MSG_ID_TCPIP_WNDRV_DATA_REQ"), PeerBuffer(packet, 5), local)));
    // 17 bytes cut off the second EtherType byte, at index 17, so 18 is the least that can be
    // used.
    EXPECT_FALSE(h.Process(
        *MakeRecord(h.ids.Id("MSG_ID_TCPIP_WNDRV_DATA_REQ"), PeerBuffer(packet, 8), local.substr(0, 17))));
    EXPECT_FALSE(h.Process(*MakeRecord(h.ids.Id("MSG_ID_TCPIP_WNDRV_DATA_REQ"), PeerBuffer(packet, 8))));
    const Capture c = h.Result();
    EXPECT_EQ(c.linkType, 1u);
    ASSERT_EQ(c.packets.size(), 1u);
    // The frame puts the destination before the source, the reverse of the local parameter, and
    // the EtherType high byte first: 00 08 becomes 08 00.
    EXPECT_EQ(c.packets[0].bytes, dst + src + std::string("\x08\x00", 2) + packet);
}

namespace {
// SN-PDU builders (first octet: F 0x40, T 0x20, M 0x10, NSAPI).
std::string UnitData(int nsapi, bool first, bool more, int segment, int npdu, const std::string& data) {
    return lmgcap_test::SnUnitDataPdu(nsapi, first, more, segment, npdu, data);
}
std::string SnData(int nsapi, bool first, bool more, int npdu, const std::string& data) {
    // A first segment has a 3-byte header that ends in the N-PDU number; a later one has the flag
    // octet alone, so npdu is ignored there. NSAPI 8 with first and more set gives 0x58.
    std::string s;
    s += static_cast<char>((first ? 0x40 : 0) | (more ? 0x10 : 0) | nsapi);
    if (first) {
        s += '\0';
        s += static_cast<char>(npdu);
    }
    return s + data;
}
} // namespace

TEST(SapLlsnd, ThreeSegmentsMakeOnePacket) {
    Harness h("llsnd");
    const uint32_t id = h.ids.Id("MSG_ID_LLSND_UNITDATA_IND");
    const std::string packet = Ipv4(0x10, 0x20, std::string(100, 'p'));
    const std::string a = packet.substr(0, 30), b = packet.substr(30, 40), c = packet.substr(70);
    // True here means that the segment was accepted and stored; the packet appears only when a
    // segment arrives without the more flag.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(5, true, true, 0, 77, a))));
    EXPECT_TRUE(h.Packets().empty());
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(5, false, true, 1, 77, b))));
    EXPECT_TRUE(h.Packets().empty());
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(5, false, false, 2, 77, c))));
    EXPECT_EQ(h.Packets(), Packets{packet});
}

TEST(SapLlsnd, DirectionsAndNsapisKeepTheirOwnContexts) {
    Harness h("llsnd");
    const std::string up = Ipv4(1, 1, "uplink packet"), down = Ipv4(2, 2, "downlink packet");
    const std::string up6 = Ipv4(3, 3, "nsapi six");
    // Both directions use NSAPI 5 and N-PDU 1, so just the message's direction can keep their
    // segments apart.
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_LLSND_UNITDATA_REQ"),
                          PeerBuffer(UnitData(5, true, true, 0, 1, up.substr(0, 10)))));
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_LLSND_UNITDATA_IND"),
                          PeerBuffer(UnitData(5, true, true, 0, 1, down.substr(0, 10)))));
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_LLSND_DATA_REQ"), PeerBuffer(SnData(6, true, false, 9, up6))));
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_LLSND_UNITDATA_IND"),
                          PeerBuffer(UnitData(5, false, false, 1, 1, down.substr(10)))));
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_LLSND_UNITDATA_REQ"),
                          PeerBuffer(UnitData(5, false, false, 1, 1, up.substr(10)))));
    EXPECT_EQ(h.Packets(), (Packets{up6, down, up}));
}

TEST(SapLlsnd, ANewNpduCompletesTheUnfinishedOneFirst) {
    Harness h("llsnd");
    const uint32_t id = h.ids.Id("MSG_ID_LLSND_UNITDATA_IND");
    const std::string first = Ipv4(1, 1, "first packet, cut short");
    const std::string second = Ipv4(2, 2, "second packet whole");
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(7, true, true, 0, 100, first.substr(0, 25)))));
    // The stored N-PDU 100 still waits for more, but 101 on the same NSAPI shows that no more will
    // come, so it is written as it stands, 25 bytes long.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(7, true, false, 0, 101, second))));
    // Two packets from one record: the incomplete one, then the new one.
    EXPECT_EQ(h.Packets(), (Packets{first.substr(0, 25), second}));
}

TEST(SapLlsnd, SnDataSegmentsAndATypeChange) {
    Harness h("llsnd");
    const uint32_t id = h.ids.Id("MSG_ID_LLSND_DATA_IND");
    const std::string packet = Ipv4(4, 4, std::string(60, 'd'));
    EXPECT_TRUE(h.Process(id, PeerBuffer(SnData(8, true, true, 3, packet.substr(0, 20)))));
    EXPECT_TRUE(h.Process(id, PeerBuffer(SnData(8, false, true, 0, packet.substr(20, 20)))));
    EXPECT_TRUE(h.Process(id, PeerBuffer(SnData(8, false, false, 0, packet.substr(40)))));
    // An SN-DATA PDU in progress is completed by an SN-UNITDATA one.
    const std::string part = Ipv4(5, 5, "part");
    const std::string whole = Ipv4(6, 6, "whole");
    EXPECT_TRUE(h.Process(id, PeerBuffer(SnData(8, true, true, 4, part))));
    // The PDU type comes from the T bit of its first octet, not from the message: here an
    // SN-UNITDATA PDU arrives in MSG_ID_LLSND_DATA_IND.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(8, true, false, 0, 5, whole))));
    EXPECT_EQ(h.Packets(), (Packets{packet, part, whole}));
}

TEST(SapLlsnd, WhatDoesNotFitIsDropped) {
    Harness h("llsnd");
    const uint32_t id = h.ids.Id("MSG_ID_LLSND_UNITDATA_IND");
    // The records below are accepted as messages of this extractor, hence EXPECT_TRUE, but their
    // content is dropped; the empty capture further down is the real check.
    const std::string p = Ipv4(1, 1, "x");
    // NSAPIs outside 5..9.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(4, true, false, 0, 1, p))));
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(10, true, false, 0, 1, p))));
    // A segment number of 6 or more, more data than a segment holds, a PDU
    // shorter than its header.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(5, false, false, 6, 1, p))));
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(5, true, false, 0, 1, std::string(1505, 'z')))));
    // 0x65 is F, T and NSAPI 5, so this claims to be a first SN-UNITDATA segment and ends after
    // two bytes.
    EXPECT_TRUE(h.Process(id, PeerBuffer(std::string("\x65\x00", 2))));
    // Segments that join to more than 2000 bytes.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(9, true, true, 0, 2, std::string(1500, 'a')))));
    // 1500 + 600 is 2100, over the limit, although each segment would fit by itself.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(9, false, false, 1, 2, std::string(600, 'b')))));
    EXPECT_TRUE(h.Packets().empty());
    // The contexts still work afterwards.
    EXPECT_TRUE(h.Process(id, PeerBuffer(UnitData(9, true, false, 0, 3, p))));
    EXPECT_EQ(h.Packets(), Packets{p});
}

TEST(SapGrr, TakesTheSnPduOutOfLlcUiFrames) {
    Harness h("grr");
    const std::string packet = Ipv4(8, 8, "over llc");
    const std::string sn = UnitData(5, true, false, 0, 1, packet);
    // Three header bytes stand before the SN-PDU and three check bytes after it; both must be
    // removed, or the packet would end in FCS.
    auto llc = [&](uint8_t address, uint8_t control1, uint8_t control2) {
        return std::string{static_cast<char>(address), static_cast<char>(control1),
                           static_cast<char>(control2)} +
               sn + "FCS";
    };
    const uint32_t req = h.ids.Id("MSG_ID_GRR_DATA_REQ");
    // The SAPI is in the low four bits of the address: 0x43 gives 3 and 0x0B gives 11, both taken,
    // while 0x44 gives 4. The top three bits of the second byte, 110 in 0xC0 and 0xC1, mark a UI
    // frame.
    EXPECT_TRUE(h.Process(req, PeerBuffer(llc(0x43, 0xC0, 0x00))));
    // SAPI 4, an I frame, bit 1 of the third byte set: not taken.
    EXPECT_FALSE(h.Process(req, PeerBuffer(llc(0x44, 0xC0, 0x00))));
    EXPECT_FALSE(h.Process(req, PeerBuffer(llc(0x43, 0x80, 0x00))));
    EXPECT_FALSE(h.Process(req, PeerBuffer(llc(0x43, 0xC0, 0x02))));
    EXPECT_FALSE(h.Process(req, PeerBuffer("\x43\xC0\x00"
                                           "FCS")));
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_GRR_DATA_IND"), PeerBuffer(llc(0x0B, 0xC1, 0x00))));
    EXPECT_EQ(h.Packets(), (Packets{packet, packet}));
}

namespace {
// Each entry is a type and its bytes; descriptors are type 1 and data buffers type 2, and they
// must alternate to count as pairs.
std::string SapGpdList(const std::vector<std::pair<uint8_t, std::string>>& entries, uint16_t gpdLength = 4) {
    return lmgcap_test::GpdListBuffer(entries, gpdLength);
}
} // namespace

TEST(SapR8Generic, GathersTheDataBuffersOfADescriptorList) {
    Harness h("r8generic");
    const uint32_t id = h.ids.Id("MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND");
    const std::string packet = Ipv4(0x77, 0x88, std::string(50, 'q'));
    const std::string list =
        SapGpdList({{1, "desc"}, {2, packet.substr(0, 30)}, {1, "d"}, {2, packet.substr(30)}});
    EXPECT_TRUE(h.Process(id, list));
    // A wrong type ends the walk: only the first pair counts.
    const std::string other = Ipv4(0x99, 0x11, "other");
    // After the first pair a type 1 is due, but type 2 follows, so stray and never are both left
    // out.
    EXPECT_TRUE(h.Process(id, SapGpdList({{1, "d"}, {2, other}, {2, "stray"}, {2, "never"}})));
    // A list without a pair gives no packet.
    EXPECT_FALSE(h.Process(id, SapGpdList({{1, "only a descriptor"}})));
    EXPECT_EQ(h.Packets(), (Packets{packet, other}));

    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The index counts pairs from 0: 1 is the second pair, and 2 is past the end and gives false.
    EXPECT_TRUE(GetGpdDataBuffer(reinterpret_cast<const uint8_t*>(list.data()),
                                 static_cast<uint32_t>(list.size()), 1, data, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), packet.substr(30));
    EXPECT_FALSE(GetGpdDataBuffer(reinterpret_cast<const uint8_t*>(list.data()),
                                  static_cast<uint32_t>(list.size()), 2, data, length));
}

TEST(SapR8Generic, MalformedDescriptorListsGiveNothing) {
    struct Case {
        const char* what;
        std::string list;
    };
    std::string negative = SapGpdList({{1, "d"}, {2, "data"}});
    // The first entry's length is in bytes 16 and 17 and is read as signed, so FF FF is -1.
    negative[8 + 4 + 4] = static_cast<char>(0xFF); // first entry length -1
    negative[8 + 4 + 4 + 1] = static_cast<char>(0xFF);
    std::string byte10 = SapGpdList({{1, "d"}, {2, "data"}});
    byte10[10] = 1;
    const Case cases[] = {
        {"shorter than its header", std::string(12, '\0')},
        {"GPD longer than the buffer", SapGpdList({{1, "d"}, {2, "data"}}, 4).substr(0, 14)},
        {"byte 10 not 0", byte10},
        {"negative entry length", negative},
        {"entry longer than the rest", SapGpdList({{1, "d"}, {2, "data"}}).substr(0, 24)},
    };
    for (const Case& c : cases) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        EXPECT_FALSE(GetGpdDataBuffer(reinterpret_cast<const uint8_t*>(c.list.data()),
                                      static_cast<uint32_t>(c.list.size()), 0, data, length))
            << c.what;
    }
}

TEST(SapR8Generic, AnOversizedDescriptorRecordIsReported) {
    Harness h("r8generic");
    const uint32_t id = h.ids.Id("MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND");
    std::string list = SapGpdList({{1, "d"}, {2, Ipv4(1, 1, "x")}});
    // The list at the front stays well formed, so the size alone, 0x4000 or 16384 bytes, causes
    // the refusal.
    list.resize(0x4000, '\0');
    auto r = MakeRecord(id, list, "", "", 1000, 42);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(h.Process(*r));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Buffer overflow! PS Msg index: 42 , Length: 16384\n");
    EXPECT_TRUE(h.Packets().empty());
}

TEST(SapR8Generic, APacketSeenInTheLlsndLayerIsWrittenOnce) {
    Harness h("r8generic");
    const std::string v4 = Ipv4(0xABCD, 0x1357, "written once");
    const std::string v6 = Ipv6("always written");
    const std::string fresh = Ipv4(0, 0, "id and checksum zero"); // not in an empty ring
    EXPECT_TRUE(
        h.Process(h.ids.Id("MSG_ID_LLSND_UNITDATA_IND"), PeerBuffer(UnitData(5, true, false, 0, 1, v4))));
    // Taken but not written, as the LLSND layer has already given this id and checksum.
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_PS_DATA_IND"), PeerBuffer(v4)));
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_LLSND_DATA_IND"), PeerBuffer(SnData(6, true, false, 1, v6))));
    // The fixed IPv6 header has no id or checksum to compare, so the packet is written a second
    // time.
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_PS_DATA_REQ"), PeerBuffer(v6)));
    // Unused ring entries must not match: a packet with id 0 and checksum 0 would be lost if
    // zeroed entries counted.
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT"), PeerBuffer(fresh)));
    EXPECT_EQ(h.Packets(), (Packets{v4, v6, v6, fresh}));
}

TEST(SapR8Generic, TheRingForgetsAfterTwentyPackets) {
    Harness h("r8generic");
    const uint32_t llsnd = h.ids.Id("MSG_ID_LLSND_UNITDATA_IND");
    const std::string first = Ipv4(1000, 1, "first");
    EXPECT_TRUE(h.Process(llsnd, PeerBuffer(UnitData(5, true, false, 0, 0, first))));
    // Ids 1 to 20 with the same checksum are new packets that fill the ring of 20 and push out id
    // 1000. Each N-PDU is complete in itself, so each one is written.
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(h.Process(
            llsnd, PeerBuffer(UnitData(5, true, false, 0, i, Ipv4(static_cast<uint16_t>(i), 1, "n")))));
    // The first packet's entry was overwritten by the 21st.
    EXPECT_TRUE(h.Process(h.ids.Id("MSG_ID_PS_DATA_IND"), PeerBuffer(first)));
    // 21 packets from LLSND and the first one again make 22; were it still remembered, there would
    // be 21.
    EXPECT_EQ(h.Packets().size(), 22u);
}

TEST(SapPcapng, BlocksCarryTheRecordAndFrameNumbers) {
    Harness h("generic", kFlagPcapng);
    const std::string packet = Ipv4(1, 2, "x");
    // 4321 is the frame and 17 the record number; the comment shows the record number as Index and
    // the frame as Time.
    auto r = MakeRecord(h.ids.Id("MSG_ID_PS_DATA_IND"), PeerBuffer(packet), "", "", 4321, 17);
    EXPECT_TRUE(h.Process(*r));
    const Capture c = h.Result();
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.linkType, 101u);
    ASSERT_EQ(c.packets.size(), 1u);
    EXPECT_EQ(c.packets[0].bytes, packet);
    EXPECT_EQ(c.packets[0].comment, "Lumbrix Index:       17  Time:    4321");
}

// Hostile peer buffers: every extractor takes random records of its own
// messages (random PDU headers, SN-PDUs, LLC frames and descriptor lists)
// without reading outside them; what it writes stays a valid capture.
TEST(SapHostileInput, RandomRecordsOfEveryExtractor) {
    std::mt19937 rng(12345);
    for (std::string_view option : SapOptionNames()) {
        for (int flags : {0, kFlagPcapng}) {
            // One harness serves all 400 records, so leftover segments and ring entries from
            // earlier records meet later ones.
            Harness h(std::string(option), flags);
            // Only ids the extractor has registered are drawn, since records with others would be
            // refused for their id.
            std::vector<uint32_t> ids;
            for (int i = 0; i < h.sap->IdCount(); ++i)
                ids.push_back(static_cast<uint32_t>(h.sap->IdAt(i)));
            // The inner extractor keeps its own id list, so its messages have to be added
            // separately.
            if (auto* r8 = dynamic_cast<SapR8Generic*>(h.sap.get()))
                for (int i = 0; i < r8->Llsnd().IdCount(); ++i)
                    ids.push_back(static_cast<uint32_t>(r8->Llsnd().IdAt(i)));
            for (int n = 0; n < 400; ++n) {
                std::string peer(rng() % 300, '\0');
                for (char& c : peer)
                    c = static_cast<char>(rng());
                // At least 8 bytes are needed for the header, which also keeps the modulus at 1 or
                // more. The PDU length is at most size - 8: in a buffer of 100 bytes, 0 to 92.
                if (peer.size() >= 8 && rng() % 2) {
                    // A header that points inside the buffer now and then.
                    const size_t pdu = rng() % (peer.size() - 7);
                    peer[0] = static_cast<char>(pdu);
                    peer[1] = static_cast<char>(pdu >> 8);
                    // With up to 15 free bytes the PDU may still run past the end: length 92 and 1
                    // free byte need 101 of 100.
                    peer[4] = static_cast<char>(rng() % 16);
                    peer[5] = 0;
                }
                std::string local(rng() % 24, '\0');
                for (char& c : local)
                    c = static_cast<char>(rng());
                auto r =
                    MakeRecord(ids[rng() % ids.size()], peer, local, rng() % 2 ? h.sap->GetName() : "OTHER",
                               static_cast<uint32_t>(rng()), static_cast<int32_t>(n));
                h.Process(*r);
            }
            EXPECT_TRUE(h.Result().ok) << option;
        }
    }
}
