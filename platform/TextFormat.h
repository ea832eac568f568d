#pragma once
// Message texts: printf-formatted text appended to a string, and texts with
// one "%s" place.
#include <string>
#include <string_view>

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
