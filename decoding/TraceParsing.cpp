// The trace parsers of the PS decoder (see TraceParsing.h).
#include "TraceParsing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "FieldFormat.h"
#include "NumberText.h"
#include "PsHeaderReader.h"
#include "TargetTypeDB.h"
#include "TraceDecoder.h"
#include "WiFiLinePrefix.h"

namespace {

using TraceTexts::kLineCapacity;

// ---------------------------------------------------------------------------
// Argument formatting (an interpreter of the few printf conversions the
// argument classes stand for; nothing from the database reaches printf).

// Where formatted text goes: a plain string (FormatTraceArgument), or the
// line being composed, a buffer of the line's capacity that drops what goes
// past it (the line is cut there anyway, so the line reads the same).
class StringSink {
public:
    explicit StringSink(std::string& text) : text_(text) {}
    size_t Size() const { return text_.size(); }
    void Append(const char* p, size_t n) { text_.append(p, n); }
    void Fill(char ch, size_t n) { text_.append(n, ch); }
    void Push(char ch) { text_.push_back(ch); }

private:
    std::string& text_;
};

// Copies n bytes (sizeof(Word) <= n <= 2 * sizeof(Word)) as two
// overlapping words.
template <class Word>
inline void CopyEnds(char* to, const char* from, size_t n) {
    Word a, b;
    std::memcpy(&a, from, sizeof a);
    std::memcpy(&b, from + n - sizeof b, sizeof b);
    std::memcpy(to, &a, sizeof a);
    std::memcpy(to + n - sizeof b, &b, sizeof b);
}

// Copies n bytes, short runs (the arguments and text runs of a trace line
// are mostly short) with at most two moves of a word or less.
inline void CopyBytes(char* to, const char* from, size_t n) {
    if (n >= 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        CopyEnds<uint64_t>(to, from, n);
    } else if (n >= 4) {
        CopyEnds<uint32_t>(to, from, n);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

class LineSink {
public:
    static constexpr size_t kCapacity = static_cast<size_t>(kLineCapacity);
    // Bytes a padded copy may write past the capacity.
    static constexpr size_t kChunk = 16;
    size_t Size() const { return size_; }
    const char* Data() const { return buffer_; }
    void Append(const char* p, size_t n) {
        n = std::min(n, kCapacity - size_);
        CopyBytes(buffer_ + size_, p, n);
        size_ += n;
    }
    // The same from a source readable up to the next multiple of kChunk
    // bytes: copied in whole chunks (the bytes past the text are overwritten
    // later or never read).
    void AppendPadded(const char* p, size_t n) {
        n = std::min(n, kCapacity - size_);
        char* to = buffer_ + size_;
        for (size_t i = 0; i < n; i += kChunk)
            std::memcpy(to + i, p + i, kChunk);
        size_ += n;
    }
    void Fill(char ch, size_t n) {
        n = std::min(n, kCapacity - size_);
        std::memset(buffer_ + size_, ch, n);
        size_ += n;
    }
    void Push(char ch) {
        if (size_ < kCapacity)
            buffer_[size_++] = ch;
    }
    void CutTo(size_t size) { size_ = size; }
    void CopyTo(std::string& line) const { line.assign(buffer_, size_); }

private:
    size_t size_ = 0;
    char buffer_[kCapacity + kChunk];
};

struct IntFormat {
    bool left = false;
    bool plus = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    char conversion = 'd'; // d u o X x
};

// Widths beyond the line never show: the line is cut at 1,023 characters.
int ClampWidth(int32_t width) {
    return width <= 0 ? 0 : std::min<int32_t>(width, kLineCapacity);
}

template <class Sink>
void Pad(Sink& out, char fill, int count) {
    if (count > 0)
        out.Fill(fill, static_cast<size_t>(count));
}

template <class Sink>
void FormatInteger(Sink& out, int64_t value, const IntFormat& f) {
    const bool isSigned = f.conversion == 'd';
    const bool negative = isSigned && value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const unsigned base = f.conversion == 'o' ? 8 : (f.conversion == 'x' || f.conversion == 'X') ? 16 : 10;
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* first = WriteNumberDigits(magnitude, base, f.conversion == 'X', end);
    char prefix[2];
    int prefixLength = 0;
    if (isSigned && negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && f.plus)
        prefix[prefixLength++] = '+';
    if (f.alternate && f.conversion == 'o' && *first != '0')
        *--first = '0';
    if (f.alternate && (f.conversion == 'x' || f.conversion == 'X') && value != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = f.conversion;
    }
    const int n = static_cast<int>(end - first);
    const int padding = f.width - prefixLength - n;
    if (padding <= 0 && prefixLength == 0) { // the common case: the digits alone
        out.Append(first, static_cast<size_t>(n));
        return;
    }
    if (!f.left && !f.zero)
        Pad(out, ' ', padding);
    // At most two characters, pushed one by one (a word copy of the bounded
    // array reads past it in the optimiser's eyes).
    for (int i = 0; i < prefixLength; ++i)
        out.Push(prefix[i]);
    if (!f.left && f.zero)
        Pad(out, '0', padding);
    out.Append(first, static_cast<size_t>(n));
    if (f.left)
        Pad(out, ' ', padding);
}

// Reads `size` bytes (1, 2, 4 or 8) in the target's byte order (0:
// little-endian, else big-endian).
bool ReadUnsigned(const uint8_t*& cursor, int& remaining, int size, int32_t byteOrder, uint64_t& value) {
    if (size <= 0 || remaining < size)
        return false;
    const uint8_t* p = cursor;
    uint64_t v = 0;
    if (byteOrder == 0) {
        switch (size) {
        case 1:
            v = p[0];
            break;
        case 2:
            v = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8;
            break;
        case 4:
            v = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
                static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24;
            break;
        default:
            for (int i = size - 1; i >= 0; --i)
                v = v << 8 | p[i];
            break;
        }
    } else {
        for (int i = 0; i < size; ++i)
            v = v << 8 | p[i];
    }
    value = v;
    cursor += size;
    remaining -= size;
    return true;
}

int64_t SignExtend(uint64_t value, int size) {
    if (size >= 8)
        return static_cast<int64_t>(value);
    const uint64_t sign = 1ull << (8 * size - 1);
    value &= (sign << 1) - 1;
    return static_cast<int64_t>((value ^ sign) - sign);
}

// The value as the C conversion sees it: an int (32 bits) or a short.
int64_t AsInt32(uint64_t value, int size) {
    return static_cast<int32_t>(static_cast<uint32_t>(SignExtend(value, size)));
}
uint64_t AsUInt32(uint64_t value) {
    return static_cast<uint32_t>(value);
}

bool IsEnumerationArgument(uint32_t type) {
    return type == TraceArgDef::kEnum32 || type == TraceArgDef::kEnum8 || type == TraceArgDef::kEnum16;
}

// The enumeration an argument names, looked up in the context's database.
const EnumContent* LookUpEnumeration(const TraceArgDef& arg, const TraceArgContext& c) {
    return c.enumDb ? c.enumDb->FindEnum(arg.name) : nullptr;
}

// The enumeration of an enumeration argument as the caller resolved it
// (LookUpEnumeration, or a cache of its answers).
template <class Sink>
bool FormatEnumeration(Sink& text, const EnumContent* e, const uint8_t*& cursor, int& remaining,
                       const TraceArgContext& c, int size) {
    uint64_t v = 0;
    if (!ReadUnsigned(cursor, remaining, size, c.byteOrder, v))
        return false;
    const int32_t value = static_cast<int32_t>(size >= 4 ? AsUInt32(v) : v);
    if (e) {
        if (const std::string* name = e->NameOf(value)) {
            text.Append(name->data(), name->size());
            return true;
        }
    }
    char number[24];
    const int n = std::snprintf(number, sizeof number, "  (%d)", static_cast<int>(value));
    text.Append(number, static_cast<size_t>(n));
    return true;
}

// One argument (FormatTraceArgument); `enumeration` is the argument's
// enumeration when it is one.
template <class Sink>
bool FormatArgument(Sink& text, const TraceArgDef& arg, const EnumContent* enumeration, const uint8_t*& cursor,
                    int& remaining, const TraceArgContext& c) {
    IntFormat f;
    f.width = ClampWidth(arg.width);
    uint64_t v = 0;
    switch (arg.type) {
    case 0: { // "c": '-', '0' (glibc pads characters with blanks either way)
        if (!ReadUnsigned(cursor, remaining, c.charSize, c.byteOrder, v))
            return false;
        const char ch = static_cast<char>(v & 0xFF);
        const int padding = f.width - 1;
        if (!arg.leftJustify)
            Pad(text, ' ', padding);
        // The character ends the text when it is a NUL, as a C string copy does.
        if (ch == '\0')
            return true;
        text.Push(ch);
        if (arg.leftJustify)
            Pad(text, ' ', padding);
        return true;
    }
    case 1: // "d": '-', '+', '0'
        if (!ReadUnsigned(cursor, remaining, c.intSize, c.byteOrder, v))
            return false;
        f.left = arg.leftJustify;
        f.plus = arg.plusSign;
        f.zero = arg.zeroFill && !arg.leftJustify;
        f.conversion = 'd';
        FormatInteger(text, AsInt32(v, c.intSize), f);
        return true;
    case 2:
    case 3:
    case 4:
    case 5: // "u" "o" "X" "x": '-', '0', '#'
        if (!ReadUnsigned(cursor, remaining, c.intSize, c.byteOrder, v))
            return false;
        f.left = arg.leftJustify;
        f.zero = arg.zeroFill && !arg.leftJustify;
        f.alternate = arg.alternateForm;
        f.conversion = "uoXx"[arg.type - 2];
        FormatInteger(text, static_cast<int64_t>(AsUInt32(v)), f);
        return true;
    case 6:
        return FormatEnumeration(text, enumeration, cursor, remaining, c, c.intSize);
    case 15:
        return FormatEnumeration(text, enumeration, cursor, remaining, c, c.charSize);
    case 16:
        return FormatEnumeration(text, enumeration, cursor, remaining, c, c.shortSize);
    case 8: { // NUL-terminated string, up to the end of the bytes at most
        const void* nul = remaining > 0 ? std::memchr(cursor, 0, static_cast<size_t>(remaining)) : nullptr;
        const int length =
            nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - cursor) : std::max(remaining, 0);
        if (length >= kLineCapacity)
            return false;
        text.Append(reinterpret_cast<const char*>(cursor), static_cast<size_t>(length));
        const int taken = nul ? length + 1 : length;
        cursor += taken;
        remaining -= taken;
        return true;
    }
    case 9: { // base 2: at least `width` digits, all eight without a width
        if (!ReadUnsigned(cursor, remaining, c.charSize, c.byteOrder, v))
            return false;
        const unsigned byte = static_cast<unsigned>(v & 0xFF);
        int digits = 8;
        if (arg.width >= 1) {
            int significant = 8;
            while (significant > 0 && !(byte >> (significant - 1) & 1))
                --significant;
            digits = std::max(significant, std::min(arg.width, 8));
        }
        char bits[8];
        for (int bit = digits - 1; bit >= 0; --bit)
            bits[digits - 1 - bit] = byte >> bit & 1 ? '1' : '0';
        for (int i = 0; i < digits; ++i)
            text.Push(bits[i]);
        return true;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: { // "hd" "hu" "ho" "hX" "hx": '-', '+', '0'
        if (!ReadUnsigned(cursor, remaining, c.shortSize, c.byteOrder, v))
            return false;
        f.left = arg.leftJustify;
        f.plus = arg.plusSign;
        f.zero = arg.zeroFill && !arg.leftJustify;
        f.conversion = "duoXx"[arg.type - 10];
        const int64_t value =
            f.conversion == 'd' ? static_cast<int16_t>(v & 0xFFFF) : static_cast<int64_t>(v & 0xFFFF);
        FormatInteger(text, value, f);
        return true;
    }
    default: // 7, 17 and above
        return false;
    }
}

// ---------------------------------------------------------------------------
// Composition. A definition's format text is taken apart once into steps
// (runs of plain text, tabs, argument places, line ends), which each thread
// keeps in a small cache: a definition is found again by its address and
// format text, so a definition replaced or edited in place is taken apart
// anew.

struct FormatStep {
    enum Kind : uint8_t { kText, kTab, kArgument, kLineEnd };
    Kind kind;
    uint32_t begin;  // kText: where the run starts in the plan's text; kArgument: the argument's index
    uint32_t length; // kText
};

// The lookup of one enumeration argument, kept while the database, its
// content and the argument's name stay the same.
struct EnumLookup {
    const TargetTypeDB* db = nullptr;
    uint64_t generation = 0;
    std::string name;
    const EnumContent* content = nullptr;
    size_t longestName = 0; // of the content's enumerators
};

// The most an enumeration argument writes when its value has no name:
// "  (%d)" of the lowest int.
constexpr size_t kUnnamedEnumWidth = 15;

// Whether a line that starts with `lead` (the format's leading text) may be
// one of the WiFi decoder's lines, whatever follows it.
bool LeadMayBeDecoderLine(std::string_view lead) {
    for (const std::string_view prefix : {kWiFiLinePrefix, kVoiceLinePrefix}) {
        if (lead.size() >= prefix.size() ? lead.starts_with(prefix) : prefix.starts_with(lead))
            return true;
    }
    return false;
}

struct FormatPlan {
    const TraceMessageDef* def = nullptr;
    std::string source; // the definition's format text the plan was made from
    std::string text;   // the same followed by LineSink::kChunk NULs
    std::vector<FormatStep> steps;
    std::vector<EnumLookup> enums; // by argument index, grown on use
    // Facts for a composition left for later (CanComposeLater): the text
    // has line ends (it makes several records), its line may be one the WiFi
    // decoder reads live.
    bool lineEnds = false;
    bool mayBeDecoderLine = true;
    // Without string arguments every argument reads a fixed number of bytes,
    // so the answer depends on the frame's length alone: kept for one shape
    // of the definition's arguments, database content and basic-type sizes.
    struct FixedWalk {
        uint64_t shape = 0;
        const TargetTypeDB* db = nullptr;
        uint64_t generation = 0;
        int charSize = 0, shortSize = 0, intSize = 0;
        bool made = false;
        bool possible = false; // no argument fails whatever the bytes, the line stays short
        size_t bytes = 0;      // the arguments' bytes
    } fixed;

    void Make(const TraceMessageDef& d) {
        def = &d;
        source = d.format;
        // The runs are copied from `text`, padded for whole-chunk copies.
        text.assign(source);
        text.append(LineSink::kChunk, '\0');
        steps.clear();
        enums.clear();
        std::string_view format = source;
        format = format.substr(0, format.find('\0')); // a C text ends at its NUL
        while (!format.empty() && (format.back() == '\n' || format.back() == '\r'))
            format.remove_suffix(1);
        uint32_t argument = 0;
        for (size_t i = 0; i < format.size(); ++i) {
            const char ch = format[i];
            if (ch == '\t') {
                steps.push_back({FormatStep::kTab, 0, 0});
            } else if (ch == '%') {
                steps.push_back({FormatStep::kArgument, argument++, 0});
            } else if (ch == '\n') {
                steps.push_back({FormatStep::kLineEnd, 0, 0});
            } else {
                size_t j = i + 1;
                while (j < format.size() && format[j] != '%' && format[j] != '\t' && format[j] != '\n')
                    ++j;
                steps.push_back({FormatStep::kText, static_cast<uint32_t>(i), static_cast<uint32_t>(j - i)});
                i = j - 1;
            }
        }
        lineEnds = false;
        for (const FormatStep& step : steps)
            lineEnds = lineEnds || step.kind == FormatStep::kLineEnd;
        fixed = FixedWalk{};
        if (steps.empty())
            mayBeDecoderLine = false; // an empty line
        else if (steps[0].kind == FormatStep::kTab)
            mayBeDecoderLine = false; // starts with a blank
        else if (steps[0].kind == FormatStep::kText)
            mayBeDecoderLine = LeadMayBeDecoderLine(std::string_view(source).substr(steps[0].begin, steps[0].length));
        else
            mayBeDecoderLine = true; // an argument's text comes first
    }

    const EnumContent* Enumeration(size_t index, const TraceArgDef& arg, const TraceArgContext& c) {
        if (!c.enumDb)
            return nullptr;
        if (enums.size() <= index)
            enums.resize(index + 1);
        EnumLookup& e = enums[index];
        const uint64_t generation = c.enumDb->ContentGeneration();
        if (e.db != c.enumDb || e.generation != generation || e.name != arg.name) {
            e.db = c.enumDb;
            e.generation = generation;
            e.name = arg.name;
            e.content = LookUpEnumeration(arg, c);
            e.longestName = 0;
            if (e.content)
                for (const Enumerator& n : e.content->enumerators)
                    e.longestName = std::max(e.longestName, n.name.size());
        }
        return e.content;
    }
    // The most characters enumeration argument `index` writes.
    size_t EnumerationWidth(size_t index, const TraceArgDef& arg, const TraceArgContext& c) {
        Enumeration(index, arg, c);
        return index < enums.size() ? std::max(enums[index].longestName, kUnnamedEnumWidth) : kUnnamedEnumWidth;
    }
};

FormatPlan& PlanOf(const TraceMessageDef& def) {
    static constexpr size_t kSlots = 64;
    // Looked up for every trace: the static TLS model spares a shared
    // library's thread-local lookup (the library loads with the program).
    [[gnu::tls_model("initial-exec")]] thread_local std::unique_ptr<FormatPlan[]> plans;
    if (!plans)
        plans = std::make_unique<FormatPlan[]>(kSlots);
    const uint64_t key = reinterpret_cast<uintptr_t>(&def) * 0x9E3779B97F4A7C15ull;
    FormatPlan& plan = plans[key >> 58];
    if (plan.def != &def || plan.source != def.format)
        plan.Make(def);
    return plan;
}

// Steps over the bytes of one argument as FormatArgument reads them (the
// argument bytes are data[0, length), `at` the argument's offset; data is
// read only for a string), failing where it fails, and adds to `most` the
// most characters it could write.
bool SkipArgument(FormatPlan& plan, size_t index, const TraceArgDef& arg, const uint8_t* data, int length, int& at,
                  const TraceArgContext& c, size_t& most) {
    // Integers: sign or "0x" and at most 22 digits, or the width.
    const size_t widest = std::max<size_t>(static_cast<size_t>(ClampWidth(arg.width)), 24);
    const int remaining = length - at;
    int size = 0;
    switch (arg.type) {
    case 0:
        size = c.charSize;
        most += widest;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        size = c.intSize;
        most += widest;
        break;
    case 6:
    case 15:
    case 16:
        size = arg.type == 6 ? c.intSize : arg.type == 15 ? c.charSize : c.shortSize;
        most += plan.EnumerationWidth(index, arg, c);
        break;
    case 8: {
        const void* nul = remaining > 0 ? std::memchr(data + at, 0, static_cast<size_t>(remaining)) : nullptr;
        const int n = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - (data + at)) : std::max(remaining, 0);
        if (n >= kLineCapacity)
            return false;
        at += nul ? n + 1 : n;
        most += static_cast<size_t>(n);
        return true;
    }
    case 9:
        size = c.charSize;
        most += 8;
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        size = c.shortSize;
        most += widest;
        break;
    default:
        return false;
    }
    if (size <= 0 || remaining < size)
        return false;
    at += size;
    return true;
}

// Walks the plan's steps over the argument bytes without writing: true when
// every argument can be read and the most the line could hold stays below
// its capacity. The composition then runs every step (it stops at the
// capacity), so it succeeds exactly where this walk does. `at` ends past
// the arguments.
bool WalkArguments(FormatPlan& plan, const TraceMessageDef& def, const uint8_t* data, int length, int& at,
                   const TraceArgContext& c) {
    size_t most = 0;
    for (const FormatStep& step : plan.steps) {
        switch (step.kind) {
        case FormatStep::kText:
            most += step.length;
            break;
        case FormatStep::kTab:
            most += 4;
            break;
        case FormatStep::kLineEnd:
            return false;
        case FormatStep::kArgument:
            if (step.begin >= def.args.size() ||
                !SkipArgument(plan, step.begin, def.args[step.begin], data, length, at, c, most))
                return false;
            break;
        }
        if (most >= LineSink::kCapacity)
            return false;
    }
    return true;
}

} // namespace

bool CanComposeTraceLater(const TraceMessageDef& def, const uint8_t* data, int length,
                          const TraceArgContext& c) {
    if (length < 0 || static_cast<uint64_t>(length) < def.paramLength)
        return false;
    FormatPlan& plan = PlanOf(def);
    if (plan.lineEnds || plan.mayBeDecoderLine)
        return false;
    int at = 0;
    // The arguments' shape: classes, widths and enumeration names.
    uint64_t shape = def.args.size();
    bool strings = false;
    for (const TraceArgDef& a : def.args) {
        shape = shape * 0x100000001B3ull ^ (static_cast<uint64_t>(a.type) << 32 | static_cast<uint32_t>(a.width));
        if (IsEnumerationArgument(a.type))
            for (const char ch : a.name)
                shape = (shape ^ static_cast<uint8_t>(ch)) * 0x100000001B3ull;
        strings = strings || a.type == 8;
    }
    if (!strings) {
        FormatPlan::FixedWalk& w = plan.fixed;
        const uint64_t generation = c.enumDb ? c.enumDb->ContentGeneration() : 0;
        if (!w.made || w.shape != shape || w.db != c.enumDb || w.generation != generation ||
            w.charSize != c.charSize || w.shortSize != c.shortSize || w.intSize != c.intSize) {
            // Walked over bytes enough for every argument: what they take.
            w = FormatPlan::FixedWalk{shape, c.enumDb, generation, c.charSize, c.shortSize, c.intSize, true, false, 0};
            w.possible = WalkArguments(plan, def, nullptr, INT32_MAX, at, c);
            w.bytes = static_cast<size_t>(at);
        }
        return w.possible && static_cast<size_t>(length) >= w.bytes;
    }
    return WalkArguments(plan, def, data, length, at, c);
}

TraceArgContext TraceArgContext::From(const TargetTypeDB* db) {
    TraceArgContext c;
    c.enumDb = db;
    c.byteOrder = PublishedByteOrder();
    if (db) {
        const BasicTypeTables& t = db->BasicTypes();
        auto pick = [](int32_t size, int fallback) {
            return size == 1 || size == 2 || size == 4 || size == 8 ? static_cast<int>(size) : fallback;
        };
        c.charSize = pick(t.I_DataSize[0], 1);
        c.shortSize = pick(t.I_DataSize[1], 2);
        c.intSize = pick(t.I_DataSize[2], 4);
    }
    return c;
}

bool FormatTraceArgument(std::string& text, const TraceArgDef& arg, const uint8_t*& cursor, int& remaining,
                         const TraceArgContext& c) {
    StringSink out(text);
    const EnumContent* enumeration = IsEnumerationArgument(arg.type) ? LookUpEnumeration(arg, c) : nullptr;
    return FormatArgument(out, arg, enumeration, cursor, remaining, c);
}

bool ComposeTraceText(const TraceMessageDef& def, const uint8_t* data, int length, const TraceArgContext& c,
                      std::string& line, TraceLineEmitter emit, void* ctx) {
    line.clear();
    if (length < 0 || static_cast<uint64_t>(length) < def.paramLength)
        return false;
    FormatPlan& plan = PlanOf(def);
    const uint8_t* cursor = data;
    int remaining = length;
    LineSink out;
    for (const FormatStep& step : plan.steps) {
        if (out.Size() >= LineSink::kCapacity)
            break; // the rest of the format text is dropped
        switch (step.kind) {
        case FormatStep::kText:
            out.AppendPadded(plan.text.data() + step.begin, step.length);
            break;
        case FormatStep::kTab: {
            const bool roomy = out.Size() < 1019;
            out.Push(' ');
            if (roomy)
                out.Fill(' ', 3);
            break;
        }
        case FormatStep::kLineEnd:
            out.CopyTo(line);
            emit(ctx, line);
            line.clear();
            out.CutTo(0);
            break;
        case FormatStep::kArgument: {
            const size_t index = step.begin;
            if (index >= def.args.size()) {
                out.CopyTo(line);
                return false;
            }
            const TraceArgDef& arg = def.args[index];
            const bool enumeration = IsEnumerationArgument(arg.type);
            const size_t before = out.Size();
            if (!FormatArgument(out, arg, enumeration ? plan.Enumeration(index, arg, c) : nullptr, cursor,
                                remaining, c)) {
                out.CopyTo(line);
                return false;
            }
            // The formatted text ends at its first NUL (a C string copy).
            // Numbers, characters and strings never hold one; a name from
            // the database might.
            if (enumeration) { // names are short: a plain scan
                const char* text = out.Data();
                for (size_t i = before; i < out.Size(); ++i) {
                    if (text[i] == '\0') {
                        out.CutTo(i);
                        break;
                    }
                }
            }
            break;
        }
        }
    }
    out.CopyTo(line);
    return true;
}

bool ComposeTraceLines(const TraceMessageDef& def, const uint8_t* data, int length, const TraceArgContext& c,
                       std::vector<std::string>& lines) {
    lines.clear();
    std::string line;
    const bool ok = ComposeTraceText(
        def, data, length, c, line,
        [](void* ctx, std::string& l) { static_cast<std::vector<std::string>*>(ctx)->push_back(l); }, &lines);
    if (ok)
        lines.push_back(line);
    return ok;
}

// ---------------------------------------------------------------------------
// The parsers.

namespace {

std::atomic<bool> redumpStarted{false};
std::atomic<bool> redumpEnded[2] = {false, false};

enum TraceHeaderSlot { kIndexSlot, kBriefSlot, kBriefNoModSlot, kPromptSlot, kWapSlot, kRawDataSlot };

constexpr const char* kIndexStruct = "tst_index_trace_header_struct";
constexpr const char* kBriefStruct = "tst_brief_trace_header_struct";
constexpr const char* kBriefNoModStruct = "tst_brief_trace_header_no_mod_struct";
constexpr const char* kPromptStruct = "tst_prompt_trace_header_struct";
constexpr const char* kWapStruct = "tst_wap_trace_header_struct";
constexpr const char* kSysStruct = "tst_sys_trace_header_struct";
constexpr const char* kRawDataStruct = "tst_rawdata_trace2_header_struct";
constexpr const char* kMiniLogStruct = "tst_mini_log_static_info_header_struct";

// The header fields of every trace form (each structure has its subset).
enum TraceField {
    kTimeStamp,
    kMsgIndex,
    kTraceClass,
    kFrameNumber,
    kFrameNumber2,
    kSfn,
    kModuleId,
    kRawDataLength,
    kSrcModId,
    kTraceFieldCount
};
constexpr HeaderFieldSpec kTraceFields[kTraceFieldCount] = {
    {"time_stamp"}, {"msg_index"},       {"trace_class"},    {"frame_number"},     {"frame_number_2"},
    {"sfn"},        {"module_id", true}, {"rawdata_length"}, {"src_mod_id", true},
};
// Index traces, the most frequent frames: header fields of the expected types
// are taken as little-endian words instead of through the typed reader.
constexpr HeaderFieldSpec kIndexTraceFields[kTraceFieldCount] = {
    {"time_stamp", false, "os_uint32"},
    {"msg_index", false, "os_uint32"},
    {"trace_class"},
    {"frame_number", false, "os_uint32"},
    {"frame_number_2", false, "os_uint32"},
    {"sfn", false, "os_int16"},
    {"module_id", true},
    {"rawdata_length"},
    {"src_mod_id", true},
};

void ReportClass(TraceDecoder& decoder, PsFrame& frame, const char* form, int traceClass) {
    char text[96];
    std::snprintf(text, sizeof text, form, traceClass);
    decoder.ReportFrameError(frame, text);
}

void ReportUnknownId(TraceDecoder& decoder, PsFrame& frame, int64_t id) {
    char text[64];
    std::snprintf(text, sizeof text, "Incorrect message id %d.", static_cast<int>(id));
    decoder.ReportFrameError(frame, text);
    decoder.ReportFrameError(frame, TraceTexts::kWrongDatabase);
}

void ReportComposeFailure(TraceDecoder& decoder, PsFrame& frame, uint32_t id, const TraceMessageDef& def) {
    std::string text = "Database WARNING! Compose trace message failed. trace id: ";
    text += std::to_string(static_cast<int32_t>(id));
    text += ". trace name: ";
    text += def.name;
    decoder.ReportFrameError(frame, text);
}

// Frame number, second frame number, time stamp and SFN when present.
void ReadFrameStamp(PsHeaderReader& h, PS_Trc_Prim& r) {
    int64_t v = 0;
    if (h.Optional(kFrameNumber, v))
        r.frameNumber = static_cast<uint32_t>(v);
    if (h.Optional(kFrameNumber2, v))
        r.frameNumber2 = static_cast<uint32_t>(v);
    if (h.Optional(kSfn, v)) {
        r.sfn = static_cast<uint16_t>(v);
        r.sfnLow = static_cast<int16_t>(v & 0xFF);
    }
}

// The live raw-dump filter of a trace: the module's class mask.
bool PassesClassFilter(const TraceDecoder& decoder, uint32_t module, uint32_t traceClass) {
    uint16_t mask = 0;
    return decoder.ModuleFilterMask(module, &mask) && traceClass < 16 && (mask >> traceClass & 1) != 0;
}

// Text carried in the frame: up to `limit` bytes, "..." after the first
// limit - 4 ... when more follow, ending at the first NUL.
void CarriedText(std::string& text, const uint8_t* bytes, int count, int cutAt, int keep) {
    if (count < 0)
        count = 0;
    const bool cut = count >= cutAt;
    const int take = cut ? keep : count;
    const void* nul = take > 0 ? std::memchr(bytes, 0, static_cast<size_t>(take)) : nullptr;
    const int length = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - bytes) : take;
    text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    if (cut && !nul)
        text += "...";
}

// Looks the frame's trace up and takes its source module (the header's
// module field when it has one, else the definition's), counts the message
// and drops MOD_BCHS. Null when the frame yields no record; an unknown id is
// reported as reportedId (the time stamp cleared first when clearStamp).
const TraceMessageDef* TraceOfFrame(TraceDecoder& decoder, PsFrame& frame, const PsHeaderReader* header,
                                    int64_t reportedId, bool clearStamp) {
    PS_Trc_Prim& r = frame.channel->ps;
    const TraceMessageDef* def =
        FindTraceMessageDef(decoder.TraceMessages(), static_cast<int32_t>(r.traceId));
    if (!def) {
        if (clearStamp)
            r.timeStamp = 0;
        ReportUnknownId(decoder, frame, reportedId);
        return nullptr;
    }
    int64_t module = 0;
    r.srcModId =
        header && header->Has(kModuleId) ? static_cast<uint32_t>(header->Value(kModuleId)) : def->moduleId;
    (void)module;
    decoder.CountMessage(frame, r.srcModId);
    if (decoder.IsBchsModule(r.srcModId))
        return nullptr;
    return def;
}

struct ComposeState {
    TraceDecoder* decoder;
    PsFrame* frame;
    int delivered;
};

void DeliverLine(ComposeState& s) {
    PS_Trc_Prim& r = s.frame->channel->ps;
    if (s.frame->redecode) {
        s.decoder->QueuePending(*s.frame);
    } else {
        if (s.delivered > 0 && r.rawFrame) {
            r.rawFrame.reset();
            r.frameType = 0;
            r.rawLength = 0;
        }
        s.decoder->DeliverPs(*s.frame);
    }
    ++s.delivered;
}

} // namespace

