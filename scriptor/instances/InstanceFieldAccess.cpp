// Field access of the instance store: resolving a field path in a
// structure, reading and printing a field out of an instance's image, a hex
// stream text, a buffer an instance carries or the dbreadtobuf buffer, and
// setting a field's value or string in both images. Every read stays inside
// the bytes present: a field that does not lie wholly inside them is
// refused with the invalid-field text.
#include <algorithm>
#include <string>
#include <vector>

#include "DecodedFieldPrinting.h"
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
using instance_fields::kSingleLayerText;
using instance_fields::kTypedefFieldText;
using instance_fields::kUnionFieldText;
using instance_fields::PrepareField;
using instance_fields::ResolvedField;
using instance_fields::ResolvePath;
using instance_fields::StructMissingText;
using instance_fields::WithoutLineEnds;

// Prints the index-th element of an array field (the element path resolved
// in the structure).
bool PrintArrayElement(const TargetTypeDB* db, const std::vector<uint8_t>& image, const std::string& path,
                       const std::string& structName, int32_t index, std::string& out) {
    // Checked first so that an unknown structure gets its own text; a path that fails to resolve
    // further down returns false with nothing added here.
    if (!db->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        return false;
    }
    // The element is looked up as a path of its own, so the database does the offset arithmetic:
    // path "a.b" with index 2 becomes "a.b[2]", and an index the database refuses ends at the next
    // test.
    const std::string elementPath = path + "[" + std::to_string(index) + "]";
    FieldFormat e;
    const int32_t eo = db->GetFieldOffset(elementPath, structName, 0);
    if (eo < 0 || !db->FindFieldByPath(elementPath, structName, e, 0))
        return false;
    // A typedef element takes its kind from the resolved entry but keeps the byte size of its own
    // record, since that size is what the bounds check and the hex output below go by.
    if (e.IsTypedef() && e.GetDimensionCount() == 0)
        if (const FieldFormat* resolved = db->Typedefs().Resolve(e.typeName, false)) {
            const int32_t size = e.byteSize;
            e = *resolved;
            e.byteSize = size;
        }
    // The callers have checked the array as a whole only; the element has its own offset and size
    // and is checked again before its bytes are touched.
    if (!InsideImage(image.size(), eo, e.byteSize)) {
        out += FieldInvalidText(path, structName);
        return false;
    }
    // An element can still be an array: index 1 of a field declared m[2][3] leaves one dimension.
    // Such a row, like a structure element, has no single value and is printed as raw bytes.
    if (e.GetDimensionCount() > 0 || e.IsStruct()) {
        AppendSpacedHex(image.data() + eo, e.byteSize, out);
        return true;
    }
    return AppendValueText(e, image, eo, out);
}

// Union, multi-level pointer, array and scalar fields: printed alike from an
// image, a stream or a buffer.
bool PrintPlainField(const TargetTypeDB* db, const std::vector<uint8_t>& image, int32_t o, const FieldFormat& f,
                     int32_t index, const std::string& structName, const std::string& path, std::string& out) {
    // Does no bounds check for the field itself: both callers have made sure that f.byteSize bytes
    // at o lie inside the image. Pointer and structure fields are handled by the callers before
    // they get here.
    switch (ClassOf(f)) {
    case FieldClass::Union:
        out += kUnionFieldText;
        return false;
    case FieldClass::MultiPointer:
        out += kSingleLayerText;
        return false;
    case FieldClass::Array:
        // A negative index asks for the whole array; only from 0 upwards is one element picked.
        if (index < 0) {
            AppendSpacedHex(image.data() + o, f.byteSize, out);
            return true;
        }
        return PrintArrayElement(db, image, path, structName, index, out);
    default:
        // A scalar has no elements, so anything but -1 (no index) is an error, index 0 included.
        if (index != -1) {
            out += kIndexErrorText;
            return false;
        }
        return AppendValueText(f, image, o, out);
    }
}

