/*
 * Turns the raw bytes of a record into tree nodes by following type descriptions. AddField picks a
 * builder by the kind of the type; structs, unions, arrays and codec pointers call it again for
 * their parts, passing on the bytes that remain rather than the part's own size. context_ holds
 * the struct being walked, where counts and union selectors are looked up. Nodes inherit
 * codecLayout and codecMemory from their parent, and the former picks the database. BeginRecord
 * must come before each record, since the node budget and stopped_ run through all the builders.
 */
#include "MessageTreeWalk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "FieldFormat.h"
#include "FieldReading.h"
#include "LumbrixTran.h"
#include "PointedElementName.h"
#include "TargetTypeDB.h"
#include "TreeCodec.h"
#include "TypedValue.h"
#include "UnionSelection.h"

namespace {

std::string Format(const char* format, const std::string& a, int b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a.c_str(), b);
    return buffer;
}

// The caller's name wins, as array elements need ("list[3]"). The answer refers to one of the
// arguments, so both must outlive it.
const std::string& NameOr(const std::string& name, const FieldFormat& type) {
    return name.empty() ? type.fieldName : name;
}

// The bytes from offset to the end, or -1 when offset lies beyond them.
int Rest(int size, int32_t offset) {
    // An offset equal to size answers 0, not -1: WalkFields still offers such a field with no
    // bytes left, while -1 ends its loop.
    return offset < 0 || offset > size ? -1 : size - offset;
}

bool FieldInside(const FieldFormat& f, int size) {
    // The sum is taken in 64 bits because offset plus byteSize can overflow 32.
    return f.offset >= 0 && f.byteSize >= 0 && static_cast<int64_t>(f.offset) + f.byteSize <= size;
}

void AppendHexByte(std::string& text, unsigned value) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x ", value & 0xFFu);
    text += b;
}

} // namespace

// The presence bits of one structure walk (codec "query_asn_seq").
struct MessageTreeWalk::Presence {
    bool active = false;
    bool hasField = false;
    AsnSequenceInfo info;
    // Number of elements with code 2: they take a bit position but are shown whatever it holds.
    int c2 = 0;
    std::vector<uint8_t> bytes; // a bit string, MSB first
    bool useBytes = false;
    int64_t value = 0;
    int b = 0; // optional index
    int x = 0; // extension index

    bool BytesBit(int k) const {
        const size_t byte = static_cast<size_t>(k) / 8;
        // Bit 0 is the top bit of byte 0: k = 10 tests byte 1 with mask 0x20. Beyond the stored
        // bytes a bit counts as clear.
        return k >= 0 && byte < bytes.size() && (bytes[byte] & (0x80 >> (k % 8))) != 0;
    }
    bool IntBit(int k) const { return k >= 0 && k < 64 && ((value >> k) & 1) != 0; }
    bool Optional() const {
        // An integer holds the sequence from the high end down. With 2 extensions, c2 = 1 and 3
        // optionals, b = 0 reads bit 5 and b = 3 reads bit 2; the extensions then use bits 1 and
        // 0.
        return useBytes ? BytesBit(b) : IntBit(info.extensions + c2 + info.optionals - b - 1);
    }
    // By the time extensions are reached b has passed all optional positions, so x + b continues
    // right after them in the byte form.
    bool Extension() const { return useBytes ? BytesBit(x + b) : IntBit(info.extensions - x - 1); }
};

MessageTreeWalk::MessageTreeWalk(MessageTree& tree) : tree_(tree) {}

void MessageTreeWalk::SetEngine(const LumbrixTran* engine) {
    // Replaces both databases, so a SetDatabases call meant to override them has to come
    // afterwards; a null engine clears all three pointers.
    engine_ = engine;
    mainDb_ = engine ? &engine->primaryDb : nullptr;
    secondDb_ = engine ? &engine->secondaryDb : nullptr;
}

