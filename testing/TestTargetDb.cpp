/*
 * Builds target databases for tests from short C-like declaration texts. A text is cut into
 * tokens, ParseType and ParseMember turn these into format records with sizes and offsets, and the
 * records go into db_ or into the tables of globals, layer-1 groups and trace messages. Names are
 * looked up and sizes computed at the moment of declaration, so basic types come first and a type
 * comes before what uses it. The finished tables are written as bytes, which the LoadInto methods
 * read back into the objects under test. Malformed text throws std::invalid_argument with the text
 * in it.
 */
#include "TestTargetDb.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "DatabaseStream.h"

namespace {

// text holds the spelling for all three kinds, so the parsers can compare it with "*" or "]"
// without looking at the kind; value counts for Number alone.
struct Token {
    enum Kind { Word, Number, Punct } kind;
    std::string text;
    int64_t value = 0;
};

// Being noreturn lets functions with a result end in a call of Fail without a return statement.
[[noreturn]] void Fail(const std::string& what, const std::string& text) {
    throw std::invalid_argument("TestTargetDb: " + what + " in \"" + text + "\"");
}

// Blanks separate tokens and are dropped: "u8 *p[0x10]" gives u8, *, p, [, 16 and ]. C keywords
// come out as ordinary words; telling them from names is left to ParseType.
std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        // The character functions of <cctype> are undefined for negative values, which a plain
        // char above 127 may have.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            size_t j = i + 1;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                ++j;
            tokens.push_back({Token::Word, text.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(c) || (c == '-' && i + 1 < text.size() &&
                                       std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            char* end = nullptr;
            // Base 0 reads numbers as C does: 0x10 is 16 and 010 is 8. A minus sign gets here only
            // with a digit right behind it.
            const long long v = std::strtoll(text.c_str() + i, &end, 0);
            const size_t j = static_cast<size_t>(end - text.c_str());
            tokens.push_back({Token::Number, text.substr(i, j - i), v});
            i = j;
        } else if (c == '*' || c == '[' || c == ']' || c == '@' || c == '=' || c == ',') {
            tokens.push_back({Token::Punct, std::string(1, static_cast<char>(c))});
            ++i;
        } else {
            Fail("unexpected character", text);
        }
    }
    return tokens;
}

// Pieces of nothing but blanks are dropped, so a closing separator adds no entry: "int a; char b;"
// gives "int a" and " char b". The blanks around a kept piece stay.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        std::string part = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (part.find_first_not_of(" \t\r\n") != std::string::npos)
            parts.push_back(part);
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Next multiple of align at or above value, for values from 0 up: 5 with 4 gives 8, and 8 stays 8.
// An alignment of 0 or 1 returns early, which also keeps the division from meeting a zero.
int32_t AlignUp(int32_t value, int32_t align) {
    if (align <= 1)
        return value;
    return (value + align - 1) / align * align;
}

// A basic type spelt with C keywords: flags, and its index in the size tables.
bool BasicType(const std::vector<std::string>& words, uint32_t& flags, int& index, std::string& canonical) {
    // Counting the keywords makes their order irrelevant, as in C: "long unsigned int" and
    // "unsigned long" come out the same. A foreign word returns false before any output is
    // written, and ParseType then looks for a declared name.
    int unsignedCount = 0, signedCount = 0, charCount = 0, shortCount = 0, intCount = 0, longCount = 0;
    int floatCount = 0, doubleCount = 0, voidCount = 0;
    for (const std::string& w : words) {
        if (w == "unsigned")
            ++unsignedCount;
        else if (w == "signed")
            ++signedCount;
        else if (w == "char")
            ++charCount;
        else if (w == "short")
            ++shortCount;
        else if (w == "int")
            ++intCount;
        else if (w == "long")
            ++longCount;
        else if (w == "float")
            ++floatCount;
        else if (w == "double")
            ++doubleCount;
        else if (w == "void")
            ++voidCount;
        else
            return false;
    }
    const uint32_t sign = unsignedCount ? FieldFormat::kUnsigned : 0u;
    // "signed" is kept for char alone: in C signed char and char are different types, while signed
    // int and int are one.
    const std::string prefix = unsignedCount ? "unsigned " : (signedCount && charCount ? "signed " : "");
    if (voidCount) {
        flags = 0;
        // No size table entry: void has no size, and ParseType accepts it behind a pointer only.
        index = -1;
        canonical = "void";
    } else if (floatCount) {
        flags = FieldFormat::kFloat;
        index = 5;
        canonical = "float";
    } else if (doubleCount) {
        // Tested before the long cases, or "long double" would be taken for a long.
        flags = longCount ? FieldFormat::kKindBit24 : FieldFormat::kKindBit23;
        index = longCount ? 7 : 6;
        canonical = longCount ? "long double" : "double";
    } else if (charCount) {
        flags = FieldFormat::kChar | sign;
        index = 0;
        canonical = prefix + "char";
    } else if (shortCount) {
        flags = FieldFormat::kShort | sign;
        index = 1;
        canonical = prefix + "short";
    } else if (longCount >= 2) {
        flags = FieldFormat::kLongLong | sign;
        index = 4;
        canonical = prefix + "long long";
    } else if (longCount == 1) {
        flags = FieldFormat::kLong | sign;
        index = 3;
        canonical = prefix + "long";
    } else {
        // What is left is int, be it spelt "int", "unsigned" or "signed".
        flags = FieldFormat::kInt | sign;
        index = 2;
        canonical = prefix + "int";
    }
    return true;
}

// The type bits of a flags word: the low byte, the pointer level and the dimension count are
// masked out, because TypeInfo carries level and dimensions apart from the kind.
constexpr uint32_t kKindBits =
    0xFFFFFF00u & ~(FieldFormat::kPointerLevelMask | FieldFormat::kDimensionCountMask);

} // namespace

