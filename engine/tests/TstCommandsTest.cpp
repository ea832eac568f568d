/*
 * Checks the frames that LumbrixTran's command builders send and the results they give back. Most
 * of it is driven by one table: a Builder row holds a call, its command and the expected payload,
 * Program sets up the loopback target for the wanted outcome, and ExpectedOutcome works out the
 * result, code and frame count. The tests after that each pin down a rule the table can't show,
 * such as size limits, tokens, late answers and locking. The last test runs the same table over
 * the sample target database, where field layouts are looked up but the payload bytes are not
 * compared. Answers are produced while the command is being sent, since the engine's waits are
 * zero.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ByteStream.h"
#include "SampleTargetDatabase.h"
#include "TargetCapability.h"
#include "TstBuilderTestDb.h"

namespace {

// How a builder waits, which decides how the loopback target answers.
enum class Wait { None, Ack, Sleep, StStop, Loopback, Capture, Simple };
// Refused means that the transport rejects the send or that the target's answer is negative,
// depending on the builder's Wait. NotInBuild is produced by the bare build, not by the target.
enum class Outcome { Done, Refused, NoAnswer, NotInBuild };
// What the int behind the call's pointer means. Code gives 0, or -2 when the command is not in the
// build. Status gives 0 for done, 1 for refused, 2 for no answer and 3 for not in the build. Bool
// leaves the verdict to the returned bool.
enum class Convention { Code, Status, Bool };

const char* OutcomeName(Outcome o) {
    switch (o) {
    case Outcome::Done:
        return "done";
    case Outcome::Refused:
        return "refused";
    case Outcome::NoAnswer:
        return "no answer";
    case Outcome::NotInBuild:
        return "not in the target build";
    }
    return "";
}

using Call = std::function<bool(LumbrixTran&, int*)>;

// One builder: its call, its command, how it waits and the frame it sends
// when done (cmd_len and the payload after the header).
struct Builder {
    const char* name;
    Convention convention;
    Wait wait;
    // Looked up by name on the receiving side, and also the key under which Program registers the
    // answer.
    const char* command;
    Call call;
    // The value of the frame's cmd_len field, which covers the payload after the header and not
    // the header itself.
    int cmdLen;
    // Hex in wire order, grouped by field for the reader. Alignment bytes are written out too: a
    // one-byte enable before a 32-bit field reads 01000000.
    const char* body;
};

// Fills all 32 bytes of the addr field with distinct values, so a shifted or shortened copy would
// show up in the frame.
const uint8_t kAddresses[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const uint8_t kRequest[3] = {0xA1, 0xA2, 0xA3};
const uint8_t kData[3] = {0xAA, 0xBB, 0xCC};
// All eight bytes differ, so the byte order is visible: 0x11223344 has to appear as 44332211.
const uint32_t kWords[2] = {0x11223344, 0x55667788};

const std::vector<Builder>& Builders() {
    // For the SIM rows, index 0 picks the TST_SIM_ command, which ends with sim_num, and index 1
    // the TST_SIM_2_ command, which has no such field. ReadSimFile(7, 2, 0x100, 1) thus gives 20
    // bytes, not 24. Where a struct ends in data[1], the padded size may count as well:
    // WriteTargetMemory has a 12-byte struct and 3 bytes of data, so cmd_len is 15, although the
    // data starts at offset 8 and four zero bytes follow it.
    static const std::vector<Builder> builders = {
        {"EnableEmMode", Convention::Code, Wait::None, "TST_EM_MODE_CONFIG",
         [](LumbrixTran& e, int* c) { return e.EnableEmMode(c); }, 8, "01000000 00000000"},
        {"DisableEmMode", Convention::Code, Wait::None, "TST_EM_MODE_CONFIG",
         [](LumbrixTran& e, int* c) { return e.DisableEmMode(c); }, 8, "00000000 00000000"},
        {"ConfigureEmInfo", Convention::Code, Wait::None, "TST_EM_MODE_CONFIG",
         [](LumbrixTran& e, int* c) { return e.ConfigureEmInfo(kRequest, 3, 2, c); }, 8, "00A1A2A3 02000000"},
        {"RequestSimFileInfo", Convention::Code, Wait::None, "TST_SIM_FILE_INFO_REQ",
         [](LumbrixTran& e, int* c) { return e.RequestSimFileInfo(0x1234, 0, c); }, 16,
         "000000000000 0000 34120000 00000000"},
        {"ReadSimFile", Convention::Code, Wait::None, "TST_SIM_2_READ_REQ",
         [](LumbrixTran& e, int* c) { return e.ReadSimFile(7, 2, 0x100, 1, c); }, 20,
         "000000000000 0000 07000000 02000000 00010000"},
        {"WriteSimFile", Convention::Code, Wait::None, "TST_SIM_WRITE_REQ",
         [](LumbrixTran& e, int* c) { return e.WriteSimFile(7, 1, 3, kData, 0, c); }, 32,
         "000000000000 0000 07000000 01000000 03000000 AABBCC0000000000 00000000"},
        {"RequestSimFileInfoByPath", Convention::Code, Wait::None, "TST_SIM_2_FILE_INFO_REQ",
         [](LumbrixTran& e, int* c) { return e.RequestSimFileInfoByPath("3F007F20", 9, 1, c); }, 12,
         "3F007F200000 0000 09000000"},
        {"ReadSimFileByPath", Convention::Code, Wait::None, "TST_SIM_READ_REQ",
         [](LumbrixTran& e, int* c) { return e.ReadSimFileByPath("3F0", 9, 4, 5, 0, c); }, 24,
         "3F0000000000 0000 09000000 04000000 05000000 00000000"},
        {"WriteSimFileByPath", Convention::Code, Wait::None, "TST_SIM_2_WRITE_REQ",
         [](LumbrixTran& e, int* c) { return e.WriteSimFileByPath("3F007F206F07AB", 9, 0, 2, kData, 1, c); },
         28, "3F007F206F07 0000 09000000 00000000 02000000 AABB000000000000"},
        {"SendActCommand", Convention::Code, Wait::None, "TST_NVRAM_EXCEPTION_CMD",
         [](LumbrixTran& e, int* c) { return e.SendActCommand("TST_NVRAM_EXCEPTION_CMD", -2, c); }, 4,
         "FEFFFFFF"},
        {"RequestNvramException", Convention::Code, Wait::None, "TST_NVRAM_EXCEPTION_CMD",
         [](LumbrixTran& e, int* c) { return e.RequestNvramException(3, c); }, 4, "03000000"},
        {"RequestNvramStatistics", Convention::Code, Wait::None, "TST_NVRAM_STATISTIC_CMD",
         [](LumbrixTran& e, int* c) { return e.RequestNvramStatistics(4, c); }, 4, "04000000"},
        {"SendUsbLoggingConnect", Convention::Code, Wait::Simple, "TST_SIMPLE_CMD",
         [](LumbrixTran& e, int* c) { return e.SendUsbLoggingConnect(c); }, 4, "0200 0500"},
        {"SendUsbLoggingDisconnect", Convention::Code, Wait::Simple, "TST_SIMPLE_CMD",
         [](LumbrixTran& e, int* c) { return e.SendUsbLoggingDisconnect(c); }, 4, "0200 0600"},
        {"SendDntLoggingConnect", Convention::Code, Wait::Simple, "TST_SIMPLE_CMD",
         [](LumbrixTran& e, int* c) { return e.SendDntLoggingConnect(c); }, 4, "0200 0700"},
        {"SendDntLoggingDisconnect", Convention::Code, Wait::Simple, "TST_SIMPLE_CMD",
         [](LumbrixTran& e, int* c) { return e.SendDntLoggingDisconnect(c); }, 4, "0200 0800"},
        {"ForceAssert", Convention::Code, Wait::None, "TST_FORCE_ASSERT_CMD",
         [](LumbrixTran& e, int* c) { return e.ForceAssert(c); }, 1, "00"},
        {"SendKdwpPacket", Convention::Code, Wait::None, "TST_KDWP_RECV_CMD",
         [](LumbrixTran& e, int* c) { return e.SendKdwpPacket(kData, 3, c); }, 3, "AABBCC"},
        {"SendCtiPacket", Convention::Code, Wait::None, "TST_CTI_COMMAND_CMD",
         [](LumbrixTran& e, int* c) { return e.SendCtiPacket(kData, 2, c); }, 2, "AABB"},
        {"SendKdwpControl", Convention::Code, Wait::None, "TST_KDWP_CONTROL_CMD",
         [](LumbrixTran& e, int* c) { return e.SendKdwpControl(0x5A, c); }, 1, "5A"},
        {"SendVirtualChannelPacket", Convention::Code, Wait::None, "TST_VC_CMD",
         [](LumbrixTran& e, int* c) { return e.SendVirtualChannelPacket(kData, 3, 9, c); }, 4, "09 AABBCC"},
        {"RequestGdiSnapshot", Convention::Code, Wait::None, "TST_GDI_SNAPSHOT_CMD",
         [](LumbrixTran& e, int* c) { return e.RequestGdiSnapshot(0x55, c); }, 4, "55000000"},
        {"QuickCaptureScreen", Convention::Code, Wait::Capture, "TST_QUICK_CAPTURE_SCREEN_CMD",
         [](LumbrixTran& e, int* c) { return e.QuickCaptureScreen(6, c); }, 4, "06000000"},
        {"SetSleepMode", Convention::Bool, Wait::Sleep, "TST_SLEEP_MODE_CMD",
         [](LumbrixTran& e, int* c) { return e.SetSleepMode(false, c); }, 8, "01000000 00000000"},
        {"QueryRaruHeader", Convention::Code, Wait::None, "TST_RARU_QUERY_HEADER_CMD",
         [](LumbrixTran& e, int* c) { return e.QueryRaruHeader(c); }, 1, "00"},
        {"SendEnableCommand", Convention::Status, Wait::Ack, "TST_RAZE_STOP_CMD",
         [](LumbrixTran& e, int* s) {
             *s = 0;
             // The struct name is passed apart from the command, so the stop command can be filled
             // through the start command's struct, which has the same fields. The enable value
             // 0x102 is cut to its one-byte field and arrives as 02.
             return e.SendEnableCommand("TST_RAZE_STOP_CMD", "tst_raze_start_cmd_struct", 0x102, false, s);
         },
         8, "02000000 99000000"},
        {"SetRazeDefaultStart", Convention::Status, Wait::Ack, "TST_RAZE_DEFAULT_START_ENABLE_CMD",
         [](LumbrixTran& e, int* s) { return e.SetRazeDefaultStart(true, s); }, 8, "01000000 00000000"},
        {"StartStopRaze", Convention::Status, Wait::Ack, "TST_RAZE_START_CMD",
         [](LumbrixTran& e, int* s) { return e.StartStopRaze(true, false, s); }, 8, "01000000 99000000"},
        {"ConfigureSp", Convention::Status, Wait::Ack, "TST_SP_CONFIG_CMD",
         [](LumbrixTran& e, int* s) { return e.ConfigureSp(0x11131177, 0x55555A5A, s); }, 12,
         "01000000 77111311 5A5A5555"},
        {"StartBusMonitor", Convention::Status, Wait::Ack, "TST_ASM_BM_START_CMD",
         [](LumbrixTran& e, int* s) { return e.StartBusMonitor(kAddresses, 2, s); }, 44,
         "00000000 01000000 02000000 0102030405060708090A0B0C0D0E0F10 1112131415161718191A1B1C1D1E1F20"},
        {"StopBusMonitor", Convention::Status, Wait::Ack, "TST_ASM_BM_STOP_CMD",
         [](LumbrixTran& e, int* s) { return e.StopBusMonitor(s); }, 8, "00000000 01000000"},
        {"StartSoftwareTracer", Convention::Status, Wait::Ack, "TST_ST_START_CMD",
         [](LumbrixTran& e, int* s) {
             // 1000 becomes E8030000, and the flag 0x101 is cut to 01. Two filter words fill
             // task_filter, while the single data address fills the first of two slots and leaves
             // the second zero.
             return e.StartSoftwareTracer(1000, 0x101, 0, 1, 1, kWords, 2, 0x200, kWords + 1, 1, true, s);
         },
         28, "E8030000 01000101 44332211 88776655 00020000 88776655 00000000"},
        {"StopSoftwareTracer", Convention::Code, Wait::StStop, "TST_ST_STOP_CMD",
         [](LumbrixTran& e, int* c) {
             // The reply is dropped here, as the row looks at the frame and the outcome.
             // StopSoftwareTracerHandsBackTheReport checks its contents.
             SoftwareTraceBufferReply r;
             return e.StopSoftwareTracer(r, c);
         },
         1, "00"},
        {"EnableWdtIrq", Convention::Status, Wait::Ack, "TST_WDT_IRQ_ENABLE_CMD",
         [](LumbrixTran& e, int* s) { return e.EnableWdtIrq(1, s); }, 1, "01"},
        {"SendConnectCommand", Convention::Code, Wait::None, "TST_LUMBRIX_CONNECT_CMD",
         [](LumbrixTran& e, int* c) { return e.SendConnectCommand(1, c); }, 8, "01000000 FB000000"},
        {"TestConnection", Convention::Code, Wait::Loopback, "TST_LUMBRIX_DATA_LOOPBACK_CMD",
         [](LumbrixTran& e, int* c) { return e.TestConnection(c); }, 20,
         "00000000 08000000 54657374436F6E6E 00000000"},
        {"WriteTargetMemory", Convention::Code, Wait::None, "TST_WRITE_MEMORY_CMD",
         [](LumbrixTran& e, int* c) { return e.WriteTargetMemory(0x12345678, kData, 3, c); }, 15,
         "78563412 03000000 AABBCC00 000000"},
        {"InjectAtCommand", Convention::Code, Wait::None, "TST_INJECT_AT_CMD",
         [](LumbrixTran& e, int* c) { return e.InjectAtCommand("AT+CSQ", c); }, 8, "41542B4353510000"},
        {"InjectString", Convention::Code, Wait::None, "TST_INJECT_STRING_TO_MODULE",
         [](LumbrixTran& e, int* c) { return e.InjectString(2, 4, "run 1", c); }, 16,
         "02000000 04 72756E2031 000000000000"},
        {"SetPrimModFilter", Convention::Code, Wait::None, "TST_SET_PRIM_MOD_FILTER",
         [](LumbrixTran& e, int* c) { return e.SetPrimModFilter(false, c); }, 2, "0300"},
        {"SetPsTraceFilter", Convention::Code, Wait::None, "TST_SET_PS_TRC_FILTER",
         [](LumbrixTran& e, int* c) { return e.SetPsTraceFilter(false, c); }, 8, "0102000000000004"},
        {"SetPrimSapFilter", Convention::Code, Wait::None, "TST_SET_PRIM_SAP_FILTER",
         [](LumbrixTran& e, int* c) { return e.SetPrimSapFilter(false, false, c); }, 8, "FB000900 77E65424"},
        {"SendL1TraceFilter", Convention::Code, Wait::None, "TST_SET_L1_TRC_FILTER",
         [](LumbrixTran& e, int* c) { return e.SendL1TraceFilter(c); }, 15,
         "0105000000 0000020000 0100000000"},
    };
    return builders;
}

// Makes the loopback target answer the builder's command as the outcome asks.
void Program(BuilderEngine& t, const Builder& b, Outcome outcome) {
    LoopbackTarget& target = *t.target;
    LumbrixTran& engine = t.engine;
    const std::string command = b.command;
    // The command still reaches the target and is recorded; just the answer is withheld. The
    // function goes on to program the normal answer, which then never gets delivered.
    if (outcome == Outcome::NoAnswer) {
        target.SetDelivery(command, LoopbackTarget::Delivery::Never);
    }
    const bool refuse = outcome == Outcome::Refused;
    switch (b.wait) {
    // These three have no answer that could say no: the first has none, and the tracer report and
    // the simple acknowledgement have no result field. A refusal therefore has to come from the
    // transport.
    case Wait::None:
    case Wait::StStop:
    case Wait::Simple:
        if (refuse) {
            target.SetRefuse(true);
            return;
        }
        // The builder doesn't need this acknowledgement to succeed. It is programmed so that the
        // exchange is complete.
        if (b.wait == Wait::Simple)
            target.AnswerSimpleAcks(command);
        if (b.wait == Wait::StStop)
            target.On(command, [](const TstCommand&, LoopbackTarget& t) {
                // The t in this lambda is the loopback target passed to the handler, not the
                // BuilderEngine of the enclosing function.
                t.Answer(128, t.Encoder().Report("tst_st_report_struct",
                                                 {{"start_time1", 1}, {"buffer_wrap_around", 1}}));
            });
        return;
    case Wait::Ack:
        // Return code 1 stands for success and 0 for failure, the reverse of the usual convention.
        target.AnswerWithAck(command, refuse ? 0 : 1);
        return;
    case Wait::Sleep:
        // A sleep command is refused by an abort from inside the handler, while the command is in
        // progress. An abort made before the call would be wiped out when SetSleepMode resets its
        // events.
        target.On(command, [&engine, refuse](const TstCommand&, LoopbackTarget& t) {
            if (refuse) {
                engine.AbortSleepMode();
                return;
            }
            // Token 1 is the one the command carries, as its expected payload 01000000 00000000
            // shows.
            t.Answer(125, t.Encoder().Report("tst_sleep_mode_report_struct", {{"token", 1}, {"status", 0}}));
        });
        return;
    case Wait::Loopback:
        // Refused: the target echoes another token.
        target.On(command, [refuse](const TstCommand& c, LoopbackTarget& t) {
            const Bytes body = c.Body();
            Bytes report = t.Encoder().Report("tst_lumbrix_data_loopback_header_struct",
                                              {{"token", refuse ? 1 : 0}, {"data_len", 8}});
            // The command's data follows its 4-byte token and 4-byte data_len, so bytes 8 to 15
            // are the eight characters TestConn. They are echoed unchanged in both cases, which
            // leaves the token as the one difference.
            report.insert(report.end(), body.begin() + 8, body.begin() + 16);
            t.Answer(152, report);
        });
        return;
    case Wait::Capture:
        target.On(command, [refuse](const TstCommand& c, LoopbackTarget& t) {
            // The token is chosen by the caller, so the answer reads it back from the command
            // instead of assuming a value. Refusal is told by res alone, with the token still
            // matching.
            int64_t token = 0;
            t.Field(c, "token", token);
            t.Answer(155, t.Encoder().Report("tst_quick_capture_screen_report_struct",
                                             {{"res", refuse ? 1 : 0}, {"token", token}}, "data", {}));
        });
        return;
    }
}

struct TstExpected {
    bool result;
    int code;
    // Frames expected at the target on channel 0. Zero means that the builder failed, or gave up,
    // before anything arrived there.
    size_t frames;
};

// Derives the expectation from the row's Convention and Wait, so a new row needs no expectations
// of its own if it follows one of the existing patterns.
TstExpected ExpectedOutcome(const Builder& b, Outcome outcome) {
    const bool status = b.convention == Convention::Status;
    switch (outcome) {
    case Outcome::Done:
        return {true, 0, 1};
    case Outcome::Refused: {
        // The transport refuses (nothing arrives) unless the target answers.
        const bool answered = b.wait == Wait::Ack || b.wait == Wait::Sleep || b.wait == Wait::Loopback ||
                              b.wait == Wait::Capture;
        return {false, status ? 1 : 0, answered ? 1u : 0u};
    }
    case Outcome::NoAnswer:
        // Without a confirmation the sleep command is sent again and again until the builder gives
        // up after 102 frames. The other waiting builders send once.
        return {false, status ? 2 : 0, b.wait == Wait::Sleep ? 102u : 1u};
    case Outcome::NotInBuild:
        // A Bool builder reports a missing command by returning false. The other two conventions
        // return true and put the news in the code, so for them a true result alone does not prove
        // that a frame was sent.
        if (b.convention == Convention::Bool)
            return {false, 0, 0};
        return {true, status ? 3 : -2, 0};
    }
    return {};
}

// Simple is left out because those builders return without waiting for the acknowledgement, so a
// silent target would not change their result.
bool Waits(const Builder& b) {
    return b.wait != Wait::None && b.wait != Wait::Simple;
}

// Runs each row through the outcomes that apply to it, with a fresh engine each time, so tokens
// and events start from the same state. That is why the simple commands can all expect token 2.
TEST(TstBuilders, FrameAndOutcomeOfEveryBuilder) {
    for (const Builder& b : Builders()) {
        for (Outcome outcome : {Outcome::Done, Outcome::Refused, Outcome::NoAnswer, Outcome::NotInBuild}) {
            if (outcome == Outcome::NoAnswer && !Waits(b))
                continue; // nothing to wait for
            SCOPED_TRACE(std::string(b.name) + ": " + OutcomeName(outcome));
            BuilderEngine t(outcome == Outcome::NotInBuild);
            // Also called for the bare build, where it has no effect on the result because the
            // command is never sent.
            Program(t, b, outcome);
            int code = 0;
            const bool result = b.call(t.engine, &code);
            const TstExpected want = ExpectedOutcome(b, outcome);
            EXPECT_EQ(result, want.result);
            EXPECT_EQ(code, want.code);
            const std::vector<TstCommand> frames = t.target->Received();
            // Stops the test on a wrong count, as the checks in the loop below would pass
            // unnoticed on an empty list.
            ASSERT_EQ(frames.size(), want.frames);
            // Repeated sleep frames have to be identical too: a resend keeps the token of the
            // first one.
            for (const TstCommand& c : frames) {
                EXPECT_TRUE(c.wellFormed);
                EXPECT_EQ(c.frameType, 0x63);
                EXPECT_EQ(c.name, b.command);
                EXPECT_EQ(c.cmdLen, b.cmdLen);
                EXPECT_EQ(Hex(c.Body()), HexOf(b.body));
            }
            // In the default connection type the channel 2 target has to stay untouched.
            // ForceAssertUnderConnectionType2GoesTwice covers the case where it takes part.
            EXPECT_TRUE(t.thirdTarget->Received().empty());
        }
    }
}

// --------------------------------------------------- general acknowledgement

TEST(TstBuilders, GeneralAcknowledgementOfAnotherCommandOrCode) {
    // An empty acked name makes the target acknowledge the command it received. Of the return
    // codes, 1 alone is success: both 0 and 2 fail with status 1, as does a good code for another
    // command.
    struct Case {
        const char* acked;
        int returnCode;
        bool result;
        int status;
        const char* message;
    } cases[] = {
        {"", 1, true, 0, nullptr},
        {"TST_SP_CONFIG_CMD", 1, true, 0, nullptr},
        {"TST_ST_START_CMD", 1, false, 1, "cmd_type : TST_ST_START_CMD is wrong!"},
        {"", 0, false, 1, "return_code : 0 is not successful!"},
        {"", 2, false, 1, "return_code : 2 is not successful!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acked) + " " + std::to_string(c.returnCode));
        BuilderEngine t;
        t.target->AnswerWithAck("TST_SP_CONFIG_CMD", c.returnCode, c.acked);
        // Preset to a value that is not among the expected ones, so the check also proves that the
        // builder wrote the status.
        int status = 7;
        EXPECT_EQ(t.engine.ConfigureSp(1, 2, &status), c.result);
        EXPECT_EQ(status, c.status);
        if (c.message) {
            EXPECT_TRUE(t.Reported(c.message));
        } else {
            EXPECT_TRUE(t.Messages().empty());
        }
        // The event has to be cleared once the builder is through, whatever the result, so that
        // this acknowledgement can't satisfy a later command.
        EXPECT_FALSE(t.engine.generalAckEvent.IsSet());
    }
}

TEST(TstBuilders, LateAcknowledgementDoesNotAnswerTheNextCommand) {
    BuilderEngine t;
    t.target->AnswerWithAck("TST_SP_CONFIG_CMD");
    // Held keeps the acknowledgement back until DeliverHeld. The zero wait is over by then, so the
    // first call ends with status 2.
    t.target->SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Held);
    int status = 0;
    EXPECT_FALSE(t.engine.ConfigureSp(1, 2, &status));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(t.target->DeliverHeld(), 1u); // arrives after the wait
    // From here on the target sends no answer, so the late acknowledgement is the one thing that
    // could make the second call succeed. Status 2 shows that the builder discarded it before
    // waiting.
    t.target->SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Never);
    EXPECT_FALSE(t.engine.ConfigureSp(1, 2, &status));
    EXPECT_EQ(status, 2);
}

TEST(TstBuilders, MissingStructOrFieldSendsNothing) {
    TestTargetDb db;
    // Both commands exist, but their structs lack a field: trigger_interval in the first, enable
    // and sim_selection in the second. Such a field is either required, which fails the call with
    // a message, or optional.
    db.TstCommands({{"TST_SP_CONFIG_CMD", "unsigned int token; unsigned int trigger_threshold"},
                    {"TST_EM_MODE_CONFIG", "unsigned char info_request[3]"}});
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
    int status = 5;
    EXPECT_FALSE(t.engine.ConfigureSp(1, 2, &status));
    // The status reads 0 although the call failed, so a caller has to look at the returned bool
    // before the status.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(t.Reported("\"trigger_interval\" is not defined for struct tst_sp_config_cmd_struct"));
    int out = 0;
    // Without the optional sim_selection the request is sent whatever the SIM number.
    EXPECT_TRUE(t.engine.ConfigureEmInfo(kRequest, 3, 0, &out));
    EXPECT_FALSE(t.engine.EnableEmMode(&out));
    EXPECT_TRUE(t.Reported("\"enable\" is not defined for struct tst_em_mode_config_struct"));
    // The one frame is the ConfigureEmInfo request. Its struct has shrunk to info_request, which
    // is why the body is just three bytes.
    ASSERT_EQ(t.target->ReceivedCount(), 1u);
    EXPECT_EQ(Hex(t.target->Received()[0].Body()), "A1A2A3");
    EXPECT_TRUE(t.engine.SendActCommand("TST_NO_SUCH_CMD", 1, &out)); // not in the build: -2
    EXPECT_EQ(out, -2);
}

// ------------------------------------------------------------- single members

TEST(TstBuilders, EmInfoWithSimNumberZeroSendsNothing) {
    BuilderEngine t;
    int out = 0;
    // With SIM number 0 and a sim_selection field in the struct there is nothing to request. The
    // builder returns true without sending, so success here does not mean a frame went out.
    EXPECT_TRUE(t.engine.ConfigureEmInfo(kRequest, 3, 0, &out));
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
    // The request may not be longer than its field.
    const uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_FALSE(t.engine.ConfigureEmInfo(four, 4, 1, &out));
    EXPECT_TRUE(
        t.Reported("Data of 4 bytes does not fit \"info_request\" of struct tst_em_mode_config_struct."));
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
}

// The presence of sim_info_enum decides how the second SIM is addressed. With it, one command
// serves both SIMs and sim_num tells them apart; without it, index 1 has its own TST_SIM_2_
// commands.
TEST(TstBuilders, SimCommandsBySimIndexWithAndWithoutSimInfoEnum) {
    for (bool withEnum : {false, true}) {
        TestTargetDb db;
        DeclareBuilderTypes(db);
        if (withEnum)
            db.Enum("sim_info_enum", "SIM1, SIM2");
        BuilderEngine t{BuilderEngine::Prepared{}};
        ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
        int out = 0;
        for (int sim : {0, 1}) {
            ASSERT_TRUE(t.engine.ReadSimFile(1, 2, 3, sim, &out));
            ASSERT_TRUE(t.engine.RequestSimFileInfo(1, sim, &out));
            // A null data pointer is accepted together with length 0.
            ASSERT_TRUE(t.engine.WriteSimFile(1, 2, 0, nullptr, sim, &out));
        }
        const std::vector<TstCommand> frames = t.target->Received();
        ASSERT_EQ(frames.size(), 6u);
        // The outer index is withEnum used as 0 or 1, the inner one the order of sending: three
        // commands for SIM index 0, then three for index 1.
        const char* names[2][6] = {{"TST_SIM_READ_REQ", "TST_SIM_FILE_INFO_REQ", "TST_SIM_WRITE_REQ",
                                    "TST_SIM_2_READ_REQ", "TST_SIM_2_FILE_INFO_REQ", "TST_SIM_2_WRITE_REQ"},
                                   {"TST_SIM_READ_REQ", "TST_SIM_FILE_INFO_REQ", "TST_SIM_WRITE_REQ",
                                    "TST_SIM_READ_REQ", "TST_SIM_FILE_INFO_REQ", "TST_SIM_WRITE_REQ"}};
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].name, names[withEnum][i]) << i;
            int64_t simNum = -1;
            // Field() fails for the TST_SIM_2_ structs, which have no sim_num, and the check is
            // skipped. Otherwise i / 3 gives the SIM index: 0 for frames 0 to 2 and 1 for frames 3
            // to 5.
            if (t.target->Field(frames[i], "sim_num", simNum)) {
                EXPECT_EQ(simNum, static_cast<int64_t>(i / 3)) << i;
            }
        }
    }
}

// The text is read as pairs of hex digits in either case into exactly six bytes. Short paths are
// filled up with zeros and long ones cut, so 3f007f206f07ab loses its seventh byte. In 12G4
// nothing from the invalid digit on is taken over.
TEST(TstBuilders, SimPathText) {
    const struct {
        const char* path;
        const char* bytes;
    } cases[] = {{"3F007F20", "3F007F200000"},
                 {"3F0", "3F0000000000"},
                 {"3f007f206f07ab", "3F007F206F07"},
                 {"", "000000000000"},
                 {"7F", "7F0000000000"},
                 {"12G4", "120000000000"},
                 {"aBcDeF0123456789", "ABCDEF012345"}};
    for (const auto& c : cases) {
        const auto bytes = LumbrixTran::SimPathBytes(c.path);
        EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.begin(), bytes.end())), c.bytes) << c.path;
    }
}

// Data that is too long is refused as a whole rather than cut. The field has 8 bytes, so 9 fail
// and send nothing, while 8 pass and account for the single frame.
TEST(TstBuilders, SimWriteDataLongerThanItsFieldIsRefused) {
    BuilderEngine t;
    const std::vector<uint8_t> nine(9, 0x42);
    int out = 0;
    EXPECT_FALSE(t.engine.WriteSimFile(1, 0, 9, nine.data(), 0, &out));
    EXPECT_TRUE(t.Reported("Data of 9 bytes does not fit \"data\" of struct tst_sim_write_req_struct."));
    EXPECT_TRUE(t.engine.WriteSimFile(1, 0, 8, nine.data(), 0, &out));
    EXPECT_EQ(t.target->ReceivedCount(), 1u);
}

TEST(TstBuilders, WriteTargetMemoryLargerThanTheSendBufferIsRefused) {
    BuilderEngine t;
    // As long as the largest length tried below, so the pointer covers the positive lengths even
    // if a check should let one through.
    std::vector<uint8_t> data(LumbrixTran::kTstFrameSize, 0x11);
    int out = 0;
    // The data shares the payload with 16 bytes of header and struct, so kTstMaxPayload - 15 is
    // exactly one byte too long. The negative length must be caught as well, before it is used as
    // a size.
    for (int length : {LumbrixTran::kTstMaxPayload - 15, LumbrixTran::kTstFrameSize, -1}) {
        EXPECT_FALSE(t.engine.WriteTargetMemory(0x1000, data.data(), length, &out)) << length;
        EXPECT_TRUE(t.Reported("Data of " + std::to_string(length) + " bytes does not fit the send buffer."));
    }
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
    // The largest that fits: header 4 + typedef 12 + data.
    const int largest = LumbrixTran::kTstMaxPayload - 16;
    ASSERT_TRUE(t.engine.WriteTargetMemory(0x1000, data.data(), largest, &out));
    const TstCommand c = t.target->Received().back();
    EXPECT_TRUE(c.wellFormed);
    EXPECT_EQ(c.payload.size(), static_cast<size_t>(LumbrixTran::kTstMaxPayload));
    EXPECT_EQ(static_cast<uint16_t>(c.cmdLen),
              static_cast<uint16_t>(12 + largest)); // a 16-bit cmd_len keeps the low bits
}

TEST(TstBuilders, PacketsUpTo512Bytes) {
    // One byte above the limit, so the same buffer serves both the refused and the largest
    // accepted packet.
    const std::vector<uint8_t> data(513, 0x77);
    struct Case {
        const char* command;
        std::function<bool(LumbrixTran&, int)> send;
        const char* tooLong;
    } cases[] = {
        {"TST_KDWP_RECV_CMD",
         [&](LumbrixTran& e, int n) { return e.SendKdwpPacket(data.data(), n, nullptr); },
         "KDWP packet can't exceed 512 bytes"},
        {"TST_CTI_COMMAND_CMD",
         [&](LumbrixTran& e, int n) { return e.SendCtiPacket(data.data(), n, nullptr); },
         "CTI packet can't exceed 512 bytes"},
        {"TST_VC_CMD",
         [&](LumbrixTran& e, int n) { return e.SendVirtualChannelPacket(data.data(), n, 1, nullptr); },
         "Virtual Channel packet can't exceed 512 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        BuilderEngine t;
        EXPECT_FALSE(c.send(t.engine, 513));
        // Compares the whole list, so the refusal has to produce this one message and no second
        // one from a later stage.
        EXPECT_EQ(t.Messages(), std::vector<std::string>{c.tooLong});
        EXPECT_EQ(t.target->ReceivedCount(), 0u);
        ASSERT_TRUE(c.send(t.engine, 512));
        const TstCommand f = t.target->Received().back();
        EXPECT_EQ(f.name, c.command);
        // The limit counts the caller's data. The virtual channel command puts its channel byte in
        // front, which makes 1 + 512 = 513 bytes, and that is still accepted.
        const bool vc = std::string(c.command) == "TST_VC_CMD";
        EXPECT_EQ(f.cmdLen, vc ? 513 : 512);
        EXPECT_EQ(f.Body().size(), vc ? 513u : 512u);
        EXPECT_EQ(f.Body().back(), 0x77);
    }
}

TEST(TstBuilders, SimpleCommandTokens) {
    BuilderEngine t;
    t.target->AnswerSimpleAcks("TST_SIMPLE_CMD");
    int out = 0;
    ASSERT_TRUE(t.engine.SendUsbLoggingConnect(&out));
    EXPECT_TRUE(t.engine.simpleAckEvent.IsSet()); // the same token came back
    ASSERT_TRUE(t.engine.SendDntLoggingConnect(&out));
    // The token is advanced before it is used and wraps in 16 bits: from -1 the next command
    // carries 0, which is the third value in the list below.
    t.engine.simpleCommandToken = -1; // 0xFFFF
    // The target now acknowledges token 1 for the command with token 0. The builder still returns
    // true, as it doesn't wait; the mismatch shows in the event alone.
    t.target->SetTokenShift("TST_SIMPLE_CMD", 1);
    ASSERT_TRUE(t.engine.SendDntLoggingDisconnect(&out));
    EXPECT_FALSE(t.engine.simpleAckEvent.IsSet()); // reset before the send; another token came back
    std::vector<int64_t> tokens;
    for (const TstCommand& c : t.target->Received()) {
        int64_t token = -1;
        t.target->Field(c, "token", token);
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<int64_t>{2, 3, 0}));

    // Not over a link opened by name; not without the simple command names.
    t.engine.connectionType = 1;
    // Refused before sending, which the count of three frames at the end confirms.
    EXPECT_FALSE(t.engine.SendUsbLoggingDisconnect(&out));
    t.engine.connectionType = 0;
    BuilderEngine bare{BuilderEngine::Prepared{}};
    TestTargetDb db;
    // Declares the command and its fields but not tst_simple_command_type, so the builder has no
    // value to put into cmd. It returns false without a message.
    db.TstCommands({{"TST_SIMPLE_CMD", "unsigned short token; unsigned short cmd"}});
    ASSERT_TRUE(db.LoadInto(bare.engine.primaryDb));
    EXPECT_FALSE(bare.engine.SendUsbLoggingConnect(&out));
    EXPECT_TRUE(bare.Messages().empty());
    EXPECT_EQ(t.target->ReceivedCount(), 3u);
    EXPECT_EQ(bare.target->ReceivedCount(), 0u);
}

TEST(TstBuilders, SleepModeConfirmedAbortedOrSilent) {
    BuilderEngine t;
    // Confirmed on the third send.
    int sends = 0;
    // Stays silent for the first two frames. The confirmation has to end the resending at once, so
    // the count stays at 3.
    t.target->On("TST_SLEEP_MODE_CMD", [&](const TstCommand&, LoopbackTarget& target) {
        if (++sends == 3)
            target.Answer(125, target.Encoder().Report("tst_sleep_mode_report_struct", {{"token", 1}}));
    });
    // The pointer for the code may be null.
    EXPECT_TRUE(t.engine.SetSleepMode(false, nullptr));
    EXPECT_EQ(sends, 3);
    EXPECT_EQ(t.engine.sleepModeState, 0);
    // A cancel that came before the command does not end it: the events are reset first.
    BuilderEngine silent;
    silent.engine.AbortSleepMode();
    EXPECT_FALSE(silent.engine.SetSleepMode(true, nullptr));
    // The full number of sends proves that the earlier abort was forgotten. Had it still counted,
    // the call would have ended sooner.
    EXPECT_EQ(silent.target->ReceivedCount(), 102u);
    EXPECT_EQ(silent.engine.sleepModeState, 1);
}

TEST(TstBuilders, StopSoftwareTracerHandsBackTheReport) {
    BuilderEngine t;
    // Each address and time has its own value, so two fields swapped on the way into the reply
    // would be noticed.
    t.target->On("TST_ST_STOP_CMD", [](const TstCommand&, LoopbackTarget& target) {
        target.Answer(128,
                      target.Encoder().Report("tst_st_report_struct", {{"start_time1", 1},
                                                                       {"start_time2", 2},
                                                                       {"buffer_start_addr", 0x1000},
                                                                       {"buffer_end_addr", 0x2000},
                                                                       {"buffer_current_index_addr", 0x1800},
                                                                       {"time_scale_for_one_sec", 32768},
                                                                       {"buffer_wrap_around", 1}}));
    });
    SoftwareTraceBufferReply r;
    int out = 0;
    ASSERT_TRUE(t.engine.StopSoftwareTracer(r, &out));
    EXPECT_EQ(r.stStartTime1, 1);
    EXPECT_EQ(r.stStartTime2, 2);
    EXPECT_EQ(r.stBufferStart, 0x1000);
    EXPECT_EQ(r.stBufferEnd, 0x2000);
    EXPECT_EQ(r.stBufferCurrent, 0x1800);
    EXPECT_EQ(r.stTimeScale, 32768);
    EXPECT_TRUE(r.stWrapAround);
}

TEST(TstBuilders, SoftwareTracerStartWithoutWait) {
    BuilderEngine t;
    // The final false tells the builder not to wait. Because the target stays silent, status 0
    // can't come from an acknowledgement; it means that the command was sent.
    t.target->SetDelivery("TST_ST_START_CMD", LoopbackTarget::Delivery::Never);
    int status = 9;
    // A null address list is accepted with count 0. The filter list is ignored in the same way
    // when its count is 0, even though its pointer is set.
    EXPECT_TRUE(t.engine.StartSoftwareTracer(1, 1, 1, 1, 1, kWords, 0, 0, nullptr, 0, false, &status));
    EXPECT_EQ(status, 0);
    // More filter words than the field holds are refused.
    const uint32_t three[3] = {1, 2, 3};
    // task_filter holds two words, so three are refused, and so is a negative count. The frame
    // count of 1 below belongs to the first call.
    EXPECT_FALSE(t.engine.StartSoftwareTracer(1, 1, 1, 1, 1, three, 3, 0, nullptr, 0, false, &status));
    EXPECT_FALSE(t.engine.StartSoftwareTracer(1, 1, 1, 1, 1, three, -1, 0, nullptr, 0, false, &status));
    EXPECT_EQ(t.target->ReceivedCount(), 1u);
}

// A connect starts from 0xFB. The Mailrun connection type or kTarskEnabled adds 0x04, giving 0xFF,
// and kTarskRaruHeader adds 0x100, so both features together give 0x1FF. A disconnect sends 2
// whatever the features are.
TEST(TstBuilders, ConnectCommandInitCommands) {
    const struct {
        int connect;
        int connectionType;
        uint32_t features[2];
        uint32_t init;
    } cases[] = {
        {1, 0, {}, 0xFB},
        {1, kConnectionTypeMailrun, {}, 0xFF},
        {1, 0, {TargetCapability::kTarskEnabled}, 0xFF},
        {1, 0, {TargetCapability::kTarskRaruHeader}, 0x1FB},
        {1, 11, {TargetCapability::kTarskEnabled, TargetCapability::kTarskRaruHeader}, 0x1FF},
        {0, 11, {TargetCapability::kTarskEnabled, TargetCapability::kTarskRaruHeader}, 2},
    };
    for (const auto& c : cases) {
        BuilderEngine t;
        TargetCapability features;
        // Unused places in the array are zero and are skipped.
        for (uint32_t f : c.features)
            if (f)
                features.Set(f);
        t.engine.decoder.SetCapability(&features);
        t.engine.connectionType = c.connectionType;
        int out = 0;
        ASSERT_TRUE(t.engine.SendConnectCommand(c.connect, &out));
        int64_t connect = -1, init = -1;
        const TstCommand f = t.target->Received().back();
        ASSERT_TRUE(t.target->Field(f, "connect", connect));
        ASSERT_TRUE(t.target->Field(f, "init_cmds", init));
        EXPECT_EQ(connect, c.connect);
        EXPECT_EQ(init, c.init) << c.connectionType;
        // The decoder was given a pointer to the local features, which is destroyed before the
        // engine at the end of the loop body. It is therefore pointed back at the global
        // capability first.
        t.engine.decoder.SetCapability(&TargetCapability::Global());
    }
}

TEST(TstBuilders, ConnectCommandWithoutItsStruct) {
    TestTargetDb db;
    // The command exists, but its struct has neither connect nor init_cmds, so the builder can't
    // fill in a normal connect payload.
    db.TstCommands({{"TST_LUMBRIX_CONNECT_CMD", "unsigned int other"}});
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
    int out = 0;
    EXPECT_TRUE(t.engine.SendConnectCommand(0, &out)); // a disconnect sends nothing
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
    EXPECT_TRUE(t.engine.SendConnectCommand(1, &out)); // a connect sends the header + 1
    ASSERT_EQ(t.target->ReceivedCount(), 1u);
    // Five bytes are the 4-byte command header and a single payload byte.
    EXPECT_EQ(t.target->Received()[0].payload.size(), 5u);
    EXPECT_EQ(out, 0);
    // Without the header struct the load has no connection start command.
    BuilderEngine none{BuilderEngine::Prepared{}};
    // Nothing was loaded into this engine, so even the command header is undefined. Unlike the
    // case above, the connect then fails and says so.
    EXPECT_FALSE(none.engine.SendConnectCommand(1, &out));
    EXPECT_TRUE(none.Reported("The load hasn't supported connection start command."));
}

TEST(TstBuilders, ConnectCommandHoldsTheSendLock) {
    BuilderEngine t;
    // Starts as true so that the test also fails if the handler never runs.
    bool othersCouldLock = true;
    t.target->On("TST_LUMBRIX_CONNECT_CMD", [&](const TstCommand&, LoopbackTarget&) {
        // While the frame goes out, another thread cannot take the lock.
        std::thread other([&] {
            // Tried from another thread because a lock that its owner may take again would let the
            // sending thread through. A lock gained here is released at once, so that the engine
            // is not left blocked.
            othersCouldLock = t.engine.sendLock.TryLock();
            if (othersCouldLock)
                t.engine.sendLock.Unlock();
        });
        // Joined before the handler returns, so the attempt falls entirely within the send and its
        // result is complete before it is read.
        other.join();
    });
    int out = 0;
    ASSERT_TRUE(t.engine.SendConnectCommand(1, &out));
    EXPECT_FALSE(othersCouldLock);
}

TEST(TstBuilders, TestConnectionMismatches) {
    const struct {
        int token;
        const char* data;
        const char* message;
    } cases[] = {
        {0, "TestConn", nullptr},
        {5, "TestConn", "testconn_token 5 is not the same as token 0!"},
        {0, "TestCon!", "testconn_data TestCon! is not the same as data TestConn!"},
    };
    for (const auto& c : cases) {
        BuilderEngine t;
        t.target->On("TST_LUMBRIX_DATA_LOOPBACK_CMD", [&](const TstCommand&, LoopbackTarget& target) {
            Bytes report = target.Encoder().Report("tst_lumbrix_data_loopback_header_struct",
                                                   {{"token", c.token}, {"data_len", 8}});
            // Appends the eight characters without the terminating zero, matching data_len.
            report.insert(report.end(), c.data, c.data + 8);
            target.Answer(152, report);
        });
        int out = 0;
        // Both the token and the data have to match. Each failing case changes one of them, and
        // the exact message shows which comparison caught it.
        EXPECT_EQ(t.engine.TestConnection(&out), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(t.Messages(), std::vector<std::string>{c.message});
        }
    }
}

TEST(TstBuilders, ForceAssertUnderConnectionType2GoesTwice) {
    TestTargetDb db;
    DeclareBuilderTypes(db);
    // In the secondary database TST_FORCE_ASSERT_CMD has value 1, and the header consists of two
    // 32-bit fields. The frame for channel 2 therefore reads 01000000 for the command, 01000000
    // for the length and one zero byte, nine bytes in all.
    db.Secondary().TstCommands({{"TST_OTHER_CMD", ""}, {"TST_FORCE_ASSERT_CMD", ""}},
                               "unsigned int command_type; unsigned int cmd_len");
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb, &t.engine.secondaryDb));
    t.engine.connectionType = 2;
    int out = 0;
    ASSERT_TRUE(t.engine.ForceAssert(&out));
    ASSERT_EQ(t.target->ReceivedCount(), 1u);
    const std::vector<TstCommand> third = t.thirdTarget->Received();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(Hex(third[0].payload), "01000000010000"
                                     "0000"); // 8-byte header of the slave's database, + 1
    // A refusal on channel 2 makes the whole call fail, yet the primary still receives its second
    // frame. A false result thus doesn't mean that no target got the command.
    t.thirdTarget->SetRefuse(true);
    EXPECT_FALSE(t.engine.ForceAssert(&out));
    EXPECT_EQ(t.target->ReceivedCount(), 2u);
}

TEST(TstBuilders, ReopenPrimaryAndConnect) {
    BuilderEngine t;
    // The return value is a code, not a count: 2 when the connect command went out, 1 when the
    // send was refused or channel 0 has no module.
    EXPECT_EQ(t.engine.ReopenPrimaryAndConnect(1000), 2);
    ASSERT_EQ(t.target->ReceivedCount(), 1u);
    EXPECT_EQ(t.target->Received()[0].name, "TST_LUMBRIX_CONNECT_CMD");
    t.target->SetRefuse(true);
    EXPECT_EQ(t.engine.ReopenPrimaryAndConnect(1000), 1);
    t.engine.Channel(0).DetachModule();
    EXPECT_EQ(t.engine.ReopenPrimaryAndConnect(1000), 1);
}

TEST(TstBuilders, SetVisibleFilterEntry) {
    BuilderEngine t;
    // Starts with one module mask and one SAP, to tell replacing from merging. Module 4 goes from
    // 0x0001 to 0x00F0 and not to 0x00F1, module 6 is added, and the SAP set is left alone.
    t.engine.decoder.SetDecodeFilters({{4, 0x0001}}, {9});
    EXPECT_TRUE(t.engine.SetVisibleFilterEntry(4, 0x00F0));
    EXPECT_TRUE(t.engine.SetVisibleFilterEntry(6, 0x8000));
    EXPECT_EQ(t.engine.decoder.DecodeModuleFilter(),
              (std::map<uint32_t, uint16_t>{{4, 0x00F0}, {6, 0x8000}}));
    EXPECT_EQ(t.engine.decoder.DecodeSapFilter(), std::set<uint32_t>{9});
    // The filter entry acts on the engine's own decoder, so no command goes to the target.
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
    t.engine.Channel(0).DetachModule();
    EXPECT_FALSE(t.engine.SetVisibleFilterEntry(6, 1)); // no transport to switch
}

} // namespace

namespace {

// The sample target database carries every builder's command, struct and
// fields: each builder sends its command and reports nothing (no answers
// come back, so the waiting ones end without one).
TEST(TstBuilders, EveryBuilderFindsItsLayoutInTheSampleDatabase) {
    for (const Builder& b : Builders()) {
        SCOPED_TRACE(b.name);
        BuilderEngine t{BuilderEngine::Prepared{}};
        ASSERT_TRUE(FillSampleTargetDatabase(t.engine));
        // The rows' answers are not programmed here, so silence is the common condition for all of
        // them.
        t.target->SetDelivery(b.command, LoopbackTarget::Delivery::Never);
        int code = 0;
        // The returned bool is ignored because it differs by kind: builders that wait for an
        // answer fail without one, while the others succeed.
        b.call(t.engine, &code);
        // A missing command, struct or field would leave a message here. The front() after the
        // check is evaluated on failure alone, when the list is not empty.
        EXPECT_TRUE(t.Messages().empty()) << t.Messages().front();
        const std::vector<TstCommand> frames = t.target->Received();
        ASSERT_FALSE(frames.empty());
        // Looks at the first frame, since the sleep command is repeated while no confirmation
        // comes.
        EXPECT_EQ(frames[0].name, b.command);
        EXPECT_EQ(code, b.convention == Convention::Status ? 2 : 0); // no acknowledgement came
    }
}

} // namespace
