/*
 * Turns the bytes of a record into indented text by walking type descriptions. The top-level dumps
 * reset the line budget and the context, then call DumpValue, which picks a handler by the kind of
 * the type; the struct, union, array and pointer handlers call DumpValue again for their parts.
 * DumpStruct publishes its definition and bytes in context_, and there the handlers below it find
 * union selectors and element counts among the sibling fields. Handlers ask TakeLine before
 * writing a line, so one limit ends the whole recursion. For GPD buffers, leaves with two
 * particular names branch into DumpGpdBd, which feeds the parsed descriptors back into DumpValue.
 */
#include "MessageStructureDump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "FieldFormat.h"
#include "FieldReading.h"
#include "GpsReceiver.h"
#include "LumbrixTran.h"
#include "PointedElementName.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TreeCodec.h"
#include "TypedValue.h"
#include "UnionSelection.h"

// Null data or a length of zero or less gives a data length of 0 and no data part. For the name
// "ab" and 3 data bytes the name length is 3 and the request takes 12 + 3 + 3 = 18 bytes, with the
// data at offset 15.
std::vector<uint8_t> BuildCodecVariableRequest(uint32_t header, const std::string& name, const uint8_t* data,
                                               int length) {
    const uint32_t n = data && length > 0 ? static_cast<uint32_t>(length) : 0;
    const uint32_t nameLength = static_cast<uint32_t>(name.size()) + 1;
    std::vector<uint8_t> request(12 + nameLength + n);
    // Writes the low byte first whatever the host's byte order: put(4, 3) stores 03 00 00 00.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            request[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, header);
    put(4, nameLength);
    put(8, n);
    // nameLength counts the terminator, so this copy takes the closing 0 of c_str() along.
    std::memcpy(request.data() + 12, name.c_str(), nameLength);
    if (n)
        std::memcpy(request.data() + 12 + nameLength, data, n);
    return request;
}

// Null without an engine, so callers test the result before a lookup. A selector other than 1
// means the primary database.
const TargetTypeDB* MessageStructureDump::Db() const {
    if (!engine_)
        return nullptr;
    return databaseSelector == 1 ? &engine_->secondaryDb : &engine_->primaryDb;
}

// stopped_ stays set once the limit is reached; without this reset a dump cut short would silence
// the ones after it.
void MessageStructureDump::BeginTopLevel() {
    lines_ = 0;
    stopped_ = false;
    context_ = Context();
}

// Runs after the walk has returned, because DumpArray holds references into dumpList_ while it
// recurses. Clearing the context also drops its pointer to the caller's bytes.
void MessageStructureDump::EndTopLevel() {
    dumpList_.clear();
    context_ = Context();
}

// Asks for one line before it is written. With maxLines at 20000 the 20001st request writes the
// limit note and sets stopped_; later requests fail at the first test, so the note appears once
// per dump.
bool MessageStructureDump::TakeLine(std::string& out, const std::string& indent) {
    if (stopped_)
        return false;
    if (++lines_ > maxLines) {
        stopped_ = true;
        AppendFormat(out, kDumpLimitText, indent.c_str());
        return false;
    }
    return true;
}

// The name is taken by value because an empty one is replaced by the field's own name. Array
// elements and bd entries pass a name of their own, such as "cells[2]".
void MessageStructureDump::DumpValue(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                                     std::string name, const std::string& indent) {
    if (stopped_)
        return;
    if (name.empty())
        name = r.fieldName;
    switch (GetTypeValueKind(&r)) {
    case 13:
        DumpStruct(out, r, data, size, name, indent);
        return;
    case 14:
        DumpUnion(out, r, data, size, name, indent);
        return;
    case 15:
        DumpEnum(out, r, data, size, name, indent);
        return;
    case 16:
        DumpArray(out, r, data, size, name, indent);
        return;
    case 17:
        if (databaseSelector == 1 && codecMemory)
            DumpPointerArray(out, r, data, size, name, indent);
        else
            DumpLeaf(out, r, data, size, name, indent);
        return;
    case 18: {
        const TargetTypeDB* db = Db();
        const FieldFormat* resolved = db ? db->Typedefs().Resolve(r.typeName, true) : nullptr;
        if (!resolved)
            return;
        // The resolved type lends its layout, while the name and offset stay those of the field
        // that uses it: union selectors and "numElements_" counts are looked up by field name.
        // data already points at the field, so the offset is not added again.
        FieldFormat copy = *resolved;
        if (!r.fieldName.empty())
            copy.fieldName = r.fieldName;
        copy.offset = r.offset;
        DumpValue(out, copy, data, size, name, indent);
        return;
    }
    default:
        DumpLeaf(out, r, data, size, name, indent);
        return;
    }
}

