/*
 * Compares helpers that append numbers and C strings to a std::string with the output of snprintf
 * or with fixed texts.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// The buffer is ample: the longest text asked for here, the smallest int64_t, has 20 characters.
std::string Printed(const char* format, auto... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The writers give what printf gives for the conversions they stand for.
TEST(NumberText, WritesWhatPrintfWrites) {
    const int64_t signedCases[] = {0, 7, -7, 9, 10, 99, 100, -100, 12345, -2, 2147483647, -2147483648LL,
                                   std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
    for (const int64_t v : signedCases) {
        // The leading "x" shows that the helper appends and does not overwrite.
        std::string s = "x";
        AppendSignedText(s, v);
        EXPECT_EQ(s, "x" + Printed("%" PRId64, v)) << v;
    }
    const uint64_t unsignedCases[] = {0, 5, 42, 999, 1000, 65535, 4294967295u, std::numeric_limits<uint64_t>::max()};
    for (const uint64_t v : unsignedCases) {
        // The width is a minimum filled with zeros: 5 at width 3 gives "005", while 65535 at width
        // 2 stays whole.
        for (const int width : {0, 2, 3, 4}) {
            std::string s;
            AppendUnsignedText(s, v, width);
            EXPECT_EQ(s, Printed("%0*" PRIu64, width, v)) << v << " width " << width;
        }
        std::string hex;
        AppendHexText(hex, v, 8);
        EXPECT_EQ(hex, Printed("%08" PRIX64, v)) << v;
    }
}

// A text with a zero byte is written up to it, as "%s" of its c_str().
TEST(NumberText, CTextEndsAtTheFirstZeroByte) {
    const struct {
        // The explicit lengths in the table are needed, because building a string from a bare
        // literal would already stop at the zero byte.
        std::string text;
        const char* written;
    } cases[] = {{"", ""}, {"plain", "plain"}, {std::string("cut\0here", 8), "cut"}, {std::string("\0x", 2), ""}};
    for (const auto& c : cases) {
        std::string s = "[";
        AppendCText(s, c.text);
        EXPECT_EQ(s, std::string("[") + c.written) << c.written;
    }
}

} // namespace
