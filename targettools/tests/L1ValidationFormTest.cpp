// A layer-1 validation test case as a form over a hand-made database: the
// control kinds, the order of the combinations, the ranges, the buffer, the
// stored values and the injected primitive through a loopback target.
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "HexBytes.h"
#include "L1ParamSets.h"
#include "L1ValidationForm.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"

namespace {

// A structure of a byte choice, a byte option list, a 16-bit typedef, an
// enumeration typedef and a plain int; the typedef members carry the
// typedef bit as the target's database writes them.
struct ValidationDb {
    TargetTypeDB db;
    ValidationDb() {
        TestTargetDb t;
        // The values 0, 5 and 9 leave gaps, so an enumerator's index and its value differ: ST_RUN
        // has index 1 but value 5. The round-trip test relies on that to tell a stored index from
        // an injected value.
        t.Enum("state_enum", "ST_IDLE = 0, ST_RUN = 5, ST_LONGEST_NAME = 9", 1);
        t.Typedef("state_t", "enum state_enum");
        t.Typedef("u16_t", "unsigned short");
        DataFormat s;
        s.name = "val_struct";
        s.byteSize = 12;
        // An alias member gets only the typedef bit, the alias name and a size, so the form has to
        // resolve the real type through the database. Other members copy the format of their type
        // as it is.
        auto member = [&](const std::string& type, const std::string& name, int32_t offset, bool alias) {
            FieldFormat f = alias ? FieldFormat() : t.TypeOf(type);
            if (alias) {
                f.flags = FieldFormat::kTypedef;
                f.typeName = type;
                // Knows just the two aliases used below: u16_t is 2 bytes wide and whatever else
                // comes in gets 1. A new alias of another width needs its own size here.
                f.byteSize = type == "u16_t" ? 2 : 1;
            }
            f.fieldName = name;
            f.offset = offset;
            s.fields.push_back(f);
        };
        member("unsigned char", "a", 0, false);
        member("unsigned char", "b", 1, false);
        // The offsets leave bytes 5 to 7 after state unused; they stay zero in the expected
        // buffers, and plain fills bytes 8 to 11 of the 12.
        member("u16_t", "num", 2, true);
        member("state_t", "state", 4, true);
        member("int", "plain", 8, false);
        t.AddStruct("val_struct", s);
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(t.LoadInto(db));
    }
    const DataFormat& Structure() const { return *db.FindStruct("val_struct", false); }
};

// The stored key differs from the field name, so a lookup by "key_state" shows that values are
// saved under the key. In a choice, the second value goes into the buffer for an option list,
// while the last two bound the accepted range for an edit field.
L1ParameterItem Item(const std::string& field, uint32_t flag, std::vector<L1ParameterChoice> choices,
                     uint32_t def = 0) {
    return {field, "key_" + field, flag, def, std::move(choices)};
}

// Two choices for a and three for b make six combinations. The default 10 of num lies in its first
// range, so the form can start without an edit. The message id 0x1234 has two different bytes,
// which makes the byte order visible in the injected frame.
L1ValidationDef TwoListsCase() {
    L1ValidationDef def;
    def.name = "two lists";
    def.messageId = 0x1234;
    def.value2 = 7;
    def.parameters = {Item("a", 1, {{"a1", 1, 0, 0}, {"a2", 2, 0, 0}}),
                      Item("b", 1, {{"b1", 10, 0, 0}, {"b2", 20, 0, 0}, {"b3", 30, 0, 0}}),
                      Item("num", 0, {{"", 0, 0, 10}, {"", 0, 20, 30}}, 10)};
    return def;
}

// Answers the form's questions from plain flags and records what the form does. The defaults let a
// start succeed, so a test switches off just the one condition it is about.
class RecordingValidationHost : public ValidationRunHost {
public:
    bool mode = true, connected = true, validating = false, startAccepted = true, injectOk = true;
    std::vector<std::string> messages, dumps;
    std::vector<std::vector<uint8_t>> sent;
    int stops = 0, restores = 0;
    int32_t runningModule = -1;
    bool IsValidationMode() override { return mode; }
    bool IsValidating() override { return validating; }
    // Clearing the flag lets the form carry on with the next combination as if the target had
    // stopped at once.
    void StopValidation() override {
        ++stops;
        validating = false;
    }
    bool IsConnected() override { return connected; }
    bool RequestStart() override { return startAccepted; }
    void RestoreState() override { ++restores; }
    // The buffer is recorded before the answer is given, so a refused injection still counts in
    // sent. A successful one marks the case as running, which makes the following Next stop it
    // first.
    bool Inject(int32_t, int32_t, const std::vector<uint8_t>& buffer) override {
        sent.push_back(buffer);
        validating = injectOk;
        return injectOk;
    }
    void SetRunningModule(int32_t module) override { runningModule = module; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool DebugDumpOpen() override { return true; }
    void DebugDump(const std::string& text) override { dumps.push_back(text); }
};

// The flag and the number of options decide for a plain member: a with flag 1 is a list when it
// has two options but an edit field when it has none. An enumeration typedef becomes an
// enumeration list whatever the flag, and flag 2 on a is unsupported.
TEST(L1ValidationForm, ControlKindsOfTheFieldTypes) {
    ValidationDb v;
    const DataFormat& s = v.Structure();
    const struct {
        const char* field;
        uint32_t flag;
        size_t options;
        int kind;
    } cases[] = {
        {"a", 0, 2, kValidationEdit},         {"a", 1, 0, kValidationEdit},
        {"a", 1, 2, kValidationOptionList},   {"a", 2, 2, kValidationUnsupported},
        {"num", 0, 0, kValidationEdit},       {"state", 0, 0, kValidationEnumList},
        {"state", 1, 3, kValidationEnumList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " flag " + std::to_string(c.flag));
        EXPECT_EQ(GetControlKind(v.db, s.FindField(c.field), c.flag, c.options), c.kind);
    }
    // A typedef the database does not know has no width or kind to go by, so it must come out as
    // unsupported and not as an edit field.
    FieldFormat unresolved;
    unresolved.flags = FieldFormat::kTypedef;
    unresolved.typeName = "no_such_alias";
    EXPECT_EQ(GetControlKind(v.db, &unresolved, 0, 0), kValidationUnsupported);
}

TEST(L1ValidationForm, CombinationsFirstListFastestThenNextDisabled) {
    ValidationDb v;
    const L1ValidationDef def = TwoListsCase();
    ValidationForm form;
    std::string message;
    ASSERT_TRUE(form.Build(v.db, v.Structure(), def, nullptr, message)) << message;
    form.Rows()[0].checked = {true, true};
    form.Rows()[1].checked = {true, true, true};
    RecordingValidationHost host;
    // Start already injects the first combination, so the order is collected from one Start and
    // five calls of Next.
    ASSERT_TRUE(form.Start(host));
    // Members a and b sit at offsets 0 and 1, so the first two bytes of each buffer identify the
    // combination.
    std::vector<std::pair<uint8_t, uint8_t>> order = {{host.sent.back()[0], host.sent.back()[1]}};
    while (form.HasNext()) {
        ASSERT_TRUE(form.Next(host));
        order.push_back({host.sent.back()[0], host.sent.back()[1]});
    }
    EXPECT_EQ(order, (std::vector<std::pair<uint8_t, uint8_t>>{
                         {1, 10}, {2, 10}, {1, 20}, {2, 20}, {1, 30}, {2, 30}}));
    EXPECT_EQ(host.stops, 5); // each Next stopped the running case first
    EXPECT_EQ(host.runningModule, 7);
    // After the last combination Next refuses without injecting, so the count of sent buffers
    // stays at six.
    EXPECT_FALSE(form.Next(host));
    EXPECT_EQ(host.sent.size(), 6u);

    // Nothing checked in a list.
    form.Rows()[1].checked = {false, false, false};
    // One list without a tick is enough to refuse the start, although both choices of a are still
    // ticked.
    EXPECT_FALSE(form.Start(host));
    EXPECT_EQ(host.messages.back(), ValidationTexts::kSelectOne);
}

TEST(L1ValidationForm, RangesAndWidthsOfEditValues) {
    ValidationDb v;
    const L1ValidationDef def = TwoListsCase();
    ValidationForm form;
    std::string message;
    ASSERT_TRUE(form.Build(v.db, v.Structure(), def, nullptr, message));
    // FillBuffer works from the single selected index of each list, not from the ticks that Start
    // combines, so both lists need an index of 0 or more here.
    form.Rows()[0].selected = 0;
    form.Rows()[1].selected = 0;
    const struct {
        const char* text;
        bool ok;
        const char* message;
    } cases[] = {
        {"10", true, ""},
        {"20", true, ""},
        {"15", false, "Parameter num: must be\n.   0 ~ 10\n   20 ~ 30\n"},
        {"", false, "Parameter num: is not assigned."},
    };
    // 10 and 20 are the inner ends of the two ranges and both pass, so the bounds are inclusive;
    // 15 falls in the gap between them. An empty text gets its own message instead of the list of
    // ranges.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        form.Rows()[2].editText = c.text;
        std::vector<uint8_t> buffer;
        // Cleared so that an accepted value can be checked for leaving no message, without text
        // left from the case before.
        message.clear();
        EXPECT_EQ(form.FillBuffer(buffer, message), c.ok);
        EXPECT_EQ(message, c.message);
    }
    // Without options any number the 16-bit member holds; more is refused.
    form.Rows()[2].options.clear();
    std::vector<uint8_t> buffer;
    // Negative numbers are accepted although the refusal below names 0 ~ 65535: -2 is stored in 16
    // bits as 0xFFFE, low byte first, so FE lands at offset 2 and FF at 3.
    form.Rows()[2].editText = "-2";
    ASSERT_TRUE(form.FillBuffer(buffer, message));
    EXPECT_EQ(buffer[2], 0xFE);
    EXPECT_EQ(buffer[3], 0xFF);
    form.Rows()[2].editText = "70000";
    EXPECT_FALSE(form.FillBuffer(buffer, message));
    EXPECT_EQ(message, "Parameter num: must be\n.   0 ~ 65535\n");
    // An index of -1 means nothing is selected. The value of num is valid again, so the message
    // can come from b alone.
    form.Rows()[1].selected = -1;
    form.Rows()[2].editText = "1";
    EXPECT_FALSE(form.FillBuffer(buffer, message));
    EXPECT_EQ(message, "Parameter b: not assigned.");
}

TEST(L1ValidationForm, BuildFailures) {
    ValidationDb v;
    std::string message;
    ValidationForm form;
    L1ValidationDef def;
    // Flag 2 with an option is the unsupported kind from the table above. The failure must also
    // leave the form not built, which the check of Built covers.
    def.parameters = {Item("a", 2, {{"x", 1, 0, 0}})};
    EXPECT_FALSE(form.Build(v.db, v.Structure(), def, nullptr, message));
    EXPECT_EQ(message, "The type of parameter is not supported.");
    EXPECT_FALSE(form.Built());
    def.parameters = {Item("missing", 0, {})};
    EXPECT_FALSE(form.Build(v.db, v.Structure(), def, nullptr, message));
    EXPECT_EQ(message, "Parameter missing: can't find its DataType from InternalDB.");
    // Repeats an existing field, so the number of parameters and not a lookup is what stops the
    // build.
    def.parameters.assign(101, Item("a", 0, {}));
    EXPECT_FALSE(form.Build(v.db, v.Structure(), def, nullptr, message));
    EXPECT_EQ(message, ValidationTexts::kTooManyParameters);
}

TEST(L1ValidationForm, EnumTypedefListAndStoredValuesRoundTrip) {
    ValidationDb v;
    L1ValidationDef def;
    def.name = "enum case";
    def.value2 = 3;
    def.messageId = 9;
    def.parameters = {Item("state", 0, {}), Item("plain", 0, {}, 77),
                      Item("a", 1, {{"x", 1, 0, 0}, {"y", 2, 0, 0}})};
    ValidationForm form;
    std::string message;
    ASSERT_TRUE(form.Build(v.db, v.Structure(), def, nullptr, message)) << message;
    // The choices come from the enumeration behind the typedef, since the definition lists none
    // for state.
    ASSERT_EQ(form.Rows()[0].choices.size(), 3u);
    EXPECT_EQ(form.Rows()[0].choices[1].text, "ST_RUN");
    EXPECT_EQ(form.LongestEnumerator(), std::string("ST_LONGEST_NAME").size());
    EXPECT_EQ(form.Rows()[1].editText, "77");
    // Texts match without regard to case: "st_run" selects ST_RUN and "Y" selects y. A text that
    // matches no choice leaves the selection alone, so a stays on y after the third call.
    form.SetParameterText("state", "st_run");
    form.SetParameterText("a", "Y");
    form.SetParameterText("a", "nothing");
    form.Rows()[1].editText = "-5";

    L1ParamTable table;
    form.SaveParameters(table[def.name]);
    // The values go through the written byte form and back, so the second form is built from what
    // a file would hold and not from the table in memory.
    std::vector<uint8_t> bytes;
    ByteWriter writer(&bytes);
    ASSERT_TRUE(WriteL1ParamSets(writer, table));
    L1ParamTable back;
    ByteReader reader(bytes.data(), bytes.size());
    ReadL1ParamSets(reader, back);
    const L1ParamData* stored = FindL1ParamData(back, def.name);
    ASSERT_NE(stored, nullptr);
    // Lists store the index of the selection, edit fields the number itself. So state gives 1 and
    // not the value 5, and a gives 1 and not the value 2.
    EXPECT_EQ(*stored->Find("key_state"), IntVec{1});
    EXPECT_EQ(*stored->Find("key_plain"), IntVec{-5});
    EXPECT_EQ(*stored->Find("key_a"), IntVec{1});

    ValidationForm again;
    // Stored values win over the definition: plain shows -5 where the default would give 77. The
    // stored index of a list also becomes its single tick, so Start has exactly one combination to
    // run.
    ASSERT_TRUE(again.Build(v.db, v.Structure(), def, stored, message));
    EXPECT_EQ(again.Rows()[0].selected, 1);
    EXPECT_EQ(again.Rows()[0].checked, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(again.Rows()[1].editText, "-5");
    RecordingValidationHost host;
    ASSERT_TRUE(again.Start(host));
    // Read by offset: a is 02, the value of y; b and num have no parameter and stay zero; state is
    // 05 at offset 4; plain is -5 as FB FF FF FF at offset 8.
    EXPECT_EQ(Hex(host.sent[0]), HexOf("0200 0000 0500 0000 FBFF FFFF"));
    ASSERT_EQ(host.dumps.size(), 1u);
    // The first 44 characters end right after "Buf[1]": 25 for the length line, 12 for the first
    // byte's line and 7 for the start of the next.
    EXPECT_EQ(host.dumps[0].substr(0, 44), "Validation total len: 12\n\tBuf[0] = 2\n\tBuf[1]");
}

TEST(L1ValidationForm, RefusedStatesSendNothing) {
    ValidationDb v;
    L1ValidationDef def = TwoListsCase();
    // Drops num, so only the two lists decide and each refusal below comes from the host's answer.
    def.parameters.pop_back();
    ValidationForm form;
    std::string message;
    ASSERT_TRUE(form.Build(v.db, v.Structure(), def, nullptr, message));
    form.Rows()[0].checked = {true, false};
    form.Rows()[1].checked = {true, false, false};
    RecordingValidationHost host;
    host.mode = false;
    EXPECT_FALSE(form.Start(host));
    EXPECT_EQ(host.messages.back(), ValidationTexts::kWrongMode);
    host.mode = true;
    host.connected = false;
    EXPECT_FALSE(form.Start(host));
    EXPECT_EQ(host.messages.back(), ValidationTexts::kConnectFirst);
    host.connected = true;
    host.startAccepted = false;
    // A start request that is turned down adds no message from the form, unlike the other
    // refusals, so the count has to stay the same.
    const size_t shown = host.messages.size();
    EXPECT_FALSE(form.Start(host));
    EXPECT_EQ(host.messages.size(), shown);
    host.startAccepted = true;
    host.injectOk = false;
    // The host refuses only at the injection, after the start was accepted, so the form has to
    // restore the state once as well as show the message.
    EXPECT_FALSE(form.Start(host));
    EXPECT_EQ(host.messages.back(), ValidationTexts::kStartFailed);
    EXPECT_EQ(host.restores, 1);
    // The one buffer is from the refused injection; the three earlier refusals came before
    // anything was injected.
    EXPECT_TRUE(host.sent.size() == 1u);
}

// The buffer of one combination as the engine injects it: source module and
// SAP -1, the test case's destination and message, the buffer byte for byte.
TEST(L1ValidationForm, InjectedPrimitiveThroughTheLoopbackTarget) {
    ValidationDb v;
    L1ValidationDef def = TwoListsCase();
    def.value2 = 2; // a module on the primary channel
    ValidationForm form;
    std::string message;
    ASSERT_TRUE(form.Build(v.db, v.Structure(), def, nullptr, message));
    // Ticks a2 and b3, the values 2 and 30, which appear as 02 1E at the start of the buffer.
    form.Rows()[0].checked = {false, true};
    form.Rows()[1].checked = {false, false, true};
    form.Rows()[2].editText = "0x"; // read as a decimal number: 0
    BuilderEngine rig;
    // Replaces only the injection; the recording base still answers the form's other questions
    // with its defaults. The engine pointer has to be set before Start, which calls Inject.
    struct EngineHost : RecordingValidationHost {
        LumbrixTran* engine = nullptr;
        bool Inject(int32_t destination, int32_t messageId, const std::vector<uint8_t>& buffer) override {
            return engine->InjectPrimitive(-1, destination, messageId, -1, buffer.data(), int(buffer.size()),
                                           nullptr, 0);
        }
    } host;
    host.engine = &rig.engine;
    ASSERT_TRUE(form.Start(host)) << (host.messages.empty() ? "" : host.messages.back());
    ASSERT_EQ(rig.target->ReceivedCount(), 1u);
    const TstCommand frame = rig.target->Received()[0];
    EXPECT_EQ(frame.frameType, 100);
    // The words are low byte first: FFFF for each of the two -1 arguments, 0200 for destination 2,
    // 3412 for message 0x1234 and 0C00 for the 12 bytes of buffer. The buffer follows, with zeros
    // after 02 1E.
    EXPECT_EQ(Hex(frame.payload), HexOf("FFFF 0200 FFFF 3412 0C00 0000 021E 0000 0000 0000 0000 0000"));
}

} // namespace
