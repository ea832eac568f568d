/*
 * Builds the data behind the PS output tests: a type database, a list of PS records that fit it,
 * and a log image holding both. FillPsTestDatabase loads the declarations into an engine,
 * PsLineFormRecords makes the records, and PsLineFormLog fills the caller's engine first, then
 * takes its database block and adds the records to one segment. The records' bytes are laid out by
 * a second engine filled by the same function, so a changed declaration moves the record members
 * too. Ids that stand as numbers on both sides must be changed together.
 */
#include "PsTestLog.h"

#include <stdexcept>

#include "ByteStream.h"
#include "FieldReading.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"
#include "TraceFilterSet.h"
#include "TypedValue.h"

namespace {

// The engine the records' bytes are laid out by (filled once per process).
const TargetTypeDB& LayoutDb() {
    // The engine is created on first use and is not deleted, so the returned reference stays valid
    // to the end of the process. Default options are enough here: they add only version typedefs,
    // which no structure uses.
    static LumbrixTran* engine = [] {
        auto* e = new LumbrixTran();
        FillPsTestDatabase(*e);
        return e;
    }();
    return engine->primaryDb;
}

// A zeroed record of the structure, with members set by path.
class Record {
public:
    // The extra bytes are zero and lie behind the structure; the MPAL record uses them for a
    // second layout that is longer than the declared one. An unknown structure name throws, so a
    // renamed declaration stops the test early.
    Record(const std::string& structName, size_t extra = 0) : name_(structName) {
        const DataFormat* f = LayoutDb().FindStruct(structName, false);
        if (!f)
            throw std::runtime_error("no structure " + structName);
        bytes_.assign(static_cast<size_t>(f->byteSize) + extra, 0);
    }
    // The path may go through nested members and array elements, such as
    // "msg_buffer[1].buff_size". An unknown path throws instead of leaving a zero that would look
    // like data. The record itself is returned so that calls can be chained.
    Record& Set(const std::string& path, int64_t value) {
        FieldFormat field;
        const int32_t at = LayoutDb().GetFieldOffset(path, name_, 0);
        if (at < 0 || !LayoutDb().FindFieldByPath(path, name_, field, 0))
            throw std::runtime_error("no member " + path);
        // The value travels as a 64-bit pattern, so -1 is handed over as all ones whatever the
        // width of the member.
        if (!SetFieldValueAt(field, bytes_.data(), bytes_.size(), at,
                             TypedValue(TypedValue::kInt64, static_cast<uint64_t>(value))))
            throw std::runtime_error("cannot set " + path);
        return *this;
    }
    // Adds bytes behind whatever the record holds so far. Offsets count from the front, so a Set
    // after an Append still hits the same member.
    Record& Append(const Bytes& tail) {
        bytes_.insert(bytes_.end(), tail.begin(), tail.end());
        return *this;
    }
    // The reference dies with the Record. A chain such as Record(...).Set(...).Data() passed to
    // Primitive is still fine, because the temporary lives until the whole expression ends.
    const Bytes& Data() const { return bytes_; }

private:
    std::string name_;
    Bytes bytes_;
};

// These values repeat the enumerations declared in FillPsTestDatabase, where most message ids are
// not written out but count up from 0x100. 0x107 is left out here because
// MSG_ID_MPAL_RR_TRANSFER_DATA_IND takes it there and no record uses it; a message inserted in the
// middle of that list shifts the ids behind it.
enum : uint32_t {
    kModL4c = 0x10,
    kModRrc = 0x11,
    kModBchs = 0x3E,
    kSapL4c = 5,
    kSampleReq = 0x100,
    kShortReq = 0x101,
    kNoTypeReq = 0x102,
    kDbmeDumpInd = 0x103,
    kContainerReq = 0x104,
    kGpdInd = 0x105,
    kMpalDataInd = 0x106,
    kQlnPeerInd = 0x108,
    kQlnLocalReq = 0x109,
};

// Gives each record number its own values, so a mixed-up line shows in the output: n = 3 yields
// frame numbers 1003 and 2003, time stamp 3003 and FixtureTime(30).
PS_Trc_Prim Base(int32_t kind, uint32_t n) {
    PS_Trc_Prim r;
    r.kind = kind;
    r.frameNumber = 1000 + n;
    r.frameNumber2 = 2000 + n;
    r.timeStamp = 3000 + n;
    r.time = FixtureTime(static_cast<int>(n) * 10);
    return r;
}

// Makes a message from MOD_L4C to MOD_RRC, with addresses that also depend on n. An empty buffer
// is not set at all and gets length 0. Lengths are cut to 16 bits, so a buffer must stay below
// 65536 bytes.
PS_Trc_Prim Primitive(uint32_t n, uint32_t msgId, const Bytes& local, const Bytes& peer, int32_t kind = 1) {
    PS_Trc_Prim r = Base(kind, n);
    r.srcModId = kModL4c;
    r.destModId = kModRrc;
    r.sapId = kSapL4c;
    r.msgId = msgId;
    r.localAddr = 0x10000000 + n;
    r.peerAddr = 0x20000000 + n;
    if (!local.empty())
        r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    r.localLen = static_cast<uint16_t>(local.size());
    if (!peer.empty())
        r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    r.peerLen = static_cast<uint16_t>(peer.size());
    return r;
}

// The closing zero counts as part of the buffer: "g_counter" becomes 10 bytes.
Bytes Text(const std::string& s, bool nul = true) {
    Bytes b(s.begin(), s.end());
    if (nul)
        b.push_back(0);
    return b;
}

// Counts up from first and wraps after 255; Sequence(6, 0xA0) gives A0 to A5, which makes a wrong
// offset easy to spot in a dump.
Bytes Sequence(size_t n, uint8_t first = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

} // namespace

// Replaces the engine's database and the tables that go with it. A failed load throws after the
// old content has been cleared, so the engine is then not fit for use.
void FillPsTestDatabase(LumbrixTran& engine, const PsTestDatabaseOptions& options) {
    TestTargetDb db;
    db.Secondary().SetBasicTypes(HostPointerTypes()); // the codec's structures hold 64-bit host pointers
    // The feature names become enumerators whose values are their own positions in the list. at()
    // throws if the list has fewer than 22 names.
    const std::vector<std::string> features = TargetCapability::FeatureNames();
    // Types stand before the types and messages that use them. MSG_ID_NO_TYPE_REQ and
    // MSG_ID_QLN_PEER_IND are named in msg_type but get no Message entry, so their records carry
    // bytes without a declared structure.
    db.Declare({
        {TestDecl::Enum, "module_type", "MOD_NIL = 0, MOD_L4C = 0x10, MOD_RRC = 0x11, MOD_BCHS = 0x3E"},
        {TestDecl::Enum, "sap_type", "SAP_NIL = 0, SAP_L4C = 5"},
        {TestDecl::Enum, "msg_type",
         "MSG_ID_NIL = 0, MSG_ID_SAMPLE_REQ = 0x100, MSG_ID_SHORT_REQ, MSG_ID_NO_TYPE_REQ, "
         "MSG_ID_DBME_DUMP_IND, "
         "MSG_ID_CPHY_MSG_CONTAINER_REQ, MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND, MSG_ID_MPAL_RR_DATA_IND, "
         "MSG_ID_MPAL_RR_TRANSFER_DATA_IND, MSG_ID_QLN_PEER_IND, MSG_ID_QLN_LOCAL_REQ"},
        {TestDecl::Enum, "Lumbrix_Version_Info_Enum",
         features.at(12) + " = 12, " + features.at(21) + " = 21"},
        {TestDecl::Enum, "color_enum", "COLOR_RED = 0, COLOR_GREEN = 1"},
        {TestDecl::Struct, "inner_struct", "unsigned short a; unsigned char b"},
        {TestDecl::Typedef, "inner_t", "inner_struct"},
        {TestDecl::Union, "sel_union",
         "unsigned int as_word; unsigned char as_bytes[4]; inner_struct as_inner"},
        {TestDecl::Struct, "counted_struct", "unsigned short numElements; unsigned short items[4]"},
        {TestDecl::Struct, "sample_struct",
         "unsigned char kind; color_enum color; color_enum bad_color; inner_struct inner; sel_union u; "
         "sel_union plain; unsigned char numElements_list; unsigned char list[6]; counted_struct counted; "
         "signed char neg; long long big; float f; void* ptr; inner_t aliased; char matrix[2][2]"},
        {TestDecl::Struct, "short_struct", "unsigned int x; unsigned int y; unsigned int z"},
        {TestDecl::Struct, "peer_buff_struct",
         "unsigned short pdu_len; unsigned char ref_count; unsigned char pb_resvered; "
         "unsigned short free_header_space; unsigned short free_tail_space"},
        {TestDecl::Struct, "dbme_dump_ind_struct", "unsigned int db_struct_id; unsigned char is_db_packed"},
        {TestDecl::Struct, "cell_info_struct", "unsigned short cell_id; unsigned char rat"},
        {TestDecl::Enum, "rrc_db_all_struct", "RRC_DB_ID_cell_info_struct = 7"},
        {TestDecl::Struct, "cphy_msg_entry_struct",
         "unsigned char channel_id; unsigned char pad; unsigned short buff_size; unsigned char* buff"},
        {TestDecl::Struct, "cphy_msg_container_req_struct",
         "unsigned char msg_num; cphy_msg_entry_struct msg_buffer[4]; unsigned char h_msg_num; "
         "cphy_msg_entry_struct h_msg_buffer[2]; cphy_msg_entry_struct e_msg_buffer[2]; "
         "unsigned char cpc_msg_num; cphy_msg_entry_struct cpc_msg_buffer[1]"},
        {TestDecl::Struct, "cphy_msg_unpack_entry_struct",
         "unsigned char channel_id; unsigned char pad; unsigned short buff_size; unsigned char buff[4]"},
        {TestDecl::Struct, "cphy_msg_container_req_unpack_struct",
         "unsigned char msg_num; cphy_msg_unpack_entry_struct msg_buffer[4]; unsigned char h_msg_num; "
         "cphy_msg_unpack_entry_struct h_msg_buffer[2]; cphy_msg_unpack_entry_struct e_msg_buffer[2]; "
         "unsigned char cpc_msg_num; cphy_msg_unpack_entry_struct cpc_msg_buffer[1]"},
        {TestDecl::Struct, "tst_r8_dl_pkt_single_gpd_ind_struct", "unsigned int trace_id"},
        {TestDecl::Struct, "umts_dl_gpd",
         "unsigned char hwo; unsigned char flags; unsigned short len; unsigned int first_bd_addr"},
        {TestDecl::Struct, "umts_dl_bd",
         "unsigned char ext; unsigned char pad; unsigned short len; unsigned int data_buffer_ptr"},
        {TestDecl::Struct, "mpal_unpack_struct", "unsigned short main_field"},
        {TestDecl::Struct, "mpal_rr_data_ind_struct", "unsigned char hdr; mpal_unpack_struct unpack_message"},
        {TestDecl::Struct, "qln_local_struct", "unsigned int v"},
        {TestDecl::Struct, "ma_result_struct", "unsigned int doubled"},
        {TestDecl::Struct, "old_result_struct", "unsigned short bits; unsigned char first"},
        {TestDecl::Enum, "qln_struct_id", "QLNSTRUCT_QLN_SAMPLE_STRUCT = 1, QLNSTRUCT_QLN_LIST_STRUCT = 2"},
        {TestDecl::Enum, "qln_ma_msg_id", "QLN_MA_ID_ma_result_struct = 3"},
        {TestDecl::Message, "MSG_ID_SAMPLE_REQ", "sample_struct"},
        {TestDecl::Message, "MSG_ID_SHORT_REQ", "short_struct"},
        {TestDecl::Message, "MSG_ID_DBME_DUMP_IND", "dbme_dump_ind_struct"},
        {TestDecl::Message, "MSG_ID_CPHY_MSG_CONTAINER_REQ", "cphy_msg_container_req_struct"},
        {TestDecl::Message, "MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND", "tst_r8_dl_pkt_single_gpd_ind_struct"},
        {TestDecl::Message, "MSG_ID_MPAL_RR_DATA_IND", "mpal_rr_data_ind_struct"},
        {TestDecl::Message, "MSG_ID_QLN_LOCAL_REQ", "qln_local_struct"},
        {TestDecl::PsTrace, "TRC_DL_GPD", "id=0x200", "GPD trace"},
    });
    // An empty text leaves the typedef out altogether, so a test can have a database that names no
    // codec version.
    if (!options.hardwareVersion.empty())
        db.TypedefWithText("KVN_TARGET_HW_VERSION_FOR_LUMBRIX", "int", options.hardwareVersion);
    if (!options.softwareVersion.empty())
        db.TypedefWithText("KVN_TARGET_SW_VERSION_FOR_LUMBRIX", "int", options.softwareVersion);
    // mpal_unpack_struct is declared here a second time with another layout: the primary database
    // has a 16-bit main_field, this one a 32-bit second_db_field. The MPAL record tells the two
    // apart by its bytes.
    db.Secondary().Declare({
        {TestDecl::Struct, "qln_sample_struct",
         "unsigned int noname; unsigned char* data; unsigned short tag"},
        {TestDecl::Struct, "qln_item_struct", "unsigned short id; unsigned char level"},
        {TestDecl::Struct, "qln_list_struct", "unsigned int numElements; qln_item_struct* items"},
        {TestDecl::Struct, "mpal_unpack_struct", "unsigned int second_db_field"},
    });
    // Has to come before the load, or it would throw away what was just loaded.
    engine.ClearDatabase();
    if (!db.LoadInto(engine.primaryDb, &engine.secondaryDb, &engine.globalVariables) ||
        !db.LoadTraceMessagesInto(engine.decoder.TraceMessages()))
        throw std::runtime_error("PS test database");
    // Needs the loaded enumerations, so it follows the load.
    engine.primaryDb.BuildIdentifierReverseTables();
    engine.filterSet = TraceFilterSet();
    // The list is not a member of the engine, so a fill changes it for other engines as well. Its
    // five names cover trace classes 0 to 4.
    TraceClassNames() = {"TRACE_FUNC", "TRACE_STATE", "TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
    // The union "u" of sample_struct shows the member its "kind" selects.
    engine.unionSelectorTable = {{"sample_struct", {"sample_struct", "u", "kind"}}};
    // A "kind" of 2 selects "as_inner", which is the value the sample record stores. The member
    // "plain" has the same union type but no rule, so both cases occur in one structure.
    engine.unionMemberTable = {{"sample_struct", {"sample_struct", "kind", 2, "as_inner"}}};
    // Stays last, so that a block made before these changes is not used again.
    engine.InvalidateDatabaseBlock();
}

// Each record takes n once and is added once, so the record at position i has frame number 1000 +
// i. Inserting a record in the middle therefore changes the numbers, times and addresses of those
// behind it.
std::vector<PS_Trc_Prim> PsLineFormRecords() {
    std::vector<PS_Trc_Prim> out;
    uint32_t n = 0;
    // Traces: short prefix, cfn prefix with an unknown class, an unknown module.
    {
        PS_Trc_Prim r = Base(0, n++);
        r.srcModId = kModL4c;
        r.traceClass = 2;
        r.text = "hello trace";
        out.push_back(r);
        // Base returns a fresh record, so nothing set for the trace before carries over.
        r = Base(16, n++);
        r.srcModId = kModRrc;
        // Class 20 lies past the five names of the fill.
        r.traceClass = 20;
        r.sfnLow = 5;
        r.sfn = 1234;
        r.text = "cfn trace";
        out.push_back(r);
        r = Base(17, n++);
        // 0x55 is not a value of module_type.
        r.srcModId = 0x55;
        r.text = "brief trace of an unknown module";
        out.push_back(r);
    }
    // The MOD_BCHS forms: a trace, a primitive, and an error that is left out.
    {
        PS_Trc_Prim r = Base(0, n++);
        r.srcModId = kModBchs;
        r.text = "not shown";
        out.push_back(r);
        r = Primitive(n++, kSampleReq, {1, 2}, {3});
        // Only the destination becomes MOD_BCHS; the source stays MOD_L4C, unlike in the trace
        // before and the error after it, where MOD_BCHS is the source.
        r.destModId = kModBchs;
        out.push_back(r);
        r = Base(7, n++);
        r.srcModId = kModBchs;
        out.push_back(r);
    }
    // A primitive with every field form and a 20-byte peer buffer.
    {
        Record s("sample_struct");
        // Some values are chosen to lie outside a rule. bad_color is 9 while color_enum ends at 1.
        // list[3] and counted.items[2] are filled although the counts say 3 and 2, so an element
        // printed past its count shows up as a 4 or a 0x33.
        s.Set("kind", 2)
            .Set("color", 1)
            .Set("bad_color", 9)
            .Set("inner.a", 0x1234)
            .Set("inner.b", 0x56)
            .Set("u.as_inner.a", 0x7788)
            .Set("u.as_inner.b", 0x99)
            .Set("plain.as_word", 0xCAFEF00D)
            .Set("numElements_list", 3)
            .Set("list[0]", 1)
            .Set("list[1]", 2)
            .Set("list[2]", 3)
            .Set("list[3]", 4)
            .Set("counted.numElements", 2)
            .Set("counted.items[0]", 0x11)
            .Set("counted.items[1]", 0x22)
            .Set("counted.items[2]", 0x33)
            .Set("neg", -1)
            .Set("big", 0x0102030405060708)
            .Set("f", 0x3F800000)
            .Set("ptr", 0xDEADBEEF)
            .Set("aliased.a", 0x4321)
            .Set("aliased.b", 0x65)
            .Set("matrix[0][0]", 'a')
            .Set("matrix[0][1]", 'b')
            .Set("matrix[1][0]", 'c')
            .Set("matrix[1][1]", 'd');
        out.push_back(Primitive(n++, kSampleReq, s.Data(), Sequence(20)));
    }
    // Local parameters: too short, of an unknown type, absent (unknown message).
    out.push_back(Primitive(n++, kShortReq, Sequence(6, 0xA0), {}, 4));
    // The message has a name but no structure, so its three bytes cannot be read as members.
    out.push_back(Primitive(n++, kNoTypeReq, {1, 2, 3}, {}, 5));
    // 0x999 is missing from msg_type, and both buffers are empty.
    out.push_back(Primitive(n++, 0x999, {}, {}));
    {
        PS_Trc_Prim r = Base(7, n++);
        r.sfnLow = 0;
        r.sfn = 7;
        r.text = "an error";
        out.push_back(r);
    }
    // Variable and memory reads: a plain one and a "[QLN]" one.
    {
        // The peer buffer carries the variable's name and the local buffer its value; the four
        // bytes read as a little-endian word give 0x12345678.
        PS_Trc_Prim r = Primitive(n++, 0, {0x78, 0x56, 0x34, 0x12}, Text("g_counter"), 9);
        r.traceClass = 1;
        out.push_back(r);
        out.push_back(Primitive(n++, 0, {0x0A, 0x0B, 0x0C}, Text("[QLN]cell"), 9));
    }
    {
        PS_Trc_Prim r = Base(10, n++);
        const std::string sentence = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
        // The length is one more than the text, so the zero that c_str() ends with is stored too.
        // Base leaves the lengths alone, hence the explicit localLen below.
        r.SetLocalParam(sentence.c_str(), static_cast<uint16_t>(sentence.size() + 1));
        r.localLen = static_cast<uint16_t>(sentence.size() + 1);
        out.push_back(r);
    }
    {
        PS_Trc_Prim r = Base(18, n++);
        r.text = "5 records dropped";
        out.push_back(r);
    }
    // Kinds without a line form: an empty line each.
    out.push_back(Base(2, n++));
    out.push_back(Base(11, n++));
    out.push_back(Base(19, n++));
    // The container request: two buffers in the stored tail.
    {
        Record c("cphy_msg_container_req_struct");
        c.Set("msg_num", 2)
            .Set("msg_buffer[0].channel_id", 1)
            .Set("msg_buffer[0].buff_size", 3)
            .Set("msg_buffer[0].buff", 0x11111111)
            .Set("msg_buffer[1].channel_id", 2)
            .Set("msg_buffer[1].buff_size", 2)
            .Set("h_msg_num", 1)
            .Set("h_msg_buffer[0].channel_id", 9)
            .Set("h_msg_buffer[0].buff_size", 1)
            .Set("cpc_msg_num", 1)
            .Set("cpc_msg_buffer[0].channel_id", 7)
            .Set("cpc_msg_buffer[0].buff_size", 9); // beyond its 4-byte member and the tail
        // Shared out by the sizes above, the tail gives AA BB CC and DD EE to the two msg_buffer
        // entries and 99 to the h_msg_buffer entry. Only 71 72 remain for the cpc entry, which
        // asks for 9 bytes.
        c.Append({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x99, 0x71, 0x72});
        out.push_back(Primitive(n++, kContainerReq, c.Data(), {}));
    }
    // The downlink GPD: header, GPD, one buffer descriptor and its IPv4 data.
    {
        // The parts are each preceded by four bytes that start with a little-endian length: 8 for
        // the GPD, 8 for the descriptor and 20 for the data. The byte after the length counts 0,
        // 1, 2. A changed part needs its length changed as well.
        Bytes peer = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 8, 0, 0, 0};
        const Bytes gpd = {0x01, 0x02, 0x14, 0x00, 0x00, 0x10, 0x00, 0x00};
        const Bytes bd = {0x00, 0x00, 0x14, 0x00, 0x00, 0x20, 0x00, 0x00};
        // A bare IPv4 header: 0x45 stands for version 4 and five 32-bit words, which is 20 bytes,
        // and the total length 0x0014 agrees with that and with the descriptor's len.
        const Bytes ip = {0x45, 0x00, 0x00, 0x14, 0x12, 0x34, 0x00, 0x00, 0x40, 0x11,
                          0x00, 0x00, 0x0a, 0x00, 0x00, 0x01, 0x0a, 0x00, 0x00, 0x02};
        peer.insert(peer.end(), gpd.begin(), gpd.end());
        peer.insert(peer.end(), {8, 0, 1, 0});
        peer.insert(peer.end(), bd.begin(), bd.end());
        peer.insert(peer.end(), {20, 0, 2, 0});
        peer.insert(peer.end(), ip.begin(), ip.end());
        // Trace id 0x200 is the id that the fill declares for TRC_DL_GPD.
        out.push_back(Primitive(
            n++, kGpdInd, Record("tst_r8_dl_pkt_single_gpd_ind_struct").Set("trace_id", 0x200).Data(), peer));
    }
    // Database dumps: plain (behind the peer-buffer header) and packed.
    {
        Record header("peer_buff_struct");
        // free_header_space is 2, so the two EE bytes are filler to be stepped over. The pdu_len
        // of 3 then covers 34 12 03: cell_id 0x1234, low byte first, and rat 3.
        header.Set("pdu_len", 3).Set("free_header_space", 2).Append({0xEE, 0xEE, 0x34, 0x12, 0x03});
        // Id 7 is the enumerator RRC_DB_ID_cell_info_struct, whose name leads to cell_info_struct.
        out.push_back(Primitive(n++, kDbmeDumpInd,
                                Record("dbme_dump_ind_struct").Set("db_struct_id", 7).Data(), header.Data()));
        out.push_back(
            Primitive(n++, kDbmeDumpInd,
                      Record("dbme_dump_ind_struct").Set("db_struct_id", 7).Set("is_db_packed", 1).Data(),
                      {0x12, 0x34, 0x05}));
    }
    // The codec's messages: peer buffers the stand-ins answer in four ways.
    {
        // Parentheses matter here: this is seven zero bytes, while braces would make the two bytes
        // 7 and 0. With the selector in front they form eight bytes, so the payload starts at
        // offset 8.
        const Bytes header(7, 0);
        for (uint8_t selector : {1, 2, 3, 4}) {
            Bytes peer = {selector};
            peer.insert(peer.end(), header.begin(), header.end());
            // The payload's first byte is 1 for selector 1 and 9 for the others. Selector 1 thus
            // gives 01, seven zeros, then 01 11 22 33.
            peer.insert(peer.end(), {static_cast<uint8_t>(selector == 1 ? 1 : 9), 0x11, 0x22, 0x33});
            out.push_back(Primitive(n++, kQlnPeerInd, {}, peer));
        }
        out.push_back(Primitive(n++, kQlnLocalReq, Record("qln_local_struct").Set("v", 21).Data(), {}));
        // With main_field on an even offset the structure takes 4 bytes, so bytes 4 and 5 set
        // below are the first extra ones. From offset 2 the record reads AA BB CC DD: 0xBBAA in
        // the primary layout, 0xDDCCBBAA in the longer secondary one.
        Record mpal("mpal_rr_data_ind_struct", 4);
        mpal.Set("hdr", 1).Set("unpack_message.main_field", 0xBBAA);
        Bytes local = mpal.Data();
        local[4] = 0xCC;
        local[5] = 0xDD;
        out.push_back(Primitive(n++, kMpalDataInd, local, {}));
    }
    return out;
}

// The fill must come before the fixture is built, because the log stores the database block taken
// from this engine.
Bytes PsLineFormLog(LumbrixTran& engine, const Bytes& codecCopy, const PsTestDatabaseOptions& options) {
    FillPsTestDatabase(engine, options);
    LogFixture log(FixtureDatabaseBlock(engine), {4, 0}, "LUML");
    // Entry 1 is written even when codecCopy is empty; its body then has no bytes.
    log.Extensions({{0, Bytes(4, 0)}, {1, codecCopy}});
    log.BeginSegment();
    // These records were laid out by the private engine, not the caller's. They match because the
    // options do not touch any structure.
    for (const PS_Trc_Prim& r : PsLineFormRecords())
        log.AddPs(r);
    // Closes the segment; without it the records would count as logged after the last save.
    log.EndSegment();
    return log.Data();
}
