/*
 * Looks up trace message definitions by id or name and converts them to and from the database
 * stream. Reading and writing go field by field in the same order, so a change to one side needs
 * the same change on the other. Whether argument names are read depends on the current database
 * block versions, while the writer puts them out in every case. Read failures are left in the
 * stream's state, and write failures come back as false.
 */
#include "TraceMessageDef.h"

#include <utility>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "StreamCounts.h"

// Leaves firstWord and moduleId as they are; ReadDef assigns both right after calling this.
void TraceMessageDef::Clear() {
    name.clear();
    format.clear();
    paramLength = 0;
    args.clear();
}

const TraceMessageDef* FindTraceMessageDef(const TraceMessageDefMap& map, int32_t traceId) {
    const auto it = map.find(traceId);
    return it == map.end() ? nullptr : &it->second;
}

// The fallback is one shared constant object that lives until the program ends, whereas a found
// definition is valid only as long as its map entry.
const TraceMessageDef& TraceMessageDefOrEmpty(const TraceMessageDefMap& map, int32_t traceId) {
    static const TraceMessageDef empty;
    const TraceMessageDef* def = FindTraceMessageDef(map, traceId);
    return def == nullptr ? empty : *def;
}

namespace {
// Handles A to Z only and ignores the locale; all other bytes pass through unchanged.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
    // Equal lengths also keep the index into b within range in the loop below.
    if (a.size() != b.size())
        return false;
    if (!ignoreCase)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}
} // namespace

// Scans the whole map until a name fits, so among equal names the first in map order wins. The id
// is left untouched when nothing matches.
bool FindTraceIdByName(const TraceMessageDefMap& map, std::string_view name, bool ignoreCase,
                       int32_t& traceId) {
    for (const auto& [id, def] : map) {
        if (SameName(def.name, name, ignoreCase)) {
            traceId = id;
            return true;
        }
    }
    return false;
}

bool StreamHasTraceArgName(const DatabaseBlockVersions& v) {
    // Introduced by the same block version step as the third text of type records.
    return StreamHasFieldExtraText(v);
}

namespace {

// Four flag bytes, the width and the type make 12 bytes.
constexpr size_t kMinArg = 4 + 4 + 4; // without the name
// First word, module id, the two strings, parameter length and argument count. The id that
// precedes each definition in a map is not included, so this is a lower bound there.
constexpr size_t kMinDef = 4 + 4 + kMinStreamString + kMinStreamString + 4 + 4;

void ReadDef(ByteReader& in, TraceMessageDef& def, bool argNames) {
    // Emptying the arguments first makes the later resize create fresh ones, so a reused
    // definition carries over no old argument names when the stream has none.
    def.Clear();
    def.firstWord = in.U32();
    def.moduleId = in.U32();
    ReadLengthPrefixedString(in, def.name);
    ReadLengthPrefixedString(in, def.format);
    def.paramLength = in.U32();
    size_t count;
    if (!ReadStreamCount(in, argNames ? kMinArg + kMinStreamString : kMinArg, count))
        return;
    def.args.resize(count);
    for (TraceArgDef& arg : def.args) {
        arg.leftJustify = in.U8();
        arg.plusSign = in.U8();
        arg.alternateForm = in.U8();
        arg.zeroFill = in.U8();
        arg.width = in.I32();
        arg.type = in.U32();
        if (argNames)
            ReadLengthPrefixedString(in, arg.name);
        // Stops at the first failed read and leaves the remaining arguments at their defaults;
        // callers must check the stream before using the definition.
        if (!in.Ok())
            return;
    }
}

} // namespace

ByteReader& ReadTraceMessageDef(ByteReader& in, TraceMessageDef& def) {
    if (in.Ok())
        ReadDef(in, def, StreamHasTraceArgName(CurrentDatabaseBlockVersions()));
    return in;
}

// Argument names are written unconditionally, so reading the result back needs block versions for
// which StreamHasTraceArgName is true. On false, the fields before the failing one have already
// been written.
bool WriteTraceMessageDef(ByteWriter& out, const TraceMessageDef& def) {
    out.U32(def.firstWord);
    out.U32(def.moduleId);
    if (!WriteLengthPrefixedString(out, def.name) || !WriteLengthPrefixedString(out, def.format))
        return false;
    out.U32(def.paramLength);
    if (!WriteStreamCount(out, def.args.size()))
        return false;
    for (const TraceArgDef& arg : def.args) {
        out.U8(arg.leftJustify);
        out.U8(arg.plusSign);
        out.U8(arg.alternateForm);
        out.U8(arg.zeroFill);
        out.I32(arg.width);
        out.U32(arg.type);
        if (!WriteLengthPrefixedString(out, arg.name))
            return false;
    }
    return true;
}

// A stream that has already failed leaves the map untouched. A failure later on keeps the
// definitions completed before it.
ByteReader& ReadTraceMessageDefMap(ByteReader& in, TraceMessageDefMap& map) {
    if (!in.Ok())
        return in;
    map.clear();
    const bool argNames = StreamHasTraceArgName(CurrentDatabaseBlockVersions());
    size_t count;
    if (!ReadStreamCount(in, kMinDef, count))
        return in;
    TraceMessageDef def;
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = in.I32();
        ReadDef(in, def, argNames);
        // Checked before inserting, so that a partly read definition never enters the map.
        if (!in.Ok())
            return in;
        // Ids arrive ascending from our writer; the end is the right hint. An
        // id already present keeps its first definition.
        map.try_emplace(map.end(), id, std::move(def));
    }
    return in;
}

bool WriteTraceMessageDefMap(ByteWriter& out, const TraceMessageDefMap& map) {
    if (!WriteStreamCount(out, map.size()))
        return false;
    for (const auto& [id, def] : map) {
        out.I32(id);
        if (!WriteTraceMessageDef(out, def))
            return false;
    }
    return true;
}