PsTraceParser& DefaultTraceParser() {
    static TraceTextParser parser;
    return parser;
}

bool TraceTextParser::TakeRedumpStarted() {
    return redumpStarted.exchange(false);
}
bool TraceTextParser::TakeRedumpEnded(int which) {
    return which >= 0 && which < 2 && redumpEnded[which].exchange(false);
}
void TraceTextParser::NoteRedumpStarted() {
    redumpStarted = true;
}
void TraceTextParser::NoteRedumpEnded() {
    redumpEnded[0] = true;
    redumpEnded[1] = true;
}
void TraceTextParser::ClearRedumpFlags() {
    redumpStarted = false;
    redumpEnded[0] = false;
    redumpEnded[1] = false;
}

bool TraceTextParser::ComposeTrace(TraceDecoder& decoder, PsFrame& frame, const TraceMessageDef& def,
                                   const uint8_t* data, int length, bool mayDefer) {
    PS_Trc_Prim& r = frame.channel->ps;
    ComposeState state{&decoder, &frame, 0};
    const TraceArgContext context = TraceArgContext::From(decoder.PrimaryDb());
    // A raw-frame capture stores the frame, not the text: the text of a
    // one-line trace that composes without fail is made when it is read.
    if (mayDefer && decoder.MayDeferText(frame) && r.rawFrame && r.rawLength == static_cast<uint32_t>(frame.length) &&
        data >= frame.data && data <= frame.data + frame.length && CanComposeTraceLater(def, data, length, context)) {
        r.text.clear();
        r.deferredTextOffset = static_cast<int32_t>(data - frame.data);
        DeliverLine(state);
        return true;
    }
    // The record's text is the line buffer: each completed line is
    // delivered from it. The first line is numbered trace id + 1, each
    // later one one more.
    const bool ok = ComposeTraceText(
        def, data, length, context, r.text,
        [](void* ctx, std::string& line) {
            ComposeState& s = *static_cast<ComposeState*>(ctx);
            PS_Trc_Prim& rec = s.frame->channel->ps;
            (void)line; // the record's own text
            if (s.delivered == 0)
                ++rec.traceId;
            DeliverLine(s);
            ++rec.traceId;
        },
        &state);
    if (!ok)
        return false;
    DeliverLine(state);
    return true;
}