void MessageTreeWalk::SetDatabases(const TargetTypeDB* mainDb, const TargetTypeDB* secondDb) {
    mainDb_ = mainDb;
    secondDb_ = secondDb;
}

void MessageTreeWalk::BeginRecord() {
    created_ = 0;
    stopped_ = false;
    // A context left over would let counts and selectors be read from the previous record's bytes.
    context_ = StructContext();
}

int MessageTreeWalk::CodecLayoutOf(TreeNode parent) const {
    if (parent == kNoNode)
        return rootCodecLayout;
    const TreeNodeData* d = tree_.Data(parent);
    return d ? d->codecLayout : 0;
}

int MessageTreeWalk::CodecMemoryOf(TreeNode parent) const {
    // Set while AddCodecResult builds its subtree; children added under those nodes later inherit
    // the mark from codecMemory.
    if (inCodecResult_)
        return 1;
    if (parent == kNoNode)
        return 0;
    const TreeNodeData* d = tree_.Data(parent);
    return d ? d->codecMemory : 0;
}

TreeNode MessageTreeWalk::AddCodecResult(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                         bool readOnly, const std::string& name) {
    // The old value is put back, not false, so a codec result added inside another leaves the
    // outer one marked.
    const bool saved = inCodecResult_;
    inCodecResult_ = true;
    const TreeNode node = AddField(parent, type, data, size, readOnly, name);
    inCodecResult_ = saved;
    return node;
}

const TargetTypeDB* MessageTreeWalk::DbFor(TreeNode parent) const {
    // Types below a node with a codec layout are looked up in the second database, others in the
    // main one. Either may be null, which callers check.
    return CodecLayoutOf(parent) ? secondDb_ : mainDb_;
}

TreeNode MessageTreeWalk::InsertNode(const std::string& text, std::unique_ptr<TreeNodeData> data, TreeNode parent,
                                     int image) {
    if (stopped_)
        return kNoNode;
    // With a limit of 1000, the call after the thousandth node ends here. The note goes straight
    // to tree_, so it is not counted and onInsert is not told; from then on inserts answer kNoNode
    // until BeginRecord.
    if (created_ >= limits_.maxNodes) {
        // One note where the walk stops; the limit leaves room for it.
        stopped_ = true;
        auto note = std::make_unique<TreeNodeData>();
        note->columns.emplace_back();
        note->note = 1;
        char text2[160];
        std::snprintf(text2, sizeof text2, "Node limit of %d reached: the rest of the record is not shown.",
                      limits_.maxNodes);
        tree_.InsertNode(text2, std::move(note), parent, kFieldNodeImage);
        return kNoNode;
    }
    const TreeNode node = tree_.InsertNode(text, std::move(data), parent, image);
    if (node != kNoNode) {
        ++created_;
        if (onInsert)
            onInsert(node, text);
    }
    return node;
}

TreeNode MessageTreeWalk::AddTextNode(TreeNode parent, const std::string& text, bool note) {
    auto d = std::make_unique<TreeNodeData>();
    d->columns.emplace_back();
    d->kind = kNodeText;
    d->note = note ? 1 : 0;
    return InsertNode(text, std::move(d), parent);
}

bool MessageTreeWalk::BuildValueColumns(std::vector<std::string>& columns, const FieldFormat& type,
                                        const uint8_t* data, int size, const EnumContent* enumeration) {
    if (!data || size < type.byteSize)
        return false;
    TypedValue value;
    if (!GetFieldValue(type, data, static_cast<size_t>(size), value))
        return false;
    // columns is touched only after the value has been read, so a false answer leaves it as it
    // was.
    columns.assign(kValueColumnCount, std::string());
    value.ToHexString(columns[kColHex]);
    if (GetTypeValueKind(&type) == kNodeFloat && size >= 4) {
        float f;
        std::memcpy(&f, data, 4);
        char b[64];
        std::snprintf(b, sizeof b, "%f", static_cast<double>(f));
        columns[kColDec] = b;
    } else {
        value.ToDecString(columns[kColDec]);
    }
    value.ToOctString(columns[kColOct]);
    value.ToByteString(columns[kColAscii]);
    value.ToBinString(columns[kColBit]);
    if (enumeration) {
        std::string name;
        columns[kColEnum] = enumeration->GetName(value.ToInt32(), name) ? name : kInvalidEnum;
    }
    return true;
}

