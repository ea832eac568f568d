#pragma once
// The scanner of instance value texts (the C-initializer language of cinst
// and writegv): tokens with their numbers, comments and blanks skipped,
// line feeds counted, and while a capture runs the text of every token it
// returns appended to the capture text exactly as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ValueToken {
    static constexpr int kEnd = 0;
    static constexpr int kNull = 257;
    static constexpr int kIdentifier = 258;
    static constexpr int kNumber = 259;
    static constexpr int kString = 260;
    static constexpr int kChar = 261;
    static constexpr int kFloat = 262;

    // A token number, or the character's code for a single character.
    int kind = kEnd;
    // The text as written.
    std::string text;
    // NUMBER: the value cut to 32 bits.
    int32_t number = 0;
};

class InstanceValueLexer {
public:
    // Starts a new text (the line count from 0, no capture).
    void Reset(std::string_view text);
    // The next token; kEnd at the end of the text (and after it).
    ValueToken Next();
    int32_t LineCount() const { return lineCount_; }

    bool CaptureActive = false;
    std::string CaptureText;

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    void SkipTo(size_t end);
    // Length of a number or float form starting at from (0 when none) and
    // whether it is a float.
    size_t MatchNumber(size_t from, bool& isFloat, bool& isHex) const;

    std::string_view text_;
    size_t pos_ = 0;
    int32_t lineCount_ = 0;
};