void TraceTextParser::DecodeIndexTrace(TraceDecoder& decoder, PsFrame& frame, int kind) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kind;
    PsHeaderReader h(decoder, frame);
    if (!h.Open(kIndexStruct, "Incorrect trace frame.", kIndexTraceFields, kTraceFieldCount,
                frame.channel->traceHeaders[kIndexSlot]))
        return;
    int64_t timeStamp = 0, msgIndex = 0, traceClass = 0;
    if (!h.Required(kTimeStamp, timeStamp) || !h.Required(kMsgIndex, msgIndex) ||
        !h.Required(kTraceClass, traceClass))
        return;
    ReadFrameStamp(h, r);
    r.timeStamp = static_cast<uint32_t>(timeStamp);
    r.traceId = static_cast<uint32_t>(msgIndex);
    r.traceClass = static_cast<uint8_t>(traceClass);
    if (r.traceClass >= 17) {
        r.timeStamp = 0;
        ReportClass(decoder, frame, "Database WARNING! Incorrect trace class %d.", r.traceClass);
        return;
    }
    const TraceMessageDef* def = TraceOfFrame(decoder, frame, &h, static_cast<int32_t>(r.traceId), true);
    if (!def)
        return;
    bool redump = false;
    if (frame.Live() && !decoder.DumpFileDecoding()) {
        const int32_t id = static_cast<int32_t>(r.traceId);
        if (id == decoder.RedumpWarnId()) {
            NoteRedumpStarted();
            redump = true;
        } else if (id == decoder.RedumpEndWarnId()) {
            NoteRedumpEnded();
            redump = true;
        }
    }
    if (decoder.DecodeFilterActive(frame) && !redump && !PassesClassFilter(decoder, r.srcModId, r.traceClass))
        return;
    const int headerSize = h.Size();
    const uint32_t frameNumber = r.frameNumber;
    const uint32_t stamp = r.timeStamp;
    if (frame.compose) {
        const uint32_t id = r.traceId;
        if (!ComposeTrace(decoder, frame, *def, frame.data + headerSize, frame.length - headerSize, true)) {
            r.timeStamp = 0;
            ReportComposeFailure(decoder, frame, id, *def);
            return;
        }
    } else {
        decoder.DeliverPs(frame);
    }
    decoder.UpdateTimeBase(frame, frameNumber, stamp);
}