TreeNode MessageTreeWalk::AddValue(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                   const std::string& name) {
    auto d = std::make_unique<TreeNodeData>();
    if (!BuildValueColumns(d->columns, type, data, size, nullptr))
        return kNoNode;
    // The node keeps bare pointers to the bytes and the type: the record buffer must stay alive as
    // long as they are used, and a type built on the fly has to go through tree_.Own first.
    d->data = data;
    d->size = size;
    d->type = &type;
    d->kind = static_cast<int>(GetTypeValueKind(&type));
    d->codecLayout = CodecLayoutOf(parent);
    d->codecMemory = CodecMemoryOf(parent);
    return InsertNode(NameOr(name, type), std::move(d), parent);
}

TreeNode MessageTreeWalk::AddField(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                   bool readOnly, const std::string& name) {
    if (stopped_ || size < 0)
        return kNoNode;
    switch (GetTypeValueKind(&type)) {
    case kNodeStruct:
        return AddStruct(parent, type, data, size, readOnly, name);
    case kNodeUnion:
        return AddUnion(parent, type, data, size, readOnly, name);
    case kNodeEnum:
        return AddEnum(parent, type, data, size, readOnly, name);
    case kNodeArray:
        return AddArray(parent, type, data, size, readOnly, name);
    case kNodePointer:
        // Only a pointer the codec library wrote is followed; one read from a
        // record is a number.
        if (CodecLayoutOf(parent) && CodecMemoryOf(parent))
            return AddCodecPointer(parent, type, data, size, readOnly, name);
        return AddValue(parent, type, data, size, name);
    case kNodeTypedef: {
        const TargetTypeDB* db = DbFor(parent);
        const FieldFormat* resolved = db ? db->Typedefs().Resolve(type.typeName, true) : nullptr;
        if (!resolved)
            return kNoNode;
        // The resolved type is copied because the field's name and offset must replace its own;
        // Own then keeps the copy alive for the nodes that point to it.
        FieldFormat copy = *resolved;
        if (!NameOr(name, type).empty())
            copy.fieldName = NameOr(name, type);
        copy.offset = type.offset;
        return AddField(parent, *tree_.Own(copy), data, size, readOnly, name);
    }
    case kNodeText:
        return kNoNode;
    default: // integers, float, double, long double
        return AddValue(parent, type, data, size, name);
    }
}

TreeNode MessageTreeWalk::AddEnum(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                  bool readOnly, const std::string& name) {
    const TargetTypeDB* db = DbFor(parent);
    const EnumContent* e = db ? db->FindEnum(type.typeName) : nullptr;
    if (!e)
        return kNoNode;
    auto d = std::make_unique<TreeNodeData>();
    if (!BuildValueColumns(d->columns, type, data, size, e))
        return kNoNode;
    d->data = data;
    d->size = size;
    d->type = &type;
    d->kind = kNodeEnum;
    d->hasChoices = readOnly ? 0 : 1;
    d->codecLayout = CodecLayoutOf(parent);
    d->codecMemory = CodecMemoryOf(parent);
    const TreeNode node = InsertNode(NameOr(name, type), std::move(d), parent);
    if (node != kNoNode && !readOnly)
        tree_.SetChoice(node, TreeChoice{e, nullptr});
    return node;
}

