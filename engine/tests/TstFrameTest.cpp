/*
 * Pins down the bytes of TST frames and of the command headers inside them, by sending through the
 * engine and comparing what a loopback target recorded. The tests fill the engine's payload area,
 * send a given length of it, then read the wire bytes or the decoded command back from the target.
 * A frame is the byte 0x55, two length bytes with the high one first, the type, the payload and an
 * XOR checksum. The engine's flowControlScheme and the target's escape mode are separate settings,
 * so a test that escapes flow-control bytes and expects them decoded sets both. The header tests
 * chiefly check the payload area, the return value and the recorded messages.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ByteStream.h"
#include "SampleTargetDatabase.h"
#include "TstEngineFixture.h"

namespace {

Bytes Escaped(const Bytes& frame, uint8_t mode) {
    // Escaping turns a byte into at most two, so twice the frame is room enough; the extra byte
    // keeps the buffer non-empty even for an empty frame.
    Bytes out(2 * frame.size() + 1);
    // EscapeTstFrame returns the number of bytes it wrote, and the buffer is cut to that so that
    // comparisons see no unused tail.
    out.resize(static_cast<size_t>(
        LumbrixTran::EscapeTstFrame(frame.data(), static_cast<int>(frame.size()), mode, out.data())));
    return out;
}

// 0x55 and 0x5A are escaped in all modes, with 0x5A as the prefix. Modes 1 and 2 also escape 0x11,
// 0x13 and 0x77 behind the prefix 0x77: mode 1 follows it with a code from 1 to 3, mode 2 with the
// byte's complement, for example 0x11 becomes 0x77 0xEE.
TEST(TstEscape, EveryByteOfTheTableInEveryMode) {
    const struct {
        uint8_t mode;
        uint8_t byte;
        // What the second byte of the frame becomes; the lead byte is added in the loop.
        Bytes wire;
    } cases[] = {
        {0, 0x55, {0x5A, 0x01}}, {1, 0x55, {0x5A, 0x01}}, {2, 0x55, {0x5A, 0x01}},   {0, 0x5A, {0x5A, 0x5A}},
        {1, 0x5A, {0x5A, 0x5A}}, {2, 0x5A, {0x5A, 0x5A}}, {0, 0x11, {0x11}},         {1, 0x11, {0x77, 0x01}},
        {2, 0x11, {0x77, 0xEE}}, {0, 0x13, {0x13}},       {1, 0x13, {0x77, 0x02}},   {2, 0x13, {0x77, 0xEC}},
        {0, 0x77, {0x77}},       {1, 0x77, {0x77, 0x03}}, {2, 0x77, {0x77, 0x88}},   {0, 0xA5, {0xA5}},
        {2, 0x00, {0x00}}, // any other mode behaves as mode 0
        {3, 0x77, {0x77}},       {3, 0x11, {0x11}},       {255, 0x55, {0x5A, 0x01}},
    };
    for (const auto& c : cases) {
        // The tested byte has to stand in second place, because the first byte of a frame passes
        // through as it is.
        Bytes expected{0x55};
        expected.insert(expected.end(), c.wire.begin(), c.wire.end());
        EXPECT_EQ(Escaped({0x55, c.byte}, c.mode), expected)
            << "mode " << int(c.mode) << " byte " << std::hex << int(c.byte);
    }
}

TEST(TstEscape, LeadByteIsNeverEscaped) {
    EXPECT_EQ(Escaped({0x55}, 0), Bytes({0x55}));
    // The exemption goes by position, not by value: the first 0x11 is kept although mode 1 escapes
    // the second one.
    EXPECT_EQ(Escaped({0x11, 0x11}, 1), Bytes({0x11, 0x77, 0x01}));
}

// ------------------------------------------------------------ the senders

class TstFrameTest : public TstEngineTest {};

// The checksum is taken over the unescaped bytes and then escaped like the rest. In the case "type
// 5A", 0x55 ^ 0x00 ^ 0x01 ^ 0x5A ^ 0x11 = 0x1F, although 0x5A and 0x11 each take two bytes on the
// wire. The length likewise counts payload bytes before escaping.
TEST_F(TstFrameTest, FramesOnTheWireByteForByte) {
    const struct {
        const char* name;
        uint8_t mode;
        uint8_t type;
        Bytes payload;
        Bytes wire;
    } cases[] = {
        // empty payload: the checksum is 0x55 ^ type
        {"empty", 0, 0x63, {}, {0x55, 0x00, 0x00, 0x63, 0x36}},
        // the type byte 0x5A and a payload 0x11 in mode 2
        {"type 5A", 2, 0x5A, {0x11}, {0x55, 0x00, 0x01, 0x5A, 0x5A, 0x77, 0xEE, 0x1F}},
        // a checksum of 0x55 is escaped
        {"checksum 55", 0, 0x00, {0x01}, {0x55, 0x00, 0x01, 0x00, 0x01, 0x5A, 0x01}},
        // mode 1 escapes the flow-control bytes of the payload
        {"mode 1", 1, 0xC0, {0x77, 0x13}, {0x55, 0x00, 0x02, 0xC0, 0x77, 0x03, 0x77, 0x02, 0xF3}},
        // mode 0 lets them pass
        {"mode 0", 0, 0xC0, {0x77, 0x13}, {0x55, 0x00, 0x02, 0xC0, 0x77, 0x13, 0xF3}},
    };
    for (const auto& c : cases) {
        // The target keeps its frames from case to case, so each send is checked as one more than
        // before.
        const size_t before = target->ReceivedCount();
        engine.flowControlScheme = c.mode;
        // The receiver has to undo the same scheme the sender applies, or the decoded payload
        // below would differ in modes 1 and 2.
        target->SetEscapeMode(c.mode);
        // The sender is given only a length; the payload itself is taken from this area.
        std::copy(c.payload.begin(), c.payload.end(), engine.PayloadArea());
        ASSERT_TRUE(engine.SendTstFrame(c.type, static_cast<int>(c.payload.size()), false)) << c.name;
        const auto received = target->Received();
        ASSERT_EQ(received.size(), before + 1) << c.name;
        EXPECT_EQ(received.back().wire, c.wire) << c.name;
        // the target takes it apart again
        EXPECT_TRUE(received.back().wellFormed) << c.name;
        EXPECT_EQ(received.back().frameType, c.type) << c.name;
        EXPECT_EQ(received.back().payload, c.payload) << c.name;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TstFrameTest, LengthByteOf55IsEscaped) {
    std::memset(engine.PayloadArea(), 0, 0x55);
    ASSERT_TRUE(engine.SendTstFrame(0x63, 0x55, false));
    const Bytes wire = target->Received().back().wire;
    // Lead byte, three bytes for the two length bytes (0x00 stays single, 0x55 becomes a pair),
    // type, 0x55 zeros and the checksum.
    ASSERT_EQ(wire.size(), 1u + 3 + 1 + 0x55 + 1);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), Bytes({0x55, 0x00, 0x5A, 0x01, 0x63}));
    // The zeros add nothing to the XOR, and the lead byte cancels the equal length byte, which
    // leaves 0x63.
    EXPECT_EQ(wire.back(), 0x55 ^ 0x55 ^ 0x63);
}

TEST_F(TstFrameTest, PayloadOfLeadBytesDoublesOnTheWire) {
    // An even number of equal bytes cancels in the XOR, so the checksum is 0x55 ^ 0xC8 ^ 0x63 =
    // 0xFE.
    std::memset(engine.PayloadArea(), 0x55, 200);
    ASSERT_TRUE(engine.SendTstFrame(0x63, 200, false));
    const TstCommand sent = target->Received().back();
    // lead, two length bytes, type, 400 payload bytes, checksum (0xFE, unescaped)
    EXPECT_EQ(sent.wire.size(), 1u + 2 + 1 + 400 + 1);
    ASSERT_TRUE(sent.wellFormed);
    EXPECT_EQ(sent.payload, Bytes(200, 0x55));
}

TEST_F(TstFrameTest, LargestPayloadIsSentLongerIsRefused) {
    // In mode 1 each 0x77 becomes a pair, so the largest payload is also sent at its longest
    // escaped form.
    std::memset(engine.PayloadArea(), 0x77, LumbrixTran::kTstMaxPayload);
    engine.flowControlScheme = 1;
    target->SetEscapeMode(1);
    ASSERT_TRUE(engine.SendTstFrame(0x63, LumbrixTran::kTstMaxPayload, false));
    const TstCommand sent = target->Received().back();
    EXPECT_TRUE(sent.wellFormed);
    EXPECT_EQ(sent.payload.size(), size_t(LumbrixTran::kTstMaxPayload));

    EXPECT_FALSE(engine.SendTstFrame(0x63, LumbrixTran::kTstMaxPayload + 1, false));
    EXPECT_FALSE(engine.SendTstFrame(0x63, -1, false));
    // Both refused lengths are stopped before the transport; only the first frame arrived.
    EXPECT_EQ(target->ReceivedCount(), 1u);
    // One message for each refusal and none for the successful send.
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "Failed to send frame."));
}

TEST_F(TstFrameTest, RefusedOrMissingTransportFailsWithMessage) {
    target->SetRefuse(true);
    EXPECT_FALSE(engine.SendTstFrame(0x63, 0, false));
    // The returned module is dropped here, which destroys the loopback, so target must not be used
    // after this.
    engine.Channel(0).DetachModule();
    EXPECT_FALSE(engine.SendTstFrame(0x63, 0, false));
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "Failed to send frame."));
}

TEST_F(TstFrameTest, SecondPipeGoesToTheLinksSecondChannel) {
    // Taking the module off and attaching it again moves ownership without destroying the object,
    // so target stays valid and the channel must still work.
    auto owned = engine.Channel(0).DetachModule();
    ASSERT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
    engine.flowControlScheme = 2;
    engine.PayloadArea()[0] = 0x13;
    // The last argument selects the second pipe. The frame is built and escaped as on the first
    // one, here in mode 2: 0x13 goes out as 0x77 0xEC, and the checksum is 0x55 ^ 0x01 ^ 0x63 ^
    // 0x13 = 0x24.
    ASSERT_TRUE(engine.SendTstFrame(0x63, 1, true));
    EXPECT_EQ(target->ReceivedCount(), 0u);
    const auto piped = target->SecondPipe();
    ASSERT_EQ(piped.size(), 1u);
    EXPECT_EQ(piped[0].wire, Bytes({0x55, 0x00, 0x01, 0x63, 0x77, 0xEC, 0x24}));
}

TEST_F(TstFrameTest, SecondPipeOfALinkWithoutOneFails) {
    // A transport that is no Mailrun link refuses the second pipe.
    class PlainLink : public LoopbackTarget {
    public:
        using LoopbackTarget::LoopbackTarget;
        bool WriteSecondChannel(const unsigned char* bytes, const int* length) override {
            // The qualified call skips the recording override of LoopbackTarget and gives the
            // answer of the base class.
            return ModuleThread::WriteSecondChannel(bytes, length);
        }
    };
    // The fixture's loopback is destroyed here; the test works without target from now on.
    engine.Channel(0).DetachModule();
    ASSERT_TRUE(engine.Channel(0).AttachModule(
        std::make_unique<PlainLink>(engine.primaryDb, [](uint8_t, const Bytes&) {})));
    EXPECT_FALSE(engine.SendTstFrame(0x63, 0, true));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to send frame."});
}

TEST_F(TstFrameTest, RawSenderUsesModeZeroOnTheThirdChannelAndStaysSilent) {
    EXPECT_FALSE(engine.SendRawTstFrame(0x63, 0)); // no module on channel 2
    EXPECT_TRUE(Messages().empty());

    LoopbackTarget& third = ThirdChannelTarget();
    // Set to show that the raw sender ignores it: 0x11, 0x13 and 0x77 go out unescaped below,
    // while 0x55 is still escaped, as in mode 0.
    engine.flowControlScheme = 2;
    const Bytes payload{0x11, 0x13, 0x77, 0x55};
    std::memcpy(engine.PayloadArea(), payload.data(), payload.size());
    ASSERT_TRUE(engine.SendRawTstFrame(0x64, 4));
    EXPECT_EQ(target->ReceivedCount(), 0u);
    ASSERT_EQ(third.ReceivedCount(), 1u);
    // checksum 0x55 ^ 0x04 ^ 0x64 ^ 0x11 ^ 0x13 ^ 0x77 ^ 0x55 = 0x15
    EXPECT_EQ(third.Received()[0].wire, Bytes({0x55, 0x00, 0x04, 0x64, 0x11, 0x13, 0x77, 0x5A, 0x01, 0x15}));

    third.SetRefuse(true);
    // A refusal is reported by the return value alone, unlike with SendTstFrame.
    EXPECT_FALSE(engine.SendRawTstFrame(0x64, 4));
    EXPECT_TRUE(Messages().empty());
}

// --------------------------------------------------------- the header

TEST_F(TstFrameTest, HeaderFromTheDatabase) {
    // The filler shows where the builder stops writing: bytes 4 and 5 must still be 0xEE after a
    // header of 4 bytes.
    std::memset(engine.PayloadArea(), 0xEE, 16);
    const int size = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_SIMPLE_CMD", -1);
    ASSERT_EQ(size, 4);
    // command_type (value 2) and cmd_len (the payload typedef's 4 bytes), little-endian
    EXPECT_EQ(Bytes(engine.PayloadArea(), engine.PayloadArea() + 6),
              Bytes({0x02, 0x00, 0x04, 0x00, 0xEE, 0xEE}));
    EXPECT_TRUE(Messages().empty());
}

// A length of -1 asks for the size of the payload typedef, here 300; another value, such as 8,
// goes into cmd_len without being checked against that size. The return value is the header's size
// in both cases.
TEST_F(TstFrameTest, ExplicitLengthIsWrittenUnchanged) {
    ASSERT_EQ(engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_WIDE_CMD", 8), 4);
    EXPECT_EQ(LoadLe16(engine.PayloadArea() + 2), 8);
    ASSERT_EQ(engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_WIDE_CMD", -1), 4);
    EXPECT_EQ(LoadLe16(engine.PayloadArea() + 2), 300);
}

TEST_F(TstFrameTest, UnknownCommandGivesMinusTwoAndNothingIsSent) {
    // -2 sets an unknown command apart from the -1 given when the database lacks a needed
    // declaration.
    EXPECT_EQ(engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_NOT_IN_THIS_LOAD", -1), -2);
    // SendCommand stops on the negative header size, so it must not be added to the payload length
    // and sent.
    EXPECT_FALSE(SendCommand("TST_NOT_IN_THIS_LOAD", 0));
    EXPECT_EQ(target->ReceivedCount(), 0u);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "This load doesn't support this TST command: "
                                                      "TST_NOT_IN_THIS_LOAD."));
}

TEST_F(TstFrameTest, HeaderBuiltInTheGivenDatabase) {
    TestTargetDb other;
    other.TstCommands({{"TST_OTHER_CMD", ""}, {"TST_SIMPLE_CMD", "unsigned int token[3]"}},
                      "unsigned int command_type; unsigned int cmd_len; unsigned int spare");
    ASSERT_TRUE(other.LoadInto(engine.secondaryDb));
    // The returned 12 is the header of three unsigned ints; the 12 in cmd_len below is the payload
    // of three tokens, equal only by coincidence of the declarations.
    ASSERT_EQ(engine.BuildTstHeader(engine.secondaryDb, engine.PayloadArea(), "TST_SIMPLE_CMD", -1), 12);
    // The command's value is 1 in this database but 2 in the primary one, so this tells which of
    // the two was used.
    EXPECT_EQ(LoadLe32(engine.PayloadArea()), 1u);
    EXPECT_EQ(LoadLe32(engine.PayloadArea() + 4), 12u);
    EXPECT_EQ(LoadLe32(engine.PayloadArea() + 8), 0u); // the rest of the header is cleared
}

// Each failing case leaves out or spoils one thing the builder looks up, and expects -1 with the
// message for just that thing. The payload typedef is the exception: a struct of that name is not
// enough, and its absence is not reported. A command_type of 3 bytes is found but cannot be
// written, and gives the same message as a missing one.
TEST(TstHeader, MissingChunksOfTheDatabase) {
    const struct {
        const char* name;
        std::vector<TestDecl> decls;
        // The header's size on success, such as 4 for two shorts, otherwise -1.
        int result;
        std::vector<std::string> messages;
    } cases[] = {
        {"no header struct",
         {{TestDecl::Enum, "tst_command_type", "TST_A_CMD"}},
         -1,
         {"Failed to get tst_command_header_struct."}},
        {"no enumeration",
         {{TestDecl::Struct, "tst_command_header_struct", "short command_type; short cmd_len"}},
         -1,
         {"Failed to get tst_command_type."}},
        {"no command_type",
         {{TestDecl::Struct, "tst_command_header_struct", "short kind; short cmd_len"},
          {TestDecl::Enum, "tst_command_type", "TST_A_CMD"},
          {TestDecl::Struct, "tst_a_cmd_struct", "int x"},
          {TestDecl::Typedef, "tst_a_cmd_struct", "tst_a_cmd_struct"}},
         -1,
         {"Failed to get command_type."}},
        {"no payload typedef (silent)",
         {{TestDecl::Struct, "tst_command_header_struct", "short command_type; short cmd_len"},
          {TestDecl::Enum, "tst_command_type", "TST_A_CMD"},
          {TestDecl::Struct, "tst_a_cmd_struct", "int x"}},
         -1,
         {}},
        {"no cmd_len",
         {{TestDecl::Struct, "tst_command_header_struct", "short command_type; short length"},
          {TestDecl::Enum, "tst_command_type", "TST_A_CMD"},
          {TestDecl::Typedef, "tst_a_cmd_struct", "int"}},
         -1,
         {"Failed to get cmd_len."}},
        {"command_type of an unwritable size",
         {{TestDecl::Struct, "tst_command_header_struct", "char command_type[3]; short cmd_len"},
          {TestDecl::Enum, "tst_command_type", "TST_A_CMD"},
          {TestDecl::Typedef, "tst_a_cmd_struct", "int"}},
         -1,
         {"Failed to get command_type."}},
        {"complete",
         {{TestDecl::Struct, "tst_command_header_struct", "short command_type; short cmd_len"},
          {TestDecl::Enum, "tst_command_type", "TST_A_CMD"},
          {TestDecl::Typedef, "tst_a_cmd_struct", "int"}},
         4,
         {}},
    };
    for (const auto& c : cases) {
        RecordingInfoReceiver messages;
        // A fresh engine for each case keeps declarations of an earlier case from filling the gap
        // under test.
        LumbrixTran engine;
        engine.infoLogCallback = &messages;
        TestTargetDb db;
        for (const TestDecl& d : c.decls)
            db.Declare({d});
        // Loading succeeds even with the gaps; they show only when a header is built.
        ASSERT_TRUE(db.LoadInto(engine.primaryDb)) << c.name;
        EXPECT_EQ(engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_A_CMD", -1), c.result) << c.name;
        std::vector<std::string> texts;
        for (const InfoText& line : messages.records)
            texts.push_back(line.text);
        EXPECT_EQ(texts, c.messages) << c.name;
    }
}

TEST(TstHeader, MessagesWithoutInformationLogAreDropped) {
    // Neither a database nor an infoLogCallback is set, so the build fails on a path that reports,
    // and must still return -1 with no receiver there.
    LumbrixTran engine;
    EXPECT_EQ(engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_A_CMD", -1), -1);
}

TEST(TstHeader, EveryCommandOfTheSampleDatabaseBuilds) {
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    const EnumContent* commands = engine.primaryDb.FindEnum("tst_command_type");
    ASSERT_NE(commands, nullptr);
    for (const Enumerator& command : commands->enumerators) {
        EXPECT_GT(engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), command.name, -1), 0) << command.name;
        // Looks up the payload typedef by the name derived from the command, to compare its size
        // with the cmd_len that -1 produced.
        const FieldFormat* payload =
            engine.primaryDb.Typedefs().Find(LumbrixTran::GetCommandStructName(command.name));
        ASSERT_NE(payload, nullptr) << command.name;
        // Reading 16 bits at offsets 2 and 0 relies on a sample header that starts with two 2-byte
        // fields, command_type and then cmd_len.
        EXPECT_EQ(LoadLe16(engine.PayloadArea() + 2), payload->byteSize) << command.name;
        EXPECT_EQ(LoadLe16(engine.PayloadArea()), command.value) << command.name;
    }
}

TEST_F(TstFrameTest, TargetReadsTheCommandBack) {
    // The builders' pattern: header, payload struct fields, send.
    const int header = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_SP_CONFIG_CMD", -1);
    ASSERT_EQ(header, 4);
    StoreLe32(engine.PayloadArea() + header, 7);
    // In little-endian order this is 77 11 13 11 and the next value 5A 5A 55 55, so all eight
    // bytes are escaped in mode 1 and have to be restored by the target.
    StoreLe32(engine.PayloadArea() + header + 4, 0x11131177);
    StoreLe32(engine.PayloadArea() + header + 8, 0x55555A5A);
    engine.flowControlScheme = 1;
    target->SetEscapeMode(1);
    // Comes before the send because engine.frameType is read there; the frame is then expected
    // with type 0xC1.
    ASSERT_EQ(engine.SetTargetIndex(3) & 0xFF, 1);
    // The frame's payload is the command header plus the three 4-byte fields, 16 bytes in all,
    // while cmdLen below counts only the 12 after the header.
    ASSERT_TRUE(engine.SendTstFrame(engine.frameType, header + 12, false));
    const TstCommand c = target->Received().back();
    ASSERT_TRUE(c.wellFormed);
    EXPECT_EQ(c.frameType, 0xC1);
    EXPECT_EQ(c.name, "TST_SP_CONFIG_CMD");
    EXPECT_EQ(c.cmdLen, 12);
    int64_t v = 0;
    // Fields are read by name through the target's decoding, which also checks the offsets written
    // by hand above. The assertion keeps a failed read from comparing an old v.
    ASSERT_TRUE(target->Field(c, "token", v));
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(target->Field(c, "trigger_threshold", v));
    EXPECT_EQ(v, 0x11131177);
    ASSERT_TRUE(target->Field(c, "trigger_interval", v));
    EXPECT_EQ(v, 0x55555A5A);
}

} // namespace
