// The script console's variable specifiers and typed copies: a global
// variable's element and field path turned into what the variable read
// needs, and a value of a target type copied field by field between two
// buffers (the bytes between fields never take part).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumbrixTran.h"
#include "TypedValue.h"
#include "UnionSelection.h"

namespace {

// A structure or union definition with the kind the field paths take
// (0 structure, 1 union).
struct Aggregate {
    const DataFormat* format = nullptr;
    int kind = 0;
};

// A structure wins when the database has both kinds under one name. A null format means neither
// was found, and callers test it before going on.
Aggregate FindAggregate(const TargetTypeDB& db, const std::string& typeName) {
    if (const DataFormat* s = db.FindStruct(typeName, false))
        return {s, 0};
    if (const DataFormat* u = db.FindUnion(typeName))
        return {u, 1};
    return {};
}

// A member of the aggregate by path, with its offset from the aggregate's start.
bool FieldOf(const TargetTypeDB& db, const Aggregate& in, const std::string& path, FieldFormat& field,
             int32_t& offset) {
    // The aggregate must have been found, as its format is used unchecked. The offset goes back on
    // its own because resolving an alias later replaces the whole field record.
    offset = db.GetFieldOffset(path, in.format->name, in.kind);
    return offset >= 0 && db.FindFieldByPath(path, in.format->name, field, in.kind);
}

// The record at the end of a typedef's alias chain; false when not found.
bool ResolveAlias(const TargetTypeDB& db, FieldFormat& field) {
    const FieldFormat* resolved = db.Typedefs().Resolve(field.typeName, true);
    if (!resolved)
        return false;
    // This overwrites every part of the record, the offset included. A caller that needs the
    // member's position has to keep it from before the call.
    field = *resolved;
    return true;
}

bool IsSinglePointer(const FieldFormat& f) {
    return f.GetPointerLevel() == 1 && f.GetDimensionCount() == 0;
}

size_t Bytes(const FieldFormat& f) {
    // A negative size would become a huge size_t, so it counts as 0.
    return f.byteSize > 0 ? static_cast<size_t>(f.byteSize) : 0;
}

// Restores the copy's structure context when a structure copy ends.
class CopyContext {
public:
    // The initialisers save the outer context before the body replaces it, so format_ and bytes_
    // hold the previous values, not the arguments. Nested structure copies thus each give the
    // enclosing structure back, on early returns as well.
    CopyContext(LumbrixTran& e, const DataFormat* format, const uint8_t* bytes)
        : e_(e), format_(e.copyStruct), bytes_(e.copyStructBytes) {
        e.copyStruct = format;
        e.copyStructBytes = bytes;
    }
    ~CopyContext() {
        e_.copyStruct = format_;
        e_.copyStructBytes = bytes_;
    }
    CopyContext(const CopyContext&) = delete;
    CopyContext& operator=(const CopyContext&) = delete;

private:
    LumbrixTran& e_;
    const DataFormat* format_;
    const uint8_t* bytes_;
};

} // namespace

// Flattens bracket groups of the form [index,dimension] into one element number. For "a[2,5][3,4]"
// the indices are 2 and 3 and the dimensions 5 and 4, which gives 2 * 4 + 3 = 11. The first
// dimension never enters the product. Without a bracket the result is -1.
int ParseArrayIndex(const std::string& head) {
    size_t bracket = head.find('[');
    if (bracket == std::string::npos)
        return -1;
    std::vector<long> indices, dimensions;
    while (bracket != std::string::npos) {
        const char* from = head.c_str() + bracket + 1;
        char* end = nullptr;
        const long index = std::strtol(from, &end, 10);
        if (end == from)
            return -1;
        // Steps over the separator only if there is one. For "a[7" the pointer stays on the
        // terminator, no dimension is read and the index is 7.
        const char* dimensionAt = *end ? end + 1 : end; // the "," or "]" after the index
        char* dimensionEnd = nullptr;
        long dimension = std::strtol(dimensionAt, &dimensionEnd, 10);
        if (dimensionEnd == dimensionAt) {
            // Only the first bracket may leave out its dimension, since no weight uses it:
            // "a[2][3,4]" still gives 11, but "a[1,2][3]" is refused.
            if (!indices.empty())
                return -1;
            dimension = 1;
        }
        indices.push_back(index);
        dimensions.push_back(dimension);
        // The search resumes at dimensionAt because after a bare "[2]" that is already the next
        // bracket. Starting one character later would skip it.
        bracket = head.find('[', static_cast<size_t>(dimensionAt - head.c_str()));
    }
    // Row-major: each index times the dimensions of the later brackets.
    long long linear = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        long long weight = 1;
        for (size_t k = i + 1; k < dimensions.size(); ++k)
            weight *= dimensions[k];
        linear += indices[i] * weight;
    }
    return linear < 0 || linear > INT32_MAX ? -1 : static_cast<int>(linear);
}