TreeNode MessageTreeWalk::AddStruct(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                    bool readOnly, const std::string& name) {
    auto d = std::make_unique<TreeNodeData>();
    d->columns.emplace_back("(struct)");
    d->data = data;
    d->size = size;
    d->type = &type;
    d->kind = kNodeStruct;
    // An id of -1 means no current message, so it must not match a transfer id that is also -1.
    const bool mpal = currentMessageId != -1 &&
                      (currentMessageId == mpalTransferDataId || currentMessageId == mpalDataId);
    // From the field "unpack_message" of such a message downwards the layout is 1, because
    // children inherit it; the struct lookup just below already uses it.
    d->codecLayout = (mpal && type.fieldName == "unpack_message") || CodecLayoutOf(parent) ? 1 : 0;
    d->codecMemory = CodecMemoryOf(parent);
    const TargetTypeDB* db = d->codecLayout ? secondDb_ : mainDb_;
    const DataFormat* def = db ? db->FindStruct(type.typeName, true) : nullptr;
    const TreeNode node = InsertNode(NameOr(name, type), std::move(d), parent);
    if (node == kNoNode || !def)
        return node;
    WalkFields(node, *def, data, size, readOnly);
    return node;
}

void MessageTreeWalk::WalkFields(TreeNode node, const DataFormat& def, const uint8_t* data, int size,
                                 bool readOnly) {
    // Nested structs set their own context, so it has to be put back before returning, or the next
    // sibling fields would look up counts in the wrong struct.
    const StructContext saved = context_;
    context_ = StructContext{&def, data, size};

    // Exception structures carry a trace: its text comes first, in red.
    const char* exNames[] = {"ex_description_t", "ex_analysis_t", "ex_guideline_t"};
    if (std::any_of(std::begin(exNames), std::end(exNames),
                    [&](const char* n) { return strcasecmp(def.name.c_str(), n) == 0; })) {
        const FieldFormat* trace = def.FindField("trace");
        const FieldFormat* param = def.FindField("param");
        TypedValue v;
        // The trace number has to be readable, while a param that does not fit only passes size 0
        // to the composer.
        if (trace && param && FieldInside(*trace, size) &&
            GetFieldValue(*trace, data + trace->offset, static_cast<size_t>(size - trace->offset), v)) {
            const int paramSize = FieldInside(*param, size) ? param->byteSize : 0;
            const std::string text = composeTraceMessage
                                         ? composeTraceMessage(v.ToInt32(), data + param->offset, paramSize)
                                         : "Trace " + std::to_string(v.ToInt32());
            AddTextNode(node, text, true);
        }
    }

    Presence presence;
    if (codec_ && codec_->HasAsnQuery() && codec_->QueryAsnSeq(def.name, presence.info)) {
        presence.active = true;
        for (int k = 0; k < presence.info.elements; ++k)
            presence.c2 += presence.info.Code(k) == 2;
        const FieldFormat* first = def.GetFieldAt(0);
        presence.hasField = first && first->fieldName == "validity";
        if (presence.hasField && (presence.info.optionals || presence.info.extensions) && FieldInside(*first, size)) {
            // More than four bytes are kept as a bit string; up to four are read as one integer.
            if (first->byteSize > 4) {
                presence.useBytes = true;
                presence.bytes.assign(data + first->offset, data + first->offset + first->byteSize);
            } else {
                TypedValue v;
                // Going through uint32_t keeps a set top bit from spreading into bits 32 to 63.
                if (GetFieldValue(*first, data + first->offset, static_cast<size_t>(size - first->offset), v))
                    presence.value = static_cast<uint32_t>(v.ToInt32());
            }
        }
    }

    const int n = presence.info.elements, e = presence.info.extensions;
    int i = 0;
    // i is the position in the sequence: 0 is the validity field, 1 to n the elements, then e
    // extensions. With n = 3 and e = 2, elements are 1 to 3, extensions 4 and 5, and 6 is the
    // place for "UnKnowItem".
    for (const FieldFormat& field : def.fields) {
        if (stopped_)
            break;
        const int rest = Rest(size, field.offset);
        if (rest < 0)
            break;
        bool show = true;
        if (presence.active) {
            // Without a validity field the first field is already element 1.
            if (i == 0 && !presence.hasField)
                i = 1;
            if (i >= 1 && i <= n) {
                switch (presence.info.Code(i - 1)) {
                case 0:
                    AddTextNode(node, kMandatoryListError, true);
                    break;
                case 1:
                    show = presence.Optional();
                    ++presence.b;
                    break;
                case 2:
                    ++presence.b;
                    break;
                default:
                    break;
                }
            } else if (i > n) {
                if (presence.x < e) {
                    show = presence.Extension();
                    ++presence.x;
                } else if (i == n + e + 1 && field.fieldName == "UnKnowItem" && secondDb_) {
                    const DataFormat* item = secondDb_->FindStruct(field.typeName, true);
                    const FieldFormat* len = item ? item->GetFieldAt(0) : nullptr;
                    TypedValue v;
                    if (len && len->fieldName == "valueLen" && len->offset >= 0 && len->offset <= rest &&
                        GetFieldValue(*len, data + field.offset + len->offset,
                                      static_cast<size_t>(rest - len->offset), v) &&
                        v.ToInt64() == 0)
                        show = false;
                }
            }
        }
        if (show)
            AddField(node, field, data ? data + field.offset : nullptr, rest, readOnly);
        // Hidden fields count too, or the following ones would be checked against the wrong
        // presence code.
        ++i;
    }
    context_ = saved;
}

