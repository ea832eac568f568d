// The instance commands typed in the console, on the sample target
// database: build an ilmessage, show it and read its fields; sub-instances
// of inline pointer blocks built from their recorded text literally.
#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DbReadBuffer.h"
#include "FakeCodecPaths.h"
#include "LogDatabaseBlock.h"
#include "LumbrixTran.h"
#include "MsgInstanceList.h"
#include "InstanceCommands.h"
#include "TclThreadFixture.h"

namespace {

// Each test gets its own engine, but the commands reach it and the stored instances through
// process-wide singletons. SetUp therefore hands the engine over before a script can run, and
// TearDown empties the instance list. The tests type command lines through Eval and compare the
// exact console text, then look into the list itself where the text can't show enough.
class InstanceCommandsTest : public TclThreadFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, engine, &error)) << error;
        // The hand-over carries plain pointers into the fixture's engine member, so they are good
        // only while this fixture object lives. SetUp puts in a new one for each test.
        auto h = std::make_shared<ScriptorHandOver>();
        h->engine = &engine;
        h->primaryDb = &engine.primaryDb;
        h->pcDb = &engine.secondaryDb;
        ScriptorState::Instance().SetHandOver(h);
        TclThreadOptions options;
        // A recording exec: a value text must never run one.
        options.onInterpReady = [](Tcl_Interp* interp) {
            // The variable ::ran comes into being with the first call of exec, so "info exists
            // ::ran" giving 0 proves that none ran.
            Tcl_Eval(interp, "proc exec args { lappend ::ran $args }");
        };
        Start(std::move(options));
    }
    void TearDown() override {
        TclThreadFixture::TearDown();
        // The list outlives the fixture object, so an instance left here would still be found by
        // its name in the next test.
        InstanceStores::Instance().msg_inst_list.DeleteAll();
    }
    std::string Eval(const std::string& script) {
        // The output is the catch code, a bar and the result: "0|" for success with an empty
        // result, "1|..." for an error. Text a command prints itself comes before the code, since
        // catch runs before puts writes. The script stands inside braces, so its own braces must
        // balance.
        return Run("puts -nonewline \"[catch {" + script + "} r]|$r\"");
    }
    LumbrixTran engine;
};

TEST_F(InstanceCommandsTest, BuildShowAndReadAnIlmessage) {
    EXPECT_EQ(Eval("cinst m ilmessage {{ msg_id = MSG_ID_RRC_CONN_EST_REQ; sap_id = 3;\n"
                   "  local_params.local_params_ptr = { 1, 2, 3, 4 }; };}"),
              "0|");
    // The text comes back as it was typed, not rebuilt from the fields; only the line feed inside
    // it is shown as a carriage return and line feed.
    EXPECT_EQ(Eval("displaymsg m"),
              "0|m : ilmessage { msg_id = MSG_ID_RRC_CONN_EST_REQ; sap_id = 3;\r\n"
              "  local_params.local_params_ptr = { 1, 2, 3, 4 }; };\r\n");
    EXPECT_EQ(Eval("getfldvalue m msg_id ilmessage"), "0|0x00000100 ");
    // The text never sets this count. It is 4 because the block given for local_params_ptr holds
    // four bytes.
    EXPECT_EQ(Eval("getfldvalue m local_params.no_local_params_ptr ilmessage"), "0|0x0004 ");
    // The index counts from 0, so 2 picks the third byte of 1, 2, 3, 4. Bytes behind a pointer are
    // shown without the 0x that scalar fields get.
    EXPECT_EQ(Eval("getfldvalue m local_params.local_params_ptr ilmessage 2"), "0|03 ");
    EXPECT_EQ(Eval("setfldvalue m sap_id ilmessage 0x1234"), "0|");
    EXPECT_EQ(Eval("getfldvalue m sap_id ilmessage"), "0|0x00001234 ");
    EXPECT_EQ(Eval("checkmsg m"), "0|1");
    // A field name must match whole: sap is only the beginning of sap_id and is refused.
    EXPECT_EQ(Eval("getfldvalue m sap ilmessage"), "1|Field name sap is invalid in Structure ilmessage\r\n");
    EXPECT_EQ(Eval("getfldvalue m sap_id ilmessage x"), "1|Invalid index number\r\n");
}

