/*
 * Encodes primitive records as the raw bytes of log frames, in plain, compressed and container
 * form, and declares the header structures these frames use. Headers are written field by field at
 * the offsets found in the type database, so the database must hold the declared structures before
 * a frame is built. Every frame is a header followed by the local part and then the peer part,
 * with the header lengths taken from the bytes actually encoded. Compressed parts pass through
 * EncodeRle. Anything that does not fit, such as a missing structure or field, throws
 * std::invalid_argument through Fail. The small builders at the end produce fixed byte layouts and
 * need no database.
 */
#include "PsFrameBuilder.h"

#include <stdexcept>

#include "DecodedRecords.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TypedValue.h"

namespace {

// The members shared by the three primitive headers. PrimitiveHeader sets them by these names, so
// a rename has to be made in both places. The text ends without a semicolon, and extensions start
// with "; ".
constexpr const char* kCommonMembers =
    "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
    "module_id_t src_mod_id; module_id_t dest_mod_id; sap_type sap_id; msg_type msg_id; "
    "kal_uint16 local_len; kal_uint16 peer_len; kal_uint32 local_addr; kal_uint32 peer_addr";

[[noreturn]] void Fail(const std::string& what) {
    throw std::invalid_argument("PsFrameBuilder: " + what);
}

// Little-endian, as are the other integers written by hand here: 0x1234 becomes 34 12. Bits above
// the low 16 are dropped.
void AppendU16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The index counts bytes, not words, and i + 3 must lie inside data; EncodeRle ensures this by
// padding to whole words.
uint32_t WordAt(const Bytes& data, size_t i) {
    return static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
           static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
}

// "name[i]".
std::string Element(const char* name, size_t i) {
    std::string s = name;
    s += '[';
    s += std::to_string(i);
    s += ']';
    return s;
}

Bytes BufferOf(const std::unique_ptr<uint8_t[]>& buffer, uint16_t length) {
    // A missing buffer counts as empty whatever length the record states, so the header lengths
    // describe the bytes really present.
    return buffer ? Bytes(buffer.get(), buffer.get() + length) : Bytes();
}

// The bytes a coded part stands for: filler, the part, trailer.
Bytes Framed(const Bytes& part, const PsFrameBuilder::Part& how) {
    // A 5-byte part with offset 3 and trailer 2 becomes EE EE EE, the part, DD DD: 10 bytes. A
    // decoder that ignores the offset or the original length would return some of these marker
    // bytes.
    Bytes framed(how.offset, 0xEE);
    framed.insert(framed.end(), part.begin(), part.end());
    framed.insert(framed.end(), how.trailer, 0xDD);
    return framed;
}

} // namespace

std::string PsFrameBuilder::PrimitiveHeaderMembers() {
    return kCommonMembers;
}

std::string PsFrameBuilder::CompressedHeaderMembers() {
    // Element 0 describes the local part and element 1 the peer part.
    return std::string(kCommonMembers) + "; kal_uint8 offset[2]; kal_uint16 org_len[2]";
}

std::string PsFrameBuilder::ContainerHeaderMembers(int slots) {
    // All three arrays have one element per slot; Container fills the chunks from slot 0 upwards
    // and keeps the last slot for the peer part.
    const std::string n = std::to_string(slots);
    return std::string(kCommonMembers) + "; kal_uint8 offset[" + n + "]; kal_uint16 cpr_len[" + n +
           "]; kal_uint16 org_len[" + n + "]";
}

void PsFrameBuilder::DeclareHeaders(TestTypeDb& db, int containerSlots) {
    // Comes first because the members of the structures below are written in terms of these
    // typedefs and enumerations.
    DeclareHeaderTypes(db);
    db.Struct("tst_log_prim_header_struct", PrimitiveHeaderMembers());
    db.Struct("tst_log_prim_header_compressed_struct", CompressedHeaderMembers());
    db.Struct("tst_log_prim_header_cphy_container_struct", ContainerHeaderMembers(containerSlots));
}

