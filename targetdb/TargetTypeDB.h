#pragma once
// The in-memory model of the target build's type database: structures and
// unions (DataFormat), enumerations (EnumContent in an EnumTable), typedef
// aliases (TypedefTable), message local parameters (MessageTable) and the
// global variables (NamedTypeDef). Every name is a byte string compared
// exactly; every map is ordered byte-wise (integer keys numerically).
//
// Lookups answer null or false and never report.
//
// Threads: any number of threads may look up in one database at once. The
// answers of the structure and alias lookups come from exact indexes of this
// database (never of another one), built when its content is read; only the
// first lookup after a change of content takes a lock, to rebuild them. The
// operations that change content (Read, Clear, the Insert and Mutable...
// calls, BuildIdentifierReverseTables) must not overlap lookups of the same
// database; pointers a lookup returned stay valid until the next such change.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FieldFormat.h"

class ByteReader;
class ByteWriter;

// Hash for the lookup indexes: finds std::string keys by string_view.
struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A structure or union definition (which map holds it says which).
class DataFormat {
public:
    // The first member in declaration order whose field name equals, or null.
    const FieldFormat* FindField(std::string_view fieldName) const;
    // The member at that position of the declaration order, or null when the
    // index is negative or not below the number of members.
    const FieldFormat* GetFieldAt(int index) const;
    // Empties the members and the value list.
    void Clear();

    bool operator==(const DataFormat&) const = default;

    std::vector<FieldFormat> fields;
    std::string name;
    int32_t attributeWord = 0; // carried
    int32_t byteSize = 0;      // size of the whole structure or union
    uint8_t pointerMemberCount = 0;
    uint8_t attributeByte = 0;   // carried
    std::vector<int32_t> values; // carried
};

struct Enumerator {
    std::string name;
    int32_t value = 0;
    bool operator==(const Enumerator&) const = default;
};

// One enumeration.
class EnumContent {
public:
    // The name of the first enumerator of that value. Without a reverse table
    // the list is searched, also matching the value masked to the byte size
    // (0xFF for 1, 0xFFFF for 2); with one, a single index operation (no mask).
    bool GetName(int32_t value, std::string& name) const;
    // The same without a copy: the enumerator's name, or null.
    const std::string* NameOf(int32_t value) const;
    // The value of the first enumerator of that name; value untouched on false.
    bool GetValue(std::string_view name, int32_t& value) const;
    // Builds the value -> name table (first enumerator of a value wins). No
    // table for an empty enumeration or a negative value; none, and a text on
    // the debugger output, when the largest value is above 65535.
    void BuildReverseTable();
    void ClearReverseTable() { reverse_.clear(); }
    bool HasReverseTable() const { return !reverse_.empty(); }
    size_t ReverseTableSize() const { return reverse_.size(); }

    bool operator==(const EnumContent&) const = default;

    std::vector<Enumerator> enumerators; // stream order
    uint8_t byteSize = 0;
    uint8_t attributeByte = 0; // carried
    FieldFormat baseType;      // the underlying integer

private:
    // Index into enumerators per value, -1 where no enumerator has the value.
    std::vector<int32_t> reverse_;
};

// All enumerations of a database and all their enumerators by name.
class EnumTable {
public:
    using EnumMap = std::map<std::string, EnumContent, std::less<>>;
    using EnumeratorMap = std::map<std::string, int32_t, std::less<>>;

    // Exact name, no alias resolution.
    const EnumContent* FindEnum(std::string_view name) const;
    EnumContent* FindEnumMutable(std::string_view name);
    // Searches the enumerator map over all enumerations; value untouched on false.
    bool FindValue(std::string_view enumeratorName, int32_t& value) const;
    // Inserts without overwriting: false (and nothing changed) when the name exists.
    bool InsertEnum(std::string name, EnumContent content);
    bool InsertEnumerator(std::string name, int32_t value);
    void Clear();

    bool operator==(const EnumTable&) const = default;

    EnumMap enums;
    EnumeratorMap enumerators;
};

