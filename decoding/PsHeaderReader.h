#pragma once
// Reads the header structure of a PS frame by field name, as every PS parser
// does: the structure is looked up by name in the frame's database, each
// field is read with its declared type in processor 0's byte order, and a
// missing structure or required field is reported through the decoder with
// the system's texts:
//   "struct <name> is not defined."
//   "There isn't field \"<field>\" in <name>."
//
// A parser names its fields once, in a table (HeaderFieldSpec), and reads
// them by their index in it. The lookups are done once per database content
// and kept in a HeaderLayout (a work area keeps one per header structure; a
// local one gives a lookup per frame): it is redone when the frame's
// database or that database's content generation differs.
//
// The payload is hostile: nothing is read outside it. A field that is
// declared but cannot be read (outside the payload, or of a size other than
// 1, 2, 4 or 8 bytes) reads as 0.
#include <cstdint>
#include <string_view>
#include <vector>

#include "PsFrameParsers.h"

class DataFormat;
class FieldFormat;

// One field a parser reads.
struct HeaderFieldSpec {
    const char* name;
    // Module, SAP and message ids: when the declared type is a typedef of an
    // enumeration, the field is read with the enumeration's base type.
    bool identifier = false;
    // When the declared type's name is this one (e.g. "os_uint32"), the field
    // is taken as a little-endian word of that type's width, whatever the
    // target's byte order; other types go through the typed reader.
    const char* expectedType = nullptr;
};

// A field of the structure as resolved for reading.
struct HeaderField {
    bool present = false;
    int8_t width = 0; // bytes read: 1, 2, 4 or 8; 0 reads as 0
    bool isSigned = false;
    int32_t offset = 0;
    int32_t byteSize = 0;          // the whole member
    int32_t elementCount = 1;      // arrays: product of the dimensions (0 when one is not positive)
    bool littleEndianWord = false; // of the expected type: read as a little-endian word
};

// The lookups of one header structure in one database content.
struct HeaderLayout {
    const TargetTypeDB* db = nullptr;
    uint64_t generation = 0;
    std::string_view structName;
    const HeaderFieldSpec* specs = nullptr;
    const DataFormat* format = nullptr; // null: not defined
    int size = 0;
    std::vector<HeaderField> fields; // in the order of the specs

    // Forgets everything (the next frame looks up again).
    void Reset() { db = nullptr; }
};

class PsHeaderReader {
public:
    PsHeaderReader(TraceDecoder& decoder, PsFrame& frame) : decoder_(decoder), frame_(frame) {}

    // Resolves the structure and its fields in the frame's database (with the
    // name cache for live frames), through the layout. structName and specs
    // must outlive the layout (parsers pass literals and static tables).
    // False without a report when the frame has no database; false after
    // the report when the structure is not defined or (with a
    // shortFrameText) when the payload is shorter than the structure, which
    // reports shortFrameText.
    bool Open(std::string_view structName, const char* shortFrameText, const HeaderFieldSpec* specs,
              int count, HeaderLayout& layout);
    const DataFormat* Struct() const { return layout_ ? layout_->format : nullptr; }
    TraceDecoder& Decoder() const { return decoder_; }
    // The structure's size: where the bytes after the header start.
    int Size() const { return layout_ ? layout_->size : 0; }

    bool Has(int field) const { return Field(field).present; }
    // The field's value (0 when absent or unreadable).
    int64_t Value(int field) const {
        const HeaderField& f = Field(field);
        return f.present ? Read(f.offset, f.width, f.isSigned, f.littleEndianWord) : 0;
    }
    // Where the field starts and how many bytes it declares (0 when absent):
    // report parsers take the bytes at a field's offset and measure the
    // header by its fields' widths.
    int32_t Offset(int field) const { return Field(field).offset; }
    int32_t ByteSize(int field) const { return Field(field).byteSize; }
    // A 32-bit word of the payload at offset in processor 0's byte order; 0
    // when its bytes are not all inside the payload.
    uint32_t WordAt(int64_t offset) const { return static_cast<uint32_t>(Read(offset, 4, false)); }
    // Element i of an array field read as `width` bytes (1 or 2) at the
    // element's start, the element width being the field's size divided by
    // its element count; 0 for an element the field does not have.
    uint32_t Element(int field, int i, int width) const;

    // Required fields: false after "There isn't field ..." when absent.
    bool Required(int field, int64_t& out) {
        const HeaderField& f = Field(field);
        if (!f.present) {
            ReportMissing(field);
            return false;
        }
        out = Read(f.offset, f.width, f.isSigned, f.littleEndianWord);
        return true;
    }
    // Elements 0 .. count-1 of a required array field.
    bool RequiredArray(int field, int width, int count, uint32_t* out);
    // Optional fields: false, out unchanged, when absent.
    bool Optional(int field, int64_t& out) {
        const HeaderField& f = Field(field);
        if (!f.present)
            return false;
        out = Read(f.offset, f.width, f.isSigned, f.littleEndianWord);
        return true;
    }

    // Reports "There isn't field \"<field>\" in <structure>.".
    void ReportMissing(int field);

private:
    static const HeaderField kAbsent;
    const HeaderField& Field(int field) const {
        if (!layout_ || field < 0 || static_cast<size_t>(field) >= layout_->fields.size())
            return kAbsent;
        return layout_->fields[static_cast<size_t>(field)];
    }
    void Resolve(HeaderLayout& layout, std::string_view structName, const HeaderFieldSpec* specs, int count);
    int64_t Read(int64_t offset, int width, bool isSigned, bool littleEndian = false) const {
        if (width <= 0 || offset < 0 || width > frame_.length || offset > frame_.length - width)
            return 0;
        const uint8_t* p = frame_.data + offset;
        const bool le = littleEndian || byteOrder_ == 0;
        uint64_t v = 0;
        if (le && width == 4) // the usual header word
            v = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
                static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24;
        else
            for (int i = 0; i < width; ++i)
                v |= static_cast<uint64_t>(p[i]) << (le ? 8 * i : 8 * (width - 1 - i));
        if (isSigned && width < 8) {
            const uint64_t sign = 1ull << (8 * width - 1);
            v = (v ^ sign) - sign;
        }
        return static_cast<int64_t>(v);
    }

    TraceDecoder& decoder_;
    PsFrame& frame_;
    HeaderLayout* layout_ = nullptr;
    int32_t byteOrder_ = 0;
};
