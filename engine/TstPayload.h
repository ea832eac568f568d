#pragma once
// Internal to the engine's command builders: a command's payload laid out
// in the send buffer by the fields of its payload struct, with the family's
// messages for a missing header, struct or field. Callers hold sendLock.
#include <cstdint>
#include <string>
#include <string_view>

#include "LumbrixTran.h"
#include "TypedValue.h"

class TstPayload {
public:
    // structName empty: the command's own struct (lower case + "_struct").
    TstPayload(LumbrixTran& engine, const TargetTypeDB& db, std::string command, std::string structName = {});

    // BuildTstHeader into the payload area: the header's size, -1 (reported
    // "Construct tst_command_header_struct for %s failed.") or -2.
    int Header(int length = -1);
    // A header the caller built itself (its size).
    void UseHeader(int size) { header_ = size; }
    // The payload struct after the header, cleared; false (reported "struct
    // %s does not exist.") when the database lacks it or it does not fit the
    // send buffer.
    bool Struct();

    const FieldFormat* Find(std::string_view field) const;
    // A field that exists and lies inside the struct (and the send buffer).
    bool Has(std::string_view field) const { return Usable(Find(field)); }
    // Writes value with the field's byte size; a missing or unusable field
    // reports "\"<field>\" is not defined for struct %s".
    bool Set(std::string_view field, const TypedValue& value);
    // The same without a message and true when the struct lacks the field.
    bool SetOptional(std::string_view field, const TypedValue& value);
    // Copies count bytes to the field's start. Within the field's byte size
    // unless beyond (then within the send buffer); more is refused with a
    // message.
    bool Copy(std::string_view field, const void* bytes, int count, bool beyond = false);
    // The field's offset from the struct's start, or -1 (reported as Set).
    int OffsetOf(std::string_view field);
    void ReportMissing(std::string_view field);

    uint8_t* StructArea() const { return area_ + header_; }
    int HeaderSize() const { return header_; }
    int StructSize() const { return format_ ? format_->byteSize : 0; }
    // Header + struct size.
    int Length() const { return header_ + StructSize(); }
    // Bytes the send buffer holds from the struct's start.
    int Room() const;
    const std::string& Command() const { return command_; }
    const std::string& StructName() const { return structName_; }
    LumbrixTran& Engine() const { return engine_; }

private:
    bool Usable(const FieldFormat* field) const;

    LumbrixTran& engine_;
    const TargetTypeDB& db_;
    std::string command_;
    std::string structName_;
    uint8_t* area_;
    int header_ = 0;
    const DataFormat* format_ = nullptr;
};

// Values with their own width, as the builders write them.
inline TypedValue I32(int64_t v) {
    return TypedValue(TypedValue::kInt32, static_cast<uint64_t>(v));
}
inline TypedValue U32(uint64_t v) {
    return TypedValue(TypedValue::kUInt32, v);
}
inline TypedValue U16(uint64_t v) {
    return TypedValue(TypedValue::kUInt16, v);
}
inline TypedValue U8(uint64_t v) {
    return TypedValue(TypedValue::kUInt8, v);
}

// The family's header outcome for the code convention: -2 stores -2 in out.
// True when the build goes on; otherwise result holds the builder's result.
inline bool HeaderGoesOn(int header, int* out, bool& result) {
    if (header == -2) {
        if (out)
            *out = -2;
        result = true;
        return false;
    }
    result = false;
    return header >= 0;
}

// Builds tst_command_header_struct of db into the payload area without the
// family's messages (only a command the build lacks is reported, "This load
// doesn't support this TST command: %s."): command_type from
// tst_command_type, cmd_len = payload typedef's size + extra (withTypedef)
// or extra. Returns the header's size, -1 or -2; typedefSize gets the
// payload typedef's size.
int BuildOwnTstHeader(LumbrixTran& engine, const TargetTypeDB& db, const std::string& command,
                      bool withTypedef, int extra, int& typedefSize);