// Whether a lookup index must be rebuilt after a change of content; the first
// lookup after the change rebuilds it while other lookups wait for it.
class LazyIndexGuard {
public:
    void MarkStale() { stale_.store(true, std::memory_order_release); }
    void MarkFresh() { stale_.store(false, std::memory_order_release); }
    template <class Rebuild> void Ensure(const Rebuild& rebuild) const {
        if (!stale_.load(std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> lock(lock_);
        if (stale_.load(std::memory_order_relaxed)) {
            rebuild();
            stale_.store(false, std::memory_order_release);
        }
    }

private:
    mutable std::atomic<bool> stale_{false};
    mutable std::mutex lock_;
};

// Typedef aliases: alias name -> type record of the aliased type. The entry's
// type name is a basic type, a structure, union or enumeration, or (bit 28)
// another alias.
class TypedefTable {
public:
    using Map = std::map<std::string, FieldFormat, std::less<>>;

    TypedefTable() = default;
    TypedefTable(const TypedefTable& other);
    TypedefTable& operator=(const TypedefTable& other);

    // The entry of that alias, no chain followed; null when absent.
    const FieldFormat* Find(std::string_view alias) const;
    // The first entry along the alias chain that is not itself an alias, or
    // null (an absent name, or a chain that loops). Answered from an index of
    // every alias, so the cache flag changes nothing but is kept for callers.
    const FieldFormat* Resolve(std::string_view alias, bool useCache) const;
    // Inserts without overwriting; false when the alias exists.
    bool Insert(std::string alias, FieldFormat target);
    // Empties the entries and the index.
    void Clear();
    const Map& Entries() const { return entries_; }

    bool operator==(const TypedefTable& other) const { return entries_ == other.entries_; }

private:
    void RebuildIndex() const;

    Map entries_;
    // Alias -> end of its chain, for the aliases that resolve.
    mutable std::unordered_map<std::string_view, const FieldFormat*, TransparentStringHash, std::equal_to<>>
        resolved_;
    LazyIndexGuard guard_;
};

// Message identifier -> type record of the message's local parameter.
class MessageTable {
public:
    using Map = std::map<int32_t, FieldFormat>;

    // Null when the identifier is absent or marked as having no local
    // parameter (byte size -1 and alignment -2).
    const FieldFormat* GetLocalParamType(int32_t messageId) const;
    // Inserts without overwriting; false when the identifier exists.
    bool Insert(int32_t messageId, FieldFormat localParam);
    // The record that marks a message without local parameter.
    static FieldFormat NoLocalParam();
    void Clear() { entries.clear(); }

    bool operator==(const MessageTable&) const = default;

    Map entries;
};

// One global variable of the target.
struct NamedTypeDef {
    int32_t id = 0;
    uint8_t typeCode = 0;
    int32_t byteSize = 0;
    int32_t offset = 0;
    int32_t moduleId = -1; // -1: none
    std::vector<int32_t> pointers;
    FieldFormat type;
    std::string name; // equal to its key in the map

    bool operator==(const NamedTypeDef&) const = default;
};
using NamedTypeDefMap = std::map<std::string, NamedTypeDef, std::less<>>;

// One processor's type database.
class TargetTypeDB {
public:
    using DataFormatMap = std::map<std::string, DataFormat, std::less<>>;

    // Default names of the identifier enumerations.
    static constexpr const char* kDefaultModuleTypeName = "module_type";
    static constexpr const char* kDefaultSapTypeName = "sap_type";
    static constexpr const char* kDefaultMsgTypeName = "msg_type";

    TargetTypeDB();
    TargetTypeDB(const TargetTypeDB& other);
    TargetTypeDB& operator=(const TargetTypeDB& other);
    ~TargetTypeDB();

    // Empties the struct, union, enumeration, enumerator, typedef and message
    // maps and every lookup index; processor kind 0; identifier-enumeration
    // names empty. Sizes, alignments, enumeration settings and byte order stay.
    void Clear();

    // Stream form (DatabaseStream.cpp). Read does nothing on a failed stream;
    // otherwise it clears and reads the database and publishes its basic-type
    // tables (processor kinds 0 and 1 only), whatever the stream's state after.
    ByteReader& Read(ByteReader& in);
    // False only when something cannot be represented in the stream.
    bool Write(ByteWriter& out) const;

    // A structure by name; a name that is only an alias of a structure is
    // found too (an alias ending elsewhere gives null). One index lookup,
    // whatever useCache says.
    const DataFormat* FindStruct(std::string_view name, bool useCache) const;
    // A union by name; else the resolved alias's type name in the union map.
    const DataFormat* FindUnion(std::string_view name) const;
    // An enumeration by name; else the resolved alias's type name.
    const EnumContent* FindEnum(std::string_view name) const;
    // The identifier enumerations. An empty stored name becomes the default
    // ("msg_type", "sap_type", "module_type") and stays so.
    const EnumContent* GetMsgTypeEnum() const;
    const EnumContent* GetSapTypeEnum() const;
    const EnumContent* GetModuleTypeEnum() const;

    // Field paths (FieldPath.cpp): "a.b[2].c" inside the structure (kind 0)
    // or union (kind 1) named typeName, itself or through an alias. Every step
    // but the last must index all dimensions of a non-pointer member whose
    // type (or resolved alias) is a structure or union; the last may index
    // fewer (its sub-array). Any other kind, an unknown name, an empty or
    // malformed step, an index out of range give -1 / false.
    //
    // The byte offset of what the path names from the start of typeName;
    // a last member of byte size 0 gives its offset whatever its indices.
    int32_t GetFieldOffset(std::string_view path, std::string_view typeName, int kind) const;
    // On success out is the record of the member the path ends in, with its
    // offset inside its own enclosing type (not typeName) and its dimensions
    // reduced by the last step's indices; out is untouched on false.
    bool FindFieldByPath(std::string_view path, std::string_view typeName, FieldFormat& out, int kind) const;
    // Builds the reverse tables of the module-type, message-type and SAP-type
    // enumerations, in that order, each when it exists (done after a log's
    // database content has been read).
    void BuildIdentifierReverseTables();

    const DataFormatMap& Structs() const { return structs_; }
    const DataFormatMap& Unions() const { return unions_; }
    const EnumTable& Enums() const { return enums_; }
    const TypedefTable& Typedefs() const { return typedefs_; }
    const MessageTable& Messages() const { return messages_; }
    // Changing content (builders, the layer-1 extra information): insert
    // without overwriting (false when the name exists), or take a table to
    // change; the lookup indexes are rebuilt on their next use.
    bool InsertStruct(std::string name, DataFormat format);
    bool InsertUnion(std::string name, DataFormat format);
    EnumTable& MutableEnums();
    TypedefTable& MutableTypedefs();
    MessageTable& MutableMessages() { return messages_; }

    int32_t ProcessorKind() const { return processorKind_; }
    void SetProcessorKind(int32_t kind) { processorKind_ = kind; }
    const BasicTypeTables& BasicTypes() const { return basic_; }
    void SetBasicTypes(const BasicTypeTables& tables) { basic_ = tables; }
    // The identifier-enumeration names as stored (empty until set, read or
    // defaulted by a getter).
    std::string ModuleTypeEnumName() const { return StoredName(kModule); }
    std::string SapTypeEnumName() const { return StoredName(kSap); }
    std::string MsgTypeEnumName() const { return StoredName(kMsg); }
    void SetIdentifierEnumNames(std::string moduleType, std::string sapType, std::string msgType);
    // Publishes this database's basic-type tables for its processor kind.
    void PublishBasicTypes() const;

    // Same tables, names, settings and processor kind.
    bool operator==(const TargetTypeDB& other) const;

    // Changes with every change of the structures, unions, enumerations,
    // typedefs or identifier names (Read, Clear, the Insert and Mutable...
    // calls but MutableMessages): a fresh value of a process-wide counter, so
    // no two databases ever share one. What a decoder derived from lookups
    // holds while the database and this number stay the same.
    uint64_t ContentGeneration() const { return generation_.load(std::memory_order_acquire); }

private:
    enum Identifier { kModule = 0, kSap = 1, kMsg = 2 };
    struct Index {
        std::unordered_map<std::string_view, const DataFormat*, TransparentStringHash, std::equal_to<>>
            structs;
        const EnumContent* identifiers[3] = {};
    };
    static const char* DefaultName(int which);
    std::string StoredName(int which) const;
    std::string_view EffectiveName(int which) const;
    const EnumContent* IdentifierEnum(int which) const;
    EnumContent* FindEnumMutable(std::string_view name);
    void EnsureIndex() const;
    void RebuildIndex() const;
    void MarkStale() {
        generation_.store(NextGeneration(), std::memory_order_release);
        indexGuard_.MarkStale();
    }
    static uint64_t NextGeneration();
    void ResetNames();

    int32_t processorKind_ = 0;
    BasicTypeTables basic_;
    DataFormatMap structs_;
    DataFormatMap unions_;
    EnumTable enums_;
    TypedefTable typedefs_;
    MessageTable messages_;
    // Identifier-enumeration names (module, SAP, message) as read or set, and
    // whether a getter has given an empty one its default.
    std::string names_[3];
    mutable std::atomic<bool> defaulted_[3] = {};

    mutable Index index_;
    LazyIndexGuard indexGuard_;
    std::atomic<uint64_t> generation_{NextGeneration()};
};