bool MessageStructureDump::FormatLeafValue(const FieldFormat& r, const uint8_t* data, int64_t size,
                                           std::string& text) const {
    // The test for size <= 0 matters for a type with byteSize 0, which would pass the first
    // comparison with an empty buffer.
    if (!data || size < r.byteSize || size <= 0)
        return false;
    TypedValue value;
    if (!GetFieldValue(r, data, static_cast<size_t>(size), value))
        return false;
    text.clear();
    if (decimal)
        value.ToDecString(text);
    else
        value.ToHexString(text);
    return true;
}

// A value that can't be read writes no line, but the GPD expansion still runs, since it depends on
// the name alone.
void MessageStructureDump::DumpLeaf(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                                    const std::string& name, const std::string& indent) {
    std::string text;
    if (FormatLeafValue(r, data, size, text) && TakeLine(out, indent))
        AppendFormat(out, "%s%s = %s\n", indent.c_str(), name.c_str(), text.c_str());
    if (dumpBdList)
        DumpGpdBd(out, name, indent + "\t");
}

// The "(struct)" line comes before the lookup, so a structure without a known definition still
// shows up, with no fields below it.
void MessageStructureDump::DumpStruct(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                                      const std::string& name, const std::string& indent) {
    if (!TakeLine(out, indent))
        return;
    AppendFormat(out, "%s%s = (struct)\n", indent.c_str(), name.c_str());
    const TargetTypeDB* db = Db();
    const DataFormat* def = db ? db->FindStruct(r.typeName, true) : nullptr;
    if (!def)
        return;
    // A nested structure replaces the context. It is put back at the end so that later siblings in
    // the outer structure find their own selector and count fields.
    const Context saved = context_;
    context_ = {def, data, size};
    const std::string inner = indent + "\t";
    for (const FieldFormat& field : def->fields) {
        // A field that starts past the bytes ends the walk of this structure, not just that field.
        // With size 8, a field at offset 8 is still visited with 0 bytes left, which a leaf
        // rejects; one at offset 12 stops the loop.
        if (field.offset > size || field.offset < 0 || stopped_)
            break;
        DumpValue(out, field, data ? data + field.offset : nullptr, size - field.offset, {}, inner);
    }
    context_ = saved;
}

// Writes one member of the union. The first member is the default and stays when there is no
// selector or its value names no known member. A selector that exists but can't be read from the
// context drops the union without a line.
void MessageStructureDump::DumpUnion(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                                     const std::string& name, const std::string& indent) {
    const TargetTypeDB* db = Db();
    const DataFormat* def = db ? db->FindUnion(r.typeName) : nullptr;
    if (!def || def->fields.empty())
        return;
    const FieldFormat* member = &def->fields.front();
    if (context_.def && engine_) {
        const std::string& structName = context_.def->name;
        if (const std::string* selector =
                FindUnionSelector(engine_->unionSelectorTable, structName, r.fieldName)) {
            if (const FieldFormat* field = context_.def->FindField(*selector)) {
                TypedValue v;
                // The selector has to lie wholly inside the enclosing structure's bytes: at offset
                // 4 with 4 bytes it needs a context size of at least 8.
                if (!context_.data || field->offset < 0 || field->offset + field->byteSize > context_.size ||
                    !GetFieldValue(*field, context_.data + field->offset,
                                   static_cast<size_t>(context_.size - field->offset), v))
                    return;
                if (const std::string* chosen =
                        FindUnionMember(engine_->unionMemberTable, structName, *selector, v.ToInt32()))
                    if (const FieldFormat* m = def->FindField(*chosen))
                        member = m;
            }
        }
    }
    if (!TakeLine(out, indent))
        return;
    AppendFormat(out, "%s%s = %s (union)\n", indent.c_str(), name.c_str(), member->fieldName.c_str());
    // Members overlay each other, so the chosen one gets the union's own data and size with no
    // offset added.
    DumpValue(out, *member, data, size, member->fieldName, indent + "\t");
}

