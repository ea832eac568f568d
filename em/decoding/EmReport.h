#pragma once
// A report structure bound for reading by field name (private to the
// decoders of EMInfoDecoder): every read goes through ReadField, bounded by
// the report's bytes.
#include <array>
#include <cstdio>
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

    // "field[i]" and "field[i][j]".
    struct Path {
        char text[96];
        Path(std::string_view field, size_t i) {
            std::snprintf(text, sizeof text, "%.*s[%zu]", static_cast<int>(field.size()), field.data(), i);
        }
        Path(std::string_view field, size_t i, size_t j) {
            std::snprintf(text, sizeof text, "%.*s[%zu][%zu]", static_cast<int>(field.size()), field.data(), i, j);
        }
        operator std::string_view() const { return text; }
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
