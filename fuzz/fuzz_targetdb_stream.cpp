// Fuzzes the readers of the target database stream and of the database block.
// The first byte chooses the path: high bit set, a whole block (header,
// lengths, cipher, zlib); else, under block version (bits 0-2) and
// sub-version (bits 3-4), with bit 5 clear a type database and the
// global-variable map, with bit 5 set an enumeration table, the layer-1 trace
// table (with its extra information from those enumerations) and the trace
// message map. Whatever reads back cleanly must survive a write and a second
// read unchanged; the lookups run over every name that was read.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "DatabaseStream.h"
#include "DebugOutput.h"
#include "L1TraceGroupTable.h"
#include "ProgramFolder.h"
#include "TargetTypeDB.h"
#include "TraceMessageDef.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void ExerciseLookups(TargetTypeDB& db) {
    for (const auto& [name, format] : db.Structs()) {
        Check(db.FindStruct(name, true) == &format);
        db.FindStruct(name, false);
        for (int i = 0; i <= static_cast<int>(format.fields.size()); ++i) {
            const FieldFormat* f = format.GetFieldAt(i);
            if (f == nullptr)
                continue;
            std::string suffix;
            f->GetDeclaratorSuffix(suffix);
            FieldFormat copy = *f;
            copy.DropFirstDimension();
            copy = *f;
            copy.DropAllDimensions();
            format.FindField(f->fieldName);
        }
    }
    for (const auto& [alias, target] : db.Typedefs().Entries()) {
        db.Typedefs().Resolve(alias, true);
        db.FindStruct(alias, true);
        db.FindUnion(alias);
        db.FindEnum(alias);
        db.FindEnum(target.typeName);
    }
    for (const auto& [name, content] : db.Enums().enums) {
        std::string text;
        int32_t value;
        for (const Enumerator& e : content.enumerators) {
            content.GetName(e.value, text);
            Check(content.GetValue(e.name, value));
        }
        content.GetName(-1, text);
    }
    db.GetMsgTypeEnum();
    db.GetSapTypeEnum();
    db.GetModuleTypeEnum();
    db.BuildIdentifierReverseTables();
    std::string text;
    for (const EnumContent* e : {db.GetMsgTypeEnum(), db.GetSapTypeEnum(), db.GetModuleTypeEnum()}) {
        if (e == nullptr)
            continue;
        for (int32_t v : {-1, 0, 1, 255, 65535, 65536})
            e->GetName(v, text);
    }
    for (const auto& [id, param] : db.Messages().entries)
        db.Messages().GetLocalParamType(id);
}

// Reads databases and globals from the bytes; checks the round trip.
void ReadContent(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    TargetTypeDB first, second;
    NamedTypeDefMap globals;
    first.Read(in);
    second.Read(in);
    ReadNamedTypeDefs(in, globals);
    if (in.Ok()) {
        std::vector<uint8_t> bytes;
        ByteWriter out(&bytes);
        Check(first.Write(out) && second.Write(out) && WriteNamedTypeDefs(out, globals));
        ScopedDatabaseBlockVersion current(5, 0);
        ByteReader again(bytes);
        TargetTypeDB a, b;
        NamedTypeDefMap g;
        a.Read(again);
        b.Read(again);
        ReadNamedTypeDefs(again, g);
        Check(again.Ok() && again.AtEnd());
        Check(a == first && b == second && g == globals);
    }
    ExerciseLookups(first);
    ExerciseLookups(second);
}

void ExerciseTraceLookups(const L1TraceGroupTable& table, const TraceMessageDefMap& traces) {
    for (int64_t g = -1; g <= static_cast<int64_t>(table.Size()); ++g) {
        const L1TraceGroup* group = table.GroupAt(g);
        Check((group != nullptr) == (g >= 0 && g < static_cast<int64_t>(table.Size())));
        if (group == nullptr)
            continue;
        for (int64_t t = -1; t <= static_cast<int64_t>(group->definitions.size()); ++t) {
            const L1TraceDef* def = group->DefinitionAt(t);
            Check(def == table.DefinitionAt(g, t));
            if (def != nullptr)
                for (const L1TraceArg& arg : def->params)
                    arg.ByteCount();
        }
    }
    for (const auto& [id, def] : traces) {
        Check(FindTraceMessageDef(traces, id) == &def);
        int32_t found;
        Check(FindTraceIdByName(traces, def.name, true, found));
    }
    TraceMessageDefOrEmpty(traces, 0x7FFFFFFF);
}

// Reads an enumeration table, a layer-1 table and a trace-message map; checks
// the round trips of the stream forms and of the extra information.
void ReadTraceDefinitions(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    EnumTable enums;
    L1TraceGroupTable table;
    TraceMessageDefMap traces;
    ReadEnumTable(in, enums);
    table.Read(in);
    const bool extraLoaded = in.Ok() && table.LoadExtraInfo(enums);
    ReadTraceMessageDefMap(in, traces);
    ExerciseTraceLookups(table, traces);
    if (!in.Ok() || !extraLoaded)
        return;
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    Check(table.Write(out) && WriteTraceMessageDefMap(out, traces));
    // The extra information travels in the enumerations, not in the table.
    EnumTable saved;
    Check(table.SaveExtraInfo(saved));
    ScopedDatabaseBlockVersion current(5, 0);
    ByteReader again(bytes);
    L1TraceGroupTable table2;
    TraceMessageDefMap traces2;
    table2.Read(again);
    ReadTraceMessageDefMap(again, traces2);
    Check(again.Ok() && again.AtEnd());
    Check(traces2 == traces);
    Check(table2.LoadExtraInfo(saved));
    Check(table2 == table);
}

void ReadBlock(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    DatabaseBlockHeader header;
    if (!ReadDatabaseBlockHeader(in, header))
        return;
    ScopedDatabaseBlockVersion version(header.version, header.subVersion);
    if (header.version < 5) {
        ReadContent(in.Current(), in.Remaining());
        return;
    }
    const uint32_t storedLength = in.U32();
    if (!in.Ok() || storedLength > kDatabaseBlockMaxLength || storedLength > in.Remaining())
        return;
    std::vector<uint8_t> work(storedLength);
    in.Bytes(work.data(), work.size());
    uint32_t plainLength = in.U32();
    if (!in.Ok())
        return;
    plainLength = plainLength > kDatabaseBlockMaxLength ? kDatabaseBlockMaxLength : plainLength;
    DecipherDatabaseBlock(work.data(), work.data(), work.size());
    std::vector<uint8_t> plain;
    if (InflateDatabaseBlock(plain, plainLength, work.data(), work.size()))
        ReadContent(plain.data(), plain.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/lumbrix-fuzz-XXXXXX";
    if (const char* dir = mkdtemp(pattern))
        SetProgramFolder(dir);
    SetDebugOutputSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    if (mode & 0x80) {
        ReadBlock(data + 1, size - 1);
    } else {
        ScopedDatabaseBlockVersion version(mode & 7, (mode >> 3) & 3);
        if (mode & 0x20)
            ReadTraceDefinitions(data + 1, size - 1);
        else
            ReadContent(data + 1, size - 1);
    }
    return 0;
}
