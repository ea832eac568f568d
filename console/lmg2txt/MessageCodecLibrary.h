#pragma once
// The converter's binding of the target's message codec library ("-qln"):
// the library is copied into a private temporary folder (mode 0700), loaded
// with dlopen, its version checked against the log's database before any
// other call, and its unpack entry points (MessageCodecApi.h) decode peer
// buffers, some local parameters and "[QLN]" variables for the PS output.
//
// The binding is process-wide (one log per run, one thread).
#include <cstdint>
#include <cstdio>
#include <string>

#include "MessageCodecApi.h"

class FieldFormat;
class LumbrixTran;
class TargetTypeDB;

struct CodecEntryPoints {
    msg_local_unpack_fn localUnpack = nullptr;
    msg_peer_unpack_fn peerUnpack = nullptr;
    struct_dealloc_fn dealloc = nullptr;
    msg_peer_db_unpack_fn peerDbUnpack = nullptr;
    msg_local_unpack_with_length_fn localUnpackWithLength = nullptr;
    msg_peer_unpack_with_length_fn peerUnpackWithLength = nullptr;
    msg_peer_db_unpack_with_length_fn peerDbUnpackWithLength = nullptr;
    qln_find_structure_id_fn findStructureId = nullptr;
    qln_get_structure_name_fn getStructureName = nullptr;
    qln_unpack_fn unpack = nullptr;
};

struct CodecBindingState {
    void* handle = nullptr;
    // "-qln" as the run sees it: set when binding was asked for; cleared when
    // there was nothing to load or the load failed (the buffers are then
    // hex-dumped), kept after a refused version (they show "No ruziru.dll!").
    bool requested = false;
    CodecEntryPoints entry;
    bool newInterface = false;
    // The private folder and the copy inside it.
    std::string folder;
    std::string copy;
    // Results held until the next call of their kind.
    qln_struct_id localId = 0;
    void* localResult = nullptr;
    qln_struct_id peerId = 0;
    void* peerResult = nullptr;
};
CodecBindingState& CodecBinding();

inline constexpr size_t kOldInterfaceBufferSize = 40000;

// Binds the library at libraryPath (empty: the copy stored in the log at
// codecCopyPosition). Answers the path of the temporary copy ("" when none
// is left); messages go to standard output as the converter shows them.
std::string BindCodecLibrary(const std::string& libraryPath, const std::string& logPath,
                             int64_t codecCopyPosition, LumbrixTran& engine);
// Releases held results, unloads the library and removes the temporary copy
// and its folder.
void ReleaseCodecLibrary();
// The library copy stored in a log: at position a 32-bit length, then the
// bytes. False for position 0, length 0, a short file or a write failure.
bool ExtractEmbeddedDll(const std::string& logPath, const std::string& outputPath, int64_t position);
// "folder/base_i.ext" for the first i from 0 to 9999 that names no file; "".
std::string PickFreeFileName(const std::string& folder, const std::string& base,
                             const std::string& extension);
// Resolves every entry point and decides the new-interface flag; without the
// new interface and with an old entry point missing it says so on standard
// error. Nothing without a library.
void ResolveCodecEntryPoints();
// Releases the held local and peer results.
void ReleaseCodecResults();

void PrintLocalParameter(LumbrixTran& engine, FILE* out, const FieldFormat* localStruct, const uint8_t* data,
                         size_t length, int32_t messageId);
void PrintPeerBuffer(LumbrixTran& engine, FILE* out, const uint8_t* data, size_t length, int32_t messageId,
                     const uint8_t* localData);
void PrintVariable(LumbrixTran& engine, FILE* out, uint32_t sourceModule, const std::string& text,
                   const uint8_t* data, size_t length);

// The structure name of a codec structure id from the database's identifier
// enumerations; secondDatabase is what the printers then use.
std::string GetCodecStructName(const TargetTypeDB& db, int32_t structId, bool& secondDatabase);
// The name of a database-dump structure id ("rrc_db_all_struct").
std::string GetDbStructName(const TargetTypeDB& db, int32_t id);
