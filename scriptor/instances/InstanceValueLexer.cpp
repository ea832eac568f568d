/*
 * Splits the text of instance values into tokens: identifiers, null words, numbers, characters,
 * strings and single punctuation characters. Reset sets the text, then each call of Next skips
 * blanks and comments and returns one token, until it returns the end token. Number lengths are
 * measured by MatchNumber and integer values computed by NumberValue. The read position and the
 * line count are shared state that Next and SkipTo move together, so any step over a line end has
 * to count it.
 */
#include "InstanceValueLexer.h"

#include <cctype>

namespace {
bool IsLetter(char c) {
    // The cast matters: isalpha is undefined for negative char values other than EOF.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsIntegerSuffix(char c) {
    return c == 'u' || c == 'U' || c == 'l' || c == 'L';
}
bool IsFloatSuffix(char c) {
    return c == 'f' || c == 'F' || c == 'l' || c == 'L';
}

// Digits of a number text as a 64-bit value (wrapping), cut to 32 bits.
int32_t NumberValue(std::string_view digits, int base) {
    // Reading stops at the first character that is no digit, which drops suffixes: "10UL" gives
    // 10. Only the low 32 bits are kept, so "0xFFFFFFFF" gives -1.
    uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (IsDigit(c))
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}
} // namespace

// Also switches capturing off and empties the captured text, so a caller that wants capture must
// turn it on after this call.
void InstanceValueLexer::Reset(std::string_view text) {
    text_ = text;
    pos_ = 0;
    lineCount_ = 0;
    CaptureActive = false;
    CaptureText.clear();
}

void InstanceValueLexer::SkipTo(size_t end) {
    for (; pos_ < end && pos_ < text_.size(); ++pos_)
        if (text_[pos_] == '\n')
            ++lineCount_;
}

// Returns the length of the number at from, suffixes included, or 0 when there is none. It moves
// nothing; Next does the advancing.
size_t InstanceValueLexer::MatchNumber(size_t from, bool& isFloat, bool& isHex) const {
    isFloat = false;
    isHex = false;
    // Hexadecimal: 0x, digits, integer suffixes.
    if (At(from) == '0' && (At(from + 1) == 'x' || At(from + 1) == 'X') && IsHexDigit(At(from + 2))) {
        size_t i = from + 2;
        while (IsHexDigit(At(i)))
            ++i;
        while (IsIntegerSuffix(At(i)))
            ++i;
        isHex = true;
        return i - from;
    }
    size_t intEnd = from;
    while (IsDigit(At(intEnd)))
        ++intEnd;
    size_t integer = 0;
    if (intEnd > from) {
        integer = intEnd;
        while (IsIntegerSuffix(At(integer)))
            ++integer;
        integer -= from;
    }
    // Floating forms: digits with an exponent, or a fraction part.
    auto exponent = [&](size_t i) -> size_t {
        if (At(i) != 'e' && At(i) != 'E')
            return 0;
        size_t j = i + 1;
        if (At(j) == '+' || At(j) == '-')
            ++j;
        if (!IsDigit(At(j)))
            return 0;
        while (IsDigit(At(j)))
            ++j;
        return j - i;
    };
    size_t floating = 0;
    if (intEnd > from) {
        if (const size_t e = exponent(intEnd)) {
            size_t i = intEnd + e;
            if (IsFloatSuffix(At(i)))
                ++i;
            floating = i - from;
        }
    }
    if (At(intEnd) == '.') {
        size_t i = intEnd + 1;
        const size_t fractionFrom = i;
        while (IsDigit(At(i)))
            ++i;
        // A digit on either side of the point is enough: "1." and ".5" are floats, a lone "." is
        // not.
        if (intEnd > from || i > fractionFrom) {
            i += exponent(i);
            if (IsFloatSuffix(At(i)))
                ++i;
            floating = std::max(floating, i - from);
        }
    }
    // The longer reading wins: "1.5" measures 1 as an integer and 3 as a float.
    if (floating > integer) {
        isFloat = true;
        return floating;
    }
    return integer;
}

