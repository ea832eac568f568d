#pragma once
// Case folding of record texts for searches: only the letters a to z change.
#include <cstddef>
#include <string>

inline void ToUpperAscii(std::string& s, size_t from = 0) {
    // Without a branch, so that the compiler folds many characters at once
    // (every record's text a search examines passes through here).
    char* const p = s.data();
    const size_t n = s.size();
    for (size_t i = from; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        p[i] = static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26u ? 32u : 0u));
    }
}