// Answers 1 with count set, 0 when the struct has no count field, and -1 when there is one that
// cannot be read; count is untouched unless 1 is returned. For a field "cells",
// "numElements_cells" goes before the plain "numElements".
int MessageTreeWalk::ContextCount(const std::string& fieldName, int64_t& count) const {
    if (!context_.def)
        return 0;
    const FieldFormat* f = context_.def->FindField("numElements_" + fieldName);
    if (!f)
        f = context_.def->FindField("numElements");
    if (!f)
        return 0;
    TypedValue v;
    if (!FieldInside(*f, context_.size) || !context_.data ||
        !GetFieldValue(*f, context_.data + f->offset, static_cast<size_t>(context_.size - f->offset), v))
        return -1;
    count = v.ToInt32();
    return 1;
}

TreeNode MessageTreeWalk::AddUnion(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                   bool readOnly, const std::string& name) {
    const TargetTypeDB* db = DbFor(parent);
    const DataFormat* def = db ? db->FindUnion(type.typeName) : nullptr;
    if (!def || def->fields.empty())
        return kNoNode;
    // The first member stands in when no selector is known, or when its value maps to no member.
    const FieldFormat* member = &def->fields.front();
    if (context_.def && engine_) {
        const std::string& structName = context_.def->name;
        if (const std::string* selectorName =
                FindUnionSelector(engine_->unionSelectorTable, structName, NameOr(name, type))) {
            const FieldFormat* selector = context_.def->FindField(*selectorName);
            TypedValue v;
            // A selector that the table names but that cannot be read leaves the union out, rather
            // than showing a member picked without it.
            if (!selector || !FieldInside(*selector, context_.size) || !context_.data ||
                !GetFieldValue(*selector, context_.data + selector->offset,
                               static_cast<size_t>(context_.size - selector->offset), v))
                return kNoNode;
            if (const std::string* chosen =
                    FindUnionMember(engine_->unionMemberTable, structName, *selectorName, v.ToInt32()))
                if (const FieldFormat* found = def->FindField(*chosen))
                    member = found;
        }
    }
    auto d = std::make_unique<TreeNodeData>();
    d->columns.push_back(member->fieldName + " (union)");
    d->data = data;
    d->size = size;
    d->type = &type;
    d->kind = kNodeUnion;
    d->hasChoices = 1;
    d->codecLayout = CodecLayoutOf(parent);
    d->codecMemory = CodecMemoryOf(parent);
    const TreeNode node = InsertNode(NameOr(name, type), std::move(d), parent);
    if (node == kNoNode)
        return node;
    tree_.SetChoice(node, TreeChoice{nullptr, def});
    AddField(node, *member, data, size, readOnly);
    if (onUnionFilled)
        onUnionFilled(node);
    return node;
}

