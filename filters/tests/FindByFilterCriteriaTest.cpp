// Find-by-filter criteria: the value, the syntax-error flag and the codes the
// match callback was asked for, over the language's edge cases; the next code
// of a new condition; the removal of a code from a criterion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindByFilterCriteria.h"

namespace {

// The context behind the evaluator's untyped pointer. A test fills in answers and codes, passes
// the address, and Answer casts it back, replying from answers and logging to seen. Each
// evaluation needs a fresh one, because seen only grows.
struct Asked {
    std::vector<bool> answers; // per condition index
    std::string seen;          // the codes asked for, in order, comma-separated
    // Must be set before evaluating, since Answer dereferences it unchecked. It points at the
    // row's own list and owns nothing.
    const std::vector<std::string>* codes = nullptr;
};

// The condition argument is a position in the code list, not the code itself. For "!12" with codes
// 1 and 12, position 1 arrives and "12" is logged.
bool Answer(void* context, int32_t record, int32_t condition) {
    auto& asked = *static_cast<Asked*>(context);
    // The test passes 77 to the evaluator, so this fails if the record is not handed through
    // unchanged.
    EXPECT_EQ(record, 77);
    if (!asked.seen.empty())
        asked.seen += ",";
    asked.seen += (*asked.codes)[condition];
    // Positions past the end of answers count as false, so a row may list fewer answers than
    // codes: {true} with k012 means 0 holds while 1 and 2 do not.
    return condition < static_cast<int32_t>(asked.answers.size()) && asked.answers[condition];
}

// One row of the language table: the inputs, then the three results that must all match.
struct Case {
    const char* criterion;
    std::vector<std::string> codes;
    std::vector<bool> answers;
    bool value;
    bool error;
    // Pins the order and the short-circuiting, which value alone cannot show. For ((0&1)|!2) with
    // answers false, true, true it is "0,2": 0 is false, so 1 is skipped, and then the right side
    // of the OR is asked.
    const char* seen;
};

// Each code here equals its position, so the nth answer belongs to code n. Rows with codes such as
// 1 and 12 bring their own list, where the two differ.
const std::vector<std::string> k012 = {"0", "1", "2"};

class CriterionCases : public ::testing::TestWithParam<Case> {};

// Runs one row through the callback form of the evaluator. Every row that expects an error also
// expects the value false, so a syntax error must never come back as a match.
TEST_P(CriterionCases, ValueFlagAndCallsAsTheRulesSay) {
    const Case& c = GetParam();
    Asked asked;
    asked.answers = c.answers;
    asked.codes = &c.codes;
    // Starts false so that a true flag afterwards can only have been set by the call.
    bool error = false;
    const bool value = EvaluateFindByFilterCriterion(c.criterion, c.codes, &asked, 77, &error, &Answer);
    EXPECT_EQ(value, c.value) << c.criterion;
    EXPECT_EQ(error, c.error) << c.criterion;
    EXPECT_EQ(asked.seen, c.seen) << c.criterion;
}

// Operators group to the right, but a negation takes only the operand next to it. So 0&1|2 stops
// after a false 0, while !1&2 with 1 false and 2 true asks both and is true. Errors surface in
// reading order: "1&!" has already asked 1 when it fails, whereas the unclosed "(0&1" asks
// nothing, so a group's closing bracket has to be found before its contents are evaluated.
INSTANTIATE_TEST_SUITE_P(
    Language, CriterionCases,
    ::testing::Values(
        // Empty and blank texts are true without a call; so are empty groups.
        Case{"", k012, {false, false, false}, true, false, ""},
        Case{"   ", k012, {false, false, false}, true, false, ""},
        Case{"()", k012, {false, false, false}, true, false, ""},
        Case{"(  )", k012, {false, false, false}, true, false, ""},
        // ((0&1)|!2): code 2 is not asked when 0 and 1 decide.
        Case{"((0&1)|!2)", k012, {true, true, false}, true, false, "0,1"},
        Case{"((0&1)|!2)", k012, {true, false, false}, true, false, "0,1,2"},
        Case{"((0&1)|!2)", k012, {true, false, true}, false, false, "0,1,2"},
        Case{"((0&1)|!2)", k012, {false, true, true}, false, false, "0,2"},
        // No precedence: 0&1|2 is 0&(1|2), 0|1&2 is 0|(1&2).
        Case{"0&1|2", k012, {false, true, true}, false, false, "0"},
        Case{"0&1|2", k012, {true, false, true}, true, false, "0,1,2"},
        Case{"0&1|2", k012, {true, true, false}, true, false, "0,1"},
        Case{"0|1&2", k012, {true, false, false}, true, false, "0"},
        Case{"0|1&2", k012, {false, true, false}, false, false, "0,1,2"},
        // A code is the whole token: !12 negates code 12, not 1.
        Case{"!12", {"1", "12"}, {true, false}, true, false, "12"},
        Case{"!12", {"1", "12"}, {false, true}, false, false, "12"},
        // Spaces are dropped inside a group only.
        Case{"(1 2)", {"1", "12"}, {false, true}, true, false, "12"},
        Case{"( 1 2 )", {"1", "12"}, {false, true}, true, false, "12"},
        Case{"1 2", {"1", "2", "12"}, {true, true, true}, false, true, "1"},
        Case{"  1 &  2 ", {"1", "2"}, {true, true}, true, false, "1,2"},
        Case{"(1 & !2)", {"1", "2"}, {true, false}, true, false, "1,2"},
        Case{"(!1 2)", {"1", "12"}, {false, false}, true, false, "12"},
        // Codes are compared with their case.
        Case{"A", {"a"}, {true}, false, true, ""},
        Case{"a", {"a"}, {true}, true, false, "a"},
        Case{"ab&c", {"a", "ab", "c"}, {false, true, true}, true, false, "ab,c"},
        // Faults past an early return stay unread.
        Case{"0&)", k012, {false}, false, false, "0"},
        Case{"0&)", k012, {true}, false, true, "0"},
        Case{"0|7", k012, {true}, true, false, "0"},
        Case{"0|7", k012, {false}, false, true, "0"},
        // A trailing operator is accepted; a leading one is not.
        Case{"1&", k012, {false, true}, true, false, "1"},
        Case{"1|", k012, {false, false}, false, false, "1"},
        Case{"&1", k012, {true, true}, false, true, ""},
        Case{"1&&2", k012, {true, true, true}, false, true, "1"},
        Case{"1&|2", k012, {true, true, true}, false, true, "1"},
        // Operands must follow an operator.
        Case{"1(2)", k012, {true, true, true}, false, true, "1"},
        Case{"(1)(2)", k012, {true, true, true}, false, true, "1"},
        Case{"1!2", k012, {true, true, true}, false, true, "1"},
        Case{"(1)2", k012, {true, true, true}, false, true, "1"},
        // Characters outside the grammar.
        Case{"[1]", k012, {true, true}, false, true, ""},
        Case{"{1}", k012, {true, true}, false, true, ""},
        Case{"(1]", k012, {true, true}, false, true, ""},
        Case{"1=1", k012, {true, true}, false, true, "1"},
        Case{"1\t", k012, {true, true}, false, true, "1"},
        Case{"a_b", {"a_b", "a"}, {true, true}, false, true, "a"},
        Case{"\xc3\xa9", {"\xc3\xa9"}, {true}, false, true, ""},
        // Negation: one following code or bracketed group.
        Case{"!", k012, {true}, false, true, ""},
        Case{"1&!", k012, {true, true}, false, true, "1"},
        Case{"!(0", k012, {true}, false, true, ""},
        Case{"!)", k012, {true}, false, true, ""},
        Case{"!(0&1)|2", k012, {true, false, true}, true, false, "0,1"},
        Case{"!1&2", k012, {false, true, true}, false, false, "1"},
        Case{"!1&2", k012, {false, false, true}, true, false, "1,2"},
        Case{"!1&2", k012, {false, false, false}, false, false, "1,2"},
        Case{"!!1", k012, {false, true}, true, false, "1"},
        Case{"! 2", k012, {false, false, false}, true, false, "2"},
        Case{"!&1", k012, {false, true}, false, true, ""},
        // Unclosed groups.
        Case{"(0&1", k012, {true, true}, false, true, ""},
        Case{"((0)", k012, {true, true}, false, true, ""},
        Case{")", k012, {true}, false, true, ""},
        // A code missing from the list.
        Case{"3", k012, {true}, false, true, ""},
        Case{"((0&1)|!2)", {"0", "1"}, {false, false}, false, true, "0"}));

// Covers the overload that takes a callable and an error reference, then the nesting limit for
// brackets and for negations.
TEST(FindByFilterCriteria, FunctionFormAndADeepNestingEndInASyntaxError) {
    const std::vector<std::string> codes = {"0", "1"};
    std::vector<int32_t> seen;
    bool error = false;
    // Code 0 answers false, so the OR goes on to code 1, which answers true. Both positions must
    // therefore be recorded, in that order.
    EXPECT_TRUE(EvaluateFindByFilterCriterion("(0|1)", codes,
                                              [&](int32_t i) {
                                                  seen.push_back(i);
                                                  return i == 1;
                                              },
                                              error));
    EXPECT_FALSE(error);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1}));

    // Brackets this deep would exhaust a worker's stack: a syntax error.
    const std::string deep = std::string(20000, '(') + "0" + std::string(20000, ')');
    error = false;
    // The brackets balance, the code exists and the callable answers true, so depth is the only
    // thing that can fail here.
    EXPECT_FALSE(EvaluateFindByFilterCriterion(deep, codes, [](int32_t) { return true; }, error));
    EXPECT_TRUE(error);
    // Negations nest without any bracket, so a limit that counted only brackets would miss them.
    // The count is even, so without a limit the value would be true and the check below would
    // fail.
    const std::string negations = std::string(20000, '!') + "0";
    // The previous call left the flag true; without this reset the check for an error would pass
    // whatever this call did.
    error = false;
    EXPECT_FALSE(EvaluateFindByFilterCriterion(negations, codes, [](int32_t) { return true; }, error));
    EXPECT_TRUE(error);
    // A nesting within the limit evaluates.
    const std::string fine = std::string(200, '(') + "1" + std::string(200, ')');
    // Cleared again so that the result does not depend on whether the evaluator resets the flag
    // itself.
    error = false;
    // Only position 1 answers true, so the value also shows that the right code was found inside
    // 200 brackets.
    EXPECT_TRUE(EvaluateFindByFilterCriterion(fine, codes, [](int32_t i) { return i == 1; }, error));
    EXPECT_FALSE(error);
}

