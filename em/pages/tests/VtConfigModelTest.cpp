// The "Video Telephony (Config)" page's requests and response: the get
// request, the combo indexes of a response and the set request's bytes.
#include <gtest/gtest.h>

#include <map>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "VtConfigModel.h"

namespace {

// The database of the configuration messages; omit: a field em_config lacks.
struct VtDb {
    // The configuration structure is built from the model's own field list, so a field added there
    // appears here too. Leaving one field out shows how the model copes with a database that lacks
    // it.
    explicit VtDb(const std::string& omit = "", const char* l4c = "MOD_L4C") {
        std::string config;
        for (const VtConfigField& f : VtConfigModel::Fields()) {
            if (omit == f.name)
                continue;
            // Byte fields but for the multiplex level (int) and terminal type (short).
            const std::string name = f.name;
            // The three widths put the fields at uneven offsets, so code that assumed one byte per
            // field would write to the wrong places.
            config += name == "mux_level_choice" ? "int " : name == "terminal_type_choice" ? "short " : "unsigned char ";
            config += name + "; ";
        }
        // Only the first message has an explicit number, so the response is 0x101 and the set
        // request 0x102, which the tests below expect.
        decl.Declare({
            {TestDecl::Enum, "msg_type",
             "MSG_ID_MMI_VT_EM_GET_CONFIG_REQ = 0x100, MSG_ID_MMI_VT_EM_GET_CONFIG_RSP, MSG_ID_MMI_VT_EM_SET_CONFIG_REQ"},
            {TestDecl::Enum, "module_type", std::string("MOD_NIL, ") + l4c},
            {TestDecl::Struct, "vt_em_config_struct", config},
            {TestDecl::Struct, "mmi_vt_em_get_config_rsp_struct", "unsigned char result; vt_em_config_struct em_config"},
            {TestDecl::Struct, "mmi_vt_em_set_config_req_struct", "unsigned char ref; vt_em_config_struct em_config"},
            {TestDecl::Message, "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP", "mmi_vt_em_get_config_rsp_struct"},
            {TestDecl::Message, "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ", "mmi_vt_em_set_config_req_struct"},
        });
        decl.LoadInto(db);
    }
    TestTargetDb decl;
    TargetTypeDB db;
};

// This link records what the model sends and shows, and its members let a test choose the failure.
// It borrows the database pointer, so the VtDb behind it must outlive it.
struct RecordingLink : VtConfigLink {
    explicit RecordingLink(const TargetTypeDB* database, int32_t l4c = 1) : db(database), module(l4c) {}
    const TargetTypeDB* Database() const override { return db; }
    bool FindModule(const std::string& name, int32_t& id) const override {
        // Module -2 plays a name that isn't found, while -1 is found but reports -1 as its id. The
        // model must treat both as a missing destination.
        if (name != "MOD_L4C" || module == -2)
            return false;
        id = module;
        return true;
    }
    bool Inject(int32_t destination, int32_t messageId, const uint8_t* local, int length) override {
        // The bytes are copied, so the record doesn't depend on the model's buffer after the call.
        // A refused message is recorded as well, since sends only sets the return value.
        sent.push_back({destination, messageId, std::vector<uint8_t>(local, local + length)});
        return sends;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    struct Sent {
        int32_t destination, message;
        std::vector<uint8_t> local;
    };
    const TargetTypeDB* db;
    int32_t module;
    bool sends = true;
    std::vector<Sent> sent;
    std::vector<std::string> messages;
};

// Combo index 0 means "No Change", so a value v is shown at index v + 1. With two items, 1 gives
// index 2, while 2 and 255 lie outside the list and fall back to 0.
TEST(VtConfigModelTest, IndexOfValue) {
    const struct {
        int64_t value;
        size_t items;
        int index;
    } cases[] = {{3, 7, 4}, {-1, 7, 0}, {0, 2, 1}, {1, 2, 2}, {2, 2, 0}, {255, 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VtConfigModel::IndexOfValue(c.value, c.items), c.index) << c.value;
    // The items array leaves out the "No Change" entry, so item 3 is the one at combo index 4.
    EXPECT_STREQ(VtConfigModel::Fields()[0].items[3], "MuxLevel 2");
}

// The destination is the id the link finds for MOD_L4C, and the request has no local parameter.
// Success shows no message; a missing module or a refused injection shows the same failure text.
TEST(VtConfigModelTest, RequestGoesToL4c) {
    VtDb t;
    RecordingLink link(&t.db, 7);
    VtConfigModel model(link);
    EXPECT_TRUE(model.RequestConfig());
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].destination, 7);
    EXPECT_EQ(link.sent[0].message, 0x100);
    EXPECT_TRUE(link.sent[0].local.empty());
    EXPECT_TRUE(link.messages.empty());
    for (int32_t module : {-1, -2}) {
        RecordingLink missing(&t.db, module);
        VtConfigModel m(missing);
        EXPECT_FALSE(m.RequestConfig());
        EXPECT_TRUE(missing.sent.empty());
        EXPECT_EQ(missing.messages, (std::vector<std::string>{"Failed to get default value."}));
    }
    RecordingLink refusing(&t.db);
    // Here the module is found and the failure comes from Inject itself, so this covers the last
    // step of the request.
    refusing.sends = false;
    VtConfigModel m(refusing);
    EXPECT_FALSE(m.RequestConfig());
    EXPECT_EQ(refusing.messages, (std::vector<std::string>{"Failed to get default value."}));
}

// A response's local parameter with em_config field values set.
std::vector<uint8_t> Response(const TargetTypeDB& db, const std::map<std::string, int64_t>& values) {
    const DataFormat* rsp = db.FindStruct("mmi_vt_em_get_config_rsp_struct", false);
    const DataFormat* config = db.FindStruct("vt_em_config_struct", false);
    // Fields not named in values stay 0, which is a real value: the model shows it as index 1, not
    // as "No Change".
    std::vector<uint8_t> bytes(static_cast<size_t>(rsp->byteSize), 0);
    // The config fields' offsets count from the start of em_config, so its own offset within the
    // response is added to each.
    const int32_t base = rsp->FindField("em_config")->offset;
    for (const auto& [name, value] : values) {
        // The result isn't checked for null, so values may only name fields that the database
        // declares. Tests that omit a field must not list it.
        const FieldFormat* f = config->FindField(name);
        // Bytes are written lowest first for the field's declared width: 3 in an int becomes 3, 0,
        // 0, 0, and -1 fills any width with 0xFF.
        for (int b = 0; b < f->byteSize; ++b)
            bytes[static_cast<size_t>(base + f->offset + b)] = static_cast<uint8_t>(value >> (8 * b));
    }
    return bytes;
}

TEST(VtConfigModelTest, ResponseSelectsValuePlusOne) {
    VtDb t;
    RecordingLink link(&t.db);
    VtConfigModel model(link);
    // Combo 1 gets a choice first, so the 0 expected below proves that the response replaced it
    // and didn't just leave the default.
    model.Choose(1, 2);
    const std::vector<uint8_t> local =
        Response(t.db, {{"mux_level_choice", 3}, {"wnsrp_choice", 0xFF}, {"terminal_type_choice", 2},
                        {"h263_support", 1}, {"usemona_choice", 9}});
    ASSERT_TRUE(model.OnResponse(local.data(), local.size()));
    const VtConfigModel::Selection& s = model.Choices();
    EXPECT_EQ(s[0], 4); // "MuxLevel 2"
    EXPECT_EQ(s[1], 0); // 255: outside the items, "No Change"
    EXPECT_EQ(s[7], 3);
    EXPECT_EQ(s[8], 0);
    EXPECT_EQ(s[13], 2);
    // A response shorter than its structure is ignored.
    model.Choose(0, 1);
    // One byte too few is enough to refuse the whole response: combo 0 keeps index 1 instead of
    // going to 4, and no message is shown.
    EXPECT_FALSE(model.OnResponse(local.data(), local.size() - 1));
    EXPECT_EQ(model.Choices()[0], 1);
    EXPECT_TRUE(link.messages.empty());
}

// A missing field has one of two effects. Some fields are optional and are skipped, while the
// seventh one ends the reading where it stands.
TEST(VtConfigModelTest, ResponseWithoutOptionalOrRequiredFields) {
    {
        VtDb t("usemona_choice");
        RecordingLink link(&t.db);
        VtConfigModel model(link);
        const std::vector<uint8_t> local = Response(t.db, {{"amr_support", 1}, {"terminal_type_choice", 1}});
        ASSERT_TRUE(model.OnResponse(local.data(), local.size()));
        // Choices go by position in Fields(), so the fields after the missing one keep their
        // indexes and aren't moved up.
        EXPECT_EQ(model.Choices()[9], 2);
        EXPECT_EQ(model.Choices()[7], 2);
    }
    {
        // Without the seventh field the response shows the first six only.
        VtDb t("auto_drop_if_channel_fail_choice");
        RecordingLink link(&t.db);
        VtConfigModel model(link);
        const std::vector<uint8_t> local =
            Response(t.db, {{"video_codec_preference_choice", 2}, {"terminal_type_choice", 1}, {"amr_support", 1}});
        // The response still counts as handled, although the fields after the gap were not read:
        // terminal type 1 would otherwise select index 2.
        ASSERT_TRUE(model.OnResponse(local.data(), local.size()));
        EXPECT_EQ(model.Choices()[5], 3);
        EXPECT_EQ(model.Choices()[7], 0);
        EXPECT_EQ(model.Choices()[9], 0);
    }
}

// "No Change" is sent as -1 in the width of each field, so a request with no choices made has
// every byte of the config fields set to 0xFF.
TEST(VtConfigModelTest, ApplyAllNoChangeWritesAllOnes) {
    VtDb t;
    RecordingLink link(&t.db, 3);
    VtConfigModel model(link);
    ASSERT_TRUE(model.Apply());
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].message, 0x102);
    EXPECT_EQ(link.sent[0].destination, 3);
    // ref 0, padding, then int -1, ten bytes 0xFF, short -1, five bytes 0xFF.
    const DataFormat* req = t.db.FindStruct("mmi_vt_em_set_config_req_struct", false);
    ASSERT_EQ(link.sent[0].local.size(), static_cast<size_t>(req->byteSize));
    const int32_t base = req->FindField("em_config")->offset;
    const DataFormat* config = t.db.FindStruct("vt_em_config_struct", false);
    // The request is compared byte by byte, so ref and any padding must be zero; the model can't
    // leave them unset.
    std::vector<uint8_t> expected(static_cast<size_t>(req->byteSize), 0);
    for (const VtConfigField& f : VtConfigModel::Fields()) {
        const FieldFormat* field = config->FindField(f.name);
        for (int b = 0; b < field->byteSize; ++b)
            expected[static_cast<size_t>(base + field->offset + b)] = 0xFF;
    }
    EXPECT_EQ(link.sent[0].local, expected);
    // Unlike RequestConfig, Apply also reports success.
    EXPECT_EQ(link.messages, (std::vector<std::string>{"Inject message successfully."}));
}

