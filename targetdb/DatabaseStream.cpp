#include "DatabaseStream.h"

#include "StreamCounts.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <utility>

#include "AtomicInt32Pair.h"
#include "ByteStream.h"

// ------------------------------------------------------------ block versions

namespace {
AtomicInt32Pair g_blockVersions{5, 0};
} // namespace

DatabaseBlockVersions CurrentDatabaseBlockVersions() {
    const auto [version, subVersion] = g_blockVersions.Load();
    return DatabaseBlockVersions{version, subVersion};
}

int32_t DatabaseBlockVersion() {
    return CurrentDatabaseBlockVersions().version;
}

int32_t DatabaseBlockSubVersion() {
    return CurrentDatabaseBlockVersions().subVersion;
}

void SetDatabaseBlockVersion(int32_t version, int32_t subVersion) {
    g_blockVersions.Store(version, subVersion);
}

ScopedDatabaseBlockVersion::ScopedDatabaseBlockVersion(int32_t version, int32_t subVersion)
    : saved_(CurrentDatabaseBlockVersions()) {
    SetDatabaseBlockVersion(version, subVersion);
}

ScopedDatabaseBlockVersion::~ScopedDatabaseBlockVersion() {
    SetDatabaseBlockVersion(saved_.version, saved_.subVersion);
}

bool StreamHasFieldExtraText(const DatabaseBlockVersions& v) {
    return v.version >= 4 || (v.version == 3 && v.subVersion >= 1);
}

bool StreamHasModuleId(const DatabaseBlockVersions& v) {
    return v.version >= 3;
}

// ------------------------------------------------------------------- helpers

namespace {

// The fewest stream bytes each kind of entry can take; a count whose entries
// cannot fit in what remains is refused before anything is allocated.
constexpr size_t kMinFieldFormat = 4 + 1 + 4 + 4 + 2 * kMinStreamString + 4; // without the third text
constexpr size_t kMinDataFormat = 4 + 1 + 4 + 1 + kMinStreamString + 4 + 4;
constexpr size_t kMinEnumContent = 1 + 1 + kMinFieldFormat + 4;
constexpr size_t kMinEnumerator = kMinStreamString + 4;
constexpr size_t kMinNamedTypeDef = 4 + 1 + 4 + 4 + 4 + kMinFieldFormat; // without the module id

// Reads an entry count: 0 for a count of 0 or less; false (and the reader
// failed) when the count cannot be read or its entries cannot fit.
void ReadInt32List(ByteReader& in, std::vector<int32_t>& list) {
    list.clear();
    size_t count;
    if (!ReadStreamCount(in, 4, count))
        return;
    list.resize(count);
    for (size_t i = 0; i < count; ++i)
        list[i] = in.I32();
}

bool WriteInt32List(ByteWriter& out, const std::vector<int32_t>& list) {
    if (!WriteStreamCount(out, list.size()))
        return false;
    for (int32_t v : list)
        out.I32(v);
    return true;
}

// Appends a map entry in stream order: keys arrive ascending, so the end is
// the right hint; an existing key keeps its first entry.
template <class Map, class Key, class Value> void InsertFirst(Map& map, Key&& key, Value&& value) {
    map.try_emplace(map.end(), std::forward<Key>(key), std::forward<Value>(value));
}

// A string-keyed map: an entry count, then per entry the key and the value
// (readValue fills it from the reader); each entry read whole goes to insert.
template <class Value, class ReadValue, class Insert>
void ReadKeyedEntries(ByteReader& in, size_t minValueBytes, const ReadValue& readValue,
                      const Insert& insert) {
    size_t count;
    if (!ReadStreamCount(in, kMinStreamString + minValueBytes, count))
        return;
    for (size_t i = 0; i < count; ++i) {
        std::string key;
        Value value{};
        ReadLengthPrefixedString(in, key);
        readValue(value);
        if (!in.Ok())
            return;
        insert(std::move(key), std::move(value));
    }
}

void ReadField(ByteReader& in, FieldFormat& f, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    f.byteSize = in.I32();
    f.alignment = in.I8();
    f.offset = in.I32();
    f.flags = in.U32();
    ReadLengthPrefixedString(in, f.typeName);
    ReadLengthPrefixedString(in, f.fieldName);
    if (StreamHasFieldExtraText(v))
        ReadLengthPrefixedString(in, f.extraText);
    else
        f.extraText.clear();
    ReadInt32List(in, f.dimensions);
}

void ReadFormat(ByteReader& in, DataFormat& d, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    d.Clear();
    d.byteSize = in.I32();
    d.attributeByte = in.U8();
    d.attributeWord = in.I32();
    d.pointerMemberCount = in.U8();
    ReadLengthPrefixedString(in, d.name);
    ReadInt32List(in, d.values);
    size_t count;
    if (!ReadStreamCount(in, kMinFieldFormat, count))
        return;
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        d.fields.emplace_back();
        ReadField(in, d.fields.back(), v);
    }
}

