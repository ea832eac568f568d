#pragma once
// One PS record of the log as the packet extractors see it, and the sources
// an extractor takes the rest from (message ids by name; the record's local
// parameter and peer buffer).
#include <cstdint>
#include <string>
#include <string_view>

#include "Time.h"

class PS_Trc_Prim;

namespace lmgcap {

// The peer copy area an extractor works in.
constexpr uint32_t kPeerCopyAreaSize = 16384;
// Raw-frame bytes a packet record keeps.
constexpr uint32_t kPacketRecordRawBytes = 256;

struct PacketRecord {
    int32_t number = 0; // record number in the log
    // 0 trace (record kinds 0, 16, 17), 3 error text (7), 4 empty (8),
    // 2 GPS (10), 1 all others.
    int32_t kindCode = 0;
    uint32_t firstWord = 0;
    uint32_t secondWord = 0;
    uint32_t thirdWord = 0; // the target frame number the packet times use
    FileTime time = 0;      // 0 for logs of version 3.2 and older
    uint32_t srcModId = 0;
    uint32_t destModId = 0;
    uint32_t msgId = 0;
    uint32_t sapId = 0;
    uint32_t extraWord = 0;  // the word after the SAP id
    std::string srcModName;  // at most 31 characters
    std::string destModName; // at most 31
    std::string sapName;     // at most 31
    std::string msgName;     // at most 63
    std::string text;        // at most 511
    uint8_t traceClass = 0;
    std::string className; // at most 63
    uint16_t localLen = 0;
    uint16_t peerLen = 0;
    uint8_t raw[kPacketRecordRawBytes] = {};
    uint32_t rawCount = 0;
    int32_t traceHeaderSize = 0;
    // The record the values came from (owned by the reader; valid while the
    // extractor handles this record). Its buffers are copied from here, so the
    // record is read from the log once per packet.
    const PS_Trc_Prim* source = nullptr;
};

// The kind code of a PS record kind.
int32_t PacketKindCode(int32_t recordKind);

// Message ids by name from the log's database.
class MessageIdSource {
public:
    // The id of that name in the message-id enumeration; -1 when absent.
    virtual int32_t GetMessageId(std::string_view name) const = 0;

protected:
    ~MessageIdSource() = default;
};

// Copies the record's peer buffer (or local parameter) into a buffer of
// kPeerCopyAreaSize bytes: false when it has none or its length is not
// 1..kPeerCopyAreaSize. length receives the bytes copied.
bool CopyPeerBuffer(const PacketRecord& record, uint8_t* area, uint32_t& length);
bool CopyLocalParameter(const PacketRecord& record, uint8_t* area, uint32_t& length);
// The record's peer buffer (or local parameter) in place, on the same terms.
bool PeerBufferView(const PacketRecord& record, const uint8_t*& data, uint32_t& length);
bool LocalParameterView(const PacketRecord& record, const uint8_t*& data, uint32_t& length);

// The plain fields of a record (everything but the names, the class name and
// the trace header size, which need the log's database). hasTime: the log
// stores record times (newer than 3.2).
void FillPacketFields(const PS_Trc_Prim& source, int32_t number, bool hasTime, PacketRecord& record);

} // namespace lmgcap