// A value without an enumerator keeps its number, as in "state = Invalid Enum (enum 7)". An
// enumeration type missing from the database writes nothing.
void MessageStructureDump::DumpEnum(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                                    const std::string& name, const std::string& indent) {
    const TargetTypeDB* db = Db();
    const EnumContent* e = db ? db->FindEnum(r.typeName) : nullptr;
    TypedValue v;
    if (!e || !data || size < r.byteSize || size <= 0 || !GetFieldValue(r, data, static_cast<size_t>(size), v))
        return;
    const int32_t value = v.ToInt32();
    std::string enumerator;
    if (!e->GetName(value, enumerator))
        enumerator = "Invalid Enum";
    if (TakeLine(out, indent))
        AppendFormat(out, "%s%s = %s (enum %d)\n", indent.c_str(), name.c_str(), enumerator.c_str(), value);
}

// A count named after the field wins over the shared one: for "cell" it tries "numElements_cell",
// then "numElements". count is written only when the result is 1, so callers preset it with their
// default.
int MessageStructureDump::ContextCount(const std::string& fieldName, int64_t& count) const {
    if (!context_.def)
        return 0;
    const FieldFormat* field = context_.def->FindField("numElements_" + fieldName);
    if (!field)
        field = context_.def->FindField("numElements");
    if (!field)
        return 0;
    TypedValue v;
    if (!context_.data || field->offset < 0 || field->offset + field->byteSize > context_.size ||
        !GetFieldValue(*field, context_.data + field->offset, static_cast<size_t>(context_.size - field->offset), v))
        return -1;
    count = v.ToInt64();
    return 1;
}

// The first dimension is the default count and a count field in the context replaces it. An
// unreadable count, or one of zero or less, leaves out the array together with its heading.
void MessageStructureDump::DumpArray(std::string& out, const FieldFormat& r, const uint8_t* data, int64_t size,
                                     const std::string& name, const std::string& indent) {
    const int32_t first = r.GetDimension(0);
    int64_t count = first;
    if (ContextCount(r.fieldName, count) < 0 || count <= 0 || first <= 0)
        return;
    if (!TakeLine(out, indent))
        return;
    std::string declarator;
    r.GetDeclaratorSuffix(declarator);
    AppendFormat(out, "%s%s = Array %s\n", indent.c_str(), name.c_str(), declarator.c_str());
    // Peels off one dimension, and DumpValue handles what is left. A [2][3] array of 24 bytes
    // gives elements of 24 / 2 = 12 bytes, and those in turn give 12 / 3 = 4. The check on first
    // above keeps the division from hitting zero.
    FieldFormat element = r;
    element.DropFirstDimension();
    element.byteSize = r.byteSize / first;
    element.offset = 0;
    // The reference must survive nested arrays that append their own copies during the loop.
    // Appending to a deque leaves references to its elements valid; a vector could move them.
    const FieldFormat& owned = dumpList_.emplace_back(std::move(element));
    const int64_t step = owned.byteSize;
    int64_t remaining = size;
    const std::string inner = indent + "\t";
    // The loop ends at the count or when the bytes run out. With size 10 and step 4 the elements
    // see 10, 6 and 2 bytes; the third is visited, but a 4-byte leaf rejects it.
    for (int64_t i = 0; i < count && remaining > 0 && !stopped_; ++i) {
        DumpValue(out, owned, data ? data + i * step : nullptr, remaining, name + "[" + std::to_string(i) + "]",
                  inner);
        if (step <= 0)
            break; // elements without bytes: one is enough
        remaining -= step;
    }
}

