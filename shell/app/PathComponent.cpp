/*
 * Swaps bytes one for one, so UTF-8 text passes whole; different names can become the same
 * component.
 */
#include "PathComponent.h"

std::string SafePathComponent(const std::string& text) {
    if (text == "." || text == "..")
        return "_";
    std::string safe = text;
    for (char& c : safe) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    return safe;
}
