#pragma once
// The packet extractors. A `Sap` picks the PS records of one protocol
// boundary of the target's data path by message id, takes the IP packet out
// of each one (the peer PDU, a downlink descriptor list, or reassembled SNDCP
// segments) and writes it to the capture.
//
// The peer buffer of a record begins with the target's header: a 16-bit PDU
// length at byte 0 and a 16-bit free header space at byte 4; the PDU (the
// "peer PDU") starts at byte 8 plus the free header space. A header whose PDU
// does not lie within the peer buffer gives no packet.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PacketCapture.h"
#include "PacketRecord.h"
#include "Sndcp.h"

namespace lmgcap {

class Sap {
public:
    static constexpr int kMaxIds = 10;
    static constexpr uint32_t kPeerHeaderSize = 8;

    Sap();
    virtual ~Sap();
    Sap(const Sap&) = delete;
    Sap& operator=(const Sap&) = delete;

    // Looks the extractor's message names up and appends their ids (an
    // absent name is registered as -1 and matches no record).
    virtual void RegisterIds(const MessageIdSource& ids) = 0;
    // Writes the packet of a matching record; true when the record matched
    // and gave a packet.
    virtual bool ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area, CaptureOutput& out);
    // The index of the first registered id equal to the record's message id,
    // when the record has a peer buffer that copies into area; else -1.
    virtual int Match(const PacketRecord& record, int32_t number, uint8_t* area);
    // Writes the current packet: a pcapng block under kFlagPcapng, else a
    // pcap record.
    virtual void WriteRecord(CaptureOutput& out);
    virtual void WritePcapngBlock(CaptureOutput& out);
    virtual void SetFlags(int flags) { flags_ = flags; }
    virtual const char* GetName() const = 0;

    int Flags() const { return flags_; }
    uint32_t LinkType() const { return linkType_; }
    int IdCount() const { return idCount_; }
    int32_t IdAt(int i) const { return ids_[i]; }
    int Direction() const { return direction_; }
    const uint8_t* Packet() const { return packet_; }
    uint32_t PacketLength() const { return packetLength_; }
    const PacketTime& Time() const { return time_; }
    // The clock base the packet times use (default: the process-wide one).
    virtual void SetTimeBase(PacketTimeBase* base) { timeBase_ = base; }

    // Converts the record's time into the current packet's times.
    void ComputeTime(const PacketRecord& record);
    // Runs the current packet (an SN-PDU) through SNDCP reassembly in the
    // current direction and writes each packet completed (remembering it in
    // the ring). The number written.
    int WriteSndcpPackets(CaptureOutput& out);
    SndcpReassembler& Sndcp();

protected:
    void RegisterNames(const MessageIdSource& ids, std::initializer_list<const char*> names);
    // The current packet becomes the peer PDU of the copy in area; false when
    // the header does not describe a PDU within the copied bytes.
    bool TakePeerPdu(uint8_t* area);
    void SetPacket(const uint8_t* packet, uint32_t length) {
        packet_ = packet;
        packetLength_ = length;
    }
    void ClearPacket() { SetPacket(nullptr, 0); }
    // The bytes copied by the last successful Match.
    uint32_t PeerCopyLength() const { return peerCopyLength_; }

    int32_t ids_[kMaxIds];
    int idCount_ = 0;
    int flags_ = 0;
    int direction_ = SndcpReassembler::kDownlink;
    uint32_t linkType_ = kPcapLinkTypeRawIp;
    PacketTime time_;

private:
    const uint8_t* packet_ = nullptr;
    uint32_t packetLength_ = 0;
    uint32_t peerCopyLength_ = 0;
    PacketTimeBase* timeBase_;
    std::unique_ptr<SndcpReassembler> sndcp_;
};

// Extractors whose packet is the peer PDU of the records of their messages.
class SapPeerPdu : public Sap {
public:
    SapPeerPdu(const char* name, std::initializer_list<const char*> messages);
    void RegisterIds(const MessageIdSource& ids) override;
    const char* GetName() const override { return name_; }

private:
    const char* name_;
    const char* messages_[kMaxIds];
    int messageCount_ = 0;
};

// "generic": the PS data service.
class SapGeneric : public SapPeerPdu {
public:
    SapGeneric() : SapGeneric("GENERIC_SAP") {}

protected:
    explicit SapGeneric(const char* name);
};

// The modem data multiplexer's boundaries: the generic messages, taken only
// when the record's SAP name is the extractor's name.
class SapRatdm : public SapGeneric {
public:
    int Match(const PacketRecord& record, int32_t number, uint8_t* area) override;

protected:
    explicit SapRatdm(const char* name) : SapGeneric(name) {}
};

class SapRatdmTcpip : public SapRatdm {
public:
    SapRatdmTcpip() : SapRatdm("RATDM_TCPIP_SAP") {}
};
class SapCmuxRatdm : public SapRatdm {
public:
    SapCmuxRatdm() : SapRatdm("CMUX_RATDM_SAP") {}
};
class SapRatdmPpp : public SapRatdm {
public:
    SapRatdmPpp() : SapRatdm("RATDM_PPP_SAP") {}
};
class SapNdisRatdm : public SapRatdm {
public:
    SapNdisRatdm() : SapRatdm("NDIS_RATDM_SAP") {}
};