// A structure field's bytes in the 10-per-line form (no index taken).
bool PrintStructBytes(const TargetTypeDB* db, const std::vector<uint8_t>& image, int32_t o, const FieldFormat& f,
                      int32_t index, const std::string& path, const std::string& structName, std::string& out) {
    if (index != -1) {
        out += kIndexErrorText;
        return false;
    }
    // The size comes from the structure's definition and not from the field record, which is why
    // the bounds are checked here again although the caller has already checked f.byteSize.
    const DataFormat* s = db->FindStruct(f.typeName, false);
    if (!s) {
        out += StructMissingText(f.typeName);
        return false;
    }
    if (!InsideImage(image.size(), o, s->byteSize)) {
        out += FieldInvalidText(path, structName);
        return false;
    }
    AppendHexLines(image.data() + o, s->byteSize, o, out);
    return true;
}

// Counts the pointer sections of a stream text. The search resumes two characters on, so a marker
// is not counted twice: "0a $$1\r\n0b $$2\r\n0c " gives 2.
size_t CountMarkers(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("$$"); at != std::string::npos; at = text.find("$$", at + 2))
        ++n;
    return n;
}

// Prints the whole text or the "%02x " group at index.
bool PrintIndexedText(const std::string& text, int32_t index, std::string& out) {
    if (index < 0) {
        out += text;
        return true;
    }
    // Each byte takes three characters in the text, so in "0a 0b " index 1 starts at 3 and yields
    // "0b ", while index 2 starts at 6, the end of the text, and is refused. The text must be free
    // of line ends, or the groups shift.
    if (static_cast<size_t>(index) * 3 >= text.size()) {
        out += "The index is out of the size of the pointer!\r\n";
        return false;
    }
    out += text.substr(static_cast<size_t>(index) * 3, 3);
    return true;
}

// Prints section n of the stream: the text after its "$$n" line up to the next "$$" or the end.
// When the section is missing the text stays empty, so index -1 prints nothing and succeeds, while
// index 0 gets the out-of-size text.
bool PrintStreamPointerElement(const std::string& stream, int32_t n, int32_t index, std::string& out) {
    // The line end belongs to the marker; without it a search for section 1 would also stop at
    // "$$12".
    const std::string marker = "$$" + std::to_string(n) + "\r\n";
    std::string text;
    const size_t at = stream.find(marker);
    if (at != std::string::npos) {
        const size_t from = at + marker.size();
        const size_t next = stream.find("$$", from);
        // Line ends go before indexing because PrintIndexedText counts on exactly three characters
        // for each byte.
        text = WithoutLineEnds(stream.substr(from, next == std::string::npos ? std::string::npos : next - from));
    }
    return PrintIndexedText(text, index, out);
}

// Turns the hex text into bytes, checks that the field lies inside them and prints it by class.
// The original text is still needed after the conversion, because the sections behind the "$$"
// markers are looked up in it for pointer and structure fields.
bool PrintStreamFieldBytes(const TargetTypeDB* db, const std::string& stream, const FieldFormat& f, int32_t o,
                           int32_t index, const std::string& path, const std::string& structName, std::string& out) {
    std::vector<uint8_t> bytes;
    if (!instance_fields::StreamHexBytes(stream, true, bytes)) {
        out += "Wrong Chars Input!";
        return false;
    }
    if (!InsideImage(bytes.size(), o, f.byteSize)) {
        out += FieldInvalidText(path, structName);
        return false;
    }
    switch (ClassOf(f)) {
    case FieldClass::Pointer: {
        TypedValue v;
        GetFieldValueAt(f, bytes.data(), bytes.size(), o, v);
        const size_t markers = CountMarkers(stream);
        const int64_t n = v.ToInt64();
        // The stored pointer value may be a section number. With three markers, value 2 means
        // section 2, while 4096 is larger than the count and is printed as an ordinary value.
        // Without markers the value is printed as it stands.
        if (markers >= 1 && static_cast<int64_t>(markers) >= n)
            return PrintStreamPointerElement(stream, static_cast<int32_t>(n), index, out);
        return AppendValueText(f, bytes, o, out);
    }
    case FieldClass::Struct: {
        if (!PrintStructBytes(db, bytes, o, f, index, path, structName, out))
            return false;
        // The sections follow the structure's bytes unchanged, markers included, so the output has
        // the same layout as the stream it came from.
        const size_t sections = stream.find("$$");
        if (sections != std::string::npos)
            out += stream.substr(sections);
        return true;
    }
    default:
        return PrintPlainField(db, bytes, o, f, index, structName, path, out);
    }
}
} // namespace

