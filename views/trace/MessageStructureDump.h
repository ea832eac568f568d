#pragma once
// The text form of a decoded record's buffers: indented lines of a name,
// " = " and a value for every field a type record of the target database
// describes (structures, unions by selector, enumerations, arrays with their
// "numElements" counts, pointers into codec memory, basic values), hex and
// ASCII dumps of undecoded bytes, the local parameter with its checks, the
// packed physical-layer container request and the buffers of the single-GPD
// downlink packet indication.
//
// Every read stays inside the sizes given (codec memory is read within the
// codec's own structures), and one top-level dump writes at most the node
// limit of the decoded-message tree (MessageTreeLimits::maxNodes) lines; the
// rest of that dump is dropped with a note line.
//
// One dump at a time: the structure context and the GPD state belong to the
// object. User-interface thread (the text exports).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "PsGpdBuffers.h"
#include "TextFormat.h"

class DataFormat;
class LumbrixTran;
class TargetTypeDB;

inline constexpr char kDumpTooShortText[] = "The len of local paramters is too small (%d < %d)\n";
inline constexpr char kDumpTypeMissingText[] = "%sThe DataType of this message is not found !\n";
inline constexpr char kDumpNoContainerText[] = "No cphy_msg_container_req_unpack_struct!\n"; // kNoContainerStruct
inline constexpr char kDumpLimitText[] = "%s... (the rest of this record is not written: too many fields)\n";
// The message id of a codec variable request ("[QLN]" variables).
inline constexpr uint32_t kCodecVariableMessageId = 0xFEFEFEFEu;
// The size given to walks of codec memory (bounded by the codec's structures
// and the line limit).
inline constexpr int64_t kDumpWholeBuffer = 2147483647;

// The request the codec decodes a "[QLN]" variable from: 32-bit header word,
// 32-bit name length + 1, 32-bit data length, the name with its 0, the data.
std::vector<uint8_t> BuildCodecVariableRequest(uint32_t header, const std::string& name, const uint8_t* data,
                                               int length);

class MessageStructureDump {
public:
    explicit MessageStructureDump(const LumbrixTran* engine = nullptr) : engine_(engine) {}
    void SetEngine(const LumbrixTran* engine) { engine_ = engine; }
    const LumbrixTran* Engine() const { return engine_; }

    // "Save in Decimal": leaf values in decimal instead of hexadecimal.
    bool decimal = false;
    // 1: names are looked up in the second type database (structures the
    // message codec unpacked).
    int databaseSelector = 0;
    // True while the bytes dumped are a result the codec library returned:
    // only then (with selector 1) are pointer fields followed. A pointer
    // value read from a record is written as a number.
    bool codecMemory = false;
    // Lines one top-level dump may write.
    int maxLines = 20000;

    // The dispatcher and its family (indent: the text before each line).
    void DumpValue(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size, std::string name,
                   const std::string& indent);
    void DumpStruct(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                    const std::string& name, const std::string& indent);
    void DumpUnion(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                   const std::string& name, const std::string& indent);
    void DumpEnum(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                  const std::string& name, const std::string& indent);
    void DumpArray(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                   const std::string& name, const std::string& indent);
    void DumpPointerArray(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                          const std::string& name, const std::string& indent);
    void DumpLeaf(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                  const std::string& name, const std::string& indent);
    // The value of a basic field; false when size is below its byte size.
    bool FormatLeafValue(const FieldFormat& r, const uint8_t* data, int64_t size, std::string& text) const;

    // Lines of 16 bytes "\t\t00 01 ... 07 - 08 ... 0f \n"; AppendHexDump ends
    // each line with "\r\n" and no indent.
    static void WriteHexDump(std::string& out, const uint8_t* bytes, int64_t length);
    static void AppendHexDump(const uint8_t* bytes, int64_t length, std::string& text);
    // The printable bytes from offset 8 on, a line per CR LF (written as the
    // four characters \r\n); text after the last pair is dropped. lineEnd:
    // "\n" after the "\t\t" indent, or "\r\n" without indent.
    static void WriteAsciiDump(std::string& out, const uint8_t* bytes, int64_t length, bool clipboardLines = false);

    // The top-level dumps (each starts the line budget and frees the element
    // copies).
    void DumpLocalParameter(std::string& out, const FieldFormat* r, const uint8_t* data, int64_t length,
                            int32_t messageId);
    void DumpDecodedMessage(std::string& out, const FieldFormat* r, const uint8_t* data, int64_t size);
    // A "[QLN]" variable decoded by the message codec (no codec result: a
    // hex dump of the data).
    void DumpCodecVariable(std::string& out, uint32_t sourceId, const std::string& text, const uint8_t* data,
                           int64_t length);
    void UnpackCphyContainer(std::string& out, const uint8_t* data, int64_t length);

    // The GPD buffers of the single-GPD indication: true when the header is
    // valid; with out the GPD header, its bd entries and data buffers are
    // written.
    bool ParseGpdBuffers(std::string* out, const uint8_t* bytes, int64_t length);
    bool GetGpdDataByte(size_t n, uint8_t& byte) const { return gpd_.DataByte(n, byte); }
    void DumpGpdBd(std::string& out, const std::string& name, const std::string& indent);
    // Set by ParseGpdBuffers; leaves of "first_bd_addr" and "data_buffer_ptr"
    // expand while set.
    bool dumpBdList = false;

    // "\t%s\n" with "GPS: <text>", the readable lines, "Message" and the sentence.
    static void WriteGpsText(std::string& out, const std::string& text, const uint8_t* sentence, int64_t length);

private:
    struct Context {
        const DataFormat* def = nullptr;
        const uint8_t* data = nullptr;
        int64_t size = 0;
    };
    const TargetTypeDB* Db() const;
    void BeginTopLevel();
    void EndTopLevel();
    bool TakeLine(std::string& out, const std::string& indent);
    // The count field of an array or pointer in the context: 1 read, 0 none,
    // -1 outside the context's bytes.
    int ContextCount(const std::string& fieldName, int64_t& count) const;

    const LumbrixTran* engine_ = nullptr;
    Context context_;
    std::deque<FieldFormat> dumpList_;
    int lines_ = 0;
    bool stopped_ = false;
    PsGpdBuffers gpd_;
    int nextData_ = -1;
    bool inBd_ = false;
};
