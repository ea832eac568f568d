// The value writers: every value the parser recognises is written into the
// instance being built, target side first, then PC side. Scalars,
// characters, strings and enumerators go into the images; pointer fields
// get PointerBuffer entries (another instance, inline bytes or null) and
// their length fields. The PC image also receives the host address of
// what a pointer points to, for the codec library; a PC pointer field
// narrower than a host address receives nothing and marks the instance as
// not packable.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "InstanceValueParser.h"
#include "MsgInstanceList.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

// Writes parsed values into the byte images of the context's instance, one Side at a time; a Side
// bundles the database, structure, image and pointer list of one layout. Field writers get offset
// and format from FindSideField, then put scalars and strings into the image and pointers into the
// instance's list as PointerBuffer entries. BuildPointerEntry switches on the parser's Kind, so
// callers must keep it in step with the value. The two array writers share PointerNameList, which
// the PC one empties, so it has to run second. Field and pointer writes are skipped while an
// inline block is captured.
std::string InstanceValueParser::Side::StructName() const {
    return format ? format->name : std::string();
}

namespace {
// The value travels as its 32 bits with the signed type tag, so -1 is handed on as 0xFFFFFFFF
// marked kInt32. The 64-bit offset leaves room for the index products of WriteValueList.
void PutValue(std::vector<uint8_t>& image, const FieldFormat& field, int64_t offset, int32_t value) {
    SetFieldValueAt(field, image.data(), image.size(), offset, TypedValue(TypedValue::kInt32, static_cast<uint32_t>(value)));
}

std::string InvalidPointerText(const std::string& path, const std::string& structName) {
    return "Invalid pointer for Field_Name '" + path + "' in the structure '" + structName + "'";
}
} // namespace

// Without an instance the image and the pointer list are null, so the writers test
// context.instance before they use them. The pointers are borrowed from the context, and a Side is
// therefore made anew for a write and not kept.
InstanceValueParser::Side InstanceValueParser::MakeSide(bool target) {
    MsgInstance* inst = context.instance;
    Side s;
    s.target = target;
    s.db = target ? targetDb_ : pcDb_;
    s.format = target ? context.targetStruct : context.pcStruct;
    s.image = inst ? (target ? &inst->data : &inst->pc_data) : nullptr;
    s.ptrs = inst ? (target ? &inst->target_ptrs : &inst->pc_ptrs) : nullptr;
    s.valueOnly = target ? context.targetValueOnly : context.pcValueOnly;
    return s;
}

bool InstanceValueParser::FindSideField(const Side& side, const std::string& path, int32_t& offset,
                                        FieldFormat& field) {
    const std::string structName = side.StructName();
    if (side.db && side.format) {
        offset = side.db->GetFieldOffset(path, structName, 0);
        if (offset != -1 && side.db->FindFieldByPath(path, structName, field, 0))
            return true;
    }
    ReportValueError("Field_Name '" + path + "' is invalid in the structure '" + structName + "'");
    return false;
}

// A field that is no typedef is returned itself, so the result lives no longer than the argument.
// Null comes back without a database, and callers also allow for a name that does not resolve.
const FieldFormat* InstanceValueParser::ResolveTargetTypedef(const FieldFormat& field) const {
    if (!field.IsTypedef())
        return &field;
    return targetDb_ ? targetDb_->Typedefs().Resolve(field.typeName, false) : nullptr;
}

const FieldFormat* InstanceValueParser::ResolvePcTypedef(const FieldFormat& field) const {
    if (!field.IsTypedef())
        return &field;
    return pcDb_ ? pcDb_->Typedefs().Resolve(field.typeName, false) : nullptr;
}

// The byte list of a pointer is gathered once for both images, so the name is looked up in the
// target database alone. The value is cut to its low byte: 258 gives 2. An unknown name fails the
// parse but still yields 0xFF, which enters the list.
uint8_t InstanceValueParser::EnumByteValue(const std::string& name) {
    int32_t value = 0;
    if (targetDb_ && targetDb_->Enums().FindValue(name, value))
        return static_cast<uint8_t>(value);
    ReportValueError(name + ": enum is invalid");
    return 0xFF;
}