void ReadFormatMap(ByteReader& in, TargetTypeDB::DataFormatMap& map, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    map.clear();
    ReadKeyedEntries<DataFormat>(
        in, kMinDataFormat, [&](DataFormat& format) { ReadFormat(in, format, v); },
        [&](std::string key, DataFormat format) { InsertFirst(map, std::move(key), std::move(format)); });
}

void ReadEnum(ByteReader& in, EnumContent& e, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    e.ClearReverseTable();
    e.byteSize = in.U8();
    e.attributeByte = in.U8();
    ReadField(in, e.baseType, v);
    size_t count;
    if (!ReadStreamCount(in, kMinEnumerator, count))
        return;
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        Enumerator item;
        ReadLengthPrefixedString(in, item.name);
        item.value = in.I32();
        e.enumerators.push_back(std::move(item));
    }
}

void ReadEnums(ByteReader& in, EnumTable& table, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    table.Clear();
    ReadKeyedEntries<int32_t>(
        in, 4, [&](int32_t& value) { value = in.I32(); },
        [&](std::string key, int32_t value) { InsertFirst(table.enumerators, std::move(key), value); });
    ReadKeyedEntries<EnumContent>(
        in, kMinEnumContent, [&](EnumContent& content) { ReadEnum(in, content, v); },
        [&](std::string key, EnumContent content) {
            InsertFirst(table.enums, std::move(key), std::move(content));
        });
}

void ReadTypedefs(ByteReader& in, TypedefTable& table, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    table.Clear();
    ReadKeyedEntries<FieldFormat>(
        in, kMinFieldFormat, [&](FieldFormat& target) { ReadField(in, target, v); },
        [&](std::string key, FieldFormat target) { table.Insert(std::move(key), std::move(target)); });
}

void ReadMessages(ByteReader& in, MessageTable& table, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    table.Clear();
    size_t count;
    if (!ReadStreamCount(in, 4 + kMinFieldFormat, count))
        return;
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = in.I32();
        FieldFormat param;
        ReadField(in, param, v);
        if (!in.Ok())
            return;
        InsertFirst(table.entries, id, std::move(param));
    }
}

void ReadVariable(ByteReader& in, NamedTypeDef& d, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    d.id = in.I32();
    d.typeCode = in.U8();
    d.offset = in.I32();
    d.byteSize = in.I32();
    d.moduleId = StreamHasModuleId(v) ? in.I32() : -1;
    ReadInt32List(in, d.pointers);
    ReadField(in, d.type, v);
}

void ReadVariables(ByteReader& in, NamedTypeDefMap& map, const DatabaseBlockVersions& v) {
    if (!in.Ok())
        return;
    map.clear();
    ReadKeyedEntries<NamedTypeDef>(
        in, kMinNamedTypeDef, [&](NamedTypeDef& def) { ReadVariable(in, def, v); },
        [&](std::string key, NamedTypeDef def) {
            def.name = key;
            InsertFirst(map, std::move(key), std::move(def));
        });
}

} // namespace

// ------------------------------------------------------------------- strings

bool ReadLengthPrefixedString(ByteReader& in, std::string& out) {
    const int32_t length = in.I32();
    if (!in.Ok() || length < 1) {
        in.Fail();
        out.clear();
        return false;
    }
    const std::string_view bytes = in.View(static_cast<size_t>(length));
    if (!in.Ok()) {
        out.clear();
        return false;
    }
    out.assign(bytes.data(), bytes.size() - 1);
    return true;
}

