#pragma once
// Case folding of record texts for searches: only the letters a to z change.
#include <cstddef>
#include <string>

inline void ToUpperAscii(std::string& s, size_t from = 0) {
    for (size_t i = from; i < s.size(); ++i) {
        char& c = s[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}