TreeNode MessageTreeWalk::AddArray(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                   bool readOnly, const std::string& name) {
    // The declared length is only the start value: a count field in the enclosing struct replaces
    // it, and a count that cannot be read drops the array.
    int64_t count = type.GetDimension(0);
    if (ContextCount(NameOr(name, type), count) < 0)
        return kNoNode;
    if (count <= 0)
        return kNoNode;
    FieldFormat element = type;
    // The element keeps the remaining dimensions, so an array of arrays comes back to AddArray for
    // each row.
    element.DropFirstDimension();
    element.offset = 0;
    const int elementSize = element.byteSize;
    std::string suffix;
    type.GetDeclaratorSuffix(suffix);
    auto d = std::make_unique<TreeNodeData>();
    d->columns.push_back("Array " + suffix);
    // Single bytes also get a hex dump in column 3, behind two empty fillers, which is the column
    // SaveItemsToFile writes in peer mode 2.
    if (elementSize == 1) {
        d->columns.emplace_back();
        d->columns.emplace_back();
        std::string dump;
        // The count may exceed the bytes left, so the dump stops at the smaller of both.
        const int64_t n = std::min<int64_t>(count, std::max(size, 0));
        dump.reserve(static_cast<size_t>(n) * 3);
        for (int64_t j = 0; data && j < n; ++j)
            AppendHexByte(dump, data[j]);
        d->columns.push_back(std::move(dump));
    }
    d->data = data;
    d->size = size;
    d->type = &type;
    d->kind = kNodeArray;
    d->codecLayout = CodecLayoutOf(parent);
    d->codecMemory = CodecMemoryOf(parent);
    const std::string& arrayName = NameOr(name, type);
    const TreeNode node = InsertNode(arrayName, std::move(d), parent);
    if (node == kNoNode || elementSize <= 0)
        return node;
    const FieldFormat* owned = tree_.Own(element);
    int64_t remaining = size;
    int64_t j = 0;
    // Count and bytes both limit the loop. For ten 4-byte integers and 10 bytes left, j = 0 and 1
    // give nodes, j = 2 has 2 bytes and AddValue turns it down, then remaining is -2.
    for (; j < count && remaining > 0 && !stopped_; ++j) {
        if (j >= limits_.maxArrayElements) {
            char text[160];
            std::snprintf(text, sizeof text, "%lld more elements of %lld not shown.",
                          static_cast<long long>(count - j), static_cast<long long>(count));
            AddTextNode(node, text, true);
            break;
        }
        AddField(node, *owned, data ? data + j * elementSize : nullptr, static_cast<int>(remaining), readOnly,
                 Format("%s[%d]", arrayName, static_cast<int>(j)));
        remaining -= elementSize;
    }
    return node;
}