bool LumbrixTran::ResolveVariableSpecifier(const std::string& specifier, const std::string& variableName,
                                           NamedTypeDef& out) {
    const auto it = globalVariables.find(variableName);
    if (it == globalVariables.end())
        return false;
    // These are filled before the path is parsed, so out holds partial data when the result is
    // false. Use it only on true.
    out.id = it->second.id;
    out.name = it->second.name;
    out.moduleId = it->second.moduleId;
    const Aggregate type = FindAggregate(primaryDb, it->second.type.typeName);
    return type.format && ParseVariableSpecifier(specifier, type.format, out);
}

bool LumbrixTran::ParseVariableSpecifier(const std::string& specifier, const DataFormat* variableType,
                                         NamedTypeDef& out) {
    if (!variableType)
        return false;
    // The head, with its array index, ends at the first "." or "-". What follows is read as
    // pointer hops, then at most one split at a dot, then the final field's path.
    const size_t split = specifier.find_first_of(".-");
    if (split == std::string::npos)
        return false; // a bare variable name names no field
    const std::string head = specifier.substr(0, split);
    const bool throughPointer = specifier[split] == '-';
    if (throughPointer && specifier.compare(split, 2, "->") != 0)
        return false;
    std::string rest = specifier.substr(split + (throughPointer ? 2 : 1));
    // The kind is found by comparing pointers, so variableType has to come from primaryDb. A
    // definition from another database would be taken for a union.
    Aggregate d{variableType, primaryDb.FindStruct(variableType->name, false) == variableType ? 0 : 1};
    std::vector<int32_t> pointers;

    // Pointer hops: each names a single pointer to a structure or union.
    for (size_t arrow = rest.find('-'); arrow != std::string::npos; arrow = rest.find('-')) {
        if (rest.compare(arrow, 2, "->") != 0)
            return false;
        FieldFormat f;
        int32_t offset = 0;
        if (!FieldOf(primaryDb, d, rest.substr(0, arrow), f, offset))
            return false;
        // Accepts a plain single pointer or a typedef that resolves to one. In the second case f
        // now holds the resolved record, which is why the offset was fetched separately.
        if (!IsSinglePointer(f) && (!f.IsTypedef() || !ResolveAlias(primaryDb, f) || !IsSinglePointer(f)))
            return false;
        // A pointer declared through a typedef name, such as T* p, passes the test above
        // unresolved. T must be followed here so that FindAggregate gets the name of a structure
        // or union.
        if (f.IsTypedef() && !ResolveAlias(primaryDb, f))
            return false;
        d = FindAggregate(primaryDb, f.typeName);
        if (!d.format)
            return false;
        // Offsets are kept in hop order, each relative to the aggregate that holds the pointer.
        // For "v.a->b->c" the list is the offset of a, then of b, and c supplies out.offset.
        pointers.push_back(offset);
        rest = rest.substr(arrow + 2);
    }
    // A member structure or union that the rest's path lies in.
    int32_t base = 0;
    // Only the first dot is split off, and any further ones stay in the path FieldOf looks up. An
    // inner structure at 16 with the field at 4 gives base + offset = 20.
    if (const size_t dot = rest.find('.'); dot != std::string::npos) {
        FieldFormat f;
        if (!FieldOf(primaryDb, d, rest.substr(0, dot), f, base))
            return false;
        if (f.IsTypedef() && !ResolveAlias(primaryDb, f))
            return false;
        if (!f.IsStruct() && !f.IsUnion())
            return false;
        d = FindAggregate(primaryDb, f.typeName);
        if (!d.format)
            return false;
        rest = rest.substr(dot + 1);
    }
    FieldFormat field;
    int32_t offset = 0;
    if (!FieldOf(primaryDb, d, rest, field, offset))
        return false;

    out.typeCode = throughPointer ? 1 : 0;
    out.byteSize = field.byteSize;
    out.offset = base + offset;
    out.pointers = pointers;
    out.type = field;
    const int index = ParseArrayIndex(head);
    // The index moves the place where the first read happens, which depends on the path. With
    // 24-byte elements and index 2, "v[2].x" adds 48 to the field offset, and "v[2].p->x" adds 48
    // to the first pointer's offset, since p lies in the chosen element.
    if (index >= 0) {
        if (out.typeCode == 1) {
            // The variable is an array of 4-byte pointers.
            out.typeCode = 0;
            // For "v[3]->x" the element to read is itself a pointer, so 12 goes in front of the
            // hops. typeCode drops to 0 because the variable's own pointer step is now this
            // explicit first entry.
            out.pointers.insert(out.pointers.begin(), index * 4);
        } else if (!out.pointers.empty()) {
            out.pointers.front() += index * variableType->byteSize;
        } else {
            out.offset += index * variableType->byteSize;
        }
    }
    return true;
}