// The result of ParseType before it becomes a FieldFormat. TypeOf and ParseMember join kindFlags
// and pointerLevel again into one flags word and hand the dimensions to SetDimensions.
struct TestTypeDb::TypeInfo {
    uint32_t kindFlags = 0; // type bits without pointer level and dimension count
    std::string typeName;
    int32_t size = 0;  // one element, inner dimensions included
    int32_t align = 1; // of one element
    // Stars of the text plus those of the alias it names.
    unsigned pointerLevel = 0;
    std::vector<int32_t> dims; // inner dimensions carried by an alias
    bool isVoid = false;
};

// The default tables with pointers of 8 bytes. Entry 8 is the one ParseType reads for the size and
// alignment of a pointer.
BasicTypeTables HostPointerTypes() {
    BasicTypeTables host = BasicTypeTables::Defaults();
    host.I_DataSize[8] = 8;
    host.I_DataAlign[8] = 8;
    return host;
}

// TestTargetDb passes 0 for its own types and 1 for its second database.
TestTypeDb::TestTypeDb(int32_t processorKind) {
    db_.SetProcessorKind(processorKind);
}

// To be called before the first declaration: sizes and offsets are computed from these tables when
// a type is declared and are not redone afterwards.
TestTypeDb& TestTypeDb::SetBasicTypes(const BasicTypeTables& tables) {
    db_.SetBasicTypes(tables);
    return *this;
}

// Changes the byte order in a copy of the current tables and keeps the sizes. A later
// SetBasicTypes replaces the byte order too.
TestTypeDb& TestTypeDb::SetByteOrder(int32_t byteOrder) {
    BasicTypeTables t = db_.BasicTypes();
    t.byteOrder = byteOrder;
    db_.SetBasicTypes(t);
    return *this;
}

TestTypeDb& TestTypeDb::SetIdentifierEnumNames(const std::string& moduleType, const std::string& sapType,
                                               const std::string& msgType) {
    db_.SetIdentifierEnumNames(moduleType, sapType, msgType);
    return *this;
}

// Resolves the type words and stars of a declaration (no dimensions).
TestTypeDb::TypeInfo TestTypeDb::ParseType(const std::string& text) const {
    // Brackets are accepted behind a bare type such as "int *[3][2]", which gives pointer level 1
    // and dimensions 3 and 2. ParseMember has already cut off the brackets that follow a member's
    // name.
    const std::vector<Token> tokens = Tokenize(text);
    std::vector<std::string> words;
    TypeInfo info;
    size_t i = 0;
    for (; i < tokens.size() && tokens[i].kind == Token::Word; ++i)
        words.push_back(tokens[i].text);
    for (; i < tokens.size() && tokens[i].text == "*"; ++i)
        ++info.pointerLevel;
    std::vector<int32_t> outerDims;
    while (i + 2 < tokens.size() && tokens[i].text == "[" && tokens[i + 1].kind == Token::Number &&
           tokens[i + 2].text == "]") {
        outerDims.push_back(static_cast<int32_t>(tokens[i + 1].value));
        i += 3;
    }
    // A token left over, such as a second name or an open bracket, means that the text is not a
    // type.
    if (words.empty() || i != tokens.size())
        Fail("malformed type", text);

    const BasicTypeTables& basic = db_.BasicTypes();
    uint32_t flags;
    int index;
    std::string canonical;
    if (BasicType(words, flags, index, canonical)) {
        info.kindFlags = flags;
        info.typeName = canonical;
        info.isVoid = index < 0;
        if (index >= 0) {
            info.size = basic.I_DataSize[index];
            info.align = basic.I_DataAlign[index];
        }
    } else {
        std::string kw, name;
        if (words.size() == 2 && (words[0] == "struct" || words[0] == "union" || words[0] == "enum")) {
            kw = words[0];
            name = words[1];
        } else if (words.size() == 1) {
            name = words[0];
        } else {
            Fail("unknown type", text);
        }
        // With a keyword just that kind is searched, so "struct s" reaches the structure even when
        // an alias s exists. A bare name is tried as alias, structure, union and enum, in this
        // order.
        const FieldFormat* alias = kw.empty() ? db_.Typedefs().Find(name) : nullptr;
        auto aggregate = [&](const TargetTypeDB::DataFormatMap& map) -> const DataFormat* {
            auto it = map.find(name);
            return it == map.end() ? nullptr : &it->second;
        };
        const DataFormat* s = (kw.empty() || kw == "struct") ? aggregate(db_.Structs()) : nullptr;
        const DataFormat* u = (kw.empty() || kw == "union") ? aggregate(db_.Unions()) : nullptr;
        const EnumContent* e = (kw.empty() || kw == "enum") ? db_.Enums().FindEnum(name) : nullptr;
        // Alignments of structures and unions come from alignOf_, filled when they are declared;
        // an absent name counts as 1.
        auto alignOf = [&] {
            auto it = alignOf_.find(name);
            return it == alignOf_.end() ? 1 : it->second;
        };
        info.typeName = name;
        if (alias != nullptr) {
            // The end of the alias chain supplies the kind bits, while size, alignment, dimensions
            // and pointer level are those of the named alias itself.
            const FieldFormat* end = db_.Typedefs().Resolve(name, false);
            if (end == nullptr)
                Fail("unresolvable alias", text);
            // An alias of a structure or union is marked as a typedef and keeps the alias as its
            // type name; other aliases take over the kind bits of the type at the end of the
            // chain.
            if (end->IsStruct() || end->IsUnion())
                info.kindFlags = FieldFormat::kTypedef;
            else
                info.kindFlags = end->flags & kKindBits & ~FieldFormat::kTypedef;
            info.size = alias->byteSize;
            info.align = alias->alignment;
            if (info.pointerLevel == 0)
                info.dims = alias->dimensions; // a pointer to an array alias has none
            // The levels add up: with an alias P for "int *", the type "P *" has level 2.
            info.pointerLevel += alias->GetPointerLevel();
        } else if (s != nullptr) {
            info.kindFlags = FieldFormat::kStruct;
            info.size = s->byteSize;
            info.align = alignOf();
        } else if (u != nullptr) {
            info.kindFlags = FieldFormat::kUnion;
            info.size = u->byteSize;
            info.align = alignOf();
        } else if (e != nullptr) {
            // An enum keeps its kind bit and adds the signedness that its base type was given.
            info.kindFlags = FieldFormat::kEnum | (e->baseType.flags & FieldFormat::kUnsigned);
            info.size = e->byteSize;
            info.align = e->byteSize;
        } else {
            Fail("undeclared type", text);
        }
    }
    // A pointer has the pointer size whatever it points at, so this replaces the size found above.
    // It must come before the dimensions are multiplied in, or an array of pointers would count as
    // one pointer.
    if (info.pointerLevel > 0) {
        info.size = basic.I_DataSize[8];
        info.align = basic.I_DataAlign[8];
    } else if (info.isVoid) {
        Fail("void without pointer", text);
    }
    // Only the brackets of this text are multiplied in, since an alias's size covers its own. With
    // A an alias for "int[4]" of 16 bytes, "A[3]" has 48 bytes and the dimensions 3 and 4.
    for (int32_t d : outerDims)
        info.size *= d;
    outerDims.insert(outerDims.end(), info.dims.begin(), info.dims.end());
    info.dims = std::move(outerDims);
    return info;
}