void TraceTextParser::DecodeBriefTrace(TraceDecoder& decoder, PsFrame& frame, int kind, bool noModule) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kind;
    PsHeaderReader h(decoder, frame);
    if (!h.Open(noModule ? kBriefNoModStruct : kBriefStruct, "Incorrect brief trace frame.", kTraceFields,
                kTraceFieldCount, frame.channel->traceHeaders[noModule ? kBriefNoModSlot : kBriefSlot]))
        return;
    int64_t msgIndex = 0;
    if (!h.Required(kMsgIndex, msgIndex))
        return;
    const uint32_t v = static_cast<uint32_t>(msgIndex);
    r.traceId = v & 0xFFF0FFFFu;
    r.traceClass = static_cast<uint8_t>(v >> 16 & 0xF);
    const TraceMessageDef* def = TraceOfFrame(decoder, frame, &h, static_cast<int32_t>(v), false);
    if (!def)
        return;
    // The decode filter of brief traces applies while re-decoding too.
    if (decoder.RawDumpMode() && !PassesClassFilter(decoder, r.srcModId, r.traceClass))
        return;
    if (frame.compose) {
        const int headerSize = h.Size();
        const uint32_t id = r.traceId;
        // The lost-message trace's text goes on to an information line now.
        const bool lostMessage = static_cast<int32_t>(id) == decoder.LostMessageId();
        if (!ComposeTrace(decoder, frame, *def, frame.data + headerSize, frame.length - headerSize, !lostMessage)) {
            ReportComposeFailure(decoder, frame, id, *def);
            return;
        }
        if (frame.Live() && lostMessage)
            decoder.ReportFrameInfo(frame, TraceDecoder::kLostPrefix + r.text, false);
    } else {
        decoder.DeliverPs(frame);
    }
}

