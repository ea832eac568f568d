#pragma once
// Find-by-filter criteria: a boolean combination of condition codes such as
// ((0&1)|!2), evaluated record by record. The evaluator knows nothing about
// records: for every code it meets it asks the caller's match callback
// whether the record satisfies the condition at that code's position in the
// codes list. The same language serves every trace view (and the bus
// monitor's trace window); only the callbacks differ.
//
// Rules (no precedence, evaluation from the left with early returns):
//  - operands: a code (a maximal run of ASCII letters and digits, equal byte
//    for byte to an entry of codes), "(" text ")", or "!" operand;
//  - operators "&" and "|"; a&b|c is a&(b|c) because "&" with a false left
//    side (and "|" with a true one) ends the text at once, unread;
//  - spaces are skipped between tokens; inside a group they are dropped, so
//    (1 2) is code 12 while 1 2 is a syntax error;
//  - a trailing operator is accepted (1& is 1); an empty text is true;
//  - a syntax error makes the whole evaluation false and sets the flag, but
//    only where the evaluation reaches it.
//
// Plain functions: no state between calls, no heap allocation, safe to call
// from several threads at once on shared codes that nobody changes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whether the record satisfies the condition at index (an index into the
// conditions parallel to the codes); context and record are passed through.
using ConditionMatchCallback = bool (*)(void* context, int32_t record, int32_t condition);

// The criterion's value for the record. syntaxError (owned and cleared by
// the caller; may be null) is set to true on a syntax error, and the result
// is then false. Nesting deeper than kMaxCriterionDepth groups or negations
// is a syntax error.
bool EvaluateFindByFilterCriterion(std::string_view criterion, const std::vector<std::string>& codes,
                                   void* context, int32_t record, bool* syntaxError,
                                   ConditionMatchCallback callback);
inline constexpr int kMaxCriterionDepth = 512;

// The same with a callable taking the condition index (the views' and the
// shell's form); match is called on this thread only.
bool EvaluateFindByFilterCriterion(std::string_view criterion, const std::vector<std::string>& codes,
                                   const std::function<bool(int32_t condition)>& match, bool& syntaxError);

// ASCII "0"-"9", "A"-"Z", "a"-"z" only.
constexpr bool IsCriterionCodeChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code of a new condition: one more than the largest code read as a
// decimal number (a code that does not begin with one counts as 0), so at
// least "1". Codes are never renumbered: deleted numbers leave gaps.
std::string NextConditionCode(const std::vector<std::string>& codes);

// Removes every occurrence of code (a whole token) from criterion, with a
// "!" before it, the brackets enclosing it alone and the operators joining
// it (those on its left, else those on its right). Spaces are removed first.
// (0&1) minus 1 is (0), minus 0 is (1); ((0&1)|2) minus 1 is ((0)|2).
void RemoveCodeFromCriterion(std::string& criterion, const std::string& code);
