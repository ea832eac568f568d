#pragma once
// The character rules of the filtering edits: the signed-number edit (digits,
// with "-" only as the first character typed) and the hexadecimal edit.
#include <optional>
#include <string_view>

// The signed-number edit keeps a count of the characters typed so far.
// A digit adds 1; "-" is taken only while the count is 0 and sets it to 1;
// every other character is refused (no value).
std::optional<int> NumEditAfterChar(int count, char32_t c);
// Backspace: with a count above 0 the count loses the length of the selection,
// or 1 when nothing is selected (never below 0); a count of 0 stays 0.
int NumEditAfterBackspace(int count, int selectionLength);
// One change of the edit's text: `removed` characters taken out (by
// backspace, delete or a cut) or replaced by `inserted` (typed or pasted). A
// pure removal counts as a backspace over that many characters; inserted text
// obeys the typing rule character by character (replaced characters do not
// count). No value when a character is refused.
std::optional<int> NumEditAfterEdit(int count, int removed, std::u32string_view inserted);

// The hexadecimal edit takes 0-9, a-f, A-F, ".", "%" and "'".
bool IsHexEditChar(char32_t c);
