/*
 * Turns the flag word of a type record into a value kind, stores integers under that kind, and
 * reads one field out of raw target bytes. A read asks the type database twice, first for the
 * member's record and then for its offset, before it fetches the value and narrows it to the
 * requested width. A separate check compares a confirm message's local parameter with its declared
 * type and reports failures through a message box. The installed box function is the one piece of
 * state shared between threads here, and a mutex guards it.
 */
#include "FieldReading.h"

#include <mutex>
#include <string>
#include <utility>

#include "DebugOutput.h"
#include "FieldFormat.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {

// A function-local static is built on first use, so a box can be installed even while other
// globals are still being initialised.
std::mutex& MessageBoxLock() {
    static std::mutex lock;
    return lock;
}

TargetDbMessageBox& MessageBoxHook() {
    static TargetDbMessageBox box;
    return box;
}

constexpr const char* kCnfNotDefined = "The structure of the CNF is not defined.";
constexpr const char* kCnfTooShort = "The local parameter length is smaller than defined.";

} // namespace

unsigned GetTypeValueKind(const FieldFormat* type) {
    if (type == nullptr)
        return kValueKindNoType;
    // In the order of the tests; the first bit (or field of bits) set decides.
    struct Test {
        uint32_t mask;
        unsigned kind;         // signed, or the only kind
        unsigned unsignedKind; // when bit 31 is set too
    };
    // The order matters because a record can carry several of these bits. An array of unsigned
    // char has a dimension count and the char bit, and gives 16 rather than 5; a plain unsigned
    // int fails the tests before kInt and gives 7.
    static constexpr Test kTests[] = {
        {FieldFormat::kDimensionCountMask, kValueKindArray, kValueKindArray},
        {FieldFormat::kPointerLevelMask, kValueKindPointer, kValueKindPointer},
        {FieldFormat::kStruct, kValueKindStruct, kValueKindStruct},
        {FieldFormat::kUnion, kValueKindUnion, kValueKindUnion},
        {FieldFormat::kTypedef, kValueKindTypedef, kValueKindTypedef},
        {FieldFormat::kChar, TypedValue::kInt8, TypedValue::kUInt8},
        {FieldFormat::kKindBit23, kValueKindBit23, kValueKindBit23},
        {FieldFormat::kEnum, kValueKindEnum, kValueKindEnum},
        {FieldFormat::kFloat, kValueKindFloat, kValueKindFloat},
        {FieldFormat::kInt, TypedValue::kInt32, TypedValue::kUInt32},
        {FieldFormat::kKindBit24, kValueKindBit24, kValueKindBit24},
        {FieldFormat::kLongLong, TypedValue::kInt64, TypedValue::kUInt64},
        {FieldFormat::kLong, TypedValue::kLong, TypedValue::kULong},
        {FieldFormat::kShort, TypedValue::kInt16, TypedValue::kUInt16},
    };
    for (const Test& t : kTests) {
        if ((type->flags & t.mask) != 0)
            return type->IsUnsigned() ? t.unsignedKind : t.kind;
    }
    // Reached when no tested bit is set, so a flag word with bit 31 alone still gives the signed
    // kind 0.
    return TypedValue::kInt8;
}

void SetTypedValue(const FieldFormat* type, int64_t value, TypedValue& out) {
    const auto kind = static_cast<int32_t>(GetTypeValueKind(type));
    // Store writes the low byte under a kind outside 0..9; the kind then is 0.
    out.Store(kind, static_cast<uint64_t>(value));
    if (TypedValue::KindWidth(kind) == 0)
        out.kind = TypedValue::kInt8;
}

int64_t ReadFieldValue(const TargetTypeDB& db, const uint8_t* data, size_t length, std::string_view fieldPath,
                       std::string_view structName, int kind) {
    FieldFormat field;
    if (!db.FindFieldByPath(fieldPath, structName, field, 0))
        return -1;
    // This can fail after the lookup above succeeded: the offset walk also refuses a pointer alias
    // on the way and an element size of 0.
    const int32_t offset = db.GetFieldOffset(fieldPath, structName, 0);
    if (offset == -1)
        return -1;
    TypedValue value;
    if (!GetFieldValueAt(field, data, length, offset, value)) {
        // Only a member of a width that is read can be short of bytes.
        const int32_t size = field.byteSize;
        if (size == 1 || size == 2 || size == 4 || size == 8)
            return -1;
    }
    // The value as read (extended from its own width), then brought to the
    // requested width; bytes beyond the field never enter the result.
    const int64_t read = value.ToInt64();
    // An unsigned char holding 200 gives -56 for kind 0 but 200 for kind 2.
    switch (kind) {
    case 0:
        return static_cast<int8_t>(read);
    case 1:
        return static_cast<int16_t>(read);
    case 2:
        return static_cast<int32_t>(read);
    case 3:
        return static_cast<uint8_t>(read);
    case 4:
        return static_cast<uint16_t>(read);
    case 5:
        return static_cast<uint32_t>(read);
    default:
        return 0;
    }
}

const FieldFormat* GetCnfStructChecked(const TargetTypeDB& db, int32_t messageId,
                                       size_t localParameterLength) {
    const FieldFormat* type = db.Messages().GetLocalParamType(messageId);
    if (type != nullptr && type->IsTypedef())
        type = db.Typedefs().Resolve(type->typeName, false);
    // Covers both a message without a type and an alias that did not resolve.
    if (type == nullptr) {
        ShowTargetDbMessageBox(kCnfNotDefined);
        return nullptr;
    }
    // The sign test comes first because a negative size would turn into a huge size_t. A size of
    // 12 refuses 8 bytes and accepts 12 or more; a size of 0 accepts any length.
    if (type->byteSize > 0 && localParameterLength < static_cast<size_t>(type->byteSize)) {
        ShowTargetDbMessageBox(kCnfTooShort);
        return nullptr;
    }
    return type;
}

void SetTargetDbMessageBox(TargetDbMessageBox box) {
    std::lock_guard<std::mutex> lock(MessageBoxLock());
    MessageBoxHook() = std::move(box);
}

void ShowTargetDbMessageBox(std::string_view text) {
    // Calling a copy lets the box install another one without deadlocking on the non-recursive
    // mutex, and keeps the function alive if it is replaced meanwhile.
    TargetDbMessageBox box;
    {
        std::lock_guard<std::mutex> lock(MessageBoxLock());
        box = MessageBoxHook();
    }
    if (box) {
        box(text);
        return;
    }
    std::string line(text);
    line += '\n';
    OutputDebugString(line);
}
