/*
 * Prints one field of a packed structure. The packed bytes, given as hex text or as a buffer, are
 * unpacked by the codec into a decoded image, in which the field is found by its offset and
 * printed according to its kind. Structures reached this way are packed again and shown as hex,
 * while pointers are followed into memory the codec still holds, so all printing happens inside
 * the Unpack callback. The two public entries check the library and the structure first, and the
 * shared steps after them rely on that.
 */
#include "DecodedFieldPrinting.h"

#include <algorithm>
#include <string>
#include <utility>

#include "InstanceCodec.h"
#include "InstanceFieldPrinting.h"
#include "MsgInstanceList.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {
using instance_fields::AppendValueText;
using instance_fields::ClassOf;
using instance_fields::FieldClass;
using instance_fields::FieldInvalidText;
using instance_fields::InsideImage;
using instance_fields::kIndexErrorText;
using instance_fields::StructMissingText;

constexpr const char* kOutOfPointerText = "The index is out of the size of the pointer!\r\n";

} // namespace

DecodedFieldPrinter::DecodedFieldPrinter(const TargetTypeDB* pcDb, InstanceCodec* codec, TextFormOptions unions)
    : pcDb_(pcDb), codec_(codec), unions_(unions) {
    // Set on the printer's own copy, since the images printed here are always decoded ones; the
    // caller's options stay unchanged.
    unions_.decodedImage = true;
}

// Packs one decoded structure and appends its bytes as hex. For a field declared through a
// typedef, typedefEntry supplies the name of the structure behind it, which is the name given to
// the codec.
bool DecodedFieldPrinter::PrintPackedStruct(const uint8_t* image, const FieldFormat& field,
                                            const FieldFormat* typedefEntry, std::string& out) {
    if (!codec_ || !codec_->Loaded())
        return false;
    const std::string& name = typedefEntry ? typedefEntry->typeName : field.typeName;
    std::vector<uint8_t> packed;
    std::string error;
    if (!codec_->PackImage(name, image, InstanceCodec::kDisplayCapacity, packed, error)) {
        out += error;
        return false;
    }
    AppendSpacedHex(packed.data(), packed.size(), out);
    return true;
}

// True means that printing cannot go on and the reason is already in out; false leaves out
// untouched. A null codec counts as missing, and an empty library path gives "No qlndll" instead
// of the path.
bool DecodedFieldPrinter::LibraryMissing(const std::string& path, const std::string& structName,
                                         std::string& out) const {
    if (codec_ && codec_->Loaded())
        return false;
    const std::string library = codec_ ? codec_->LibraryPath() : std::string();
    out += "[RUZIRU Error] Failed to process pack value for structure " + structName + " field " + path + ": ";
    out += library.empty() ? std::string("No qlndll") : library + ".";
    return true;
}

bool DecodedFieldPrinter::PrintUnpackedFieldFromText(const std::string& hexText, const std::string& path,
                                                     const std::string& structName, const FieldFormat& field,
                                                     int32_t offset, int32_t index, bool textFlag, std::string& out) {
    if (LibraryMissing(path, structName, out))
        return false;
    std::vector<uint8_t> bytes;
    // An odd last digit is not read.
    if (!instance_fields::StreamHexBytes(hexText, false, bytes)) {
        out += "Wrong Chars Input!";
        return false;
    }
    // Text without a full byte ends here with false and no message.
    if (bytes.empty())
        return false;
    if (!pcDb_ || !pcDb_->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        return false;
    }
    return PrintDecoded(bytes, path, structName, field, offset, index, textFlag, out);
}

// Differs from the text entry in where a missing structure is reported: in messageBox, while the
// other errors go to out.
bool DecodedFieldPrinter::PrintUnpackedFieldFromBuffer(const std::vector<uint8_t>& packed, const std::string& path,
                                                       const std::string& structName, const FieldFormat& field,
                                                       int32_t offset, int32_t index, bool textFlag, std::string& out,
                                                       std::string& messageBox) {
    if (LibraryMissing(path, structName, out))
        return false;
    if (!pcDb_ || !pcDb_->FindStruct(structName, false)) {
        messageBox += StructMissingText(structName);
        return false;
    }
    return PrintDecoded(packed, path, structName, field, offset, index, textFlag, out);
}