// Maps a type to a kind number; the order of the tests decides. Dimensions come before pointer
// level and both before the base type, so an array of char pointers is 16 and a pointer to a
// structure is 17. Unsigned integer kinds lie 5 above the signed ones: char 0 and 5, int 2 and 7.
// PutFieldString depends on 0 and 5 standing for char.
int TypeKind(const FieldFormat* type) {
    if (!type)
        return 19;
    const FieldFormat& f = *type;
    const int u = f.IsUnsigned() ? 5 : 0;
    if (f.GetDimensionCount() != 0)
        return 16;
    if (f.GetPointerLevel() != 0)
        return 17;
    if (f.IsStruct())
        return 13;
    if (f.IsUnion())
        return 14;
    if (f.IsTypedef())
        return 18;
    if (f.IsChar())
        return 0 + u;
    if (f.HasKindBit23())
        return 11;
    if (f.IsEnum())
        return 15;
    if (f.IsFloat())
        return 10;
    if (f.IsInt())
        return 2 + u;
    if (f.HasKindBit24())
        return 12;
    if (f.IsLongLong())
        return 4 + u;
    if (f.IsLong())
        return 3 + u;
    if (f.IsShort())
        return 1 + u;
    // A type that matches none of the tests gets the same number as signed char.
    return 0;
}

// The path must resolve before PrepareField runs, since that works on the field record ResolvePath
// has filled in. The layout used is that of the database passed in, which has to match the side
// the stream's bytes come from.
bool PrintStreamField(const TargetTypeDB* db, const std::string& stream, const std::string& path,
                      const std::string& structName, int32_t index, std::string& out) {
    ResolvedField r;
    if (!ResolvePath(db, path, structName, r, out) || !PrepareField(db, r.field, out))
        return false;
    return PrintStreamFieldBytes(db, stream, r.field, r.offset, index, path, structName, out);
}

// The printer of a field of an image that may carry pointer numbers.
class InstanceFieldPrinter {
public:
    // Keeps only a reference and a pointer, so the list and the database must outlive the printer;
    // the methods below create one for a single print.
    InstanceFieldPrinter(MsgInstanceList& list, const TargetTypeDB* db) : list_(list), db_(db) {}

    // Prints one field of an image. pointerCount tells how many pointer buffers the image's
    // numbers may refer to; with 0, pointer fields are printed as plain values and the instance is
    // not used, which is what allows a null instance.
    bool PrintFieldValue(const std::vector<uint8_t>& image, int32_t o, const FieldFormat& f, int32_t index,
                         int pointerCount, MsgInstance* instance, const std::string& structName,
                         const std::string& path, std::string& out) {
        if (!InsideImage(image.size(), o, f.byteSize)) {
            out += FieldInvalidText(path, structName);
            return false;
        }
        switch (ClassOf(f)) {
        case FieldClass::Pointer: {
            TypedValue v;
            GetFieldValueAt(f, image.data(), image.size(), o, v);
            const int64_t n = v.ToInt64();
            // Pointer fields of a flat image may hold the 1-based number of a pointer buffer. With
            // a count of 2, value 2 prints the second numbered buffer and value 3 is printed as a
            // number. Zero matches no buffer and gives an empty text.
            if (pointerCount > 0 && n <= pointerCount)
                return PrintInstPointerElement(instance, static_cast<int32_t>(n), index, structName, out);
            return AppendValueText(f, image, o, out);
        }
        case FieldClass::Struct:
            return PrintStructField(image, o, f, index, pointerCount, instance, structName, path, out);
        default:
            return PrintPlainField(db_, image, o, f, index, structName, path, out);
        }
    }

private:
    bool PrintStructField(const std::vector<uint8_t>& image, int32_t o, const FieldFormat& f, int32_t index,
                          int pointerCount, MsgInstance* instance, const std::string& structName,
                          const std::string& path, std::string& out) {
        if (!PrintStructBytes(db_, image, o, f, index, path, structName, out))
            return false;
        // With no pointer buffers the structure's bytes are the whole answer; only beyond this
        // point is the instance required.
        if (pointerCount <= 0)
            return true;
        if (!instance) {
            out += "Error, instance pointer is NULL to process value.";
            return false;
        }
        int number = 0;
        // All numbered buffers of the instance are appended, not just those the printed structure
        // points to, so the numbers in its bytes keep their meaning. Unnumbered entries must not
        // advance the counter.
        for (const PointerBuffer& entry : instance->target_ptrs) {
            if (!MsgInstance::IsNumbered(entry))
                continue;
            // Writes the same "$$1", "$$2" section heads that PrintStreamPointerElement searches
            // for, so a change of the form here has to be made there too.
            out += "$$" + std::to_string(++number) + "\r\n";
            // A length of -1 marks an entry that refers to another instance by name; any other
            // entry carries its bytes itself.
            if (entry.len == -1) {
                // The peer buffer of an ilmessage is shown in its packed form, not as the
                // referenced instance's hex text. When there is no packed form the section head
                // stays with nothing below it.
                if (entry.ptr_field.fieldName == "peer_buff_ptr" && structName == "ilmessage") {
                    if (const std::vector<uint8_t>* packed = list_.GetPackedBuffer(entry.ref_name))
                        AppendHexDump(packed->data(), packed->size(), out);
                } else {
                    list_.DisplayHex(entry.ref_name, false, false, out);
                }
            } else {
                AppendHexDump(entry.data.data(), entry.data.size(), out);
            }
        }
        return true;
    }

