#pragma once
// Field paths: fields of target structures are named by paths such as a.b[2].c
// (field a, its field b, element 2 of it, its field c). The type database
// (TargetTypeDB::GetFieldOffset / FindFieldByPath) splits a path at its dots
// and hands each step (b[2], samples[3][1]) to the parser below.
//
// Step grammar (blanks - space, tab, vertical tab, form feed, carriage return,
// line feed - are skipped between tokens):
//   step  : IDENTIFIER index*
//   index : "[" NUMBER "]"
// IDENTIFIER is a letter or underscore followed by letters, digits and
// underscores; NUMBER one or more decimal digits (a value beyond the signed
// 32-bit range is taken as 2147483647). Any other character, a NUL byte
// included, is a token of its own that the grammar rejects; so a[], [2],
// a[2]b, a[-1] and 2a are all rejected.
//
// The parser keeps its whole state in its own object (or on the stack of
// ParseFieldPathStep), so any number of threads may parse at once without a
// lock; it never ends the program and allocates nothing but the result.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class FieldFormat;

// The outcome of parsing one step: the member name and its indices in the
// order written.
struct FieldPathResult {
    std::string name;
    std::vector<int32_t> indices;
};

// One parse at a time per object; separate objects are independent.
class FieldPathParser {
public:
    // Fails (false) when result, errorCount or text is null or length is 0;
    // otherwise remembers result and counter, empties the result's indices
    // (the name keeps its value), sets the counter to 0 and takes the length
    // bytes at text as the input. The text must outlive ParseFieldPath.
    bool SetFieldPathInput(FieldPathResult* result, int* errorCount, const char* text, size_t length);
    // Parses the input: 0 accepted, 1 abandoned (also when no input is set).
    // Every syntax error and every negative index adds 1 to the counter; a
    // step is valid only when the result is 0 and the counter still 0. A
    // failed parse may leave the result partly filled. The input is consumed:
    // a second call without a new SetFieldPathInput returns 1.
    int ParseFieldPath();

private:
    FieldPathResult* result_ = nullptr;
    int* errorCount_ = nullptr;
    std::string_view input_;
    bool ready_ = false;
};

// Parses one step into result (indices replaced; the name is set on success).
// True when the step is valid.
bool ParseFieldPathStep(std::string_view step, FieldPathResult& result);

// The index arithmetic of one step on a member (indices outermost first).
//
// ElementOffset: the byte offset, from the start of the enclosing structure,
// of the element or sub-array the indices address: the member's offset plus
// the element size (byte size / product of dimensions) times the flattened
// index. -1 when there are more indices than dimensions, or allowPartial is
// false and the counts differ, or an index is negative or not below its
// dimension, or the element size is 0, or the result would not be an offset
// from 0 to 2147483647. For m[3][4] of 4-byte elements at offset 8: m[1][2]
// gives 32, m[1] gives 24.
int32_t ElementOffset(std::span<const int32_t> indices, const FieldFormat& field, bool allowPartial);
inline int32_t ElementOffset(const FieldPathResult& step, const FieldFormat& field, bool allowPartial) {
    return ElementOffset(step.indices, field, allowPartial);
}
// ApplyIndices: the same count and range checks (false when one fails), then
// drops one leading dimension per index (the byte size shrinks with each, the
// offset stays).
bool ApplyIndices(FieldFormat& field, std::span<const int32_t> indices, bool allowPartial);
inline bool ApplyIndices(FieldFormat& field, const FieldPathResult& step, bool allowPartial) {
    return ApplyIndices(field, step.indices, allowPartial);
}
