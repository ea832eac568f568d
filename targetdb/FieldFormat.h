#pragma once
// The one type record of the target database: a member of a structure or
// union, the target of a typedef alias, the base type of an enumeration, the
// local parameter of a message, the type of a global variable, or a basic
// kind built on the fly. Also the process-wide basic-type tables of the
// target's compiler (one set per processor kind), which every database read
// publishes.
#include <cstdint>
#include <string>
#include <vector>

class TypedValue;

class FieldFormat {
public:
    // Flag word bits.
    static constexpr uint32_t kPointerLevelMask = 0x0000000Fu;   // bits 0-3
    static constexpr uint32_t kDimensionCountMask = 0x000000F0u; // bits 4-7
    static constexpr uint32_t kChar = 1u << 17;
    static constexpr uint32_t kShort = 1u << 18;
    static constexpr uint32_t kInt = 1u << 19;
    static constexpr uint32_t kLong = 1u << 20;
    static constexpr uint32_t kLongLong = 1u << 21;
    static constexpr uint32_t kFloat = 1u << 22;     // value kind 10
    static constexpr uint32_t kKindBit23 = 1u << 23; // value kind 11 (double)
    static constexpr uint32_t kKindBit24 = 1u << 24; // value kind 12 (long double)
    static constexpr uint32_t kEnum = 1u << 25;
    static constexpr uint32_t kStruct = 1u << 26;
    static constexpr uint32_t kUnion = 1u << 27;
    static constexpr uint32_t kTypedef = 1u << 28;
    static constexpr uint32_t kUnsigned = 1u << 31;

    // Empty strings and list; flag word, size, alignment and offset 0.
    FieldFormat() = default;
    // A basic kind: 0..4 signed char, short, int, long, long long; 5..9 the
    // unsigned type of kind - 5. Sizes and alignments come from the published
    // tables of processor 1 when processor is 1, else of processor 0. A kind
    // outside 0..9 gives flag word, size and alignment 0.
    FieldFormat(int kind, char processor);
    // The basic kind that a TypedValue holds (its kind), as above.
    FieldFormat(const TypedValue& value, char processor);

    unsigned GetPointerLevel() const { return flags & kPointerLevelMask; }
    unsigned GetDimensionCount() const { return (flags & kDimensionCountMask) >> 4; }
    bool IsChar() const { return (flags & kChar) != 0; }
    bool IsShort() const { return (flags & kShort) != 0; }
    bool IsInt() const { return (flags & kInt) != 0; }
    bool IsLong() const { return (flags & kLong) != 0; }
    bool IsLongLong() const { return (flags & kLongLong) != 0; }
    bool IsFloat() const { return (flags & kFloat) != 0; }
    bool HasKindBit23() const { return (flags & kKindBit23) != 0; }
    bool HasKindBit24() const { return (flags & kKindBit24) != 0; }
    bool IsEnum() const { return (flags & kEnum) != 0; }
    bool IsStruct() const { return (flags & kStruct) != 0; }
    bool IsUnion() const { return (flags & kUnion) != 0; }
    bool IsTypedef() const { return (flags & kTypedef) != 0; }
    bool IsUnsigned() const { return (flags & kUnsigned) != 0; }
    // The kind of the type bits 17-28 when exactly one is set: 0..5 for
    // char, short, int, long, long long and float, 6 and 7 for bits 23 and
    // 24, 10 enumeration, 8 structure, 9 union, 11 typedef; 12 for none or
    // several.
    int GetKind() const;

    // The i-th dimension, outermost = 0; -1 when i, taken as unsigned, is not
    // below the length of the dimension list.
    int32_t GetDimension(int32_t i) const;
    // "*" per pointer level, then "[n]" per dimension (count from the flag word).
    void GetDeclaratorSuffix(std::string& text) const;
    // Removes the outermost dimension and divides the byte size by it
    // (by 1 for a zero dimension); nothing for a non-array.
    void DropFirstDimension();
    // Divides the byte size by the product of all dimensions (by 1 for a zero
    // product) and removes them all.
    void DropAllDimensions();
    // Sets the dimension list and the count bits 4-7 together.
    void SetDimensions(std::vector<int32_t> dims);

    bool operator==(const FieldFormat&) const = default;

    uint32_t flags = 0;
    std::string typeName;
    std::string fieldName;
    // A third text carried by newer streams; never interpreted here.
    std::string extraText;
    // Outermost first.
    std::vector<int32_t> dimensions;
    // Size of the whole member (all elements of an array).
    int32_t byteSize = 0;
    int8_t alignment = 0;
    // Byte offset from the start of the enclosing structure or union.
    int32_t offset = 0;
};

// The basic-type tables of one processor kind.
struct BasicTypeTables {
    // 0: target data is little-endian; any other value: big-endian.
    int32_t byteOrder = 0;
    // char, short, int, long, long long, then four further basic types.
    int32_t I_DataSize[9] = {};
    // As above, then five further entries.
    int32_t I_DataAlign[10] = {};
    // Two enumeration settings of the target compiler (carried only).
    int32_t I_Enum[2] = {};

    // The defaults of a new database: sizes 1,2,4,4,8,4,8,8,4; alignments 1,2
    // then eight 4s; enumeration settings 0 and 8; little-endian.
    static BasicTypeTables Defaults();
    bool operator==(const BasicTypeTables&) const = default;
};

// A snapshot of the published tables of a processor kind (1 selects
// processor 1, anything else processor 0). All zero until a database of that
// kind has been read.
BasicTypeTables GetPublishedBasicTypes(int processor);
// Publishes tables for processor 0 or 1; other kinds publish nothing.
void PublishBasicTypes(int processor, const BasicTypeTables& tables);
// Processor 0's published byte order (the order of every field read).
int32_t PublishedByteOrder();
