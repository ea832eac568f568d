/*
 * Decodes logged message buffers with a codec library and prints them, falling back to the log
 * database's own layout, a hex dump or a short message. BindCodecLibrary puts a copy of the
 * library into a private folder, checks its version, loads it, runs its initialiser and looks up
 * its entry points; the Print functions then pick a path by which entry points were found. They
 * all work on one process-wide CodecBindingState, which also holds the last local and the last
 * peer result. Those results are given back through the library itself, so they must be released
 * before the next decode of their kind and before the library is unloaded.
 */
#include "MessageCodecLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteStream.h"
#include "CodecLibraryCheck.h"
#include "CommonHelpers.h"
#include "FieldPrinters.h"
#include "FieldReading.h"
#include "LumbrixTran.h"
#include "TargetTypeDB.h"

namespace {

constexpr const char* kIndent = "\t\t";
constexpr const char* kNoLibrary = "No ruziru.dll!";
constexpr const char* kStructIdError = "NEW qln_unpack struct id error!";
constexpr const char* kPeerHeaderStruct = "peer_buff_struct";
constexpr size_t kCopyChunk = 10240;

void Message(FILE* out, const char* text) {
    std::fprintf(out, "%s%s\n", kIndent, text);
}

// A null handle gives null for each name, so entry points can be resolved with no library loaded.
// Without the test, dlsym on Linux would take null as RTLD_DEFAULT and search the whole program.
template <class F> F Symbol(void* handle, const char* name) {
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

// The byte size of a database structure, or -1.
int64_t StructSize(const TargetTypeDB& db, const std::string& name) {
    const DataFormat* f = db.FindStruct(name, true);
    return f ? f->byteSize : -1;
}

// The bytes of the peer-buffer header: "peer_buff_struct"'s size plus its
// "free_header_space"; -1 without that structure.
int64_t PeerHeaderLength(const TargetTypeDB& db, const uint8_t* data, size_t length) {
    const int64_t size = StructSize(db, kPeerHeaderStruct);
    if (size < 0)
        return -1;
    // A negative value counts as no extra space, so the header is never shorter than the
    // structure. With a structure of 8 bytes, a field value of 20 gives 28 and a value of -1 gives
    // 8.
    int64_t space = ReadFieldValue(db, data, length, "free_header_space", kPeerHeaderStruct, 4);
    if (space < 0)
        space = 0;
    return size + space;
}

// Prints a result of the library: memory laid out as the named structure.
void PrintResult(LumbrixTran& engine, FILE* out, const std::string& name, const void* result,
                 const char* indent) {
    // The size comes from the database currently selected for printing, so the caller has to
    // choose that database before the call. An unknown structure's -1 becomes 0, which keeps a
    // negative length from the printer.
    const int64_t size = std::max<int64_t>(StructSize(CurrentPrintDatabase(engine), name), 0);
    PsRunState& run = PsRun();
    // Switched on for this print alone: a library result is memory of this process, so its
    // pointers can be followed here, while pointer values inside logged bytes belong to the logged
    // target.
    run.followPointers = true;
    PrintStructNamed(engine, out, name, static_cast<const uint8_t*>(result), size, indent);
    run.followPointers = false;
}

// Both arguments are references and are cleared, so a second call does nothing. The id must be the
// one stored with the result, because the library's deallocator receives the two together, and the
// library must still be loaded.
void ReleaseResult(qln_struct_id& id, void*& result) {
    CodecBindingState& b = CodecBinding();
    if (result && b.entry.dealloc)
        b.entry.dealloc(id, result, 1);
    result = nullptr;
    id = 0;
}

std::string ToLower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(from.c_str(), "rb"), &std::fclose);
    if (!in)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(to.c_str(), "wb"), &std::fclose);
    if (!out)
        return false;
    std::vector<char> chunk(kCopyChunk);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0)
        if (std::fwrite(chunk.data(), 1, n, out.get()) != n)
            return false;
    // The close is checked because buffered bytes may only reach the disk there; release() hands
    // the stream over so that it is not closed twice. A failed copy may leave a partial target,
    // which BindCodecLibrary deletes through RemoveCopy.
    return !std::ferror(in.get()) && std::fclose(out.release()) == 0;
}