namespace {

// Prompt and WAP traces: the same steps, the WAP trace adding its class.
void DecodeTextTrace(TraceDecoder& decoder, PsFrame& frame, bool wap) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsTrace;
    PsHeaderReader h(decoder, frame);
    if (!h.Open(wap ? kWapStruct : kPromptStruct,
                wap ? "Incorrect wap_trace frame." : "Incorrect prompt frame.", kTraceFields,
                kTraceFieldCount, frame.channel->traceHeaders[wap ? kWapSlot : kPromptSlot]))
        return;
    ReadFrameStamp(h, r);
    int64_t v = 0;
    if (!h.Required(kTimeStamp, v))
        return;
    r.timeStamp = static_cast<uint32_t>(v);
    if (!h.Required(kModuleId, v))
        return;
    r.srcModId = static_cast<uint32_t>(v);
    decoder.CountMessage(frame, r.srcModId);
    if (decoder.IsBchsModule(r.srcModId))
        return;
    if (wap) {
        if (!h.Required(kTraceClass, v))
            return;
        r.traceClass = static_cast<uint8_t>(v);
        if (r.traceClass >= 17) {
            r.timeStamp = 0;
            ReportClass(decoder, frame, "Incorrect trace class %d.", r.traceClass);
            return;
        }
        if (decoder.DecodeFilterActive(frame) && !PassesClassFilter(decoder, r.srcModId, r.traceClass))
            return;
    } else if (decoder.DecodeFilterActive(frame) && !decoder.ModuleInFilter(r.srcModId)) {
        return;
    }
    const int headerSize = h.Size();
    // The WiFi decoder reads its lines live, before the record is stored.
    const std::string_view carried(reinterpret_cast<const char*>(frame.data + headerSize),
                                   static_cast<size_t>(std::max(0, frame.length - headerSize)));
    if (frame.redecode || !decoder.RawFrameLog() || IsWiFiDecoderLine(carried)) {
        CarriedText(r.text, frame.data + headerSize, frame.length - headerSize, 256, 252);
        if (!wap)
            r.traceClass = 255;
    }
    if (frame.redecode)
        return;
    decoder.DeliverPs(frame);
    decoder.UpdateTimeBase(frame, r.frameNumber, r.timeStamp);
}

} // namespace

