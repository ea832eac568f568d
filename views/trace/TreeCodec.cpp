/*
 * Binds the functions of a loaded codec library and uses them to unpack messages into structures,
 * which go back to the library that made them. SetRuzIruModule publishes the library and raises a
 * generation number. A TreeCodec resolves its functions in BindCodec and keeps its latest local,
 * peer and printed results, while CodecUnpackForList shares one process-wide binding, renewed when
 * the generation changes, and returns a CodecListResult that owns its data or points to the
 * caller's bytes. Calls that unpack, print or release run under CodecCallMutex. Container requests
 * are not unpacked by the library for lists but rearranged here from the packed to the unpacked
 * layout.
 */
#include "TreeCodec.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "FieldFormat.h"
#include "FieldReading.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

namespace {

// The lock guards handle and error together. The generation is atomic, so it can be read without
// the lock.
struct ModuleState {
    std::mutex lock;
    void* handle = nullptr;
    std::string error;
    std::atomic<uint64_t> generation{1};
};

ModuleState& Module() {
    static ModuleState state;
    return state;
}

// A null handle is answered here because dlsym may take it as a search of the whole process and
// find a function of the same name elsewhere.
template <class F> F Symbol(void* handle, const char* name) {
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

// Process-wide state of CodecUnpackForList.
struct ListBinding {
    std::mutex lock;
    // Starts at 0 while the module's generation starts at 1, so the first CodecUnpackForList
    // resolves the slots.
    uint64_t generation = 0;
    void* handle = nullptr;
    CodecSlots slots;
    const TargetTypeDB* db = nullptr;
    uint64_t dbGeneration = 0;
    int32_t dbmeDumpId = -1;
    int32_t containerId = -1;
};

ListBinding& List() {
    static ListBinding binding;
    return binding;
}

} // namespace

// Recursive, so that a thread already holding it can release a result or call another codec method
// without blocking itself.
std::recursive_mutex& CodecCallMutex() {
    static std::recursive_mutex lock;
    return lock;
}

// Handle and error change under one lock, then the generation rises, which tells the holders of
// resolved functions that theirs are out of date. The previous handle is not closed here.
void SetRuzIruModule(void* handle, const std::string& errorText) {
    ModuleState& m = Module();
    std::lock_guard guard(m.lock);
    m.handle = handle;
    m.error = errorText;
    m.generation.fetch_add(1);
}

void* GetRuzIruModule() {
    ModuleState& m = Module();
    std::lock_guard guard(m.lock);
    return m.handle;
}

std::string GetRuzIruError() {
    ModuleState& m = Module();
    std::lock_guard guard(m.lock);
    return m.error;
}

uint64_t RuzIruGeneration() {
    return Module().generation.load();
}

// The slots are cleared first, so no function of an earlier library survives. With a null handle
// they all stay null and newInterface stays false.
void ResolveCodecSlots(void* h, CodecSlots& s) {
    s = CodecSlots();
    if (!h)
        return;
    s.localUnpack = Symbol<msg_local_unpack_fn>(h, "msg_local_unpack");
    s.peerUnpack = Symbol<msg_peer_unpack_fn>(h, "msg_peer_unpack");
    s.dealloc = Symbol<struct_dealloc_fn>(h, "struct_dealloc");
    s.peerDbUnpack = Symbol<msg_peer_db_unpack_fn>(h, "msg_peer_db_unpack");
    s.queryAsnSeq = Symbol<query_asn_seq_fn>(h, "query_asn_seq");
    s.queryAsnSeqAndExt = Symbol<query_asn_seq_and_ext_fn>(h, "query_asn_seq_and_ext");
    s.localUnpackWithLength = Symbol<msg_local_unpack_with_length_fn>(h, "msg_local_unpack_with_length");
    s.peerUnpackWithLength = Symbol<msg_peer_unpack_with_length_fn>(h, "msg_peer_unpack_with_length");
    s.peerDbUnpackWithLength = Symbol<msg_peer_db_unpack_with_length_fn>(h, "msg_peer_db_unpack_with_length");
    s.peerPrint = Symbol<msg_peer_print_fn>(h, "msg_peer_print");
    s.freePrinted = Symbol<free_printed_peer_message_fn>(h, "free_printed_peer_message");
    // The new interface counts only when both unpack functions and the release function are there.
    // A library with the two unpackers but no struct_dealloc is therefore tried for the older
    // functions, and the message appears only when that set is incomplete too.
    s.newInterface = s.localUnpack && s.peerUnpack && s.dealloc;
    if (s.newInterface)
        return;
    s.findStructureId = Symbol<qln_find_structure_id_fn>(h, "qln_find_structure_id");
    s.getStructureName = Symbol<qln_get_structure_name_fn>(h, "qln_get_structure_name");
    s.unpack = Symbol<qln_unpack_fn>(h, "qln_unpack");
    if (!s.findStructureId || !s.getStructureName || !s.unpack)
        ShowTargetDbMessageBox(kCodecFunctionsMissing);
}

TreeCodec::TreeCodec() {
    BindCodec();
}

TreeCodec::~TreeCodec() {
    ReleaseCodecData();
}

// The old results must go first, while slots_ still holds the release functions of the library
// that made them. The generation is read before the handle, so a replacement between the two reads
// can leave an older number with a newer handle, but not a newer number with an older handle.
void TreeCodec::BindCodec() {
    ReleaseCodecData();
    generation_ = RuzIruGeneration();
    module_ = GetRuzIruModule();
    ResolveCodecSlots(module_, slots_);
}

// The caller holds CodecCallMutex. Each structure is released with the id it was unpacked under,
// so the ids are cleared only afterwards.
void TreeCodec::ReleaseLocked() {
    if (local_ && slots_.dealloc)
        slots_.dealloc(localId_, local_, 1);
    if (peer_ && slots_.dealloc)
        slots_.dealloc(peerId_, peer_, 1);
    local_ = peer_ = nullptr;
    localId_ = peerId_ = 0;
    if ((printedText_ || printedName_) && slots_.freePrinted)
        slots_.freePrinted(&printedText_, &printedName_);
    printedText_ = printedName_ = nullptr;
}

// Pointers handed out by UnpackLocal, UnpackPeer and UnpackPeerDb are invalid after this.
void TreeCodec::ReleaseCodecData() {
    std::lock_guard guard(CodecCallMutex());
    ReleaseLocked();
}

// The result belongs to this object and lasts until the next UnpackLocal, ReleaseCodecData or
// BindCodec. The earlier one is released even when this call then fails, and on failure structId
// and result are left as they were.
bool TreeCodec::UnpackLocal(uint32_t messageId, const uint8_t* bytes, int64_t length, uint16_t& structId,
                            const void*& result) {
    std::lock_guard guard(CodecCallMutex());
    if (local_ && slots_.dealloc)
        slots_.dealloc(localId_, local_, 1);
    local_ = nullptr;
    if (!slots_.newInterface || !bytes)
        return false;
    void* out = nullptr;
    qln_struct_id id = 0;
    // A negative length means that it is not known. The function without a length is then used, as
    // it is when the library has no variant with one.
    const bool ok = length >= 0 && slots_.localUnpackWithLength
                        ? slots_.localUnpackWithLength(messageId, bytes, &id, &out,
                                                       static_cast<uint32_t>(length)) != 0
                        : slots_.localUnpack(messageId, bytes, &id, &out) != 0;
    if (!ok)
        return false;
    localId_ = structId = id;
    local_ = out;
    result = out;
    return true;
}

// Works as UnpackLocal does, but on the peer_ slot, which UnpackPeerDb shares: a call of either
// ends the life of the other's result. A local result is not touched.
bool TreeCodec::UnpackPeer(uint32_t messageId, const uint8_t* bytes, int64_t length, uint16_t& structId,
                           const void*& result) {
    std::lock_guard guard(CodecCallMutex());
    if (peer_ && slots_.dealloc)
        slots_.dealloc(peerId_, peer_, 1);
    peer_ = nullptr;
    if (!slots_.newInterface || !bytes)
        return false;
    void* out = nullptr;
    qln_struct_id id = 0;
    const bool ok = length >= 0 && slots_.peerUnpackWithLength
                        ? slots_.peerUnpackWithLength(messageId, bytes, &id, &out,
                                                      static_cast<uint32_t>(length)) != 0
                        : slots_.peerUnpack(messageId, bytes, &id, &out) != 0;
    if (!ok)
        return false;
    peerId_ = structId = id;
    peer_ = out;
    result = out;
    return true;
}

// Answers 1 with a result. When the library has the function with a length, bad arguments or a
// refusal give 0. When it has only the one without, the same cases give -1, as does having neither
// function. A success that yields no structure is also -1.
int TreeCodec::UnpackPeerDb(uint32_t dbStructId, const uint8_t* bytes, int64_t length, const void*& result) {
    std::lock_guard guard(CodecCallMutex());
    if (peer_ && slots_.dealloc)
        slots_.dealloc(peerId_, peer_, 1);
    peer_ = nullptr;
    void* out = nullptr;
    if (slots_.peerDbUnpackWithLength) {
        if (!bytes || length < 0 ||
            slots_.peerDbUnpackWithLength(dbStructId, bytes, &out, static_cast<uint32_t>(length)) == 0)
            return 0;
    } else if (!slots_.peerDbUnpack || !bytes || slots_.peerDbUnpack(dbStructId, bytes, &out) == 0) {
        return -1;
    }
    if (!out)
        return -1;
    // Database-dump results go back under the unknown structure id.
    peerId_ = QLN_UNKNOWN_STRUCT_ID;
    peer_ = out;
    result = out;
    return 1;
}

// The plain query is preferred when the library has both, and extensions then stays 0. The other
// query is used only in its absence, not when it fails.
bool TreeCodec::QueryAsnSeq(const std::string& structName, AsnSequenceInfo& info) {
    std::lock_guard guard(CodecCallMutex());
    const uint8_t* codes = nullptr;
    int n = 0, o = 0, e = 0;
    bool ok = false;
    if (slots_.queryAsnSeq)
        ok = slots_.queryAsnSeq(structName.c_str(), &codes, &n, &o) != 0;
    else if (slots_.queryAsnSeqAndExt)
        ok = slots_.queryAsnSeqAndExt(structName.c_str(), &codes, &n, &o, &e) != 0;
    if (!ok || n < 0 || o < 0 || e < 0)
        return false;
    // Nothing is written to info before this point, so a failed query leaves it alone. The codes
    // take one byte for four elements, rounded up: 5 elements need (5 + 3) / 4 = 2 bytes.
    info = AsnSequenceInfo();
    info.elements = n;
    info.optionals = o;
    info.extensions = e;
    // Copied at once: the list stays the library's.
    if (codes && n > 0)
        info.codes.assign(codes, codes + (static_cast<size_t>(n) + 3) / 4);
    return true;
}

bool TreeCodec::PrintPeer(uint32_t messageId, const uint8_t* bytes, std::string& text, std::string& name) {
    std::lock_guard guard(CodecCallMutex());
    // peerPrint and freePrinted are called below without a null test of their own, so this check
    // has to stand before them.
    if (!CanPrintPeer())
        return false;
    if (printedText_ || printedName_)
        slots_.freePrinted(&printedText_, &printedName_);
    printedText_ = printedName_ = nullptr;
    // The members keep whatever the library sets, even on failure, so that the next print or
    // release can free it. The caller gets copies.
    if (!bytes || slots_.peerPrint(messageId, bytes, &printedText_, &printedName_) == 0)
        return false;
    text = printedText_ ? printedText_ : "";
    name = printedName_ ? printedName_ : "";
    return true;
}

// The enumerations are tried in this order and the first with a non-empty name for the id decides,
// even if that name proves too short. codecLayout is written only when a name is returned.
std::string ResolveCodecStructName(const TargetTypeDB& db, int32_t structId, int& codecLayout) {
    for (const char* e : {"qln_struct_id", "rr_peer_msg_id", "qln_rrc_peer_msg_id", "qln_rrc_extra_msg_id",
                          "rrc_db_all_struct", "nas_peer_msg_id"}) {
        const EnumContent* content = db.FindEnum(e);
        std::string name;
        if (!content || !content->GetName(structId, name) || name.empty())
            continue;
        // The first 10 characters are a prefix to be cut, and at least 2 must remain: 12
        // characters pass, 11 do not.
        if (name.size() < 12)
            return {};
        codecLayout = 1;
        name.erase(0, 10);
        // Only a remainder without any lower-case letter is lowered: AB_CD becomes ab_cd, while
        // Ab_CD stays as it is.
        if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            for (char& c : name)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
        return name;
    }
    // Reached only when none of the enumerations above names the id. These names keep their case
    // and select layout 0.
    const EnumContent* ma = db.FindEnum("qln_ma_msg_id");
    std::string name;
    if (ma && ma->GetName(structId, name) && name.size() >= 12) {
        codecLayout = 0;
        return name.substr(10);
    }
    return {};
}

// Looks in this one enumeration only and, unlike ResolveCodecStructName, keeps the case of the
// name.
std::string GetDbmeStructName(const TargetTypeDB& db, int32_t structId) {
    const EnumContent* content = db.FindEnum("rrc_db_all_struct");
    std::string name;
    if (!content || !content->GetName(structId, name) || name.size() < 12)
        return {};
    return name.substr(10);
}

CodecListResult::~CodecListResult() {
    Release();
}

CodecListResult::CodecListResult(CodecListResult&& other) noexcept {
    *this = std::move(other);
}

// Ownership moves with owned_, so only one of the two objects gives the structure back. data_ is
// worked out afresh: from the owned structure, else from the moved repacked bytes, else the
// caller's bytes the other pointed to. The descriptor is dropped because it carries the old name.
CodecListResult& CodecListResult::operator=(CodecListResult&& other) noexcept {
    if (this != &other) {
        Release();
        owned_ = std::exchange(other.owned_, nullptr);
        structId_ = other.structId_;
        repacked_ = std::move(other.repacked_);
        data_ = owned_ ? static_cast<const uint8_t*>(owned_)
                       : (!repacked_.empty() ? repacked_.data() : other.data_);
        other.data_ = nullptr;
        name_ = std::move(other.name_);
        codecLayout_ = other.codecLayout_;
        descriptor_.reset();
    }
    return *this;
}

// Built at the first call from the name, then kept until another result is moved into this one.
const FieldFormat& CodecListResult::Descriptor() const {
    if (!descriptor_) {
        descriptor_ = std::make_unique<FieldFormat>();
        descriptor_->typeName = name_;
        descriptor_->fieldName = name_;
        descriptor_->flags = FieldFormat::kStruct;
    }
    return *descriptor_;
}

// Only a structure of the library needs the lock and the call. Repacked bytes are simply cleared,
// and borrowed bytes stay the caller's.
void CodecListResult::Release() {
    if (owned_) {
        ListBinding& b = List();
        std::lock_guard guard(CodecCallMutex());
        // A result of a library since replaced is not handed to the new one.
        if (b.slots.dealloc && b.generation == RuzIruGeneration())
            b.slots.dealloc(structId_, owned_, 1);
    }
    owned_ = nullptr;
    data_ = nullptr;
    repacked_.clear();
}

// A local message ends as repacked container bytes, an unpacked structure or, failing that, the
// caller's own bytes. In that last case the result only points to localBytes, which must outlive
// it. A peer message gives an unpacked structure or no data.
CodecListResult CodecUnpackForList(bool local, const TargetTypeDB* db, int32_t messageId, const uint8_t* localBytes,
                                   int64_t localLength, const uint8_t* peerBytes, int64_t peerLength,
                                   bool useLengths) {
    ListBinding& b = List();
    std::lock_guard guard(CodecCallMutex());
    if (b.generation != RuzIruGeneration()) {
        b.generation = RuzIruGeneration();
        b.handle = GetRuzIruModule();
        ResolveCodecSlots(b.handle, b.slots);
    }
    // The pointer alone is not enough, since the same database object can get new content. With a
    // null db the ids found last stay in use for the dump test.
    if (db && (db != b.db || db->ContentGeneration() != b.dbGeneration)) {
        b.db = db;
        b.dbGeneration = db->ContentGeneration();
        // With -1 the tests below are off, so ids of the former database do not carry over.
        b.dbmeDumpId = b.containerId = -1;
        db->Enums().FindValue("MSG_ID_DBME_DUMP_IND", b.dbmeDumpId);
        db->Enums().FindValue("MSG_ID_CPHY_MSG_CONTAINER_REQ", b.containerId);
    }
    CodecListResult r;
    // Dump messages are not unpacked here: the result is empty in both directions.
    if (b.dbmeDumpId >= 0 && messageId == b.dbmeDumpId)
        return r;
    const CodecSlots& s = b.slots;
    qln_struct_id id = 0;
    void* out = nullptr;
    if (local) {
        // Comes before the test for null bytes and for the library, as repacking needs only the
        // database and answers null input with an empty vector.
        if (db && b.containerId >= 0 && messageId == b.containerId) {
            r.repacked_ = RepackContainerRequest(*db, localBytes, localLength);
            if (r.repacked_.empty())
                return r;
            r.data_ = r.repacked_.data();
            r.name_ = kContainerUnpacked;
            return r;
        }
        if (!localBytes)
            return r;
        // Without the new interface the row still gets the raw bytes, with no structure name.
        if (!b.handle || !s.newInterface) {
            r.data_ = localBytes;
            return r;
        }
        // Here useLengths chooses the function and a negative length is passed as 0, whereas in
        // TreeCodec::UnpackLocal a negative length itself chooses the function without one.
        const bool ok = useLengths && s.localUnpackWithLength
                            ? s.localUnpackWithLength(static_cast<uint32_t>(messageId), localBytes, &id, &out,
                                                      static_cast<uint32_t>(std::max<int64_t>(localLength, 0))) != 0
                            : s.localUnpack(static_cast<uint32_t>(messageId), localBytes, &id, &out) != 0;
        if (!ok) {
            r.data_ = localBytes;
            return r;
        }
    } else {
        // Peer bytes have no raw fallback, so each failure in this branch leaves the result
        // without data.
        if (!b.handle || !s.newInterface || !peerBytes)
            return r;
        const bool ok = useLengths && s.peerUnpackWithLength
                            ? s.peerUnpackWithLength(static_cast<uint32_t>(messageId), peerBytes, &id, &out,
                                                     static_cast<uint32_t>(std::max<int64_t>(peerLength, 0))) != 0
                            : s.peerUnpack(static_cast<uint32_t>(messageId), peerBytes, &id, &out) != 0;
        if (!ok)
            return r;
    }
    // Ownership is taken before the name is looked up, so a structure whose id has no name is
    // still given back.
    r.owned_ = out;
    r.structId_ = id;
    int layout = 0;
    r.name_ = db ? ResolveCodecStructName(*db, id, layout) : std::string();
    r.codecLayout_ = layout;
    if (r.name_.empty() || !out)
        return r; // released when r goes; data stays null
    r.data_ = static_cast<const uint8_t*>(out);
    return r;
}

namespace {

// Carries the state of one repacking. In the input the payloads lie one after another behind the
// fixed packed structure, while in the output each has its own fixed field. The used count links
// the Buffer calls, so they must follow the order of the payloads.
struct ContainerCopy {
    const TargetTypeDB& db;
    const uint8_t* in;
    int64_t inLength;
    std::vector<uint8_t>& out;
    int64_t payloadStart; // S
    int64_t used = 0;     // A