// Only the leading digits of a code count: 12abc gives 12, so the next is 13, and x or -5 add
// nothing. Gaps are not refilled, so a deleted code is not handed out again while a larger one
// remains. A number too long to hold must be capped rather than wrap around. An empty list gives
// 1, although the dialog's first condition is expected to get 0.
TEST(FindByFilterCriteria, NextCodeIsOneAboveTheLargestNumber) {
    const struct {
        std::vector<std::string> codes;
        const char* next;
    } cases[] = {
        {{}, "1"},
        {{"0"}, "1"},
        {{"7", "x"}, "8"},
        {{"0", "2"}, "3"}, // 1 of 0,1,2 deleted
        {{"x", "y"}, "1"},
        {{"12abc", "3"}, "13"},
        {{"-5"}, "1"},
        {{"99999999999999999999999"}, "1000000000000000000"},
    };
    // The list is printed on failure because a row has no name of its own.
    for (const auto& c : cases)
        EXPECT_EQ(NextConditionCode(c.codes), c.next) << ::testing::PrintToString(c.codes);
}

// A first operand takes the operator after it, a later one the operator before it: (0&1) becomes
// (1) or (0). Every occurrence goes, so (1&0|1) without 1 is (0). Brackets left empty go too, as
// in ((1))&0, but brackets that still hold something stay, hence ((0&1)). Codes match whole, so
// removing 1 leaves 12 alone, though that row still loses its blanks.
TEST(FindByFilterCriteria, RemovingACodeTakesItsNegationBracketsAndOperator) {
    const struct {
        const char* criterion;
        const char* code;
        const char* after;
    } cases[] = {
        {"(0&1)", "1", "(0)"},
        {"(0&1)", "0", "(1)"},
        {"0", "0", ""},
        {"((0&1)|2)", "1", "((0)|2)"},
        {"((0&1)|2)", "0", "((1)|2)"},
        {"((0&1)|!2)", "2", "((0&1))"},
        {"(!0|1)", "0", "(1)"},
        {"( 0 & 12 )", "1", "(0&12)"},
        {"(0&12)", "12", "(0)"},
        {"(1&0|1)", "1", "(0)"},
        {"((1))&0", "1", "0"},
        {"(0&1)", "7", "(0&1)"},
        {"(0&1)", "", "(0&1)"},
    };
    for (const auto& c : cases) {
        // The function edits its argument in place, so each row works on a copy and the original
        // text remains for the failure message.
        std::string criterion = c.criterion;
        RemoveCodeFromCriterion(criterion, c.code);
        EXPECT_EQ(criterion, c.after) << c.criterion << " minus " << c.code;
    }
}

} // namespace