// Needs a loaded codec and a known structure; both callers have checked this, so the lookup is
// used without a null test.
bool DecodedFieldPrinter::PrintDecoded(const std::vector<uint8_t>& packed, const std::string& path,
                                       const std::string& structName, const FieldFormat& field, int32_t offset,
                                       int32_t index, bool textFlag, std::string& out) {
    const DataFormat* s = pcDb_->FindStruct(structName, false);
    // A negative size from the database becomes 0 before the cast, which would otherwise turn it
    // into a huge length.
    const size_t size = static_cast<size_t>(std::max(s->byteSize, 0));
    bool printed = false;
    std::string error;
    // The library's image is given back when the printing is over, also
    // after a printing error.
    const bool unpacked = codec_->Unpack(
        structName, packed.data(), packed.size(), size,
        [&](const uint8_t* decoded) {
            // The copy gives the later bounds checks a known size. Pointer values in it still
            // refer to the codec's memory, so PrintField has to run before this callback returns.
            const std::vector<uint8_t> image(decoded, decoded + size);
            printed = PrintField(image, path, structName, field, offset, index, textFlag, out);
        },
        error);
    if (!unpacked) {
        out += error;
        return false;
    }
    // Unpacking may succeed and printing still fail, so the printing result is kept apart from the
    // codec's.
    return printed;
}

// The field is taken by value, so that preparing it for printing leaves the caller's description
// alone. An index of -1 stands for the whole field.
bool DecodedFieldPrinter::PrintField(const std::vector<uint8_t>& image, const std::string& path,
                                     const std::string& structName, FieldFormat field, int32_t offset, int32_t index,
                                     bool textFlag, std::string& out) {
    if (!instance_fields::PrepareField(pcDb_, field, out))
        return false;
    // This check must precede the cases below, which add the offset to the image's address without
    // testing it again.
    if (!InsideImage(image.size(), offset, field.byteSize)) {
        out += FieldInvalidText(path, structName);
        return false;
    }
    // An array of structures prints as an array (its elements packed one by one).
    const FieldClass kind =
        field.GetPointerLevel() == 0 && field.GetDimensionCount() > 0 ? FieldClass::Array : ClassOf(field);
    switch (kind) {
    case FieldClass::Pointer:
        return PrintPointer(image, path, structName, field, offset, index, out);
    case FieldClass::Struct:
        // The text form is chosen before the index is looked at, so a given index has no effect on
        // it.
        if (textFlag) {
            WriteInstanceText(*pcDb_, field.typeName, image, offset, true, "   ", out, unions_);
            return true;
        }
        if (index != -1) {
            out += kIndexErrorText;
            return false;
        }
        return PrintPackedStruct(image.data() + offset, field, nullptr, out);
    case FieldClass::Array:
        return PrintArray(image, path, structName, field, offset, index, out);
    default:
        if (index != -1) {
            out += kIndexErrorText;
            return false;
        }
        return AppendValueText(field, image, offset, out);
    }
}

