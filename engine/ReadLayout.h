#pragma once
// Internal to the engine's variable and memory commands: a struct laid out
// at a place in the send buffer with the "<field> is not defined in
// <struct>." messages, and the GV_Struct part that the global-variable read
// and write commands share. Callers hold sendLock.
#include <cstring>
#include <string>
#include <utility>

#include "TstPayload.h"

// The structure that carries a global variable's request.
inline constexpr const char* kVariableStruct = "GV_Struct";
inline constexpr int kShortIndex = 1; // BasicTypeTables::I_DataSize: char, short, int, ...
inline constexpr int kIntIndex = 2;

inline std::string ConstructFailed(const std::string& command) {
    return "Construct tst_command_header_struct for " + command + " failed.";
}

inline int BasicSize(const TargetTypeDB& db, int index, int fallback) {
    const int32_t size = db.BasicTypes().I_DataSize[index];
    return size > 0 ? size : fallback;
}

// A struct of the read commands laid out at `at` in the send buffer, with
// this family's messages ("<struct> is not defined.", "<field> is not
// defined in <struct>."). extent: the bytes the caller will send from `at`
// (at least the struct's size); every field written must lie inside it.
class ReadLayout {
public:
    ReadLayout(LumbrixTran& engine, const TargetTypeDB& db, std::string name, uint8_t* at)
        : engine_(engine), db_(db), name_(std::move(name)), at_(at) {}

    // Looks the struct up quietly; Size() -1 when absent or unusable.
    bool Lookup() {
        format_ = db_.FindStruct(name_, false);
        if (format_ && format_->byteSize >= 0)
            return true;
        format_ = nullptr;
        return false;
    }
    // Looks the struct up, checks that extent bytes fit the send buffer from
    // `at` and clears them; false (reported) otherwise.
    bool Open(int64_t extent, const std::string& missingText) {
        if (!format_ && !Lookup()) {
            engine_.ReportMessage(missingText);
            return false;
        }
        extent_ = extent < format_->byteSize ? format_->byteSize : extent;
        if (extent_ > engine_.PayloadRoom(at_)) {
            engine_.ReportMessage("Command of " + std::to_string(extent_) +
                                  " bytes does not fit the send buffer.");
            format_ = nullptr;
            return false;
        }
        std::memset(at_, 0, static_cast<size_t>(extent_));
        return true;
    }
    int Size() const { return format_ ? format_->byteSize : -1; }

    // The field inside the laid-out bytes, or null (reported with label).
    const FieldFormat* Field(const char* field, const char* label = nullptr) {
        const FieldFormat* f = format_ ? format_->FindField(field) : nullptr;
        if (!f || f->offset < 0 || f->byteSize < 0 || int64_t(f->offset) + f->byteSize > extent_) {
            Missing(label ? label : field);
            return nullptr;
        }
        return f;
    }
    // Writes value with the field's own byte size.
    bool Set(const char* field, const TypedValue& value, const char* label = nullptr) {
        const FieldFormat* f = Field(field, label);
        if (!f || !SetFieldValueAt(*f, at_, static_cast<size_t>(extent_), f->offset, value)) {
            if (f)
                Missing(label ? label : field);
            return false;
        }
        return true;
    }
    // The same for a count, refused with a message when the field is too
    // narrow for it.
    bool SetCount(const char* field, uint32_t count) {
        const FieldFormat* f = Field(field);
        if (f && f->byteSize > 0 && f->byteSize < 4 && count >> (8 * f->byteSize) != 0) {
            engine_.ReportMessage(std::to_string(count) + " does not fit " + field + " of " + name_ + ".");
            return false;
        }
        return f && Set(field, U32(count));
    }
    // A field's record without a message (null when absent).
    const FieldFormat* Peek(const char* field) const { return format_ ? format_->FindField(field) : nullptr; }
    // Optional field: true when absent.
    bool SetOptional(const char* field, const TypedValue& value) {
        return !format_ || !format_->FindField(field) || Set(field, value);
    }
    void Missing(const char* label) {
        engine_.ReportMessage(std::string(label) + " is not defined in " + name_ + ".");
    }
    uint8_t* At() const { return at_; }
    // Places the layout at `at` with extent bytes to write into (cleared by
    // whoever opened the bytes around them).
    void Rebase(uint8_t* at, int64_t extent) {
        at_ = at;
        extent_ = extent;
    }

private:
    LumbrixTran& engine_;
    const TargetTypeDB& db_;
    std::string name_;
    uint8_t* at_;
    const DataFormat* format_ = nullptr;
    int64_t extent_ = 0;
};


// Fills GV_Struct (laid out in gv over g bytes) from the variable: ID, Type,
// offset, size, NbrOFPtr and the pointer offsets as 16-bit values, one per
// element of elementSize bytes from "Ptrs". False (reported) on a missing
// field.
bool FillGvStruct(ReadLayout& gv, const NamedTypeDef& variable, int64_t g, int elementSize);
// GV_Struct's size with room for the variable's pointer offsets: one
// element of elementSize bytes beyond the first.
inline int64_t GvStructSize(const ReadLayout& gv, size_t pointers, int elementSize) {
    return gv.Size() + (pointers >= 2 ? int64_t(pointers - 1) * elementSize : 0);
}