// Writes the pointer's value first, then what it points to. n starts at 0, so without a count
// field the pointer is not followed.
void MessageStructureDump::DumpPointerArray(std::string& out, const FieldFormat& r, const uint8_t* data,
                                            int64_t size, const std::string& name, const std::string& indent) {
    TypedValue v;
    if (!data || size < r.byteSize || size <= 0 || !GetFieldValue(r, data, static_cast<size_t>(size), v))
        return;
    if (!TakeLine(out, indent))
        return;
    std::string hex;
    v.ToHexString(hex);
    AppendFormat(out, "%s%s = %s\n", indent.c_str(), name.c_str(), hex.c_str());
    int64_t n = 0;
    if (ContextCount(r.fieldName, n) < 0)
        return;
    // When the enclosing structure has an array field called "element", the count is not applied
    // to this pointer and its value is all that is written.
    if (n != 0 && context_.def) {
        const FieldFormat* element = context_.def->FindField("element");
        if (element && element->GetDimensionCount() > 0)
            n = 0;
    }
    if (n <= 0 || !engine_)
        return;
    const auto* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v.ToInt64()));
    if (!p)
        return;
    // Without a structure of that name the count is used as a number of bytes for a hex dump.
    const DataFormat* def = engine_->secondaryDb.FindStruct(r.typeName, true);
    if (!def) {
        WriteHexDump(out, p, n);
        return;
    }
    // Elements of codec memory: n structures of the codec's own layout.
    const Context saved = context_;
    if (r.GetPointerLevel() > 1)
        context_.def = def;
    // One pointer level means structures lying back to back; more levels mean a row of pointers,
    // stepped by pointer size. Three structures of 12 bytes start with a budget of 36, which falls
    // to 24, 12 and 0.
    const int64_t step = r.GetPointerLevel() == 1 ? def->byteSize : static_cast<int64_t>(sizeof(void*));
    int64_t budget = step * n;
    for (int64_t k = 0; k < n && budget >= 1 && !stopped_; ++k) {
        FieldFormat f;
        f.typeName = def->name;
        f.fieldName = PointedElementName(k, def->name);
        if (r.GetPointerLevel() == 1) {
            f.flags = FieldFormat::kStruct;
            f.byteSize = def->byteSize;
        } else {
            f.flags = r.flags - 1;
            f.byteSize = static_cast<int32_t>(sizeof(void*));
        }
        DumpValue(out, f, p, budget, {}, indent + "\t");
        if (step <= 0)
            break;
        p += step;
        budget -= step;
    }
    context_ = saved;
}

namespace {

void HexLines(const uint8_t* bytes, int64_t length, const std::function<void(const char*)>& line) {
    static const char kDigits[] = "0123456789abcdef";
    // Exactly one full line: 16 * 3 = 48 characters for the bytes, 2 for the "- " separator and 1
    // for the terminator.
    char text[16 * 3 + 3];
    for (int64_t at = 0; at < length; at += 16) {
        size_t n = 0;
        for (int64_t i = 0; i < 16 && at + i < length; ++i) {
            // The separator comes with the ninth byte, so a last line of 8 bytes or fewer has
            // none.
            if (i == 8) {
                text[n++] = '-';
                text[n++] = ' ';
            }
            const uint8_t b = bytes[at + i];
            text[n++] = kDigits[b >> 4];
            text[n++] = kDigits[b & 15];
            text[n++] = ' ';
        }
        text[n] = 0;
        line(text);
    }
}

} // namespace

// These lines don't pass through TakeLine and so don't count towards maxLines.
void MessageStructureDump::WriteHexDump(std::string& out, const uint8_t* bytes, int64_t length) {
    if (!bytes)
        return;
    HexLines(bytes, length, [&](const char* line) { AppendFormat(out, "\t\t%s\n", line); });
}

void MessageStructureDump::AppendHexDump(const uint8_t* bytes, int64_t length, std::string& text) {
    if (!bytes)
        return;
    HexLines(bytes, length, [&](const char* line) { AppendFormat(text, "%s\r\n", line); });
}

