#pragma once
// The "Video Telephony (Config)" page without its window: fourteen choices of
// the target's video-telephony engineering configuration ("em_config" of the
// get and set messages), each a combo index (0 "No Change", k + 1 the field
// value k). The page asks the target for the configuration, shows the
// response and sends the user's choices; the layout of the messages is looked
// up in the target database each time.
//
//   VtConfigModel model(link);   // the database, module map, injection, messages
//   model.RequestConfig();       // "MSG_ID_MMI_VT_EM_GET_CONFIG_REQ" to "MOD_L4C"
//   if (model.OnResponse(record)) combos show model.Selection();
//   model.Apply();               // "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ"
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PS_Trc_Prim;
class TargetTypeDB;

struct VtConfigField {
    const char* name; // field of em_config
    int id;           // combo box
    const char* label;
    std::vector<const char*> items; // after "No Change": values 0, 1, ...
};

// What the page needs of the program: the target database, the engine's
// module map and injection, and the user's messages.
class VtConfigLink {
public:
    virtual ~VtConfigLink() = default;
    // Null without a document of an active connection.
    virtual const TargetTypeDB* Database() const = 0;
    virtual bool FindModule(const std::string& name, int32_t& id) const = 0;
    // A primitive from module -1 with SAP -1 and no peer buffer; true when sent.
    virtual bool Inject(int32_t destination, int32_t messageId, const uint8_t* local, int length) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

class VtConfigModel {
public:
    static constexpr int kFieldCount = 14;
    // The first eight fields every target has; the last six are optional.
    static constexpr int kRequiredFields = 8;
    static constexpr const char* kNoChange = "No Change";
    static constexpr const char* kL4cModule = "MOD_L4C";
    static constexpr const char* kGetRequest = "MSG_ID_MMI_VT_EM_GET_CONFIG_REQ";
    static constexpr const char* kGetResponse = "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP";
    static constexpr const char* kSetRequest = "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ";
    static constexpr int kResetButton = 1512;
    static constexpr int kApplyButton = 1515;
    using Selection = std::array<int, kFieldCount>;

    static const std::array<VtConfigField, kFieldCount>& Fields();
    // The combo index of a field value: value + 1 for 0 to items - 1, else 0.
    static int IndexOfValue(int64_t value, size_t itemCount);

    explicit VtConfigModel(VtConfigLink& link) : link_(link) {}

    const Selection& Choices() const { return selection_; }
    void Choose(int field, int index);
    // Every choice to "No Change".
    void ResetChoices() { selection_.fill(0); }

    // Injects the get request; false (after "Failed to get default value.")
    // when "MOD_L4C" is missing or the request was not sent.
    bool RequestConfig();
    // The response's em_config into the choices; true when the choices
    // changed (the combos show them). A local parameter shorter than its
    // structure is ignored.
    bool OnResponse(const uint8_t* local, size_t length);
    bool OnResponse(const PS_Trc_Prim& record);
    // Sends the choices ("No Change" as -1 in the field's width); true when
    // the set request was sent.
    bool Apply();
    // The local parameter of the set request for the choices; false (with
    // the message to show) when the database lacks what it needs.
    static bool BuildSetRequest(const TargetTypeDB& db, int32_t messageId, const Selection& selection,
                                std::vector<uint8_t>& buffer, std::string& error);

private:
    // The value of a msg_type name; false after the message.
    bool MessageValue(const char* name, int32_t& value);

    VtConfigLink& link_;
    Selection selection_{};
};