// The record of a type on its own, without field name or offset, as globals, typedefs and message
// parameters need it. byteSize covers the whole array if the text has brackets.
FieldFormat TestTypeDb::TypeOf(const std::string& type) const {
    const TypeInfo info = ParseType(type);
    FieldFormat f;
    f.flags = info.kindFlags | info.pointerLevel;
    f.typeName = info.typeName;
    f.byteSize = info.size;
    f.alignment = static_cast<int8_t>(info.align);
    f.SetDimensions(info.dims);
    return f;
}

// One member: "<type words> <stars> name <dims> [@ offset]".
FieldFormat TestTypeDb::ParseMember(const std::string& text, TypeInfo* out) const {
    // Works from the right end: offset, dimensions and name are cut off in turn, and what remains
    // is the type. "u8 *p[2][3] @ 16" gives offset 16, dimensions 2 and 3, name p and the type "u8
    // *".
    std::vector<Token> tokens = Tokenize(text);
    bool placed = false;
    int32_t offset = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text == "@") {
            // The number must be the last token, so an offset cannot stand in front of the
            // dimensions.
            if (i + 2 != tokens.size() || tokens[i + 1].kind != Token::Number)
                Fail("malformed offset", text);
            placed = true;
            offset = static_cast<int32_t>(tokens[i + 1].value);
            tokens.resize(i);
            break;
        }
    }
    std::vector<int32_t> dims;
    while (tokens.size() >= 3 && tokens.back().text == "]") {
        const Token& n = tokens[tokens.size() - 2];
        if (n.kind != Token::Number || tokens[tokens.size() - 3].text != "[")
            Fail("malformed dimension", text);
        // The last bracket is met first, so each one goes to the front to keep the written order.
        dims.insert(dims.begin(), static_cast<int32_t>(n.value));
        tokens.resize(tokens.size() - 3);
    }
    // Two tokens at least: the name and one word of type before it.
    if (tokens.size() < 2 || tokens.back().kind != Token::Word)
        Fail("member without name", text);
    const std::string name = tokens.back().text;
    tokens.pop_back();
    std::string typeText;
    // The blank keeps neighbouring words apart when ParseType cuts the text into tokens again.
    for (const Token& t : tokens)
        typeText += t.text + " ";
    TypeInfo info = ParseType(typeText);
    int32_t count = 1;
    for (int32_t d : dims)
        count *= d;
    // The member's own dimensions are the outer ones and come before those of its alias.
    dims.insert(dims.end(), info.dims.begin(), info.dims.end());

    FieldFormat f;
    f.flags = info.kindFlags | info.pointerLevel;
    f.typeName = info.typeName;
    f.fieldName = name;
    // info.size is one element with the alias's dimensions in it, so multiplying by the member's
    // own count is enough: a 4-byte type with [2][3] takes 24 bytes.
    f.byteSize = info.size * count;
    f.alignment = static_cast<int8_t>(info.align);
    // -1 tells Aggregate to choose the offset.
    f.offset = placed ? offset : -1;
    f.SetDimensions(std::move(dims));
    // Aggregate takes the alignment from here, in full width; the record above holds it in 8 bits.
    // The move is last because info is used until then.
    if (out != nullptr)
        *out = std::move(info);
    return f;
}

// Lays the members out by the C rules. With sizes 1, 4 and 2, "char a; int b; short c" puts a at
// 0, b at 4 and c at 8; the end is 10 and the size, rounded up to the alignment of 4, is 12.
void TestTypeDb::Aggregate(const std::string& name, const std::string& members, bool isUnion) {
    DataFormat format;
    format.name = name;
    int32_t end = 0;
    int32_t align = 1;
    for (const std::string& text : Split(members, ';')) {
        TypeInfo info;
        FieldFormat f = ParseMember(text, &info);
        // An offset given with @ is taken as it is, without alignment. The others follow the
        // furthest end so far, or start at 0 in a union.
        if (f.offset < 0)
            f.offset = isUnion ? 0 : AlignUp(end, info.align);
        align = std::max(align, info.align);
        // The maximum serves both kinds: a union is as long as its longest member, and a member
        // placed before an earlier one does not shorten a structure.
        end = std::max(end, f.offset + f.byteSize);
        if (f.GetPointerLevel() > 0)
            ++format.pointerMemberCount;
        format.fields.push_back(std::move(f));
    }
    format.byteSize = AlignUp(end, align);
    // Kept for ParseType, which needs the alignment when this type becomes a member of another.
    alignOf_[name] = align;
    if (isUnion)
        db_.InsertUnion(name, std::move(format));
    else
        db_.InsertStruct(name, std::move(format));
}