bool WriteLengthPrefixedString(ByteWriter& out, std::string_view text) {
    if (text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    out.I32(static_cast<int32_t>(text.size() + 1));
    out.Bytes(text);
    out.U8(0);
    return true;
}

// ------------------------------------------------------------ public readers

namespace {
// The public readers read with the block version in force.
template <class T>
ByteReader& WithCurrentVersion(void (*read)(ByteReader&, T&, const DatabaseBlockVersions&), ByteReader& in,
                               T& object) {
    read(in, object, CurrentDatabaseBlockVersions());
    return in;
}
} // namespace

ByteReader& ReadFieldFormat(ByteReader& in, FieldFormat& field) {
    return WithCurrentVersion(ReadField, in, field);
}

ByteReader& ReadDataFormat(ByteReader& in, DataFormat& format) {
    return WithCurrentVersion(ReadFormat, in, format);
}

ByteReader& ReadDataFormatMap(ByteReader& in, TargetTypeDB::DataFormatMap& map) {
    return WithCurrentVersion(ReadFormatMap, in, map);
}

ByteReader& ReadEnumContent(ByteReader& in, EnumContent& content) {
    return WithCurrentVersion(ReadEnum, in, content);
}

ByteReader& ReadEnumTable(ByteReader& in, EnumTable& table) {
    return WithCurrentVersion(ReadEnums, in, table);
}

ByteReader& ReadTypedefTable(ByteReader& in, TypedefTable& table) {
    return WithCurrentVersion(ReadTypedefs, in, table);
}

ByteReader& ReadMessageTable(ByteReader& in, MessageTable& table) {
    return WithCurrentVersion(ReadMessages, in, table);
}

ByteReader& ReadNamedTypeDef(ByteReader& in, NamedTypeDef& def) {
    return WithCurrentVersion(ReadVariable, in, def);
}

ByteReader& ReadNamedTypeDefs(ByteReader& in, NamedTypeDefMap& map) {
    return WithCurrentVersion(ReadVariables, in, map);
}

// ------------------------------------------------------------------- writers

bool WriteFieldFormat(ByteWriter& out, const FieldFormat& f) {
    out.I32(f.byteSize);
    out.I8(f.alignment);
    out.I32(f.offset);
    out.U32(f.flags);
    return WriteLengthPrefixedString(out, f.typeName) && WriteLengthPrefixedString(out, f.fieldName) &&
           WriteLengthPrefixedString(out, f.extraText) && WriteInt32List(out, f.dimensions);
}

bool WriteDataFormat(ByteWriter& out, const DataFormat& d) {
    out.I32(d.byteSize);
    out.U8(d.attributeByte);
    out.I32(d.attributeWord);
    out.U8(d.pointerMemberCount);
    if (!WriteLengthPrefixedString(out, d.name) || !WriteInt32List(out, d.values) ||
        !WriteStreamCount(out, d.fields.size()))
        return false;
    for (const FieldFormat& f : d.fields) {
        if (!WriteFieldFormat(out, f))
            return false;
    }
    return true;
}

bool WriteDataFormatMap(ByteWriter& out, const TargetTypeDB::DataFormatMap& map) {
    if (!WriteStreamCount(out, map.size()))
        return false;
    for (const auto& [name, format] : map) {
        if (!WriteLengthPrefixedString(out, name) || !WriteDataFormat(out, format))
            return false;
    }
    return true;
}

bool WriteEnumContent(ByteWriter& out, const EnumContent& e) {
    out.U8(e.byteSize);
    out.U8(e.attributeByte);
    if (!WriteFieldFormat(out, e.baseType) || !WriteStreamCount(out, e.enumerators.size()))
        return false;
    for (const Enumerator& item : e.enumerators) {
        if (!WriteLengthPrefixedString(out, item.name))
            return false;
        out.I32(item.value);
    }
    return true;
}

bool WriteEnumTable(ByteWriter& out, const EnumTable& table) {
    if (!WriteStreamCount(out, table.enumerators.size()))
        return false;
    for (const auto& [name, value] : table.enumerators) {
        if (!WriteLengthPrefixedString(out, name))
            return false;
        out.I32(value);
    }
    if (!WriteStreamCount(out, table.enums.size()))
        return false;
    for (const auto& [name, content] : table.enums) {
        if (!WriteLengthPrefixedString(out, name) || !WriteEnumContent(out, content))
            return false;
    }
    return true;
}

bool WriteTypedefTable(ByteWriter& out, const TypedefTable& table) {
    if (!WriteStreamCount(out, table.Entries().size()))
        return false;
    for (const auto& [alias, target] : table.Entries()) {
        if (!WriteLengthPrefixedString(out, alias) || !WriteFieldFormat(out, target))
            return false;
    }
    return true;
}

bool WriteMessageTable(ByteWriter& out, const MessageTable& table) {
    if (!WriteStreamCount(out, table.entries.size()))
        return false;
    for (const auto& [id, param] : table.entries) {
        out.I32(id);
        if (!WriteFieldFormat(out, param))
            return false;
    }
    return true;
}

bool WriteNamedTypeDef(ByteWriter& out, const NamedTypeDef& d) {
    out.I32(d.id);
    out.U8(d.typeCode);
    out.I32(d.offset);
    out.I32(d.byteSize);
    out.I32(d.moduleId);
    return WriteInt32List(out, d.pointers) && WriteFieldFormat(out, d.type);
}

bool WriteNamedTypeDefs(ByteWriter& out, const NamedTypeDefMap& map) {
    if (!WriteStreamCount(out, map.size()))
        return false;
    for (const auto& [name, def] : map) {
        if (!WriteLengthPrefixedString(out, name) || !WriteNamedTypeDef(out, def))
            return false;
    }
    return true;
}

// -------------------------------------------------------------- TargetTypeDB

ByteReader& TargetTypeDB::Read(ByteReader& in) {
    MarkStale();
    if (!in.Ok())
        return in;
    Clear();
    const DatabaseBlockVersions v = CurrentDatabaseBlockVersions();
    for (int32_t& size : basic_.I_DataSize)
        size = in.I32();
    for (int32_t& align : basic_.I_DataAlign)
        align = in.I32();
    basic_.I_Enum[0] = in.I32();
    // The stream holds 16 bits of the second setting; its high bits stay.
    basic_.I_Enum[1] =
        static_cast<int32_t>((static_cast<uint32_t>(basic_.I_Enum[1]) & 0xFFFF0000u) | in.U16());
    basic_.byteOrder = in.I32();
    ReadLengthPrefixedString(in, names_[kModule]);
    ReadLengthPrefixedString(in, names_[kSap]);
    ReadLengthPrefixedString(in, names_[kMsg]);
    processorKind_ = in.I32();
    ReadFormatMap(in, structs_, v);
    ReadFormatMap(in, unions_, v);
    ReadEnums(in, enums_, v);
    ReadTypedefs(in, typedefs_, v);
    ReadMessages(in, messages_, v);
    // Published whatever the reader's state: the block's owner decides what
    // becomes of a database whose block failed.
    PublishBasicTypes();
    // The lookup indexes are built now rather than by the first lookup.
    EnsureIndex();
    return in;
}

bool TargetTypeDB::Write(ByteWriter& out) const {
    for (int32_t size : basic_.I_DataSize)
        out.I32(size);
    for (int32_t align : basic_.I_DataAlign)
        out.I32(align);
    out.I32(basic_.I_Enum[0]);
    out.U16(static_cast<uint16_t>(basic_.I_Enum[1]));
    out.I32(basic_.byteOrder);
    if (!WriteLengthPrefixedString(out, StoredName(kModule)) ||
        !WriteLengthPrefixedString(out, StoredName(kSap)) ||
        !WriteLengthPrefixedString(out, StoredName(kMsg)))
        return false;
    out.I32(processorKind_);
    return WriteDataFormatMap(out, structs_) && WriteDataFormatMap(out, unions_) &&
           WriteEnumTable(out, enums_) && WriteTypedefTable(out, typedefs_) &&
           WriteMessageTable(out, messages_);
}
