/*
 * Translates between combo box indexes and the integer fields of a structure whose layout is known
 * only from the target database. RequestConfig asks for the current values, OnResponse decodes the
 * answer into selection_, Choose changes single entries, and Apply encodes selection_ and injects
 * it. Fields() ties these steps together, since one position names the field, its items and its
 * slot in selection_. Message numbers, structures and offsets are looked up again on each call, so
 * no layout is kept between calls.
 */
#include "VtConfigModel.h"

#include "DecodedRecords.h"
#include "FieldReading.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {
constexpr const char* kVtNoDefault = "Failed to get default value.";
constexpr const char* kVtNoMessage = "No such messageID in InternalDB.";
constexpr const char* kVtNoStructure = "No such structure.";
constexpr const char* kVtInjectFailed = "Failed to inject message.";
constexpr const char* kVtInjected = "Inject message successfully.";
constexpr const char* kVtNoMsgTypeEnum = "Failed to find msg_type definition in database.";

// The structure of a message's local parameter; null when the message has
// none (noType) or the structure is missing.
const DataFormat* VtLocalStruct(const TargetTypeDB& db, int32_t messageId, bool& noType) {
    // noType separates the two null results, because the callers report a message without a
    // parameter type differently from a type whose structure is not in the database.
    const FieldFormat* type = db.Messages().GetLocalParamType(messageId);
    noType = !type;
    return type ? db.FindStruct(type->typeName, false) : nullptr;
}

// The em_config member of a structure and the structure of its type.
bool VtEmConfig(const TargetTypeDB& db, const DataFormat& local, const FieldFormat*& member,
                const DataFormat*& config) {
    // member is set even when its structure is not found, and is null when em_config itself is
    // absent, so callers use the two pointers only after a true result.
    member = local.FindField("em_config");
    config = member ? db.FindStruct(member->typeName, false) : nullptr;
    return config != nullptr;
}
} // namespace

// Order matters twice here. The first kRequiredFields entries are the ones whose absence stops
// decoding or encoding, so an optional field belongs after them. Within an entry the position of
// an item is its field value: "MuxLevel 2" is item 3 of mux_level_choice, so it is stored as 3 and
// shown at combo index 4.
const std::array<VtConfigField, VtConfigModel::kFieldCount>& VtConfigModel::Fields() {
    static const std::vector<const char*> layers = {"AL2 WithSequenceNumber", "AL2 WithoutSequenceNumber",
                                                    "AL3 ControlFieldSize0", "AL3 ControlFieldSize1",
                                                    "AL3 ControlFieldSize2"};
    static const std::vector<const char*> yesNo = {"Yes", "No"};
    static const std::array<VtConfigField, kFieldCount> fields = {{
        {"mux_level_choice",
         1518,
         "Multiplex level",
         {"MuxLevel 0", "MuxLevel 1", "MuxLevel 1 With Double Flag", "MuxLevel 2", "MuxLevel 2 With Optional Header",
          "MuxLevel 3", "MuxLevel 3 With Optional Header"}},
        {"wnsrp_choice", 1490, "Use WNSRP", {"OFF", "ON"}},
        {"audio_al_choice", 1514, "Audio channel adaptation layer", layers},
        {"video_al_choice", 1516, "Video channel adaptation layer", layers},
        {"video_reverse_data_type_choice", 1517, "Video channel reverse data type", {"Reverse Data", "Reverse NULL"}},
        {"video_codec_preference_choice", 1489, "Video Codec preference", {"MPEG4_H263", "H263_MPEG4", "H263_ONLY"}},
        {"auto_drop_if_channel_fail_choice", 1491, "Auto drop call if channel fails", {"Disable", "Enable"}},
        {"terminal_type_choice", 1492, "Terminal type", {"Normal", "Master", "Slave"}},
        {"usemona_choice", 1519, "UseMona", {"Mona", "Legacy"}},
        {"amr_support", 1520, "AMR", yesNo},
        {"amrwb_support", 1521, "AMRWB", yesNo},
        {"h264_support", 1522, "H.264", yesNo},
        {"mpeg4_support", 1523, "MPEG4", yesNo},
        {"h263_support", 1524, "H.263", yesNo},
    }};
    return fields;
}

// The sign is tested before the cast, since a negative value would otherwise turn into a huge
// unsigned one. With 3 items, value 2 gives index 3, while -1 and 3 both give 0.
int VtConfigModel::IndexOfValue(int64_t value, size_t itemCount) {
    return value >= 0 && static_cast<uint64_t>(value) < itemCount ? static_cast<int>(value) + 1 : 0;
}

void VtConfigModel::Choose(int field, int index) {
    if (field < 0 || field >= kFieldCount)
        return;
    const size_t items = Fields()[static_cast<size_t>(field)].items.size();
    // An index equal to the item count is valid because "No Change" takes index 0. With the two
    // items of wnsrp_choice, 0 to 2 are kept and 3 or -1 falls back to 0.
    selection_[static_cast<size_t>(field)] = index >= 0 && static_cast<size_t>(index) <= items ? index : 0;
}