TestTypeDb& TestTypeDb::Struct(const std::string& name, const std::string& members) {
    Aggregate(name, members, false);
    return *this;
}

TestTypeDb& TestTypeDb::Union(const std::string& name, const std::string& members) {
    Aggregate(name, members, true);
    return *this;
}

// Values count on from the one before, starting at 0: "A, B = 5, C" gives 0, 5 and 6. One negative
// value makes the whole enum signed.
TestTypeDb& TestTypeDb::Enum(const std::string& name, const std::string& enumerators, uint8_t byteSize) {
    EnumContent content;
    content.byteSize = byteSize;
    int64_t next = 0;
    bool negative = false;
    for (const std::string& item : Split(enumerators, ',')) {
        const std::vector<Token> tokens = Tokenize(item);
        if (tokens.empty() || tokens[0].kind != Token::Word)
            Fail("malformed enumerator", item);
        int64_t value = next;
        if (tokens.size() == 3 && tokens[1].text == "=") {
            if (tokens[2].kind == Token::Number) {
                value = tokens[2].value;
            } else {
                int32_t v;
                // Names of this enum are tried first, so they win over equal names declared
                // earlier. The enum's own names reach the shared table only in AddEnum, after the
                // loop.
                if (!content.GetValue(tokens[2].text, v) && !db_.Enums().FindValue(tokens[2].text, v))
                    Fail("unknown enumerator", item);
                value = v;
            }
        } else if (tokens.size() != 1) {
            Fail("malformed enumerator", item);
        }
        negative = negative || value < 0;
        content.enumerators.push_back({tokens[0].text, static_cast<int32_t>(value)});
        next = value + 1;
    }
    // Indexed by size in bytes: 1, 2, 4 and 8 have a matching integer kind, the sizes between them
    // have none.
    static constexpr uint32_t kBySize[9] = {
        0, FieldFormat::kChar, FieldFormat::kShort, 0, FieldFormat::kInt, 0, 0, 0, FieldFormat::kLongLong};
    // The size is compared first because the table ends at index 8.
    content.baseType.flags =
        (byteSize <= 8 ? kBySize[byteSize] : 0u) | (negative ? 0u : FieldFormat::kUnsigned);
    content.baseType.byteSize = byteSize;
    content.baseType.alignment = static_cast<int8_t>(byteSize);
    return AddEnum(name, std::move(content));
}

TestTypeDb& TestTypeDb::Typedef(const std::string& alias, const std::string& type) {
    return TypedefWithText(alias, type, "");
}

// text is stored as the field name of the typedef's record; VersionTypedefs keeps its version
// strings there.
TestTypeDb& TestTypeDb::TypedefWithText(const std::string& alias, const std::string& type,
                                        const std::string& text) {
    FieldFormat f = TypeOf(type);
    const std::vector<Token> tokens = Tokenize(type);
    // An alias of an alias names the other alias and carries only the typedef
    // bit (with its own pointer level and dimensions).
    if (tokens.size() >= 1 && tokens[0].kind == Token::Word &&
        db_.Typedefs().Find(tokens[0].text) != nullptr) {
        f.flags = FieldFormat::kTypedef |
                  (f.flags & (FieldFormat::kPointerLevelMask | FieldFormat::kDimensionCountMask));
        f.typeName = tokens[0].text;
    }
    f.fieldName = text;
    return AddTypedef(alias, std::move(f));
}

// The two versions travel as the text of typedefs; the type int merely fills the record.
TestTypeDb& TestTypeDb::VersionTypedefs(const std::string& hardware, const std::string& software) {
    TypedefWithText("TARGET_HW_VERSION_FOR_LUMBRIX", "int", hardware);
    return TypedefWithText("TARGET_SW_VERSION_FOR_LUMBRIX", "int", software);
}

// An empty type text stands for a message that has no local parameter.
TestTypeDb& TestTypeDb::Message(int32_t messageId, const std::string& localParamType) {
    if (localParamType.empty())
        return MessageWithoutLocalParam(messageId);
    return AddMessage(messageId, TypeOf(localParamType));
}

TestTypeDb& TestTypeDb::MessageWithoutLocalParam(int32_t messageId) {
    return AddMessage(messageId, MessageTable::NoLocalParam());
}

// Takes a finished format, offsets and sizes included, and checks nothing. The strictest field
// alignment is noted so that the structure can be nested in later declarations.
TestTypeDb& TestTypeDb::AddStruct(const std::string& name, DataFormat format) {
    int32_t align = 1;
    for (const FieldFormat& f : format.fields)
        align = std::max<int32_t>(align, f.alignment);
    alignOf_[name] = align;
    db_.InsertStruct(name, std::move(format));
    return *this;
}

TestTypeDb& TestTypeDb::AddUnion(const std::string& name, DataFormat format) {
    int32_t align = 1;
    for (const FieldFormat& f : format.fields)
        align = std::max<int32_t>(align, f.alignment);
    alignOf_[name] = align;
    db_.InsertUnion(name, std::move(format));
    return *this;
}

// Enumerators go into the shared name table as well, where later enums, message identifiers and
// module names look them up. That loop has to run first, as content is moved away by the second
// insertion.
TestTypeDb& TestTypeDb::AddEnum(const std::string& name, EnumContent content) {
    for (const Enumerator& e : content.enumerators)
        db_.MutableEnums().InsertEnumerator(e.name, e.value);
    db_.MutableEnums().InsertEnum(name, std::move(content));
    return *this;
}

TestTypeDb& TestTypeDb::AddTypedef(const std::string& alias, FieldFormat target) {
    db_.MutableTypedefs().Insert(alias, std::move(target));
    return *this;
}

TestTypeDb& TestTypeDb::AddMessage(int32_t messageId, FieldFormat localParam) {
    db_.MutableMessages().Insert(messageId, std::move(localParam));
    return *this;
}

