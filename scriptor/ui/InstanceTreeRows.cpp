/*
 * Turns the bytes of an instance into a tree of labelled rows by walking its type definitions.
 * Build and ChooseUnionMember lend the walk its image and snapshot, and AddField picks a method by
 * type kind; structures, unions and arrays come back to AddField for their parts. context_ holds
 * the innermost structure and its offset, so that unions and arrays can read the selector and
 * counter fields beside them. Later format changes need no new walk: FormatValues reads the values
 * again through the type and offset stored in each row.
 */
#include "InstanceTreeRows.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "LumbrixTran.h"
#include "MsgInstanceList.h"
#include "TypedValue.h"
#include "UnionSelection.h"

namespace {
// Nesting deeper than this is a database that refers to itself.
constexpr int kMaxNesting = 64;

bool ReadAt(const FieldFormat& type, const std::vector<uint8_t>& image, int32_t offset, TypedValue& value) {
    // The sign is tested before the cast, which would turn a negative offset into a huge one. An
    // offset equal to the size passes with zero bytes left and is left to GetFieldValue.
    if (offset < 0 || static_cast<size_t>(offset) > image.size())
        return false;
    return GetFieldValue(type, image.data() + offset, image.size() - static_cast<size_t>(offset), value);
}
} // namespace

bool TakeInstanceSnapshot(MsgInstanceList& list, const std::string& name, InstanceSnapshot& out) {
    // The lock covers both the search and the copying, because the found pointer leads into the
    // store. Afterwards the snapshot can be read without the mutex.
    std::lock_guard lock(list.Mutex());
    const MsgInstance* instance = list.FindLocked(name);
    if (!instance)
        return false;
    out.name = instance->name;
    out.struct_name = instance->struct_name;
    out.data = instance->data;
    out.target_ptrs = instance->target_ptrs;
    return true;
}

TreeListItem& InstanceRowBuilder::AddRow(TreeListItem& parent, const std::string& label, const std::string& value,
                                         const FieldFormat* type, int32_t offset, int kind, int format) {
    TreeListItem row;
    row.label = label;
    row.value = value;
    row.offset = offset;
    if (type) {
        // The row keeps its own copy of the type. AddArray passes a local element type, and
        // FormatValues needs the type long after the walk has ended.
        row.type = *type;
        row.editable = 1;
    }
    row.kind = kind;
    row.format = format;
    parent.children.push_back(std::move(row));
    // The reference holds only until the next row is added to the same parent, since push_back may
    // move the siblings. Callers add children to the returned row, which does not disturb it.
    return parent.children.back();
}

void InstanceRowBuilder::AddTextRow(TreeListItem& parent, const std::string& text, int red) {
    // With no type, no offset and a fixed format, such a row keeps its text when the display
    // format changes.
    TreeListItem& row = AddRow(parent, text, std::string(), nullptr, -1, 19, kTreeFixed);
    row.red = red;
}

TreeListItem InstanceRowBuilder::Build(const InstanceSnapshot* instance, const std::string& name,
                                       const FieldFormat* type, const std::vector<uint8_t>& image) {
    instance_ = instance;
    image_ = &image;
    context_ = {};
    TreeListItem root;
    root.label = name;
    root.kind = 19;
    root.format = kTreeFixed;
    root.image = 1;
    // The checks go from the missing database to the missing type to the size, and the first that
    // fails gives the only row below the root. With 10 bytes of image and a type of 12, that is
    // the too-short text.
    if (!db_) {
        AddTextRow(root, kNoDatabaseText, 1);
    } else if (!image.empty()) {
        if (!type)
            AddTextRow(root, kNoTypeText, 1);
        else if (static_cast<int64_t>(image.size()) >= type->byteSize)
            AddField(root, type, 0, std::string());
        else
            AddTextRow(root, kTooShortText, 1);
    } else {
        AddTextRow(root, "NULL", 0);
    }
    // Both pointers are borrowed from the caller and end with the walk.
    instance_ = nullptr;
    image_ = nullptr;
    return root;
}

void InstanceRowBuilder::AddField(TreeListItem& parent, const FieldFormat* type, int32_t offset,
                                  const std::string& name) {
    if (!type)
        return;
    // The counter spans the nested calls on a thread, and every descent passes through here,
    // typedef steps included. Fields below the limit get no row.
    static thread_local int depth = 0;
    if (depth >= kMaxNesting)
        return;
    ++depth;
    const std::string label = name.empty() ? type->fieldName : name;
    switch (TypeKind(type)) {
    case 13:
        AddStruct(parent, *type, offset, label);
        break;
    case 14:
        AddUnion(parent, *type, offset, label);
        break;
    case 15:
        AddEnum(parent, *type, offset, label);
        break;
    case 16:
        AddArray(parent, *type, offset, label);
        break;
    case 17:
        AddPointer(parent, *type, label);
        break;
    case 18:
        // The label is passed on so that the row shows the field's name and not that of the record
        // the typedef leads to. An unresolved typedef gives null and therefore no row.
        AddField(parent, db_ ? db_->Typedefs().Resolve(type->typeName, false) : nullptr, offset, label);
        break;
    default:
        AddValue(parent, *type, offset, label);
        break;
    }
    --depth;
}

