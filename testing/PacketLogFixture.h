#pragma once
// Logs of user-plane packets for the packet extraction tests and benchmark: a
// target database whose message-id enumeration names the data-path messages
// (each with its own id from kPacketTestFirstMessageId on), a module-id
// enumeration, SAP entries of the multiplexer boundaries, the PS primitive
// and trace headers; and PS primitive records carrying a peer buffer (and a
// local parameter), in stored form or as raw frames of type 96.
//
//   LumbrixTran engine;
//   FillPacketTestDatabase(engine);
//   PS_Trc_Prim r = PacketTestRecord(engine, "MSG_ID_PS_DATA_IND", PacketPeerBuffer(ipPacket), {}, 0, 1000,
//                                    time, frameStored);
//   WriteTestLog(engine, path, {{.ps = {r}}}, {.frameStored = frameStored});
#include <cstdint>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "Time.h"

class LumbrixTran;

inline constexpr int32_t kPacketTestFirstMessageId = 0x200;
// SAP ids of the database's SAP entries named like the multiplexer extractors.
inline constexpr uint32_t kPacketTestSapRatdmTcpip = 3;
inline constexpr uint32_t kPacketTestSapCmuxRatdm = 4;
inline constexpr uint32_t kPacketTestSapRatdmPpp = 5;
inline constexpr uint32_t kPacketTestSapNdisRatdm = 6;
inline constexpr uint32_t kPacketTestSapOther = 7;

// The message names of the database in id order.
const std::vector<std::string>& PacketTestMessageNames();
// The id of a message name; -1 when the database lacks it.
int32_t PacketTestMessageId(const std::string& name);

// Loads the database into the engine (master part, trace-class names, filter
// set SAP entries). False when it cannot be built.
bool FillPacketTestDatabase(LumbrixTran& engine);

// The target's peer buffer around a PDU: PDU length, free header space, the
// free space (zeros), the PDU.
std::string PacketPeerBuffer(const std::string& pdu, uint16_t freeHeaderSpace = 0);

// A PS primitive of that message with the given buffers, SAP id, target frame
// number (its third word) and time. frameStored: the record also carries the
// raw frame (type 96) it decodes from.
PS_Trc_Prim PacketTestRecord(const LumbrixTran& engine, const std::string& message, const std::string& peer,
                             const std::string& local, uint32_t sapId, uint32_t frame, FileTime time,
                             bool frameStored);
// A PS trace record (kind 0) that no extractor takes.
PS_Trc_Prim PacketTestTrace(uint32_t frame, FileTime time);
