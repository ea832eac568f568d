/*
 * Converts layer-1 trace groups between memory and the byte stream of a database block, and
 * carries comments, enumeration names and offsets in blobs stored as enumerator names. Read and
 * Write walk groups, definitions and parameters in the same field order, so a change to one needs
 * the same change to the other. Neither touches the three extra texts: LoadExtraInfo has to run
 * after Read, once the definitions it fills exist, and SaveExtraInfo has to accompany Write if
 * they are to be kept. Blobs hold no names or ids; position alone ties an entry to its definition
 * or parameter.
 */
#include "L1TraceGroupTable.h"

#include <limits>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "StreamCounts.h"
#include "TargetTypeDB.h"

// ------------------------------------------------------------------ records

void L1TraceGroup::Clear() {
    // ReadGroup assigns the plain fields but only appends to the containers, so emptying them here
    // keeps one group's entries out of the next when the object is reused.
    flags = {};
    extraFlag = 0;
    definitions.clear();
    stringList.clear();
    stringList2.clear();
    namedValues.clear();
}

const L1TraceDef* L1TraceGroupTable::DefinitionAt(int64_t groupId, int64_t traceId) const {
    const L1TraceGroup* group = GroupAt(groupId);
    return group == nullptr ? nullptr : group->DefinitionAt(traceId);
}

// ------------------------------------------------------------------- stream

namespace {

// The fewest stream bytes each kind of entry takes.
constexpr size_t kMinGroupArg = 1 + 1 + 4 + 4;
// These minimums must not be set too high, or ReadStreamCount would refuse valid tables. A
// definition with empty texts and no parameters takes 5 + 4 + 5 + 4 + 2 + 4 = 24 bytes, the last 4
// being its parameter count.
constexpr size_t kMinGroupDef = kMinStreamString + 4 + kMinStreamString + 4 + 2 + 4;
// The 5 covers the four flags and the extra flag; the four 4s after it are the counts of
// definitions, both string lists and named values, 30 bytes in all.
constexpr size_t kMinGroup = kMinStreamString + 4 + 5 + 4 + 4 + 4 + 4;
constexpr size_t kMinNamedValue = kMinStreamString + 4;

void ReadStrings(ByteReader& in, std::vector<std::string>& list) {
    size_t count;
    if (!ReadStreamCount(in, kMinStreamString, count))
        return;
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        list.emplace_back();
        ReadLengthPrefixedString(in, list.back());
    }
}

// Comment, enumeration names and offsets are not in the stream and keep their defaults here
// (empty, empty, -1).
void ReadDefinition(ByteReader& in, L1TraceDef& def) {
    ReadLengthPrefixedString(in, def.name);
    def.classWord = in.U32();
    ReadLengthPrefixedString(in, def.format);
    def.kind = in.I32();
    def.length = in.I16();
    size_t count;
    if (!ReadStreamCount(in, kMinGroupArg, count))
        return;
    def.params.resize(count);
    // No check of the reader is needed in this loop: each parameter takes exactly kMinGroupArg
    // bytes, and the count was accepted only because that many bytes remain.
    for (L1TraceArg& arg : def.params) {
        arg.alignment = in.U8();
        arg.width = in.U8();
        arg.displayKind = in.I32();
        arg.type = in.U32();
    }
}

void ReadGroup(ByteReader& in, L1TraceGroup& group) {
    ReadLengthPrefixedString(in, group.name);
    group.id = in.I32();
    for (uint8_t& flag : group.flags)
        flag = in.U8();
    group.extraFlag = in.U8();
    size_t count;
    if (!ReadStreamCount(in, kMinGroupDef, count))
        return;
    // Definitions vary in size, so an accepted count can still run out of bytes; testing the
    // reader each round stops the loop at the first short entry.
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        group.definitions.emplace_back();
        ReadDefinition(in, group.definitions.back());
    }
    ReadStrings(in, group.stringList);
    ReadStrings(in, group.stringList2);
    if (!ReadStreamCount(in, kMinNamedValue, count))
        return;
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        std::string name;
        ReadLengthPrefixedString(in, name);
        const int32_t value = in.I32();
        group.namedValues.emplace_back(std::move(name), value);
    }
}