TEST_F(InstanceCommandsTest, ParseErrorsAndRefusals) {
    EXPECT_EQ(Eval("cinst m ilmessage {{ msg_id = 1; }; }"), "0|");
    EXPECT_EQ(Eval("cinst m ilmessage {{ msg_id = 1;\n sap_id 2; };}"),
              "1|syntax error, line 1 in this command.\r\ncinst: Error in Parsing Msg Instance:m.\r\n");
    // The failed cinst took the old instance with it.
    EXPECT_EQ(Eval("checkmsg m"), "0|0");
    EXPECT_EQ(Eval("cinst m no_such_struct {{};}"), "1|cinst: Error! The Structure Name no_such_struct is invalid.\r\n");
    // A word between the structure name and the value text is taken as the name of a base
    // instance, which must already exist.
    EXPECT_EQ(Eval("cinst m ilmessage nobase {{};}"), "1|cinst: Error! Base Msg Instance nobase is not defined.\r\n");
    EXPECT_EQ(Eval("displaymsg a b"), "1|displaymsg:Wrong Argument, should be \"displaymsg [<instName>]\" \r\n");
    // Deleting an unknown instance is no Tcl error: the code is 0 and the message is the normal
    // result, so a script goes on after it.
    EXPECT_EQ(Eval("deletemsg m"), "0|The Instance is not defined.\r\n");
}

TEST_F(InstanceCommandsTest, ABaseInstanceAndComparison) {
    EXPECT_EQ(Eval("cinst a ilmessage {{ msg_id = 5; sap_id = 1; };}"), "0|");
    // With a base, b starts from the values of a and the text replaces only the fields it names.
    // So msg_id stays 5 while sap_id becomes 2.
    EXPECT_EQ(Eval("cinst b ilmessage a {{ sap_id = 2; };}"), "0|");
    EXPECT_EQ(Eval("getfldvalue b msg_id ilmessage"), "0|0x00000005 ");
    // The result 0 means no difference was found. The sap_id values 1 and 2 don't count, because
    // without the word peer the local parameters are compared, and neither text sets them.
    EXPECT_EQ(Eval("comp_inst a b"), "0|0");
    // A missing second instance is reported without a full stop; a missing first one, tested in
    // CompInstWords, has it. The comparison is exact, so the two messages can't be merged
    // unnoticed.
    EXPECT_EQ(Eval("comp_inst a nobody"), "1|MsgInst nobody is not defined\r\n");
    EXPECT_EQ(Eval("deleteall; checkmsg a"), "0|0");
}

TEST_F(InstanceCommandsTest, AnInlineBlockBuildsItsSubInstanceFromTheTextAsWritten) {
    // A quote, a variable and a command inside the block's string: the
    // queued cinst receives them as written and runs nothing.
    const std::string value = R"({ peer_buff.peer_buff_ptr = { pdu_len = 3; ref_count = "q\"$x[exec rec]"; }; };)";
    // The added braces keep Tcl from substituting in the value at this first evaluation. A
    // substitution could thus only come from the queued line for the sub-instance.
    EXPECT_EQ(Eval("cinst m ilmessage {" + value + "}"), "0|");
    EXPECT_EQ(Eval("info exists ::ran"), "0|0");
    MsgInstanceList& list = InstanceStores::Instance().msg_inst_list;
    std::string special;
    // The rest of the sub-instance's name is generated, so it is looked up by its prefix instead
    // of being spelled out.
    for (const std::string& name : list.Names())
        if (name.rfind("Lumbrix_SpeMsgInst_", 0) == 0)
            special = name;
    ASSERT_FALSE(special.empty());
    std::string text;
    ASSERT_TRUE(list.GetValueText(special, text));
    // Blanks between the tokens are gone from the recorded text, but the string is kept character
    // by character, with its backslash and the blank after exec.
    EXPECT_EQ(text, R"({pdu_len=3;ref_count="q\"$x[exec rec]";};)");
    // The outer text names no structure for the block; the sub-instance gets the one that belongs
    // to peer_buff_ptr.
    EXPECT_EQ(list.GetStructName(special), "peer_buff_struct");
    // The sub-instance exists before the outer one, which refers to it.
    EXPECT_EQ(list.Names().back(), "m");
    EXPECT_EQ(Eval("getfldvalue " + special + " pdu_len peer_buff_struct"), "0|0x0003 ");
}