namespace {
// A string value's characters (between its quotes) into a field, one char
// element each, at most the field's byte size of them.
void PutString(const TargetTypeDB* db, std::vector<uint8_t>& image, const FieldFormat& field, int32_t offset,
               const std::string& literal, const std::string& label, std::string& messages) {
    // Drops the first and last characters, the quotes: "abc" is 5 characters long as written and
    // gives 3. Escape sequences are not decoded here.
    const std::string chars = literal.size() >= 2 ? literal.substr(1, literal.size() - 2) : std::string();
    int64_t n = static_cast<int64_t>(chars.size());
    // With a field of 4 bytes, "hello" is cut to hell. The warning goes straight into the messages
    // and not through ReportValueError, so trimming does not fail the parse. No terminating zero
    // is written.
    if (n > field.byteSize) {
        messages += "Warning: " + label + " is too long and is trimmed.\r\n";
        n = field.byteSize;
    }
    FieldFormat element;
    // The distance between characters is the database's I_DataSize[0], or 1 when there is no
    // database or no positive size.
    element.byteSize = db && db->BasicTypes().I_DataSize[0] > 0 ? db->BasicTypes().I_DataSize[0] : 1;
    for (int64_t i = 0; i < n; ++i)
        SetFieldValueAt(element, image.data(), image.size(), offset + i * element.byteSize,
                        TypedValue(TypedValue::kInt8, static_cast<uint8_t>(chars[static_cast<size_t>(i)])));
}
} // namespace

void InstanceValueParser::WriteTargetField(const std::string& path, const ParsedValue& value) {
    WriteField(TargetSide(), path, value);
}

void InstanceValueParser::WritePcField(const std::string& path, const ParsedValue& value) {
    WriteField(PcSide(), path, value);
}

void InstanceValueParser::WriteField(const Side& side, const std::string& path, const ParsedValue& value) {
    MsgInstance* inst = context.instance;
    // Fields met during a capture belong to the sub-instance that the queued cinst will build, not
    // to this one. For a variable, a side whose type was not given is left untouched.
    if (lexer.CaptureActive || !inst || (inst->is_variable && !side.valueOnly))
        return;
    int32_t o = 0;
    FieldFormat f;
    if (!FindSideField(side, path, o, f))
        return;
    switch (value.kind) {
    case ValueKind::Char:
    case ValueKind::Number:
    case ValueKind::Null:
        // One path serves the three kinds because value.number already holds the character's code,
        // the number, or 0 for null.
        PutValue(*side.image, f, o, value.number);
        return;
    case ValueKind::String:
        PutString(side.db, *side.image, f, o, value.text, path, messages_);
        return;
    case ValueKind::Identifier:
        break;
    }
    // What an identifier means depends on the field: for a structure it names an instance to
    // embed, otherwise an enumerator. The default_ instances chosen in OnFieldPath arrive here
    // too.
    const FieldFormat* r = side.target ? ResolveTargetTypedef(f) : ResolvePcTypedef(f);
    if (r && r->IsStruct()) {
        const bool embedded = side.target ? store_.EmbedTarget(*inst, o, value.text, r->typeName)
                                          : store_.EmbedPc(*inst, o, value.text, r->typeName, messages_);
        if (!embedded)
            ReportValueError("Error, " + path + " = " + value.text + ", structure type is invalid");
        return;
    }
    int32_t enumValue = 0;
    // The name is looked up in this side's own database, so the target and PC images may receive
    // different numbers for the same enumerator.
    if (side.db->Enums().FindValue(value.text, enumValue))
        PutValue(*side.image, f, o, enumValue);
    else
        ReportValueError("Error, " + path + " = " + value.text + ", enum is invalid");
}