void TraceTextParser::DecodePromptTrace(TraceDecoder& decoder, PsFrame& frame) {
    DecodeTextTrace(decoder, frame, false);
}

void TraceTextParser::DecodeWapTrace(TraceDecoder& decoder, PsFrame& frame) {
    DecodeTextTrace(decoder, frame, true);
}

void TraceTextParser::DecodeSysTrace(TraceDecoder& decoder, PsFrame& frame) {
    SYS_Trace& s = frame.channel->sys;
    PsFrame lookup = frame;
    lookup.redecode = true; // the structure is looked up without the name cache
    HeaderLayout layout;
    PsHeaderReader h(decoder, lookup);
    if (!frame.db) {
        return;
    }
    // Errors go through the frame itself (live or re-decoding).
    const DataFormat* format = frame.db->FindStruct(kSysStruct, false);
    if (!format) {
        decoder.ReportFrameError(frame, "struct tst_sys_trace_header_struct is not defined.");
        return;
    }
    if (!h.Open(kSysStruct, nullptr, kTraceFields, kTraceFieldCount, layout))
        return;
    if (frame.length < h.Size()) {
        decoder.ReportFrameError(frame, "Incorrect system frame.");
        return;
    }
    int64_t v = 0;
    if (h.Optional(kFrameNumber, v))
        s.frameNumber = static_cast<uint32_t>(v);
    if (h.Optional(kFrameNumber2, v))
        s.frameNumber2 = static_cast<uint32_t>(v);
    if (!h.Has(kTimeStamp)) {
        decoder.ReportFrameError(frame, "There isn't field \"time_stamp\" in tst_sys_trace_header_struct.");
        return;
    }
    s.timeStamp = static_cast<uint32_t>(h.Value(kTimeStamp));
    if (h.Optional(kSfn, v)) {
        s.sfn = static_cast<uint16_t>(v);
        s.sfnLow = static_cast<int16_t>(v & 0xFF);
    }
    if (frame.redecode || !decoder.RawFrameLog()) {
        const int headerSize = h.Size();
        CarriedText(s.text, frame.data + headerSize, frame.length - headerSize, 361, 360);
    }
    if (frame.redecode)
        return;
    decoder.DeliverSys(frame);
}

