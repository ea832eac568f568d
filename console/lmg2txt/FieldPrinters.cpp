/*
 * Prints a record's bytes as an indented text tree, following the layouts in the type database.
 * PrintField picks a printer by the field's kind, and the struct, union and array printers call
 * back into it for their members, one tab deeper each time. A struct publishes itself as the
 * current context, from which unions and arrays inside it read their selector and count members.
 * PsRun() holds what spans the whole walk: the choice of database, the limits on depth and fields,
 * and the collected descriptor lists. BeginRecord clears that state, so it belongs before each
 * record.
 */
#include "FieldPrinters.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ByteStream.h"
#include "FieldReading.h"
#include "GpdList.h"
#include "GpsReceiver.h"
#include "LumbrixTran.h"
#include "NumberText.h"
#include "PointedElementName.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"
#include "UnionSelection.h"

namespace {

// The structure being walked: what unions and arrays consult for their
// selector and count members.
struct PrintContext {
    // Null outside any structure; selectors and counts are then treated as absent.
    const DataFormat* format = nullptr;
    const uint8_t* data = nullptr;
    // The bytes available from `data` on, not from the member being printed.
    int64_t left = 0;
};
// One context shared by all walks. PrintStruct replaces it and puts the old one back.
PrintContext& Context() {
    static PrintContext context;
    return context;
}

// Counts the nesting of the walk; beyond kMaxPrintDepth nothing is printed.
class DepthGuard {
public:
    // Counts up even when the limit is passed, and the destructor counts down in either case, so
    // early returns keep the depth balanced.
    DepthGuard() : ok_(++PsRun().depth <= kMaxPrintDepth) {}
    ~DepthGuard() { --PsRun().depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_;
};

// Builds the line in a buffer that keeps its storage between calls and hands it over in a single
// write.
void WriteLine(FILE* out, const std::string& indent, const std::string& name, const std::string& value) {
    thread_local std::string line;
    line.clear();
    AppendCText(line, indent);
    AppendCText(line, name);
    line += " = ";
    AppendCText(line, value);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
}

// Reads a member that must lie inside the context's bytes.
bool ReadContextMember(const FieldFormat& member, TypedValue& value) {
    const PrintContext& c = Context();
    // An offset equal to `left` passes with zero bytes remaining, which leaves the refusal to
    // GetFieldValue.
    if (!c.data || member.offset < 0 || member.offset > c.left)
        return false;
    return GetFieldValue(member, c.data + member.offset, static_cast<size_t>(c.left - member.offset), value);
}

// The whole field must fit, and at least one byte must be left, so a field of size 0 at the very
// end is refused too.
bool ReadValue(const FieldFormat& field, const uint8_t* data, int64_t left, TypedValue& value) {
    return left >= field.byteSize && left > 0 && GetFieldValue(field, data, static_cast<size_t>(left), value);
}

// Writes the field's value in hexadecimal; false (nothing written) when it
// does not fit in the bytes left.
bool WriteHexValue(FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                   const std::string& indent, const std::string& name, TypedValue& value) {
    // `value` also goes back to the caller, which PrintPointerField uses to follow the address it
    // has just printed.
    if (!ReadValue(field, data, left, value))
        return false;
    std::string text;
    value.ToHexString(text);
    WriteLine(out, indent, name, text);
    return true;
}

// Prints what two address fields refer to, taken from the lists that PrintUmtsDlGpd collected
// rather than from the address itself. "first_bd_addr" prints every descriptor as a structure, and
// a "data_buffer_ptr" met inside one of them comes back here and dumps the buffer at the current
// index.
void ExpandBufferDescriptors(LumbrixTran& engine, FILE* out, const FieldFormat& field,
                             const std::string& indent) {
    PsRunState& run = PsRun();
    if (!run.intoFile || !run.expansion)
        return;
    const std::string inner = indent + "\t";
    if (field.fieldName == "first_bd_addr") {
        for (size_t i = 0; i < run.descriptors.size(); ++i) {
            // Set anew for each descriptor, because a nested data_buffer_ptr moves the index on.
            // Buffer i thus stays with descriptor i even if a descriptor prints no such field.
            run.descriptorIndex = i;
            const auto [bytes, length] = run.descriptors[i];
            PrintStructNamed(engine, out, "umts_dl_bd", bytes, static_cast<int64_t>(length), inner,
                             "umts_dl_bd[" + std::to_string(i) + "]");
        }
    } else if (field.fieldName == "data_buffer_ptr") {
        // There may be more such fields than collected buffers; the surplus ones print just their
        // value.
        if (run.descriptorIndex < run.dataBuffers.size()) {
            const auto [bytes, length] = run.dataBuffers[run.descriptorIndex];
            WriteHexDump(out, bytes, length);
        }
        ++run.descriptorIndex;
    }
}

// The count member of an array or pointer in the enclosing structure.
enum class CountMember { kAbsent, kRead, kNotFitting };
// Tries the names in order, and the first one the structure has decides, even when its value
// cannot be read. `count` is written for kRead alone, so the caller's starting value serves as the
// default when no such member exists.
CountMember ReadCountMember(std::initializer_list<std::string> names, int64_t& count) {
    const PrintContext& c = Context();
    if (!c.format)
        return CountMember::kAbsent;
    for (const std::string& n : names) {
        if (const FieldFormat* member = c.format->FindField(n)) {
            TypedValue v;
            if (!ReadContextMember(*member, v))
                return CountMember::kNotFitting;
            count = v.ToInt64();
            return CountMember::kRead;
        }
    }
    return CountMember::kAbsent;
}

} // namespace

// Clears everything, including the message ids and output settings that BeginRecord keeps.
void PsRunState::Reset() {
    *this = PsRunState();
}

// Drops what belongs to a single record. The output settings and the message ids stay, since they
// are not set again here.
void PsRunState::BeginRecord() {
    secondDatabase = false;
    descriptors.clear();
    dataBuffers.clear();
    descriptorIndex = 0;
    expansion = false;
    depth = 0;
    fieldsWalked = 0;
}

// One state for the whole process, created on the first call.
PsRunState& PsRun() {
    static PsRunState state;
    return state;
}

const TargetTypeDB& CurrentPrintDatabase(const LumbrixTran& engine) {
    return PsRun().secondDatabase ? engine.secondaryDb : engine.primaryDb;
}

// The entry point for every field, typedefs included. Two limits end a walk over damaged or
// self-referring types: the total number of fields and the nesting depth. An empty `name` means
// the field's own name is shown.
void PrintField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                const std::string& indent, const std::string& name) {
    // Counted before anything is printed, so fields that turn out unreadable use up the budget
    // too.
    if (++PsRun().fieldsWalked > kMaxPrintedFields)
        return;
    DepthGuard depth;
    if (!depth.Ok())
        return;
    const std::string& shown = name.empty() ? field.fieldName : name;
    using Printer = void (*)(LumbrixTran&, FILE*, const FieldFormat&, const uint8_t*, int64_t,
                             const std::string&, const std::string&);
    Printer printer = &PrintIntegerField; // the integers and every kind without its own printer
    switch (GetTypeValueKind(&field)) {
    case kValueKindFloat:
    case kValueKindBit23:
    case kValueKindBit24:
        printer = &PrintScalarField;
        break;
    case kValueKindStruct:
        printer = &PrintStruct;
        break;
    case kValueKindUnion:
        printer = &PrintUnion;
        break;
    case kValueKindEnum:
        printer = &PrintEnumField;
        break;
    case kValueKindArray:
        printer = &PrintArray;
        break;
    // With the primary database in use a pointer keeps the integer printer: its value is shown but
    // not followed.
    case kValueKindPointer:
        if (PsRun().secondDatabase)
            printer = &PrintPointerField;
        break;
    // The resolved type goes through PrintField again, so a typedef takes one more level of depth
    // and one more field from the budget. An unknown typedef prints nothing.
    case kValueKindTypedef: {
        const FieldFormat* resolved = CurrentPrintDatabase(engine).Typedefs().Resolve(field.typeName, true);
        if (!resolved)
            return;
        // The resolved field belongs to the database, so name and place are changed in a copy. The
        // name matters beyond display: PrintArray builds its count member's name from it and
        // PrintStruct compares it with "unpack_message".
        FieldFormat copy = *resolved;
        if (copy.fieldName.empty())
            copy.fieldName = field.fieldName;
        // The member's own place stays.
        copy.offset = field.offset;
        PrintField(engine, out, copy, data, left, indent, shown);
        return;
    }
    default:
        break;
    }
    printer(engine, out, field, data, left, indent, shown);
}

