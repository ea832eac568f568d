/*
 * Binds a parser's table of field names to offsets and widths from the frame's database, then
 * reads the payload by table index. Open checks whether the caller's layout still fits and has
 * Resolve refill it if not. Only a successful Open sets the current layout; without one, fields
 * count as absent. Element reads go through the bounds-checked Read, and failures reach the
 * decoder as frame errors.
 */
#include "PsHeaderReader.h"

#include <string>

#include "TargetTypeDB.h"
#include "TraceDecoder.h"

namespace {

// Width 0 makes Read return 0, so a 12-byte array has no value as a whole and is read through
// Element.
int ReadableWidth(int32_t byteSize) {
    return byteSize == 1 || byteSize == 2 || byteSize == 4 || byteSize == 8 ? byteSize : 0;
}

// A scalar counts as 1 and dimensions 3 x 4 give 12. Capping after each multiplication keeps the
// 64-bit product from overflowing.
int32_t ElementCount(const FieldFormat& field) {
    if (field.dimensions.empty() || field.GetDimensionCount() == 0)
        return 1;
    int64_t count = 1;
    for (int32_t d : field.dimensions) {
        if (d <= 0)
            return 0;
        count *= d;
        if (count > (1 << 20))
            return 1 << 20;
    }
    return static_cast<int32_t>(count);
}

} // namespace

const HeaderField PsHeaderReader::kAbsent{};

// Needs a non-null database, which Open checks first.
void PsHeaderReader::Resolve(HeaderLayout& layout, std::string_view structName, const HeaderFieldSpec* specs,
                             int count) {
    const TargetTypeDB& db = *frame_.db;
    layout.db = &db;
    layout.generation = db.ContentGeneration();
    layout.structName = structName;
    layout.specs = specs;
    layout.format = db.FindStruct(structName, frame_.Live());
    layout.size = layout.format && layout.format->byteSize > 0 ? layout.format->byteSize : 0;
    // Sized even when the structure is undefined: Open compares this size with count, so a failed
    // lookup is also kept and not repeated for each frame.
    layout.fields.assign(static_cast<size_t>(count), HeaderField{});
    if (!layout.format)
        return;
    for (int i = 0; i < count; ++i) {
        const FieldFormat* f = layout.format->FindField(specs[i].name);
        if (!f)
            continue;
        HeaderField& h = layout.fields[static_cast<size_t>(i)];
        h.present = true;
        h.offset = f->offset;
        h.byteSize = f->byteSize;
        h.elementCount = ElementCount(*f);
        h.width = static_cast<int8_t>(ReadableWidth(f->byteSize));
        h.isSigned = !f->IsUnsigned();
        // Arrays do not qualify. os_int16 gives a signed 2-byte read, other expected names an
        // unsigned 4-byte one.
        if (specs[i].expectedType && f->typeName == specs[i].expectedType && !f->dimensions.size()) {
            const std::string_view expected = specs[i].expectedType;
            h.littleEndianWord = true;
            h.width = expected == "os_int16" ? 2 : 4;
            h.isSigned = expected == "os_int16";
        }
        // Runs last so that the enumeration's base type overrides the width and sign set above; if
        // either lookup fails, those stay.
        if (specs[i].identifier) {
            // A typedef of an enumeration: the enumeration's base type.
            if (const FieldFormat* alias = db.Typedefs().Resolve(f->typeName, frame_.Live())) {
                if (const EnumContent* e = db.Enums().FindEnum(alias->typeName)) {
                    h.width = static_cast<int8_t>(ReadableWidth(e->baseType.byteSize));
                    h.isSigned = !e->baseType.IsUnsigned();
                }
            }
        }
    }
}

bool PsHeaderReader::Open(std::string_view structName, const char* shortFrameText,
                          const HeaderFieldSpec* specs, int count, HeaderLayout& layout) {
    // Cleared first, so a failed Open cannot leave the previous structure's fields readable.
    layout_ = nullptr;
    if (!frame_.db)
        return false;
    // The name is mostly the very literal the layout was made for.
    const bool sameName = (layout.structName.data() == structName.data() &&
                           layout.structName.size() == structName.size()) ||
                          layout.structName == structName;
    if (layout.db != frame_.db || layout.generation != frame_.db->ContentGeneration() ||
        layout.specs != specs || layout.fields.size() != static_cast<size_t>(count) || !sameName)
        Resolve(layout, structName, specs, count);
    // A kept layout may hold a failed lookup, so the error is reported for each frame, not just
    // the first.
    if (!layout.format) {
        std::string text = "struct ";
        text.append(structName);
        text += " is not defined.";
        decoder_.ReportFrameError(frame_, text);
        return false;
    }
    // Without a text a short frame is accepted, and fields past its end read as 0.
    if (shortFrameText && frame_.length < layout.format->byteSize) {
        decoder_.ReportFrameError(frame_, shortFrameText);
        return false;
    }
    layout_ = &layout;
    byteOrder_ = PublishedByteOrder();
    return true;
}

uint32_t PsHeaderReader::Element(int field, int i, int width) const {
    const HeaderField& f = Field(field);
    if (!f.present || i < 0 || i >= f.elementCount || f.byteSize <= 0)
        return 0;
    // A 12-byte field of 6 elements has 2-byte elements, so element 3 starts 6 bytes in. An
    // element count of 0 was already turned away by the index test, so the division is defined.
    const int64_t elementWidth = f.byteSize / f.elementCount;
    if (elementWidth <= 0)
        return 0;
    // A wider read would take in bytes of the next element.
    if (width > elementWidth)
        width = static_cast<int>(elementWidth);
    return static_cast<uint32_t>(Read(static_cast<int64_t>(f.offset) + i * elementWidth, width, false));
}

void PsHeaderReader::ReportMissing(int field) {
    std::string text = "There isn't field \"";
    if (layout_ && field >= 0 && static_cast<size_t>(field) < layout_->fields.size())
        text += layout_->specs[field].name;
    text += "\" in ";
    if (layout_)
        text.append(layout_->structName);
    text += '.';
    decoder_.ReportFrameError(frame_, text);
}

// Only the field's presence is required: elements past the array's end are stored as 0 and the
// result is still true. out needs room for count values.
bool PsHeaderReader::RequiredArray(int field, int width, int count, uint32_t* out) {
    if (!Has(field)) {
        ReportMissing(field);
        return false;
    }
    for (int i = 0; i < count; ++i)
        out[i] = Element(field, i, width);
    return true;
}
