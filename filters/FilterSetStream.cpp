/*
 * Writes trace filter data to a byte stream and reads it back, in three forms: the full set, the
 * three filter parts, and the bare flags. The stream has no field names, so each reader must take
 * fields in the order its writer put them, with the version v and sub-version s deciding which
 * older layouts leave something out. The counted readers share one scheme: a reader that has
 * already failed is handed back with the target untouched, the target is emptied after the count,
 * and an item is stored only once it was read whole. Damaged input therefore leaves the items
 * before the damage. The flag form holds no counts or keys and fits only a set with the same
 * entries in the same order.
 */
#include "ByteStream.h"
#include "DatabaseStream.h"
#include "TraceFilterSet.h"

namespace {

// The tags are written and compared as 4 bytes without the terminating zero, which is why the
// length 4 is given explicitly.
constexpr char kLlenTag[] = "LLEN";
constexpr char kParamTag[] = "L1P1";

void Str(ByteWriter& out, const std::string& s) {
    WriteLengthPrefixedString(out, s);
}

// Gives back a string even when the read failed, so callers test in.Ok() before they keep anything
// built from it.
std::string Str(ByteReader& in) {
    std::string s;
    ReadLengthPrefixedString(in, s);
    return s;
}

// Consumes the 4-byte tag when it is there; otherwise the reader stays put.
bool TakeTag(ByteReader& in, const char* tag) {
    // The length test comes first because the view covers 4 bytes at the current position. Staying
    // put on a mismatch lets the same bytes be read as the start of an untagged layout.
    if (in.Remaining() >= 4 && std::string_view(reinterpret_cast<const char*>(in.Current()), 4) == tag) {
        in.Skip(4);
        return true;
    }
    return false;
}

// Writes the tag and a zero as placeholder, and returns the offset just behind them, where the
// content starts. EndLlen needs exactly this value to find the placeholder again.
size_t BeginLlen(ByteWriter& out) {
    out.Bytes(kLlenTag, 4);
    out.U32(0);
    return out.Size();
}

void EndLlen(ByteWriter& out, size_t p) {
    // The length counts the content only, not the 8 header bytes. With the tag at offset 100, the
    // length field is at 104 and p is 108; if the stream then ends at 158, 50 is stored at 104.
    out.PatchU32(p - 4, static_cast<uint32_t>(out.Size() - p));
}

// Reads an optional "LLEN" header; false when the block says it is empty.
bool LlenHasContent(ByteReader& in) {
    // The length is only compared with zero; it does not limit what the caller reads next. Without
    // the tag the caller goes straight on to its count.
    if (TakeTag(in, kLlenTag))
        return in.U32() != 0 && in.Ok();
    return in.Ok();
}

// A count, then items keyed by a 32-bit id; the map is emptied first and the
// first item of a key stays.
template <class Map, class ReadItem> ByteReader& ReadKeyedItems(ByteReader& in, Map& map, ReadItem readItem) {
    if (in.Failed())
        return in;
    const uint32_t count = in.U32();
    // Comes after the check for an earlier failure, so a reader that was already broken does not
    // wipe the map. A stream that ends inside the count itself still leaves it empty.
    map.clear();
    // Testing in.Ok() on each round ends the loop once the data runs out, however large the stored
    // count is.
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const int32_t key = in.I32();
        typename Map::mapped_type item;
        readItem(in, item);
        // Drops an item whose fields were cut off. As emplace does not overwrite, a repeated key
        // keeps its first item.
        if (in.Ok())
            map.emplace(key, std::move(item));
    }
    return in;
}

} // namespace

void WriteStringVector(ByteWriter& out, const std::vector<std::string>& list) {
    out.U32(static_cast<uint32_t>(list.size()));
    for (const auto& s : list)
        Str(out, s);
}

ByteReader& ReadStringVector(ByteReader& in, std::vector<std::string>& list) {
    if (in.Failed())
        return in;
    const uint32_t count = in.U32();
    // From here the old content is gone, so a short stream leaves the strings read so far and not
    // the earlier list.
    list.clear();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        std::string s = Str(in);
        if (in.Ok())
            list.push_back(std::move(s));
    }
    return in;
}

void WritePsModules(ByteWriter& out, const PsModuleMap& map) {
    out.U32(static_cast<uint32_t>(map.size()));
    for (const auto& [key, item] : map) {
        out.I32(key);
        out.I32(item.moduleId);
        out.U8(item.extraFlag);
        Str(out, item.name);
        out.U8(item.on);
        // No count is stored for the class flags: the reader takes as many bytes as a fresh item's
        // classOn holds, so both sides depend on the same size.
        out.Bytes(item.classOn.data(), item.classOn.size());
    }
}

