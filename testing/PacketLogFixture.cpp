/*
 * Builds the inputs for packet extraction tests: an engine loaded with a small target database,
 * and primitive and trace records to go with it. The message name list is the single source of
 * ids: its order gives both the enumeration put into the database and the ids written into
 * records, so the two agree. FillPacketTestDatabase has to succeed on an engine before
 * PacketTestRecord is asked for a stored frame, because PsFrameBuilder looks up the header layout
 * in the engine's primary database. Records without a stored frame need only the name list.
 */
#include "PacketLogFixture.h"

#include <stdexcept>

#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "TestTargetDb.h"
#include "TraceFilterSet.h"

const std::vector<std::string>& PacketTestMessageNames() {
    // The position in this list is the id, so inserting or reordering a name shifts the ids of
    // those after it. The third entry, MSG_ID_PS_DATA_IND, gets 0x200 + 2 = 0x202.
    static const std::vector<std::string> names = {
        "MSG_ID_PS_DATA_REQ",           "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT",
        "MSG_ID_PS_DATA_IND",           "MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND",
        "MSG_ID_LLSND_UNITDATA_REQ",    "MSG_ID_LLSND_DATA_REQ",
        "MSG_ID_LLSND_UNITDATA_IND",    "MSG_ID_LLSND_DATA_IND",
        "MSG_ID_TCPIP_TCM_DATA_REQ",    "MSG_ID_TCPIP_TCM_DATA_IND",
        "MSG_ID_GRR_DATA_REQ",          "MSG_ID_GRR_DATA_IND",
        "MSG_ID_SN_UNITDATA_REQ",       "MSG_ID_SN_UNITDATA_IND",
        "MSG_ID_TCPIP_PPP_DATA_REQ",    "MSG_ID_TCPIP_PPP_DATA_IND",
        "MSG_ID_TCPIP_WNDRV_DATA_REQ",  "MSG_ID_TCPIP_WNDRV_DATA_IND",
        "MSG_ID_TCM_RATDM_DATA_REQ",    "MSG_ID_TCM_RATDM_DATA_IND",
        "MSG_ID_RATDM_SNDCP_DATA_REQ",  "MSG_ID_RATDM_SNDCP_DATA_IND",
        "MSG_ID_RATDM_RABM_DATA_REQ",   "MSG_ID_RATDM_RABM_DATA_IND",
        "MSG_ID_RLC_AM_DATA_REQ",       "MSG_ID_RLC_AM_DATA_IND",
        "MSG_ID_TCPIP_LOOPBK_DATA_IND", "MSG_ID_CMUX_PKT_DATA_REQ",
        "MSG_ID_CMUX_PKT_DATA_IND",     "MSG_ID_UNRELATED",
    };
    return names;
}

int32_t PacketTestMessageId(const std::string& name) {
    const auto& names = PacketTestMessageNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return kPacketTestFirstMessageId + static_cast<int32_t>(i);
    return -1;
}