// A number is used as it is; a name must be an enumerator, so the enum that holds it has to be
// declared earlier.
int32_t TestTypeDb::ResolveMessageId(const std::string& text) const {
    const std::vector<Token> tokens = Tokenize(text);
    if (tokens.size() == 1 && tokens[0].kind == Token::Number)
        return static_cast<int32_t>(tokens[0].value);
    int32_t value;
    if (tokens.size() == 1 && db_.Enums().FindValue(tokens[0].text, value))
        return value;
    Fail("unknown message identifier", text);
}

// Handles the kinds a type database can hold by itself. The rest need the tables of TestTargetDb,
// whose Declare picks them out before it calls this.
void TestTypeDb::DeclareOne(const TestDecl& d) {
    switch (d.kind) {
    case TestDecl::Struct:
        Struct(d.name, d.body);
        break;
    case TestDecl::Union:
        Union(d.name, d.body);
        break;
    case TestDecl::Enum:
        Enum(d.name, d.body);
        break;
    case TestDecl::Typedef:
        Typedef(d.name, d.body);
        break;
    case TestDecl::Message:
        Message(ResolveMessageId(d.name), d.body);
        break;
    case TestDecl::Global:
    case TestDecl::L1Group:
    case TestDecl::L1Trace:
    case TestDecl::PsTrace:
        Fail("this declaration needs the whole database", d.name);
    }
}

// The declarations run in list order, and one that throws leaves those before it in place.
TestTypeDb& TestTypeDb::Declare(std::initializer_list<TestDecl> decls) {
    for (const TestDecl& d : decls)
        DeclareOne(d);
    return *this;
}

// The bare content of one type database, with no block header; BlockFromContent can put one around
// it.
std::vector<uint8_t> TestTypeDb::Stream() const {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    db_.Write(out);
    return bytes;
}

// Writes the tables and reads them back as version 5.0. AtEnd makes leftover bytes a failure too,
// which shows a reader and a writer that disagree about the layout.
bool TestTypeDb::LoadInto(TargetTypeDB& db) const {
    const std::vector<uint8_t> bytes = Stream();
    ScopedDatabaseBlockVersion version(5, 0);
    ByteReader in(bytes);
    db.Read(in);
    return in.Ok() && in.AtEnd();
}

// --------------------------------------------------------------- TestTargetDb

TestTargetDb::TestTargetDb() : TestTypeDb(0), secondary_(1) {}

// The type must be declared already. The size is taken from it; the size= option in Declare can
// set another one afterwards.
TestTargetDb& TestTargetDb::Global(const std::string& name, const std::string& type, int32_t id,
                                   int32_t offset, uint8_t typeCode, int32_t moduleId,
                                   std::vector<int32_t> pointers) {
    NamedTypeDef def;
    def.name = name;
    def.type = TypeOf(type);
    def.id = id;
    def.offset = offset;
    def.typeCode = typeCode;
    def.moduleId = moduleId;
    def.byteSize = def.type.byteSize;
    def.pointers = std::move(pointers);
    return AddGlobal(std::move(def));
}

TestTargetDb& TestTargetDb::AddGlobal(NamedTypeDef def) {
    // The name is copied out first, because def is moved away in the call that also needs the key.
    std::string key = def.name;
    // try_emplace keeps an existing entry: a second global of the same name is dropped without an
    // error.
    globals_.try_emplace(std::move(key), std::move(def));
    return *this;
}

TestTargetDb& TestTargetDb::Declare(std::initializer_list<TestDecl> decls) {
    for (const TestDecl& d : decls) {
        if (d.kind == TestDecl::L1Group) {
            L1Group(d.name, d.body);
            continue;
        }
        if (d.kind == TestDecl::L1Trace) {
            // The first dot separates the two, so "G.M.X" is message "M.X" of group "G".
            const size_t dot = d.name.find('.');
            if (dot == std::string::npos)
                Fail("layer-1 message without group (GROUP.MESSAGE)", d.name);
            L1Trace(d.name.substr(0, dot), d.name.substr(dot + 1), d.text, d.body);
            continue;
        }
        if (d.kind == TestDecl::PsTrace) {
            PsTrace(d.name, d.text, d.body);
            continue;
        }
        if (d.kind != TestDecl::Global) {
            DeclareOne(d);
            continue;
        }
        // "<type> id=.. offset=.. code=.. module=.. size=.. ptrs=a,b"
        std::string type;
        std::map<std::string, std::string> options;
        // Words with an equals sign are options, the others are put together as the type:
        // "unsigned char * id=3" leaves "unsigned char * " and an id of 3. Their place in the text
        // does not matter.
        for (const std::string& word : Split(d.body, ' ')) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos)
                type += word + " ";
            else
                options[word.substr(0, eq)] = word.substr(eq + 1);
        }
        // An option that is absent gives the default; numbers may be hexadecimal with 0x.
        auto number = [&](const char* key, long long def) {
            auto it = options.find(key);
            return it == options.end() ? def : std::strtoll(it->second.c_str(), nullptr, 0);
        };
        std::vector<int32_t> pointers;
        if (options.count("ptrs"))
            for (const std::string& p : Split(options["ptrs"], ','))
                pointers.push_back(static_cast<int32_t>(std::strtoll(p.c_str(), nullptr, 0)));
        Global(d.name, type, static_cast<int32_t>(number("id", 0)), static_cast<int32_t>(number("offset", 0)),
               static_cast<uint8_t>(number("code", 0)), static_cast<int32_t>(number("module", -1)),
               std::move(pointers));
        // Replaces the size of the stored global alone; the size inside its type record stays that
        // of the type.
        if (options.count("size"))
            globals_[d.name].byteSize = static_cast<int32_t>(number("size", 0));
    }
    return *this;
}

std::vector<uint8_t> TestTargetDb::GlobalsStream() const {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    WriteNamedTypeDefs(out, globals_);
    return bytes;
}