ValueToken InstanceValueLexer::Next() {
    ValueToken t;
    for (;;) {
        if (AtEnd())
            return t; // kEnd
        const char c = text_[pos_];
        if (c == '/' && At(pos_ + 1) == '*') {
            const size_t close = text_.find("*/", pos_ + 2);
            // An unclosed comment swallows the rest of the text. SkipTo is used because the
            // comment may span lines that must be counted.
            SkipTo(close == std::string_view::npos ? text_.size() : close + 2);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            ++pos_;
            continue;
        }
        if (c == '\n') {
            ++lineCount_;
            ++pos_;
            continue;
        }
        if (c == '#' || (c == '/' && At(pos_ + 1) == '/')) {
            const size_t end = text_.find('\n', pos_);
            // Stops at the line end and not behind it, so the next round counts the line.
            pos_ = end == std::string_view::npos ? text_.size() : end;
            continue;
        }
        break;
    }
    const size_t from = pos_;
    const char c = text_[pos_];
    size_t length = 1;
    // Characters that no branch below claims keep this kind, their own code, and length 1, so the
    // scanner still moves forward.
    t.kind = static_cast<unsigned char>(c);
    bool isFloat = false, isHex = false;
    if (IsLetter(c)) {
        while (IsLetter(At(from + length)) || IsDigit(At(from + length)))
            ++length;
        const std::string_view word = text_.substr(from, length);
        t.kind = word == "NULL" || word == "null" ? ValueToken::kNull : ValueToken::kIdentifier;
    } else if (IsDigit(c) || (c == '.' && IsDigit(At(from + 1)))) {
        length = MatchNumber(from, isFloat, isHex);
        if (isFloat) {
            t.kind = ValueToken::kFloat;
        } else {
            t.kind = ValueToken::kNumber;
            t.number = isHex ? NumberValue(text_.substr(from + 2, length - 2), 16)
                             : NumberValue(text_.substr(from, length), 10);
        }
    } else if (c == '-' && IsDigit(At(from + 1))) {
        // A negative integer; a float after the sign stays a separate token.
        bool f = false;
        const size_t n = MatchNumber(from + 1, f, isHex);
        size_t integer = n;
        // "-1.5" gives the number -1 here, and the next call starts at ".5" and returns a float.
        if (f) { // the integer part alone
            integer = 0;
            while (IsDigit(At(from + 1 + integer)))
                ++integer;
            while (IsIntegerSuffix(At(from + 1 + integer)))
                ++integer;
            isHex = false;
        }
        length = 1 + integer;
        t.kind = ValueToken::kNumber;
        const int32_t magnitude = isHex ? NumberValue(text_.substr(from + 3, length - 3), 16)
                                        : NumberValue(text_.substr(from + 1, length - 1), 10);
        // Negated as unsigned, because negating the smallest int32_t would overflow: "-2147483648"
        // comes out as itself.
        t.number = static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude));
    } else if (c == '\'' && At(from + 1) != '\n' && from + 2 < text_.size() && text_[from + 2] == '\'') {
        length = 3;
        t.kind = ValueToken::kChar;
    } else if (c == '"') {
        size_t i = from + 1;
        bool closed = false;
        while (i < text_.size()) {
            if (text_[i] == '"') {
                closed = true;
                break;
            }
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. An unclosed string yields just its opening quote as a token.
            if (text_[i] == '\\') {
                if (i + 1 >= text_.size() || text_[i + 1] == '\n')
                    break;
                i += 2;
                continue;
            }
            ++i;
        }
        if (closed) {
            length = i + 1 - from;
            t.kind = ValueToken::kString;
        }
    }
    t.text.assign(text_.substr(from, length));
    SkipTo(from + length);
    // Tokens are joined without the blanks and comments between them: "a = 1" is captured as
    // "a=1".
    if (CaptureActive)
        CaptureText += t.text;
    return t;
}