// Writes the value first and then whatever the field refers to. A value that does not fit ends
// both.
void PrintIntegerField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                       int64_t left, const std::string& indent, const std::string& name) {
    TypedValue value;
    if (!WriteHexValue(out, field, data, left, indent, name, value))
        return;
    ExpandBufferDescriptors(engine, out, field, indent);
}

void PrintScalarField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                      int64_t left, const std::string& indent, const std::string& name) {
    // The further scalar kinds are shown as their bits in hexadecimal.
    PrintIntegerField(engine, out, field, data, left, indent, name);
}

// An enum type missing from the database prints nothing, while an unlisted value still gets a
// line: 9 would read "Invalid Enum (enum 9)".
void PrintEnumField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                    int64_t left, const std::string& indent, const std::string& name) {
    const EnumContent* e = CurrentPrintDatabase(engine).FindEnum(field.typeName);
    if (!e)
        return;
    TypedValue value;
    if (!ReadValue(field, data, left, value))
        return;
    const int32_t v = value.ToInt32();
    std::string enumerator;
    if (!e->GetName(v, enumerator))
        enumerator = "Invalid Enum";
    WriteLine(out, indent, name, enumerator + " (enum " + std::to_string(v) + ")");
}

void PrintStruct(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                 const std::string& indent, const std::string& name) {
    // Written before the lookup, so a structure unknown to the database still leaves its heading.
    WriteLine(out, indent, name, "(struct)");
    PsRunState& run = PsRun();
    // For these two messages the content is described by the second database. A negative id means
    // none is set, so it must not match a negative current id. The switch outlasts this structure
    // and holds until BeginRecord or Reset.
    if (field.fieldName == "unpack_message" &&
        ((run.mpalTransferDataId >= 0 && run.currentMessageId == run.mpalTransferDataId) ||
         (run.mpalDataId >= 0 && run.currentMessageId == run.mpalDataId)))
        run.secondDatabase = true;
    // Looked up after the switch above, so unpack_message itself already comes from the second
    // database.
    const DataFormat* format = CurrentPrintDatabase(engine).FindStruct(field.typeName, true);
    if (!format)
        return;
    // Nested structures overwrite the context. Without restoring it, a union or array later in the
    // outer structure would look for its selector or count in the inner one.
    const PrintContext saved = Context();
    Context() = {format, data, left};
    const std::string inner = indent + "\t";
    for (const FieldFormat& member : format->fields) {
        // The first member starting beyond the bytes ends the loop instead of being skipped. With
        // 6 bytes left and members at 0, 4 and 8, the third stops it.
        if (left < member.offset || member.offset < 0 || run.fieldsWalked >= kMaxPrintedFields)
            break;
        PrintField(engine, out, member, data + member.offset, left - member.offset, inner, {});
    }
    Context() = saved;
}

