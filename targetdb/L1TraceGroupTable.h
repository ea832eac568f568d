#pragma once
// The layer-1 trace definitions of a target build: per layer-1 module a group
// (L1TraceGroup) whose definitions (L1TraceDef) give each message's name,
// format text, length and parameters (L1TraceArg). The table travels in the
// database block after the type databases; three texts the block format has
// no room for (a comment per message, an enumeration name per enumeration
// parameter, a byte offset per parameter) ride in three special enumerations
// of the main processor's type database ("@L1TrcMsgComment",
// "@L1TrcEnumParam", "@L1TrcParamOffset").
//
// All records are plain values; copies are deep.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ByteReader;
class ByteWriter;
class EnumTable;

// One parameter of a layer-1 trace message.
struct L1TraceArg {
    // Parameter types.
    static constexpr uint32_t kChar = 0;        // one byte printed as a character
    static constexpr uint32_t kInt1 = 1;        // 1 to 4: integer of that many bytes
    static constexpr uint32_t kInt4 = 4;        //
    static constexpr uint32_t kStringIndex = 5; // one byte: entry of the group's string list
    static constexpr uint32_t kEnum4 = 6;       // enumeration of 4 bytes
    static constexpr uint32_t kEnum1 = 7;       // enumeration of 1 byte
    static constexpr uint32_t kEnum2 = 8;       // enumeration of 2 bytes
    // Display kinds of the integer types.
    static constexpr int32_t kSignedDecimal = 0;
    static constexpr int32_t kUnsignedDecimal = 1;
    static constexpr int32_t kHexadecimal = 2;

    // True for the three enumeration types (those that carry an enumeration name).
    bool IsEnum() const { return type == kEnum4 || type == kEnum1 || type == kEnum2; }
    // The bytes the parameter takes in a message by its type (0, 1, 5, 7: 1;
    // 2, 8: 2; 3: 3; 4, 6: 4), or -1 for an unknown type.
    int ByteCount() const {
        switch (type) {
        case kChar:
        case kInt1:
        case kStringIndex:
        case kEnum1:
            return 1;
        case 2:
        case kEnum2:
            return 2;
        case 3:
            return 3;
        case kInt4:
        case kEnum4:
            return 4;
        default:
            return -1;
        }
    }

    bool operator==(const L1TraceArg&) const = default;

    uint8_t alignment = 0; // 1: text first, then the padding; else padding first
    uint8_t width = 0;     // minimum width of the parameter's text
    int32_t displayKind = kSignedDecimal;
    uint32_t type = kChar;
    std::string enumName; // types 6 to 8; from "@L1TrcEnumParam"
    int32_t offset = -1;  // behind the 2-byte header; from "@L1TrcParamOffset", -1 unknown
};

// One layer-1 trace message.
struct L1TraceDef {
    bool operator==(const L1TraceDef&) const = default;

    std::string name;
    uint32_t classWord = 0; // the low byte is the class of the message's records
    std::string format;     // '%' = next parameter, newline = next record line, tab = 4 spaces
    int32_t kind = 0;       // record type of the message's records
    int16_t length = 0;     // least payload bytes for the message to be decoded
    std::vector<L1TraceArg> params;
    std::string comment; // from "@L1TrcMsgComment"
};

// The trace messages of one layer-1 module; message id n is definition n.
class L1TraceGroup {
public:
    // Empties the definitions, both string lists and the named values and sets
    // the five flag bytes to 0; name and id stay.
    void Clear();
    // The definition of that message id, or null when the id is negative or
    // not below the number of definitions.
    const L1TraceDef* DefinitionAt(int64_t traceId) const {
        if (traceId < 0 || static_cast<uint64_t>(traceId) >= definitions.size())
            return nullptr;
        return &definitions[static_cast<size_t>(traceId)];
    }

    bool operator==(const L1TraceGroup&) const = default;

    std::string name; // texts and the first half of statistics names
    int32_t id = 0;
    std::array<uint8_t, 4> flags{}; // carried
    uint8_t extraFlag = 0;          // carried
    std::vector<L1TraceDef> definitions;
    std::vector<std::string> stringList;  // texts of type-5 parameters (entry = parameter byte)
    std::vector<std::string> stringList2; // carried
    std::vector<std::pair<std::string, int32_t>> namedValues; // carried
};

// The groups of the layer-1 modules in module-id order: module id n selects
// group n.
class L1TraceGroupTable {
public:
    // Names of the special enumerations.
    static constexpr const char* kCommentEnumName = "@L1TrcMsgComment";
    static constexpr const char* kEnumParamEnumName = "@L1TrcEnumParam";
    static constexpr const char* kParamOffsetEnumName = "@L1TrcParamOffset";

    // The group of that module id, or null when the id is negative or not
    // below the number of groups.
    const L1TraceGroup* GroupAt(int64_t groupId) const {
        if (groupId < 0 || static_cast<uint64_t>(groupId) >= groups.size())
            return nullptr;
        return &groups[static_cast<size_t>(groupId)];
    }
    // The definition of a message of a module, or null (either id out of range).
    const L1TraceDef* DefinitionAt(int64_t groupId, int64_t traceId) const;

    // Reads the table part of a database block, replacing the content; nothing
    // on a failed reader. From block version 4 the part starts with a 4-byte
    // tag (not tested) and the byte count of the rest; a count of 0 leaves the
    // table as it is, and the table must lie within the counted bytes (the
    // reader continues behind them). Older blocks hold the table alone.
    ByteReader& Read(ByteReader& in);
    // Writes the table part in the current form ("LLEN", byte count, table).
    // False only when something cannot be represented.
    bool Write(ByteWriter& out) const;

    // Fills comments, enumeration names and offsets from the special
    // enumerations of the main processor's enumeration table. An absent
    // enumeration leaves its texts as they are. False when an enumeration has
    // no enumerator for a group, or one with another value than the group's
    // index, or a blob that cannot be unpacked (too many comments, a missing
    // enumeration name). Groups before the failing one are filled.
    bool LoadExtraInfo(const EnumTable& enums);
    // Stores comments, enumeration names and offsets into the special
    // enumerations (emptied, or created when absent): one enumerator per group
    // with the group's blob as its name and the group index as its value.
    // False (the table partly written) when a text is too long to pack.
    bool SaveExtraInfo(EnumTable& enums) const;

    void Clear() { groups.clear(); }
    size_t Size() const { return groups.size(); }
    bool operator==(const L1TraceGroupTable&) const = default;

    std::vector<L1TraceGroup> groups;
};

// ------------------------------------------------------------ packed texts
// A packed text is a length prefix, then the text's bytes. The two high bits
// of the prefix's first byte give the number of further prefix bytes (0-3);
// its low six bits and those bytes form the length, most significant first.

// The longest text that can be packed (2^30 - 1 bytes).
constexpr size_t kMaxPackedTextLength = 0x3FFFFFFF;

// Writes the prefix of a text of that length into prefix; answers its size in
// bytes (1 to 4), or 0 when the length is too long to pack.
size_t EncodePackedTextPrefix(size_t length, uint8_t prefix[4]);
// Appends a packed text to blob; false (blob unchanged) when it is too long.
bool AppendPackedText(std::string& blob, std::string_view text);
// Unpacks the text at pos and advances pos by its prefix and length. Fails
// (text empty, pos unchanged) when pos has reached the end, the prefix runs
// past the end or the length exceeds the blob's size; a text that runs past
// the end is cut at the end (pos then lies beyond it).
bool UnpackText(std::string_view blob, size_t& pos, std::string& text);