// Picks the copy by shape and is called again for each element, field and alias target until
// scalars remain. The type names must match at every level. A pointer counts as copied, with the
// destination left as it was.
bool LumbrixTran::CopyTypedValue(const TargetTypeDB& sourceDb, const FieldFormat& source,
                                 const uint8_t* sourceBytes, const TargetTypeDB& destinationDb,
                                 const FieldFormat& destination, uint8_t* destinationBytes) {
    if (source.typeName != destination.typeName)
        return false;
    if (source.GetPointerLevel() != 0)
        return true; // a pointer's bytes mean nothing in another buffer
    // Arrays are peeled before the kind is looked at, because the kind describes the element. For
    // T a[3] with T a typedef, the alias is resolved once per element.
    if (source.GetDimensionCount() != 0 || !source.dimensions.empty())
        return CopyArrayValue(sourceDb, source, sourceBytes, destinationDb, destination, destinationBytes);
    switch (source.GetKind()) {
    case 8:
        return CopyStructValue(sourceDb, source, sourceBytes, destinationDb, destination, destinationBytes);
    case 9:
        return CopyUnionValue(sourceDb, source, sourceBytes, destinationDb, destination, destinationBytes);
    case 11: {
        FieldFormat s = source, d = destination;
        if (!ResolveAlias(sourceDb, s) || !ResolveAlias(destinationDb, d))
            return false;
        return CopyTypedValue(sourceDb, s, sourceBytes, destinationDb, d, destinationBytes);
    }
    default:
        return CopyScalarValue(sourceDb, source, sourceBytes, destinationDb, destination, destinationBytes);
    }
}

bool LumbrixTran::CopyArrayValue(const TargetTypeDB& sourceDb, const FieldFormat& source,
                                 const uint8_t* sourceBytes, const TargetTypeDB& destinationDb,
                                 const FieldFormat& destination, uint8_t* destinationBytes) {
    const int32_t count = source.GetDimension(0);
    if (count < 1)
        return false;
    FieldFormat s = source, d = destination;
    s.DropFirstDimension();
    d.DropFirstDimension();
    // Each side advances by its own element size, so the two databases may lay the element out
    // differently. With sizes 4 and 8, element 2 is read at byte 8 and written at byte 16. A
    // failure leaves the earlier elements copied.
    for (int32_t i = 0; i < count; ++i) {
        if (!CopyTypedValue(sourceDb, s, sourceBytes + size_t(i) * Bytes(s), destinationDb, d,
                            destinationBytes + size_t(i) * Bytes(d)))
            return false;
    }
    return true;
}