// Prints a single member of the union. The enclosing structure's name and the union's field name
// give the selector member, whose value then gives the member to show.
void PrintUnion(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                const std::string& indent, const std::string& name) {
    const DataFormat* format = CurrentPrintDatabase(engine).FindUnion(field.typeName);
    if (!format || format->fields.empty())
        return;
    // The fallback when there is no enclosing structure, no selector entry or no match for the
    // selector's value.
    const FieldFormat* member = &format->fields.front();
    const PrintContext& c = Context();
    if (c.format) {
        if (const std::string* selector =
                FindUnionSelector(engine.unionSelectorTable, c.format->name, field.fieldName)) {
            if (const FieldFormat* selectorMember = c.format->FindField(*selector)) {
                TypedValue value;
                // A selector that exists but lies outside the bytes suppresses the union, so the
                // first member is not shown as if it had been chosen.
                if (!ReadContextMember(*selectorMember, value))
                    return;
                if (const std::string* shown = FindUnionMember(engine.unionMemberTable, c.format->name,
                                                               *selector, value.ToInt32())) {
                    if (const FieldFormat* m = format->FindField(*shown))
                        member = m;
                }
            }
        }
    }
    WriteLine(out, indent, name, member->fieldName + " (union)");
    // All members start where the union starts, so `data` and `left` pass through unchanged.
    PrintField(engine, out, *member, data, left, indent + "\t", {});
}