TEST_F(InstanceCommandsTest, AFailedTextBuildsNoneOfItsSubInstances) {
    EXPECT_EQ(Eval("cinst m ilmessage {{ peer_buff.peer_buff_ptr = { pdu_len = 3; }; sap_id 1; };}"),
              "1|syntax error, line 0 in this command.\r\ncinst: Error in Parsing Msg Instance:m.\r\n");
    // The line the failed text queued does not run with the next cinst.
    EXPECT_EQ(Eval("cinst n ilmessage {{};}"), "0|");
    // Comparing the whole list rules out both the failed m and a sub-instance left over from its
    // text. The empty value of n asks for none, so another name could only come from the earlier
    // line.
    EXPECT_EQ(InstanceStores::Instance().msg_inst_list.Names(), std::vector<std::string>{"n"});
}

TEST_F(InstanceCommandsTest, PeerHeaderAndTailAreasFollowTheirLengthsWhenTheTargetAllocatesThem) {
    for (bool supported : {false, true}) {
        // The current hand-over is copied and the copy changed, which keeps the engine pointers
        // and leaves the shared object alone for whoever still holds it.
        auto h = std::make_shared<ScriptorHandOver>(*ScriptorState::Instance().HandOver());
        h->capability[TargetCapability::kAutoAllocPeerHeaderTailData] = supported;
        ScriptorState::Instance().SetHandOver(h);
        EXPECT_EQ(Eval("cinst m ilmessage {{ peer_buff.header_len = 3; peer_buff.tail_len = 2; };}"), "0|");
        MsgInstanceList& list = InstanceStores::Instance().msg_inst_list;
        // FindLocked returns a plain pointer into the list, so the mutex is held while m is read.
        // The guard ends with the loop body, before the next pass evaluates a cinst that changes
        // the list.
        std::lock_guard lock(list.Mutex());
        const MsgInstance* m = list.FindLocked("m");
        ASSERT_NE(m, nullptr);
        // The areas are filled with zeros, 3 and 2 bytes long. Without the capability they stay
        // empty even though the length fields are set.
        EXPECT_EQ(m->peer_header_data, std::vector<uint8_t>(supported ? 3 : 0, 0));
        EXPECT_EQ(m->peer_tail_data, std::vector<uint8_t>(supported ? 2 : 0, 0));
    }
}