    // Collects the bytes of the n-th numbered buffer as hex text and prints all of it or one byte.
    // Its choice between packed form, referenced instance and own data has to stay in step with
    // PrintStructField, or the two would show different bytes for the same number.
    bool PrintInstPointerElement(MsgInstance* instance, int32_t n, int32_t index, const std::string& structName,
                                 std::string& out) {
        std::string text;
        int number = 0;
        // A null instance gives an empty list, so the text stays empty. Otherwise the loop runs
        // over a temporary copy of the entries, which lives until the loop ends.
        for (const PointerBuffer& entry : instance ? instance->target_ptrs : std::vector<PointerBuffer>{}) {
            // The order of the two tests matters: the counter moves only for numbered entries.
            // With numbered, unnumbered and numbered entries, n = 2 picks the third one.
            if (!MsgInstance::IsNumbered(entry) || ++number != n)
                continue;
            if (entry.len == -1 && entry.ptr_field.fieldName == "peer_buff_ptr" && structName == "ilmessage") {
                if (const std::vector<uint8_t>* packed = list_.GetPackedBuffer(entry.ref_name))
                    AppendHexDump(packed->data(), packed->size(), text);
            } else if (entry.len == -1) {
                std::lock_guard lock(list_.Mutex());
                std::string console;
                if (MsgInstance* ref = list_.FindLocked(entry.ref_name))
                    list_.AppendHexText(*ref, text, false, console);
            } else {
                AppendHexDump(entry.data.data(), entry.data.size(), text);
            }
            break;
        }
        return PrintIndexedText(WithoutLineEnds(text), index, out);
    }

    MsgInstanceList& list_;
    const TargetTypeDB* db_;
};

// The lock is held until printing is done, because the instance found is used in place. The caller
// must name the structure the instance was made with; paths are not resolved against any other.
bool MsgInstanceList::GetFieldValue(const std::string& name, const std::string& path, const std::string& structName,
                                    int32_t index, std::string& out) {
    std::lock_guard lock(mutex_);
    MsgInstance* inst = FindLocked(name);
    if (!inst) {
        out += "The Instance: " + name + " is not defined.\r\n";
        return false;
    }
    if (inst->struct_name != structName) {
        out += "The Structure of the instance is wrong.\r\n";
        return false;
    }
    return PrintInstanceField(*inst, path, structName, index, out);
}