void TraceTextParser::DecodeRawDataTrace(TraceDecoder& decoder, PsFrame& frame) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsRawData;
    PsHeaderReader h(decoder, frame);
    if (!h.Open(kRawDataStruct, "Incorrect raw data trace frame.", kTraceFields, kTraceFieldCount,
                frame.channel->traceHeaders[kRawDataSlot]))
        return;
    ReadFrameStamp(h, r);
    int64_t timeStamp = 0, msgIndex = 0, traceClass = 0, rawLength = 0;
    if (!h.Required(kTimeStamp, timeStamp) || !h.Required(kMsgIndex, msgIndex) ||
        !h.Required(kTraceClass, traceClass) || !h.Required(kRawDataLength, rawLength))
        return;
    r.timeStamp = static_cast<uint32_t>(timeStamp);
    r.traceId = static_cast<uint32_t>(msgIndex);
    r.traceClass = static_cast<uint8_t>(traceClass);
    const TraceMessageDef* def = TraceOfFrame(decoder, frame, nullptr, static_cast<int32_t>(r.traceId), true);
    if (!def)
        return;
    if (r.traceClass >= 17) {
        r.timeStamp = 0;
        ReportClass(decoder, frame, "Database WARNING! Incorrect trace class %d.", r.traceClass);
        return;
    }
    const int headerSize = h.Size();
    const int available = std::max(frame.length - headerSize, 0);
    const uint16_t declared = static_cast<uint16_t>(rawLength);
    if (declared > available) {
        decoder.ReportFrameError(frame, "Incorrect raw data trace frame.");
        return;
    }
    r.SetLocalParam(frame.data + headerSize, declared);
    const size_t textLength = std::min<size_t>(def->format.size(), 65534);
    r.SetPeerMsg(nullptr, 0);
    {
        // The format text with its terminating NUL.
        std::string peer(def->format.data(), textLength);
        r.SetPeerMsg(peer.c_str(), static_cast<uint16_t>(textLength + 1));
    }
    if (frame.redecode)
        return;
    decoder.DeliverPs(frame);
    decoder.UpdateTimeBase(frame, r.frameNumber, r.timeStamp);
}

