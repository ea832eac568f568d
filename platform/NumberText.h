#pragma once
// Number texts without the printf family: the digits of a value written
// backwards into a buffer, and the few conversions the hot text writers
// need (%d, %u, %0Nu, %08X), appended to a string.
#include <cstddef>
#include <cstdint>
#include <string>

// The digits of magnitude in base 8, 10 or 16, written backwards ending at
// end (which needs 22 bytes before it at most); returns the first digit.
inline char* WriteNumberDigits(uint64_t magnitude, unsigned base, bool upper, char* end) {
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    char* p = end;
    if (base == 10) {
        while (magnitude >= 100) {
            const size_t pair = static_cast<size_t>(magnitude % 100) * 2;
            magnitude /= 100;
            *--p = kPairs[pair + 1];
            *--p = kPairs[pair];
        }
        if (magnitude >= 10) {
            const size_t pair = static_cast<size_t>(magnitude) * 2;
            *--p = kPairs[pair + 1];
            *--p = kPairs[pair];
        } else {
            *--p = static_cast<char>('0' + magnitude);
        }
        return p;
    }
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const unsigned shift = base == 16 ? 4 : 3;
    do {
        *--p = digitSet[magnitude & (base - 1)];
        magnitude >>= shift;
    } while (magnitude != 0);
    return p;
}

// The digits of value in base 10 or 16 (upper case), at least width of
// them with leading zeros.
inline void AppendNumberDigits(std::string& out, uint64_t value, unsigned base, int width) {
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    const char* first = WriteNumberDigits(value, base, true, end);
    for (int n = static_cast<int>(end - first); n < width; ++n)
        out.push_back('0');
    out.append(first, static_cast<size_t>(end - first));
}

// printf's "%u" of value, at least width digits with leading zeros ("%0*u").
inline void AppendUnsignedText(std::string& out, uint64_t value, int width = 0) {
    AppendNumberDigits(out, value, 10, width);
}

// printf's "%d" of value.
inline void AppendSignedText(std::string& out, int64_t value) {
    if (value < 0) {
        out.push_back('-');
        AppendUnsignedText(out, 0 - static_cast<uint64_t>(value));
    } else {
        AppendUnsignedText(out, static_cast<uint64_t>(value));
    }
}

// printf's "%0*X" of value (upper-case hexadecimal digits, at least width).
inline void AppendHexText(std::string& out, uint64_t value, int width) {
    AppendNumberDigits(out, value, 16, width);
}

// What printf's "%s" of text.c_str() writes: text up to its first zero byte.
inline void AppendCText(std::string& out, const std::string& text) {
    const size_t zero = text.find('\0');
    out.append(text, 0, zero == std::string::npos ? text.size() : zero);
}