// Looks the number up by name because it comes from the database's msg_type enumeration. On
// failure the user has already been told, so callers just return false without a second message.
bool VtConfigModel::MessageValue(const char* name, int32_t& value) {
    const TargetTypeDB* db = link_.Database();
    const EnumContent* messages = db ? db->GetMsgTypeEnum() : nullptr;
    if (!messages) {
        link_.ShowMessage(kVtNoMsgTypeEnum);
        return false;
    }
    if (!messages->GetValue(name, value)) {
        std::string text = "Failed to find ";
        text += name;
        text += " in msg_type definition.";
        link_.ShowMessage(text);
        return false;
    }
    return true;
}

bool VtConfigModel::RequestConfig() {
    if (!link_.Database())
        return false;
    int32_t message = 0;
    if (!MessageValue(kGetRequest, message))
        return false;
    // A lookup that succeeds but yields -1 counts as a missing module. The || chain stops at the
    // first failure, so nothing is injected without a destination.
    int32_t module = -1;
    if (!link_.FindModule(kL4cModule, module) || module == -1 || !link_.Inject(module, message, nullptr, 0)) {
        link_.ShowMessage(kVtNoDefault);
        return false;
    }
    return true;
}

bool VtConfigModel::OnResponse(const PS_Trc_Prim& record) {
    return OnResponse(record.localParam.get(), record.localLen);
}

// Fields are decoded in table order straight into selection_, without a temporary copy. If a
// required field cannot be read, the loop ends there, the choices already decoded stay, and the
// result is still true if there were any.
bool VtConfigModel::OnResponse(const uint8_t* local, size_t length) {
    const TargetTypeDB* db = link_.Database();
    int32_t message = 0;
    if (!db || !MessageValue(kGetResponse, message))
        return false;
    bool noType = false;
    const DataFormat* structure = VtLocalStruct(*db, message, noType);
    if (!structure) {
        link_.ShowMessage(noType ? kVtNoMessage : kVtNoStructure);
        return false;
    }
    const FieldFormat* member = nullptr;
    const DataFormat* config = nullptr;
    // A response shorter than its structure carries no configuration.
    if (!VtEmConfig(*db, *structure, member, config) || !local || length < static_cast<size_t>(structure->byteSize))
        return false;
    bool changed = false;
    for (int i = 0; i < kFieldCount; ++i) {
        const VtConfigField& f = Fields()[static_cast<size_t>(i)];
        const FieldFormat* field = config->FindField(f.name);
        TypedValue value;
        // The field's offset counts from the start of em_config, so the member's own offset is
        // added to reach it in the local parameter. The sum is made in 64 bits so that two large
        // offsets cannot overflow.
        if (!field || !GetFieldValueAt(*field, local, length, int64_t{member->offset} + field->offset, value)) {
            if (i < kRequiredFields)
                break;
            continue;
        }
        // A value beyond the items becomes "No Change" and still counts as a change, so the combo
        // does not go on showing an older choice.
        selection_[static_cast<size_t>(i)] = IndexOfValue(value.ToInt32(), f.items.size());
        changed = true;
    }
    return changed;
}

// Static and free of messages: the reason for a failure goes back in error. An empty error means
// Apply ends without showing anything.
bool VtConfigModel::BuildSetRequest(const TargetTypeDB& db, int32_t messageId, const Selection& selection,
                                    std::vector<uint8_t>& buffer, std::string& error) {
    bool noType = false;
    const DataFormat* structure = VtLocalStruct(db, messageId, noType);
    if (!structure) {
        error = noType ? kVtNoMessage : "";
        return false;
    }
    if (structure->byteSize <= 0) {
        error = "Memory is insufficient.";
        return false;
    }
    // Zero filling gives defined contents to padding and to members that the loop below does not
    // write.
    buffer.assign(static_cast<size_t>(structure->byteSize), 0);
    const FieldFormat* member = nullptr;
    const DataFormat* config = nullptr;
    if (!VtEmConfig(db, *structure, member, config)) {
        error = kVtInjectFailed;
        return false;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldFormat* field = config->FindField(Fields()[static_cast<size_t>(i)].name);
        if (!field) {
            if (i < kRequiredFields) {
                error = kVtInjectFailed;
                return false;
            }
            continue;
        }
        TypedValue value;
        // Inverse of IndexOfValue: index 4 is sent as 3, and index 0, "No Change", as -1.
        SetTypedValue(field, selection[static_cast<size_t>(i)] - 1, value);
        // A failed write is fatal only for a required field; for an optional one the loop goes on
        // and the request is still built.
        if (!SetFieldValueAt(*field, buffer.data(), buffer.size(), int64_t{member->offset} + field->offset, value) &&
            i < kRequiredFields) {
            error = kVtInjectFailed;
            return false;
        }
    }
    return true;
}

bool VtConfigModel::Apply() {
    const TargetTypeDB* db = link_.Database();
    int32_t message = 0;
    if (!db || !MessageValue(kSetRequest, message))
        return false;
    std::vector<uint8_t> buffer;
    std::string error;
    if (!BuildSetRequest(*db, message, selection_, buffer, error)) {
        if (!error.empty())
            link_.ShowMessage(error);
        return false;
    }
    int32_t module = -1;
    // The buffer is built before the module is looked up, so a layout problem is reported first.
    // After that a single message covers both a missing module and a failed injection.
    const bool sent = link_.FindModule(kL4cModule, module) && module != -1 &&
                      link_.Inject(module, message, buffer.data(), static_cast<int>(buffer.size()));
    link_.ShowMessage(sent ? kVtInjected : kVtInjectFailed);
    return sent;
}