// The count member, if there is one, replaces the declared dimension: an array of 8 with a count
// of 3 prints three elements, and with a count of 0 not even its heading.
void PrintArray(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data, int64_t left,
                const std::string& indent, const std::string& name) {
    const int32_t first = field.GetDimension(0);
    int64_t count = first;
    // The array's own count name is tried before the general one, which matters in a structure
    // holding several arrays.
    if (ReadCountMember({"numElements_" + field.fieldName, "numElements"}, count) == CountMember::kNotFitting)
        return;
    if (count <= 0)
        return;
    count = std::min(count, kMaxArrayElements);
    WriteLine(out, indent, name, "Array " + field.typeName);
    FieldFormat element = field;
    // Leaves the remaining dimensions, so for a [2][3] array each element is an array again and
    // its entries are shown as name[1][2].
    element.DropFirstDimension();
    element.offset = 0;
    // Taken from the element after the drop, not from the whole array. A negative size counts as 0
    // so the position cannot move backwards.
    const int64_t step = std::max<int32_t>(element.byteSize, 0);
    const std::string inner = indent + "\t";
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = i * step;
        // With 10 bytes left and a step of 4, the elements at 0, 4 and 8 are visited; the last has
        // 2 bytes, which a 4-byte value refuses.
        if (left - at <= 0 || PsRun().fieldsWalked >= kMaxPrintedFields)
            break;
        PrintField(engine, out, element, data + at, left - at, inner, name + "[" + std::to_string(i) + "]");
    }
}

// Prints the pointer's value and then, if following is switched on, the memory it points to.
void PrintPointerField(LumbrixTran& engine, FILE* out, const FieldFormat& field, const uint8_t* data,
                       int64_t left, const std::string& indent, const std::string& name) {
    TypedValue value;
    if (!WriteHexValue(out, field, data, left, indent, name, value))
        return;
    // Without a count member this stays 0, and the pointer is then not followed.
    int64_t count = 0;
    if (ReadCountMember({"noname", "numElements"}, count) == CountMember::kNotFitting)
        return;
    // Only a host pointer (8 bytes) of the library's memory is followed.
    if (!PsRun().followPointers || field.byteSize != 8 || value.value == 0 || count <= 0)
        return;
    count = std::min(count, kMaxArrayElements);
    // The value is used as an address in this process, so the memory must still be alive while the
    // record is printed.
    const auto* target = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value.value));
    const DataFormat* pointed = engine.secondaryDb.FindStruct(field.typeName, true);
    // For a type the second database does not know, the count is taken as a number of bytes.
    if (!pointed) {
        WriteHexDump(out, target, static_cast<size_t>(count));
        return;
    }
    const int64_t size = std::max<int32_t>(pointed->byteSize, 0);
    // Nothing else tells how long the pointed memory is, so size times count stands in as the
    // bytes left.
    const int64_t total = size * count;
    FieldFormat element;
    element.flags = FieldFormat::kStruct;
    element.typeName = field.typeName;
    element.byteSize = pointed->byteSize;
    const std::string inner = indent + "\t";
    // A field without dimensions prints one structure, whatever the count; the loop below is for
    // those declared with dimensions.
    if (field.GetDimensionCount() == 0) {
        PrintStruct(engine, out, element, target, total, inner, field.typeName);
        return;
    }
    // A structure of size 0 makes `total` 0, so the loop prints nothing.
    for (int64_t i = 0; i < count && i * size < total; ++i)
        PrintStruct(engine, out, element, target + i * size, total - i * size, inner,
                    PointedElementName(i, field.typeName));
}

