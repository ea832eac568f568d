#pragma once
// Text the target sends as little-endian UTF-16 (file names, paths, Unicode
// trace strings) turned into UTF-8. The bytes are read within the given
// length only: an odd last byte and a missing terminator are fine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Utf16Limits {
    // Characters kept at most (a surrogate pair is one character).
    size_t maxChars = SIZE_MAX;
    // UTF-8 bytes written at most; a character that would not fit ends the text.
    size_t maxBytes = SIZE_MAX;
    // What a lone surrogate becomes.
    uint32_t loneSurrogate = 0xFFFD;
};

// Decodes up to the first NUL unit or the limits.
std::string Utf16LeToUtf8(const uint8_t* data, size_t bytes, const Utf16Limits& limits = {});

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t code);

// UTF-8 text (a path) as UTF-16LE with its terminating zero unit; malformed
// UTF-8 gives U+FFFD per bad byte.
std::vector<uint8_t> Utf8ToUtf16Le(const std::string& text);
