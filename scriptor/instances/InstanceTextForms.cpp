// The structure text: a C-like listing of every field of a structure image
// with its value, nested for sub-structures, unions and arrays.
#include "InstanceTextForms.h"

#include "MsgInstanceList.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {
// The field with a typedef alias resolved (name, offset and, for arrays,
// size kept).
FieldFormat TextResolvedField(const TargetTypeDB& db, const FieldFormat& f) {
    if (TypeKind(&f) != 18)
        return f;
    const FieldFormat* resolved = db.Typedefs().Resolve(f.typeName, false);
    if (!resolved)
        return f;
    FieldFormat r = *resolved;
    r.fieldName = f.fieldName;
    r.offset = f.offset;
    return r;
}

bool TextIsStructure(const TargetTypeDB& db, const FieldFormat& f) {
    return TypeKind(&f) == 13 || (TypeKind(&f) == 18 && TextResolvedField(db, f).IsStruct());
}
} // namespace

std::string FormatFieldValue(const FieldFormat& field, const std::vector<uint8_t>& image, int32_t offset, bool hex) {
    TypedValue v;
    if (!GetFieldValueAt(field, image.data(), image.size(), offset, v))
        return "";
    std::string text;
    if (hex) {
        v.ToHexString(text);
        return text;
    }
    if (field.IsChar()) {
        const uint8_t c = v.ToUInt8();
        if (c == '\'')
            return "00";
        return std::string(1, c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : ' ');
    }
    v.ToDecString(text);
    return text;
}

void WriteInstanceText(const TargetTypeDB& db, const std::string& structName, const std::vector<uint8_t>& image,
                       int32_t base, bool hex, const std::string& indent, std::string& out) {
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
            WriteInstanceText(db, f.typeName, image, o, hex, indent + indent, out);
            out += indent + "};\r\n";
            break;
        case 14:
            out += indent + f.fieldName + ".";
            WriteStructText(db, f, image, *format, base, hex, indent, out);
            break;
        case 16: {
            FieldFormat array = f;
            array.offset = declared.offset;
            out += indent + f.fieldName + " = {\r\n";
            WriteArrayText(db, array, image, o, hex, indent, out);
            out += indent + "};\r\n";
            break;
        }
        case 17:
            // The addresses in a decoded image are the library's: never
            // followed here.
            break;
        default:
            out += indent + f.fieldName + " = " + FormatFieldValue(f, image, o, hex) + ";\r\n";
            break;
        }
    }
}

void WriteStructText(const TargetTypeDB& db, const FieldFormat& unionField, const std::vector<uint8_t>& image,
                     const DataFormat& enclosing, int32_t base, bool hex, const std::string& indent,
                     std::string& out) {
    (void)enclosing; // no selection table names a member: the first one shows
    const DataFormat* definition = db.FindUnion(unionField.typeName);
    const FieldFormat* first = definition ? definition->GetFieldAt(0) : nullptr;
    if (!first) {
        out += "\r\n";
        return;
    }
    const FieldFormat m = TextResolvedField(db, *first);
    const int32_t o = base + unionField.offset + first->offset;
    const std::string p = indent.find_first_not_of(' ') == std::string::npos && !indent.empty()
                              ? indent.substr(0, indent.size() - 1)
                              : indent;
    switch (TypeKind(&m)) {
    case 13:
        out += indent + m.fieldName + " = {\r\n";
        WriteInstanceText(db, m.typeName, image, o, hex, p + "      ", out);
        out += p + "};\r\n";
        break;
    case 14:
        out += indent + m.fieldName + ".";
        WriteStructText(db, m, image, enclosing, base + unionField.offset, hex, indent, out);
        break;
    case 16: {
        out += indent + m.fieldName + " = {\r\n";
        WriteArrayText(db, m, image, o, hex, p, out);
        out += p + "};\r\n";
        break;
    }
    default:
        out += indent + m.fieldName + " = " + FormatFieldValue(m, image, o, hex) + ";\r\n";
        break;
    }
}

void WriteArrayText(const TargetTypeDB& db, const FieldFormat& array, const std::vector<uint8_t>& image,
                    int32_t offset, bool hex, const std::string& prefix, std::string& out) {
    const int32_t d = array.GetDimension(0);
    if (d < 1)
        return;
    FieldFormat element = array;
    element.DropFirstDimension();
    const int32_t size = element.byteSize;
    const bool structure = TextIsStructure(db, element) && element.GetDimensionCount() == 0;
    for (int32_t k = 0; k < d; ++k) {
        const int32_t o = offset + k * size;
        if (structure) {
            out += " {\r\n";
            WriteInstanceText(db, TextResolvedField(db, element).typeName, image, o, hex, "      ", out);
            out += "       },\r\n";
        } else if (element.GetDimensionCount() > 0) {
            out += "{";
            WriteArrayText(db, element, image, o, hex, prefix, out);
            out += "},\r\n";
        } else {
            out += prefix + FormatFieldValue(TextResolvedField(db, element), image, o, hex) + ",\r\n";
        }
    }
}