void PsFrameBuilder::DeclareTraceHeaders(TestTypeDb& db) {
    // Only the os_ types are declared here. The kal_ types and module_id_t must come from the
    // caller, either through DeclareHeaderTypes or by its own declarations as in
    // FillPacketTestDatabase.
    db.Typedef("os_uint32", "unsigned int");
    db.Typedef("os_int16", "short");
    db.Struct(
        "tst_index_trace_header_struct",
        "os_uint32 time_stamp; os_uint32 msg_index; kal_uint8 trace_class; kal_uint8 pad; os_int16 sfn; "
        "os_uint32 frame_number; os_uint32 frame_number_2; module_id_t module_id; kal_uint16 pad2");
    db.Struct("tst_brief_trace_header_struct", "kal_uint32 msg_index; module_id_t module_id; kal_uint16 pad");
    db.Struct("tst_brief_trace_header_no_mod_struct", "kal_uint32 msg_index");
    db.Struct("tst_prompt_trace_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "module_id_t module_id");
    db.Struct("tst_wap_trace_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "module_id_t module_id; kal_uint8 trace_class; kal_uint8 pad; kal_uint16 pad2");
    db.Struct("tst_sys_trace_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "kal_uint16 pad");
    db.Struct("tst_rawdata_trace2_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "kal_uint16 rawdata_length; kal_uint32 msg_index; kal_uint8 trace_class; kal_uint8 pad; "
              "kal_uint16 pad2");
    db.Struct("tst_mini_log_static_info_header_struct",
              "module_id_t src_mod_id; kal_uint16 pad; kal_uint32 msg_index");
}

void PsFrameBuilder::DeclareHeaderTypes(TestTypeDb& db) {
    db.Typedef("kal_uint8", "unsigned char");
    db.Typedef("kal_uint16", "unsigned short");
    db.Typedef("kal_uint32", "unsigned int");
    // Enumerators without a value count on from the one before: MOD_RRC is 0x11, MOD_MM 0x12, and
    // below SAP_RRC is 6 and MSG_ID_B 0x101. FillPacketTestDatabase declares enumerations of the
    // same names with other values and so does not use this function.
    db.Enum("module_type", "MOD_NIL = 0, MOD_L4C = 0x10, MOD_RRC, MOD_MM, MOD_BCHS = 0x3E, MOD_TST = 0x3F",
            2);
    db.Enum("sap_type", "SAP_NIL = 0, SAP_L4C = 5, SAP_RRC", 1);
    db.Enum("msg_type", "MSG_ID_NIL = 0, MSG_ID_A = 0x100, MSG_ID_B", 2);
    db.Typedef("module_id_t", "module_type");
}

// Writes one field, or one array element given as "name[i]", into bytes that begin with the named
// structure.
void PsFrameBuilder::SetField(Bytes& bytes, const std::string& structName, const std::string& field,
                              int64_t value) const {
    const DataFormat* format = db_.FindStruct(structName, false);
    if (!format)
        Fail("no structure " + structName);
    std::string name = field;
    int index = -1;
    if (const size_t open = field.find('['); open != std::string::npos) {
        name = field.substr(0, open);
        // std::stoi stops at the closing bracket, so "org_len[1]" gives 1; text without a leading
        // number makes it throw.
        index = std::stoi(field.substr(open + 1));
    }
    const FieldFormat* f = format->FindField(name);
    if (!f)
        Fail("no field " + field + " in " + structName);
    // A copy, because narrowing it to one element must not alter the layout held by the database.
    FieldFormat target = *f;
    int64_t offset = f->offset;
    if (index >= 0) {
        int count = 1;
        // All dimensions are multiplied, so the index is a flat one. A field without dimensions
        // counts as one element, and "[0]" then means the field itself.
        for (int32_t d : f->dimensions)
            count *= d;
        if (count <= 0 || index >= count)
            Fail("no element " + field);
        // For "org_len[1]" in the compressed header, 4 bytes over 2 elements give a width of 2,
        // and the write goes 2 bytes past the start of the field.
        const int width = f->byteSize / count;
        target.byteSize = width;
        target.dimensions.clear();
        offset += static_cast<int64_t>(index) * width;
    }
    // Checked before the pointer is formed. The limit is the size of bytes, which may be longer
    // than the structure.
    if (offset < 0 || offset + target.byteSize > static_cast<int64_t>(bytes.size()))
        Fail("field " + field + " outside " + structName);
    if (!SetFieldValue(target, bytes.data() + offset, bytes.size() - static_cast<size_t>(offset),
                       TypedValue(TypedValue::kInt64, static_cast<uint64_t>(value))))
        Fail("cannot write " + field);
}

Bytes PsFrameBuilder::Struct(const std::string& name,
                             std::initializer_list<std::pair<std::string, int64_t>> values) const {
    const DataFormat* format = db_.FindStruct(name, false);
    if (!format)
        Fail("no structure " + name);
    // Starts from zeros, so fields that the caller does not list are zero in the frame. Values are
    // applied in list order, and a field named twice keeps the last one.
    Bytes bytes(static_cast<size_t>(format->byteSize), 0);
    for (const auto& [field, value] : values)
        SetField(bytes, name, field, value);
    return bytes;
}

// The lengths are parameters instead of being read from the record, because compressed frames put
// other sizes here than the record's own.
Bytes PsFrameBuilder::PrimitiveHeader(const char* structName, const PS_Trc_Prim& r, size_t localLength,
                                      size_t peerLength) const {
    return Struct(structName, {{"frame_number", r.frameNumber},
                               {"frame_number_2", r.frameNumber2},
                               {"time_stamp", r.timeStamp},
                               {"sfn", r.sfn},
                               {"src_mod_id", r.srcModId},
                               {"dest_mod_id", r.destModId},
                               {"sap_id", r.sapId},
                               {"msg_id", r.msgId},
                               {"local_len", static_cast<int64_t>(localLength)},
                               {"peer_len", static_cast<int64_t>(peerLength)},
                               {"local_addr", r.localAddr},
                               {"peer_addr", r.peerAddr}});
}

Bytes PsFrameBuilder::Primitive(const PS_Trc_Prim& record) const {
    const Bytes local = BufferOf(record.localParam, record.localLen);
    const Bytes peer = BufferOf(record.peerMsg, record.peerLen);
    Bytes out = PrimitiveHeader("tst_log_prim_header_struct", record, local.size(), peer.size());
    out.insert(out.end(), local.begin(), local.end());
    out.insert(out.end(), peer.begin(), peer.end());
    return out;
}

Bytes PsFrameBuilder::CompressedPrimitive(const PS_Trc_Prim& record, Part local, Part peer) const {
    static constexpr const char* kName = "tst_log_prim_header_compressed_struct";
    const Bytes localPlain = BufferOf(record.localParam, record.localLen);
    const Bytes peerPlain = BufferOf(record.peerMsg, record.peerLen);
    // Filler and trailer are applied only to a coded part; offset and trailer have no effect on a
    // part sent plain.
    const Bytes localSent = local.coded ? EncodeRle(Framed(localPlain, local)) : localPlain;
    const Bytes peerSent = peer.coded ? EncodeRle(Framed(peerPlain, peer)) : peerPlain;
    // Here local_len and peer_len are the sizes as sent. Eight equal bytes without filler code to
    // 16 bytes, so local_len is 16 and org_len[0] is 8.
    Bytes out = PrimitiveHeader(kName, record, localSent.size(), peerSent.size());
    // The original length leaves out filler and trailer, and the offset tells how much filler to
    // skip. For a part sent plain both fields stay zero.
    if (local.coded) {
        SetField(out, kName, "offset[0]", local.offset);
        SetField(out, kName, "org_len[0]", static_cast<int64_t>(localPlain.size()));
    }
    if (peer.coded) {
        SetField(out, kName, "offset[1]", peer.offset);
        SetField(out, kName, "org_len[1]", static_cast<int64_t>(peerPlain.size()));
    }
    out.insert(out.end(), localSent.begin(), localSent.end());
    out.insert(out.end(), peerSent.begin(), peerSent.end());
    return out;
}

Bytes PsFrameBuilder::Container(const PS_Trc_Prim& record, int slots, size_t prefixLength,
                                const std::vector<size_t>& chunkLengths, Part peer) const {
    static constexpr const char* kName = "tst_log_prim_header_cphy_container_struct";
    // The last slot belongs to the peer part, so at most slots - 1 chunks fit.
    if (slots < 1 || chunkLengths.size() > static_cast<size_t>(slots - 1))
        Fail("too many container chunks");
    const Bytes local = BufferOf(record.localParam, record.localLen);
    const Bytes peerPlain = BufferOf(record.peerMsg, record.peerLen);
    // Prefix and chunks must add up to exactly the local parameter; the slicing below relies on
    // this to stay within local.
    size_t total = prefixLength;
    for (size_t n : chunkLengths)
        total += n;
    if (total != local.size())
        Fail("container chunks do not cover the local parameter");

    // The prefix goes out uncoded, and the separately coded chunks follow it directly. With prefix
    // 4 and chunks {8, 0}, a 12-byte parameter whose last 8 bytes are equal is sent as 4 + 16 = 20
    // bytes.
    Bytes localSent(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(prefixLength));
    std::vector<std::pair<size_t, size_t>> slotLengths; // (coded, original)
    size_t at = prefixLength;
    for (size_t n : chunkLengths) {
        if (n == 0) { // an empty slot carries no coded bytes
            // EncodeRle returns a 4-byte length word even for empty input, which would make
            // cpr_len 4 instead of 0.
            slotLengths.emplace_back(0, 0);
            continue;
        }
        const Bytes coded = EncodeRle(Bytes(local.begin() + static_cast<std::ptrdiff_t>(at),
                                            local.begin() + static_cast<std::ptrdiff_t>(at + n)));
        localSent.insert(localSent.end(), coded.begin(), coded.end());
        slotLengths.emplace_back(coded.size(), n);
        at += n;
    }
    // A peer part that is not empty is coded here whatever peer.coded says; only the offset and
    // trailer of peer matter.
    const Bytes peerSent = peerPlain.empty() ? Bytes() : EncodeRle(Framed(peerPlain, peer));
    // Unlike in CompressedPrimitive, peer_len is the original length, and the size as sent stands
    // in cpr_len of the last slot. The local length is still the size as sent.
    Bytes out = PrimitiveHeader(kName, record, localSent.size(), peerPlain.size());
    for (size_t i = 0; i < slotLengths.size(); ++i) {
        SetField(out, kName, Element("cpr_len", i), static_cast<int64_t>(slotLengths[i].first));
        SetField(out, kName, Element("org_len", i), static_cast<int64_t>(slotLengths[i].second));
    }
    if (!peerSent.empty()) {
        // The slot is fixed by slots, not by the number of chunks, so unused slots between them
        // stay zero.
        const size_t last = static_cast<size_t>(slots - 1);
        SetField(out, kName, Element("offset", last), peer.offset);
        SetField(out, kName, Element("cpr_len", last), static_cast<int64_t>(peerSent.size()));
        SetField(out, kName, Element("org_len", last), static_cast<int64_t>(peerPlain.size()));
    }
    out.insert(out.end(), localSent.begin(), localSent.end());
    out.insert(out.end(), peerSent.begin(), peerSent.end());
    return out;
}

// Run-length coding over 32-bit words: the padded length, then groups of one control word and up
// to 32 items. An item is a word, followed by its number of repeats if its control bit is set. The
// words A A B give 12, control 1, A, 1, B: 20 bytes.
Bytes PsFrameBuilder::EncodeRle(const Bytes& data) {
    Bytes padded = data;
    // Rounds up to whole words with zeros, so 5 bytes become 8. The length written is the padded
    // one, which is why the headers carry the original length separately.
    padded.resize((data.size() + 3) / 4 * 4, 0);
    Bytes out;
    AppendU32(out, static_cast<uint32_t>(padded.size()));
    const size_t words = padded.size() / 4;
    size_t w = 0;
    while (w < words) {
        // The control word is known only after its group is written, so its place is reserved and
        // filled in later. An index is kept because out may reallocate as it grows.
        const size_t controlAt = out.size();
        AppendU32(out, 0);
        uint32_t control = 0;
        // One bit per item, lowest bit first. 33 words without equal neighbours need a second
        // control word and take 4 + 4 + 128 + 4 + 4 = 144 bytes.
        for (int bit = 0; bit < 32 && w < words; ++bit) {
            const uint32_t word = WordAt(padded, w * 4);
            size_t run = 1;
            // Runs are taken as long as possible and may cover any number of words, since a run
            // uses a single control bit.
            while (w + run < words && WordAt(padded, (w + run) * 4) == word)
                ++run;
            AppendU32(out, word);
            if (run > 1) {
                control |= 1u << bit;
                // Stores the repeats after the first word, so a run of two is written as 1.
                AppendU32(out, static_cast<uint32_t>(run - 1));
            }
            w += run;
        }
        for (int i = 0; i < 4; ++i)
            out[controlAt + static_cast<size_t>(i)] = static_cast<uint8_t>(control >> (8 * i));
    }
    return out;
}

Bytes PsFrameBuilder::LossIndicator(uint16_t messages, uint8_t groups, uint32_t units) {
    Bytes out;
    // Eight bytes in all: 5 messages, 2 groups and 300 units give 05 00 02 00 2C 01 00 00.
    AppendU16(out, messages);
    out.push_back(groups);
    out.push_back(0);
    AppendU32(out, units);
    return out;
}

Bytes PsFrameBuilder::SibValue(uint32_t value) {
    Bytes out;
    AppendU32(out, value);
    return out;
}

Bytes PsFrameBuilder::Tunnel(uint8_t innerType, const Bytes& innerPayload) {
    Bytes out;
    // Four bytes in front of the payload and one behind it.
    out.reserve(innerPayload.size() + 5);
    for (uint8_t b : {uint8_t{0x01}, uint8_t{0x02}, uint8_t{0x03}, innerType})
        out.push_back(b);
    // Copied without escaping, so the payload may itself contain 0x7E; its end follows from the
    // frame length, not from the first such byte.
    for (uint8_t b : innerPayload)
        out.push_back(b);
    out.push_back(0x7E);
    return out;
}

Bytes PsFrameBuilder::KivaMessage(const Bytes& tail) {
    // The head is the same for every message, so the tail starts at byte 14, and an empty tail
    // gives just these 14 bytes.
    static constexpr uint8_t kHead[14] = {0, 1, 2, 3, 4, 5, 6, 7, 0xA1, 0x00, 0xA3, 0xA2, 0x02, 0x00};
    Bytes out;
    out.reserve(sizeof kHead + tail.size());
    for (uint8_t b : kHead)
        out.push_back(b);
    for (uint8_t b : tail)
        out.push_back(b);
    return out;
}