void MessageStructureDump::WriteAsciiDump(std::string& out, const uint8_t* bytes, int64_t length,
                                          bool clipboardLines) {
    if (!bytes)
        return;
    std::string line;
    for (int64_t i = 8; i < length; ++i) {
        const uint8_t b = bytes[i];
        // A CR or LF outside such a pair falls through to the last branch and becomes a space.
        if (b == 13 && i + 1 < length && bytes[i + 1] == 10) {
            line += "\\r\\n";
            if (clipboardLines)
                AppendFormat(out, "%s\r\n", line.c_str());
            else
                AppendFormat(out, "\t\t%s\n", line.c_str());
            line.clear();
            // Steps over the LF already written as part of the pair; otherwise the next line would
            // begin with a space.
            ++i;
        } else if (b >= 32 && b <= 126) {
            line += static_cast<char>(b);
        } else {
            line += ' ';
        }
    }
}

// The order of the checks matters: the container branch is reached only with a known type and
// enough bytes for it. A negative length with non-null data and a known type ends in the "too
// small" branch.
void MessageStructureDump::DumpLocalParameter(std::string& out, const FieldFormat* r, const uint8_t* data,
                                              int64_t length, int32_t messageId) {
    int32_t containerId = -1;
    if (engine_)
        engine_->primaryDb.Enums().FindValue("MSG_ID_CPHY_MSG_CONTAINER_REQ", containerId);
    const std::string indent = "\t\t";
    BeginTopLevel();
    if (length == 0 || !data) {
        AppendFormat(out, "%sNULL\n", indent.c_str());
    } else if (!r || r->byteSize <= 0) {
        AppendFormat(out, kDumpTypeMissingText, indent.c_str());
    } else if (length < r->byteSize) {
        // The indent is added apart because this format text takes just the two sizes.
        out += indent;
        AppendFormat(out, kDumpTooShortText, static_cast<int>(length), r->byteSize);
    } else if (containerId >= 0 && messageId == containerId) {
        UnpackCphyContainer(out, data, length);
    } else {
        DumpValue(out, *r, data, length, {}, indent);
    }
    EndTopLevel();
}

void MessageStructureDump::DumpDecodedMessage(std::string& out, const FieldFormat* r, const uint8_t* data,
                                              int64_t size) {
    if (!data) {
        AppendFormat(out, "%sNULL\n", "\t\t");
        return;
    }
    // The note doesn't end the dump: a record whose byteSize is below 1 is still walked, while a
    // null one leaves the note alone.
    if (!r || r->byteSize < 1)
        AppendFormat(out, kDumpTypeMissingText, "\t\t");
    BeginTopLevel();
    if (r)
        DumpValue(out, *r, data, size, {}, "\t\t");
    EndTopLevel();
}

void MessageStructureDump::DumpCodecVariable(std::string& out, uint32_t sourceId, const std::string& text,
                                             const uint8_t* data, int64_t length) {
    // The clamp keeps the length within an int and within the request's 32-bit length word; a
    // negative length becomes 0.
    const std::vector<uint8_t> request =
        BuildCodecVariableRequest(sourceId, text, data, static_cast<int>(std::clamp<int64_t>(length, 0, 1 << 30)));
    CodecListResult result =
        CodecUnpackForList(false, engine_ ? &engine_->primaryDb : nullptr, static_cast<int32_t>(kCodecVariableMessageId),
                           nullptr, 0, request.data(), static_cast<int64_t>(request.size()), false);
    if (!result) {
        WriteHexDump(out, data, length);
        return;
    }
    // A result that points back at the request holds nothing newly decoded. The dump then shows
    // the caller's data, without the header and name put in front of it.
    if (result.Data() == request.data()) {
        WriteHexDump(out, data, length);
        return;
    }
    // Both settings are members that later dumps read too, so they are switched for this walk and
    // then restored. result stays alive until the walk is over, since the walk reads its memory.
    const int saved = databaseSelector;
    const bool savedMemory = codecMemory;
    databaseSelector = result.CodecLayout() ? 1 : 0;
    codecMemory = true;
    BeginTopLevel();
    DumpValue(out, result.Descriptor(), result.Data(), kDumpWholeBuffer, {}, "\t\t");
    EndTopLevel();
    databaseSelector = saved;
    codecMemory = savedMemory;
}

