/*
 * Evaluates a criterion from left to right without building a tree: Run keeps a running value and
 * the operator waiting for its right side, and calls itself on a slice of the text for a bracketed
 * group or a negated operand. CodeIndex turns a code into its list position, and the callback
 * answers for that position. The rest edits criteria as text: NextConditionCode picks the number
 * for a new condition, and RemoveCodeFromCriterion cuts a deleted one out together with its
 * operator.
 */
#include "FindByFilterCriteria.h"

#include <algorithm>
#include <cstdio>

namespace {

// Error stays apart from False so that a negation cannot turn a syntax error into a true result.
enum class Outcome { False, True, Error };

// One evaluation: the codes, the callback and its arguments, shared by the
// nested texts. A nested text is a view into the caller's text; a group's
// body is read with its spaces dropped (squeezed), so a code token runs on
// across spaces there.
struct Evaluation {
    const std::vector<std::string>& codes;
    void* context;
    int32_t record;
    ConditionMatchCallback callback;

    Outcome Run(std::string_view text, bool squeezed, int depth) const;
    // Index of the code spelled by text[begin, end) (spaces skipped when
    // squeezed); -1 when no code is equal.
    int32_t CodeIndex(std::string_view text, size_t begin, size_t end, bool squeezed) const;
};

// End of the code token starting at pos: the position after its last
// letter or digit (spaces inside count as part of it when squeezed).
size_t TokenEnd(std::string_view text, size_t pos, bool squeezed) {
    // end moves past code characters only, so trailing spaces stay out of the token: in a squeezed
    // "1 2 )" it stops after the 2.
    size_t end = pos;
    for (size_t i = pos; i < text.size(); ++i) {
        if (IsCriterionCodeChar(text[i]))
            end = i + 1;
        else if (!(squeezed && text[i] == ' '))
            break;
    }
    return end;
}

// Compares in place, without building the squeezed token. With duplicate codes the first position
// wins.
int32_t Evaluation::CodeIndex(std::string_view text, size_t begin, size_t end, bool squeezed) const {
    for (size_t k = 0; k < codes.size(); ++k) {
        const std::string& code = codes[k];
        size_t c = 0;
        bool equal = true;
        for (size_t i = begin; i < end; ++i) {
            if (squeezed && text[i] == ' ')
                continue;
            if (c >= code.size() || code[c] != text[i]) {
                equal = false;
                break;
            }
            ++c;
        }
        // The token has to use up the whole code, or 1 would match an entry 12.
        if (equal && c == code.size())
            return static_cast<int32_t>(k);
    }
    return -1;
}

// previous holds a character of the last token and decides what may follow: an operand at the
// start or after an operator, an operator after an operand. An Error from a nested Run is passed
// up unchanged, while an early True or False ends just the nested text it arose in.
Outcome Evaluation::Run(std::string_view text, bool squeezed, int depth) const {
    // The whole text has depth 0, so 512 levels pass and the next one fails; this bounds the
    // recursion.
    if (depth > kMaxCriterionDepth)
        return Outcome::Error;
    // True is the value of a text without operands, so () is true as well.
    bool value = true;
    bool haveOperand = false;
    char pending = 0;
    char previous = ' ';
    const auto operandAllowed = [&] { return previous == ' ' || previous == '&' || previous == '|'; };
    const auto combine = [&](bool operand) {
        if (!pending)
            value = operand;
        else if (pending == '&')
            value = value && operand;
        else
            value = value || operand;
        haveOperand = true;
    };

    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == ' ')
            continue;
        if (c == '(') {
            if (!operandAllowed())
                return Outcome::Error;
            // Counts brackets to find the matching one; the text between is checked by the nested
            // Run, as far as that reads it.
            const size_t begin = pos;
            int open = 1;
            while (pos < text.size()) {
                if (text[pos] == '(')
                    ++open;
                else if (text[pos] == ')' && --open == 0)
                    break;
                ++pos;
            }
            if (open != 0)
                return Outcome::Error;
            const Outcome inner = Run(text.substr(begin, pos - begin), true, depth + 1);
            ++pos; // the closing bracket
            if (inner == Outcome::Error)
                return Outcome::Error;
            combine(inner == Outcome::True);
            previous = ')';
        } else if (IsCriterionCodeChar(c)) {
            if (!operandAllowed())
                return Outcome::Error;
            const size_t begin = pos - 1;
            const size_t end = TokenEnd(text, begin, squeezed);
            const int32_t index = CodeIndex(text, begin, end, squeezed);
            if (index < 0)
                return Outcome::Error;
            combine(callback(context, record, index));
            previous = c;
            pos = end;
        } else if (c == '!') {
            if (!operandAllowed())
                return Outcome::Error;
            // The operand: every character up to the first complete code or
            // bracketed group at bracket level 0.
            const size_t begin = pos;
            int open = 0;
            bool complete = false;
            bool collected = false; // a squeezed text has no spaces to collect
            char last = c;
            while (pos < text.size() && !complete) {
                const char d = text[pos];
                if (IsCriterionCodeChar(d)) {
                    pos = TokenEnd(text, pos, squeezed);
                    last = text[pos - 1];
                    collected = true;
                    // A code inside open brackets does not end the operand: !(0&1)&2 collects
                    // (0&1), ending at the bracket that brings open back to 0, and leaves &2 for
                    // this level.
                    complete = open == 0;
                    continue;
                }
                ++pos;
                if (squeezed && d == ' ')
                    continue;
                collected = true;
                if (d != ' ')
                    last = d;
                if (d == '(') {
                    ++open;
                } else if (d == ')') {
                    if (--open == 0)
                        complete = true;
                }
            }
            if (open != 0 || !collected)
                return Outcome::Error;
            const Outcome inner = Run(text.substr(begin, pos - begin), squeezed, depth + 1);
            if (inner == Outcome::Error)
                return Outcome::Error;
            combine(inner != Outcome::True);
            previous = last;
        } else if (c == '&' || c == '|') {
            if (!haveOperand || !(IsCriterionCodeChar(previous) || previous == ')'))
                return Outcome::Error;
            // value already decides the rest here, so the rest is left unread. In 0&1|2 a false 0
            // gives false even if 2 holds; with 0 true and 1 false the | reads on and 2 decides.
            if (c == '&' && !value)
                return Outcome::False;
            if (c == '|' && value)
                return Outcome::True;
            pending = c;
            previous = c;
        } else {
            return Outcome::Error;
        }
    }
    return value ? Outcome::True : Outcome::False;
}

