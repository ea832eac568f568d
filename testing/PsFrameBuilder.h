#pragma once
// Builds the payloads of PS frames from the records they stand for, laid out
// by the header structures of a target database, so that tests of the PS
// decoder state records instead of bytes:
//
//   TestTargetDb decl;
//   PsFrameBuilder::DeclareHeaders(decl);
//   TargetTypeDB db;
//   decl.LoadInto(db);
//   PsFrameBuilder build(db);
//   PS_Trc_Prim prim;                  // srcModId, msgId, buffers, ...
//   Bytes payload = build.Primitive(prim);
//   Bytes wire = FrameEncoder().PsFrame(96, payload);   // as the link carries it
//
// Header fields are written by name with their declared types in processor
// 0's published byte order (the order of the last database read). Builders
// throw std::invalid_argument for a structure the database lacks or a field
// name it does not have.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "FrameEncoder.h"

class PS_Trc_Prim;
class TargetTypeDB;
class TestTypeDb;

// How one part of a compressed primitive travels: as it stands (coded =
// false, org_len 0), or run-length coded with the part placed at `offset` of
// the coded data behind `offset` filler bytes and followed by `trailer` more.
struct PsFramePart {
    bool coded = true;
    uint8_t offset = 0;
    uint16_t trailer = 0;
};

class PsFrameBuilder {
public:
    // Members of the three primitive headers as DeclareHeaders declares them
    // (the container's arrays have `slots` elements).
    static std::string PrimitiveHeaderMembers();
    static std::string CompressedHeaderMembers();
    static std::string ContainerHeaderMembers(int slots);
    // Declares the basic typedefs (kal_uint8/16/32), the identifier
    // enumerations "module_type" (MOD_NIL = 0, MOD_L4C = 0x10, MOD_RRC,
    // MOD_MM, MOD_BCHS = 0x3E, MOD_TST = 0x3F; 2 bytes), "sap_type" (SAP_NIL
    // = 0, SAP_L4C = 5, SAP_RRC; 1 byte) and "msg_type" (MSG_ID_NIL = 0,
    // MSG_ID_A = 0x100, MSG_ID_B; 2 bytes) and the alias "module_id_t" of
    // module_type: the types the header members use.
    static void DeclareHeaderTypes(TestTypeDb& db);
    // DeclareHeaderTypes and the three primitive header structures.
    static void DeclareHeaders(TestTypeDb& db, int containerSlots = 5);
    // The trace header structures (index, brief with and without module,
    // prompt, WAP, system, raw-data and mini-log) over the header types;
    // DeclareHeaderTypes must have run.
    static void DeclareTraceHeaders(TestTypeDb& db);

    explicit PsFrameBuilder(const TargetTypeDB& db) : db_(db) {}

    // A structure of the database filled by field name; array elements are
    // named "field[i]". Fields not named are 0.
    Bytes Struct(const std::string& name,
                 std::initializer_list<std::pair<std::string, int64_t>> values) const;
    // Sets one field of a structure built before.
    void SetField(Bytes& bytes, const std::string& structName, const std::string& field, int64_t value) const;

    // Plain primitive (types 96, 103-105, 112, 176-183): the header of
    // `tst_log_prim_header_struct` from the record (frameNumber,
    // frameNumber2, timeStamp, sfn, srcModId, destModId, sapId, msgId,
    // localAddr, peerAddr; local_len and peer_len from the buffers), then
    // the local parameter and the peer buffer.
    Bytes Primitive(const PS_Trc_Prim& record) const;

    using Part = PsFramePart;
    // Compressed primitive (type 133) standing for the record.
    Bytes CompressedPrimitive(const PS_Trc_Prim& record, Part local = {}, Part peer = {}) const;

    // Container frame (type 132) with `slots` slots standing for the record:
    // the record's local parameter is a plain prefix of `prefixLength`
    // bytes followed by the chunks, `chunkLengths[i]` bytes each, chunk i
    // travelling coded in slot i (at most slots - 1 chunks, an empty one
    // leaving its slot empty; prefix and chunks must make up the local
    // parameter exactly); the peer buffer travels coded in the last slot
    // (`peer` offset and trailer; no peer slot when the record has none).
    Bytes Container(const PS_Trc_Prim& record, int slots, size_t prefixLength,
                    const std::vector<size_t>& chunkLengths, Part peer = {}) const;

    // The word run-length code of `data` (padded with zero bytes to whole
    // words; the size word is the padded size): runs of equal words become
    // one item with a repeat count.
    static Bytes EncodeRle(const Bytes& data);

    // Loss indicator (type 192).
    static Bytes LossIndicator(uint16_t messages, uint8_t groups, uint32_t units);
    // SIB error count or buffer overflow value (types 226, 227).
    static Bytes SibValue(uint32_t value);
    // Tunnelled frame (types 216-223): three free bytes, the inner type, the
    // inner payload and one trailing byte.
    static Bytes Tunnel(uint8_t innerType, const Bytes& innerPayload);
    // A Kiva tool message of at least 14 bytes (its signature at bytes 8-13).
    static Bytes KivaMessage(const Bytes& tail = {});

private:
    Bytes PrimitiveHeader(const char* structName, const PS_Trc_Prim& record, size_t localLength,
                          size_t peerLength) const;

    const TargetTypeDB& db_;
};