ByteReader& ReadPsModules(ByteReader& in, PsModuleMap& map, int32_t v, int32_t) {
    return ReadKeyedItems(in, map, [v](ByteReader& r, PsModuleItem& item) {
        item.moduleId = r.I32();
        // Streams of version 2 or lower lack this byte, and the item then keeps its initial value.
        // WritePsModules always writes it, so its output must be read with v of 3 or more.
        if (v > 2)
            item.extraFlag = r.U8();
        item.name = Str(r);
        item.on = r.U8();
        r.Bytes(item.classOn.data(), item.classOn.size());
    });
}

void WritePsSaps(ByteWriter& out, const PsSapMap& map) {
    out.U32(static_cast<uint32_t>(map.size()));
    for (const auto& [key, item] : map) {
        out.I32(key);
        out.I32(item.sapValue);
        out.U8(item.flags);
        Str(out, item.name);
    }
}

// The layout does not depend on the version; the two numbers are accepted so that the part readers
// can be called alike.
ByteReader& ReadPsSaps(ByteReader& in, PsSapMap& map, int32_t, int32_t) {
    return ReadKeyedItems(in, map, [](ByteReader& r, SapItem& item) {
        item.sapValue = r.I32();
        item.flags = r.U8();
        item.name = Str(r);
    });
}

void WriteL1Modules(ByteWriter& out, const std::vector<L1ModuleEntry>& modules) {
    // Even an empty list writes its count, giving a length of 4 and a count of 0. The reader thus
    // empties its list, whereas a length of 0 would make it leave the list alone.
    const size_t p = BeginLlen(out);
    out.U32(static_cast<uint32_t>(modules.size()));
    for (const auto& m : modules) {
        out.U32(m.id);
        Str(out, m.name);
        out.U8(m.on);
        out.U32(static_cast<uint32_t>(m.classes.size()));
        for (const auto& c : m.classes) {
            out.U32(c.id);
            Str(out, c.name);
            out.U8(c.on);
        }
    }
    EndLlen(out, p);
}

ByteReader& ReadL1Modules(ByteReader& in, std::vector<L1ModuleEntry>& modules, int32_t, int32_t) {
    // A block marked as empty returns before the clear below, so the modules already held stay.
    if (in.Failed() || !LlenHasContent(in))
        return in;
    const uint32_t count = in.U32();
    modules.clear();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        L1ModuleEntry m;
        m.id = in.U32();
        m.name = Str(in);
        m.on = in.U8();
        const uint32_t classes = in.U32();
        for (uint32_t k = 0; k < classes && in.Ok(); ++k) {
            L1TraceClass c;
            c.id = in.U32();
            c.name = Str(in);
            c.on = in.U8();
            // A class cut off here also fails the test after the loop, so the whole module is
            // dropped and no module is kept with part of its classes.
            if (in.Ok())
                m.classes.push_back(std::move(c));
        }
        if (in.Ok())
            modules.push_back(std::move(m));
    }
    return in;
}

void WriteL1ParameterItem(ByteWriter& out, const L1ParameterItem& item) {
    // The tag tells the reader that a default value follows the kind; items without it have no
    // such field.
    out.Bytes(kParamTag, 4);
    Str(out, item.fieldName);
    Str(out, item.paramKey);
    out.U32(item.kind);
    out.U32(item.defaultValue);
    out.U32(static_cast<uint32_t>(item.choices.size()));
    for (const auto& c : item.choices) {
        Str(out, c.name);
        out.U32(c.value);
        out.U32(c.min);
        out.U32(c.max);
    }
}

ByteReader& ReadL1ParameterItem(ByteReader& in, L1ParameterItem& item) {
    if (in.Failed())
        return in;
    // Has to be tested before the first string, since an untagged item begins directly with its
    // field name.
    const bool tagged = TakeTag(in, kParamTag);
    item.fieldName = Str(in);
    item.paramKey = Str(in);
    item.kind = in.U32();
    // Reading a value for an untagged item would swallow the count of its choices, so it gets 0
    // instead.
    item.defaultValue = tagged ? in.U32() : 0;
    const uint32_t count = in.U32();
    item.choices.clear();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        L1ParameterChoice c;
        c.name = Str(in);
        c.value = in.U32();
        c.min = in.U32();
        c.max = in.U32();
        if (in.Ok())
            item.choices.push_back(std::move(c));
    }
    return in;
}