void InstanceRowBuilder::AddValue(TreeListItem& parent, const FieldFormat& type, int32_t offset,
                                  const std::string& name) {
    // "NULL" remains as the value when the image has no readable bytes at this offset.
    TreeListItem& row = AddRow(parent, name, "NULL", &type, offset, TypeKind(&type), kTreeHex);
    FormatValues(row, kTreeHex, *image_);
}

void InstanceRowBuilder::AddStruct(TreeListItem& parent, const FieldFormat& type, int32_t offset,
                                   const std::string& name) {
    TreeListItem& row = AddRow(parent, name, "(struct)", &type, offset, 13, kTreeHex);
    const DataFormat* def = db_ ? db_->FindStruct(type.typeName, false) : nullptr;
    if (!def)
        return;
    // A nested structure replaces the context for its own fields only; the fields after it need
    // the outer one again.
    const StructContext saved = context_;
    context_ = {def, offset};
    for (const FieldFormat& field : def->fields)
        AddField(row, &field, offset + field.offset, std::string());
    context_ = saved;
}

// The field must belong to context_.def, because its offset is added to that structure's. False
// leaves value unchanged.
bool InstanceRowBuilder::ContextValue(const FieldFormat& field, int64_t& value) const {
    TypedValue v;
    if (!ReadAt(field, *image_, context_.offset + field.offset, v))
        return false;
    value = v.ToInt64();
    return true;
}

// Works in two lookups: structure and union field give the name of the selector field, then the
// selector's value in the image gives the member's name. A miss at either step falls back to the
// first member; null comes back only for a union without members.
const FieldFormat* InstanceRowBuilder::ChosenUnionMember(const DataFormat& def, const std::string& unionField) const {
    if (def.fields.empty())
        return nullptr;
    const FieldFormat* first = &def.fields.front();
    if (!engine_ || !context_.def)
        return first;
    const std::string& structName = context_.def->name;
    const std::string* selector = FindUnionSelector(engine_->unionSelectorTable, structName, unionField);
    const FieldFormat* selectorField = selector ? context_.def->FindField(*selector) : nullptr;
    int64_t value = 0;
    if (!selectorField || !ContextValue(*selectorField, value))
        return first;
    const std::string* member =
        FindUnionMember(engine_->unionMemberTable, structName, *selector, static_cast<int32_t>(value));
    // A member the union does not have: the first one.
    const FieldFormat* named = member ? def.FindField(*member) : nullptr;
    return named ? named : first;
}

void InstanceRowBuilder::AddUnion(TreeListItem& parent, const FieldFormat& type, int32_t offset,
                                  const std::string& name) {
    const DataFormat* def = db_ ? db_->FindUnion(type.typeName) : nullptr;
    if (!def)
        return;
    const FieldFormat* member = ChosenUnionMember(*def, name);
    TreeListItem& row =
        AddRow(parent, name, (member ? member->fieldName : std::string()) + " (union)", &type, offset, 14, kTreeHex);
    // The copy lets the list offer the members and ChooseUnionMember switch between them without
    // the database lookup.
    row.unionDef = *def;
    if (member)
        AddField(row, member, offset, member->fieldName);
}

bool InstanceRowBuilder::ChooseUnionMember(TreeListItem& unionRow, int memberIndex, const InstanceSnapshot* instance,
                                           const std::vector<uint8_t>& image) {
    // All checks come before the first change, so a refused choice leaves the row as it was.
    if (unionRow.kind != 14 || !unionRow.unionDef)
        return false;
    const FieldFormat* member = unionRow.unionDef->GetFieldAt(memberIndex);
    if (!member)
        return false;
    instance_ = instance;
    image_ = &image;
    // The row does not tell which structure encloses it. An array directly below the union
    // therefore takes its declared dimension and a nested union its first member, while structures
    // below set up a context of their own.
    context_ = {};
    unionRow.children.clear();
    const FieldFormat chosen = *member;
    AddField(unionRow, &chosen, unionRow.offset, std::string());
    unionRow.value = chosen.fieldName + " (union)";
    instance_ = nullptr;
    image_ = nullptr;
    return true;
}

void InstanceRowBuilder::AddEnum(TreeListItem& parent, const FieldFormat& type, int32_t offset,
                                 const std::string& name) {
    const EnumContent* content = db_ ? db_->FindEnum(type.typeName) : nullptr;
    if (!content)
        return;
    TypedValue v;
    // Bytes that cannot be read count as 0. A value without an enumerator still shows its number:
    // 7 gives "Invalid Enum (enum 7)".
    const int32_t value = ReadAt(type, *image_, offset, v) ? v.ToInt32() : 0;
    std::string enumerator;
    if (!content->GetName(value, enumerator))
        enumerator = "Invalid Enum";
    char number[32];
    std::snprintf(number, sizeof number, " (enum %d)", value);
    // The text already holds name and number, so the fixed format keeps it out of later format
    // changes.
    AddRow(parent, name, enumerator + number, &type, offset, 15, kTreeFixed);
}