bool CallFunction(void* context, int32_t /*record*/, int32_t condition) {
    return (*static_cast<const std::function<bool(int32_t)>*>(context))(condition);
}

} // namespace

bool EvaluateFindByFilterCriterion(std::string_view criterion, const std::vector<std::string>& codes,
                                   void* context, int32_t record, bool* syntaxError,
                                   ConditionMatchCallback callback) {
    const Evaluation evaluation{codes, context, record, callback};
    const Outcome outcome = evaluation.Run(criterion, false, 0);
    if (outcome == Outcome::Error) {
        // Set on an error and left alone otherwise, so one flag can gather errors over many
        // records.
        if (syntaxError)
            *syntaxError = true;
        return false;
    }
    return outcome == Outcome::True;
}

bool EvaluateFindByFilterCriterion(std::string_view criterion, const std::vector<std::string>& codes,
                                   const std::function<bool(int32_t condition)>& match, bool& syntaxError) {
    // The function's address travels as context, and CallFunction turns it back into a const
    // function, so nothing is changed through the cast. Record 0 is a filler it ignores.
    return EvaluateFindByFilterCriterion(criterion, codes, const_cast<std::function<bool(int32_t)>*>(&match), 0,
                                         &syntaxError, &CallFunction);
}

std::string NextConditionCode(const std::vector<std::string>& codes) {
    long long largest = 0;
    for (const std::string& code : codes) {
        // Leading decimal digits with an optional sign, as a C reading of an
        // integer would take them; anything else counts as 0.
        size_t i = 0;
        while (i < code.size() && (code[i] == ' ' || code[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < code.size() && (code[i] == '+' || code[i] == '-'))
            negative = code[i++] == '-';
        // Saturates at 18 nines, so the next code stays a number.
        constexpr long long kLargest = 999'999'999'999'999'999LL;
        // n stops growing once another digit could pass the limit, so n * 10 cannot overflow.
        // Codes 0, 7a and x9 read as 0, 7 and 0, which makes the next code 8.
        long long n = 0;
        for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i)
            n = n > kLargest / 10 ? kLargest : std::min(kLargest, n * 10 + (code[i] - '0'));
        if (!negative && n > largest)
            largest = n;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", largest + 1);
    return text;
}

namespace {
// Start of the first whole token of criterion equal to code, or npos.
size_t FindCodeToken(const std::string& criterion, const std::string& code) {
    size_t i = 0;
    while (i < criterion.size()) {
        if (!IsCriterionCodeChar(criterion[i])) {
            ++i;
            continue;
        }
        // The run is taken to its end before comparing, so code 1 is not found inside 12.
        size_t end = i;
        while (end < criterion.size() && IsCriterionCodeChar(criterion[end]))
            ++end;
        if (std::string_view(criterion).substr(i, end - i) == code)
            return i;
        i = end;
    }
    return std::string::npos;
}

bool IsJoint(char c) {
    return c == ' ' || c == '&' || c == '|';
}
} // namespace

void RemoveCodeFromCriterion(std::string& criterion, const std::string& code) {
    std::erase(criterion, ' ');
    if (code.empty())
        return;
    // Searches from the start again after each cut, as the erase shifts the positions. Each pass
    // shortens the text, so the loop ends.
    for (size_t start = FindCodeToken(criterion, code); start != std::string::npos;
         start = FindCodeToken(criterion, code)) {
        size_t first = start;              // first character cut
        size_t last = start + code.size(); // one past the last
        if (first > 0 && criterion[first - 1] == '!')
            --first;
        // Brackets go while they enclose nothing else: ((0)|2) minus 0 drops (0), then the | on
        // its right, leaving (2).
        while (first > 0 && last < criterion.size() && criterion[first - 1] == '(' && criterion[last] == ')') {
            --first;
            ++last;
        }
        bool operatorTaken = false;
        while (first > 0 && IsJoint(criterion[first - 1])) {
            operatorTaken = operatorTaken || criterion[first - 1] != ' ';
            --first;
        }
        // One side's operators are enough: 0&1|2 minus 1 loses the & and becomes 0|2. Cutting both
        // sides would run 0 and 2 together into code 02.
        if (!operatorTaken) {
            while (last < criterion.size() && IsJoint(criterion[last]))
                ++last;
        }
        criterion.erase(first, last - first);
    }
}
