/*
 * Converts between UTF-16LE bytes and UTF-8, one code point at a time. Decoding stops at a zero
 * unit or a limit and replaces lone surrogates; encoding checks each UTF-8 sequence and replaces
 * bad bytes, so malformed input in either direction yields text instead of an error.
 */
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
// Must agree with the branches of AppendUtf8, since the byte limit is checked with it before
// anything is written.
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
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step skips the second
            // half, and the pair counts once toward maxChars.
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

std::vector<uint8_t> Utf8ToUtf16Le(const std::string& path) {
    std::vector<uint8_t> out;
    // Each input byte yields at most one unit, plus the terminator.
    out.reserve(2 * path.size() + 2);
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    const auto* s = reinterpret_cast<const uint8_t*>(path.data());
    const size_t n = path.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = s[i];
        // Continuation bytes expected after this lead byte; -1 for a byte that cannot start a
        // sequence.
        int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t cp = more == 0 ? b : more == 1 ? b & 0x1Fu : more == 2 ? b & 0x0Fu : b & 0x07u;
        bool ok = more >= 0 && i + size_t(more) < n;
        for (int k = 1; ok && k <= more; ++k) {
            const uint8_t c = s[i + size_t(k)];
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3Fu);
        }
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below
        // the 0x80 minimum for two bytes.
        if (ok && (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            unit(0xFFFD);
            // Only one byte is skipped, so E2 41 gives U+FFFD and then the intact A.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 | (cp >> 10));
            unit(0xDC00 | (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += size_t(more) + 1;
    }
    unit(0);
    return out;
}
