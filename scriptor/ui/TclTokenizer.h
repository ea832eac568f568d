#pragma once
// The colouring rules of the script editor as a plain scanner: "#" starts a
// comment that runs to the line end, a digit starts a number that goes on
// over digits, "x", "X" and the hex letters, a letter or "_" starts an
// identifier (letters, digits, "_"), anything else is a token of one
// character. Numbers and comments are coloured; everything else keeps the
// plain text colour.
//
//   for (const TclColourSpan& s : ScanTclColours(std::string_view("set a 0x1F # note")))
//       ...   // {6, 4, Number}, {11, 6, Comment}
#include <cstdint>
#include <string_view>
#include <vector>

// Colours as the editor stores them (0x00BBGGRR).
inline constexpr uint32_t kTclNumberColour = 0x0000FF;  // red
inline constexpr uint32_t kTclCommentColour = 0x007F00; // dark green
inline constexpr char kTclCommentChar = '#';

enum class TclTokenKind { Number, Comment };

struct TclColourSpan {
    int start = 0;
    int length = 0;
    TclTokenKind kind = TclTokenKind::Number;
    bool operator==(const TclColourSpan&) const = default;
};

// The coloured tokens of text in order; the text between them is plain.
// Works on any character type whose values below 128 are ASCII (UTF-8
// bytes, UTF-16 code units).
template <class Char> std::vector<TclColourSpan> ScanTclColours(std::basic_string_view<Char> text) {
    auto isDigit = [](Char c) { return c >= '0' && c <= '9'; };
    auto isLetter = [](Char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isHexLetter = [](Char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X'; };
    std::vector<TclColourSpan> spans;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        const Char c = text[static_cast<size_t>(i)];
        const int start = i;
        if (c == static_cast<Char>(kTclCommentChar)) {
            while (i < n && text[static_cast<size_t>(i)] != '\r' && text[static_cast<size_t>(i)] != '\n')
                ++i;
            spans.push_back({start, i - start, TclTokenKind::Comment});
        } else if (isDigit(c)) {
            while (i < n && (isDigit(text[static_cast<size_t>(i)]) || isHexLetter(text[static_cast<size_t>(i)])))
                ++i;
            spans.push_back({start, i - start, TclTokenKind::Number});
        } else if (isLetter(c) || c == '_') {
            while (i < n && (isLetter(text[static_cast<size_t>(i)]) || isDigit(text[static_cast<size_t>(i)]) ||
                             text[static_cast<size_t>(i)] == '_'))
                ++i;
        } else {
            ++i;
        }
    }
    return spans;
}

inline std::vector<TclColourSpan> ScanTclColours(std::string_view text) {
    return ScanTclColours<char>(text);
}