void InstanceValueParser::WriteValueOnly(const Side& side, const ParsedValue& value) {
    MsgInstance* inst = context.instance;
    if (!inst || !inst->is_variable) {
        ReportValueError("Error when parsing a value-only instance.");
        return;
    }
    // The side without a variable type is passed over without an error.
    if (!side.valueOnly || !side.db)
        return;
    const FieldFormat& f = *side.valueOnly;
    switch (value.kind) {
    case ValueKind::Char:
    case ValueKind::Number:
    case ValueKind::Null:
        // The variable starts at the beginning of its image, hence offset 0 here and in the cases
        // below.
        PutValue(*side.image, f, 0, value.number);
        return;
    case ValueKind::String:
        PutString(side.db, *side.image, f, 0, value.text, f.fieldName, messages_);
        return;
    case ValueKind::Identifier: {
        int32_t enumValue = 0;
        if (side.db->Enums().FindValue(value.text, enumValue))
            PutValue(*side.image, f, 0, enumValue);
        else
            ReportValueError("Error, " + value.text + ": enum is invalid");
        return;
    }
    }
}

// Spreads the gathered list over the first dimension of the variable's array. Each way out empties
// ValueOnlyList, so no value is carried into another write.
void InstanceValueParser::WriteValueList(const Side& side) {
    MsgInstance* inst = context.instance;
    if (!inst || !inst->is_variable) {
        ReportValueError("Error when parsing a value-only instance.");
        ValueOnlyList.clear();
        return;
    }
    if (!side.valueOnly) {
        ValueOnlyList.clear();
        return;
    }
    const FieldFormat& f = *side.valueOnly;
    const int32_t d = f.GetDimension(0);
    // The cast turns a negative dimension into a huge number that passes this test and is caught
    // by the next one. With a dimension of 3, a list of 4 is refused as a whole.
    if (static_cast<uint32_t>(d) < ValueOnlyList.size()) {
        ReportValueError("Error! The input size is larger then array size");
        ValueOnlyList.clear();
        return;
    }
    if (d <= 0) {
        ReportValueError("Error! The dimension size is not greater than 0!");
        ValueOnlyList.clear();
        return;
    }
    FieldFormat element = f;
    element.DropFirstDimension();
    // A field of 12 bytes with first dimension 3 has elements of 4 bytes, so the values go to
    // offsets 0, 4 and 8. Elements beyond the end of a shorter list keep what the image held.
    element.byteSize = f.byteSize / d;
    for (size_t i = 0; i < ValueOnlyList.size(); ++i)
        PutValue(*side.image, element, static_cast<int64_t>(i) * element.byteSize, ValueOnlyList[i]);
    ValueOnlyList.clear();
}

void InstanceValueParser::WriteLengthField(const Side& side, const std::string& path, int32_t length,
                                           PointerBuffer* entry) {
    const size_t dot = path.rfind('.');
    const std::string prefix = dot == std::string::npos ? std::string() : path.substr(0, dot + 1);
    const std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
    const std::string structName = side.StructName();
    FieldFormat e;
    // Besides the offset, a hit fills e, which is used for the write and stored in the entry. The
    // database is used without a test because the callers have located the pointer field through
    // it.
    auto lengthField = [&](const std::string& candidate, int32_t& offset) {
        offset = side.db->GetFieldOffset(candidate, structName, 0);
        return offset != -1 && side.db->FindFieldByPath(candidate, structName, e, 0);
    };
    int32_t v = -1;
    if (!lengthField(prefix + "no_" + name, v) &&
        !lengthField(prefix + (name == "octs" ? std::string("octetLen") : name + "Len"), v))
        return;
    PutValue(*side.image, e, v, length);
    // The entry keeps the place and format of the length field, so the length can be found again
    // from the entry without another search by name.
    entry->len_offset = v;
    entry->len_field = e;
}

