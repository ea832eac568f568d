#pragma once
// The field texts and helpers that every field printer of the instance store
// shares (images, hex streams, buffers of instances, decoded images of the
// codec library): the fixed texts, a field path resolved in a structure, a
// typedef alias resolved, and the value text of a scalar.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace instance_fields {
inline constexpr const char* kIndexErrorText = "Error, Use index for non-pointer(array) type";
inline constexpr const char* kUnionFieldText = "The field is union. Please enter the field of the union. ex: a.b =1;";
inline constexpr const char* kSingleLayerText = "Only Single Layer Pointer is supported";
inline constexpr const char* kTypedefFieldText = "Error, Can't get the Typedef Datatype of fldname";

inline std::string StructMissingText(const std::string& name) {
    return "Error! Failed to find the structure " + name + " in database!\r\n";
}

inline std::string FieldInvalidText(const std::string& path, const std::string& structName) {
    return "Field name " + path + " is invalid in Structure " + structName + "\r\n";
}

enum class FieldClass { Pointer, Struct, Union, MultiPointer, Array, Typedef, Scalar };

inline FieldClass ClassOf(const FieldFormat& f) {
    if (f.GetPointerLevel() == 1)
        return FieldClass::Pointer;
    if (f.IsStruct())
        return FieldClass::Struct;
    if (f.IsUnion())
        return FieldClass::Union;
    if (f.GetPointerLevel() >= 2)
        return FieldClass::MultiPointer;
    if (f.GetDimensionCount() > 0)
        return FieldClass::Array;
    if (f.IsTypedef())
        return FieldClass::Typedef;
    return FieldClass::Scalar;
}

inline bool InsideImage(size_t imageSize, int64_t offset, int64_t size) {
    return offset >= 0 && size >= 0 && offset + size <= static_cast<int64_t>(imageSize);
}

// The field's value as "0x.. " (its width, its signedness).
inline bool AppendValueText(const FieldFormat& f, const std::vector<uint8_t>& image, int32_t offset, std::string& out) {
    TypedValue v;
    if (!GetFieldValueAt(f, image.data(), image.size(), offset, v))
        return false;
    std::string text;
    v.ToHexString(text);
    out += text + " ";
    return true;
}

inline std::string WithoutLineEnds(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// A resolved field path: the offset from the structure's start and the
// field record (a typedef alias resolved, union and multi-level pointers
// refused) as the printers take it.
struct ResolvedField {
    int32_t offset = -1;
    FieldFormat field;
};

inline bool ResolvePath(const TargetTypeDB* db, const std::string& path, const std::string& structName,
                        ResolvedField& r, std::string& out) {
    if (!db || !db->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        return false;
    }
    r.offset = db->GetFieldOffset(path, structName, 0);
    if (r.offset < 0 || !db->FindFieldByPath(path, structName, r.field, 0)) {
        out += FieldInvalidText(path, structName);
        return false;
    }
    return true;
}

// Resolves a typedef alias field (keeping its name and offset) and refuses
// what no printer shows.
inline bool PrepareField(const TargetTypeDB* db, FieldFormat& f, std::string& out) {
    if (ClassOf(f) == FieldClass::Typedef) {
        const FieldFormat* resolved = db->Typedefs().Resolve(f.typeName, false);
        if (!resolved) {
            out += kTypedefFieldText;
            return false;
        }
        FieldFormat r = *resolved;
        r.fieldName = f.fieldName;
        r.offset = f.offset;
        f = r;
    }
    if (ClassOf(f) == FieldClass::Union) {
        out += kUnionFieldText;
        return false;
    }
    if (ClassOf(f) == FieldClass::MultiPointer) {
        out += kSingleLayerText;
        return false;
    }
    return true;
}

// Bytes of hex text, two lower-case digits a byte, high nibble first. An odd
// last digit fills the high nibble of one more byte (readOddDigit) or is not
// read. False on any other character read.
inline bool HexDigitBytes(const std::string& text, bool readOddDigit, std::vector<uint8_t>& bytes) {
    bytes.assign(readOddDigit ? (text.size() + 1) / 2 : text.size() / 2, 0);
    const size_t used = std::min(text.size(), bytes.size() * 2);
    for (size_t i = 0; i < used; ++i) {
        const char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return false;
        bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? v << 4 : v);
    }
    return true;
}

// The bytes of a hex stream text: its digits up to the first "$" (the
// pointer sections), blanks and line ends dropped.
inline bool StreamHexBytes(const std::string& stream, bool readOddDigit, std::vector<uint8_t>& bytes) {
    std::string digits = stream.substr(0, stream.find('$'));
    std::erase_if(digits, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
    return HexDigitBytes(digits, readOddDigit, bytes);
}

// The structure a pointer field points to in db (a typedef alias of one
// resolved; its entry in typedefEntry when given), null when it points to
// something else.
inline const DataFormat* PointedStruct(const TargetTypeDB& db, const FieldFormat& pointer,
                                       const FieldFormat** typedefEntry = nullptr) {
    if (typedefEntry)
        *typedefEntry = nullptr;
    if (const DataFormat* s = db.FindStruct(pointer.typeName, false))
        return s;
    const FieldFormat* resolved = db.Typedefs().Resolve(pointer.typeName, false);
    if (!resolved || !resolved->IsStruct())
        return nullptr;
    if (typedefEntry)
        *typedefEntry = resolved;
    return db.FindStruct(resolved->typeName, false);
}

// The element count of a pointer field of a decoded image, from a sibling
// that readSibling reads (false: no such sibling): "no_" + name, else
// "octetLen" for "octs", else name + "Len", else 1 for a structure and 0
// otherwise. False only for "octs" without "octetLen".
inline bool DecodedPointerCount(const std::string& name,
                                const std::function<bool(const std::string& sibling, int64_t& value)>& readSibling,
                                bool pointsToStruct, int64_t& count) {
    if (readSibling("no_" + name, count))
        return true;
    if (name == "octs")
        return readSibling("octetLen", count);
    if (readSibling(name + "Len", count))
        return true;
    count = pointsToStruct ? 1 : 0;
    return true;
}

// The address a pointer field of an image the codec library decoded holds
// (the library's memory); null when it is null, when the field lies outside
// the image, or when it is too narrow for an address of this program.
inline const uint8_t* DecodedAddress(const FieldFormat& pointer, const uint8_t* image, size_t size, int64_t offset) {
    if (pointer.byteSize != static_cast<int32_t>(sizeof(void*)) || !InsideImage(size, offset, pointer.byteSize))
        return nullptr;
    const uint8_t* address = nullptr;
    std::memcpy(&address, image + offset, sizeof address);
    return address;
}

} // namespace instance_fields