void WriteL1Validations(ByteWriter& out, const std::vector<L1ValidationDef>& defs) {
    // The header is written in every case, but the reader looks for it only when v is above 3, so
    // this output has to be read with v of 4 or more.
    const size_t p = BeginLlen(out);
    out.U32(static_cast<uint32_t>(defs.size()));
    for (const auto& d : defs) {
        Str(out, d.name);
        Str(out, d.text2);
        out.U32(d.messageId);
        Str(out, d.text3);
        out.U32(d.value2);
        out.U32(static_cast<uint32_t>(d.parameters.size()));
        for (const auto& item : d.parameters)
            WriteL1ParameterItem(out, item);
    }
    EndLlen(out, p);
}

ByteReader& ReadL1Validations(ByteReader& in, std::vector<L1ValidationDef>& defs, int32_t v, int32_t) {
    if (in.Failed())
        return in;
    // Up to version 3 the block starts with its count, and the first condition then keeps the
    // header test from running. From version 4 on, an empty block leaves the definitions as they
    // were.
    if (v > 3 && !LlenHasContent(in))
        return in;
    const uint32_t count = in.U32();
    defs.clear();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        L1ValidationDef d;
        d.name = Str(in);
        d.text2 = Str(in);
        d.messageId = in.U32();
        d.text3 = Str(in);
        d.value2 = in.U32();
        const uint32_t params = in.U32();
        for (uint32_t k = 0; k < params && in.Ok(); ++k) {
            L1ParameterItem item;
            // Fills the item in place and may stop half way; the test that follows keeps such an
            // item out of the list.
            ReadL1ParameterItem(in, item);
            if (in.Ok())
                d.parameters.push_back(std::move(item));
        }
        if (in.Ok())
            defs.push_back(std::move(d));
    }
    return in;
}

void WriteBitLayouts(ByteWriter& out, const BitLayoutMap& map) {
    out.U32(static_cast<uint32_t>(map.size()));
    for (const auto& [key, r] : map) {
        Str(out, key);
        out.U32(r.word0);
        out.U32(r.word1);
        out.U16(r.half0);
        out.U8(r.byte0);
        out.U8(r.byte1);
        out.U8(r.byte2);
        Str(out, r.name);
        Str(out, r.text);
        // The rest of the record is nested counts: lists, then fields in a list, then named values
        // in a field. The reader runs the same three loops.
        out.U32(static_cast<uint32_t>(r.fieldLists.size()));
        for (const auto& [listKey, list] : r.fieldLists) {
            out.I32(listKey);
            out.U32(static_cast<uint32_t>(list.fields.size()));
            for (const auto& f : list.fields) {
                out.U8(f.width);
                // The reader skips this byte, yet it must stay in the stream, as the fields behind
                // it are found by their order alone.
                out.U8(f.position);
                Str(out, f.name);
                Str(out, f.text);
                out.U32(static_cast<uint32_t>(f.valueNames.size()));
                for (const auto& [value, name] : f.valueNames) {
                    out.I32(value);
                    Str(out, name);
                }
            }
        }
    }
}

ByteReader& ReadBitLayouts(ByteReader& in, BitLayoutMap& map, int32_t v, int32_t s) {
    if (in.Failed())
        return in;
    // Version 3 with sub-version 0 ends a layout after its text, so this is false for 3 and 0 but
    // true for 3 and 1 and for 4 and 0. A wrong answer would take the next layout's key for a list
    // count, or a list count for a key.
    const bool hasLists = v >= 4 || (v == 3 && s >= 1);
    const uint32_t count = in.U32();
    map.clear();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        std::string key = Str(in);
        BitLayout r;
        r.word0 = in.U32();
        r.word1 = in.U32();
        r.half0 = in.U16();
        r.byte0 = in.U8();
        r.byte1 = in.U8();
        r.byte2 = in.U8();
        r.name = Str(in);
        r.text = Str(in);
        if (hasLists) {
            const uint32_t lists = in.U32();
            for (uint32_t l = 0; l < lists && in.Ok(); ++l) {
                const int32_t listKey = in.I32();
                BitFieldList list;
                const uint32_t fields = in.U32();
                for (uint32_t f = 0; f < fields && in.Ok(); ++f) {
                    BitField field;
                    field.width = in.U8();
                    in.U8(); // the stored position is recomputed
                    field.name = Str(in);
                    field.text = Str(in);
                    const uint32_t pairs = in.U32();
                    for (uint32_t p = 0; p < pairs && in.Ok(); ++p) {
                        const int32_t value = in.I32();
                        std::string name = Str(in);
                        // Pairs are appended in stream order, repeated values included.
                        if (in.Ok())
                            field.valueNames.emplace_back(value, std::move(name));
                    }
                    if (in.Ok())
                        list.Append(std::move(field));
                }
                // The same test at each level passes a failure outwards: a broken name drops its
                // field, then the list, then the whole layout.
                if (in.Ok())
                    r.fieldLists.emplace(listKey, std::move(list));
            }
        }
        if (in.Ok())
            map.emplace(std::move(key), std::move(r));
    }
    return in;
}

