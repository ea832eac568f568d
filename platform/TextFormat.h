#pragma once
// Message texts: printf-style texts (made or appended to a string), texts
// with one "%s" place, and the digits of hexadecimal texts.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

// The text printf would print for format and its arguments.
__attribute__((format(printf, 1, 2))) inline std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
    }
    va_end(again);
    return text;
}

// format with its first "%s" replaced by value; format unchanged without one.
inline std::string FillFirstString(std::string_view format, std::string_view value) {
    const size_t at = format.find("%s");
    if (at == std::string_view::npos)
        return std::string(format);
    std::string text(format.substr(0, at));
    text += value;
    text += format.substr(at + 2);
    return text;
}

// The value of a hexadecimal digit of either case; -1 for any other character.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends printf-formatted text.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
