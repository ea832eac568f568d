#include "FieldPath.h"

#include <array>
#include <cstdint>
#include <limits>

#include "FieldFormat.h"
#include "TargetTypeDB.h"

namespace {

// ------------------------------------------------------------------ scanner

enum class Token { End, Number, Identifier, Open, Close, Other };

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

// Tokens of one step, longest match first; reads the input in place.
class Scanner {
public:
    explicit Scanner(std::string_view input) : in_(input) {}

    Token Next() {
        while (pos_ < in_.size() && IsBlank(in_[pos_]))
            ++pos_;
        if (pos_ >= in_.size())
            return Token::End;
        const char c = in_[pos_];
        if (IsDigit(c)) {
            // Saturates at the largest signed 32-bit value, as the C library's
            // conversion of an over-long digit string does.
            constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
            int64_t value = 0;
            while (pos_ < in_.size() && IsDigit(in_[pos_])) {
                if (value <= kMax)
                    value = value * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            number_ = static_cast<int32_t>(value > kMax ? kMax : value);
            return Token::Number;
        }
        if (IsIdentifierStart(c)) {
            const size_t start = pos_++;
            while (pos_ < in_.size() && IsIdentifierChar(in_[pos_]))
                ++pos_;
            text_ = in_.substr(start, pos_ - start);
            return Token::Identifier;
        }
        ++pos_;
        if (c == '[')
            return Token::Open;
        if (c == ']')
            return Token::Close;
        return Token::Other;
    }

    int32_t Number() const { return number_; }
    std::string_view Text() const { return text_; }

private:
    std::string_view in_;
    size_t pos_ = 0;
    int32_t number_ = 0;
    std::string_view text_;
};

// ------------------------------------------------------------------- parser

// step : IDENTIFIER index* ; index : "[" NUMBER "]". The sink receives the
// name, then each index in order; false on the first token the grammar does
// not allow (what was handed to the sink by then stays there).
template <class Sink> bool ParseStep(std::string_view input, Sink& sink) {
    Scanner scanner(input);
    if (scanner.Next() != Token::Identifier)
        return false;
    sink.SetName(scanner.Text());
    Token token = scanner.Next();
    while (token == Token::Open) {
        if (scanner.Next() != Token::Number)
            return false;
        const int32_t index = scanner.Number();
        if (scanner.Next() != Token::Close)
            return false;
        sink.AddIndex(index);
        token = scanner.Next();
    }
    return token == Token::End;
}

struct ResultSink {
    FieldPathResult& result;
    void SetName(std::string_view name) { result.name.assign(name); }
    void AddIndex(int32_t index) { result.indices.push_back(index); }
};

// A parsed step without allocation: the name stays in the path text; more
// indices than any member can have dimensions (15) are cut at 16, which the
// index checks reject just as they would the full list.
struct StepView {
    static constexpr size_t kMaxIndices = 16;
    std::string_view name;
    std::array<int32_t, kMaxIndices> indices{};
    size_t count = 0;

    void SetName(std::string_view text) { name = text; }
    void AddIndex(int32_t index) {
        if (count < kMaxIndices)
            indices[count++] = index;
    }
    std::span<const int32_t> Indices() const { return {indices.data(), count}; }
};

// ----------------------------------------------------------- index checks

// The count and range checks of one step on a member. A member whose
// dimension list disagrees with its count bits is refused as corrupt.
bool IndicesFit(const FieldFormat& field, std::span<const int32_t> indices, bool allowPartial) {
    const size_t dims = field.dimensions.size();
    if (dims != field.GetDimensionCount())
        return false;
    if (indices.size() > dims || (!allowPartial && indices.size() != dims))
        return false;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= field.dimensions[i])
            return false;
    }
    return true;
}

// Offsets outside 0..INT32_MAX are not offsets into a structure.
int32_t AsOffset(int64_t value) {
    if (value < 0 || value > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(value);
}

// ------------------------------------------------------------ path lookups

// The structure (kind 0) or union (kind 1) of that name, else the one the
// name resolves to as an alias.
const DataFormat* FindAggregate(const TargetTypeDB& db, std::string_view typeName, int kind) {
    if (kind != 0 && kind != 1)
        return nullptr;
    const TargetTypeDB::DataFormatMap& map = kind == 0 ? db.Structs() : db.Unions();
    auto it = map.find(typeName);
    if (it != map.end())
        return &it->second;
    const FieldFormat* alias = db.Typedefs().Resolve(typeName, false);
    if (alias == nullptr)
        return nullptr;
    it = map.find(alias->typeName);
    return it == map.end() ? nullptr : &it->second;
}

// The member that the first step of path names in the type, with the parsed
// step and the rest of the path after the first "." (hasTail false without
// one). Null for an unknown type, an empty or malformed step, an unknown member.
const FieldFormat* FirstMember(const TargetTypeDB& db, std::string_view path, std::string_view typeName,
                               int kind, StepView& step, std::string_view& tail, bool& hasTail) {
    step = StepView();
    const DataFormat* type = FindAggregate(db, typeName, kind);
    if (type == nullptr)
        return nullptr;
    const size_t dot = path.find('.');
    hasTail = dot != std::string_view::npos;
    const std::string_view head = hasTail ? path.substr(0, dot) : path;
    tail = hasTail ? path.substr(dot + 1) : std::string_view();
    if (head.empty() || !ParseStep(head, step))
        return nullptr;
    return type->FindField(step.name);
}

// Where a path goes on past a member: the member's own type or, for an
// alias, the entry it resolves to; the next kind is 0 for a structure, 1 for
// a union. Null (the path cannot go on) for anything else.
const FieldFormat* EnclosingType(const TargetTypeDB& db, const FieldFormat& member, bool refusePointerAlias,
                                 int& nextKind) {
    const FieldFormat* type = &member;
    if (member.IsTypedef()) {
        type = db.Typedefs().Resolve(member.typeName, false);
        if (type == nullptr || (refusePointerAlias && type->GetPointerLevel() > 0))
            return nullptr;
    }
    if (type->IsStruct())
        nextKind = 0;
    else if (type->IsUnion())
        nextKind = 1;
    else
        return nullptr;
    return type;
}

// Walks the path one step per round and returns the member that its last
// step names, with that step in step; null where the path breaks. Every
// step before the last must name a non-pointer member that enter accepts
// (given the member and its step) and whose type, or resolved alias, is a
// structure or union. No recursion: every round consumes text, and a long
// path through a self-containing hostile database cannot exhaust the stack.
template <class Enter>
const FieldFormat* WalkToLastMember(const TargetTypeDB& db, std::string_view path, std::string_view typeName,
                                    int kind, bool refusePointerAlias, StepView& step, const Enter& enter) {
    for (;;) {
        std::string_view tail;
        bool hasTail = false;
        const FieldFormat* member = FirstMember(db, path, typeName, kind, step, tail, hasTail);
        if (member == nullptr || !hasTail)
            return member;
        if (member->GetPointerLevel() != 0 || !enter(*member, step))
            return nullptr;
        const FieldFormat* type = EnclosingType(db, *member, refusePointerAlias, kind);
        if (type == nullptr)
            return nullptr;
        typeName = type->typeName;
        path = tail;
    }
}

} // namespace

