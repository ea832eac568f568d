// The structure text: a C-like listing of every field of a structure image
// with its value, nested for sub-structures, unions and arrays.
#include "InstanceTextForms.h"

#include <cstdio>

#include "InstanceFieldPrinting.h"
#include "MsgInstanceList.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"
#include "UnionSelection.h"

namespace {
// The field with a typedef alias resolved (name, offset and, for arrays,
// size kept).
FieldFormat TextResolvedField(const TargetTypeDB& db, const FieldFormat& f) {
    // A field that is no alias, or whose alias the database cannot resolve, comes back unchanged
    // and is then listed by its own kind.
    if (TypeKind(&f) != 18)
        return f;
    const FieldFormat* resolved = db.Typedefs().Resolve(f.typeName, false);
    if (!resolved)
        return f;
    // The alias record is copied because it belongs to the database. The declared name and offset
    // go back in, since the listing prints the name and WriteStructText adds the offset to its
    // base.
    FieldFormat r = *resolved;
    r.fieldName = f.fieldName;
    r.offset = f.offset;
    return r;
}

// Looks through an alias, so array elements declared by the typedef name of a structure are also
// listed as structures.
bool TextIsStructure(const TargetTypeDB& db, const FieldFormat& f) {
    return TypeKind(&f) == 13 || (TypeKind(&f) == 18 && TextResolvedField(db, f).IsStruct());
}

// The member of the union field the selection tables choose: the selector
// field of the enclosing structure (at base), its value, and the member it
// names; the first member whenever any of them is missing.
const FieldFormat* ChosenUnionMember(const DataFormat& definition, const FieldFormat& unionField,
                                     const DataFormat& enclosing, const std::vector<uint8_t>& image, int32_t base,
                                     const TextFormOptions& options) {
    const FieldFormat* first = definition.GetFieldAt(0);
    // Both tables are needed: one gives the selector field, the other turns its value into a
    // member name.
    if (!options.unionSelectors || !options.unionMembers)
        return first;
    const std::string* selector = FindUnionSelector(*options.unionSelectors, enclosing.name, unionField.fieldName);
    const FieldFormat* selectorField = selector ? enclosing.FindField(*selector) : nullptr;
    TypedValue value;
    // A non-null selectorField implies a non-null selector, which is why the lookup below may
    // dereference it. The offset is summed in 64 bits so that it cannot overflow before the read.
    if (!selectorField ||
        !GetFieldValueAt(*selectorField, image.data(), image.size(), int64_t{base} + selectorField->offset, value))
        return first;
    const std::string* member =
        FindUnionMember(*options.unionMembers, enclosing.name, *selector, value.ToInt32());
    const FieldFormat* chosen = member ? definition.FindField(*member) : nullptr;
    // A member the union does not have: the listing goes on with the first.
    return chosen ? chosen : first;
}
} // namespace

TextFormOptions UnionTablesOf(const LumbrixTran* engine) {
    TextFormOptions options;
    if (engine) {
        // The options only point into the engine, so the engine must outlive them. decodedImage
        // keeps its default of false here; a caller listing a decoded image has to set it.
        options.unionSelectors = &engine->unionSelectorTable;
        options.unionMembers = &engine->unionMemberTable;
    }
    return options;
}

std::string FormatFieldValue(const FieldFormat& field, const std::vector<uint8_t>& image, int32_t offset, bool hex) {
    TypedValue v;
    // A value that cannot be read gives an empty text, not an error, so the listing shows "name =
    // ;" and goes on.
    if (!GetFieldValueAt(field, image.data(), image.size(), offset, v))
        return "";
    std::string text;
    // Hex is settled before the char case, so in hex mode a char field shows its number and not
    // its character.
    if (hex) {
        v.ToHexString(text);
        return text;
    }
    if (field.IsChar()) {
        const uint8_t c = v.ToUInt8();
        if (c == '\'')
            return "00";
        // For example 0x41 gives "A" and 0x0A gives a blank.
        return std::string(1, c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : ' ');
    }
    v.ToDecString(text);
    return text;
}

