#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utf16Text.h"

namespace {

// UTF-8 to UTF-16LE, byte for byte: one to four byte sequences, a pair of
// surrogates above the basic plane, the closing zero unit; each byte of a
// malformed sequence (cut short, overlong, an encoded surrogate, beyond
// U+10FFFF, a stray continuation byte) becomes one U+FFFD and the next byte
// is read afresh.
TEST(Utf16Text, Utf8ToUtf16LeByteForByte) {
    const struct {
        const char* name;
        std::string text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", "", {0x00, 0x00}},
        {"ascii path", "/a b", {0x2F, 0x00, 0x61, 0x00, 0x20, 0x00, 0x62, 0x00, 0x00, 0x00}},
        {"two bytes", "\xC3\xA9", {0xE9, 0x00, 0x00, 0x00}},
        {"three bytes", "\xE2\x82\xAC", {0xAC, 0x20, 0x00, 0x00}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}},
        {"highest", "\xF4\x8F\xBF\xBF", {0xFF, 0xDB, 0xFF, 0xDF, 0x00, 0x00}},
        {"cut at the end", "a\xE2\x82", {0x61, 0x00, 0xFD, 0xFF, 0xFD, 0xFF, 0x00, 0x00}},
        {"cut by ascii", "\xC3" "a", {0xFD, 0xFF, 0x61, 0x00, 0x00, 0x00}},
        {"overlong", "\xC0\x80", {0xFD, 0xFF, 0xFD, 0xFF, 0x00, 0x00}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0x00, 0x00}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0x00, 0x00}},
        {"stray continuation", "\x80z", {0xFD, 0xFF, 0x7A, 0x00, 0x00, 0x00}},
        {"no such lead byte", "\xFF", {0xFD, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16Le(c.text), c.bytes) << c.name;
}

// Well-formed text comes back unchanged through the decoder the target's
// texts use.
TEST(Utf16Text, WellFormedTextRoundTrips) {
    for (const std::string text : {"", "/tmp/log.lmg", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"}) {
        const std::vector<uint8_t> bytes = Utf8ToUtf16Le(text);
        EXPECT_EQ(Utf16LeToUtf8(bytes.data(), bytes.size()), text);
    }
}

} // namespace