// Wraps plain bytes in a made-up struct field so they take the same path and limits as any member.
// The name goes in as the field name, which is why PrintField gets an empty one.
void PrintStructNamed(LumbrixTran& engine, FILE* out, const std::string& structName, const uint8_t* data,
                      int64_t left, const std::string& indent, const std::string& name) {
    FieldFormat field;
    field.flags = FieldFormat::kStruct;
    field.typeName = structName;
    field.fieldName = name.empty() ? structName : name;
    PrintField(engine, out, field, data, left, indent, {});
}

void WriteHexDump(FILE* out, const uint8_t* bytes, size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    // "\t\t" and 16 bytes ("xx " each, "- " after the eighth) a line; the
    // whole dump is written at once.
    thread_local std::string dump;
    // An upper bound of 53 characters a line. For 20 bytes that reserves 106, of which 53 and 15
    // are used; the distance p has moved gives the length to write.
    dump.resize((length + 15) / 16 * (2 + 16 * 3 + 2 + 1));
    char* p = dump.data();
    for (size_t at = 0; at < length; at += 16) {
        *p++ = '\t';
        *p++ = '\t';
        for (size_t i = 0; i < 16 && at + i < length; ++i) {
            // Put before the ninth byte, so a line of eight bytes or fewer has no separator.
            if (i == 8) {
                *p++ = '-';
                *p++ = ' ';
            }
            const uint8_t b = bytes[at + i];
            *p++ = kDigits[b >> 4];
            *p++ = kDigits[b & 15];
            *p++ = ' ';
        }
        *p++ = '\n';
    }
    std::fwrite(dump.data(), 1, static_cast<size_t>(p - dump.data()), out);
}

// Writes the decoded fields first and the sentence as received after them.
void PrintGpsSentence(FILE* out, const uint8_t* bytes, size_t length) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    // The text ends at the first zero byte or at `length`, so it needs no terminator. Null bytes
    // give an empty sentence.
    const size_t end = bytes ? static_cast<size_t>(std::find(text, text + length, '\0') - text) : 0;
    const std::string sentence(text ? text : "", end);
    std::fprintf(out, "\t%s\n", "GPS: GPS");
    std::vector<std::string> lines;
    FormatNmeaSentence(sentence, lines);
    for (const std::string& l : lines)
        std::fprintf(out, "\t\t%s\n", l.c_str());
    std::fprintf(out, "\t%s\n", "Message");
    std::fprintf(out, "\t\t%s\n", sentence.c_str());
}

// Collects the descriptors and their data buffers, then prints the list's head, whose address
// fields bring the rest out through ExpandBufferDescriptors. With a null `out` it just collects,
// which is enough for GetGpdDataByte. The return value tells whether a list was found, not whether
// anything was printed.
bool PrintUmtsDlGpd(LumbrixTran& engine, FILE* out, const uint8_t* bytes, size_t length) {
    PsRunState& run = PsRun();
    // Lets ExpandBufferDescriptors act on the address fields; it stays on until BeginRecord or
    // Reset.
    run.expansion = true;
    run.descriptors.clear();
    run.dataBuffers.clear();
    run.descriptorIndex = 0;
    GpdSpan gpd;
    // Both lists grow together, so one index names a descriptor and its buffer. They hold pointers
    // and lengths, not copies, so the bytes must outlive their use.
    const bool found = WalkGpdList(bytes, length, &gpd, [&](GpdSpan descriptor, GpdSpan data) {
        run.descriptors.emplace_back(descriptor.data, descriptor.length);
        run.dataBuffers.emplace_back(data.data, data.length);
        return true;
    });
    if (!found)
        return false;
    if (out)
        PrintStructNamed(engine, out, "umts_dl_gpd", gpd.data, static_cast<int64_t>(gpd.length), "\t");
    return true;
}

// Treats the collected buffers as one run of bytes. With buffers of 4 and 10 bytes, n = 6 skips
// the first and gives byte 2 of the second. False means n lies past the end.
bool GetGpdDataByte(size_t n, uint8_t& byte) {
    for (const auto& [bytes, length] : PsRun().dataBuffers) {
        if (n < length) {
            byte = bytes[n];
            return true;
        }
        n -= length;
    }
    return false;
}