// Stores a host address in the PC image. The field must be exactly as wide as a host pointer and
// lie wholly inside the image; with 8-byte host addresses a 4-byte field gets nothing and the
// instance is marked instead.
void InstanceValueParser::WritePcAddress(const FieldFormat& field, int32_t offset, const void* address) {
    MsgInstance* inst = context.instance;
    std::vector<uint8_t>& image = inst->pc_data;
    // The negative offset is ruled out before the cast to size_t, which would turn it into a very
    // large number.
    if (field.byteSize != static_cast<int32_t>(sizeof address) || offset < 0 ||
        static_cast<size_t>(offset) + sizeof address > image.size()) {
        inst->pc_address_missing = true;
        return;
    }
    // Copies the pointer's own bytes, not what it points to; memcpy also works where the offset is
    // not aligned for a pointer.
    std::memcpy(image.data() + offset, &address, sizeof address);
}

bool InstanceValueParser::BuildPointerEntry(const Side& side, const std::string& path, const ParsedValue& value,
                                            const std::vector<uint8_t>& bytes, int32_t offset,
                                            const FieldFormat& field, PointerBuffer& entry, int32_t& length) {
    entry.offset = offset;
    entry.ptr_field = field;
    length = 0;
    // The choice is made by the member Kind, not by value.kind. OnAssignArray passes values it
    // made up itself and therefore sets Kind first.
    switch (Kind) {
    case ValueKind::Null:
        // A null entry carries just its place and field; with length 0 the length field is written
        // as zero.
        return true;
    case ValueKind::Identifier:
        length = store_.GetDataLen(value.text);
        // A data length of 0 is taken as an invalid name, so a pointer cannot be set to an
        // instance without data.
        if (length == 0) {
            ReportValueError("Invalid pointer Name " + value.text + " for Field_Name '" + path +
                             "' in the structure '" + side.StructName() + "'");
            return false;
        }
        entry.ref_name = value.text;
        // A length of -1 marks a reference by name, as opposed to bytes held in the entry; both
        // pointer writers test for it.
        entry.len = -1;
        return true;
    case ValueKind::Number:
        // The bytes are copied, so each side owns its own. A list {1,2,3} gives an entry length of
        // 3 and the same number for the length field.
        entry.data = bytes;
        entry.len = static_cast<int32_t>(bytes.size());
        length = entry.len;
        return true;
    default:
        ReportValueError(InvalidPointerText(path, side.StructName()));
        return false;
    }
}

void InstanceValueParser::WriteTargetPointer(const std::string& path, const ParsedValue& value,
                                             const std::vector<uint8_t>& bytes) {
    MsgInstance* inst = context.instance;
    if (lexer.CaptureActive || !inst)
        return;
    if (inst->is_variable) {
        ReportValueError(
            "Error! Got a pointer in a Variable Instance, please adjust your global variable definition!");
        return;
    }
    const Side side = TargetSide();
    int32_t o = 0;
    FieldFormat f;
    if (!FindSideField(side, path, o, f))
        return;
    // Called before the new entry is built, so that a field assigned twice does not end up with
    // two entries. If the value is then refused, no new entry takes the old one's place.
    inst->RemoveTargetPointer(o);
    if (f.IsUnion()) {
        ReportValueError("Please enter the exact field of the union type. ex: a.b =1;");
        return;
    }
    PointerBuffer entry;
    int32_t length = 0;
    if (!BuildPointerEntry(side, path, value, bytes, o, f, entry, length))
        return;
    // For a pointer to a structure the length field counts structures, so one named instance gives
    // 1. For other types it keeps the instance's data length, such as 20 for 20 bytes.
    if (entry.len == -1 && targetDb_->FindStruct(f.typeName, false))
        length = 1; // one structure
    inst->target_ptrs.push_back(std::move(entry));
    // The address of the last entry is good until the list grows again, so WriteLengthField must
    // not add entries.
    WriteLengthField(side, path, length, &inst->target_ptrs.back());
}