// ------------------------------------------------ layer-1 and trace messages

namespace {

// Words separated by blanks; double quotes group blanks into a word and are
// dropped.
std::vector<std::string> Words(const std::string& text) {
    // An option value with blanks stays in one word: comment="two words" d4 gives comment=two
    // words and d4.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // A quote opens a word even when nothing follows, so "" counts as an empty word.
            inWord = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                words.push_back(std::move(word));
            // A string that was moved from has no definite content, so it is cleared before the
            // next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        Fail("unbalanced quote", text);
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// Splits a declaration body into its options (key=value) and argument words.
void SplitOptions(const std::string& body, std::map<std::string, std::string>& options,
                  std::vector<std::string>& args) {
    for (std::string& word : Words(body)) {
        // The first equals sign divides the word, so a value may hold more of them. When a key is
        // repeated the last value stays.
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            args.push_back(std::move(word));
        else
            options[word.substr(0, eq)] = word.substr(eq + 1);
    }
}

// Strict reading: the whole text must be a number, in decimal, hexadecimal with 0x or octal with a
// leading 0.
long long Number(const std::string& text) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        Fail("malformed number", text);
    return v;
}

// Taking an option also removes it, so what is left in the map at the end is unknown to the
// caller. An absent key leaves value unchanged.
bool TakeOption(std::map<std::string, std::string>& options, const char* key, std::string& value) {
    auto it = options.find(key);
    if (it == options.end())
        return false;
    value = std::move(it->second);
    options.erase(it);
    return true;
}

// Belongs after the last TakeOption of a declaration; called sooner it would refuse options that
// are still to be read.
void RefuseLeftOptions(const std::map<std::string, std::string>& options, const std::string& text) {
    if (!options.empty())
        Fail("unknown option " + options.begin()->first, text);
}

// "[-][width]kind[:enum][@offset]" of a layer-1 parameter.
L1TraceArg ParseL1Arg(const std::string& word) {
    // "-8x2:MODE@4" sets alignment to 1, the width to 8, the type to 2 with hexadecimal display,
    // the enum name to MODE and the offset to 4.
    L1TraceArg arg;
    size_t i = 0;
    if (i < word.size() && word[i] == '-') {
        arg.alignment = 1;
        ++i;
    }
    unsigned width = 0;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
        width = width * 10 + static_cast<unsigned>(word[i++] - '0');
    // Tested before the value is narrowed to 8 bits, where 256 would turn into 0.
    if (width > 255)
        Fail("width above 255", word);
    arg.width = static_cast<uint8_t>(width);
    const size_t end = word.find_first_of(":@", i);
    const std::string kind = word.substr(i, end == std::string::npos ? std::string::npos : end - i);
    const char k = kind.empty() ? '\0' : kind[0];
    const std::string size = kind.size() > 1 ? kind.substr(1) : "";
    if (kind == "c") {
        arg.type = L1TraceArg::kChar;
    } else if ((k == 'd' || k == 'u' || k == 'x') &&
               (size == "1" || size == "2" || size == "3" || size == "4")) {
        // For d, u and x the digit is the type code itself, and the letter chooses the display
        // alone.
        arg.type = static_cast<uint32_t>(size[0] - '0');
        arg.displayKind = k == 'd' ? L1TraceArg::kSignedDecimal
                                   : (k == 'u' ? L1TraceArg::kUnsignedDecimal : L1TraceArg::kHexadecimal);
    } else if (kind == "s") {
        arg.type = L1TraceArg::kStringIndex;
    } else if (kind == "e4" || kind == "e1" || kind == "e2") {
        arg.type =
            kind == "e4" ? L1TraceArg::kEnum4 : (kind == "e1" ? L1TraceArg::kEnum1 : L1TraceArg::kEnum2);
    } else if (k == 't' && !size.empty()) {
        // "t" and a number set a type code directly, including codes for which there is no letter.
        arg.type = static_cast<uint32_t>(Number(size));
    } else {
        Fail("unknown layer-1 parameter", word);
    }
    if (end != std::string::npos && word[end] == ':') {
        const size_t at = word.find('@', end);
        arg.enumName = word.substr(end + 1, at == std::string::npos ? std::string::npos : at - end - 1);
    }
    // Searched from the kind on and not from the colon, since an offset can follow without an enum
    // name, as in "d4@8".
    const size_t at = word.find('@', i);
    if (at != std::string::npos)
        arg.offset = static_cast<int32_t>(Number(word.substr(at + 1)));
    return arg;
}

// "[flags][width]conversion[:name]" of a trace-message argument; bytes gets
// the argument's least size in a frame.
TraceArgDef ParsePsArg(const std::string& word, uint32_t& bytes) {
    // "-08hx:len" sets leftJustify and zeroFill, width 8, type 14 with 2 bytes, and the name len.
    TraceArgDef arg;
    size_t i = 0;
    // A zero ahead of the width is a flag, as in printf, so the digits that follow start with 1 to
    // 9.
    for (; i < word.size() && std::strchr("-+#0", word[i]) != nullptr; ++i) {
        uint8_t& flag = word[i] == '-'   ? arg.leftJustify
                        : word[i] == '+' ? arg.plusSign
                        : word[i] == '#' ? arg.alternateForm
                                         : arg.zeroFill;
        flag = 1;
    }
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
        arg.width = arg.width * 10 + (word[i++] - '0');
    const size_t colon = word.find(':', i);
    const std::string conv = word.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
    if (colon != std::string::npos)
        arg.name = word.substr(colon + 1);
    // Spelling, type code and the bytes that the argument adds to the parameter length.
    struct Conversion {
        const char* text;
        uint32_t type, bytes;
    };
    static const Conversion kConversions[] = {
        {"c", 0, 1},   {"d", 1, 4},   {"u", 2, 4},   {"o", 3, 4},   {"X", 4, 4},   {"x", 5, 4},
        {"e4", 6, 4},  {"s", 8, 1},   {"b", 9, 1},   {"hd", 10, 2}, {"hu", 11, 2}, {"ho", 12, 2},
        {"hX", 13, 2}, {"hx", 14, 2}, {"e1", 15, 1}, {"e2", 16, 2},
    };
    // The whole spelling is compared, so "hd" is not taken for "d" and the order of the table is
    // free.
    for (const Conversion& c : kConversions) {
        if (conv == c.text) {
            arg.type = c.type;
            bytes = c.bytes;
            return arg;
        }
    }
    if (conv.size() > 1 && conv[0] == 't') {
        arg.type = static_cast<uint32_t>(Number(conv.substr(1)));
        // The size behind a raw type code is not known here; a message that uses one can state its
        // length with len=.
        bytes = 0;
        return arg;
    }
    Fail("unknown trace argument", word);
}

// Keeps empty items, which Split would drop: "a||b" gives three entries, so each string stays at
// its index. An empty text gives one empty entry.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return items;
        start = bar + 1;
    }
}

} // namespace