namespace {

// The container exists in two layouts: as stored, with the buffers' contents behind the structure,
// and unpacked, with each buffer inside its entry.
constexpr const char* kContainerStruct = "cphy_msg_container_req_struct";
constexpr const char* kContainerUnpackStruct = "cphy_msg_container_req_unpack_struct";
// The unpacked form is a plain structure; a larger one is taken for damage.
constexpr int32_t kMaxContainerSize = 1 << 20;

// Copies one member, found by path in both forms, to its place in the work
// buffer; false when either form lacks it or it lies outside the bytes.
bool CopyContainerMember(const TargetTypeDB& db, const std::string& path, const uint8_t* bytes, size_t length,
                         std::vector<uint8_t>& work) {
    FieldFormat field;
    const int32_t from = db.GetFieldOffset(path, kContainerStruct, 0);
    const int32_t to = db.GetFieldOffset(path, kContainerUnpackStruct, 0);
    // A negative offset means the layout lacks the path. It has to be ruled out before the casts
    // below, where it would turn into a huge position.
    if (from < 0 || to < 0 || !db.FindFieldByPath(path, kContainerStruct, field, 0) || field.byteSize <= 0)
        return false;
    const auto size = static_cast<size_t>(field.byteSize);
    if (static_cast<size_t>(from) + size > length || static_cast<size_t>(to) + size > work.size())
        return false;
    std::memcpy(work.data() + to, bytes + from, size);
    return true;
}

// One buffer entry of the container: copies its fields (and, for a group's
// first entry, the group's count field) to their places in the work buffer
// and its buff_size bytes from the stored tail into its buffer member.
void UnpackContainerEntry(const TargetTypeDB& db, const std::string& entry, const uint8_t* bytes,
                          size_t length, size_t& tail, std::vector<uint8_t>& work) {
    FieldFormat entryField;
    if (!db.FindFieldByPath(entry, kContainerStruct, entryField, 0))
        return;
    const DataFormat* entryFormat = db.FindStruct(entryField.typeName, true);
    if (!entryFormat || entryFormat->fields.empty())
        return;
    // The buffer is the entry's last member; the fields before it are copied.
    const FieldFormat* buffer = &entryFormat->fields.front();
    // Finds the member with the highest offset rather than trusting the order of the list; for
    // equal offsets the later one wins.
    for (const FieldFormat& f : entryFormat->fields)
        if (f.offset >= buffer->offset)
            buffer = &f;
    // The count's name is built from the entry's: "h_msg_buffer[0]" keeps "h_msg_" and becomes
    // "h_msg_num". Other indexes don't contain this text, so the count is copied once per group.
    const size_t first = entry.find("buffer[0]");
    if (first != std::string::npos)
        CopyContainerMember(db, entry.substr(0, first) + "num", bytes, length, work);
    for (const FieldFormat& f : entryFormat->fields)
        if (&f != buffer)
            CopyContainerMember(db, entry + "." + f.fieldName, bytes, length, work);
    const std::string sizePath = entry + ".buff_size";
    FieldFormat sizeField;
    const int32_t sizeAt = db.GetFieldOffset(sizePath, kContainerStruct, 0);
    TypedValue size;
    if (sizeAt < 0 || !db.FindFieldByPath(sizePath, kContainerStruct, sizeField, 0) ||
        static_cast<size_t>(sizeAt) > length ||
        !GetFieldValue(sizeField, bytes + sizeAt, length - static_cast<size_t>(sizeAt), size))
        return;
    const int64_t wanted = size.ToInt64();
    // An entry without bytes has nothing in the tail, so the position stays where it is.
    if (wanted <= 0)
        return;
    // Never beyond the stored tail nor the buffer member.
    const std::string bufferPath = entry + "." + buffer->fieldName;
    const int32_t workBuffer = db.GetFieldOffset(bufferPath, kContainerUnpackStruct, 0);
    FieldFormat workBufferField;
    if (workBuffer >= 0 && db.FindFieldByPath(bufferPath, kContainerUnpackStruct, workBufferField, 0) &&
        tail < length) {
        const int64_t room =
            std::min<int64_t>(workBufferField.byteSize, static_cast<int64_t>(work.size()) - workBuffer);
        // The smallest of three limits: with 100 bytes wanted, 60 left in the tail and room for
        // 80, 60 are copied.
        const size_t n = std::min<size_t>(
            {static_cast<size_t>(wanted), length - tail, static_cast<size_t>(std::max<int64_t>(room, 0))});
        if (n > 0)
            std::memcpy(work.data() + workBuffer, bytes + tail, n);
    }
    // Moves on by the size the entry states, not by what was copied, so the next entry starts at
    // its own bytes even if this buffer was cut short. Capping the step at `length` keeps a
    // damaged size from overflowing the position.
    tail += std::min<size_t>(static_cast<size_t>(wanted), length);
}

} // namespace

