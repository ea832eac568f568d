// Injection into the target's protocol stack: primitives (their own frame
// type, no command header), AT command lines and texts for a module's
// command reader.
#include <algorithm>
#include <cstring>

#include "TstPayload.h"

namespace {

constexpr uint8_t kPrimitiveFrameType = 100;
constexpr const char* kPrimitiveHeader = "tst_inject_primitive_header_struct";
constexpr const char* kInjectString = "TST_INJECT_STRING_TO_MODULE";
constexpr const char* kInjectToReader = "TST_INJECT_STRING_TO_TST_READER";
constexpr size_t kReaderTextLimit = 64;

// A text and its terminating zero into the character field that runs to
// the struct's end (cleared first); tooLong when it does not fit.
bool PutText(TstPayload& p, const char* field, const std::string& text, const char* tooLong) {
    const int at = p.OffsetOf(field);
    if (at < 0)
        return false;
    // The room runs from the field to the end of the struct. With a struct of 70 bytes and the
    // field at 6 it is 64, so a text of 63 characters fits with its zero and one of 64 is refused.
    const int room = p.StructSize() - at;
    if (static_cast<int64_t>(text.size()) + 1 > room) {
        p.Engine().ReportMessage(tooLong);
        return false;
    }
    uint8_t* to = p.StructArea() + at;
    // Clearing the whole room supplies the terminating zero, since only the characters themselves
    // are copied, and leaves no bytes of an earlier payload behind the text.
    std::memset(to, 0, static_cast<size_t>(room));
    std::memcpy(to, text.data(), text.size());
    return true;
}

} // namespace

// A module that is not in the filter set counts as not needing raw frames.
bool LumbrixTran::UsesRawFrameForModule(int32_t moduleId) const {
    const auto it = filterSet.psModules.find(moduleId);
    return it != filterSet.psModules.end() && it->second.extraFlag == 1;
}

bool LumbrixTran::InjectPrimitive(int32_t sourceModule, int32_t destinationModule, int32_t messageId,
                                  int32_t sapId, const uint8_t* localParam, int localLength,
                                  const uint8_t* peerBuffer, int peerLength) {
    TstExchange exchange(*this, {});
    // Connection type 2 lays the header out by the secondary database, so the field offsets are
    // those of that processor.
    const TargetTypeDB& db = connectionType == 2 ? secondaryDb : primaryDb;
    const DataFormat* header = db.FindStruct(kPrimitiveHeader, false);
    uint8_t* at = PayloadArea();
    if (!header || header->byteSize < 0 || header->byteSize > PayloadRoom(at)) {
        ReportMessage(std::string("struct ") + kPrimitiveHeader + " does not exist");
        return false;
    }
    // Negative lengths count as 0 and the sum is 64-bit, so neither can hide an oversized total.
    // The test below still rejects negative lengths themselves.
    const int64_t total = int64_t(header->byteSize) + std::max(localLength, 0) + std::max(peerLength, 0);
    // A null pointer is accepted as long as its length is 0. A positive length without data is
    // refused with the same message as an oversized primitive.
    if (localLength < 0 || peerLength < 0 || (localLength > 0 && !localParam) ||
        (peerLength > 0 && !peerBuffer) || total > kTstMaxPayload) {
        ReportMessage("Primitive of " + std::to_string(total) + " bytes does not fit the send buffer.");
        return false;
    }
    const size_t size = static_cast<size_t>(header->byteSize);
    std::memset(at, 0, size);
    const std::pair<const char*, int32_t> fields[] = {
        {"src_mod_id", sourceModule}, {"dest_mod_id", destinationModule}, {"sap_id", sapId},
        {"msg_id", messageId},        {"local_len", localLength},         {"peer_len", peerLength}};
    // All six fields must exist in the database's struct and take their value. A missing one ends
    // the call before anything is sent, as the target could not interpret the header.
    for (const auto& [name, value] : fields) {
        const FieldFormat* f = header->FindField(name);
        if (!f || !SetFieldValueAt(*f, at, size, f->offset, I32(value))) {
            ReportMessage(std::string("struct ") + kPrimitiveHeader + " definition incorrect.");
            return false;
        }
    }
    // The local parameters follow the header and the peer buffer follows them without a gap. With
    // a header of 24 bytes, 10 local and 6 peer bytes, the peer data starts at 34 and the frame
    // holds 40.
    if (localLength > 0)
        std::memcpy(at + size, localParam, static_cast<size_t>(localLength));
    if (peerLength > 0)
        std::memcpy(at + size + localLength, peerBuffer, static_cast<size_t>(peerLength));
    const int length = static_cast<int>(total);
    // The choice of frame goes by the destination module; the source module plays no part in it.
    if (UsesRawFrameForModule(destinationModule))
        return SendRawTstFrame(kPrimitiveFrameType, length);
    return SendTstFrame(kPrimitiveFrameType, length, false);
}

bool LumbrixTran::InjectAtCommand(const std::string& text, int* out) {
    TstExchange exchange(*this, {});
    TstPayload p(*this, primaryDb, "TST_INJECT_AT_CMD");
    bool result = false;
    if (!HeaderGoesOn(p.Header(), out, result) || !p.Struct())
        return result;
    if (!PutText(p, "atcmd", text, "AT command string is too long."))
        return false;
    return SendTstFrame(frameType, p.Length(), false);
}

bool LumbrixTran::InjectString(int32_t moduleId, uint8_t index, const std::string& text, int* out) {
    TstExchange exchange(*this, {});
    std::string command = kInjectString;
    // The reader's own command is taken only if the module is known by that name, the text has at
    // most 63 characters and the database knows the command. Otherwise the general command is
    // used, so a longer text can still go out.
    const auto module = filterSet.psModules.find(moduleId);
    if (module != filterSet.psModules.end() && module->second.name == "MOD_TST_READER" &&
        text.size() < kReaderTextLimit && IsTstCommandSupported(kInjectToReader))
        command = kInjectToReader;
    TstPayload p(*this, primaryDb, command);
    bool result = false;
    if (!HeaderGoesOn(p.Header(), out, result) || !p.Struct())
        return result;
    // Both commands are filled through the same three field names, so whichever was chosen, its
    // struct must define dest_mod, index and string.
    if (!p.Set("dest_mod", I32(moduleId)) || !p.Set("index", U8(index)) ||
        !PutText(p, "string", text, "Command string is too long."))
        return false;
    return SendTstFrame(frameType, p.Length(), false);
}