// Replaces the groups even when reading fails: a refused count leaves none, a later failure leaves
// the complete groups read before it.
void ReadGroups(ByteReader& in, std::vector<L1TraceGroup>& groups) {
    groups.clear();
    size_t count;
    if (!ReadStreamCount(in, kMinGroup, count))
        return;
    L1TraceGroup group;
    for (size_t i = 0; i < count; ++i) {
        // The object was moved from in the previous round, so it is put back into a known state
        // before it is filled again.
        group.Clear();
        ReadGroup(in, group);
        // A group cut short is dropped whole, which is why the helpers may leave half-read entries
        // behind when they return early.
        if (!in.Ok())
            return;
        groups.push_back(std::move(group));
    }
}

bool WriteStrings(ByteWriter& out, const std::vector<std::string>& list) {
    if (!WriteStreamCount(out, list.size()))
        return false;
    for (const std::string& text : list) {
        if (!WriteLengthPrefixedString(out, text))
            return false;
    }
    return true;
}

bool WriteDefinition(ByteWriter& out, const L1TraceDef& def) {
    if (!WriteLengthPrefixedString(out, def.name))
        return false;
    out.U32(def.classWord);
    if (!WriteLengthPrefixedString(out, def.format))
        return false;
    out.I32(def.kind);
    out.I16(def.length);
    if (!WriteStreamCount(out, def.params.size()))
        return false;
    for (const L1TraceArg& arg : def.params) {
        out.U8(arg.alignment);
        out.U8(arg.width);
        out.I32(arg.displayKind);
        out.U32(arg.type);
    }
    return true;
}

// The order of fields and counts mirrors ReadGroup. On false the bytes already written stay in the
// writer.
bool WriteGroup(ByteWriter& out, const L1TraceGroup& group) {
    if (!WriteLengthPrefixedString(out, group.name))
        return false;
    out.I32(group.id);
    for (uint8_t flag : group.flags)
        out.U8(flag);
    out.U8(group.extraFlag);
    if (!WriteStreamCount(out, group.definitions.size()))
        return false;
    for (const L1TraceDef& def : group.definitions) {
        if (!WriteDefinition(out, def))
            return false;
    }
    if (!WriteStrings(out, group.stringList) || !WriteStrings(out, group.stringList2) ||
        !WriteStreamCount(out, group.namedValues.size()))
        return false;
    for (const auto& [name, value] : group.namedValues) {
        if (!WriteLengthPrefixedString(out, name))
            return false;
        out.I32(value);
    }
    return true;
}

} // namespace

ByteReader& L1TraceGroupTable::Read(ByteReader& in) {
    if (!in.Ok())
        return in;
    // Older blocks have no byte count, so the table is read straight from the block and the reader
    // ends wherever the table does.
    if (DatabaseBlockVersion() < 4) {
        ReadGroups(in, groups);
        return in;
    }
    in.Skip(4); // "LLEN", not tested
    const uint32_t byteCount = in.U32();
    if (!in.Ok() || byteCount == 0)
        return in;
    // The table must lie within its counted bytes; the next part of the block
    // follows them.
    if (byteCount > in.Remaining()) {
        in.Fail();
        return in;
    }
    // A separate reader over the counted bytes keeps a damaged table from consuming data of the
    // next block part.
    ByteReader part(in.Current(), byteCount);
    ReadGroups(part, groups);
    // Moves by the stored count, not by what the table used, so surplus bytes behind the last
    // group are passed over. A failure inside the part has to be handed on, since the outer reader
    // has not noticed it.
    if (part.Ok())
        in.Skip(byteCount);
    else
        in.Fail();
    return in;
}