// Takes one of two routes. A structure the codec knows is read from its packed form, decoded to a
// PC-side image; any other is read from the flat image in target layout. Path and offset must come
// from the database of the same side as the image.
bool MsgInstanceList::PrintInstanceField(MsgInstance& instance, const std::string& path,
                                         const std::string& structName, int32_t index, std::string& out) {
    if (codec_ && codec_->IsCodecStructure(structName)) {
        ResolvedField r;
        if (!ResolvePath(dbs_.pc, path, structName, r, out))
            return false;
        // Without a packed form the stored packing error is passed on, or a general text when none
        // was recorded.
        const std::vector<uint8_t>* packed = PackedFormOf(instance);
        if (!packed) {
            out += instance.pack_error.empty() ? "No Pack Function for the msg instance!" : instance.pack_error;
            return false;
        }
        std::string box;
        const bool ok = DecodedFieldPrinter(dbs_.pc, codec_.get(), UnionTablesOf(dbs_.engine))
                            .PrintUnpackedFieldFromBuffer(*packed, path, structName, r.field, r.offset, index, false,
                                                          out, box);
        // This method has no separate channel for the message box text, so it joins the normal
        // output.
        out += box;
        return ok;
    }
    ResolvedField r;
    if (!ResolvePath(dbs_.target, path, structName, r, out) || !PrepareField(dbs_.target, r.field, out))
        return false;
    std::vector<uint8_t> image;
    int count = 0;
    std::string console;
    // The text gathered while building the flat image is shown only when that fails; on success it
    // is dropped.
    if (!GetFlatImage(instance, true, image, count, console)) {
        out += console;
        return false;
    }
    return InstanceFieldPrinter(*this, dbs_.target)
        .PrintFieldValue(image, r.offset, r.field, index, count, &instance, structName, path, out);
}

// Writes the value into the target image and, when there is a PC-side database, into the PC image,
// each at the offset its own layout gives. Only the target side decides the result and the error
// text.
bool MsgInstanceList::SetFieldValue(const std::string& name, const std::string& path, const std::string& structName,
                                    int32_t value, std::string& out) {
    std::lock_guard lock(mutex_);
    MsgInstance* inst = FindLocked(name);
    if (!inst) {
        out += "The Instance: " + name + " is not defined.\r\n";
        return false;
    }
    bool ok = true;
    if (inst->struct_name != structName) {
        out += "The Structure of the instance is wrong.\r\n";
        // The packed form is dropped on this failure as well, and on the missing-structure one
        // below; only an unknown instance leaves without touching it.
        inst->packed_data.reset();
        return false;
    }
    if (!dbs_.target || !dbs_.target->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        inst->packed_data.reset();
        return false;
    }
    const TypedValue v(TypedValue::kInt32, static_cast<uint32_t>(value));
    FieldFormat f;
    int32_t o = dbs_.target->GetFieldOffset(path, structName, 0);
    if (o >= 0 && dbs_.target->FindFieldByPath(path, structName, f, 0) &&
        InsideImage(inst->data.size(), o, f.byteSize)) {
        SetFieldValueAt(f, inst->data.data(), inst->data.size(), o, v);
    } else {
        out += FieldInvalidText(path, structName);
        ok = false;
    }
    // The offset is looked up afresh because the two sides may lay the structure out differently.
    // A path the PC side does not know is passed over in silence.
    if (dbs_.pc) {
        o = dbs_.pc->GetFieldOffset(path, structName, 0);
        if (o >= 0 && dbs_.pc->FindFieldByPath(path, structName, f, 0))
            SetFieldValueAt(f, inst->pc_data.data(), inst->pc_data.size(), o, v);
    }
    // The codec packs the PC image, so a packed form made before this write no longer matches it
    // and must not be kept.
    inst->packed_data.reset();
    return ok;
}

