#pragma once
// Field-by-field printing of PS local parameters and peer buffers against the
// target database: a recursive walk of a structure definition over raw bytes,
// one line "<indent><name> = <value>" per field, nested types indented by
// tabs. Also the special printers: hex dumps, GPS sentences, the downlink GPD
// packet with its buffer descriptors and the physical-layer container request.
//
// The printers never read beyond the bytes they are given (pointer members of
// structures unpacked by the codec library are followed into the library's
// memory, see MessageCodecApi.h). The walk is bounded: nesting depth
// kMaxPrintDepth, at most kMaxArrayElements elements per array.
//
// State of a PS output run (PsRunState) is process-wide, as the converter
// prints one log at a time on one thread.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class DataFormat;
class FieldFormat;
class LumbrixTran;
class TargetTypeDB;

inline constexpr int kMaxPrintDepth = 32;
inline constexpr int64_t kMaxArrayElements = 65536;
// At most this many fields are walked for one record: a database whose types
// fan out (arrays of zero-size elements, structures of many structures)
// would otherwise multiply the walk level by level.
inline constexpr int64_t kMaxPrintedFields = int64_t{1} << 20;

// What the PS writer and the printers share while one PS output is written.
struct PsRunState {
    // Message ids of the special messages (-1 when the database lacks them).
    int32_t dbmeDumpId = -1;
    int32_t containerRequestId = -1;
    int32_t gpdIndicationId = -1;
    int32_t mpalTransferDataId = -1;
    int32_t mpalDataId = -1;
    int32_t bchsModuleId = -99;
    int32_t currentMessageId = -1;
    // The database structure and packed flag of the current database dump.
    int32_t dbmeStructId = -1;
    std::string dbmeStructName;
    bool dbmePacked = false;
    // Set: structure, enumeration and typedef names come from the second
    // type database.
    bool secondDatabase = false;
    // Set only while a result of the codec library is printed: its pointer
    // members point into the library's memory. Bytes of the log never have
    // their pointers followed.
    bool followPointers = false;
    // False with "-std": the GPD printer and the descriptor expansion only
    // run into a file.
    bool intoFile = true;
    bool noPeerBuffers = false; // "-nobuf"
    // The GPD printer's buffer descriptors and data buffers (into the record
    // being printed), the current descriptor and the expansion flag.
    std::vector<std::pair<const uint8_t*, size_t>> descriptors;
    std::vector<std::pair<const uint8_t*, size_t>> dataBuffers;
    size_t descriptorIndex = 0;
    bool expansion = false;
    // The container request's work buffer, kept for the run.
    std::vector<uint8_t> containerWork;
    // Nesting depth of the walk.
    int depth = 0;
    // Fields walked for the current record (bounded by kMaxPrintedFields).
    int64_t fieldsWalked = 0;

    // Back to a new run (the container work buffer is freed).
    void Reset();
    // What WritePsRecord clears per record.
    void BeginRecord();
};
PsRunState& PsRun();

// The database the printers look names up in: the second one while the
// second-database switch is set, else the main one.
const TargetTypeDB& CurrentPrintDatabase(const LumbrixTran& engine);

// Every printer: engine, output, field description, data and the bytes left
// from data, indent, name (empty: the field's own name where the dispatcher
// applies it).
void PrintField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                const std::string& indent, const std::string& name);
void PrintIntegerField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                       int64_t left, const std::string& indent, const std::string& name);
void PrintScalarField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                      int64_t left, const std::string& indent, const std::string& name);
void PrintEnumField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                    int64_t left, const std::string& indent, const std::string& name);
void PrintStruct(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                 const std::string& indent, const std::string& name);
void PrintUnion(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                const std::string& indent, const std::string& name);
void PrintArray(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                const std::string& indent, const std::string& name);
void PrintPointerField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                       int64_t left, const std::string& indent, const std::string& name);

// Prints data as the structure of that name (a field of that type and name).
void PrintStructNamed(LumbrixTran& engine, FILE* out, const std::string& structName, const uint8_t* data,
                      int64_t left, const std::string& indent, const std::string& name = {});

// Lines of sixteen bytes "\t\t00 01 ... 07 - 08 ... 0f \n".
void WriteHexDump(FILE* out, const uint8_t* bytes, size_t length);
// The GPS record's sentence (NUL-terminated within length).
void PrintGpsSentence(FILE* out, const uint8_t* bytes, size_t length);
// The peer buffer of the downlink GPD message: records its buffer
// descriptors and data buffers, and with an output prints the GPD as
// "umts_dl_gpd". True when the GPD was found.
bool PrintUmtsDlGpd(LumbrixTran& engine, FILE* out, const uint8_t* bytes, size_t length);
// Byte n across the recorded data buffers; false when there are fewer.
bool GetGpdDataByte(size_t n, uint8_t& byte);
// The local parameter of the container request, unpacked into
// "cphy_msg_container_req_unpack_struct" and printed.
void PrintContainerRequest(LumbrixTran& engine, FILE* out, const FieldFormat& localStruct,
                           const uint8_t* bytes, size_t length);