void RemoveCopy() {
    CodecBindingState& b = CodecBinding();
    // The file goes before the folder, since rmdir only removes an empty directory. Clearing both
    // names makes a repeated call harmless.
    if (!b.copy.empty())
        std::remove(b.copy.c_str());
    if (!b.folder.empty())
        rmdir(b.folder.c_str());
    b.copy.clear();
    b.folder.clear();
}

// The version check (shared with the program): get_ruziru_verno before any
// other entry point; a carried library must have it.
bool CheckVersion(void* handle, const LumbrixTran& engine, bool carried) {
    std::string error;
    if (CheckCodecLibraryVersion(Symbol<get_ruziru_verno_fn>(handle, "get_ruziru_verno"), &engine.primaryDb,
                                 carried, error))
        return true;
    std::printf("%s\n", error.c_str());
    return false;
}

// The new interface's peer unpack: on success the result is held and printed
// (its structure in the database its name selects); true when the library
// took the bytes, false for the caller's hex dump.
bool UnpackAndPrintPeer(LumbrixTran& engine, FILE* out, uint32_t messageId, const uint8_t* data,
                        size_t length) {
    // Callers check newInterface first, which guarantees that peerUnpack exists; the variant with
    // a length is optional and preferred when present. They also release the previous peer result,
    // because it is overwritten below.
    CodecBindingState& b = CodecBinding();
    qln_struct_id id = 0;
    void* result = nullptr;
    const bool ok =
        b.entry.peerUnpackWithLength
            ? b.entry.peerUnpackWithLength(messageId, data, &id, &result, static_cast<uint32_t>(length)) != 0
            : b.entry.peerUnpack(messageId, data, &id, &result) != 0;
    if (!ok)
        return false;
    // Stored before the name is looked up, so that a result with an unknown structure id is still
    // released later.
    b.peerId = id;
    b.peerResult = result;
    bool second = false;
    const std::string name = GetCodecStructName(engine.primaryDb, id, second);
    if (name.empty()) {
        Message(out, kStructIdError);
        return true;
    }
    PsRun().secondDatabase = second;
    if (result)
        PrintResult(engine, out, name, result, kIndent);
    return true;
}

} // namespace

CodecBindingState& CodecBinding() {
    static CodecBindingState state;
    return state;
}

// Returns the first unused name, such as ruziru_0.dll, or ruziru_1.dll when that one exists, and
// an empty string once all 10000 numbers are taken. lstat makes a dangling symbolic link count as
// taken too.
std::string PickFreeFileName(const std::string& folder, const std::string& base,
                             const std::string& extension) {
    struct stat st;
    for (int i = 0; i <= 9999; ++i) {
        std::string name = folder + "/" + base + "_" + std::to_string(i) + "." + extension;
        if (lstat(name.c_str(), &st) != 0)
            return name;
    }
    return {};
}

