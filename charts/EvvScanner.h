#pragma once
// The token scanner of the event pattern file ("evv.pd") and of the layer-1
// texts the event view classifies. One hand-written scanner serves both: at
// each position every rule is tried, the longest match wins and, between
// matches of equal length, the earlier rule. Letters match without regard to
// case.
//
//   rule  match                                        token
//   1     blank or tab                                 skipped
//   2     line feed, optionally after a carriage return line end (pattern) / skipped (text)
//   3     [+-]?(0|[1-9][0-9]*)                         integer (atoi)
//   4     0x hex digits                                integer ("%X")
//   5     0 octal digits (at least one)                integer ("%o")
//   6     [01]+ followed by B                          integer (binary)
//   7     [+-]? digits . digits?, or . digits, exponent optional;
//         or [+-]? digits exponent                     real (atof)
//   8     [A-Za-z0-9_]+                                identifier (first 255 characters)
//   9     "..." without " or line feed inside          quoted string (cut to 255)
//   10-13 %INTEGER% %DOUBLE% %STRING% %KEYWORD%        wildcard
//   14    any other character but line feed            single character
//
// The two scanners number the token types differently (PatternType and
// TextType); a token keeps its kind in the pattern file's numbering.
// Text values point into the scanned input (valid while it lives).
#include <cstdint>
#include <string_view>
#include <vector>

enum class EvvTokenKind : int32_t {
    AnyInteger = 0,
    AnyDouble = 1,
    AnyString = 2,
    AnyKeyword = 3,
    Integer = 4,
    Real = 5,
    QuotedString = 6,
    Identifier = 7,
    Character = 8,
    LineEnd = 9,
};

struct EvvToken {
    EvvTokenKind kind = EvvTokenKind::Character;
    int32_t integer = 0;
    double real = 0;
    std::string_view text; // quoted string (without quotes) or identifier
    char character = 0;

    // The type as the pattern scanner numbers it (0..9).
    int32_t PatternType() const { return static_cast<int32_t>(kind); }
    // The type as the text scanner numbers it (wildcards 5..8, integer 0,
    // real 1, string 2, identifier 3, character 4; line ends are skipped).
    int32_t TextType() const;
};

class EvvScanner {
public:
    static constexpr size_t kMaxText = 255;

    // keepLineEnds: the pattern scanner (line ends are tokens).
    EvvScanner(std::string_view input, bool keepLineEnds) : in_(input), keepLineEnds_(keepLineEnds) {}

    // The next token; false at the end of the input.
    bool Next(EvvToken& token);
    size_t Position() const { return pos_; }

    // Every token of input (the text scanner's order, line ends skipped
    // unless keepLineEnds).
    static std::vector<EvvToken> ScanAll(std::string_view input, bool keepLineEnds);

private:
    std::string_view in_;
    size_t pos_ = 0;
    bool keepLineEnds_;
};