#define LMGCAP_PEER_PDU_SAP(Class, Name, ...)                                                                \
    class Class : public SapPeerPdu {                                                                        \
    public:                                                                                                  \
        Class() : SapPeerPdu(Name, {__VA_ARGS__}) {}                                                         \
    }
LMGCAP_PEER_PDU_SAP(SapTcpipTcm, "TCPIP_TCM_SAP", "MSG_ID_TCPIP_TCM_DATA_REQ", "MSG_ID_TCPIP_TCM_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapTcmSnd, "TCM_SND_SAP", "MSG_ID_SN_UNITDATA_REQ", "MSG_ID_SN_UNITDATA_IND");
LMGCAP_PEER_PDU_SAP(SapTcpipPpp, "TCPIP_PPP_SAP", "MSG_ID_TCPIP_PPP_DATA_REQ", "MSG_ID_TCPIP_PPP_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapTcmRatdm, "TCM_RATDM_SAP", "MSG_ID_TCM_RATDM_DATA_REQ", "MSG_ID_TCM_RATDM_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapRatdmSndcp, "RATDM_SNDCP_SAP", "MSG_ID_RATDM_SNDCP_DATA_REQ",
                    "MSG_ID_RATDM_SNDCP_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapRatdmRabm, "RATDM_RABM_SAP", "MSG_ID_RATDM_RABM_DATA_REQ",
                    "MSG_ID_RATDM_RABM_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapPdcpDrlc, "PDCP_DRLC_SAP", "MSG_ID_RLC_AM_DATA_REQ", "MSG_ID_RLC_AM_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapTcpipLoop, "TCPIP_LOOP_SAP", "MSG_ID_TCPIP_LOOPBK_DATA_IND");
LMGCAP_PEER_PDU_SAP(SapTcmCmux, "TCM_CMUX_SAP", "MSG_ID_CMUX_PKT_DATA_REQ", "MSG_ID_CMUX_PKT_DATA_IND");
#undef LMGCAP_PEER_PDU_SAP

// "llsnd": SN-PDUs between LLC and SNDCP, written through reassembly.
class SapLlsnd : public Sap {
public:
    void RegisterIds(const MessageIdSource& ids) override;
    bool ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area,
                       CaptureOutput& out) override;
    int Match(const PacketRecord& record, int32_t number, uint8_t* area) override;
    void WriteRecord(CaptureOutput& out) override;
    const char* GetName() const override { return "LLSND_SAP"; }
};

// "grr": LLC UI frames between GRR and LLC; their SN-PDUs go through
// reassembly.
class SapGrr : public Sap {
public:
    void RegisterIds(const MessageIdSource& ids) override;
    bool ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area,
                       CaptureOutput& out) override;
    const char* GetName() const override { return "GRR_SAP"; }
    // The SN-PDU of an LLC frame: SAPI 3, 5, 9 or 11, a UI frame, bit 1 of
    // the third byte clear; false for any other frame.
    static bool TakeSnPdu(const uint8_t* frame, uint32_t length, const uint8_t*& pdu, uint32_t& pduLength);
};

// "wifi": Ethernet frames to and from the WiFi driver.
class SapTcpipWndrv : public SapPeerPdu {
public:
    SapTcpipWndrv();
    bool ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area,
                       CaptureOutput& out) override;
    static constexpr uint32_t kEthernetHeaderSize = 14;
    // Bytes of the local parameter the Ethernet header takes (MACs, EtherType).
    static constexpr uint32_t kLocalParameterNeeded = 18;
};

// "r8generic": the downlink descriptor lists of the data path, the PS data
// service and the LLC/SNDCP boundary, each IPv4 packet once.
class SapR8Generic : public Sap {
public:
    SapR8Generic();
    void RegisterIds(const MessageIdSource& ids) override;
    bool ProcessRecord(const PacketRecord& record, int32_t number, uint8_t* area,
                       CaptureOutput& out) override;
    int Match(const PacketRecord& record, int32_t number, uint8_t* area) override;
    void WriteRecord(CaptureOutput& out) override;
    void SetFlags(int flags) override;
    const char* GetName() const override { return "R8GENERIC_SAP"; }
    SapLlsnd& Llsnd() { return llsnd_; }
    void SetTimeBase(PacketTimeBase* base) override {
        Sap::SetTimeBase(base);
        llsnd_.SetTimeBase(base);
    }

    // The largest peer buffer of a descriptor-list record.
    static constexpr uint32_t kMaxGpdPeerLength = 0x3FFF;

private:
    SapLlsnd llsnd_;
    bool llsndRecord_ = false;
};

// The data buffer of the i-th descriptor/data pair of a downlink descriptor
// list; false when the list has no such pair or is malformed.
bool GetGpdDataBuffer(const uint8_t* peer, uint32_t length, int i, const uint8_t*& data,
                      uint32_t& dataLength);

// Any option that names no extractor.
class SapNull : public Sap {
public:
    void RegisterIds(const MessageIdSource&) override {}
    const char* GetName() const override { return "NULL"; }
};

// The extractor an option names ("generic", "r8generic", ...), SapNull for any
// other text.
std::unique_ptr<Sap> CreateSap(std::string_view option);
// The option names in table order.
std::vector<std::string_view> SapOptionNames();

} // namespace lmgcap