// Lists the fields in declared order and calls itself for sub-structures, directly or through the
// union and array writers. Offsets add up on the way down: a field at 4 in a sub-structure at 8 of
// a structure at base 0 is read at 12.
void WriteInstanceText(const TargetTypeDB& db, const std::string& structName, const std::vector<uint8_t>& image,
                       int32_t base, bool hex, const std::string& indent, std::string& out,
                       const TextFormOptions& options) {
    const DataFormat* format = db.FindStruct(structName, false);
    if (!format) {
        out += "#Structure Name " + structName + " Error.\r\n";
        return;
    }
    for (const FieldFormat& declared : format->fields) {
        const FieldFormat f = TextResolvedField(db, declared);
        const int32_t o = base + declared.offset;
        switch (TypeKind(&f)) {
        case 13:
            out += indent + f.fieldName + " = {\r\n";
            // Two blanks become four, then eight; an empty indent stays empty at every depth.
            WriteInstanceText(db, f.typeName, image, o, hex, indent + indent, out, options);
            out += indent + "};\r\n";
            break;
        case 14:
            out += indent + f.fieldName + ".";
            // Gets base and not o, because WriteStructText adds the union's offset itself and
            // needs the start of the enclosing structure to read the selector field.
            WriteStructText(db, f, image, *format, base, hex, indent, out, options);
            break;
        case 16: {
            FieldFormat array = f;
            array.offset = declared.offset;
            out += indent + f.fieldName + " = {\r\n";
            WriteArrayText(db, array, image, o, hex, indent, out, options);
            out += indent + "};\r\n";
            break;
        }
        case 17:
            // Only the library's own addresses are followed.
            if (!options.decodedImage)
                break;
            out += indent + f.fieldName + " = { ";
            WritePointerText(db, declared, *format, image, base, out);
            out += indent + "};\r\n";
            break;
        default:
            out += indent + f.fieldName + " = " + FormatFieldValue(f, image, o, hex) + ";\r\n";
            break;
        }
    }
}

// Chooses one member and writes it according to its kind. The choice needs the enclosing
// structure, as the selector is a sibling of the union and not part of it.
void WriteStructText(const TargetTypeDB& db, const FieldFormat& unionField, const std::vector<uint8_t>& image,
                     const DataFormat& enclosing, int32_t base, bool hex, const std::string& indent,
                     std::string& out, const TextFormOptions& options) {
    const DataFormat* definition = db.FindUnion(unionField.typeName);
    const FieldFormat* chosen =
        definition ? ChosenUnionMember(*definition, unionField, enclosing, image, base, options) : nullptr;
    // The caller has already written the union's name and a full stop, so the line is ended here
    // even when there is no member to show.
    if (!chosen) {
        out += "\r\n";
        return;
    }
    const FieldFormat m = TextResolvedField(db, *chosen);
    const int32_t o = base + unionField.offset + chosen->offset;
    // An indent of blanks alone loses one blank; an empty indent or one with other characters is
    // kept. Four blanks give a p of three, and the fields of a structure member then stand behind
    // nine.
    const std::string p = indent.find_first_not_of(' ') == std::string::npos && !indent.empty()
                              ? indent.substr(0, indent.size() - 1)
                              : indent;
    switch (TypeKind(&m)) {
    case 13:
        out += indent + m.fieldName + " = {\r\n";
        WriteInstanceText(db, m.typeName, image, o, hex, p + "      ", out, options);
        out += p + "};\r\n";
        break;
    case 14:
        out += indent + m.fieldName + ".";
        WriteStructText(db, m, image, enclosing, base + unionField.offset, hex, indent, out, options);
        break;
    case 16: {
        out += indent + m.fieldName + " = {\r\n";
        WriteArrayText(db, m, image, o, hex, p, out, options);
        out += p + "};\r\n";
        break;
    }
    default:
        out += indent + m.fieldName + " = " + FormatFieldValue(m, image, o, hex) + ";\r\n";
        break;
    }
}