// Prints what a pointer field refers to: bytes when no structure is known behind it, otherwise
// packed structures. The element count comes from a sibling field of the same structure.
bool DecodedFieldPrinter::PrintPointer(const std::vector<uint8_t>& image, const std::string& path,
                                       const std::string& structName, const FieldFormat& field, int32_t offset,
                                       int32_t index, std::string& out) {
    const FieldFormat* typedefEntry = nullptr;
    const DataFormat* pointed = instance_fields::PointedStruct(*pcDb_, field, &typedefEntry);
    // Reads another field of the same structure from the image. It fails when the path is unknown
    // or the value cannot be read, and then leaves value as it was.
    auto readSibling = [&](const std::string& sibling, int64_t& value) {
        FieldFormat f;
        const int32_t o = pcDb_->GetFieldOffset(sibling, structName, 0);
        TypedValue v;
        if (o < 0 || !pcDb_->FindFieldByPath(sibling, structName, f, 0) ||
            !GetFieldValueAt(f, image.data(), image.size(), o, v))
            return false;
        value = v.ToInt32();
        return true;
    };
    int64_t count = 0;
    if (!instance_fields::DecodedPointerCount(path, readSibling, pointed != nullptr, count)) {
        out += "Can't get the size of the pointer: octetLen, This is not a special pointer!!\r\n";
        return false;
    }
    const uint8_t* address = instance_fields::DecodedAddress(field, image.data(), image.size(), offset);
    if (!address) {
        out += "Can't get the address of the pointer buffer " + field.fieldName + "\n";
        return false;
    }
    // The buffer lies outside the image copy, so the count is the limit here: with a count of 3,
    // indexes 0 to 2 pass and 3 is refused. A negative index asks for the whole buffer.
    if (index >= 0 && index >= count) {
        out += kOutOfPointerText;
        return false;
    }
    if (!pointed) {
        // A negative count prints nothing, since it is raised to 0 before the cast to an unsigned
        // size.
        if (index < 0)
            AppendSpacedHex(address, static_cast<size_t>(std::max<int64_t>(count, 0)), out);
        else
            AppendSpacedHex(address + index, 1, out);
        return true;
    }
    // Elements lie z bytes apart in decoded form: with z = 12, index 2 starts at byte 24.
    const int64_t z = pointed->byteSize;
    if (index >= 0)
        return PrintPackedStruct(address + index * z, field, typedefEntry, out);
    // Stops at the first element that cannot be packed; the hex of the earlier ones stays in out.
    // A count of 0 prints nothing and succeeds.
    for (int64_t j = 0; j < count; ++j)
        if (!PrintPackedStruct(address + j * z, field, typedefEntry, out))
            return false;
    return true;
}

// Without an index the array's decoded bytes are printed as they lie in the image, also when the
// elements are structures. With an index, a structure element is packed again first.
bool DecodedFieldPrinter::PrintArray(const std::vector<uint8_t>& image, const std::string& path,
                                     const std::string& structName, const FieldFormat& field, int32_t offset,
                                     int32_t index, std::string& out) {
    if (index < 0) {
        AppendSpacedHex(image.data() + offset, static_cast<size_t>(field.byteSize), out);
        return true;
    }
    if (!pcDb_->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        return false;
    }
    // The element is looked up by its own path, such as "list[2]" for index 2 of "list", so the
    // database supplies its type and offset. A failed lookup or an element outside the image is an
    // error.
    const std::string elementPath = path + "[" + std::to_string(index) + "]";
    FieldFormat e;
    const int32_t eo = pcDb_->GetFieldOffset(elementPath, structName, 0);
    if (eo < 0 || !pcDb_->FindFieldByPath(elementPath, structName, e, 0) || !InsideImage(image.size(), eo, e.byteSize)) {
        out += FieldInvalidText(elementPath, structName);
        return false;
    }
    const FieldFormat* typedefEntry = nullptr;
    if (e.IsTypedef() && e.GetDimensionCount() == 0)
        if (const FieldFormat* resolved = pcDb_->Typedefs().Resolve(e.typeName, false)) {
            typedefEntry = resolved;
            // The resolved entry overwrites e, so the element's own size is saved and put back.
            // typedefEntry still points to the database's entry, whose type name is needed for
            // packing.
            const int32_t size = e.byteSize;
            e = *resolved;
            e.byteSize = size;
        }
    // Dimensions can remain, for instance when the typedef itself names an array; such an element
    // is printed as plain bytes.
    if (e.GetDimensionCount() > 0) {
        AppendSpacedHex(image.data() + eo, static_cast<size_t>(e.byteSize), out);
        return true;
    }
    if (e.IsStruct())
        return PrintPackedStruct(image.data() + eo, e, typedefEntry, out);
    return AppendValueText(e, image, eo, out);
}

// Resolves the path to a field and offset, then prints it through a temporary printer. The text
// flag is false, so a structure comes out as packed hex, not in text form.
bool PrintStreamFieldUnpacked(const TargetTypeDB* pcDb, InstanceCodec* codec, const TextFormOptions& unions,
                              const std::string& hexText, const std::string& path, const std::string& structName,
                              int32_t index, std::string& out) {
    instance_fields::ResolvedField r;
    if (!instance_fields::ResolvePath(pcDb, path, structName, r, out))
        return false;
    return DecodedFieldPrinter(pcDb, codec, unions)
        .PrintUnpackedFieldFromText(hexText, path, structName, r.field, r.offset, index, false, out);
}