bool L1TraceGroupTable::Write(ByteWriter& out) const {
    out.Bytes("LLEN");
    const size_t countAt = out.Size();
    // Holds the place of the byte count, which is known only after the groups are written.
    out.U32(0);
    if (!WriteStreamCount(out, groups.size()))
        return false;
    for (const L1TraceGroup& group : groups) {
        if (!WriteGroup(out, group))
            return false;
    }
    // The count excludes the tag and itself. An empty table has just its 4-byte group count, so 4
    // is stored; it is therefore not taken for the 0 that makes Read keep the old content.
    const size_t byteCount = out.Size() - countAt - 4;
    if (byteCount > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    out.PatchU32(countAt, static_cast<uint32_t>(byteCount));
    return true;
}

// ------------------------------------------------------------- packed texts

size_t EncodePackedTextPrefix(size_t length, uint8_t prefix[4]) {
    if (length > kMaxPackedTextLength)
        return 0;
    size_t further = 0;
    if (length > 0x3FFFFF)
        further = 3;
    else if (length > 0x3FFF)
        further = 2;
    else if (length > 0x3F)
        further = 1;
    // Most significant byte first. Length 300 is 0x12C and needs one further byte: 01 2C, then the
    // marker 1 in the two high bits gives 41 2C.
    for (size_t i = 0; i <= further; ++i)
        prefix[i] = static_cast<uint8_t>(length >> (8 * (further - i)));
    prefix[0] = static_cast<uint8_t>((prefix[0] & 0x3F) | (further << 6));
    return further + 1;
}

bool AppendPackedText(std::string& blob, std::string_view text) {
    uint8_t prefix[4];
    const size_t prefixSize = EncodePackedTextPrefix(text.size(), prefix);
    if (prefixSize == 0)
        return false;
    blob.append(reinterpret_cast<const char*>(prefix), prefixSize);
    blob.append(text);
    return true;
}

bool UnpackText(std::string_view blob, size_t& pos, std::string& text) {
    text.clear();
    if (pos >= blob.size())
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(blob.data());
    const size_t further = bytes[pos] >> 6;
    // The last prefix byte must lie inside the blob. This also keeps start at or below the blob's
    // size, so substr cannot throw.
    if (further >= blob.size() - pos)
        return false;
    size_t length = bytes[pos] & 0x3Fu;
    for (size_t i = 1; i <= further; ++i)
        length = (length << 8) | bytes[pos + i];
    // Bounds the length by the whole blob, not by the rest. In a 5-byte blob, a prefix of 5
    // followed by 4 bytes passes, yields those 4 bytes and sets pos to 6.
    if (length > blob.size())
        return false;
    const size_t start = pos + further + 1;
    text.assign(blob.substr(start, length)); // cut at the end of the blob
    pos = start + length;
    return true;
}

// -------------------------------------------------------- extra information

namespace {

enum ExtraKind { kComments = 0, kEnumNames = 1, kOffsets = 2 };
const char* const kExtraEnumNames[3] = {L1TraceGroupTable::kCommentEnumName,
                                        L1TraceGroupTable::kEnumParamEnumName,
                                        L1TraceGroupTable::kParamOffsetEnumName};

bool LoadComments(std::string_view blob, L1TraceGroup& group) {
    size_t pos = 0;
    // Runs until the blob is used up, not until the definitions are: with fewer comments than
    // definitions the remaining ones keep their comment, with more the load fails.
    for (size_t index = 0; pos < blob.size(); ++index) {
        if (index >= group.definitions.size() || !UnpackText(blob, pos, group.definitions[index].comment))
            return false;
    }
    return true;
}

// Driven by the parameters, unlike LoadComments: each enumeration parameter must find a name,
// while bytes left over at the end are ignored.
bool LoadEnumNames(std::string_view blob, L1TraceGroup& group) {
    size_t pos = 0;
    for (L1TraceDef& def : group.definitions) {
        for (L1TraceArg& arg : def.params) {
            if (arg.IsEnum() && !UnpackText(blob, pos, arg.enumName))
                return false;
        }
    }
    return true;
}

// Four bytes per parameter; parameters beyond a short blob get -1 (unknown).
void LoadOffsets(std::string_view blob, L1TraceGroup& group) {
    // pos never passes the end, so the subtraction below cannot wrap. With 10 bytes and three
    // parameters, the first two take bytes 0-3 and 4-7, and the third gets -1.
    size_t pos = 0;
    for (L1TraceDef& def : group.definitions) {
        for (L1TraceArg& arg : def.params) {
            if (blob.size() - pos >= 4) {
                arg.offset =
                    static_cast<int32_t>(LoadLe32(reinterpret_cast<const uint8_t*>(blob.data() + pos)));
                pos += 4;
            } else {
                arg.offset = -1;
                pos = blob.size();
            }
        }
    }
}

// Visits definitions and parameters in the order the loaders do; changing it on one side would
// attach texts to the wrong entries.
bool BuildBlob(int kind, const L1TraceGroup& group, std::string& blob) {
    blob.clear();
    for (const L1TraceDef& def : group.definitions) {
        if (kind == kComments) {
            // An empty comment is packed too, as a single 0 byte, so that later comments keep
            // their position.
            if (!AppendPackedText(blob, def.comment))
                return false;
            continue;
        }
        for (const L1TraceArg& arg : def.params) {
            if (kind == kOffsets) {
                uint8_t bytes[4];
                // An unknown offset of -1 is stored as four FF bytes and comes back as -1.
                StoreLe32(bytes, static_cast<uint32_t>(arg.offset));
                blob.append(reinterpret_cast<const char*>(bytes), 4);
            } else if (arg.IsEnum() && !AppendPackedText(blob, arg.enumName)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool L1TraceGroupTable::LoadExtraInfo(const EnumTable& enums) {
    const EnumContent* sources[3];
    for (int kind = 0; kind < 3; ++kind)
        sources[kind] = enums.FindEnum(kExtraEnumNames[kind]);
    for (size_t i = 0; i < groups.size(); ++i) {
        for (int kind = 0; kind < 3; ++kind) {
            const EnumContent* source = sources[kind];
            if (source == nullptr)
                continue;
            // Enumerators are matched to groups by position, and the value must confirm it: group
            // 2 needs the third enumerator with value 2. Enumerators beyond the last group are not
            // looked at.
            if (i >= source->enumerators.size() || source->enumerators[i].value != static_cast<int64_t>(i))
                return false;
            const std::string& blob = source->enumerators[i].name;
            if (kind == kComments && !LoadComments(blob, groups[i]))
                return false;
            if (kind == kEnumNames && !LoadEnumNames(blob, groups[i]))
                return false;
            if (kind == kOffsets)
                LoadOffsets(blob, groups[i]);
        }
    }
    return true;
}

bool L1TraceGroupTable::SaveExtraInfo(EnumTable& enums) const {
    EnumContent* targets[3];
    for (int kind = 0; kind < 3; ++kind) {
        targets[kind] = enums.FindEnumMutable(kExtraEnumNames[kind]);
        if (targets[kind] == nullptr) {
            enums.InsertEnum(kExtraEnumNames[kind], EnumContent());
            targets[kind] = enums.FindEnumMutable(kExtraEnumNames[kind]);
        }
        // All three enumerations are emptied before the first blob is built, so a later false
        // return does not bring their former content back.
        targets[kind]->enumerators.clear();
        targets[kind]->ClearReverseTable();
    }
    std::string blob;
    for (size_t i = 0; i < groups.size(); ++i) {
        for (int kind = 0; kind < 3; ++kind) {
            if (!BuildBlob(kind, groups[i], blob))
                return false;
            targets[kind]->enumerators.push_back({blob, static_cast<int32_t>(i)});
        }
    }
    return true;
}