void InstanceRowBuilder::AddArray(TreeListItem& parent, const FieldFormat& type, int32_t offset,
                                  const std::string& name) {
    const int32_t declared = type.GetDimension(0);
    int64_t count = declared;
    if (context_.def) {
        // A counter named after this array takes precedence over the structure's general one. With
        // 10 declared and a counter of 3, three rows appear; a counter of 40 is cut back to 10.
        const FieldFormat* counter = context_.def->FindField("numElements_" + type.fieldName);
        if (!counter)
            counter = context_.def->FindField("numElements");
        int64_t value = 0;
        if (counter && ContextValue(*counter, value))
            count = value;
    }
    FieldFormat element = type;
    // An element has one dimension less than the array, so a[2][3] gives two rows that are arrays
    // of three, labelled down to a[0][1] by the same recursion.
    element.DropFirstDimension();
    // Never past the declared dimension nor the bytes present.
    if (declared > 0)
        count = std::min<int64_t>(count, declared);
    // Zero-sized elements skip this step, which would divide by zero. With 20 bytes, offset 8 and
    // elements of 4 there is room for 3; the division drops a partial last element.
    if (element.byteSize > 0) {
        const int64_t room = offset >= 0 && static_cast<size_t>(offset) <= image_->size()
                                 ? static_cast<int64_t>(image_->size()) - offset
                                 : 0;
        count = std::min<int64_t>(count, room / element.byteSize);
    }
    // An array with nothing to show gets no row at all, not an empty one.
    if (count <= 0)
        return;
    std::string suffix;
    type.GetDeclaratorSuffix(suffix);
    TreeListItem& row = AddRow(parent, name, "Array " + suffix, &type, offset, 16, kTreeHex);
    for (int64_t i = 0; i < count; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "[%lld]", static_cast<long long>(i));
        AddField(row, &element, static_cast<int32_t>(offset + i * element.byteSize), name + label);
    }
}

void InstanceRowBuilder::AddPointer(TreeListItem& parent, const FieldFormat& type, const std::string& name) {
    if (!instance_)
        return;
    std::string text = "Pointer (NULL)";
    // Pointer rows are described from the snapshot's buffer list, not from the image. The first
    // entry with the same field name decides: a length of -1 names another instance, a positive
    // one is a buffer size, and any other keeps the NULL text.
    for (const PointerBuffer& buffer : instance_->target_ptrs) {
        const FieldFormat* field = &buffer.ptr_field;
        // A typedef pointer field compares by the record it resolves to; one
        // that resolves to nothing matches no row.
        if (field->IsTypedef())
            field = db_ ? db_->Typedefs().Resolve(field->typeName, false) : nullptr;
        if (!field || field->fieldName != type.fieldName)
            continue;
        if (buffer.len == -1) {
            text = "Pointer (MsgInst " + buffer.ref_name + ")";
        } else if (buffer.len > 0) {
            char size[48];
            std::snprintf(size, sizeof size, "Pointer (Buffer, Size:%d)", buffer.len);
            text = size;
        }
        break;
    }
    // There is no image offset behind this text, so the row is fixed and takes no part in
    // reformatting.
    AddRow(parent, name, text, &type, -1, 17, kTreeFixed);
}

bool InstanceRowBuilder::ValueText(const FieldFormat& type, const std::vector<uint8_t>& image, int32_t offset,
                                   int format, std::string& out) {
    TypedValue value;
    // A failed read leaves out untouched, and the caller keeps the text it had.
    if (!ReadAt(type, image, offset, value))
        return false;
    switch (format) {
    case kTreeDec:
        value.ToDecString(out);
        break;
    case kTreeChar:
        value.ToByteString(out);
        break;
    default:
        value.ToHexString(out);
        break;
    }
    return true;
}

void InstanceRowBuilder::FormatValues(TreeListItem& item, int format, const std::vector<uint8_t>& image) {
    // Rows with children are handled before the test for a fixed format, because the root itself
    // is fixed and would otherwise stop the walk. Their own text, such as "(struct)", stays and
    // only the rows below are formatted.
    if (!item.children.empty()) {
        item.format = format;
        for (TreeListItem& child : item.children)
            FormatValues(child, format, image);
        return;
    }
    if (!item.type || item.format == kTreeFixed)
        return;
    item.format = format;
    std::string text;
    // When the bytes cannot be read, the row keeps its earlier text, for example the "NULL" set by
    // AddValue.
    if (ValueText(*item.type, image, item.offset, format, text))
        item.value = text;
}

void InstanceRowBuilder::SetDisplayFormat(TreeListItem& root, int format, const std::vector<uint8_t>& image) {
    FormatValues(root, format, image);
}