// Finds the first group of that name or adds an empty one at the end. The reference points into a
// vector and must not be used after another group is added.
L1TraceGroup& TestTargetDb::GroupNamed(const std::string& name) {
    for (L1TraceGroup& group : l1Groups_.groups) {
        if (group.name == name)
            return group;
    }
    L1Group(name);
    return l1Groups_.groups.back();
}

// Part of what the groups hold is stored in the enum table of the type database, from where
// LoadL1Into takes it again. It must therefore run after each change of a group, or the two tables
// disagree.
void TestTargetDb::SyncL1ExtraInfo() {
    if (!l1Groups_.SaveExtraInfo(MutableDb().MutableEnums()))
        throw std::runtime_error("TestTargetDb: the layer-1 extra information could not be stored");
}

TestTargetDb& TestTargetDb::L1Group(const std::string& name, const std::string& optionText) {
    std::map<std::string, std::string> options;
    std::vector<std::string> args;
    SplitOptions(optionText, options, args);
    if (!args.empty())
        Fail("a layer-1 group takes options only", optionText);
    L1TraceGroup group;
    group.name = name;
    // Without id= a group gets its position in the table as its id.
    group.id = static_cast<int32_t>(l1Groups_.groups.size());
    std::string value;
    if (TakeOption(options, "id", value))
        group.id = static_cast<int32_t>(Number(value));
    if (TakeOption(options, "flags", value)) {
        const std::vector<std::string> bytes = Split(value, ',');
        // The first four bytes fill flags and the fifth becomes extraFlag. Split drops empty
        // items, so "1,,2,3,4" counts as four and is refused.
        if (bytes.size() != 5)
            Fail("flags= needs five bytes", optionText);
        for (size_t i = 0; i < 4; ++i)
            group.flags[i] = static_cast<uint8_t>(Number(bytes[i]));
        group.extraFlag = static_cast<uint8_t>(Number(bytes[4]));
    }
    if (TakeOption(options, "strings", value))
        group.stringList = SplitList(value);
    if (TakeOption(options, "strings2", value))
        group.stringList2 = SplitList(value);
    if (TakeOption(options, "values", value)) {
        for (const std::string& item : Split(value, ',')) {
            // The last colon divides the item, so the name may contain colons itself: "A:B:3" is
            // "A:B" with value 3.
            const size_t colon = item.rfind(':');
            if (colon == std::string::npos)
                Fail("values= needs NAME:value items", optionText);
            group.namedValues.emplace_back(item.substr(0, colon),
                                           static_cast<int32_t>(Number(item.substr(colon + 1))));
        }
    }
    RefuseLeftOptions(options, optionText);
    return AddL1Group(std::move(group));
}

TestTargetDb& TestTargetDb::L1Trace(const std::string& group, const std::string& name,
                                    const std::string& format, const std::string& argsAndOptions) {
    std::map<std::string, std::string> options;
    std::vector<std::string> args;
    SplitOptions(argsAndOptions, options, args);
    L1TraceDef def;
    def.name = name;
    def.format = format;
    int length = 0;
    for (const std::string& word : args) {
        def.params.push_back(ParseL1Arg(word));
        // A parameter with a negative byte count adds nothing instead of shortening the message.
        length += std::max(0, def.params.back().ByteCount());
    }
    def.length = static_cast<int16_t>(length);
    std::string value;
    if (TakeOption(options, "class", value))
        def.classWord = static_cast<uint32_t>(Number(value));
    if (TakeOption(options, "kind", value))
        def.kind = static_cast<int32_t>(Number(value));
    // Replaces the length summed up from the parameters, for a message whose stated length is to
    // differ from them.
    if (TakeOption(options, "len", value))
        def.length = static_cast<int16_t>(Number(value));
    TakeOption(options, "comment", def.comment);
    RefuseLeftOptions(options, argsAndOptions);
    return AddL1Trace(group, std::move(def));
}

TestTargetDb& TestTargetDb::AddL1Group(L1TraceGroup group) {
    l1Groups_.groups.push_back(std::move(group));
    SyncL1ExtraInfo();
    return *this;
}

TestTargetDb& TestTargetDb::AddL1Trace(const std::string& group, L1TraceDef def) {
    // A group that does not exist yet is added and synchronised inside GroupNamed, still without
    // this definition, so the call below is needed in that case too.
    GroupNamed(group).definitions.push_back(std::move(def));
    SyncL1ExtraInfo();
    return *this;
}