bool LumbrixTran::CopyStructValue(const TargetTypeDB& sourceDb, const FieldFormat& source,
                                  const uint8_t* sourceBytes, const TargetTypeDB& destinationDb,
                                  const FieldFormat& destination, uint8_t* destinationBytes) {
    const DataFormat* s = sourceDb.FindStruct(source.typeName, false);
    const DataFormat* d = destinationDb.FindStruct(destination.typeName, false);
    if (!s || !d)
        return false;
    // CopyUnionValue reads the selector of a union field through this context. It must be in place
    // before the loop and stay until the last field is done.
    CopyContext context(*this, s, sourceBytes);
    // Fields are paired by position, not by name, and the surplus of the longer side is left out.
    // Since CopyTypedValue compares type names, a pair of different types ends the copy with
    // false.
    const size_t n = std::min(s->fields.size(), d->fields.size());
    for (size_t i = 0; i < n; ++i) {
        const FieldFormat& sf = s->fields[i];
        const FieldFormat& df = d->fields[i];
        if (sf.offset < 0 || df.offset < 0 ||
            !CopyTypedValue(sourceDb, sf, sourceBytes + sf.offset, destinationDb, df, destinationBytes + df.offset))
            return false;
    }
    return true;
}

bool LumbrixTran::CopyUnionValue(const TargetTypeDB& sourceDb, const FieldFormat& source,
                                 const uint8_t* sourceBytes, const TargetTypeDB& destinationDb,
                                 const FieldFormat& destination, uint8_t* destinationBytes) {
    const DataFormat* s = sourceDb.FindUnion(source.typeName);
    const DataFormat* d = destinationDb.FindUnion(destination.typeName);
    if (!s || !d)
        return false;
    auto copyMember = [&](const FieldFormat* sm, const FieldFormat* dm) {
        return CopyTypedValue(sourceDb, *sm, sourceBytes + std::max(0, sm->offset), destinationDb, *dm,
                              destinationBytes + std::max(0, dm->offset));
    };
    // The fallback when nothing tells which member is in use. A union without members on either
    // side has nothing to copy and succeeds.
    auto copyFirst = [&] {
        if (s->fields.empty() || d->fields.empty())
            return true;
        return copyMember(&s->fields.front(), &d->fields.front());
    };
    // Without an enclosing structure copy there is no selector to read.
    if (!copyStruct)
        return copyFirst();
    // The selector field of this union in the enclosing structure.
    const std::string* selector = FindUnionSelector(unionSelectorTable, copyStruct->name, source.fieldName);
    if (!selector || selector->empty())
        return copyFirst();
    const FieldFormat* selectorField = copyStruct->FindField(*selector);
    TypedValue value;
    // The selector comes from the source structure's bytes, so the choice does not depend on what
    // has already been written to the destination. A selector named in the table but missing from
    // the structure or unreadable fails the copy, unlike a missing table entry.
    if (!selectorField || selectorField->offset < 0 ||
        !GetFieldValue(*selectorField, copyStructBytes + selectorField->offset, Bytes(*selectorField), value))
        return false;
    const std::string* member =
        FindUnionMember(unionMemberTable, copyStruct->name, *selector, value.ToInt32());
    if (!member)
        return copyFirst();
    const FieldFormat* sm = s->FindField(*member);
    const FieldFormat* dm = d->FindField(*member);
    // The member is looked up by name on both sides, so its position may differ between the
    // databases, but both must have it.
    return sm && dm && copyMember(sm, dm);
}

bool LumbrixTran::CopyScalarValue(const TargetTypeDB&, const FieldFormat& source, const uint8_t* sourceBytes,
                                  const TargetTypeDB&, const FieldFormat& destination, uint8_t* destinationBytes) {
    TypedValue value;
    // Going through TypedValue lets the source and destination widths differ, as each side uses
    // its own field record. A value that cannot be read leaves the destination unchanged, and the
    // copy goes on.
    if (GetFieldValue(source, sourceBytes, Bytes(source), value))
        SetFieldValue(destination, destinationBytes, Bytes(destination), value);
    return true;
}
