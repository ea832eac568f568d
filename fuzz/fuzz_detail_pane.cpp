// The detail pane's tree (TreeRecordDisplay, MessageTreeWalk) and the text
// exports of a record (the tree's export, the structure dump) on hostile
// records: primitives whose local parameter and peer message come from the
// input (database dumps packed and not, the container request over the
// target's container features, the single-GPD indication, a structure with
// unions by selector, counted arrays and pointers), variables, GPS
// sentences and blocks, in every peer decoding mode, with no codec library.
// Each buffer is an allocation of its exact length, so ASan catches any
// read outside the record; no pointer value read from a record may be
// followed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FieldFormat.h"
#include "FuzzSeeds.h"
#include "LumbrixTran.h"
#include "MessageStructureDump.h"
#include "MessageTree.h"
#include "MessageTreeExport.h"
#include "MessageTreeWalk.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"
#include "TreeCodec.h"
#include "TreeRecordDisplay.h"

namespace {

// An input becomes one record: a five-byte header picks its kind, decoding mode, message and
// features, and the remaining bytes are split into a local and a peer buffer. TreeRecordDisplay
// fills a MessageTree from the record, which is exported, switched to the next peer mode and
// exported again. MessageStructureDump then goes over the same buffers. The type databases are
// built once and shared by all inputs, while the tree, walk and display are new for each; the
// global target features are reset before each record.
constexpr int32_t kLocalMsg = 513, kGpdMsg = 768, kDumpMsg = 1024, kContainerMsg = 1280, kOtherMsg = 999;
// The header's message byte indexes this table modulo 5 and the seeds rely on the order: 1 is the
// dump, 2 the container, 3 the single GPD. Reordering it changes what existing inputs mean.
const int32_t kMessages[] = {kLocalMsg, kDumpMsg, kContainerMsg, kGpdMsg, kOtherMsg};

// The engine is built on the first call and never deleted; the static pointer keeps it reachable
// at exit, so a leak checker does not report it.
LumbrixTran& Engine() {
    static LumbrixTran* engine = [] {
        auto* built = new LumbrixTran;
        LumbrixTran& e = *built;
        TestTypeDb main;
        main.Enum("colour", "RED = 1, GREEN = 2", 1)
            .Typedef("u16_t", "unsigned short")
            .Union("choice_union", "unsigned short first; unsigned int second; unsigned char* third")
            .Struct("inner_struct", "unsigned char a; unsigned char b")
            .Struct("local_struct", "unsigned char sel; unsigned char numElements; unsigned short arr[4]; "
                                    "choice_union u; enum colour c; u16_t alias; unsigned char* ptr; "
                                    "inner_struct in; inner_struct* list")
            .Struct("dbme_dump_ind_struct", "unsigned char db_struct_id; unsigned char is_db_packed")
            .Struct("peer_buff_struct", "unsigned short pdu_len; unsigned char ref_count; unsigned char "
                                        "free_header_space")
            .Struct("umts_dl_gpd", "unsigned char gpd_flag; unsigned char first_bd_addr")
            .Struct("umts_dl_bd", "unsigned char bd_flag; unsigned char data_buffer_ptr")
            .Struct("msg_buf_p", "unsigned char channel_id; unsigned char pad; unsigned short buff_size")
            .Struct("msg_buf_u", "unsigned char channel_id; unsigned char pad; unsigned short buff_size; "
                                 "unsigned char buffer[8]")
            .Struct("cphy_msg_container_req_struct",
                    "unsigned short head; msg_buf_p msg_buffer[4]; unsigned char h_msg_num; msg_buf_p "
                    "h_msg_buffer[2]; unsigned char e_msg_num; msg_buf_p e_msg_buffer[2]; unsigned char "
                    "cpc_msg_num; msg_buf_p cpc_msg_buffer[1]")
            .Struct("cphy_msg_container_req_unpack_struct",
                    "unsigned short head; msg_buf_u msg_buffer[4]; unsigned char h_msg_num; msg_buf_u "
                    "h_msg_buffer[2]; unsigned char e_msg_num; msg_buf_u e_msg_buffer[2]; unsigned char "
                    "cpc_msg_num; msg_buf_u cpc_msg_buffer[1]")
            .Enum("rrc_db_all_struct", "RRC_DB_ALLptr_dump_struct = 9, RRC_DB_ALLsel_struct = 10")
            .Enum("msg_type", "MSG_A = 513, MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND = 768, MSG_ID_DBME_DUMP_IND = "
                              "1024, MSG_ID_CPHY_MSG_CONTAINER_REQ = 1280")
            .Message(kLocalMsg, "local_struct")
            .Message(kDumpMsg, "dbme_dump_ind_struct")
            .Message(kContainerMsg, "cphy_msg_container_req_struct");
        e.primaryDb = main.Db();
        TestTypeDb second;
        // The second database holds the structures a database dump contains. The first one's
        // rrc_db_all_struct enum carries their names behind a prefix, 9 for ptr_dump_struct and 10
        // for sel_struct, so these names must agree.
        second.SetBasicTypes(HostPointerTypes())
            .Struct("item_struct", "unsigned short id")
            .Union("pick_union", "item_struct* items; unsigned char* bytes")
            .Struct("ptr_dump_struct", "unsigned int numElements; unsigned char* low; item_struct* high; "
                                       "item_struct** deep; unsigned char* past")
            .Struct("sel_struct", "unsigned char sel; unsigned char numElements_list; pick_union u; "
                                  "item_struct list[3]; item_struct* element");
        e.secondaryDb = second.Db();
        // The field sel chooses the member of the union u: in local_struct 2 gives second and 3
        // gives the pointer third. Other values, such as 1, have no entry there.
        e.unionSelectorTable.insert({"local_struct", {"local_struct", "u", "sel"}});
        e.unionMemberTable.insert({"local_struct", {"local_struct", "sel", 2, "second"}});
        e.unionMemberTable.insert({"local_struct", {"local_struct", "sel", 3, "third"}});
        e.unionSelectorTable.insert({"sel_struct", {"sel_struct", "u", "sel"}});
        e.unionMemberTable.insert({"sel_struct", {"sel_struct", "sel", 1, "bytes"}});
        return built;
    }();
    return *engine;
}

// The allocation ends with the last input byte, so reading one byte further is caught. An empty
// buffer still gets one byte, but the caller then passes a null pointer instead of it.
std::unique_ptr<uint8_t[]> Exact(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    return copy;
}

// Writes the first root's tree to memory through the FILE interface the exporter needs. An empty
// tree gives an empty string.
std::string Export(const MessageTree& tree, int mode, bool decimal) {
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    const auto& roots = tree.Children(kNoNode);
    if (!roots.empty())
        SaveItemsToFile(out, tree, roots.front(), "", TreeExportOptions{decimal, mode});
    // The stream must be closed before text and length are used, since open_memstream only settles
    // them on a flush or close. The buffer is then ours to free.
    std::fclose(out);
    std::string s(text, length);
    std::free(text);
    return s;
}

// The input: [kind] [mode] [message] [local length] [features] then the
// local bytes and the peer bytes.
std::string Record(uint8_t kind, uint8_t mode, uint8_t message, const std::string& local, const std::string& peer,
                   uint8_t features = 0) {
    // This is the reverse of the split in LLVMFuzzerTestOneInput. The local length is stored in
    // one byte, so a local string above 255 bytes would be divided at the wrong place.
    return std::string{static_cast<char>(kind), static_cast<char>(mode), static_cast<char>(message),
                       static_cast<char>(local.size()), static_cast<char>(features)} +
           local + peer;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        // A not-packed dump with hostile pointer values after its header.
        std::string dump(4, '\0');
        // Each value takes eight bytes. With 8-byte pointers the 3 covers numElements and its
        // padding, and the other four land on low, high, deep and past.
        const uint64_t values[] = {3, 0x1000, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFF0ull, 0x7FFF00000000ull};
        for (uint64_t v : values)
            dump.append(reinterpret_cast<const char*>(&v), 8);
        // The local bytes 9 and 0 ask for ptr_dump_struct, not packed. The explicit length of 2
        // keeps the zero byte, which would otherwise end the string.
        write("dump_pointers", Record(1, 1, 1, std::string("\x09\x00", 2), dump));
        // After four header bytes come sel = 1, which selects bytes in sel_struct, and a count of
        // 2 for its list.
        write("dump_selector", Record(1, 0, 1, std::string("\x0A\x00", 2), std::string(4, '\0') + "\x01\x02" +
                                                                                 std::string(40, '\x11')));
        write("dump_packed", Record(1, 1, 1, std::string("\x09\x01", 2), dump));
        // A local parameter with a union selector, counts and pointers.
        const DataFormat* local = Engine().primaryDb.FindStruct("local_struct", true);
        // The size is taken from the database, so the seed follows the structure if its fields
        // change.
        std::string bytes(static_cast<size_t>(local->byteSize), '\x20');
        // The selector 3 picks the pointer member third, and the count 9 exceeds the four elements
        // arr has room for.
        bytes[0] = 3;
        bytes[1] = 9;
        write("local_struct", Record(1, 0, 0, bytes, "\x03xyz\0\0\0\0OK\r\nno"));
        write("local_codec_mode", Record(1, 1, 0, bytes, "\x03xyz"));
        // The container request with its payloads, every feature set.
        const DataFormat* packed = Engine().primaryDb.FindStruct("cphy_msg_container_req_struct", true);
        std::string container(static_cast<size_t>(packed->byteSize), '\0');
        // The first msg_buffer entry starts at offset 2, after head: channel_id is 7, and the low
        // byte of buff_size at offset 4 makes it 3. Ten payload bytes follow the structure.
        container[2] = 7;
        container[4] = 3;
        container += "ABCDEFGHIJ";
        write("container", Record(1, 1, 2, container, "", 3));
        // The single-GPD indication with a bd entry and its data buffer.
        std::string gpd("\0\0\0\0\0\0\0\0\x02\0\0\0\x11\x22\x02\0\x01\0\x33\x44\x04\0\x02\0\xAA\xBB\xCC\xDD", 28);
        write("gpd", Record(1, 0, 3, "", gpd));
        write("variable", Record(2, 1, 0, "[QLN]var", "\x01\x02\x03"));
        write("gps", Record(3, 0, 0, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""));
        write("file_block", Record(7, 0, 0, "/tmp/x", "block bytes"));
    });
    (void)Engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Five bytes are just the header, which leaves both buffers empty.
    if (size < 5)
        return 0;
    static const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int kind = kinds[data[0] % 8];
    const int mode = data[1] % 3;
    const int32_t messageId = kMessages[data[2] % 5];
    // The length is cut to what is there: 200 asked of a 25-byte input gives 20 local bytes and no
    // peer bytes.
    const size_t localLength = std::min<size_t>(data[3], size - 5);
    // Bits 1 and 2 set the container features, 4 and 8 the display options, 32 the variable's
    // name, 64 clears readOnly, and 128 goes to NameStatisticsElements. Bit 16 serves twice, for
    // the variable's type and for the structure dumped at the end.
    const uint8_t features = data[4];
    data += 5;
    size -= 5;
    // The features are global to the process. Without this reset an input would depend on the one
    // before it, and a crash might not repeat from its own file.
    TargetCapability::Global().Clear();
    if (features & 1)
        TargetCapability::Global().Set(TargetCapability::kR5R6CphyContainerStruct);
    if (features & 2)
        TargetCapability::Global().Set(TargetCapability::kR7CphyContainerStruct);
    // Both buffers must live to the end of the function, because info holds bare pointers into
    // them and the dump reads them after the display.
    const auto local = Exact(data, localLength);
    const auto peer = Exact(data + localLength, size - localLength);
    const int peerLength = static_cast<int>(size - localLength);

    LumbrixTran& engine = Engine();
    // The tree is declared before the walk and the display that are built on it, so it is
    // destroyed after them.
    MessageTree tree;
    MessageTreeWalk walk(tree);
    // The limits must be in place before the first record is shown, since counts in the input
    // could ask for far more nodes than it has bytes.
    walk.SetLimits(MessageTreeLimits{4000, 256});
    TreeCodec codec;
    TreeRecordDisplay display(tree, walk, codec);
    walk.SetEngine(&engine);
    display.SetEngine(&engine);
    display.peerDecodeMode = mode;
    display.dbOnFcore = features & 4;
    display.statisticsStringReplacing = features & 8;
    TreeRecordInfo info;
    info.kind = kind;
    info.messageId = messageId;
    // Kind 1 takes the message's own structure. Kind 2 takes local_struct, or looks up message
    // 999, for which no structure is registered; the other kinds have no type.
    info.type = kind == 1   ? engine.primaryDb.Messages().GetLocalParamType(messageId)
                : kind == 2 ? engine.primaryDb.Messages().GetLocalParamType(features & 16 ? kLocalMsg : kOtherMsg)
                            : nullptr;
    info.name = kind == 2 && (features & 32) ? "[QLN]variable" : "record";
    info.bytes1 = localLength ? local.get() : nullptr;
    info.length1 = static_cast<int>(localLength);
    info.bytes2 = peerLength ? peer.get() : nullptr;
    info.length2 = peerLength;
    info.tag1 = 0x1234;
    info.readOnly = features & 64 ? 0 : 1;
    display.DisplayRecord(info);
    Export(tree, mode, false);
    // The switch works on a tree that is already filled, unlike the mode set above before the
    // record. Mode 2 wraps to 0, and the second export uses decimal to cover the other number
    // form.
    display.SetPeerDecodeMode((mode + 1) % 3);
    Export(tree, (mode + 1) % 3, true);
    display.NameStatisticsElements(features & 128);
    display.DataBuffersText();

    // The structure dump of the text export over the same bytes, both
    // databases; the record is never codec memory.
    MessageStructureDump dump(&engine);
    std::string out;
    dump.DumpLocalParameter(out, info.type, info.bytes1, info.length1, messageId);
    // A field description built by hand, as no message leads to these structures directly; flags
    // and typeName make it a structure to be looked up by name.
    FieldFormat record;
    record.flags = FieldFormat::kStruct;
    record.typeName = record.fieldName = features & 16 ? "sel_struct" : "ptr_dump_struct";
    // This comes after the local parameter's dump, whose type is from the first database, and
    // before DumpValue, whose structure names exist only in the second.
    dump.databaseSelector = 1;
    dump.DumpValue(out, record, info.bytes2, peerLength, {}, "\t\t");
    // The peer bytes are parsed as GPD buffers whatever message was chosen, so this parser meets
    // every input.
    dump.ParseGpdBuffers(&out, info.bytes2, peerLength);
    return 0;
}