TestTargetDb& TestTargetDb::PsTrace(const std::string& name, const std::string& format,
                                    const std::string& argsAndOptions) {
    std::map<std::string, std::string> options;
    std::vector<std::string> args;
    SplitOptions(argsAndOptions, options, args);
    TraceMessageDef def;
    def.name = name;
    def.format = format;
    for (const std::string& word : args) {
        uint32_t bytes = 0;
        def.args.push_back(ParsePsArg(word, bytes));
        // Adds up the least sizes: "d hu" makes 4 + 2 = 6 bytes. len= further down replaces the
        // sum.
        def.paramLength += bytes;
    }
    // The map is ordered by id, so its last entry is the highest: after ids 3 and 10 the next
    // message gets 11.
    int32_t id = traceMessages_.empty() ? 0 : traceMessages_.rbegin()->first + 1;
    std::string value;
    if (TakeOption(options, "id", value))
        id = static_cast<int32_t>(Number(value));
    if (TakeOption(options, "module", value)) {
        int32_t module;
        // A leading digit or minus sign means a number; other text must name an enumerator that is
        // already declared.
        if (!value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-'))
            module = static_cast<int32_t>(Number(value));
        else if (!Db().Enums().FindValue(value, module))
            Fail("unknown module", value);
        def.moduleId = static_cast<uint32_t>(module);
    }
    if (TakeOption(options, "len", value))
        def.paramLength = static_cast<uint32_t>(Number(value));
    if (TakeOption(options, "word", value))
        def.firstWord = static_cast<uint32_t>(Number(value));
    RefuseLeftOptions(options, argsAndOptions);
    return AddTraceMessage(id, std::move(def));
}

TestTargetDb& TestTargetDb::AddTraceMessage(int32_t traceId, TraceMessageDef def) {
    // A message with an id already in use replaces the earlier one, unlike a global in AddGlobal.
    traceMessages_[traceId] = std::move(def);
    return *this;
}

std::vector<uint8_t> TestTargetDb::L1GroupsStream() const {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    if (!l1Groups_.Write(out))
        throw std::runtime_error("TestTargetDb: the layer-1 table could not be written");
    return bytes;
}

std::vector<uint8_t> TestTargetDb::TraceMessagesStream() const {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    if (!WriteTraceMessageDefMap(out, traceMessages_))
        throw std::runtime_error("TestTargetDb: the trace messages could not be written");
    return bytes;
}

bool TestTargetDb::LoadL1Into(L1TraceGroupTable& table, const EnumTable* enums) const {
    const std::vector<uint8_t> bytes = L1GroupsStream();
    ScopedDatabaseBlockVersion version(5, 0);
    ByteReader in(bytes);
    table.Read(in);
    // The extra information is loaded only once the table has been read to its last byte. It comes
    // from the given enums or, with a null pointer, from those of this object.
    return in.Ok() && in.AtEnd() && table.LoadExtraInfo(enums != nullptr ? *enums : Db().Enums());
}

bool TestTargetDb::LoadTraceMessagesInto(TraceMessageDefMap& map) const {
    const std::vector<uint8_t> bytes = TraceMessagesStream();
    ScopedDatabaseBlockVersion version(5, 0);
    ByteReader in(bytes);
    ReadTraceMessageDefMap(in, map);
    return in.Ok() && in.AtEnd();
}

// The primary types come first and the secondary ones follow directly, with no length or mark
// between them.
std::vector<uint8_t> TestTargetDb::TypeDbContent() const {
    std::vector<uint8_t> bytes = Stream();
    const std::vector<uint8_t> second = secondary_.Stream();
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

// A null secondary or globals leaves that part out. The result is true only if each requested part
// was read completely.
bool TestTargetDb::LoadInto(TargetTypeDB& primary, TargetTypeDB* secondary, NamedTypeDefMap* globals) const {
    bool ok = TestTypeDb::LoadInto(primary);
    // The load stands before "&& ok", so the second database is filled even if the first one
    // failed.
    if (secondary != nullptr)
        ok = secondary_.LoadInto(*secondary) && ok;
    if (globals != nullptr) {
        const std::vector<uint8_t> bytes = GlobalsStream();
        ScopedDatabaseBlockVersion version(5, 0);
        ByteReader in(bytes);
        ReadNamedTypeDefs(in, *globals);
        ok = ok && in.Ok() && in.AtEnd();
    }
    return ok;
}

std::vector<uint8_t> TestTargetDb::BlockFromContent(const std::vector<uint8_t>& content, int32_t version,
                                                    int32_t subVersion) {
    std::vector<uint8_t> block;
    ByteWriter out(&block);
    WriteDatabaseBlockHeader(out, version, subVersion);
    // Below version 5 the content follows the header as it is. From 5 on it is packed, with the
    // packed size in front of it and the unpacked size behind it.
    if (version < 5) {
        out.Bytes(content.data(), content.size());
        return block;
    }
    std::vector<uint8_t> stored;
    if (!PackDatabaseBlock(content.data(), content.size(), stored))
        throw std::runtime_error("TestTargetDb: the block could not be packed");
    out.U32(static_cast<uint32_t>(stored.size()));
    out.Bytes(stored.data(), stored.size());
    out.U32(static_cast<uint32_t>(content.size()));
    return block;
}

// Declares the header structure, an enum of the command names in list order, counting from 0, and
// one structure per command. The header comes first so that the members of a command can name its
// type.
TestTypeDb& TestTypeDb::TstCommands(const std::vector<std::pair<std::string, std::string>>& commands,
                                    const std::string& headerMembers) {
    Struct("tst_command_header_struct", headerMembers);
    std::string names;
    for (const auto& command : commands)
        names += (names.empty() ? "" : ", ") + command.first;
    Enum("tst_command_type", names);
    for (const auto& [name, members] : commands) {
        const std::string structName = TstCommandStructName(name);
        // A command without members gets one reserved byte, so its structure is not empty.
        Struct(structName, members.empty() ? "unsigned char reserved" : members);
        // The alias has the name of its structure. While it is being declared the name still finds
        // the structure; afterwards the bare name finds the alias first.
        Typedef(structName, structName);
    }
    return *this;
}

// "TST_READ" gives "tst_read_struct". Only A to Z are changed, so the result does not depend on
// the locale.
std::string TestTypeDb::TstCommandStructName(const std::string& command) {
    std::string name = command;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name + "_struct";
}
