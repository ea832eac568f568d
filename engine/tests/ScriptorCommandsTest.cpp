// The script console's engine commands against a loopback target: the frames
// byte for byte, the reply waits and their ends, the texts of the engine log.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TstBuilderTestDb.h"

namespace {

// Command values in this order: 0, 1, ...
const std::vector<std::pair<std::string, std::string>> kCommands = {
    {"TST_REBOOT_TARGET_CMD", ""},
    {"TST_REBOOT_FOR_MMI_AUTO_TEST_CMD", ""},
    {"TST_UBDB_CMD", "unsigned int token; unsigned int command; unsigned int length; unsigned char buf[4]"},
    {"TST_SET_TRAP_MSG_CMD", "unsigned short count; unsigned short msg_id[1]"},
    {"TST_FILE_SAVE_CMD", "unsigned int token; unsigned int action; unsigned int seek_pos; unsigned int data_len; "
                          "unsigned int content_offset; unsigned char data[4]"},
    {"TST_QUERY_CTRL_BUF_MONITOR_DATA_CMD", "unsigned int token"},
    {"TST_QUERY_FLC_BUF_MONITOR_DATA_CMD", "unsigned int token"},
    {"TST_SET_TRAP_FILTER", "unsigned short sap_id; unsigned short pad; int is_trap"},
    {"TST_SET_TRAP_FILTER_ALL", "unsigned char trap_filter[4]"},
    {"TST_WRITE_GLOBAL_VARIABLE", "unsigned int size1; unsigned int size2"},
};

// Declares the commands and structures that the engine looks up by name when it builds a frame or
// reads a reply. The tests' expected bytes follow from these layouts, so changing a field here
// changes the hex texts below.
void DeclareScriptorTypes(TestTypeDb& db) {
    db.TstCommands(kCommands);
    // Ptrs has room for one offset; further offsets are appended behind the structure.
    db.Struct("GV_Struct", "unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; "
                           "unsigned int NbrOFPtr; unsigned short Ptrs[1]");
    // The explicit offsets pack the fields: length sits at 2, right behind the two single bytes,
    // where normal alignment would put it at 4.
    db.Struct("tst_ubdb_response_struct",
              "unsigned char token; unsigned char command; unsigned int length @ 2; unsigned char buf[2] @ 6");
    db.Struct("tst_file_save_report_headerstruct", "unsigned int token; unsigned int action; unsigned int fill_data_len");
    db.Struct("tst_query_buf_monitor_report_struct",
              "unsigned char token; unsigned char ack_type; unsigned short path_length; unsigned char buf[4]");
}

// An engine with a loopback target whose two processor databases both know the script commands, so
// a lookup gives the same layout in either.
class ScriptorEngine : public BuilderEngine {
public:
    ScriptorEngine() : BuilderEngine(Prepared{}) {
        TestTargetDb db;
        DeclareScriptorTypes(db);
        DeclareScriptorTypes(db.Secondary());
        EXPECT_TRUE(db.LoadInto(engine.primaryDb, &engine.secondaryDb));
    }
    // The payload of the i-th frame channel 0 received, as hex.
    std::string Payload(size_t i) const {
        // A missing frame becomes a text that matches no hex, so the comparison fails with a
        // readable message instead of reading past the end.
        const std::vector<TstCommand> r = target->Received();
        return i < r.size() ? Hex(r[i].payload) : std::string("<none>");
    }
    // The at() throws when no such frame arrived; -1 is what remains if the field is not filled
    // in.
    int64_t FieldOf(size_t i, const char* field) const {
        int64_t v = -1;
        target->Field(target->Received().at(i), field, v);
        return v;
    }
};

// Little-endian hex of a 32-bit value.
std::string Le32(uint32_t v) {
    // Shifts the bytes out one by one, lowest first, so the result does not depend on the host's
    // byte order: 0x0A gives "0A000000".
    return Hex({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

} // namespace

TEST(ScriptorCommands, RebootPairSendsHeaderAndOneByteOnBothTransports) {
    for (int which = 0; which < 2; ++which) {
        ScriptorEngine t;
        // With type 2 the command goes to the third target as well as to channel 0.
        t.engine.connectionType = 2;
        int out = 0;
        ASSERT_TRUE(which == 0 ? t.engine.RebootTarget(&out) : t.engine.RebootForMmiAutoTest(&out));
        // command_type, cmd_len = the one-byte payload struct, then the byte 0.
        const std::string expected = which == 0 ? "0000010000" : "0100010000";
        // For the first command: type 0 as "0000", length 1 as "0100", then the byte "00".
        EXPECT_EQ(t.Payload(0), expected);
        ASSERT_EQ(t.thirdTarget->ReceivedCount(), 1u);
        EXPECT_EQ(Hex(t.thirdTarget->Received()[0].payload), expected);
        // Channel 0 still accepts, so the failure below shows that one refusing transport is
        // enough to fail the command.
        t.thirdTarget->SetRefuse(true);
        EXPECT_FALSE(which == 0 ? t.engine.RebootTarget(&out) : t.engine.RebootForMmiAutoTest(&out));
    }
}

TEST(ScriptorCommands, InjectMessageSendsType101UpToTheFrameBuffer) {
    ScriptorEngine t;
    // The largest payload a frame takes. The pattern i * 7 runs through all 256 byte values before
    // it repeats, so shifted or lost bytes show up.
    std::vector<uint8_t> bytes(LumbrixTran::kTstMaxPayload);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(LumbrixTran::kTstMaxPayload, 65531);
    ASSERT_TRUE(t.engine.InjectMessage(bytes.data(), 65531));
    const std::vector<TstCommand> r = t.target->Received();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].wellFormed);
    // The bytes go out as they are under frame type 101, without the command header of the other
    // commands here.
    EXPECT_EQ(r[0].frameType, 101);
    EXPECT_EQ(r[0].payload, bytes);
    bytes.push_back(0);
    // One byte more is turned down before sending, so the target's count stays at 1.
    EXPECT_FALSE(t.engine.InjectMessage(bytes.data(), 65532));
    EXPECT_EQ(t.target->ReceivedCount(), 1u);
}

TEST(ScriptorCommands, CommandTokenAfter127Is1) {
    ScriptorEngine t;
    // The counter is advanced first and then returned: 126 gives 127, and 127 gives 1, never 0.
    t.engine.readToken = 126;
    EXPECT_EQ(t.engine.NextCommandToken(), 127);
    EXPECT_EQ(t.engine.NextCommandToken(), 1);
    // The UBDB command advances the same counter before it sends.
    t.engine.readToken = 127;
    // The target answers at once with the token it received. Without this reply the command would
    // wait until its time runs out.
    t.target->On("TST_UBDB_CMD", [](const TstCommand& c, LoopbackTarget& target) {
        target.Answer(TstReportType::kUbdbResponse, target.Encoder().UbdbResponse(
                                                        static_cast<uint8_t>(target.AnswerToken(c)), 0, {}));
    });
    std::string data;
    ASSERT_TRUE(t.engine.UbdbCommand(0, 0, data, nullptr));
    EXPECT_EQ(t.FieldOf(0, "token"), 1);
}

TEST(ScriptorCommands, UbdbOperationsLayOutLengthAndBuffer) {
    // One operation with the length field, the buffer bytes and the handling of the reply that it
    // should produce.
    struct Case {
        int operation;
        std::string length; // "length" field
        std::string buf;    // the bytes from "buf" on
        bool replaced;      // the reply text replaces the data
    };
    // Operations 1, 2, 3 and 5 put the byte 0x7E in front of "abcde", so the length is 1 + 5 = 6.
    // Operation 4 sends the text alone, and operation 0 states length 5 but leaves the buffer
    // zero.
    const Case cases[] = {
        {0, "05000000", "", false},           {1, "06000000", "7E6162636465", false},
        {2, "06000000", "7E6162636465", true}, {3, "06000000", "7E6162636465", false},
        {4, "05000000", "6162636465", false},  {5, "06000000", "7E6162636465", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ScriptorEngine t;
        // The command advances the counter before use, so the frame carries token 10.
        t.engine.readToken = 9;
        // Each operation gets the same "ok", which makes it visible that only 2 and 5 take the
        // reply text over.
        t.target->On("TST_UBDB_CMD", [](const TstCommand& cmd, LoopbackTarget& target) {
            target.Answer(TstReportType::kUbdbResponse,
                          target.Encoder().UbdbResponse(static_cast<uint8_t>(target.AnswerToken(cmd)), 2,
                                                        {'o', 'k'}));
        });
        std::string data = "abcde";
        ASSERT_TRUE(t.engine.UbdbCommand(c.operation, 0x7E, data, nullptr));
        // Header: type 2, cmd_len 16 + 5; token 10, command, length, buf.
        // The payload is header + struct + data length: the four bytes of
        // "buf" and the five further ones.
        std::string body = c.buf + std::string(2 * 9 - c.buf.size(), '0');
        // Nine bytes start at "buf". With 0x7E and the text six are used and three zeros remain;
        // for operation 0 all nine are zero. The length 0x15 is 21 in every case.
        EXPECT_EQ(t.Payload(0), "02001500" + Le32(10) + Le32(c.operation) + c.length + body);
        EXPECT_EQ(data, c.replaced ? "ok" : "abcde");
    }
}

TEST(ScriptorCommands, UbdbWaitEndsOnStopWithItsTimeOutText) {
    ScriptorEngine t;
    t.target->SetDelivery("TST_UBDB_CMD", LoopbackTarget::Delivery::Never);
    // The event is already set, so the wait ends immediately instead of lasting the 8 seconds that
    // the text names.
    AEvent stop(AEvent::ManualReset, true);
    std::string data = "x";
    EXPECT_FALSE(t.engine.UbdbCommand(1, 0, data, nullptr, &stop));
    const std::vector<std::string> m = t.Messages();
    ASSERT_EQ(m.size(), 1u);
    // Searching backwards from position 0 tests for a prefix only, because times that differ on
    // each run follow.
    EXPECT_EQ(m[0].rfind("UBDB operation: Failed to wait the response for 8 seconds! Time:from ", 0), 0u) << m[0];
    // A refusing transport: the send text.
    t.target->SetRefuse(true);
    // Sending fails before the wait is reached, so the text is the one for the send although the
    // stop event is still set.
    EXPECT_FALSE(t.engine.UbdbCommand(1, 0, data, nullptr, &stop));
    EXPECT_EQ(t.Messages().back().rfind("UBDB operation: Failed to send the command frame! Time:from ", 0), 0u);
}

TEST(ScriptorCommands, UbdbWaitDoesNotHoldTheSendLock) {
    ScriptorEngine t;
    t.target->SetDelivery("TST_UBDB_CMD", LoopbackTarget::Delivery::Never);
    AEvent stop;
    // The script thread gets no reply and stays in its wait until the stop event is set further
    // down.
    std::thread script([&] {
        std::string data;
        t.engine.UbdbCommand(0, 0, data, nullptr, &stop);
    });
    // The main program's command goes out while the script waits.
    while (t.target->ReceivedCount() < 1)
        std::this_thread::yield();
    int out = 0;
    // If the wait kept the send lock, this command could not go out while the script is waiting,
    // as stop is set only afterwards.
    EXPECT_TRUE(t.engine.RebootTarget(&out));
    stop.Set();
    // The thread uses the engine and the stop event by reference, so it has to end before they go
    // out of scope.
    script.join();
    EXPECT_EQ(t.target->ReceivedCount(), 2u);
}

TEST(ScriptorCommands, AReplyOfAnotherCommandDoesNotEndTheUbdbWait) {
    ScriptorEngine t;
    t.target->SetDelivery("TST_UBDB_CMD", LoopbackTarget::Delivery::Held);
    AEvent stop;
    // Starts as true so that the false checked below can only come from the command.
    bool result = true;
    std::string data = "old";
    std::thread script([&] { result = t.engine.UbdbCommand(2, 0, data, nullptr, &stop); });
    while (t.target->ReceivedCount() < 1)
        std::this_thread::yield();
    // A memory-range or tracer reply of the main program's command.
    t.engine.rangeReplyEvent.Set();
    // The two kinds of reply have separate events; with a shared one the script would wake here
    // and take over a text that is not its own.
    EXPECT_FALSE(t.engine.ubdbReplyEvent.IsSet());
    stop.Set();
    script.join();
    EXPECT_FALSE(result);
    // Operation 2 replaces the data on a reply, so the old text shows that none was accepted.
    EXPECT_EQ(data, "old");
}

TEST(ScriptorCommands, TrapMessagesCountAndIdsLittleEndian) {
    ScriptorEngine t;
    int out = 0;
    // The third id needs more than 16 bits: 0x10077 goes out as 0x0077, in bytes "7700".
    ASSERT_TRUE(t.engine.SetTrapMessages({0x1234, 0x5A, 0x10077}, &out));
    // cmd_len = 4 + 2 * 3; the count, the ids' low halves.
    EXPECT_EQ(t.Payload(0), "03000A00" "0300" "3412" "5A00" "7700" "0000");
}

TEST(ScriptorCommands, FileSaveSlicesTheRestBehindTheContent) {
    // The rest is the number of bytes behind the 3-byte content; the slices are the pieces it
    // should be sent in.
    struct Case {
        int32_t rest;
        std::vector<int32_t> slices;
    };
    // A slice takes up to 1024 bytes, so 2049 needs a third one for a single byte. With no rest
    // there is still one frame, because the content itself must be sent.
    const Case cases[] = {{0, {0}}, {2048, {1024, 1024}}, {2049, {1024, 1024, 1}}, {32768, std::vector<int32_t>(32, 1024)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        ScriptorEngine t;
        // Each slice is acknowledged with its own token and its length less the 3 content bytes,
        // so the acknowledged total comes to the rest.
        t.target->On("TST_FILE_SAVE_CMD", [](const TstCommand& cmd, LoopbackTarget& target) {
            int64_t token = 0, length = 0;
            target.Field(cmd, "token", token);
            target.Field(cmd, "data_len", length);
            target.Answer(TstReportType::kFileSave,
                          target.Encoder().FileSave(static_cast<int32_t>(token), 0, static_cast<int32_t>(length - 3)));
        });
        // The buffer begins with the content 1, 2, 3; the rest follows directly behind it.
        std::vector<uint8_t> buffer(3 + size_t(c.rest));
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<uint8_t>(i + 1);
        int32_t result = -1, last = -1;
        ASSERT_TRUE(t.engine.FileSave(20, 0, 0x40, 3 + c.rest, 3, buffer.data(), &result, &last, nullptr));
        const int32_t n = static_cast<int32_t>(c.slices.size());
        // Each slice takes the next token: for 2049 bytes these are 20, 21 and 22.
        EXPECT_EQ(last, 20 + n - 1);
        // The sum over all slices, for example 1024 + 1024 + 1 = 2049, and not the last report
        // alone.
        EXPECT_EQ(result, c.rest);
        const std::vector<TstCommand> r = t.target->Received();
        ASSERT_EQ(r.size(), c.slices.size());
        int32_t from = 3;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t len = c.slices[size_t(i)];
            // Each frame repeats the content before its own slice.
            std::vector<uint8_t> data = {1, 2, 3};
            data.insert(data.end(), buffer.begin() + from, buffer.begin() + from + len);
            from += len;
            // The length is the 24-byte structure plus content and slice: 24 + 3 + 1024 = 1051, in
            // bytes "1B04". The first frame keeps action 0 and the later ones carry 1. The four
            // closing zeros are the structure's own data field, which the appended data does not
            // use up.
            const std::string expected = "04" "00" + Hex({uint8_t(24 + 3 + len), uint8_t((24 + 3 + len) >> 8)}) +
                                         Le32(uint32_t(20 + i)) + Le32(i == 0 ? 0 : 1) + Le32(0x40) +
                                         Le32(uint32_t(3 + len)) + Le32(3) + Hex(data) + "00000000";
            ASSERT_EQ(Hex(r[size_t(i)].payload), expected) << i;
        }
    }
}

TEST(ScriptorCommands, FileSaveWaitsForTheLastTokenOnly) {
    ScriptorEngine t;
    // Replies to the first slice only: the save does not complete.
    t.target->On("TST_FILE_SAVE_CMD", [](const TstCommand& cmd, LoopbackTarget& target) {
        // 2048 bytes make two slices with tokens 5 and 6. Both get an answer for 5, so the last
        // token is never acknowledged.
        target.Answer(TstReportType::kFileSave, target.Encoder().FileSave(5, 0, 1024));
        (void)cmd;
    });
    // A zero time limit lets the wait end without slowing the test down.
    t.engine.SetUtTimeout(0);
    std::vector<uint8_t> buffer(2048);
    int32_t result = -1;
    EXPECT_FALSE(t.engine.FileSave(5, 2, 0, 2048, 0, buffer.data(), &result, nullptr, nullptr));
    // The caller's value is left alone when the save fails.
    EXPECT_EQ(result, -1);
}

TEST(ScriptorCommands, BufMonitorQueryComparesTheToken) {
    // A shift of 1 makes the target answer token 7 with 8.
    for (int shift : {0, 1}) {
        ScriptorEngine t;
        t.target->On("TST_QUERY_FLC_BUF_MONITOR_DATA_CMD", [](const TstCommand& cmd, LoopbackTarget& target) {
            // "p1" as UTF-16 with the low byte first: four bytes, which is what path_length
            // states.
            const Bytes path = {'p', 0, '1', 0};
            // The path's UTF-16 text follows the structure.
            Bytes report = target.Encoder().Report("tst_query_buf_monitor_report_struct",
                                                   {{"token", target.AnswerToken(cmd)}, {"ack_type", 1},
                                                    {"path_length", 4}});
            // Appended by hand, as the path starts behind the whole structure and not in its buf
            // field.
            report.insert(report.end(), path.begin(), path.end());
            target.Answer(147, report);
        });
        t.target->SetTokenShift("TST_QUERY_FLC_BUF_MONITOR_DATA_CMD", shift);
        std::string reply = "-";
        const bool ok = t.engine.QueryBufMonitorData(7, 1, reply, nullptr);
        // Type 6 is the FLC query in the command table, chosen here by the second argument 1; the
        // length 4 is the token alone.
        EXPECT_EQ(t.Payload(0), "0600" "0400" + Le32(7));
        if (shift == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(reply, "p1");
        } else {
            EXPECT_FALSE(ok);
            // On a wrong token the path in the report is dropped and the caller's text stays.
            EXPECT_EQ(reply, "-");
            EXPECT_TRUE(t.Reported("qctrlbufinfo_token 8 is not the same as token 7!"));
        }
    }
}

TEST(ScriptorCommands, TrapFiltersOnBothTransports) {
    ScriptorEngine t;
    t.engine.connectionType = 2;
    int out = 0;
    ASSERT_TRUE(t.engine.SetTrapFilter(0x1234, true, &out));
    ASSERT_TRUE(t.engine.SetTrapFilterAll(true, &out));
    ASSERT_TRUE(t.engine.SetTrapFilterAll(false, &out));
    // The id 0x1234 with its low byte first, two bytes of padding, then the flag as a 32-bit 1.
    EXPECT_EQ(t.Payload(0), "07000800" "3412" "0000" "01000000");
    // Switching everything on sets all bits of the four filter bytes; switching off sends zeros of
    // the same length.
    EXPECT_EQ(t.Payload(1), "08000400" "FFFFFFFF");
    EXPECT_EQ(t.Payload(2), "08000400" "00000000");
    EXPECT_EQ(t.thirdTarget->ReceivedCount(), 3u);
    t.thirdTarget->SetRefuse(true);
    // Channel 0 takes the frame, yet the refusing third target makes the whole call fail.
    EXPECT_FALSE(t.engine.SetTrapFilter(1, false, &out));
}

TEST(ScriptorCommands, WriteGlobalVariableWithItsPointerOffsets) {
    // Pointer offsets of a variable and the structure bytes expected for them.
    struct Case {
        std::vector<int32_t> pointers;
        std::string gv; // GV_Struct and the room for further offsets
    };
    // GV_Struct: ID, Type (+3), offset, size, NbrOFPtr, Ptrs[1] (+2): 24 bytes.
    const std::string head = Le32(0x77) + "01000000" + Le32(8) + Le32(2);
    // The count field tells how many offsets are valid. None and one need the same 24 bytes, since
    // the structure has room for one; three need two more entries, 24 + 2 * 2 = 28 bytes.
    const Case cases[] = {
        {{}, head + Le32(0) + "0000" "0000"},
        {{0x10}, head + Le32(1) + "1000" "0000"},
        {{0x10, 0x20, 0x30}, head + Le32(3) + "1000" "2000" "3000" "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointers.size());
        ScriptorEngine t;
        NamedTypeDef v;
        v.id = 0x77;
        v.typeCode = 1;
        v.offset = 8;
        v.byteSize = 2;
        v.pointers = c.pointers;
        const uint8_t data[2] = {0xAB, 0xCD};
        int out = 0;
        ASSERT_TRUE(t.engine.WriteGlobalVariable(v, data, 2, &out));
        // Two hex digits stand for one byte.
        const size_t g = c.gv.size() / 2;
        // Data, the two size fields and the structure: 2 + 8 + 24 = 34, or 38 with three offsets.
        // Both stay below 256, so the upper byte is 0.
        const std::string cmdLen = Hex({uint8_t(2 + 8 + g), 0});
        // The two sizes come first, so the receiver can tell where the structure ends and the data
        // begins.
        EXPECT_EQ(t.Payload(0), "0900" + cmdLen + Le32(uint32_t(g)) + Le32(2) + c.gv + "ABCD");
        // A size other than the data's sends nothing.
        EXPECT_FALSE(t.engine.WriteGlobalVariable(v, data, 1, &out));
        // Still the one frame of the first call, so the size is checked before anything is sent.
        EXPECT_EQ(t.target->ReceivedCount(), 1u);
    }
}

TEST(ScriptorCommands, WriteGlobalVariableReportsAMissingField) {
    TestTargetDb db;
    db.TstCommands(kCommands);
    // The same structure without its pointer count, which the command has to fill in.
    db.Struct("GV_Struct", "unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; "
                           "unsigned short Ptrs[1]");
    BuilderEngine t{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(t.engine.primaryDb));
    NamedTypeDef v;
    // Matches the size passed below, so the size check passes and the missing field is what fails
    // the call.
    v.byteSize = 1;
    const uint8_t data = 1;
    int out = 0;
    EXPECT_FALSE(t.engine.WriteGlobalVariable(v, &data, 1, &out));
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"NbrOfPtr is not defined in GV_Struct."});
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
}

TEST(ScriptorCommands, UnsupportedCommandIsTrueWithMinusTwo) {
    BuilderEngine t(true);
    int out = 0;
    // True does not mean sent: a command that the load lacks is no failure, and only the -2 in the
    // out value tells the caller.
    EXPECT_TRUE(t.engine.RebootTarget(&out));
    EXPECT_EQ(out, -2);
    // Cleared before each call so that an old -2 cannot stand in for a new one.
    out = 0;
    std::string data;
    EXPECT_TRUE(t.engine.UbdbCommand(1, 0, data, &out));
    EXPECT_EQ(out, -2);
    out = 0;
    EXPECT_TRUE(t.engine.SetTrapFilterAll(true, &out));
    EXPECT_EQ(out, -2);
    EXPECT_TRUE(t.Reported("This load doesn't support this TST command: TST_UBDB_CMD."));
    EXPECT_EQ(t.target->ReceivedCount(), 0u);
}

TEST(ScriptorCommands, UtTimeoutIgnoresNegativeValuesAndKeepsInfinite) {
    LumbrixTran e;
    e.SetUtTimeout(2500);
    EXPECT_EQ(e.commandTimeout, 2500);
    // A negative value is ignored and does not switch the limit off; waiting without end has its
    // own call.
    e.SetUtTimeout(-1);
    EXPECT_EQ(e.commandTimeout, 2500);
    e.SetUtTimeoutInfinite();
    EXPECT_EQ(e.commandTimeout, LumbrixTran::kNoUtTimeout);
}