    // Offsets of one field path in the packed and in the unpacked structure. The code below takes
    // a negative offset as a field that is not there.
    int32_t P(const std::string& path) const { return db.GetFieldOffset(path, kContainerPacked, 0); }
    int32_t U(const std::string& path) const { return db.GetFieldOffset(path, kContainerUnpacked, 0); }

    // Copies n bytes from in[from] to out[to], each side cut to its bounds.
    void Copy(int64_t to, int64_t from, int64_t n, int64_t room) {
        if (to < 0 || from < 0 || n <= 0)
            return;
        // The smallest limit wins: with n 100, room 64, 80 bytes left in the input and 200 in the
        // output, 64 are copied. A start beyond either end makes the minimum negative, and nothing
        // is copied.
        n = std::min({n, room, inLength - from, static_cast<int64_t>(out.size()) - to});
        if (n > 0)
            std::memcpy(out.data() + to, in + from, static_cast<size_t>(n));
    }

    // One buffer: the range [start .. buffer) copied from P's start, then its payload.
    void Buffer(const std::string& buffer, const std::string& rangeStart) {
        // The fields from rangeStart up to the buffer are copied as one block, which relies on
        // their having the same layout in both structures.
        const int32_t uStart = U(rangeStart), uBuffer = U(buffer + ".buffer");
        const int32_t pStart = P(rangeStart), pSize = P(buffer + ".buff_size");
        if (uStart < 0 || uBuffer < uStart || pStart < 0)
            return;
        Copy(uStart, pStart, uBuffer - uStart, uBuffer - uStart);
        // Both bytes of the size must lie within the input before they are read.
        if (pSize < 0 || pSize + 2 > inLength)
            return;
        // The low byte comes first: 0x34 0x12 gives 0x1234, or 4660.
        const int64_t n = in[pSize] | (in[pSize + 1] << 8);
        FieldFormat field;
        int64_t room = 0;
        if (db.FindFieldByPath(buffer + ".buffer", kContainerUnpacked, field, 0))
            room = field.byteSize;
        Copy(uBuffer, payloadStart + used, n, room);
        // Advances by the full size even if the copy was cut, because the next payload starts
        // behind the whole of this one. With sizes 10, 0 and 6 the third starts at payloadStart +
        // 10.
        used += n;
    }
};

} // namespace

// The output has the full size of the unpacked structure and starts as zeros, so whatever the
// input does not supply stays 0. An empty vector means that a structure description or the input
// is missing.
std::vector<uint8_t> RepackContainerBuffer(const TargetTypeDB& db, const uint8_t* localBytes, int64_t length,
                                           bool r5r6Feature, bool r7Feature) {
    const DataFormat* packed = db.FindStruct(kContainerPacked, true);
    const DataFormat* unpacked = db.FindStruct(kContainerUnpacked, true);
    if (!packed || !unpacked || !localBytes || length < 0 || unpacked->byteSize <= 0)
        return {};
    std::vector<uint8_t> out(static_cast<size_t>(unpacked->byteSize), 0);
    ContainerCopy c{db, localBytes, length, out, packed->byteSize};
    // What precedes the first buffer goes to the same offsets in the output.
    const int32_t header = c.P("msg_buffer[0]");
    if (header > 0)
        c.Copy(0, 0, header, header);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "msg_buffer[" + std::to_string(i) + "]";
        c.Buffer(name, name + ".channel_id");
    }
    if (r5r6Feature) {
        // The first buffer of a group starts its range at the group's count field, so the count is
        // copied with it. The second starts at its own channel_id.
        c.Buffer("h_msg_buffer[0]", "h_msg_num");
        c.Buffer("h_msg_buffer[1]", "h_msg_buffer[1].channel_id");
        c.Buffer("e_msg_buffer[0]", "e_msg_num");
        c.Buffer("e_msg_buffer[1]", "e_msg_buffer[1].channel_id");
    }
    if (r7Feature) {
        // The feature can be on while the database's structure lacks these fields, so each group
        // is looked up first.
        if (c.U("cpc_msg_num") >= 0)
            c.Buffer("cpc_msg_buffer[0]", "cpc_msg_num");
        if (c.U("dmo_msg_num") >= 0)
            c.Buffer("dmo_msg_buffer[0]", "dmo_msg_num");
    }
    return out;
}

// Takes the two layout features from the process-wide target capabilities, while
// RepackContainerBuffer leaves them to its caller.
std::vector<uint8_t> RepackContainerRequest(const TargetTypeDB& db, const uint8_t* localBytes, int64_t length) {
    const TargetCapability& features = TargetCapability::Global();
    return RepackContainerBuffer(db, localBytes, length,
                                 features.IsSupported(TargetCapability::kR5R6CphyContainerStruct),
                                 features.IsSupported(TargetCapability::kR7CphyContainerStruct));
}