namespace {
// SetFieldString on one image: the text with its NUL into a char array.
// Texts (when report) as the target side gives them.
bool PutFieldString(const TargetTypeDB* db, std::vector<uint8_t>& image, const std::string& path,
                    const std::string& structName, const std::string& text, bool report, std::string& out) {
    FieldFormat f;
    const int32_t o = db->GetFieldOffset(path, structName, 0);
    if (o < 0 || !db->FindFieldByPath(path, structName, f, 0)) {
        if (report)
            out += FieldInvalidText(path, structName);
        return false;
    }
    // The terminating NUL counts: "abc" needs 4 bytes, so it fits a char[4] and is refused for a
    // char[3].
    const int64_t needed = static_cast<int64_t>(text.size()) + 1;
    if (f.byteSize < needed) {
        if (report)
            out += "Input Lenght exceeds the buffer lengh of " + path + "\r\n";
        return false;
    }
    // The typedef itself may stand for a char array, so its resolved record supplies the
    // dimensions tested below. The larger of the two sizes is kept.
    if (f.IsTypedef() && f.GetDimensionCount() == 0)
        if (const FieldFormat* resolved = db->Typedefs().Resolve(f.typeName, false)) {
            const int32_t size = f.byteSize;
            f = *resolved;
            f.byteSize = std::max(size, f.byteSize);
        }
    if (f.GetDimensionCount() > 0) {
        const int32_t d = f.GetDimension(0);
        if (d < 1) {
            if (report)
                out += "The dimension size of field name " + path + " is not greater than 0!\r\n";
            return false;
        }
        // Dropping the first dimension shows what one element is. For char[16] that is a char and
        // the text is accepted; for char[4][16] it is still an array, kind 16, and the text is
        // refused.
        FieldFormat element = f;
        element.DropFirstDimension();
        const FieldFormat* kindOf = &element;
        if (element.IsTypedef() && element.GetDimensionCount() == 0)
            if (const FieldFormat* resolved = db->Typedefs().Resolve(element.typeName, false))
                kindOf = resolved;
        const int kind = TypeKind(kindOf);
        if (kind == 0 || kind == 5) {
            // Only the bytes about to be written have to lie in the image, not the whole array.
            if (!InsideImage(image.size(), o, needed)) {
                if (report)
                    out += FieldInvalidText(path, structName);
                return false;
            }
            // c_str() guarantees the NUL after the last character, so copying size() + 1 bytes is
            // valid even for an empty text. Bytes of the array behind the NUL keep their old
            // content.
            std::copy_n(reinterpret_cast<const uint8_t*>(text.c_str()), needed, image.begin() + o);
            return true;
        }
    }
    if (report)
        out += "Field name " + path + " should be a char array\r\n";
    return false;
}
} // namespace

// Same order of checks as SetFieldValue, then the text goes into both images. The packed form is
// dropped in the end whether or not the text was accepted.
bool MsgInstanceList::SetFieldString(const std::string& name, const std::string& path,
                                     const std::string& structName, const std::string& text, std::string& out) {
    std::lock_guard lock(mutex_);
    MsgInstance* inst = FindLocked(name);
    if (!inst) {
        out += "The Instance: " + name + " is not defined.\r\n";
        return false;
    }
    if (inst->struct_name != structName) {
        out += "The Structure of the instance is wrong.\r\n";
        inst->packed_data.reset();
        return false;
    }
    if (!dbs_.target || !dbs_.target->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        inst->packed_data.reset();
        return false;
    }
    const bool ok = PutFieldString(dbs_.target, inst->data, path, structName, text, true, out);
    // The PC image is written even if the target side refused the text, and its own failure
    // changes neither the result nor the output.
    if (dbs_.pc && dbs_.pc->FindStruct(structName, false)) {
        std::string silent;
        PutFieldString(dbs_.pc, inst->pc_data, path, structName, text, false, silent);
    }
    inst->packed_data.reset();
    return ok;
}

// Both the image and the pointer count are those of the referenced instance, so the numbers in the
// image count that instance's buffers. The list's lock must be held by the caller.
bool MsgInstanceList::ReferencedFlatImage(const std::string& name, std::vector<uint8_t>& out, int& pointerCount) {
    MsgInstance* ref = FindLocked(name);
    std::string console;
    return ref && GetFlatImage(*ref, true, out, pointerCount, console);
}