void TraceTextParser::DecodeMiniLog(TraceDecoder& decoder, PsFrame& frame) {
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsPrimitive;
    PsFrame lookup = frame;
    lookup.redecode = true; // without the name cache
    HeaderLayout layout;
    if (!frame.db)
        return;
    if (!frame.db->FindStruct(kMiniLogStruct, false)) {
        decoder.ReportFrameError(frame, "struct tst_mini_log_static_info_header_struct is not defined.");
        return;
    }
    PsHeaderReader h(decoder, lookup);
    if (!h.Open(kMiniLogStruct, nullptr, kTraceFields, kTraceFieldCount, layout))
        return;
    if (frame.length < h.Size()) {
        decoder.ReportFrameError(frame, "Incorrect mini log frame.");
        return;
    }
    if (!h.Has(kSrcModId)) {
        decoder.ReportFrameError(
            frame, "There isn't field \"src_mod_id\" in tst_mini_log_static_info_header_struct.");
        return;
    }
    if (!h.Has(kMsgIndex)) {
        decoder.ReportFrameError(
            frame, "There isn't field \"msg_index\" in tst_mini_log_static_info_header_struct.");
        return;
    }
    r.srcModId = static_cast<uint32_t>(h.Value(kSrcModId));
    r.msgId = static_cast<uint32_t>(h.Value(kMsgIndex));
    decoder.CountMessage(frame, r.srcModId);
    if (decoder.IsBchsModule(r.srcModId))
        return;
    const int headerSize = h.Size();
    r.SetLocalParam(frame.data + headerSize,
                    static_cast<uint16_t>(std::min(frame.length - headerSize, 65535)));
    if (frame.redecode)
        return;
    decoder.DeliverPs(frame);
    decoder.UpdateTimeBase(frame, r.frameNumber, r.timeStamp);
}
