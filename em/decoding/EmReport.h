#pragma once
// A report structure bound for reading by field name (private to the
// decoders of EMInfoDecoder): every read goes through ReadField, bounded by
// the report's bytes.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "EMInfoDecoder.h"

struct EMInfoDecoder::Report {
    const EMInfoDecoder* decoder = nullptr;
    std::string_view name; // the structure's own (resolved) name
    const uint8_t* data = nullptr;
    size_t length = 0;

    Report() = default;
    Report(const EMInfoDecoder& d, std::string_view structName, const uint8_t* bytes, size_t size)
        : decoder(&d), name(structName), data(bytes), length(size) {}

    int64_t Read(std::string_view path, int32_t readType, int64_t defaultValue = 0) const {
        return decoder->ReadField(data, length, path, name, readType, defaultValue);
    }
    uint8_t U8(std::string_view path, int64_t defaultValue = 0) const {
        return static_cast<uint8_t>(Read(path, kU8, defaultValue));
    }
    uint16_t U16(std::string_view path, int64_t defaultValue = 0) const {
        return static_cast<uint16_t>(Read(path, kU16, defaultValue));
    }
    uint32_t U32(std::string_view path, int64_t defaultValue = 0) const {
        return static_cast<uint32_t>(Read(path, kU32, defaultValue));
    }
    bool Flag(std::string_view path) const { return IsOne(Read(path, kU8, 0)); }
    // Signed reads: s8 sign-extended into 32 bits, s16, s32.
    int32_t S8(std::string_view path, int64_t defaultValue = 0) const {
        return static_cast<int32_t>(Read(path, kS8, defaultValue));
    }
    int16_t S16(std::string_view path) const { return static_cast<int16_t>(Read(path, kS16, 0)); }
    int32_t S32(std::string_view path) const { return static_cast<int32_t>(Read(path, kS32, 0)); }

    // "field[i]" and "field[i][j]".
    struct Path {
        char text[96];
        size_t size = 0;
        Path(std::string_view field, size_t i) {
            Append(field);
            Index(i);
        }
        Path(std::string_view field, size_t i, size_t j) {
            Append(field);
            Index(i);
            Index(j);
        }
        operator std::string_view() const { return {text, size}; }

    private:
        // Built by hand: a formatted print per element cost more than the
        // field's lookup and read together. Cut at the buffer's end.
        void Append(std::string_view part) {
            const size_t n = std::min(part.size(), sizeof text - size);
            std::memcpy(text + size, part.data(), n);
            size += n;
        }
        void Index(size_t i) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            Append("[");
            Append({digits, static_cast<size_t>(end - digits)});
            Append("]");
        }
    };
    // Every element, read as an unsigned byte (or 16-bit value).
    template <size_t N> void U8s(std::string_view field, std::array<uint8_t, N>& out, int64_t dflt = 0) const {
        for (size_t i = 0; i < N; ++i)
            out[i] = U8(Path(field, i), dflt);
    }
    template <size_t N> void U16s(std::string_view field, std::array<uint16_t, N>& out) const {
        for (size_t i = 0; i < N; ++i)
            out[i] = U16(Path(field, i));
    }
    template <size_t N, size_t M>
    void U8s(std::string_view field, std::array<std::array<uint8_t, M>, N>& out) const {
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < M; ++j)
                out[i][j] = U8(Path(field, i, j));
    }
};

// The record structure name when the database has it and length bytes hold
// it (the entry check of the whole-record readers), else null.
inline const DataFormat* RecordFormat(const TargetTypeDB* db, std::string_view name, const uint8_t* data,
                                      size_t length) {
    if (!db || !data)
        return nullptr;
    const DataFormat* format = db->FindStruct(name, false);
    if (!format || format->byteSize < 0 || length < static_cast<size_t>(format->byteSize))
        return nullptr;
    return format;
}

// The fields of one "rr_em_lai_info_struct" (the LAI report and the
// measurement report's nc_lai records).
inline void ReadLaiRecord(const EMInfoDecoder::Report& r, RrEmLaiInfo& g) {
    r.U8s("mcc", g.mcc);
    r.U8s("mnc", g.mnc);
    r.U8s("lac", g.lac);
    g.cell_id = r.U16("cell_id");
    g.rac = r.U8("rac");
    g.nmo = r.U8("nmo");
    g.supported_Band = r.U8("supported_Band");
}

template <class Read>
void EMInfoDecoder::WalkArray(const Report& r, std::string_view field, size_t count, Read&& read) {
    const FieldCacheEntry* f = LookUpField(field, r.name);
    if (!f || !f->found)
        return;
    const DataFormat* element = database_->FindStruct(f->field.typeName, false);
    if (!element || element->byteSize <= 0)
        return;
    const auto size = static_cast<size_t>(element->byteSize);
    const auto first = static_cast<size_t>(f->offset);
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = first + i * size;
        // Only elements wholly inside the report.
        if (offset > r.length || size > r.length - offset)
            return;
        read(r.data + offset, size, static_cast<int32_t>(i));
    }
}