// Works like the target writer but must also find a host address for what the field points to: a
// referenced instance's image or packed bytes, or the bytes the entry holds. Without an address
// the entry is still added and the image's pointer field is left as it is.
void InstanceValueParser::WritePcPointer(const std::string& path, const ParsedValue& value,
                                         const std::vector<uint8_t>& bytes) {
    MsgInstance* inst = context.instance;
    if (lexer.CaptureActive || !inst)
        return;
    const Side side = PcSide();
    int32_t o = 0;
    FieldFormat f;
    if (!FindSideField(side, path, o, f))
        return;
    inst->RemovePcPointer(o);
    PointerBuffer entry;
    int32_t length = 0;
    const void* address = nullptr;
    if (!BuildPointerEntry(side, path, value, bytes, o, f, entry, length))
        return;
    if (entry.len == -1) {
        // The packed form belongs to the store: another thread may delete its
        // instance once the lock is free, so it is read with the lock held.
        std::lock_guard storeLock(store_.Mutex());
        // A null result leaves the address null and the length at the data length found by
        // BuildPointerEntry.
        if (const std::vector<uint8_t>* packed = store_.GetPackedBuffer(value.text)) {
            // A structure pointer gets the address of the other instance's PC image and counts one
            // structure. Another pointer gets the packed bytes, with their number as the length.
            if (pcDb_->FindStruct(f.typeName, false)) {
                address = store_.GetPcImageAddress(value.text);
                length = 1;
            } else {
                address = packed->data();
                length = static_cast<int32_t>(packed->size());
            }
        }
    }
    inst->pc_ptrs.push_back(std::move(entry));
    // Taken after the push because the local entry has been moved from; the address of the bytes
    // has to come from the entry in the list.
    PointerBuffer& added = inst->pc_ptrs.back();
    if (Kind == ValueKind::Number)
        address = added.data.data(); // the entry's own copy: it stays where it is while the entry lives
    if (address)
        WritePcAddress(f, o, address);
    WriteLengthField(side, path, length, &added);
}

// Joins several named instances into one new instance laid out as an array and points the field at
// it. PointerNameList is left filled, since the PC writer reads it afterwards.
void InstanceValueParser::WriteTargetPointerArray(const std::string& path) {
    MsgInstance* inst = context.instance;
    if (lexer.CaptureActive || !inst || PointerNameList.empty())
        return;
    if (inst->is_variable) {
        ReportValueError(
            "Error! Got a pointer in a Variable Instance, please adjust your global variable definition!");
        return;
    }
    // A single name needs no joined copy, so the pointer refers to that instance directly.
    if (PointerNameList.size() == 1) {
        WriteTargetPointer(path, {ValueKind::Identifier, 0, PointerNameList.front()}, {});
        return;
    }
    const Side side = TargetSide();
    int32_t o = 0;
    FieldFormat f;
    if (!FindSideField(side, path, o, f))
        return;
    inst->RemoveTargetPointer(o);
    if (f.IsUnion())
        ReportValueError("Please enter the exact field of the union type. ex: a.b =1;");
    // The first instance sets the element size for the whole array. With 3 names and a size of 8
    // the joined image has 24 bytes, and the elements start at 0, 8 and 16.
    const int32_t size = store_.GetDataLen(PointerNameList.front());
    const int32_t count = static_cast<int32_t>(PointerNameList.size());
    const std::string name = NextSpecialInstanceName();
    auto special = std::make_unique<MsgInstance>(name, std::vector<uint8_t>(static_cast<size_t>(count) * size, 0),
                                                 kSpecialInstanceValueText, f.typeName, std::string(),
                                                 std::vector<uint8_t>(), false, targetDb_);
    special->elem_count = count;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> image;
        store_.GetTargetImage(PointerNameList[i], image);
        // A longer image is cut to the element size, and a shorter one leaves zeros behind it,
        // because the joined image was filled with zeros.
        std::copy_n(image.begin(), std::min<size_t>(image.size(), size),
                    special->data.begin() + static_cast<size_t>(i) * size);
        // The element's own offset is passed along so that the pointers inside the copied element
        // can be placed relative to the joined image.
        store_.CopyPointerBuffers(*special, PointerNameList[i], i * size);
    }
    // Ownership passes to the store here, which is why the entry below refers to the joined
    // instance by name.
    store_.Add(std::move(special));
    PointerBuffer entry;
    entry.ref_name = name;
    entry.len = -1;
    entry.offset = o;
    entry.ptr_field = f;
    inst->target_ptrs.push_back(std::move(entry));
    // The length field receives the number of elements, not of bytes.
    WriteLengthField(side, path, count, &inst->target_ptrs.back());
}