// Rebuilds the unpacked form in a work buffer from the stored structure and the bytes behind it,
// then prints that as an ordinary structure under the local's name.
void PrintContainerRequest(LumbrixTran& engine, FILE* out, const FieldFormat& localStruct,
                           const uint8_t* bytes, size_t length) {
    const TargetTypeDB& db = engine.primaryDb;
    const DataFormat* unpack = db.FindStruct(kContainerUnpackStruct, true);
    if (!unpack) {
        std::fprintf(out, "No cphy_msg_container_req_unpack_struct!\n");
        return;
    }
    const DataFormat* stored = db.FindStruct(kContainerStruct, true);
    // Sizes are checked before the buffer is allocated, since they come from the database.
    if (!stored || unpack->byteSize <= 0 || unpack->byteSize > kMaxContainerSize)
        return;
    std::vector<uint8_t>& work = PsRun().containerWork;
    // Zeroed for each request, so parts that are not filled print as 0 and not as the previous
    // request's bytes. The vector lives in the run state to reuse its storage.
    work.assign(static_cast<size_t>(unpack->byteSize), 0);
    // The bytes before the first buffer entry (as far as both forms have them).
    const int32_t head = std::min(db.GetFieldOffset("msg_buffer[0]", kContainerStruct, 0),
                                  db.GetFieldOffset("msg_buffer[0]", kContainerUnpackStruct, 0));
    // If either layout lacks the first entry, the smaller offset is negative and nothing is
    // copied.
    if (head > 0)
        std::memcpy(work.data(), bytes, std::min({static_cast<size_t>(head), length, work.size()}));
    // The order matters: the contents follow each other in the tail without labels, so each entry
    // must be unpacked after those stored before it.
    std::vector<std::string> entries = {"msg_buffer[0]", "msg_buffer[1]", "msg_buffer[2]", "msg_buffer[3]"};
    const TargetCapability& features = TargetCapability::Global();
    // Both the target's feature and the member must be present, because a feature alone does not
    // prove that this database has the fields.
    if (features.IsSupported(TargetCapability::kR5R6CphyContainerStruct) && stored->FindField("h_msg_num"))
        entries.insert(entries.end(),
                       {"h_msg_buffer[0]", "h_msg_buffer[1]", "e_msg_buffer[0]", "e_msg_buffer[1]"});
    if (features.IsSupported(TargetCapability::kR7CphyContainerStruct)) {
        if (stored->FindField("cpc_msg_num"))
            entries.push_back("cpc_msg_buffer[0]");
        if (stored->FindField("dmo_msg_num"))
            entries.push_back("dmo_msg_buffer[0]");
    }
    // The contents begin right behind the stored structure. Each entry moves this position on for
    // the next one.
    size_t tail = static_cast<size_t>(std::max<int32_t>(stored->byteSize, 0));
    for (const std::string& entry : entries)
        UnpackContainerEntry(db, entry, bytes, length, tail, work);
    FieldFormat field = localStruct;
    field.flags = FieldFormat::kStruct;
    // Without this, a local declared as an array would still carry its dimensions into the single
    // structure printed here.
    field.dimensions.clear();
    field.typeName = kContainerUnpackStruct;
    field.byteSize = unpack->byteSize;
    PrintField(engine, out, field, work.data(), static_cast<int64_t>(work.size()), "\t\t",
               field.fieldName.empty() ? field.typeName : field.fieldName);
}