TEST_F(InstanceCommandsTest, ByteStreamToText) {
    // Only lowercase hex digits are taken, so "0A" fails where "0a" passes. The "$$" row has a
    // message of its own, and each byte in a good result is followed by a comma and a blank, the
    // last one too.
    const struct {
        const char* stream;
        const char* result;
    } cases[] = {
        {"0aff 10\r\n7", "0|0x0a, 0xff, 0x10, "}, // line ends and blanks dropped, an odd last digit too
        {"", "0|"},
        {"0A", "1|Wrong Chars Input!"},
        {"0a$$1", "1|This is not a peer buffer!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("bytestream_to_text {") + c.stream + "}"), c.result) << c.stream;
}

TEST_F(InstanceCommandsTest, GetFrameNumberOfAnInstanceNotReceived) {
    EXPECT_EQ(Eval("cinst m ilmessage {{};}"), "0|");
    // An instance that was not received and a name that doesn't exist both give 0, so a script
    // needs checkmsg to tell them apart.
    EXPECT_EQ(Eval("getframenum m"), "0|0");
    EXPECT_EQ(Eval("getframenum nobody"), "0|0");
    EXPECT_EQ(Eval("getframenum"), "1|wrong # args: should be \"getframenum <Wait MSG Instance Name>\"");
}

} // namespace

TEST(PeerRawDataTest, TokensLengthsAndTheirTexts) {
    // Blanks around a token are skipped, a value above a byte keeps its low eight bits (0x1ff
    // gives 0xff), and a bare 0x counts as 0. In the rows that fail, the area is left untouched.
    // The length error quotes the whole text, the prefix error only the token at fault, here "1".
    const struct {
        const char* raw;
        int32_t length;
        int result;
        std::vector<uint8_t> bytes; // the area after the parse (3 bytes, 0xEE before)
        const char* text;
    } cases[] = {
        {" 0x01, 0X2 ,0x1ff ", 3, 0, {0x01, 0x02, 0xff}, ""},
        {"0x01, 0X2, 0x1ff", 2, 1, {0xEE, 0xEE, 0xEE},
         "Error: The length 2 and data of peer header buffer data are not matched in ilm m:\r\n0x01, 0X2, 0x1ff"},
        {"", 0, 0, {0xEE, 0xEE, 0xEE}, ""},
        {"  ", -4, 0, {0xEE, 0xEE, 0xEE}, ""},
        {"1, 0x2", 2, 1, {0xEE, 0xEE, 0xEE},
         "Error: The data of peer header buffer data should be lowercase hex (0x] in ilm m:\r\n1"},
        {"0x1g", 1, 1, {0xEE, 0xEE, 0xEE},
         "Error: The data of peer header buffer data is invalid (should be all 0~9 a~f) in ilm m:\r\n0x1g"},
        {"0x, 0xa", 2, 0, {0x00, 0x0a, 0xEE}, ""},
    };
    for (const auto& c : cases) {
        // 0xEE is no value of the table's raw texts, so a byte that was not written can be told
        // from a parsed one. In the last row the third byte stays 0xEE because the length is 2.
        std::vector<uint8_t> area(3, 0xEE);
        std::string out;
        EXPECT_EQ(InstanceCommands::ParsePeerRawData(c.raw, area.data(), c.length, "m", true, out), c.result) << c.raw;
        EXPECT_EQ(area, c.bytes) << c.raw;
        EXPECT_EQ(out, c.text) << c.raw;
    }
    std::string out;
    // A null area with a length above 0 is refused before a byte is stored. The false argument
    // selects the word tail in the message, where true gave header.
    EXPECT_EQ(InstanceCommands::ParsePeerRawData("0x1", nullptr, 1, "m", false, out), 1);
    EXPECT_EQ(out, "Error: The peer tail buffer data is NULL but the length is 1 in ilm m:\r\n0x1");
}

TEST_F(InstanceCommandsTest, PeerHeaderAndTailDataFromRawText) {
    // The capability is checked before the number of words: with no arguments at all, the answer
    // is this notice with code 0, not the usage error.
    EXPECT_EQ(Eval("set_ilm_peer_tail_data"), "0|Not support LUMBRIX_AUTO_ALLOC_PEER_HEADER_TAIL_DATA.\r\n");
    auto h = std::make_shared<ScriptorHandOver>(*ScriptorState::Instance().HandOver());
    h->capability[TargetCapability::kAutoAllocPeerHeaderTailData] = 1;
    ScriptorState::Instance().SetHandOver(h);
    // This cinst has to follow the change of capability, because it is what gives the two areas
    // their sizes, 3 and 1. The raw texts below must hold just as many values.
    EXPECT_EQ(Eval("cinst m ilmessage {{ peer_buff.header_len = 3; peer_buff.tail_len = 1; };}"), "0|");
    EXPECT_EQ(Eval("set_ilm_peer_header_data m {0x01, 0X2, 0x1ff}"), "0|");
    EXPECT_EQ(Eval("set_ilm_peer_tail_data m 0xcc"), "0|");
    EXPECT_EQ(Eval("set_ilm_peer_tail_data nobody 0xcc"),
              "1|set_ilm_peer_tail_data: Error! Msg Instance nobody is not defined.\r\n");
    EXPECT_EQ(Eval("set_ilm_peer_header_data m"),
              "1|wrong # args: should be \"set_ilm_peer_header_data <InstName> <PeerHeaderRawData>\"");
    MsgInstanceList& list = InstanceStores::Instance().msg_inst_list;
    // The lock is taken only after the last Eval, since the commands work on the same list and
    // could wait for this mutex.
    std::lock_guard lock(list.Mutex());
    const MsgInstance* m = list.FindLocked("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->peer_header_data, (std::vector<uint8_t>{0x01, 0x02, 0xff}));
    EXPECT_EQ(m->peer_tail_data, std::vector<uint8_t>{0xcc});
}

TEST_F(InstanceCommandsTest, DescriptorWalkOfASegmentedPeerStream) {
    // GPD (6 bytes), then two descriptors each followed by its raw data.
    const std::string gpd = "06 00 00 00 aa bb 00 00 00 00 ";
    // Each part begins with four bytes, a length and a type, low byte first, and the length leaves
    // those four out. Here 6 and type 1 lead to pdu_len 0x0011, then 1 and type 2 to the raw byte
    // c0. Reaching the next descriptor means stepping over 4 + 6 + 4 + 1 = 15 bytes.
    const std::string bd0 = "06 00 01 00 11 00 00 00 00 00 01 00 02 00 c0 ";
    const std::string bd1 = "06 00 01 00 22 00 00 00 00 00 02 00 02 00 d1 d2 ";
    const std::string stream = gpd + bd0 + bd1;
    // The first word is the GPD index, the second the descriptor index, with -1 for the GPD
    // itself. Index 2 steps over 10 + 15 + 16 = 41 bytes, the whole stream, so 0 are left. The
    // left length in a message still includes the four header bytes. The rows with {} show that
    // bad indexes are reported before the stream's length is looked at.
    const struct {
        std::string args;
        std::string result;
    } cases[] = {
        {"0 1 {" + stream + "} pdu_len peer_buff_struct", "0|0x0022 "},
        {"0 0 {" + stream + "} pdu_len peer_buff_struct", "0|0x0011 "},
        {"0 -1 {" + stream + "} pdu_len peer_buff_struct", "0|0xbbaa "},
        {"0 1 {" + stream + "} seg.data_buffer_ptr peer_buff_struct", "0|d1 d2 "},
        {"0 2 {" + stream + "} pdu_len peer_buff_struct",
         "1|Error! 4 bytes BD header exceeds the gotten left buffer length 0.\r\n"},
        {"0 0 {" + gpd + "00 00 03 00 } pdu_len peer_buff_struct", "1|Error! Gotten BD type 3 is not 1.\r\n"},
        {"0 0 {" + gpd + "06 00 01 00 11 00 } pdu_len peer_buff_struct",
         "1|Error! Gotten BD length 6 (+4 bytes header) exceeds the gotten left buffer length 6.\r\n"},
        {"0 0 {" + gpd + "06 00 01 00 11 00 00 00 00 00 09 00 02 00 } pdu_len peer_buff_struct",
         "1|Error! Gotten BD raw data length 9 (+4 bytes header) exceeds the gotten left buffer length 4.\r\n"},
        {"0 -1 {07 00 01 00 } pdu_len peer_buff_struct",
         "1|Error! Gotten GPD length 7 (+4 bytes header) exceeds the gotten buffer length 4.\r\n"},
        {"0 -1 {00 00 01 00 } pdu_len peer_buff_struct", "1|Error! Gotten GPD type 1 is not 0.\r\n"},
        {"0 -1 {00 00 } pdu_len peer_buff_struct", "1|Error! 4 bytes GPD header exceeds the gotten buffer length 2.\r\n"},
        {"1 0 {} pdu_len peer_buff_struct", "1|Currently only support 0 for GPD index number.\r\n"},
        {"0 -2 {} pdu_len peer_buff_struct", "1|Invalid BD index number. It should be larger than -1.\r\n"},
        {"x 0 {} pdu_len peer_buff_struct", "1|Invalid GPD index number\r\n"},
        {"0 0 {} pdu_len peer_buff_struct y", "1|Invalid index number\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval("getfldvalfromstream_r8peersegbuf " + c.args), c.result) << c.args;
}

TEST_F(InstanceCommandsTest, AFailingSubInstanceLineIsShownAndTheOuterInstanceStays) {
    // The block's text names a field its structure lacks: the queued cinst
    // fails, the outer one succeeds, and the console shows the line.
    const std::string out = Eval("cinst m ilmessage {{ peer_buff.peer_buff_ptr = { nosuch = 3; }; };}");
    EXPECT_EQ(out.substr(out.size() - 2), "0|") << out;
    EXPECT_EQ(out.rfind("cinst: Error in the sub-instance command: cinst Lumbrix_SpeMsgInst_", 0), 0u) << out;
    EXPECT_NE(out.find("cinst: Error in Parsing Msg Instance:Lumbrix_SpeMsgInst_"), std::string::npos) << out;
    EXPECT_EQ(Eval("checkmsg m"), "0|1");
}

// The decoded field commands with the test codec library handed over (the
// by-name interface), without one, and the dbreadtobuf buffer.
TEST_F(InstanceCommandsTest, FieldsDecodedByTheCodecLibraryAndOfTheDbReadBuffer) {
    void* handle = dlopen(LUMBRIX_FAKE_CODEC_OLD, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    CodecEntryPoints codec;
    codec.module = handle;
    codec.path = LUMBRIX_FAKE_CODEC_OLD;
    codec.qln_get_structure_id = dlsym(handle, "qln_get_structure_id");
    codec.qln_pack = dlsym(handle, "qln_pack");
    codec.qln_unpack = dlsym(handle, "qln_unpack");
    ScriptorState::Instance().SetCodec(codec);
    // The value has 13 significant bits, and the test library packs only the lower 12: 0x1abc
    // becomes the bytes bc 0a, which decode to 0xabc. The lost 1 shows that a later reading went
    // through the library.
    EXPECT_EQ(Eval("cinst pt inst_point_struct {{ x = 0x1abc; };}"), "0|");
    EXPECT_EQ(Eval("displaymsg_packstream pt"), "0|{0xbc, 0x0a, }");
    // A bare name in place of a block refers to an existing instance, so m reaches pt through its
    // peer buffer pointer and no sub-instance is needed.
    EXPECT_EQ(Eval("cinst m ilmessage {{ peer_buff.peer_buff_ptr = pt; };}"), "0|");
    const struct {
        const char* line;
        const char* result;
    } cases[] = {
        {"getfldvalfromstream_peer {bc 0a} x inst_point_struct", "0|0x00000abc "},
        {"getfldvalfromstream_peer {bc 0a} x inst_point_struct 1", "1|Error, Use index for non-pointer(array) type"},
        {"getfldvalfromstream_peer {bc 0a} x inst_point_struct i", "1|Invalid index number\r\n"},
        {"getfldvalfromstream_peer {bc 0a} x", "1|wrong # args: should be \"getfldvalfromstream_peer "
                                               "<Packed_byteStream> <fldName> <structName> [index]\""},
        {"getfldvalue pt x inst_point_struct", "0|0x00000abc "},
        {"getfldvalfrominst_peer m x inst_point_struct", "0|0x00000abc "},
        {"getfldvalfrominst_peer pt x inst_point_struct peer",
         "1|The Structure of the instance must be ilmessage.\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.line), c.result) << c.line;
    // The entry points lead into the loaded library, so they are taken out of the state before
    // dlclose unloads it.
    ScriptorState::Instance().SetCodec({});
    EXPECT_EQ(Eval("getfldvalfromstream_peer {bc 0a} x inst_point_struct"),
              "1|[RUZIRU Error] Failed to process pack value for structure inst_point_struct field x: No qlndll");
    dlclose(handle);

    // The buffer holds the plain layout, not a packed stream: x is the first four bytes and y the
    // next four, low byte first, so y reads 7. No codec is set any more, so this command works
    // without one.
    DbReadBuffer::Instance().Replace({0x34, 0x12, 0, 0, 7, 0, 0, 0});
    EXPECT_EQ(Eval("getfldvalfromdbreadbuf y inst_point_struct"), "0|0x00000007 ");
    EXPECT_EQ(Eval("getfldvalfromdbreadbuf z inst_point_struct"),
              "1|Field name z is invalid in Structure inst_point_struct\r\n");
    EXPECT_EQ(Eval("getfldvalfromdbreadbuf y"),
              "1|wrong # args: should be \"getfldvalfromdbreadbuf <fldName> <structName>\"");
    // The buffer is a process-wide singleton like the instance list, but the fixture's TearDown
    // doesn't empty it.
    DbReadBuffer::Instance().Clear();
}

// comp_inst compares peer buffers only with exactly the word "peer" as its
// third argument; local parameters otherwise.
TEST_F(InstanceCommandsTest, CompInstWords) {
    EXPECT_EQ(Eval("cinst a ilmessage {{ msg_id = 5; "
                   "peer_buff.peer_buff_ptr = { 7 }; };}"),
              "0|");
    EXPECT_EQ(Eval("cinst b ilmessage {{ msg_id = 5; "
                   "peer_buff.peer_buff_ptr = { 8 }; };}"),
              "0|");
    // The instances differ only in their peer bytes, 7 and 8, so a result of 0 shows that the peer
    // buffers were not compared. A fourth word has that effect even after peer. When they are
    // compared, the message and the 1 for a difference form one result.
    const struct {
        const char* words;
        const char* result;
    } cases[] = {
        {"a b", "0|0"},
        {"a b local", "0|0"},
        {"a b other", "0|0"},
        {"a b peer", "0|peer_buff_ptr not match!1"},
        {"a b peer extra", "0|0"},
        {"nobody b", "1|MsgInst nobody is not defined.\r\n"},
        {"a", "1|wrong # args: should be \"comp_inst <instName1> <instName2> [local/peer]\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("comp_inst ") + c.words), c.result) << c.words;
}