// ------------------------------------------------------------ FieldPathParser

bool FieldPathParser::SetFieldPathInput(FieldPathResult* result, int* errorCount, const char* text,
                                        size_t length) {
    ready_ = false;
    if (result == nullptr || errorCount == nullptr || text == nullptr || length == 0)
        return false;
    result_ = result;
    errorCount_ = errorCount;
    result_->indices.clear();
    *errorCount_ = 0;
    input_ = std::string_view(text, length);
    ready_ = true;
    return true;
}

int FieldPathParser::ParseFieldPath() {
    if (!ready_)
        return 1;
    ready_ = false;
    ResultSink sink{*result_};
    if (!ParseStep(input_, sink)) {
        ++*errorCount_;
        return 1;
    }
    return 0;
}

bool ParseFieldPathStep(std::string_view step, FieldPathResult& result) {
    FieldPathParser parser;
    int errors = 0;
    if (!parser.SetFieldPathInput(&result, &errors, step.data(), step.size())) {
        result.indices.clear();
        return false;
    }
    return parser.ParseFieldPath() == 0 && errors == 0;
}

// ------------------------------------------------------------- index arithmetic

int32_t ElementOffset(std::span<const int32_t> indices, const FieldFormat& field, bool allowPartial) {
    if (!IndicesFit(field, indices, allowPartial))
        return -1;
    int64_t product = 1;
    for (int32_t d : field.dimensions) {
        if (__builtin_mul_overflow(product, static_cast<int64_t>(d), &product))
            return -1; // larger than any byte size: the element size would be 0
    }
    const int64_t elementSize = field.byteSize / (product == 0 ? 1 : product);
    if (elementSize == 0)
        return -1;
    // Each term is below the previous stride, so the sum stays within
    // 15 * 2^31; only the final product needs an overflow check.
    int64_t stride = field.byteSize / elementSize;
    int64_t total = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        stride /= field.dimensions[i];
        total += stride * indices[i];
    }
    int64_t offset;
    if (__builtin_mul_overflow(total, elementSize, &offset) ||
        __builtin_add_overflow(offset, field.offset, &offset))
        return -1;
    return AsOffset(offset);
}

bool ApplyIndices(FieldFormat& field, std::span<const int32_t> indices, bool allowPartial) {
    if (!IndicesFit(field, indices, allowPartial))
        return false;
    for (size_t i = 0; i < indices.size(); ++i)
        field.DropFirstDimension();
    return true;
}

// -------------------------------------------------------------- TargetTypeDB

int32_t TargetTypeDB::GetFieldOffset(std::string_view path, std::string_view typeName, int kind) const {
    int64_t base = 0;
    StepView step;
    const FieldFormat* last = WalkToLastMember(
        *this, path, typeName, kind, true, step, [&base](const FieldFormat& member, const StepView& s) {
            const int32_t element = ElementOffset(s.Indices(), member, false);
            base += element;
            return element >= 0 && AsOffset(base) >= 0;
        });
    if (last == nullptr)
        return -1;
    const int64_t offset = last->byteSize == 0 ? last->offset : ElementOffset(step.Indices(), *last, true);
    return offset < 0 ? -1 : AsOffset(base + offset);
}

bool TargetTypeDB::FindFieldByPath(std::string_view path, std::string_view typeName, FieldFormat& out,
                                   int kind) const {
    // Members on the way are only checked; the one record the caller gets is
    // copied at the end. The pointer level of a resolved alias on the way is
    // not looked at here (the record is what the path names through it).
    StepView step;
    const FieldFormat* last = WalkToLastMember(
        *this, path, typeName, kind, false, step,
        [](const FieldFormat& member, const StepView& s) { return IndicesFit(member, s.Indices(), false); });
    if (last == nullptr || !IndicesFit(*last, step.Indices(), true))
        return false;
    out = *last;
    return ApplyIndices(out, step.Indices(), true);
}
