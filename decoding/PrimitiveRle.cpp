/*
 * Expands word run-length data in one forward pass, walking the 32 bits of each control word from
 * the lowest. The only successful exit is the test against the end mark after an item; the other
 * returns leave ok false, though words may already be in the destination.
 */
#include "PrimitiveRle.h"

#include <cstring>

namespace {
uint32_t LoadWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

int DecompressPrimitiveRLE(const uint8_t* source, uint8_t* destination, int sourceLength, int capacity,
                           bool& ok) {
    ok = false;
    if (!source || !destination || sourceLength <= 4)
        return 0;
    // Positions are 64-bit so that adding 4 near the int limit cannot overflow before the
    // comparisons.
    const int64_t size = sourceLength;
    // A size of 10 gives an end mark of 8, so two words complete the output.
    const int64_t endMark = static_cast<int64_t>(LoadWord(source) & ~3u);
    int64_t consumed = 4;
    int64_t written = 0;
    while (consumed < size) {
        if (size - consumed < 4)
            return 0;
        const uint32_t control = LoadWord(source + consumed);
        consumed += 4;
        for (int bit = 0; bit < 32; ++bit) {
            if (consumed >= size || written >= capacity || size - consumed < 4)
                return 0;
            const uint8_t* word = source + consumed;
            consumed += 4;
            std::memcpy(destination + written, word, 4);
            written += 4;
            // A set bit with n = 2 puts the word out three times, 12 bytes in all.
            if (control & (1u << bit)) {
                if (size - consumed < 4)
                    return 0;
                uint32_t repeats = LoadWord(source + consumed);
                consumed += 4;
                for (; repeats > 0; --repeats) {
                    if (written >= capacity)
                        return 0;
                    std::memcpy(destination + written, word, 4);
                    written += 4;
                }
            }
            if (written >= endMark) {
                ok = true;
                return static_cast<int>(written);
            }
        }
    }
    return 0;
}
