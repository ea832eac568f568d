#pragma once
// Message texts: printf-style texts (made or appended to a string) and texts
// with one "%s" place.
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

// Appends printf-formatted text.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
