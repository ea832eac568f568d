/*
 * Runs the engine's command builders against loopback targets and compares the bytes that arrive
 * with hand-written ones. A test takes a BuilderEngine with its default type database, or a
 * Prepared one into which it first loads its own, then calls an inject or filter method and reads
 * the frames back from the primary channel, the third channel or the second pipe. Field places and
 * sizes come from the loaded struct declarations, so a changed declaration moves the expected
 * bytes. Refusals are checked by the return value and, in most cases, by the logged message and
 * the number of frames received.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TstBuilderTestDb.h"

namespace {

// The bytes differ from one another so that the expected payloads show the order: local parameter
// first, peer buffer behind it.
const uint8_t kLocal[2] = {0x01, 0x02};
const uint8_t kPeer[1] = {0x55};

// ---------------------------------------------------------------- primitives

TEST(InjectPrimitive, FrameAndRouting) {
    // The payload is six little-endian 16-bit values followed by the data. In the first case these
    // are source 1, destination 2, SAP 3, message 0x1234 (sent as 34 12), local length 2 and peer
    // length 1, then 01 02 and 55.
    const struct {
        const char* name;
        int32_t destination;
        int localLength;
        int peerLength;
        bool thirdChannel;
        const char* payload;
    } cases[] = {
        {"with local parameter and peer buffer", 2, 2, 1, false, "0100 0200 0300 3412 0200 0100 0102 55"},
        {"header alone", 2, 0, 0, false, "0100 0200 0300 3412 0000 0000"},
        {"module without a filter entry", 99, 0, 1, false, "0100 6300 0300 3412 0000 0100 55"},
        {"module marked for the third channel", 7, 2, 0, true, "0100 0700 0300 3412 0200 0000 0102"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuilderEngine t;
        // The message id is passed before the SAP id, but the header carries the SAP first;
        // swapped arguments would show in the third and fourth value.
        ASSERT_TRUE(t.engine.InjectPrimitive(1, c.destination, 0x1234, 3, kLocal, c.localLength, kPeer,
                                             c.peerLength));
        // A primitive goes through exactly one channel, so the other target is checked to have
        // received nothing.
        LoopbackTarget& used = c.thirdChannel ? *t.thirdTarget : *t.target;
        LoopbackTarget& other = c.thirdChannel ? *t.target : *t.thirdTarget;
        ASSERT_EQ(used.ReceivedCount(), 1u);
        EXPECT_EQ(other.ReceivedCount(), 0u);
        const TstCommand f = used.Received()[0];
        EXPECT_TRUE(f.wellFormed);
        EXPECT_EQ(f.frameType, 100);
        EXPECT_EQ(Hex(f.payload), HexOf(c.payload));
        EXPECT_TRUE(t.Messages().empty());
    }
}

TEST(InjectPrimitive, ConnectionType2LaysOutBySecondaryDb) {
    TestTargetDb db;
    DeclareBuilderTypes(db);
    // The secondary build declares the same six members as 4-byte integers. The header grows from
    // 12 to 24 bytes, and the expected payloads show which of the two databases laid it out.
    db.Secondary().Struct(
        "tst_inject_primitive_header_struct",
        "int src_mod_id; int dest_mod_id; int sap_id; int msg_id; int local_len; int peer_len");
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb, &t.engine.secondaryDb));
    t.engine.connectionType = 2;
    // Message 5 and SAP 3 go out as 03000000 05000000. The null local parameter is accepted
    // because its length is 0.
    ASSERT_TRUE(t.engine.InjectPrimitive(1, 2, 5, 3, nullptr, 0, kPeer, 1));
    ASSERT_TRUE(t.engine.InjectPrimitive(1, 7, 5, 3, nullptr, 0, nullptr, 0));
    ASSERT_EQ(t.target->ReceivedCount(), 1u); // the primary channel unless the module is marked
    EXPECT_EQ(Hex(t.target->Received()[0].payload),
              HexOf("01000000 02000000 03000000 05000000 00000000 01000000 55"));
    ASSERT_EQ(t.thirdTarget->ReceivedCount(), 1u);
    EXPECT_EQ(Hex(t.thirdTarget->Received()[0].payload),
              HexOf("01000000 07000000 03000000 05000000 00000000 00000000"));
}

TEST(InjectPrimitive, RefusedWithoutItsHeaderOrBeyondTheFrame) {
    {
        // This build does not know the header struct at all, which gives another message than the
        // struct below that exists but lacks members.
        BuilderEngine bare(true);
        EXPECT_FALSE(bare.engine.InjectPrimitive(1, 2, 3, 4, nullptr, 0, nullptr, 0));
        EXPECT_EQ(bare.Messages(),
                  std::vector<std::string>{"struct tst_inject_primitive_header_struct does not exist"});
    }
    {
        TestTargetDb db;
        DeclareBareBuild(db);
        // The struct is present but has only two of the six members. A header that cannot be
        // filled completely is refused, and nothing is sent.
        db.Struct("tst_inject_primitive_header_struct",
                  "unsigned short src_mod_id; unsigned short dest_mod_id");
        BuilderEngine t{BuilderEngine::Prepared{}};
        ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
        EXPECT_FALSE(t.engine.InjectPrimitive(1, 2, 3, 4, nullptr, 0, nullptr, 0));
        EXPECT_EQ(t.Messages(), std::vector<std::string>{
                                    "struct tst_inject_primitive_header_struct definition incorrect."});
        EXPECT_EQ(t.target->ReceivedCount(), 0u);
    }
    BuilderEngine t;
    // With the 12-byte header and one peer byte, a local part of the maximum less 12 makes one
    // byte too many, while the maximum less 13 fills the frame exactly. The buffer is as large as
    // the whole payload, so both calls read within it.
    const std::vector<uint8_t> big(LumbrixTran::kTstMaxPayload, 0x42);
    // Header 12 + local + peer must stay within the frame's payload.
    EXPECT_FALSE(
        t.engine.InjectPrimitive(1, 2, 3, 4, big.data(), LumbrixTran::kTstMaxPayload - 12, kPeer, 1));
    // A negative length, and a null pointer with a length above 0, are refused before anything is
    // sent.
    EXPECT_FALSE(t.engine.InjectPrimitive(1, 2, 3, 4, big.data(), -1, nullptr, 0));
    EXPECT_FALSE(t.engine.InjectPrimitive(1, 2, 3, 4, nullptr, 3, nullptr, 0));
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
    ASSERT_TRUE(t.engine.InjectPrimitive(1, 2, 3, 4, big.data(), LumbrixTran::kTstMaxPayload - 13, kPeer, 1));
    EXPECT_EQ(t.target->Received()[0].payload.size(), static_cast<size_t>(LumbrixTran::kTstMaxPayload));
}

TEST(InjectPrimitive, ThirdChannelMark) {
    BuilderEngine t;
    EXPECT_TRUE(t.engine.UsesRawFrameForModule(7));
    EXPECT_FALSE(t.engine.UsesRawFrameForModule(2));
    // A module without a filter entry counts as unmarked, so its primitives take the primary
    // channel.
    EXPECT_FALSE(t.engine.UsesRawFrameForModule(99));
    t.engine.filterSet.psModules[2].extraFlag = 2; // only 1 marks the third channel
    EXPECT_FALSE(t.engine.UsesRawFrameForModule(2));
}

// ------------------------------------------------------------ AT and strings

TEST(InjectAtCommand, TextMustFitWithItsZero) {
    BuilderEngine t;
    int out = 0;
    ASSERT_TRUE(t.engine.InjectAtCommand("AT+CSQ", &out));
    // The room comes from the declared array size: seven characters and the closing zero fill all
    // 8 bytes, while "ATD12345" would need 9 and is refused.
    ASSERT_TRUE(t.engine.InjectAtCommand("ATD1234", &out)); // 7 + 1 = the room of atcmd[8]
    EXPECT_FALSE(t.engine.InjectAtCommand("ATD12345", &out));
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"AT command string is too long."});
    const std::vector<TstCommand> frames = t.target->Received();
    ASSERT_EQ(frames.size(), 2u);
    // The field is cleared behind the text: nothing of the longer command before stays.
    EXPECT_EQ(Hex(frames[0].Body()), "41542B4353510000");
    EXPECT_EQ(Hex(frames[1].Body()), "4154443132333400");

    TestTargetDb db;
    // The command exists here, but its text member has another name. The builder looks the member
    // up by name and refuses when it is not found, instead of writing at a guessed place.
    db.TstCommands({{"TST_INJECT_AT_CMD", "char text[8]"}});
    BuilderEngine other{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(other.engine.primaryDb));
    EXPECT_FALSE(other.engine.InjectAtCommand("AT", &out));
    EXPECT_EQ(other.Messages(),
              std::vector<std::string>{"\"atcmd\" is not defined for struct tst_inject_at_cmd_struct"});
}

TEST(InjectString, CommandByModuleAndLength) {
    // Both sizes include the closing zero. For module 3, 63 characters and the zero just fill
    // string[64] and go out with the reader command; with 64 characters the text no longer fits
    // there and the general command with string[100] takes over.
    TestTargetDb db;
    db.TstCommands(
        {{"TST_INJECT_STRING_TO_MODULE", "int dest_mod; unsigned char index; char string[100]"},
         {"TST_INJECT_STRING_TO_TST_READER", "int dest_mod; unsigned char index; char string[64]"}});
    const std::string text63(63, 'r');
    const struct {
        int32_t module;
        std::string text;
        const char* command;
    } cases[] = {
        {3, text63, "TST_INJECT_STRING_TO_TST_READER"}, // MOD_TST_READER
        {3, text63 + "r", "TST_INJECT_STRING_TO_MODULE"},
        {2, "x", "TST_INJECT_STRING_TO_MODULE"},
        {99, "x", "TST_INJECT_STRING_TO_MODULE"}, // no filter entry
    };
    for (const auto& c : cases) {
        BuilderEngine t{BuilderEngine::Prepared{}};
        ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
        int out = 0;
        ASSERT_TRUE(t.engine.InjectString(c.module, 6, c.text, &out));
        ASSERT_EQ(t.target->ReceivedCount(), 1u);
        const TstCommand f = t.target->Received()[0];
        EXPECT_EQ(f.name, c.command);
        int64_t v = 0;
        // The module number is sent as given, even 99, for which there is no filter entry.
        ASSERT_TRUE(t.target->Field(f, "dest_mod", v));
        EXPECT_EQ(v, c.module);
        ASSERT_TRUE(t.target->Field(f, "index", v));
        EXPECT_EQ(v, 6);
        // The string starts at byte 5 of the body, behind the 4-byte dest_mod and the 1-byte
        // index, and must be followed by its zero.
        const Bytes body = f.Body();
        EXPECT_EQ(std::string(body.begin() + 5, body.begin() + 5 + static_cast<long>(c.text.size())), c.text);
        EXPECT_EQ(body[5 + c.text.size()], 0);
        EXPECT_EQ(t.thirdTarget->ReceivedCount(), 0u);
    }
}

TEST(InjectString, ReaderCommandOnlyWhenTheBuildKnowsIt) {
    BuilderEngine t; // TST_INJECT_STRING_TO_MODULE has string[11]
    int out = 0;
    EXPECT_TRUE(t.engine.InjectString(3, 0, "0123456789", &out));
    EXPECT_EQ(t.target->Received()[0].name, "TST_INJECT_STRING_TO_TST_READER");

    TestTargetDb db;
    // This build lacks the reader command. A string for module 3 then falls back to the general
    // command and is not refused.
    db.TstCommands({{"TST_INJECT_STRING_TO_MODULE", "int dest_mod; unsigned char index; char string[11]"}});
    BuilderEngine older{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(older.engine.primaryDb));
    EXPECT_TRUE(older.engine.InjectString(3, 0, "0123456789", &out));
    EXPECT_EQ(older.target->Received()[0].name, "TST_INJECT_STRING_TO_MODULE");
    // Eleven characters and the zero need 12 bytes, one more than string[11] offers, and there is
    // no other command to turn to.
    EXPECT_FALSE(older.engine.InjectString(3, 0, "0123456789a", &out));
    EXPECT_EQ(older.Messages(), std::vector<std::string>{"Command string is too long."});
}

TEST(InjectString, MissingFields) {
    // Each case leaves out one of the three members. The message names the missing one, and no
    // partly filled command may reach the target.
    const struct {
        const char* members;
        const char* message;
    } cases[] = {
        {"unsigned char index; char string[8]",
         "\"dest_mod\" is not defined for struct tst_inject_string_to_module_struct"},
        {"int dest_mod; char string[8]",
         "\"index\" is not defined for struct tst_inject_string_to_module_struct"},
        {"int dest_mod; unsigned char index",
         "\"string\" is not defined for struct tst_inject_string_to_module_struct"},
    };
    for (const auto& c : cases) {
        TestTargetDb db;
        db.TstCommands({{"TST_INJECT_STRING_TO_MODULE", c.members}});
        BuilderEngine t{BuilderEngine::Prepared{}};
        ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
        int out = 0;
        EXPECT_FALSE(t.engine.InjectString(2, 0, "x", &out));
        EXPECT_EQ(t.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(t.target->ReceivedCount(), 0u);
    }
}

// ------------------------------------------------------------------- filters

TEST(FilterCommands, ModuleBitmapPositions) {
    BuilderEngine t;
    int out = 0;
    // Turning all modules off must still send the command: the target has to receive the zeros to
    // stop what it was tracing before.
    SetAllPsModules(t.engine.filterSet.psModules, 0);
    ASSERT_TRUE(t.engine.SetPrimModFilter(false, &out));
    // The bit follows the module number 9 and not the index 4 in the list, which would have given
    // 1000.
    t.engine.filterSet.psModules[4] = PsModuleItem{"MOD_NINE", 9, 0, 1, {}};
    ASSERT_TRUE(t.engine.SetPrimModFilter(false, &out));
    const std::vector<TstCommand> frames = t.target->Received();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Hex(frames[0].Body()), "0000"); // nothing on: zeros
    EXPECT_EQ(Hex(frames[1].Body()), "0002"); // position 9: bit 1 of byte 1
}

TEST(FilterCommands, FilterLargerThanItsFieldIsRefused) {
    BuilderEngine t;
    int out = 0;
    // Number 16 would be bit 0 of byte 2, but mod_filter has two bytes, for the numbers 0 to 15.
    // The PS trace filter is built from the same module list and is refused as well, with its own
    // message.
    t.engine.filterSet.psModules[4] = PsModuleItem{"MOD_FAR", 16, 0, 1, {}};
    EXPECT_FALSE(t.engine.SetPrimModFilter(false, &out));
    EXPECT_FALSE(t.engine.SetPsTraceFilter(false, &out));
    EXPECT_EQ(t.Messages(),
              (std::vector<std::string>{
                  "The trace filter does not fit \"mod_filter\" of struct tst_set_prim_mod_filter_struct.",
                  "The trace filter does not fit \"sap_filter\" of struct tst_set_ps_trc_filter_struct."}));
    t.engine.filterSet.psSaps[4].flags = 1; // SAP id 4: past sap_filter[4]
    EXPECT_FALSE(t.engine.SetPrimSapFilter(false, true, &out));
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
}

TEST(FilterCommands, SapLevels) {
    // In these cases the low three bits of the flags are a level and go out as a mask: 2 becomes 3
    // (FA to FB) and 4 becomes 7 (04 to 07), while the upper bits stay. Levels 5 (in FD) and 7 are
    // refused. The last four bytes are the index, which is zero when indexFlag is true.
    const struct {
        uint8_t flags;
        bool indexFlag;
        bool result;
        const char* body;
    } cases[] = {
        {0xFA, false, true, "FB000900 77E65424"},
        {0xFA, true, true, "FB000900 00000000"},
        {0x04, true, true, "07000900 00000000"},
        {0xFD, false, false, nullptr},
        {0x07, true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        BuilderEngine t;
        // Only the first SAP changes from case to case, so the bytes 00 09 00 behind it stay the
        // same in the bodies that are sent.
        t.engine.filterSet.psSaps[0].flags = c.flags;
        int out = 0;
        EXPECT_EQ(t.engine.SetPrimSapFilter(false, c.indexFlag, &out), c.result);
        if (!c.body) {
            EXPECT_EQ(t.Messages(), std::vector<std::string>{"Incorrect level value for sap."});
            EXPECT_EQ(t.target->ReceivedCount(), 0u);
            continue;
        }
        ASSERT_EQ(t.target->ReceivedCount(), 1u);
        EXPECT_EQ(Hex(t.target->Received()[0].Body()), HexOf(c.body));
    }
}

TEST(FilterCommands, LayerOneFilter) {
    BuilderEngine t;
    int out = 0;
    t.engine.filterSet.l1Modules.clear();
    ASSERT_TRUE(t.engine.SendL1TraceFilter(&out)); // no modules: the header alone
    t.engine.filterSet.l1Modules.resize(1);
    t.engine.filterSet.l1Modules[0].classes.resize(32);
    // Class 31 is bit 7 of the fourth mask byte (31 = 3 * 8 + 7). With the one byte in front of
    // the mask, the body ends in 80.
    t.engine.filterSet.l1Modules[0].classes[31].on = 1;
    ASSERT_TRUE(t.engine.SendL1TraceFilter(&out));
    std::vector<TstCommand> frames = t.target->Received();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].cmdLen, 0);
    EXPECT_TRUE(frames[0].Body().empty());
    EXPECT_EQ(Hex(frames[1].Body()), "0000000080");
    t.engine.filterSet.l1Modules.resize(3);
    // A module has a mask of 32 bits, so a 33rd class has no place. The whole command is refused
    // and the count of frames stays at 2.
    t.engine.filterSet.l1Modules[2].classes.resize(33);
    EXPECT_FALSE(t.engine.SendL1TraceFilter(&out));
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"Construct layer 1 trace filter setting failed."});
    EXPECT_EQ(t.target->ReceivedCount(), 2u);
    // Without the header struct.
    BuilderEngine none{BuilderEngine::Prepared{}};
    EXPECT_FALSE(none.engine.SendL1TraceFilter(&out));
    EXPECT_EQ(none.Messages(), std::vector<std::string>{
                                   "Construct tst_command_header_struct for TST_SET_L1_TRC_FILTER failed."});
}

// The slave's build: another header and other field places.
void DeclareSlaveFilterBuild(TestTypeDb& db) {
    // Command type and length are 4 bytes each here. The length is that of the padded struct: 4
    // for pad and 2 for mod_filter round up to 8, and 4 plus 8 for sap_filter make 12. The command
    // numbers 0, 1 and 2 follow the order of declaration.
    db.TstCommands({{"TST_SET_PRIM_MOD_FILTER", "unsigned int pad; unsigned char mod_filter[2]"},
                    {"TST_SET_PS_TRC_FILTER", "unsigned int pad; unsigned char sap_filter[8]"},
                    {"TST_SET_PRIM_SAP_FILTER", "unsigned char sap_filter[4]; unsigned int index"}},
                   "unsigned int command_type; unsigned int cmd_len");
}

TEST(FilterCommands, SecondCopyThroughTheThirdChannelUnderConnectionType2) {
    TestTargetDb db;
    DeclareBuilderTypes(db);
    DeclareSlaveFilterBuild(db.Secondary());
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb, &t.engine.secondaryDb));
    // Under connection type 2 a filter call sends two frames: one by the primary database on the
    // primary channel, and one by the secondary database on the third channel.
    t.engine.connectionType = 2;
    int out = 0;
    ASSERT_TRUE(t.engine.SetPrimModFilter(false, &out));
    ASSERT_TRUE(t.engine.SetPsTraceFilter(false, &out));
    ASSERT_TRUE(t.engine.SetPrimSapFilter(false, false, &out));
    ASSERT_EQ(t.target->ReceivedCount(), 3u);
    const std::vector<TstCommand> third = t.thirdTarget->Received();
    ASSERT_EQ(third.size(), 3u);
    // Type 0, length 8, the zeroed pad, the two filter bytes 03 00, and two bytes of padding at
    // the end that must be zero as well.
    EXPECT_EQ(Hex(third[0].payload), HexOf("00000000 08000000 00000000 0300 0000"));
    EXPECT_EQ(Hex(third[1].payload), HexOf("01000000 0C000000 00000000 0102000000000004"));
    // The second SAP filter carries no index.
    EXPECT_EQ(Hex(third[2].payload), HexOf("02000000 08000000 FB000900 00000000"));
    t.thirdTarget->SetRefuse(true);
    // The two copies are not one unit: when the second is refused the call returns false, although
    // the target on the primary channel has already taken the new filter. A false result therefore
    // does not mean that nothing changed.
    EXPECT_FALSE(t.engine.SetPrimModFilter(false, &out));
    EXPECT_EQ(t.target->ReceivedCount(), 4u); // the first copy went
}

TEST(FilterCommands, SlaveCopyThroughTheSecondPipe) {
    TestTargetDb db;
    DeclareBuilderTypes(db);
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
    TestTargetDb slave;
    DeclareSlaveFilterBuild(slave);
    // The slave has a database of its own. Its copy is laid out by that one, while the first copy
    // keeps the layout of primaryDb.
    ASSERT_TRUE(slave.LoadInto(t.engine.slavePrimaryDb));
    t.engine.slaveFilterSet = t.engine.filterSet;
    SetAllPsModules(t.engine.slaveFilterSet.psModules, 0);
    // One module stays on for the slave, which gives 01 00. The unchanged filterSet would give 03
    // 00, as in the test before, so the bytes show which set the module copy was built from.
    t.engine.slaveFilterSet.psModules[1].on = 1;
    t.engine.slaveFilterSet.psSaps.clear(); // the SAP copy comes from filterSet
    int out = 0;
    // The first argument asks for the slave's copy. It travels through the second pipe of the same
    // target, so the third channel must stay silent.
    ASSERT_TRUE(t.engine.SetPrimModFilter(true, &out));
    ASSERT_TRUE(t.engine.SetPrimSapFilter(true, false, &out));
    ASSERT_TRUE(t.engine.SetPsTraceFilter(false, &out)); // no copy asked
    EXPECT_EQ(t.target->ReceivedCount(), 3u);
    EXPECT_EQ(t.thirdTarget->ReceivedCount(), 0u);
    const std::vector<TstCommand> second = t.target->SecondPipe();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(Hex(second[0].payload), HexOf("00000000 08000000 00000000 0100 0000"));
    EXPECT_EQ(Hex(second[1].payload), HexOf("02000000 08000000 FB000900 00000000"));
}

TEST(FilterCommands, SecondBuildWithoutTheCommand) {
    TestTargetDb db;
    DeclareBuilderTypes(db);
    // The second build has a list of commands, but the module filter is not among them. The copy
    // for it is then left out without failing the call.
    db.Secondary().TstCommands({{"TST_OTHER_CMD", ""}});
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb, &t.engine.secondaryDb));
    t.engine.connectionType = 2;
    int out = 0;
    EXPECT_TRUE(t.engine.SetPrimModFilter(false, &out));
    // The call succeeded for the primary channel and still leaves -2 here, so a caller has to read
    // the returned bool and not take this value alone as a failure.
    EXPECT_EQ(out, -2);
    EXPECT_EQ(t.target->ReceivedCount(), 1u);
    EXPECT_EQ(t.thirdTarget->ReceivedCount(), 0u);
}

} // namespace