// Peels off one dimension per call until the element is a structure or a scalar. A first dimension
// below 1 writes nothing, which leaves the caller's braces empty.
void WriteArrayText(const TargetTypeDB& db, const FieldFormat& array, const std::vector<uint8_t>& image,
                    int32_t offset, bool hex, const std::string& prefix, std::string& out,
                    const TextFormOptions& options) {
    const int32_t d = array.GetDimension(0);
    if (d < 1)
        return;
    FieldFormat element = array;
    element.DropFirstDimension();
    // The size left after the drop is the stride. With rows of 12 bytes, row 1 of an array at
    // offset 8 starts at 20.
    const int32_t size = element.byteSize;
    // An element that still has dimensions must go to the recursive branch even if its base type
    // is a structure, hence the second condition.
    const bool structure = TextIsStructure(db, element) && element.GetDimensionCount() == 0;
    for (int32_t k = 0; k < d; ++k) {
        const int32_t o = offset + k * size;
        if (structure) {
            out += " {\r\n";
            // Structure elements start from a fixed indent of six blanks, whatever prefix is, and
            // their sub-structures double from there.
            WriteInstanceText(db, TextResolvedField(db, element).typeName, image, o, hex, "      ", out, options);
            out += "       },\r\n";
        } else if (element.GetDimensionCount() > 0) {
            out += "{";
            WriteArrayText(db, element, image, o, hex, prefix, out, options);
            out += "},\r\n";
        } else {
            out += prefix + FormatFieldValue(TextResolvedField(db, element), image, o, hex) + ",\r\n";
        }
    }
}

void WritePointerText(const TargetTypeDB& db, const FieldFormat& pointer, const DataFormat& enclosing,
                      const std::vector<uint8_t>& image, int32_t base, std::string& out) {
    const DataFormat* pointed = instance_fields::PointedStruct(db, pointer);
    // Reads a field of the enclosing structure by name. False, for a missing or unreadable field,
    // makes DecodedPointerCount try its next name.
    auto readSibling = [&](const std::string& name, int64_t& value) {
        const FieldFormat* sibling = enclosing.FindField(name);
        TypedValue v;
        if (!sibling || !GetFieldValueAt(*sibling, image.data(), image.size(), int64_t{base} + sibling->offset, v))
            return false;
        value = v.ToInt32();
        return true;
    };
    int64_t count = 0;
    if (!instance_fields::DecodedPointerCount(pointer.fieldName, readSibling, pointed != nullptr, count)) {
        out += "#Can't get the size of the pointer: octetLen, This is not a special pointer!!\r\n";
        return;
    }
    const uint8_t* address =
        instance_fields::DecodedAddress(pointer, image.data(), image.size(), int64_t{base} + pointer.offset);
    // Checked before the count, so a null pointer gives this text even when its count is zero.
    if (!address) {
        out += "#Can't get the address of the pointer buffer " + pointer.fieldName + "\n";
        return;
    }
    // The count is in structures when the target is one, else in bytes: a count of 3 with
    // structures of 8 bytes gives 24 bytes, a count of 5 without a structure gives 5. Zero and
    // negative counts end in "NULL".
    const int64_t bytes = pointed ? count * pointed->byteSize : count;
    if (bytes < 1) {
        out += "NULL";
        return;
    }
    // One byte needs six characters, as in "0x2a, ", and the terminating null.
    char text[8];
    for (int64_t i = 0; i < bytes; ++i) {
        // These bytes lie in the library's memory and not in image, so that memory must still be
        // held while the listing is written.
        std::snprintf(text, sizeof text, "0x%02x, ", address[i]);
        out += text;
    }
}
