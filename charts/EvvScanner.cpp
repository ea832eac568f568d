/*
 * Splits text into typed tokens. At the current position Next runs the matchers that can start
 * with the character found there; each returns the length it would take, or 0 for no match, and
 * none moves the position. The longest length then decides which rule converts the lexeme and how
 * far the scanner advances. ScanAll repeats this to the end of the input.
 */
#include "EvvScanner.h"

#include <cstdlib>
#include <string>

namespace {

// Plain range tests do not depend on the locale, and a char with a negative value simply fails
// them.
bool EvvIsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool EvvIsWordChar(char c) {
    return EvvIsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
char EvvLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Digits from p on: the count.
size_t EvvDigitRun(std::string_view s, size_t p) {
    size_t n = 0;
    while (p + n < s.size() && EvvIsDigit(s[p + n]))
        ++n;
    return n;
}

size_t EvvSignLength(std::string_view s, size_t p) {
    return p < s.size() && (s[p] == '+' || s[p] == '-') ? 1 : 0;
}

// Rule 3: [+-]?(0|[1-9][0-9]*).
size_t EvvMatchInteger(std::string_view s, size_t p) {
    const size_t sign = EvvSignLength(s, p);
    const size_t q = p + sign;
    if (q >= s.size() || !EvvIsDigit(s[q]))
        return 0;
    // A leading zero ends the integer at once. "-012" therefore gives 0 and then 12 as separate
    // tokens, while "012" goes to the longer octal match and gives 10.
    if (s[q] == '0')
        return sign + 1;
    return sign + EvvDigitRun(s, q);
}

// Rule 4: 0[xX][0-9a-fA-F]+.
size_t EvvMatchHex(std::string_view s, size_t p) {
    // Needs at least one character after the x. "0x" alone fails here and is left to the word
    // rule.
    if (p + 2 >= s.size() || s[p] != '0' || EvvLower(s[p + 1]) != 'x')
        return 0;
    size_t n = 0;
    while (p + 2 + n < s.size()) {
        const char c = EvvLower(s[p + 2 + n]);
        if (!EvvIsDigit(c) && !(c >= 'a' && c <= 'f'))
            break;
        ++n;
    }
    return n ? n + 2 : 0;
}

// Rule 5: 0[0-7]+.
size_t EvvMatchOctal(std::string_view s, size_t p) {
    if (p >= s.size() || s[p] != '0')
        return 0;
    size_t n = 0;
    while (p + 1 + n < s.size() && s[p + 1 + n] >= '0' && s[p + 1 + n] <= '7')
        ++n;
    return n ? n + 1 : 0;
}

// Rule 6: [01]+[bB].
size_t EvvMatchBinary(std::string_view s, size_t p) {
    size_t n = 0;
    while (p + n < s.size() && (s[p + n] == '0' || s[p + n] == '1'))
        ++n;
    // Without the closing b the digits do not count as binary and are left to the other rules.
    if (n == 0 || p + n >= s.size() || EvvLower(s[p + n]) != 'b')
        return 0;
    return n + 1;
}

// [eE][+-]?[0-9]+ at p: its length, 0 when absent.
size_t EvvExponent(std::string_view s, size_t p) {
    if (p >= s.size() || EvvLower(s[p]) != 'e')
        return 0;
    const size_t sign = EvvSignLength(s, p + 1);
    const size_t digits = EvvDigitRun(s, p + 1 + sign);
    // An exponent without digits is not taken: "1e+" becomes the identifier "1e" and the character
    // '+'.
    return digits ? 1 + sign + digits : 0;
}

// Rule 7: [+-]?([0-9]+\.[0-9]*|\.[0-9]+)(exp)? | [+-]?[0-9]+ exp.
size_t EvvMatchReal(std::string_view s, size_t p) {
    const size_t sign = EvvSignLength(s, p);
    size_t q = p + sign;
    const size_t lead = EvvDigitRun(s, q);
    q += lead;
    if (q < s.size() && s[q] == '.') {
        const size_t tail = EvvDigitRun(s, q + 1);
        // A point needs a digit on at least one side. "5." and ".5" are reals, "." alone becomes a
        // single character.
        if (lead == 0 && tail == 0)
            return 0;
        q += 1 + tail;
        q += EvvExponent(s, q);
        return q - p;
    }
    if (lead == 0)
        return 0;
    // Without a point the exponent is required, so plain "12" is left to the integer rule.
    const size_t e = EvvExponent(s, q);
    return e ? q + e - p : 0;
}

// Rule 8: [A-Za-z0-9_]+.
size_t EvvMatchWord(std::string_view s, size_t p) {
    size_t n = 0;
    while (p + n < s.size() && EvvIsWordChar(s[p + n]))
        ++n;
    return n;
}

// Rule 9: "[^"\n]*".
size_t EvvMatchQuoted(std::string_view s, size_t p) {
    // A quote that is not closed on its line gives 0; Next then returns the quote mark as a single
    // character and scans on behind it.
    if (p >= s.size() || s[p] != '"')
        return 0;
    for (size_t q = p + 1; q < s.size(); ++q) {
        if (s[q] == '"')
            return q + 1 - p;
        if (s[q] == '\n')
            return 0;
    }
    return 0;
}

// The entries have to stay in lower case, because only the input is lowered before the comparison,
// and in the order of the first four EvvTokenKind values, to which Next casts the index.
constexpr std::string_view kEvvWildcards[4] = {"%integer%", "%double%", "%string%", "%keyword%"};

// Rules 10-13: the wildcard's length, 0 for none; which: its index.
size_t EvvMatchWildcard(std::string_view s, size_t p, int& which) {
    if (p >= s.size() || s[p] != '%')
        return 0;
    for (int i = 0; i < 4; ++i) {
        const std::string_view w = kEvvWildcards[i];
        if (s.size() - p < w.size())
            continue;
        bool same = true;
        for (size_t k = 1; k < w.size() && same; ++k)
            same = EvvLower(s[p + k]) == w[k];
        if (same) {
            which = i;
            return w.size();
        }
    }
    return 0;
}

// The C library's conversions of a matched lexeme.
int32_t EvvConvert(std::string_view lexeme, int base, bool isSigned) {
    // The C functions need a terminating zero, which a string_view does not promise. Lexemes of up
    // to 39 characters are copied to the stack, longer ones to the string, declared out here so
    // that text stays valid.
    char small[40];
    std::string large;
    const char* text = small;
    if (lexeme.size() < sizeof small) {
        lexeme.copy(small, lexeme.size());
        small[lexeme.size()] = '\0';
    } else {
        large.assign(lexeme);
        text = large.c_str();
    }
    if (isSigned)
        return static_cast<int32_t>(std::strtol(text, nullptr, base));
    // Keeps the 32-bit pattern, so hexadecimal FFFFFFFF becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(text, nullptr, base)));
}

double EvvConvertReal(std::string_view lexeme) {
    std::string text(lexeme);
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

int32_t EvvToken::TextType() const {
    // Both shifts rely on the order of the enumeration: AnyInteger 0 becomes 5, Integer 4 becomes
    // 0 and Character 8 becomes 4.
    switch (kind) {
    case EvvTokenKind::AnyInteger:
    case EvvTokenKind::AnyDouble:
    case EvvTokenKind::AnyString:
    case EvvTokenKind::AnyKeyword:
        return static_cast<int32_t>(kind) + 5;
    case EvvTokenKind::LineEnd:
        return -1;
    default:
        return static_cast<int32_t>(kind) - 4;
    }
}

bool EvvScanner::Next(EvvToken& token) {
    const std::string_view s = in_;
    while (pos_ < s.size()) {
        const size_t p = pos_;
        const char c = s[p];
        // Rules 1 and 2 (nothing else starts with a blank, a tab or a line feed;
        // a carriage return alone falls through to rule 14).
        if (c == ' ' || c == '\t') {
            ++pos_;
            continue;
        }
        if (c == '\n' || (c == '\r' && p + 1 < s.size() && s[p + 1] == '\n')) {
            pos_ += c == '\n' ? 1 : 2;
            if (!keepLineEnds_)
                continue;
            token = EvvToken{};
            token.kind = EvvTokenKind::LineEnd;
            return true;
        }
        // The longest match; the earlier rule on a tie (strictly longer wins).
        int rule = 14;
        // Starting from one character under rule 14 guarantees progress and a token for unknown
        // characters. A length of 0 can never win, and a one-character match of an earlier rule
        // wins the tie.
        size_t best = 1;
        auto consider = [&](int r, size_t length) {
            if (length > best || (length == best && r < rule)) {
                best = length;
                rule = r;
            }
        };
        int wildcard = 0;
        if (EvvIsDigit(c) || c == '+' || c == '-' || c == '.') {
            consider(3, EvvMatchInteger(s, p));
            consider(4, EvvMatchHex(s, p));
            consider(5, EvvMatchOctal(s, p));
            consider(6, EvvMatchBinary(s, p));
            consider(7, EvvMatchReal(s, p));
        }
        // Tried for digits as well: "12ab" is one identifier because 4 beats the integer's 2.
        // "101b" and "1e5" tie with the word rule and stay binary and real.
        if (EvvIsWordChar(c))
            consider(8, EvvMatchWord(s, p));
        if (c == '"')
            consider(9, EvvMatchQuoted(s, p));
        if (c == '%')
            consider(10, EvvMatchWildcard(s, p, wildcard));
        const std::string_view lexeme = s.substr(p, best);
        // Moves past the whole lexeme even if its text is cut below, so the remainder of a long
        // word is not scanned as a second token.
        pos_ = p + best;
        // Clears values left from the previous token, since a case sets only the fields of its own
        // kind.
        token = EvvToken{};
        switch (rule) {
        case 3:
            token.kind = EvvTokenKind::Integer;
            token.integer = EvvConvert(lexeme, 10, true);
            break;
        case 4:
            token.kind = EvvTokenKind::Integer;
            token.integer = EvvConvert(lexeme.substr(2), 16, false);
            break;
        case 5:
            token.kind = EvvTokenKind::Integer;
            token.integer = EvvConvert(lexeme, 8, false);
            break;
        case 6: {
            uint32_t value = 0;
            // Stops before the closing b: "110B" gives 6. Beyond 32 digits the leading bits are
            // shifted out.
            for (size_t i = 0; i + 1 < lexeme.size(); ++i)
                value = (value << 1) | static_cast<uint32_t>(lexeme[i] - '0');
            token.kind = EvvTokenKind::Integer;
            token.integer = static_cast<int32_t>(value);
            break;
        }
        case 7:
            token.kind = EvvTokenKind::Real;
            token.real = EvvConvertReal(lexeme);
            break;
        case 8:
            token.kind = EvvTokenKind::Identifier;
            token.text = lexeme.substr(0, kMaxText);
            break;
        case 9:
            token.kind = EvvTokenKind::QuotedString;
            // The quotes come off first, so the limit applies to the content alone.
            token.text = lexeme.substr(1, lexeme.size() - 2).substr(0, kMaxText);
            break;
        case 10:
            // Rule 10 stands for all four wildcards, and the index found by the matcher tells them
            // apart.
            token.kind = static_cast<EvvTokenKind>(wildcard);
            break;
        default:
            token.kind = EvvTokenKind::Character;
            token.character = c;
            break;
        }
        return true;
    }
    return false;
}

std::vector<EvvToken> EvvScanner::ScanAll(std::string_view input, bool keepLineEnds) {
    std::vector<EvvToken> tokens;
    EvvScanner scanner(input, keepLineEnds);
    EvvToken token;
    while (scanner.Next(token))
        tokens.push_back(token);
    return tokens;
}
