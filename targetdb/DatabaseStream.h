#pragma once
// Stream form of the type-database tables inside a database block.
//
// Integers are little-endian; a string is an int32 length L = characters + 1,
// then the characters and one NUL (strings may hold any bytes, NUL included);
// a map is an int32 entry count followed by the entries in key order.
//
// Readers take a ByteReader, fill the object and return the reader: a short or
// damaged stream shows only as the reader's failure state, which the block's
// owner tests after the whole block. A failed reader is left alone. Counts and
// lengths are never trusted beyond the bytes present: one that cannot fit in
// what remains fails the reader at once. Map readers keep the first of two
// entries with the same key.
//
// Writers append to a ByteWriter the current layout, which has every optional
// field; they answer false only when a value cannot be represented (a count or
// string longer than an int32 can state).
//
// Two process-wide numbers, the version and sub-version of the database block
// being read, switch optional fields on while reading.
#include <cstdint>
#include <string>
#include <string_view>

#include "TargetTypeDB.h"

class ByteReader;
class ByteWriter;

struct DatabaseBlockVersions {
    int32_t version = 5;
    int32_t subVersion = 0;
    bool operator==(const DatabaseBlockVersions&) const = default;
};

// The version of the database block being read (initially 5) and its
// sub-version (initially 0); set by the reader of a log's database section.
int32_t DatabaseBlockVersion();
int32_t DatabaseBlockSubVersion();
// Both at once (one consistent pair).
DatabaseBlockVersions CurrentDatabaseBlockVersions();
void SetDatabaseBlockVersion(int32_t version, int32_t subVersion);

// Sets the block version for its lifetime and restores the previous one.
class ScopedDatabaseBlockVersion {
public:
    ScopedDatabaseBlockVersion(int32_t version, int32_t subVersion);
    ~ScopedDatabaseBlockVersion();
    ScopedDatabaseBlockVersion(const ScopedDatabaseBlockVersion&) = delete;
    ScopedDatabaseBlockVersion& operator=(const ScopedDatabaseBlockVersion&) = delete;

private:
    DatabaseBlockVersions saved_;
};

// True when type records carry their third text (V >= 4, or V == 3 with W >= 1).
bool StreamHasFieldExtraText(const DatabaseBlockVersions& v);
// True when global variables carry their module identifier (V >= 3).
bool StreamHasModuleId(const DatabaseBlockVersions& v);

// One string. A length below 1 or beyond the bytes present fails the reader
// (out becomes empty); otherwise out is the first L - 1 bytes.
bool ReadLengthPrefixedString(ByteReader& in, std::string& out);
bool WriteLengthPrefixedString(ByteWriter& out, std::string_view text);

ByteReader& ReadFieldFormat(ByteReader& in, FieldFormat& field);
bool WriteFieldFormat(ByteWriter& out, const FieldFormat& field);

ByteReader& ReadDataFormat(ByteReader& in, DataFormat& format);
bool WriteDataFormat(ByteWriter& out, const DataFormat& format);

// The struct map or the union map; each record is keyed by the string that
// precedes it (the record's own name is read inside the record).
ByteReader& ReadDataFormatMap(ByteReader& in, TargetTypeDB::DataFormatMap& map);
bool WriteDataFormatMap(ByteWriter& out, const TargetTypeDB::DataFormatMap& map);

// Appends the enumerators read to those the record already has; the record's
// reverse table is dropped.
ByteReader& ReadEnumContent(ByteReader& in, EnumContent& content);
bool WriteEnumContent(ByteWriter& out, const EnumContent& content);

// The enumerator map first, then the enum map.
ByteReader& ReadEnumTable(ByteReader& in, EnumTable& table);
bool WriteEnumTable(ByteWriter& out, const EnumTable& table);

ByteReader& ReadTypedefTable(ByteReader& in, TypedefTable& table);
bool WriteTypedefTable(ByteWriter& out, const TypedefTable& table);

ByteReader& ReadMessageTable(ByteReader& in, MessageTable& table);
bool WriteMessageTable(ByteWriter& out, const MessageTable& table);

// One global variable (offset before byte size in the stream; the module
// identifier only from block version 3, else -1).
ByteReader& ReadNamedTypeDef(ByteReader& in, NamedTypeDef& def);
bool WriteNamedTypeDef(ByteWriter& out, const NamedTypeDef& def);

// The engine's global-variable map; each record's name is set to its key.
ByteReader& ReadNamedTypeDefs(ByteReader& in, NamedTypeDefMap& map);
bool WriteNamedTypeDefs(ByteWriter& out, const NamedTypeDefMap& map);
