// The payload of one tst command, laid out in the engine's send buffer by
// the target database.
#include "TstPayload.h"

#include <cstring>
#include <utility>

// Members are initialised in declaration order, so command_ already holds the moved-in name when
// the default struct name is derived from it. Declaring structName_ before command_ would break
// that. The engine and database are held by reference and must outlive the payload.
TstPayload::TstPayload(LumbrixTran& engine, const TargetTypeDB& db, std::string command,
                       std::string structName)
    : engine_(engine), db_(db), command_(std::move(command)),
      structName_(structName.empty() ? LumbrixTran::GetCommandStructName(command_) : std::move(structName)),
      area_(engine.PayloadArea()) {}

int TstPayload::Header(int length) {
    // Cleared first so that after a failed build StructArea() starts at the payload area itself,
    // not behind the header of an earlier build. The failure code goes to the caller and never
    // into header_.
    header_ = 0;
    const int result = engine_.BuildTstHeader(db_, area_, command_, length);
    if (result == -1)
        engine_.ReportMessage("Construct tst_command_header_struct for " + command_ + " failed.");
    if (result >= 0)
        header_ = result;
    return result;
}

int TstPayload::Room() const {
    return engine_.PayloadRoom(area_ + header_);
}

bool TstPayload::Struct() {
    format_ = db_.FindStruct(structName_, false);
    // The size test keeps the clearing below, and later writes that pass Usable(), inside the send
    // buffer. Dropping format_ on failure makes Find() return null and StructSize() 0, so later
    // field calls fail too.
    if (!format_ || format_->byteSize < 0 || format_->byteSize > Room()) {
        format_ = nullptr;
        engine_.ReportMessage("struct " + structName_ + " does not exist.");
        return false;
    }
    std::memset(StructArea(), 0, static_cast<size_t>(format_->byteSize));
    return true;
}

const FieldFormat* TstPayload::Find(std::string_view field) const {
    return format_ ? format_->FindField(field) : nullptr;
}

bool TstPayload::Usable(const FieldFormat* field) const {
    // Added in 64 bits so that a large offset cannot wrap. In a 12-byte struct a 4-byte field at 8
    // ends at 12 and passes, while one at 10 ends at 14 and is refused.
    return field && field->offset >= 0 && field->byteSize >= 0 &&
           int64_t(field->offset) + field->byteSize <= StructSize();
}

void TstPayload::ReportMissing(std::string_view field) {
    // Built by appending (the optimiser misreads a chain of operator+ on a
    // temporary as an overlapping copy).
    std::string text = "\"";
    text += field;
    text += "\" is not defined for struct ";
    text += structName_;
    engine_.ReportMessage(text);
}

bool TstPayload::Set(std::string_view field, const TypedValue& value) {
    const FieldFormat* f = Find(field);
    if (!Usable(f) ||
        !SetFieldValueAt(*f, StructArea(), static_cast<size_t>(StructSize()), f->offset, value)) {
        ReportMissing(field);
        return false;
    }
    return true;
}

bool TstPayload::SetOptional(std::string_view field, const TypedValue& value) {
    // Only an absent field counts as success. One that exists but does not fit the struct still
    // goes to Set(), which reports it and fails.
    return !Find(field) || Set(field, value);
}

int TstPayload::OffsetOf(std::string_view field) {
    const FieldFormat* f = Find(field);
    if (!Usable(f)) {
        ReportMissing(field);
        return -1;
    }
    return f->offset;
}

bool TstPayload::Copy(std::string_view field, const void* bytes, int count, bool beyond) {
    const FieldFormat* f = Find(field);
    if (!Usable(f)) {
        ReportMissing(field);
        return false;
    }
    // With 100 bytes of room and a 4-byte field at offset 12, the limit is 4 bytes, or 88 with
    // beyond.
    const int64_t room = beyond ? int64_t(Room()) - f->offset : f->byteSize;
    if (count < 0 || count > room || (count > 0 && !bytes)) {
        engine_.ReportMessage("Data of " + std::to_string(count) + " bytes does not fit \"" +
                              std::string(field) + "\" of struct " + structName_ + ".");
        return false;
    }
    // An empty copy may come with a null pointer, which memcpy must not be given.
    if (count > 0)
        std::memcpy(StructArea() + f->offset, bytes, static_cast<size_t>(count));
    return true;
}

int BuildOwnTstHeader(LumbrixTran& engine, const TargetTypeDB& db, const std::string& command,
                      bool withTypedef, int extra, int& typedefSize) {
    return engine.FillTstHeader(db, engine.PayloadArea(), command,
                                withTypedef ? LumbrixTran::TstCmdLen::TypedefPlusLength
                                            : LumbrixTran::TstCmdLen::LengthOnly,
                                extra, false, &typedefSize);
}