// Puts no version in front, so the reading side must know it. The bit layouts with their lists and
// the header of the validations are always written, which calls for v of 4 or more when reading.
void WriteTraceFilterSet(ByteWriter& out, const TraceFilterSet& set) {
    WritePsModules(out, set.psModules);
    WritePsSaps(out, set.psSaps);
    WriteL1Modules(out, set.l1Modules);
    WriteL1Validations(out, set.l1Validations);
    WriteBitLayouts(out, set.bitLayouts);
}

ByteReader& ReadTraceFilterSet(ByteReader& in, TraceFilterSet& set, int32_t v, int32_t s) {
    // The calls need no checks between them: once one part fails, the later readers return at once
    // and their members keep the old content.
    ReadPsModules(in, set.psModules, v, s);
    ReadPsSaps(in, set.psSaps, v, s);
    ReadL1Modules(in, set.l1Modules, v, s);
    ReadL1Validations(in, set.l1Validations, v, s);
    // Versions up to 2 have no bit layouts, and the set then keeps those it had.
    if (v > 2)
        ReadBitLayouts(in, set.bitLayouts, v, s);
    return in;
}

ByteReader& ReadTraceFilterSet(ByteReader& in, TraceFilterSet& set) {
    // Both numbers are asked for anew on each call, so they must already fit the stream when this
    // overload is used.
    return ReadTraceFilterSet(in, set, DatabaseBlockVersion(), DatabaseBlockSubVersion());
}

void WriteFilterSetParts(ByteWriter& out, const TraceFilterSet& set) {
    WritePsModules(out, set.psModules);
    WritePsSaps(out, set.psSaps);
    WriteL1Modules(out, set.l1Modules);
}

ByteReader& ReadFilterSetParts(ByteReader& in, TraceFilterSet& set) {
    // The fixed 5 is above 2, so the extra flag that WritePsModules always writes is read too; the
    // other two readers ignore the version. The set's validations and bit layouts are not touched.
    ReadPsModules(in, set.psModules, 5, 0);
    ReadPsSaps(in, set.psSaps, 5, 0);
    return ReadL1Modules(in, set.l1Modules, 5, 0);
}

// Writes one byte per flag and nothing else: a layer-1 module with two classes takes 3 bytes.
// ReadTraceFilterFlags walks the set in this same order, so adding or removing an entry in between
// shifts the flags behind it.
void WriteTraceFilterFlags(const TraceFilterSet& set, ByteWriter& out) {
    for (const auto& [key, item] : set.psModules) {
        out.U8(item.on);
        out.Bytes(item.classOn.data(), item.classOn.size());
    }
    for (const auto& [key, item] : set.psSaps)
        out.U8(item.flags);
    for (const auto& m : set.l1Modules) {
        out.U8(m.on);
        for (const auto& c : m.classes)
            out.U8(c.on);
    }
}

ByteReader& ReadTraceFilterFlags(TraceFilterSet& set, ByteReader& in) {
    // Each value is taken only when its byte is present.
    auto take = [&in](uint8_t& dst) {
        // A missing byte leaves the flag as it was and marks the reader as failed. A set with 10
        // flags given 7 bytes takes the first 7 and keeps its last 3, so the caller must check the
        // reader to notice a partial change.
        if (in.Remaining() >= 1)
            dst = in.U8();
        else
            in.Fail();
    };
    for (auto& [key, item] : set.psModules) {
        take(item.on);
        // Taken one at a time, so that data ending inside the class flags still sets those that
        // are present.
        for (auto& c : item.classOn)
            take(c);
    }
    for (auto& [key, item] : set.psSaps)
        take(item.flags);
    for (auto& m : set.l1Modules) {
        take(m.on);
        for (auto& c : m.classes)
            take(c.on);
    }
    return in;
}
