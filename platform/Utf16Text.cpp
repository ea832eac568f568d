#include "Utf16Text.h"

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {
size_t Utf8Length(uint32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}
} // namespace

std::string Utf16LeToUtf8(const uint8_t* data, size_t bytes, const Utf16Limits& limits) {
    std::string out;
    if (!data)
        return out;
    const size_t units = bytes / 2;
    auto unit = [data](size_t i) {
        return static_cast<uint32_t>(data[2 * i]) | static_cast<uint32_t>(data[2 * i + 1]) << 8;
    };
    size_t chars = 0;
    for (size_t i = 0; i < units && chars < limits.maxChars; ++i, ++chars) {
        uint32_t code = unit(i);
        if (code == 0)
            break;
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = limits.loneSurrogate;
        }
        if (out.size() + Utf8Length(code) > limits.maxBytes)
            break;
        AppendUtf8(out, code);
    }
    return out;
}
