#pragma once
// The protocol-stack trace definitions of a target build: for every trace id
// the trace's name, its printf-style format text and the description of each
// argument. They travel in the database block right after the layer-1 tables.
// Copies are deep.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ByteReader;
class ByteWriter;
struct DatabaseBlockVersions;

// One argument of a trace: printf flags and width, and the conversion class
// the argument formatter switches on.
struct TraceArgDef {
    // Conversion classes.
    static constexpr uint32_t kChar = 0;           // signed 8-bit, "c"
    static constexpr uint32_t kSigned = 1;         // signed 32-bit, "d"
    static constexpr uint32_t kUnsigned = 2;       // 2-5: unsigned 32-bit, "u" "o" "X" "x"
    static constexpr uint32_t kOctal = 3;          //
    static constexpr uint32_t kHexUpper = 4;       //
    static constexpr uint32_t kHexLower = 5;       //
    static constexpr uint32_t kEnum32 = 6;         // enumeration named by name, 32-bit
    static constexpr uint32_t kString = 8;         // NUL-terminated string
    static constexpr uint32_t kBinary = 9;         // 8-bit as base-2 digits
    static constexpr uint32_t kShortSigned = 10;   // 10-14: 16-bit "hd" "hu" "ho" "hX" "hx"
    static constexpr uint32_t kShortHexLower = 14; //
    static constexpr uint32_t kEnum8 = 15;         // enumeration, 8-bit
    static constexpr uint32_t kEnum16 = 16;        // enumeration, 16-bit

    bool operator==(const TraceArgDef&) const = default;

    uint8_t leftJustify = 0;   // '-'
    uint8_t plusSign = 0;      // '+'
    uint8_t alternateForm = 0; // '#'
    uint8_t zeroFill = 0;      // '0'
    int32_t width = 0;         // 0 or less: none
    uint32_t type = kChar;
    std::string name; // a type or enumeration name some classes use
};

// One trace. An empty definition has empty texts, no arguments and 0 words.
struct TraceMessageDef {
    // Empties name, format text and arguments and sets the parameter length
    // to 0; the first word and the module id stay.
    void Clear();

    bool operator==(const TraceMessageDef&) const = default;

    uint32_t firstWord = 0; // carried
    uint32_t moduleId = 0;  // used when the frame's header has no module field
    std::string name;
    std::string format;       // printf-style; trailing newlines are ignored by the decoder
    uint32_t paramLength = 0; // least argument bytes a frame must hold
    std::vector<TraceArgDef> args;
};

// Trace id -> definition. The subscript adds an empty definition for an absent
// id; decoders look up with FindTraceMessageDef or TraceMessageDefOrEmpty,
// which never change the map (frames may carry any id, and several threads
// look up in one map).
using TraceMessageDefMap = std::map<int32_t, TraceMessageDef>;

// The definition of that id, or null.
const TraceMessageDef* FindTraceMessageDef(const TraceMessageDefMap& map, int32_t traceId);
// The definition of that id, or a shared empty definition.
const TraceMessageDef& TraceMessageDefOrEmpty(const TraceMessageDefMap& map, int32_t traceId);
// The id of the first definition, in ascending id order, whose name equals
// name (letters compared without case when ignoreCase); id untouched on false.
bool FindTraceIdByName(const TraceMessageDefMap& map, std::string_view name, bool ignoreCase,
                       int32_t& traceId);

// True when argument records carry their name (V >= 4, or V == 3 with W >= 1).
bool StreamHasTraceArgName(const DatabaseBlockVersions& v);

// One definition (without its id): what follows the id in the stream.
ByteReader& ReadTraceMessageDef(ByteReader& in, TraceMessageDef& def);
bool WriteTraceMessageDef(ByteWriter& out, const TraceMessageDef& def);

// The map: a count, then per definition its id and the definition, in id
// order. Reading empties the map first and keeps the first of two
// definitions with one id; argument names only with StreamHasTraceArgName of
// the block version in force. Nothing on a failed reader. Writing always
// writes the names; false only when something cannot be represented.
ByteReader& ReadTraceMessageDefMap(ByteReader& in, TraceMessageDefMap& map);
bool WriteTraceMessageDefMap(ByteWriter& out, const TraceMessageDefMap& map);
