// Fuzzes the field-path parser, the path lookups and the field reads.
// Input: a mode byte, then a path up to the first NUL, then the rest.
// Mode bit 7 clear: the rest is a record read against a fixed database (every
// read must stay inside the record, which has exactly the rest's size).
// Mode bit 7 set: the rest is a type-database stream (a hostile database);
// the path is looked up in every structure and union it holds.
// Properties: a step that parses prints back to a step with the same result;
// in the fixed database GetFieldOffset finds whatever FindFieldByPath finds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "DebugOutput.h"
#include "FieldFormat.h"
#include "FieldPath.h"
#include "FieldPathSampleDb.h"
#include "FieldReading.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckStep(std::string_view step) {
    FieldPathResult result;
    if (!ParseFieldPathStep(step, result))
        return;
    std::string printed = result.name;
    for (int32_t i : result.indices)
        printed += "[" + std::to_string(i) + "]";
    FieldPathResult again;
    Check(ParseFieldPathStep(printed, again));
    Check(again.name == result.name && again.indices == result.indices);
}

void CheckLookup(const TargetTypeDB& db, std::string_view path, std::string_view type, int kind,
                 bool consistent) {
    const int32_t offset = db.GetFieldOffset(path, type, kind);
    FieldFormat out;
    const bool found = db.FindFieldByPath(path, type, out, kind);
    Check(offset >= -1);
    if (consistent && found)
        Check(offset >= 0);
}

void ReadRecord(std::string_view path, const uint8_t* rest, size_t size) {
    const TargetTypeDB& db = FieldPathSampleDb();
    // An exactly sized copy, so that any read past it is caught.
    std::vector<uint8_t> record(rest, rest + size);
    CheckLookup(db, path, "outer_struct", 0, true);
    CheckLookup(db, path, "sel_t", 1, true);
    for (int kind = 0; kind <= 6; ++kind)
        ReadFieldValue(db, record.data(), record.size(), path, "outer_struct", kind);
    FieldFormat field;
    const int32_t offset = db.GetFieldOffset(path, "outer_struct", 0);
    if (offset >= 0 && db.FindFieldByPath(path, "outer_struct", field, 0)) {
        TypedValue v;
        if (GetFieldValueAt(field, record.data(), record.size(), offset, v)) {
            std::string text;
            v.ToHexString(text);
            v.ToDecString(text);
            v.ToOctString(text);
            v.ToBinString(text);
            v.ToByteString(text);
            // Writing the value back leaves the record as it was.
            std::vector<uint8_t> copy = record;
            Check(SetFieldValueAt(field, copy.data(), copy.size(), offset, v));
            Check(copy == record);
        }
    }
}

void LookUpInHostileDb(std::string_view path, const uint8_t* rest, size_t size) {
    ByteReader in(rest, size);
    TargetTypeDB db;
    {
        ScopedDatabaseBlockVersion version(5, 0);
        db.Read(in);
    }
    for (const auto& [name, format] : db.Structs())
        CheckLookup(db, path, name, 0, false);
    for (const auto& [name, format] : db.Unions())
        CheckLookup(db, path, name, 1, false);
    for (const auto& [alias, target] : db.Typedefs().Entries()) {
        CheckLookup(db, path, alias, 0, false);
        CheckLookup(db, path, alias, 1, false);
    }
    for (const auto& [id, param] : db.Messages().entries)
        GetCnfStructChecked(db, id, size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugOutputSink([](std::string_view) {});
    SetTargetDbMessageBox([](std::string_view) {});
    FieldPathSampleDb();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = input.find('\0');
    const std::string_view path = input.substr(0, nul);
    const size_t restAt = nul == std::string_view::npos ? input.size() : nul + 1;
    const uint8_t* rest = data + 1 + restAt;
    const size_t restSize = input.size() - restAt;

    // Every step of the path, as the lookups split it.
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        CheckStep(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (mode & 0x80)
        LookUpInHostileDb(path, rest, restSize);
    else
        ReadRecord(path, rest, restSize);
    return 0;
}
