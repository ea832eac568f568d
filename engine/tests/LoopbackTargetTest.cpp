/*
 * Checks the loopback target that answers for a device in engine tests: the undoing of wire
 * escapes, the splitting of frames, the scripted answers and the encoder that builds its reports.
 * The fixture tests send a command through the engine, and the target's answer comes back through
 * the engine's decoder into its reply fields and events. An exchange is opened before the frame is
 * sent, because an answer can arrive while the send is still running.
 */
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "TstEngineFixture.h"

namespace {

TEST(TstWire, UnescapeRefusesBrokenEscapes) {
    // In mode 0 the escape byte is 5A: 5A 01 stands for 55 and 5A 5A for 5A. Modes 1 and 2 escape
    // with 77. Mode 1 numbers the replaced bytes 11, 13 and 77 as 01 to 03, and mode 2 sends their
    // complement, such as EE for 11. An escape with an unknown or missing second byte fails the
    // whole frame.
    const struct {
        const char* name;
        uint8_t mode;
        Bytes wire;
        bool ok;
        Bytes frame;
    } cases[] = {
        {"plain", 0, {0x55, 0x5A, 0x01, 0x5A, 0x5A, 0x77}, true, {0x55, 0x55, 0x5A, 0x77}},
        {"mode 1", 1, {0x55, 0x77, 0x01, 0x77, 0x02, 0x77, 0x03}, true, {0x55, 0x11, 0x13, 0x77}},
        {"mode 2", 2, {0x55, 0x77, 0xEE, 0x77, 0xEC, 0x77, 0x88}, true, {0x55, 0x11, 0x13, 0x77}},
        {"unknown 5A escape", 0, {0x55, 0x5A, 0x02}, false, {}},
        {"cut 5A escape", 0, {0x55, 0x5A}, false, {}},
        {"unknown 77 escape", 2, {0x55, 0x77, 0x01}, false, {}},
        {"cut 77 escape", 1, {0x55, 0x77}, false, {}},
        {"empty", 0, {}, false, {}},
    };
    for (const auto& c : cases) {
        Bytes frame;
        EXPECT_EQ(TstWire::Unescape(c.wire.data(), c.wire.size(), c.mode, frame), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(frame, c.frame) << c.name;
        }
    }
    uint8_t type = 0;
    Bytes payload;
    // The last byte is the XOR of all bytes before it; the zero length byte does not change it and
    // is left out of the sum here.
    EXPECT_TRUE(TstWire::Split({0x55, 0x00, 0x01, 0x63, 0x07, 0x55 ^ 0x01 ^ 0x63 ^ 0x07}, type, payload));
    EXPECT_EQ(payload, Bytes({0x07}));
    EXPECT_FALSE(TstWire::Split({0x55, 0x00, 0x01, 0x63, 0x07, 0x00}, type, payload)); // checksum
    EXPECT_FALSE(TstWire::Split({0x55, 0x00, 0x02, 0x63, 0x07, 0x36}, type, payload)); // length
}

class LoopbackTargetTest : public TstEngineTest {};

TEST_F(LoopbackTargetTest, VariableValuesByIdThroughTheDecoder) {
    target->AnswerVariables("TST_READ_GLOBAL_VARIABLE", {{42, {1, 2, 3}}});
    TstExchange exchange(engine, {&engine.memoryReplyEvent});
    const int header = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_READ_GLOBAL_VARIABLE", -1);
    const int32_t id = engine.primaryDb.GetFieldOffset("data.ID", "tst_read_global_variable_struct", 0);
    ASSERT_GT(header, 0);
    ASSERT_GE(id, 0);
    // The body is cleared first because the payload area may hold bytes of an earlier command;
    // then the token goes into byte 0 and the variable id at the offset the database gives.
    std::memset(engine.PayloadArea() + header, 0, 32);
    engine.PayloadArea()[header] = 9; // token
    StoreLe32(engine.PayloadArea() + header + id, 42);
    ASSERT_TRUE(engine.SendTstFrame(engine.frameType, header + 32, false));
    ASSERT_EQ(
        engine.WaitForReply(engine.memoryReplyEvent, engine.waitTimes.reply, "TST_READ_GLOBAL_VARIABLE"),
        CommandWaitResult::Answered);
    EXPECT_EQ(engine.responseToken, 9);
    EXPECT_EQ(engine.responseLength, 3);
    EXPECT_EQ(Bytes(engine.responseBuffer.begin(), engine.responseBuffer.begin() + 3), Bytes({1, 2, 3}));
}

TEST_F(LoopbackTargetTest, SimpleAcknowledgementThroughTheDecoder) {
    target->AnswerSimpleAcks("TST_SIMPLE_CMD");
    engine.simpleCommandToken = 0x1234;
    TstExchange exchange(engine, {&engine.simpleAckEvent});
    const int header = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), "TST_SIMPLE_CMD", -1);
    StoreLe16(engine.PayloadArea() + header, 0x1234);
    ASSERT_TRUE(engine.SendTstFrame(engine.frameType, header + 4, false));
    // There is no wait here: the loopback target answers within the send, so the event must
    // already be set when the send returns.
    EXPECT_TRUE(engine.simpleAckEvent.IsSet());
}

TEST_F(LoopbackTargetTest, ReportEncoderLaysOutByTheDatabase) {
    const TstReportEncoder& enc = target->Encoder();
    // token (1), encoded (1), pad (2), address (4), length (4), then the data
    EXPECT_EQ(enc.MemoryRead(3, 0x1000, {0xAB}), Bytes({3, 0, 0, 0, 0x00, 0x10, 0, 0, 1, 0, 0, 0, 0xAB}));
    EXPECT_EQ(enc.QueryAck(1, 2, -1), Bytes({1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(enc.SimpleAck(0x0102), Bytes({0x02, 0x01}));
    // An unknown struct or member throws, so that a misspelt name in a test shows up at once
    // instead of yielding a report with zeros in that place.
    EXPECT_THROW(enc.Report("no_such_struct", {}), std::invalid_argument);
    EXPECT_THROW(enc.Report("tst_simple_ack_struct", {{"nope", 1}}), std::invalid_argument);
}

} // namespace
