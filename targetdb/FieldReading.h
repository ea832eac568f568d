#pragma once
// Value kinds of type records and the reading of single fields out of raw
// target bytes, on top of the type database and TypedValue.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class FieldFormat;
class TargetTypeDB;
class TypedValue;

// The value kinds beyond the integers 0..9 (TypedValue.h).
enum ValueKind : unsigned {
    kValueKindFloat = 10, // 32-bit floating point (bit 22)
    kValueKindBit23 = 11, // scalar of flag bit 23
    kValueKindBit24 = 12, // scalar of flag bit 24
    kValueKindStruct = 13,
    kValueKindUnion = 14,
    kValueKindEnum = 15,
    kValueKindArray = 16,
    kValueKindPointer = 17,
    kValueKindTypedef = 18,
    kValueKindNoType = 19,
};

// The value kind of a type record; the first test that holds decides: no
// record 19, array 16, pointer 17, struct 13, union 14, typedef 18, char 5/0
// (unsigned/signed), bit 23 11, enum 15, float 10, int 7/2, bit 24 12,
// long long 9/4, long 8/3, short 6/1, else 0.
unsigned GetTypeValueKind(const FieldFormat* type);

// Sets out's kind to GetTypeValueKind(type) and writes the low bytes of that
// kind's width of value; for a kind outside 0..9 the kind becomes 0 and the
// low byte is written. The bytes above keep their content.
void SetTypedValue(const FieldFormat* type, int64_t value, TypedValue& out);

// Reads the field at fieldPath in the structure structName from a record of
// length bytes at data (processor 0's byte order), converted by kind: 0
// signed 8-bit, 1 signed 16-bit, 2 signed 32-bit (sign-extended), 3 unsigned
// 8-bit, 4 unsigned 16-bit, 5 unsigned 32-bit (zero-extended); any other kind
// gives 0. The conversion is of the field's value as C converts integers: a
// signed char -128 asked for as kind 2 gives -128, as kind 5 0xFFFFFF80. -1 when the path is not found or the
// field lies (even in part) outside the record; a field of a size other than 1, 2, 4 or 8 is not read and
// gives 0. A field whose value is -1 cannot be told from a missing one by the result.
int64_t ReadFieldValue(const TargetTypeDB& db, const uint8_t* data, size_t length, std::string_view fieldPath,
                       std::string_view structName, int kind);

// The local-parameter type of a confirm message, its alias resolved; null,
// after a message box, when the message has none ("The structure of the CNF is
// not defined.", also for an alias that resolves to nothing) or the local
// parameter is shorter than the type ("The local parameter length is smaller
// than defined.").
const FieldFormat* GetCnfStructChecked(const TargetTypeDB& db, int32_t messageId,
                                       size_t localParameterLength);

// The message boxes of the target database: a modal box with one OK button
// showing text, on the calling thread. The user interface installs one; until
// then (and after an empty function is set) the text goes to the debugger
// output with a line feed. Thread-safe; the box is called without a lock held.
using TargetDbMessageBox = std::function<void(std::string_view text)>;
void SetTargetDbMessageBox(TargetDbMessageBox box);
void ShowTargetDbMessageBox(std::string_view text);