namespace {
// One record of a PS descriptor segment buffer: its type and its bytes.
struct SegmentRecord {
    // GetInstBuffer expects type 0 for the leading record, 1 for a descriptor and 2 for the data
    // that follows it. The start is an offset in the whole buffer, just behind the record's four
    // head bytes, which the length does not include.
    int type = 0;
    size_t from = 0;
    size_t length = 0;
};

// Reads the record at a given offset: two little-endian 16-bit values, length and then type,
// followed by the payload. Bytes 05 00 01 00 at offset 0 give length 5, type 1 and a payload from
// 4 to 8.
bool ReadSegmentRecord(const std::vector<uint8_t>& buffer, size_t at, SegmentRecord& r) {
    if (buffer.size() < at + 4)
        return false;
    r.length = static_cast<size_t>(buffer[at] | (buffer[at + 1] << 8));
    r.type = static_cast<int16_t>(buffer[at + 2] | (buffer[at + 3] << 8));
    r.from = at + 4;
    // The first check ensures the start is not past the end, so this subtraction cannot wrap; a
    // payload reaching beyond the buffer makes the record invalid.
    return r.length <= buffer.size() - r.from;
}

// The size test has to come first, as the unsigned subtraction would wrap for a text shorter than
// the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

// Kind 1 gives the local parameters, 2 the peer buffer, 3 a piece of the segment records in the
// peer buffer, and any other value the instance's whole flat image. The index and path matter for
// kind 3 alone. A failure returns false without a text, so callers have none to show.
bool MsgInstanceList::GetInstBuffer(MsgInstance& instance, int kind, int32_t index, const std::string& path,
                                    std::vector<uint8_t>& out, int& pointerCount) {
    pointerCount = 0;
    // The first entry with the field name decides. If it refers to another instance, that one's
    // flat image and pointer count are used; its own data leaves the count at 0.
    auto entryBytes = [&](const char* fieldName) {
        for (const PointerBuffer& entry : instance.target_ptrs) {
            if (entry.ptr_field.fieldName != fieldName)
                continue;
            if (entry.len == -1)
                return ReferencedFlatImage(entry.ref_name, out, pointerCount);
            out = entry.data;
            return true;
        }
        return false;
    };
    if (kind == 1)
        return entryBytes("local_params_ptr");
    if (kind == 2)
        return entryBytes("peer_buff_ptr");
    if (kind != 3) {
        std::string console;
        return GetFlatImage(instance, true, out, pointerCount, console);
    }
    std::vector<uint8_t> buffer;
    // The helper writes into out, so out is swapped away and back: afterwards the peer buffer is
    // in the local variable and out has its former content, which stays untouched if the records
    // turn out invalid.
    std::swap(buffer, out);
    const bool found = entryBytes("peer_buff_ptr");
    std::swap(buffer, out);
    // A referenced instance may have set a count, but segment bytes are to be printed as plain
    // values, so it is cleared.
    pointerCount = 0;
    SegmentRecord header;
    if (!found || buffer.size() <= 4 || !ReadSegmentRecord(buffer, 0, header) || header.type != 0)
        return false;
    // Without an index everything behind the first record's four head bytes is returned, that
    // record's payload included.
    if (index == -1) {
        out.assign(buffer.begin() + 4, buffer.end());
        return true;
    }
    // Descriptor and data records alternate after the first one. If that has length 2, the first
    // descriptor is at 6; with a descriptor length of 8 its data record is at 18. Every step moves
    // on by at least four bytes, so an index past the last pair ends in a failed read.
    size_t at = header.from + header.length;
    for (int32_t pair = 0;; ++pair) {
        SegmentRecord descriptor, data;
        if (!ReadSegmentRecord(buffer, at, descriptor) || descriptor.type != 1)
            return false;
        at = descriptor.from + descriptor.length;
        if (!ReadSegmentRecord(buffer, at, data) || data.type != 2)
            return false;
        at = data.from + data.length;
        if (pair == index) {
            // Both records of the pair are read and checked before one is chosen: the data for a
            // path ending in "data_buffer_ptr", the descriptor for any other.
            const SegmentRecord& r = EndsWith(path, "data_buffer_ptr") ? data : descriptor;
            out.assign(buffer.begin() + r.from, buffer.begin() + r.from + r.length);
            return true;
        }
    }
}

// Here structName is the layout to be laid over one of the instance's buffers, while the instance
// itself has to be an ilmessage. Offset and field are set only on success. The list's lock must be
// held, and the returned pointer is good only while it is.
MsgInstance* MsgInstanceList::FindIlmessageField(const TargetTypeDB* db, const std::string& name,
                                                 const std::string& path, const std::string& structName,
                                                 int32_t& offset, FieldFormat& field, std::string& out) {
    if (!db || !db->FindStruct(structName, false)) {
        out += StructMissingText(structName);
        return nullptr;
    }
    MsgInstance* inst = FindLocked(name);
    if (!inst) {
        out += "The Instance: " + name + " is not defined.\r\n";
        return nullptr;
    }
    if (inst->struct_name != "ilmessage") {
        out += "The Structure of the instance must be ilmessage.\r\n";
        return nullptr;
    }
    ResolvedField r;
    if (!ResolvePath(db, path, structName, r, out))
        return nullptr;
    offset = r.offset;
    field = r.field;
    return inst;
}

// Finds the field in the target layout, fetches the buffer of the wanted kind and prints the field
// out of it, all under one lock because the instance is used until the end.
bool MsgInstanceList::PrintInstBufferField(const std::string& name, const std::string& path,
                                           const std::string& structName, int kind, int32_t index,
                                           std::string& out) {
    std::lock_guard lock(mutex_);
    ResolvedField r;
    MsgInstance* inst = FindIlmessageField(dbs_.target, name, path, structName, r.offset, r.field, out);
    if (!inst)
        return false;
    std::vector<uint8_t> buffer;
    int count = 0;
    if (!GetInstBuffer(*inst, kind, index, path, buffer, count))
        return false;
    // For segment data the buffer itself is the answer: the whole data record is printed on one
    // line, and the field's offset and type are not applied.
    if (kind == 3 && EndsWith(path, "data_buffer_ptr")) {
        std::string text;
        AppendHexDump(buffer.data(), buffer.size(), text);
        out += WithoutLineEnds(text);
        return true;
    }
    if (!PrepareField(dbs_.target, r.field, out))
        return false;
    // The index has already served to choose the segment pair, so the field is printed without
    // one.
    return InstanceFieldPrinter(*this, dbs_.target)
        .PrintFieldValue(buffer, r.offset, r.field, -1, count, inst, structName, path, out);
}

// The bytes belong to no instance, so the printer gets a count of 0 and a null instance: pointer
// fields come out as plain values and no buffer sections follow a structure.
bool MsgInstanceList::PrintDbReadBufferField(const std::vector<uint8_t>& buffer, const std::string& path,
                                             const std::string& structName, std::string& out) {
    const TargetTypeDB* db = Databases().target;
    ResolvedField r;
    if (!ResolvePath(db, path, structName, r, out) || !PrepareField(db, r.field, out))
        return false;
    return InstanceFieldPrinter(*this, db).PrintFieldValue(buffer, r.offset, r.field, -1, 0, nullptr, structName,
                                                           path, out);
}

// Resolves the path in the PC-side database because the bytes are decoded to a PC-side image
// before the field is read; the target offsets would not fit it.
bool MsgInstanceList::PrintInstFieldUnpacked(const std::string& name, const std::string& path,
                                             const std::string& structName, bool peer, bool textFlag,
                                             std::string& out, std::string& messageBox) {
    std::lock_guard lock(mutex_);
    ResolvedField r;
    MsgInstance* inst = FindIlmessageField(dbs_.pc, name, path, structName, r.offset, r.field, out);
    if (!inst)
        return false;
    std::vector<uint8_t> buffer;
    int count = 0;
    // The peer flag selects the peer buffer or the local parameters. The pointer count is required
    // by the call but not used, since the decoder works from the packed bytes alone.
    if (!GetInstBuffer(*inst, peer ? 2 : 1, -1, path, buffer, count))
        return false;
    return DecodedFieldPrinter(dbs_.pc, codec_.get(), UnionTablesOf(dbs_.engine))
        .PrintUnpackedFieldFromBuffer(buffer, path, structName, r.field, r.offset, -1, textFlag, out, messageBox);
}
