#pragma once
// The message codec library as the trace views use it: the module the
// application loaded (set here by the application, with its error text),
// the entry points resolved by name, and one tree's held results. Every call
// into the library runs under CodecCallMutex(): the library is not known to
// be reentrant, and find-all workers unpack through CodecUnpackForList while
// the user-interface thread shows a record.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MessageCodecApi.h"

class FieldFormat;
class TargetTypeDB;

// Serialises every call into the codec library (recursive: a tree walk asks
// for presence bits while it holds an unpacked result).
std::recursive_mutex& CodecCallMutex();

// The application's loaded library (null: none) and the reason a library was
// refused ("" when none). Each call starts a new binding generation, so the
// users bind again once per library change.
void SetRuzIruModule(void* handle, const std::string& errorText);
void* GetRuzIruModule();
std::string GetRuzIruError();
uint64_t RuzIruGeneration();

inline constexpr char kCodecFunctionsMissing[] = "Can't find the functions in ruziru.dll.";

struct CodecSlots {
    msg_local_unpack_fn localUnpack = nullptr;
    msg_peer_unpack_fn peerUnpack = nullptr;
    struct_dealloc_fn dealloc = nullptr;
    msg_peer_db_unpack_fn peerDbUnpack = nullptr;
    query_asn_seq_fn queryAsnSeq = nullptr;
    query_asn_seq_and_ext_fn queryAsnSeqAndExt = nullptr;
    msg_local_unpack_with_length_fn localUnpackWithLength = nullptr;
    msg_peer_unpack_with_length_fn peerUnpackWithLength = nullptr;
    msg_peer_db_unpack_with_length_fn peerDbUnpackWithLength = nullptr;
    msg_peer_print_fn peerPrint = nullptr;
    free_printed_peer_message_fn freePrinted = nullptr;
    qln_find_structure_id_fn findStructureId = nullptr;
    qln_get_structure_name_fn getStructureName = nullptr;
    qln_unpack_fn unpack = nullptr;
    bool newInterface = false;
};

// Resolves the slots of a module: the eleven new names; without the three
// required ones the three old names, and the box kCodecFunctionsMissing when
// one of those is missing. A null module clears every slot.
void ResolveCodecSlots(void* handle, CodecSlots& slots);

// Presence bits of an ASN.1 sequence as the codec reports them.
struct AsnSequenceInfo {
    std::vector<uint8_t> codes; // 2 bits per root element
    int elements = 0;
    int optionals = 0;
    int extensions = 0;
    int Code(int k) const {
        const size_t byte = static_cast<size_t>(k) / 4;
        return byte < codes.size() ? (codes[byte] >> (2 * (k % 4))) & 3 : 0;
    }
};

// One tree's binding and results: every result is given back before its slot
// is reused, by ReleaseCodecData and on destruction.
class TreeCodec {
public:
    TreeCodec();
    ~TreeCodec();
    TreeCodec(const TreeCodec&) = delete;
    TreeCodec& operator=(const TreeCodec&) = delete;

    // Binds to the application's module (after releasing the held results).
    void BindCodec();
    void ReleaseCodecData();
    // True when bound to the module of the current generation.
    bool IsCurrent() const { return generation_ == RuzIruGeneration(); }
    void* Module() const { return module_; }
    const CodecSlots& Slots() const { return slots_; }