bool FillPacketTestDatabase(LumbrixTran& engine) {
    TestTargetDb db;
    db.Typedef("kal_uint8", "unsigned char");
    db.Typedef("kal_uint16", "unsigned short");
    db.Typedef("kal_uint32", "unsigned int");
    // Enumerators without a value continue from the one before, so MOD_RATDM is 0x11;
    // PacketTestRecord uses 0x10 and 0x11 as its source and destination modules.
    db.Enum("module_type", "MOD_NIL = 0, MOD_TCPIP = 0x10, MOD_RATDM, MOD_LLC, MOD_SNDCP, MOD_TST = 0x3F", 2);
    db.Enum("sap_type",
            "SAP_NIL = 0, RATDM_TCPIP_SAP = 3, CMUX_RATDM_SAP, RATDM_PPP_SAP, NDIS_RATDM_SAP, OTHER_SAP", 1);
    std::string messages;
    for (const std::string& name : PacketTestMessageNames()) {
        // The separator goes in front of every entry but the first, giving "MSG_ID_PS_DATA_REQ =
        // 512, MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT = 513" and so on.
        messages += messages.empty() ? "" : ", ";
        messages += name + " = " + std::to_string(PacketTestMessageId(name));
    }
    db.Enum("msg_type", messages, 2);
    db.Typedef("module_id_t", "module_type");
    db.Struct("tst_log_prim_header_struct", PsFrameBuilder::PrimitiveHeaderMembers());
    // These structures use kal_uint8, kal_uint16, kal_uint32 and module_id_t without declaring
    // them, so the typedefs above are part of what this call needs.
    PsFrameBuilder::DeclareTraceHeaders(db);
    // A failed load returns before the filter set and the trace class names are touched.
    if (!db.LoadInto(engine.primaryDb, &engine.secondaryDb, &engine.globalVariables))
        return false;
    const struct {
        uint32_t id;
        const char* name;
    } saps[] = {{kPacketTestSapRatdmTcpip, "RATDM_TCPIP_SAP"},
                {kPacketTestSapCmuxRatdm, "CMUX_RATDM_SAP"},
                {kPacketTestSapRatdmPpp, "RATDM_PPP_SAP"},
                {kPacketTestSapNdisRatdm, "NDIS_RATDM_SAP"},
                {kPacketTestSapOther, "OTHER_SAP"}};
    // Entries from an earlier fill or another source are dropped, so that just the five below
    // remain. Their ids must equal the sap_type values above.
    engine.filterSet.psSaps.clear();
    for (const auto& s : saps) {
        SapItem item;
        item.name = s.name;
        item.sapValue = static_cast<int32_t>(s.id);
        engine.filterSet.psSaps[static_cast<int32_t>(s.id)] = item;
    }
    TraceClassNames() = {"TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
    engine.InvalidateDatabaseBlock();
    return true;
}

std::string PacketPeerBuffer(const std::string& pdu, uint16_t freeHeaderSpace) {
    // An 8-byte head and the free space, all zero at first. A 300-byte PDU with 4 bytes of free
    // space gives 2C 01 00 00 04 00 00 00, four zeros and the PDU, 312 bytes in all. Only the low
    // 16 bits of the PDU length are stored.
    std::string s(8 + freeHeaderSpace, '\0');
    s[0] = static_cast<char>(pdu.size());
    s[1] = static_cast<char>(pdu.size() >> 8);
    s[4] = static_cast<char>(freeHeaderSpace);
    s[5] = static_cast<char>(freeHeaderSpace >> 8);
    return s + pdu;
}

PS_Trc_Prim PacketTestRecord(const LumbrixTran& engine, const std::string& message, const std::string& peer,
                             const std::string& local, uint32_t sapId, uint32_t frame, FileTime time,
                             bool frameStored) {
    PS_Trc_Prim r;
    r.kind = kPsPrimitive;
    r.srcModId = 0x10;
    r.destModId = 0x11;
    // A name that is not in the list yields -1, which becomes 0xFFFFFFFF here instead of an error.
    r.msgId = static_cast<uint32_t>(PacketTestMessageId(message));
    r.sapId = sapId;
    r.frameNumber = frame;
    // The frame number doubles as the time stamp, so one argument sets both header words.
    r.timeStamp = frame;
    r.time = time;
    if (!local.empty())
        r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    if (!peer.empty())
        r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    if (frameStored) {
        // Runs after the buffers and header fields are set, since the frame is encoded from them.
        // It throws std::invalid_argument when the database has no primitive header structure.
        const Bytes payload = PsFrameBuilder(engine.primaryDb).Primitive(r);
        r.frameType = 96;
        r.SetRawFrame(payload.data(), static_cast<uint32_t>(payload.size()));
    }
    return r;
}

PS_Trc_Prim PacketTestTrace(uint32_t frame, FileTime time) {
    PS_Trc_Prim r;
    r.kind = kPsTrace;
    r.msgId = static_cast<uint32_t>(PacketTestMessageId("MSG_ID_PS_DATA_IND"));
    r.timeStamp = frame;
    r.time = time;
    r.text = "a trace";
    return r;
}