// Joins the PC images of the named instances as the target writer does, but keeps the result
// inside the entry instead of making another instance. Each way out empties PointerNameList, as
// this is the second and last reader of the names.
void InstanceValueParser::WritePcPointerArray(const std::string& path) {
    MsgInstance* inst = context.instance;
    if (lexer.CaptureActive || !inst || PointerNameList.empty()) {
        PointerNameList.clear();
        return;
    }
    if (PointerNameList.size() == 1) {
        WritePcPointer(path, {ValueKind::Identifier, 0, PointerNameList.front()}, {});
        PointerNameList.clear();
        return;
    }
    const Side side = PcSide();
    int32_t o = 0;
    FieldFormat f;
    if (!FindSideField(side, path, o, f)) {
        PointerNameList.clear();
        return;
    }
    inst->RemovePcPointer(o);
    std::vector<uint8_t> first;
    store_.GetPcImage(PointerNameList.front(), first);
    // The size comes from the first instance's PC image, which may differ from its target size, so
    // it is worked out separately from the target writer's.
    const size_t size = first.size();
    const int32_t count = static_cast<int32_t>(PointerNameList.size());
    PointerBuffer entry;
    entry.data.assign(size * count, 0);
    for (int32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> image;
        store_.GetPcImage(PointerNameList[i], image);
        std::copy_n(image.begin(), std::min(image.size(), size), entry.data.begin() + i * size);
    }
    // The entry's length is in bytes while the length field gets the count: 3 elements of 16 bytes
    // give 48 here and 3 there.
    entry.len = static_cast<int32_t>(entry.data.size());
    entry.offset = o;
    entry.ptr_field = f;
    inst->pc_ptrs.push_back(std::move(entry));
    PointerBuffer& added = inst->pc_ptrs.back();
    // Empty PC images leave no bytes to point to, so no address is written.
    if (!added.data.empty())
        WritePcAddress(f, o, added.data.data());
    WriteLengthField(side, path, count, &added);
    PointerNameList.clear();
}

// Makes the pointer entry for an inline block whose instance does not exist yet. BuildPointerEntry
// cannot serve here, because it refuses a name for which the store has no data. False means that
// nothing was linked and keeps FinishInlineInstance from queueing the command.
bool InstanceValueParser::LinkInlineInstance(const Side& side, const std::string& path, const std::string& name) {
    MsgInstance* inst = context.instance;
    int32_t o = 0;
    FieldFormat f;
    if (!inst || !FindSideField(side, path, o, f))
        return false;
    if (!side.db->FindStruct(f.typeName, false)) {
        ReportValueError("Field_Name '" + path + "' is not a struct pointer in the structure '" + side.StructName() +
                         "'");
        return false;
    }
    if (side.target)
        inst->RemoveTargetPointer(o);
    else
        inst->RemovePcPointer(o);
    PointerBuffer entry;
    // The link is by name alone, so it can be made before the queued cinst has created the
    // instance.
    entry.ref_name = name;
    entry.len = -1;
    entry.offset = o;
    entry.ptr_field = f;
    side.ptrs->push_back(std::move(entry));
    return true;
}