    // Unpacks and holds the result (the previous one of its kind is given
    // back first). length < 0: the call without a length.
    bool UnpackLocal(uint32_t messageId, const uint8_t* bytes, int64_t length, uint16_t& structId,
                     const void*& result);
    bool UnpackPeer(uint32_t messageId, const uint8_t* bytes, int64_t length, uint16_t& structId,
                    const void*& result);
    // A packed database dump by its structure id ("db_struct_id"): 1 when
    // unpacked (held in the peer slot), 0 when the entry point with a length
    // refused it, -1 when the one without a length refused it or neither is
    // bound.
    int UnpackPeerDb(uint32_t dbStructId, const uint8_t* bytes, int64_t length, const void*& result);
    bool HasAsnQuery() const { return slots_.queryAsnSeq || slots_.queryAsnSeqAndExt; }
    bool QueryAsnSeq(const std::string& structName, AsnSequenceInfo& info);
    bool CanPrintPeer() const { return slots_.peerPrint && slots_.freePrinted; }
    // Prints a peer message; text and name stay held until the next print.
    bool PrintPeer(uint32_t messageId, const uint8_t* bytes, std::string& text, std::string& name);
    // The container request's output buffer, made on first use.
    std::vector<uint8_t>& ContainerBuffer() { return container_; }

private:
    void ReleaseLocked();

    void* module_ = nullptr;
    uint64_t generation_ = 0;
    CodecSlots slots_;
    uint16_t localId_ = 0;
    void* local_ = nullptr;
    uint16_t peerId_ = 0;
    void* peer_ = nullptr;
    char* printedText_ = nullptr;
    char* printedName_ = nullptr;
    std::vector<uint8_t> container_;
};

// The structure name of a codec structure id (main database enumerations);
// codecLayout receives 1 for the codec's own structures, 0 for "qln_ma_msg_id".
std::string ResolveCodecStructName(const TargetTypeDB& db, int32_t structId, int& codecLayout);
// The name of a database-dump structure id ("rrc_db_all_struct").
std::string GetDbmeStructName(const TargetTypeDB& db, int32_t structId);

// A result of CodecUnpackForList: the bytes to show and their descriptor. A
// codec result is given back to the library when this object goes.
class CodecListResult {
public:
    CodecListResult() = default;
    ~CodecListResult();
    CodecListResult(CodecListResult&& other) noexcept;
    CodecListResult& operator=(CodecListResult&& other) noexcept;

    const uint8_t* Data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    // The structure's name as type and field name, structure flag.
    const FieldFormat& Descriptor() const;
    int CodecLayout() const { return codecLayout_; }

private:
    friend CodecListResult CodecUnpackForList(bool, const TargetTypeDB*, int32_t, const uint8_t*, int64_t,
                                              const uint8_t*, int64_t, bool);
    void Release();
    const uint8_t* data_ = nullptr;
    void* owned_ = nullptr;         // a codec result to give back
    uint16_t structId_ = 0;
    std::vector<uint8_t> repacked_; // a repacked container request
    std::string name_;
    int codecLayout_ = 0;
    mutable std::unique_ptr<FieldFormat> descriptor_;
};

// The unpack service of the PS list views and the PS frame: local (true) or
// peer message; binds once per library change; calls serialised.
CodecListResult CodecUnpackForList(bool local, const TargetTypeDB* db, int32_t messageId, const uint8_t* localBytes,
                                   int64_t localLength, const uint8_t* peerBytes, int64_t peerLength,
                                   bool useLengths);

// The repacked physical-layer container request: the unpacked structure's
// bytes from the record (localBytes, length bytes). Every payload copy is cut
// to the record's bytes and to its destination field's room. Empty when
// either structure is missing. features: target feature flags 12 and 21.
std::vector<uint8_t> RepackContainerBuffer(const TargetTypeDB& db, const uint8_t* localBytes, int64_t length,
                                           bool r5r6Feature, bool r7Feature);
inline constexpr char kContainerPacked[] = "cphy_msg_container_req_struct";
inline constexpr char kContainerUnpacked[] = "cphy_msg_container_req_unpack_struct";
inline constexpr char kNoContainerStruct[] = "No cphy_msg_container_req_unpack_struct!";
// The container request repacked for the current target (its feature flags
// 12 and 21, TargetCapability::Global()). The detail pane, the text export
// and CodecUnpackForList all repack through this one function, so the three
// show the same buffers. Empty when either structure is missing.
std::vector<uint8_t> RepackContainerRequest(const TargetTypeDB& db, const uint8_t* localBytes, int64_t length);