// Apply turns a choice back into its value by subtracting 1, the reverse of IndexOfValue. An index
// beyond the items is written as "No Change".
TEST(VtConfigModelTest, ApplyWritesTheChoices) {
    VtDb t;
    RecordingLink link(&t.db);
    VtConfigModel model(link);
    model.Choose(0, 4);  // MuxLevel 2: 3
    model.Choose(7, 2);  // Master: 1
    model.Choose(13, 1); // Yes: 0
    model.Choose(1, 9);  // beyond the items: No Change
    ASSERT_TRUE(model.Apply());
    std::vector<uint8_t> expected;
    {
        std::map<std::string, int64_t> values;
        // All fields start as "No Change", so only the three valid choices below differ, and combo
        // 1 with its index 9 must still come out as -1.
        for (const VtConfigField& f : VtConfigModel::Fields())
            values[f.name] = -1;
        values["mux_level_choice"] = 3;
        values["terminal_type_choice"] = 1;
        values["h263_support"] = 0;
        // The response can stand in for the request because each begins with one unsigned char
        // that is 0 here, followed by the same structure.
        expected = Response(t.db, values); // the same layout from byte 1 on
    }
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].local, expected);
}

// A missing required field or module stops Apply before anything is sent and shows the failure
// text. A missing optional field doesn't stop it.
TEST(VtConfigModelTest, ApplyFailures) {
    {
        // Without the seventh field nothing is sent.
        VtDb t("auto_drop_if_channel_fail_choice");
        RecordingLink link(&t.db);
        VtConfigModel model(link);
        // The reading side still shows the first six fields in this case, but a partly filled
        // request is never sent.
        EXPECT_FALSE(model.Apply());
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(link.messages, (std::vector<std::string>{"Failed to inject message."}));
    }
    {
        // An optional field missing: the other thirteen are sent.
        VtDb t("usemona_choice");
        RecordingLink link(&t.db);
        VtConfigModel model(link);
        EXPECT_TRUE(model.Apply());
        EXPECT_EQ(link.sent.size(), 1u);
    }
    {
        VtDb t;
        RecordingLink link(&t.db, -1);
        VtConfigModel model(link);
        EXPECT_FALSE(model.Apply());
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(link.messages, (std::vector<std::string>{"Failed to inject message."}));
    }
    {
        // No database: nothing happens.
        RecordingLink link(nullptr);
        VtConfigModel model(link);
        EXPECT_FALSE(model.Apply());
        EXPECT_FALSE(model.RequestConfig());
        // Without a database both calls fail silently, whereas a missing module is reported to the
        // user.
        EXPECT_TRUE(link.messages.empty());
    }
}

} // namespace
