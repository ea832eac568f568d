#pragma once
// Hand-written bytes for fixtures: hexadecimal pairs; every other character
// (blanks, "|" separators, line ends) is ignored.
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> HexBytes(std::string_view text) {
    std::vector<uint8_t> out;
    int high = -1;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isxdigit(u))
            continue;
        const int v = std::isdigit(u) ? c - '0' : std::tolower(u) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}