// Starts no line budget of its own: called from DumpLocalParameter, it shares the one begun there.
// Both container structures must be in the primary database, otherwise the note is all that is
// written.
void MessageStructureDump::UnpackCphyContainer(std::string& out, const uint8_t* data, int64_t length) {
    if (!engine_ || !engine_->primaryDb.FindStruct(kContainerPacked, true) ||
        !engine_->primaryDb.FindStruct(kContainerUnpacked, true)) {
        out += kDumpNoContainerText;
        return;
    }
    // Owns the bytes that DumpValue reads below, so it has to outlive that call.
    const std::vector<uint8_t> unpacked = RepackContainerRequest(engine_->primaryDb, data, length);
    if (unpacked.empty()) {
        out += kDumpNoContainerText;
        return;
    }
    FieldFormat record;
    record.flags = FieldFormat::kStruct;
    record.typeName = record.fieldName = kContainerUnpacked;
    record.byteSize = static_cast<int32_t>(unpacked.size());
    DumpValue(out, record, unpacked.data(), static_cast<int64_t>(unpacked.size()), {}, "\t\t");
}

// The output unfolds through the leaves: dumping the header reaches "first_bd_addr", DumpGpdBd
// then dumps the descriptors, and "data_buffer_ptr" inside a descriptor adds its data as hex.
bool MessageStructureDump::ParseGpdBuffers(std::string* out, const uint8_t* bytes, int64_t length) {
    dumpBdList = true;
    // At -1 no data buffer is chosen, so a "data_buffer_ptr" met before the first descriptor
    // expands to nothing.
    nextData_ = -1;
    if (!bytes || length < 8 || !ParsePsGpdBuffers(bytes, static_cast<size_t>(length), gpd_))
        return false;
    if (out) {
        FieldFormat record;
        record.flags = FieldFormat::kStruct;
        record.typeName = record.fieldName = "umts_dl_gpd";
        BeginTopLevel();
        DumpValue(*out, record, gpd_.header.bytes, static_cast<int64_t>(gpd_.header.length), {}, "\t\t");
        EndTopLevel();
    }
    return true;
}

// Called for each leaf while dumpBdList is set; names other than the two tested here do nothing.
void MessageStructureDump::DumpGpdBd(std::string& out, const std::string& name, const std::string& indent) {
    if (name == "first_bd_addr") {
        if (inBd_)
            return; // a bd entry never lists the bd entries again
        inBd_ = true;
        for (size_t i = 0; i < gpd_.descriptors.size() && !stopped_; ++i) {
            // Pairs descriptor i with data buffer i. The index moves on after each buffer written,
            // and this assignment lines it up again for the next descriptor.
            nextData_ = static_cast<int>(i);
            FieldFormat record;
            record.flags = FieldFormat::kStruct;
            record.typeName = record.fieldName = "umts_dl_bd";
            DumpValue(out, record, gpd_.descriptors[i].bytes, static_cast<int64_t>(gpd_.descriptors[i].length),
                      "umts_dl_bd[" + std::to_string(i) + "]", indent);
        }
        inBd_ = false;
    } else if (name == "data_buffer_ptr") {
        // There can be fewer data buffers than descriptors; an index past the end writes nothing.
        if (nextData_ != -1 && nextData_ >= 0 && static_cast<size_t>(nextData_) < gpd_.data.size()) {
            const PsGpdSpan& span = gpd_.data[static_cast<size_t>(nextData_)];
            WriteHexDump(out, span.bytes, static_cast<int64_t>(span.length));
            ++nextData_;
        }
    }
}

void MessageStructureDump::WriteGpsText(std::string& out, const std::string& text, const uint8_t* sentence,
                                        int64_t length) {
    const auto* chars = reinterpret_cast<const char*>(sentence);
    // The sentence ends at its first 0 byte or at length, whichever comes first, so the buffer
    // needs no terminator. A null sentence or a length of zero or less gives an empty line.
    const size_t end =
        sentence && length > 0 ? static_cast<size_t>(std::find(chars, chars + length, '\0') - chars) : 0;
    const std::string line(chars ? chars : "", end);
    AppendFormat(out, "\t%s\n", ("GPS: " + text).c_str());
    std::vector<std::string> lines;
    FormatNmeaSentence(line, lines);
    for (const std::string& l : lines)
        AppendFormat(out, "\t\t%s\n", l.c_str());
    AppendFormat(out, "\t%s\n", "Message");
    AppendFormat(out, "\t\t%s\n", line.c_str());
}