TreeNode MessageTreeWalk::AddCodecPointer(TreeNode parent, const FieldFormat& type, const uint8_t* data, int size,
                                          bool readOnly, const std::string& name) {
    const TreeNode node = AddValue(parent, type, data, size, name);
    if (node == kNoNode)
        return node;
    int64_t n = 0;
    if (ContextCount(NameOr(name, type), n) < 0)
        return node;
    // Where the struct has an array field "element", the count is not applied to the pointer,
    // which is then followed to a single record.
    if (n != 0 && context_.def) {
        const FieldFormat* element = context_.def->FindField("element");
        if (element && element->GetDimensionCount() > 0)
            n = 0;
    }
    if (size < type.byteSize || !data)
        return node;
    TypedValue v;
    if (!GetFieldValue(type, data, static_cast<size_t>(size), v))
        return node;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v.ToInt64()));
    int64_t m = size;
    if (peerDecodeMode != 1) {
        // The distance is worked out on integers, since ordering pointers into unrelated memory is
        // not defined. With size 100 and a target 40 bytes on, 60 bytes remain.
        const uintptr_t pa = reinterpret_cast<uintptr_t>(p), da = reinterpret_cast<uintptr_t>(data);
        if (pa < da)
            m = size;
        else
            m = pa - da >= static_cast<uintptr_t>(size) ? 0 : size - static_cast<int64_t>(pa - da);
    }
    const DataFormat* def = secondDb_ ? secondDb_->FindStruct(type.typeName, true) : nullptr;
    // Without a struct the target is dumped, n being taken as a byte count. A null pointer takes
    // the value node away again, and kNoNode is answered.
    if (!def) {
        if (p)
            AddHexDump(node, p, static_cast<int>(std::min<int64_t>(n, m)));
        else
            tree_.DeleteNode(node);
        return p ? node : kNoNode;
    }
    if (!p) {
        tree_.DeleteNode(node);
        return kNoNode;
    }
    const StructContext saved = context_;
    if (type.GetPointerLevel() > 1)
        context_.def = def;
    // Describes one pointed-to record. A single-level pointer leads to the struct itself; a deeper
    // one leads to a pointer again, with flags one lower, so that AddField can come back here for
    // the next level.
    auto record = [&](const std::string& fieldName) {
        FieldFormat f;
        f.typeName = def->name;
        f.fieldName = fieldName;
        if (type.GetPointerLevel() == 1) {
            f.flags = FieldFormat::kStruct;
            f.byteSize = def->byteSize;
        } else {
            f.flags = type.flags - 1;
            f.byteSize = static_cast<int32_t>(sizeof(void*));
        }
        return tree_.Own(f);
    };
    if (n > 0) {
        // For records of 24 bytes and m = 60, the rounds see 60, 36 and 12 bytes; m is then -12
        // and the loop ends even if n is larger.
        for (int64_t k = 0; k < n && m >= 1 && !stopped_; ++k) {
            if (k >= limits_.maxArrayElements) {
                AddTextNode(node, std::to_string(n - k) + " more elements not shown.", true);
                break;
            }
            AddField(node, *record(PointedElementName(k, def->name)), p,
                     static_cast<int>(std::min<int64_t>(m, kWholeBuffer)), readOnly);
            m -= def->byteSize;
            p += def->byteSize;
            // Without a size p would stay put and the same bytes would be shown n times.
            if (def->byteSize <= 0)
                break;
        }
    } else {
        AddField(node, *record(def->name), p, static_cast<int>(std::min<int64_t>(m, kWholeBuffer)), readOnly);
    }
    context_ = saved;
    return node;
}

void MessageTreeWalk::AddHexDump(TreeNode parent, const uint8_t* bytes, int length) {
    if (!bytes || length <= 0)
        return;
    std::string hex, dec, chars;
    int first = 0;
    // Builds rows of up to 16 bytes, labelled with their first and last index: 20 bytes give "0 -
    // 15" and "16 - 19".
    for (int k = 0; k < length && !stopped_; ++k) {
        const unsigned v = bytes[k];
        AppendHexByte(hex, v);
        dec += std::to_string(v) + ",";
        chars += v >= 32 && v <= 126 ? static_cast<char>(v) : ' ';
        const int inRow = k - first + 1;
        // GetUnicodeBytes steps over this separator by position, so the hex column must keep "- "
        // right after the eighth byte.
        if (inRow == 8) {
            hex += "- ";
            dec += "- ";
            chars += " - ";
        }
        if (inRow == 16 || k == length - 1) {
            auto d = std::make_unique<TreeNodeData>();
            d->columns = {hex, dec, std::string(), chars, std::string(), std::string()};
            d->kind = kNodeText;
            char text[48];
            std::snprintf(text, sizeof text, "%d - %d", first, k);
            InsertNode(text, std::move(d), parent);
            hex.clear();
            dec.clear();
            chars.clear();
            first = k + 1;
        }
    }
}