// The position points at a 4-byte little-endian length with the library's bytes right behind it.
// For position 100 and length 25000 the bytes 104 to 25103 are copied, in chunks of 10240, 10240
// and 4520. A position of 0 or a length of 0 means there is no library to extract.
bool ExtractEmbeddedDll(const std::string& logPath, const std::string& outputPath, int64_t position) {
    if (position <= 0)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(logPath.c_str(), "rb"), &std::fclose);
    if (!in || fseeko(in.get(), static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    uint8_t head[4];
    if (std::fread(head, 1, 4, in.get()) != 4)
        return false;
    uint32_t length = LoadLe32(head);
    if (length == 0)
        return false;
    // Created new and private: nobody else's file is overwritten or read.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(outputPath.c_str(), "wbx"), &std::fclose);
    if (!out)
        return false;
    std::vector<char> chunk(kCopyChunk);
    while (length > 0) {
        const size_t n = std::min<size_t>(length, chunk.size());
        // A short read means the stored length reaches past the end of the log. The partial output
        // is deleted, so a file left at outputPath by this function is complete.
        if (std::fread(chunk.data(), 1, n, in.get()) != n ||
            std::fwrite(chunk.data(), 1, n, out.get()) != n) {
            out.reset();
            std::remove(outputPath.c_str());
            return false;
        }
        length -= static_cast<uint32_t>(n);
    }
    // The last buffered bytes are written by the close, so a full disk may show up only here.
    if (std::fclose(out.release()) != 0) {
        std::remove(outputPath.c_str());
        return false;
    }
    return true;
}

// Returns the path of the loaded copy, or an empty string when nothing was bound. An empty
// libraryPath selects the copy stored in the log. The copy stays on disk until
// ReleaseCodecLibrary.
std::string BindCodecLibrary(const std::string& libraryPath, const std::string& logPath,
                             int64_t codecCopyPosition, LumbrixTran& engine) {
    ReleaseCodecLibrary();
    CodecBindingState& b = CodecBinding();
    // Together with handle this steers PrintPeerBuffer. The failed-copy and failed-load exits set
    // it back to false, which gives hex dumps; the exits for a missing folder or a refused version
    // leave it true with no handle, which gives the "No ruziru.dll!" message.
    b.requested = true;
    // The private folder of the copy: $TMPDIR (else /tmp)/lumbrix-qln-XXXXXX.
    b.folder = MakePrivateTempFolder("lumbrix-qln");
    b.copy = b.folder.empty() ? std::string() : PickFreeFileName(b.folder, "ruziru", "dll");
    if (b.copy.empty()) {
        RemoveCopy();
        return {};
    }
    const bool copied = libraryPath.empty() ? ExtractEmbeddedDll(logPath, b.copy, codecCopyPosition)
                                            : CopyFile(libraryPath, b.copy);
    if (!copied) {
        // Nothing to decode with: the buffers are shown as hex dumps.
        if (libraryPath.empty())
            std::printf("No RUZIRU library is stored in the log.\n");
        else
            std::printf("Can't copy RUZIRU library %s.\n", libraryPath.c_str());
        b.requested = false;
        RemoveCopy();
        return {};
    }
    // The copy the log carries runs nothing before its version can be
    // asked: without get_ruziru_verno it is refused unloaded.
    const bool carried = libraryPath.empty();
    std::string refusal;
    if (carried && !PrecheckCarriedCodecLibrary(b.copy, refusal)) {
        std::printf("%s\n", refusal.c_str());
        RemoveCopy();
        return {};
    }
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, rather than in
    // the middle of a decode. RTLD_LOCAL keeps the library's symbols from satisfying references of
    // libraries loaded later.
    b.handle = dlopen(b.copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!b.handle) {
        const char* why = dlerror();
        std::printf("Can't load RUZIRU library: %s\n", why ? why : "unknown error");
        b.requested = false;
        const std::string copy = b.copy;
        RemoveCopy();
        return {};
    }
    // The version first, before any other call into the library.
    if (!CheckVersion(b.handle, engine, carried)) {
        // A plain dlclose is enough here: qln_init has not run, no entry points are resolved and
        // no results are held.
        dlclose(b.handle);
        b.handle = nullptr;
        RemoveCopy();
        return {};
    }
    // A library without qln_init is reported but stays bound.
    if (auto init = Symbol<qln_init_fn>(b.handle, "qln_init"))
        init();
    else
        std::printf("Error when calling qln_init()!\n");
    ResolveCodecEntryPoints();
    return b.copy;
}

void ResolveCodecEntryPoints() {
    CodecBindingState& b = CodecBinding();
    CodecEntryPoints& e = b.entry;
    void* h = b.handle;
    e.localUnpack = Symbol<msg_local_unpack_fn>(h, "msg_local_unpack");
    e.peerUnpack = Symbol<msg_peer_unpack_fn>(h, "msg_peer_unpack");
    e.dealloc = Symbol<struct_dealloc_fn>(h, "struct_dealloc");
    e.peerDbUnpack = Symbol<msg_peer_db_unpack_fn>(h, "msg_peer_db_unpack");
    e.localUnpackWithLength = Symbol<msg_local_unpack_with_length_fn>(h, "msg_local_unpack_with_length");
    e.peerUnpackWithLength = Symbol<msg_peer_unpack_with_length_fn>(h, "msg_peer_unpack_with_length");
    e.peerDbUnpackWithLength = Symbol<msg_peer_db_unpack_with_length_fn>(h, "msg_peer_db_unpack_with_length");
    e.findStructureId = Symbol<qln_find_structure_id_fn>(h, "qln_find_structure_id");
    e.getStructureName = Symbol<qln_get_structure_name_fn>(h, "qln_get_structure_name");
    e.unpack = Symbol<qln_unpack_fn>(h, "qln_unpack");
    // These three decide the interface; the variants with a length are optional extras tested at
    // each call. The warning below appears only when a loaded library offers neither interface
    // whole.
    b.newInterface = e.localUnpack && e.peerUnpack && e.dealloc;
    if (h && !b.newInterface && (!e.findStructureId || !e.getStructureName || !e.unpack))
        std::fprintf(stderr, "Can't find the functions in ruziru.dll\n");
}

void ReleaseCodecResults() {
    CodecBindingState& b = CodecBinding();
    ReleaseResult(b.localId, b.localResult);
    ReleaseResult(b.peerId, b.peerResult);
}

void ReleaseCodecLibrary() {
    CodecBindingState& b = CodecBinding();
    // The order matters: results are freed by code inside the library, so they go before dlclose,
    // and RemoveCopy needs the stored paths, so it runs before the reset. The reset also drops
    // entry pointers that would lead into unloaded code.
    ReleaseCodecResults();
    if (b.handle)
        dlclose(b.handle);
    RemoveCopy();
    b = CodecBindingState();
}

std::string GetCodecStructName(const TargetTypeDB& db, int32_t structId, bool& secondDatabase) {
    // The first enumeration that knows the id wins, so the order of this list decides when an id
    // occurs in several.
    for (const char* e : {"qln_struct_id", "rr_peer_msg_id", "qln_rrc_peer_msg_id", "qln_rrc_extra_msg_id",
                          "rrc_db_all_struct", "nas_peer_msg_id"}) {
        const EnumContent* content = db.FindEnum(e);
        std::string name;
        if (!content || !content->GetName(structId, name))
            continue;
        secondDatabase = true;
        // Names of 12 or more characters lose their first 10, which leaves at least two. A rest
        // without lower-case letters is lowered: ABCDEFGHIJMSG_ONE becomes msg_one, while
        // ABCDEFGHIJMsgOne becomes MsgOne.
        if (name.size() < 12)
            return name;
        name.erase(0, 10);
        if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            name = ToLower(name);
        return name;
    }
    // Last resort, with the flag cleared. These names are cut in the same way but keep their case.
    // An empty return means that no enumeration knows the id.
    secondDatabase = false;
    const EnumContent* ma = db.FindEnum("qln_ma_msg_id");
    std::string name;
    if (ma && ma->GetName(structId, name)) {
        if (name.size() >= 12)
            name.erase(0, 10);
        return name;
    }
    return {};
}

std::string GetDbStructName(const TargetTypeDB& db, int32_t id) {
    const EnumContent* content = db.FindEnum("rrc_db_all_struct");
    std::string name;
    // Unlike GetCodecStructName, a name shorter than 12 characters is rejected here, and the case
    // of the rest is kept.
    if (!content || !content->GetName(id, name) || name.size() < 12)
        return {};
    return name.substr(10);
}

void PrintLocalParameter(LumbrixTran& engine, FILE* out, const FieldFormat* localStruct, const uint8_t* data,
                         size_t length, int32_t messageId) {
    CodecBindingState& b = CodecBinding();
    // Done ahead of the early returns, so no result of the previous message outlives this call.
    ReleaseResult(b.localId, b.localResult);
    if (!data || length == 0) {
        std::fprintf(out, "%sNULL\n", kIndent);
        return;
    }
    if (!localStruct || localStruct->byteSize <= 0) {
        std::fprintf(out, "%sThe DataType of this message is not found !\n", kIndent);
        return;
    }
    // A buffer shorter than its structure cannot be laid out whole, so 12 bytes for a 20-byte
    // structure print "(12 < 20)" and a hex dump. Longer buffers pass.
    if (length < static_cast<size_t>(localStruct->byteSize)) {
        std::fprintf(out, "%sThe len of local paramters is too small (%d < %d)\n", kIndent,
                     static_cast<int>(length), localStruct->byteSize);
        WriteHexDump(out, data, length);
        return;
    }
    const PsRunState& run = PsRun();
    // A negative containerRequestId matches no message. This test stands before the library, so a
    // container request is never passed to the codec.
    if (run.containerRequestId >= 0 && messageId == run.containerRequestId) {
        PrintContainerRequest(engine, out, *localStruct, data, length);
        return;
    }
    // Only the new interface decodes local parameters. When the library refuses the bytes, control
    // falls through to the database layout below; when it accepts them but gives no result,
    // nothing more than a possible id error is printed.
    if (b.requested && b.handle && b.newInterface) {
        qln_struct_id id = 0;
        void* result = nullptr;
        const bool ok = b.entry.localUnpackWithLength
                            ? b.entry.localUnpackWithLength(static_cast<uint32_t>(messageId), data, &id,
                                                            &result, static_cast<uint32_t>(length)) != 0
                            : b.entry.localUnpack(static_cast<uint32_t>(messageId), data, &id, &result) != 0;
        if (ok) {
            b.localId = id;
            b.localResult = result;
            bool second = false;
            const std::string name = GetCodecStructName(engine.primaryDb, id, second);
            if (name.empty())
                Message(out, kStructIdError);
            else if (result)
                PrintResult(engine, out, name, result, kIndent);
            return;
        }
    }
    // A local parameter's record carries no member name: the type names it.
    PrintField(engine, out, *localStruct, data, static_cast<int64_t>(length), kIndent,
               localStruct->fieldName.empty() ? localStruct->typeName : localStruct->fieldName);
}

void PrintPeerBuffer(LumbrixTran& engine, FILE* out, const uint8_t* data, size_t length, int32_t messageId,
                     const uint8_t* localData) {
    (void)localData;
    CodecBindingState& b = CodecBinding();
    ReleaseResult(b.peerId, b.peerResult);
    if (!data || length == 0)
        return;
    PsRunState& run = PsRun();
    const TargetTypeDB& db = engine.primaryDb;
    // A structure name set in the run state takes precedence over the message id. Packed data
    // needs the library; unpacked data is printed from the database layout alone, even with no
    // library bound.
    if (!run.dbmeStructName.empty()) {
        if (run.dbmePacked) {
            void* result = nullptr;
            const auto structId = static_cast<uint32_t>(run.dbmeStructId);
            if (b.handle && b.entry.peerDbUnpackWithLength) {
                if (b.entry.peerDbUnpackWithLength(structId, data, &result, static_cast<uint32_t>(length)) ==
                    0) {
                    WriteHexDump(out, data, length);
                    return;
                }
            } else if (!b.handle || !b.entry.peerDbUnpack ||
                       b.entry.peerDbUnpack(structId, data, &result) == 0) {
                Message(out, "Failed to unpack!");
                return;
            }
            // This unpack call returns no structure id, so the unknown id is stored for the later
            // release.
            b.peerId = QLN_UNKNOWN_STRUCT_ID;
            b.peerResult = result;
            if (result)
                PrintResult(engine, out, run.dbmeStructName, result, kIndent);
            return;
        }
        const int64_t header = PeerHeaderLength(db, data, length);
        if (header < 0) {
            Message(out, "Failed to unpack!");
            return;
        }
        // A header that fills or exceeds the buffer prints nothing. With 40 bytes and a header of
        // 12, the structure is read from the 28 bytes at offset 12.
        if (static_cast<uint64_t>(header) < length)
            PrintStructNamed(engine, out, run.dbmeStructName, data + header,
                             static_cast<int64_t>(length) - header, kIndent);
        return;
    }
    if (!b.requested) {
        WriteHexDump(out, data, length);
        return;
    }
    if (!b.handle) {
        Message(out, kNoLibrary);
        return;
    }
    if (b.newInterface) {
        if (!UnpackAndPrintPeer(engine, out, static_cast<uint32_t>(messageId), data, length))
            WriteHexDump(out, data, length);
        return;
    }
    // The old interface: the payload behind the peer-buffer header.
    const int64_t header = PeerHeaderLength(db, data, length);
    if (header < 0) {
        Message(out, "Error:Can't get the peerbuffer header length from peer_buff_struct!");
        return;
    }
    // Nothing behind the header (or nothing to decode with): the bytes as they are.
    if (static_cast<uint64_t>(header) >= length || !b.entry.findStructureId || !b.entry.getStructureName ||
        !b.entry.unpack) {
        WriteHexDump(out, data, length);
        return;
    }
    const uint8_t* payload = data + header;
    // The old interface counts in bits: 40 bytes with a 12-byte header give 28 * 8 = 224.
    const auto bits = static_cast<uint32_t>((length - static_cast<size_t>(header)) * 8);
    const qln_struct_id id = b.entry.findStructureId(static_cast<uint32_t>(messageId), payload, bits);
    if (id == QLN_UNKNOWN_STRUCT_ID) {
        WriteHexDump(out, data, length);
        return;
    }
    const char* name = b.entry.getStructureName(id);
    // Zero-filled, so whatever the library leaves unwritten prints as zero. The whole buffer is
    // later passed to the printer, as the call reports no decoded size.
    std::vector<uint8_t> buffer(kOldInterfaceBufferSize, 0);
    if (b.entry.unpack(id, buffer.data(), static_cast<uint32_t>(buffer.size()), payload, bits) == -1) {
        Message(out, "qln_unpack error!");
        return;
    }
    if (name)
        PrintStructNamed(engine, out, std::string(name, strnlen(name, 1024)), buffer.data(),
                         static_cast<int64_t>(buffer.size()), kIndent);
}

void PrintVariable(LumbrixTran& engine, FILE* out, uint32_t sourceModule, const std::string& text,
                   const uint8_t* data, size_t length) {
    CodecBindingState& b = CodecBinding();
    if (!b.handle) {
        Message(out, kNoLibrary);
        return;
    }
    // Builds the message the library expects for a variable: source module, text length with its
    // terminator, data length, then the text, a zero byte and the data. Text "abc" with 5 data
    // bytes stores the lengths 4 and 5 and makes 12 + 4 + 5 = 21 bytes.
    std::vector<uint8_t> block;
    ByteWriter w(&block);
    w.U32(sourceModule);
    w.U32(static_cast<uint32_t>(text.size() + 1));
    w.U32(static_cast<uint32_t>(length));
    w.Bytes(text.data(), text.size());
    w.U8(0);
    if (length)
        w.Bytes(data, length);
    ReleaseResult(b.peerId, b.peerResult);
    if (b.newInterface &&
        UnpackAndPrintPeer(engine, out, QLN_VARIABLE_MESSAGE_ID, block.data(), block.size()))
        return;
    // The fallback shows only the variable's own bytes, not the block built around them.
    WriteHexDump(out, data, length);
}
