// The memory, variable, user-database and file commands typed in the
// console against a target inside the test: results, refusals before
// anything is sent, and the frames that went out.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptTargetFixture.h"
#include "TempDir.h"

namespace {

// Runs console commands against the loopback target. Tests script the target's answers with On,
// SetDelivery or the helpers here, run a line with Eval, and then look at the frames that arrived.
class MemoryCommandsTest : public ScriptTargetFixture {
protected:
    void SetUp() override {
        // Has to come first: the next line already uses target.
        ScriptTargetFixture::SetUp();
        // The bytes 1 to 8 differ from each other, so a wrong byte order or a wrong offset shows
        // in the result.
        target->AnswerMemoryReads("TST_READ_MEMORY_ADDR_CMD", 0x2000, {1, 2, 3, 4, 5, 6, 7, 8});
    }
    // The user-database answers: read data, or the exist byte.
    void AnswerUbdb(Bytes readData, Bytes existData) {
        // Takes both answers by value and copies them into the handler, which is called long after
        // this function has returned. A later call puts new answers in place.
        target->On("TST_UBDB_CMD", [readData, existData](const TstCommand& c, LoopbackTarget& t) {
            int64_t operation = 0;
            t.Field(c, "command", operation);
            // Operations other than 2 and 5, such as a write, get an empty reply, but they do get
            // one, so the command isn't left waiting.
            const Bytes reply = operation == 2 ? readData : operation == 5 ? existData : Bytes();
            // The answer repeats the token and the operation of the command it belongs to.
            t.Answer(TstReportType::kUbdbResponse,
                     t.Encoder().UbdbResponse(static_cast<uint8_t>(t.AnswerToken(c)), static_cast<uint8_t>(operation),
                                              reply));
        });
    }
    // The payload ("buf") of a UBDB frame.
    Bytes UbdbBuf(const TstCommand& c) {
        int64_t length = 0;
        target->Field(c, "length", length);
        // The start of the payload is looked up in the message database and not written down as a
        // number, so it follows the structure's layout.
        const int32_t at = engine.primaryDb.GetFieldOffset("buf", "tst_ubdb_cmd_struct", 0);
        const Bytes body = c.Body();
        return Bytes(body.begin() + at, body.begin() + at + length);
    }
};

// Forty hex digits, the 20 bytes a database index must have. Lower case matters: the same digits
// in upper case are refused.
const std::string kIndex = "00112233445566778899aabbccddeeff00112233";

// The target's bytes are read as little-endian units: 01 02 03 04 gives 04030201 as one long and
// 0201 0403 as two shorts. Bytes are the default format, and each unit is followed by a space, the
// last one too.
TEST_F(MemoryCommandsTest, ReadmemUnits) {
    Start();
    struct Case {
        const char* line;
        const char* result;
    };
    const Case cases[] = {
        {"readmem 0x2000 4 long", "0|04030201 "},
        {"readmem 0x2000 4 short", "0|0201 0403 "},
        {"readmem 0x2000 4 byte", "0|01 02 03 04 "},
        {"readmem 0x2000 4", "0|01 02 03 04 "},
        {"readmem 0x2000 8 long", "0|04030201 08070605 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Eval(c.line), c.result);
        // SentNames yields the frames since the last look; otherwise the second round would
        // already see two names.
        EXPECT_EQ(SentNames(), std::vector<std::string>{"TST_READ_MEMORY_ADDR_CMD"});
    }
}

// The limits are tried one step beyond: 1001 bytes for a read, 7501 nodes and a name of 512
// characters for a snapshot. Address 0 and size 0 are not errors: the command succeeds with an
// empty result and sends nothing.
TEST_F(MemoryCommandsTest, RefusedBeforeAnythingIsSent) {
    Start();
    struct Case {
        const char* line;
        const char* result;
    };
    // A size of -4 gets the same text as one that is too large. Six bytes can't be shown as longs
    // because 6 is no multiple of 4. The first dbdelete row has an index of 19 bytes, one short.
    const Case cases[] = {
        {"readmem 0x2000 1001", "1|max size: 1000 bytes\r\n"},
        {"readmem 0x2000 -4", "1|max size: 1000 bytes\r\n"},
        {"readmem 0x2000 6 long", "1|TCL readmem error: The read size 6 can not use long format display.\r\n"},
        {"readmem 0x2000 4 word", "1|TCL readmem error: The 3rd parameter must be \"byte\", \"short\" or \"long\".\r\n"},
        {"readmem 0 4", "0|"},
        {"readmem 0x2000 0", "0|"},
        {"readmem 0x20zz 4", "1|expected integer but got \"0x20zz\""},
        {"readmem 0x2000 four", "1|expected integer but got \"four\""},
        {"readmem 0x2000", "1|wrong # args: should be \"readmem <address> <size> [<format:byte/short/long>]\""},
        {"writemem 0x2000 0A", "1|Wrong Chars Input!"},
        {"writemem garbage 0a", "1|expected integer but got \"garbage\""},
        {"writemem 0 0a", "0|"},
        {"dbdelete 1 00112233445566778899aabbccddeeff001122", "1|DBIDX size: 20 bytes\r\n"},
        {"dbdelete 1 00112233445566778899AABBCCDDEEFF00112233", "1|Wrong Chars Input!"},
        {"dbdelete one 00112233445566778899aabbccddeeff00112233", "1|expected integer but got \"one\""},
        {"dbread 1 size 00112233445566778899aabbccddeeff00112233", "1|expected integer but got \"size\""},
        {"dbsnapshot f 1 two", "1|expected integer but got \"two\""},
        {"dbsnapshot f {*}[lrepeat 7501 1]",
         "1|dbsnapshot command error! The number of DB nodes to do snapshot: 7501, exceeds the number limitation "
         "7500!\r\n"},
        {"dbsnapshot [string repeat n 512] 1",
         "1|dbsnapshot command error! The length of the file name: 512, exceeds the length limitation 511!\r\n"},
        {"readgv g_no_such_var", "1|readgv error, the global variable: g_no_such_var is not defined.\r\n"},
        {"writegv g_no_such_var 1", "1|writegv error: the global variable: g_no_such_var is not defined.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Eval(c.line), c.result);
        // Checked after each row, so a frame that slips out is reported with the line that caused
        // it.
        EXPECT_TRUE(Sent().empty());
    }
    // One byte above the limit, since each "0a" stands for one byte. The dbwrite line below does
    // the same for its own limit.
    EXPECT_EQ(Eval("writemem 0x2000 [string repeat 0a 4001]"), "1|max size: 4000 bytes\r\n");
    EXPECT_EQ(Eval("dbwrite 1 " + kIndex + " [string repeat 0a 63501]"), "1|max buffer size: 63500 bytes\r\n");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MemoryCommandsTest, NotConnected) {
    Start();
    // Done after Start and through the shared state, which the commands ask each time they run.
    ScriptorState::Instance().connected = false;
    for (const char* line : {"readmem 0x2000 4", "writemem 0x2000 0a", "readgv g_rrc_state", "dbreset",
                             "dbexist 1 " "00112233445566778899aabbccddeeff00112233", "uploadfile a b",
                             "downloadfile a b"}) {
        SCOPED_TRACE(line);
        // Unlike the text of the main-frame commands, this one has no line end.
        EXPECT_EQ(Eval(line), "1|Please connect to the target first!!!");
    }
    EXPECT_TRUE(Sent().empty());
}

// Checks how the hex text becomes bytes: blanks and line ends between digits are skipped, a single
// digit left at the end is dropped, and an empty text still sends a frame, with length 0.
TEST_F(MemoryCommandsTest, WritememBytes) {
    Start();
    struct Case {
        const char* line;
        Bytes data;
    };
    const Case cases[] = {{"writemem 0x2000 \"0a 0b\\n0c\"", {0x0a, 0x0b, 0x0c}},
                          {"writemem 0x2000 0a0", {0x0a}},
                          {"writemem 0x2000 {}", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Eval(c.line), "0|");
        const std::vector<TstCommand> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "TST_WRITE_MEMORY_CMD");
        const Bytes body = sent[0].Body();
        // The body starts with the address and the length, 4 bytes each with the low byte first,
        // so the data begins at 8.
        EXPECT_EQ(LoadLe32(body.data()), 0x2000u);
        EXPECT_EQ(LoadLe32(body.data() + 4), c.data.size());
        EXPECT_EQ(Bytes(body.begin() + 8, body.begin() + 8 + static_cast<long>(c.data.size())), c.data);
    }
}

// Goes through the database commands in two batches, taking the frames after each, so the indexes
// into sent start again at 0 for the second.
TEST_F(MemoryCommandsTest, UserDatabase) {
    // The exist answer has two bytes, but dbexist shows just the first, as "1 ".
    AnswerUbdb({0xaa, 0xbb}, {1, 7});
    Start();
    EXPECT_EQ(Eval("dbexist 1 " + kIndex), "0|1 ");
    // The index may be broken up by spaces and line ends; it still has to come to 20 bytes.
    EXPECT_EQ(Eval("dbread 3 2 {0011223344 5566778899\naabbccddeeff00112233}"), "0|aa bb ");
    std::vector<TstCommand> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    Bytes read = UbdbBuf(sent[1]);
    // The database id as flag byte, the index, DBSIZE (16 bits).
    ASSERT_EQ(read.size(), 23u);
    EXPECT_EQ(read[0], 3);
    EXPECT_EQ(read[1], 0x00);
    // Last byte of the index: 1 flag byte + 20 index bytes + 2 size bytes make the 23 expected
    // above.
    EXPECT_EQ(read[20], 0x33);
    EXPECT_EQ(read[21], 2);
    EXPECT_EQ(read[22], 0);
    // Sends a read like dbread but returns an empty result; the bytes are left in a buffer that is
    // reached through MemoryCommands.
    EXPECT_EQ(Eval("dbreadtobuf 3 2 " + kIndex), "0|");
    EXPECT_EQ(MemoryCommands::DbReadBuffer(), (std::vector<uint8_t>{0xaa, 0xbb}));
    EXPECT_EQ(Eval("dbwrite 258 " + kIndex + " 0102"), "0|");
    EXPECT_EQ(Eval("dbsnapshot ab 5 70000"), "0|");
    EXPECT_EQ(Eval("dbreset ignored words"), "0|");
    sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    const Bytes write = UbdbBuf(sent[1]);
    // Flag byte, index and 16-bit size take 23 bytes, and the two data bytes follow.
    ASSERT_EQ(write.size(), 25u);
    EXPECT_EQ(write[0], 2); // 258's low byte
    EXPECT_EQ(Bytes(write.begin() + 21, write.end()), (Bytes{2, 0, 1, 2}));
    const Bytes snapshot = UbdbBuf(sent[2]);
    // First the length of the name in bytes: "ab" and its zero in UTF-16 are 3 * 2 = 6. Then come
    // the name, the number of nodes (2) and each node in 32 bits with the low byte first: 70000 is
    // 0x00011170 and goes out as 70 11 01 00.
    EXPECT_EQ(snapshot, (Bytes{6, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0x70, 0x11, 1, 0}));
    AnswerUbdb({}, {});
    // An answer without the exist byte counts as a failure, not as "does not exist".
    EXPECT_EQ(Eval("dbexist 1 " + kIndex), "1|Failed to check DB exist");
}

// A one-byte variable is shown as a single number, "0x07", and a larger one as a row of bytes with
// a space after each. Ids and sizes come from the loaded database, and at() throws if a name is
// not in it.
TEST_F(MemoryCommandsTest, ReadgvValues) {
    const NamedTypeDef& status = engine.globalVariables.at("g_mm_reg_status");
    const NamedTypeDef& plmn = engine.globalVariables.at("g_serving_plmn");
    AnswerVariables({{status.id, Bytes{0x07}}, {plmn.id, Bytes(static_cast<size_t>(plmn.byteSize), 0x21)}});
    Start();
    EXPECT_EQ(Eval("readgv g_mm_reg_status"), "0|0x07");
    std::string bytes;
    for (int i = 0; i < plmn.byteSize; ++i)
        bytes += "21 ";
    EXPECT_EQ(Eval("readgv g_serving_plmn"), "0|" + bytes);
}

// A target that never answers: the read is tried twice, each time ended by
// its watchdog.
TEST_F(MemoryCommandsTest, ReadgvOnASilentTarget) {
    target->SetDelivery("TST_READ_GLOBAL_VARIABLE", LoopbackTarget::Delivery::Never);
    MemoryCommands::SetReadWatchdogMs(100);
    Start();
    // A pattern and not a fixed text, because the elapsed time varies from run to run.
    const std::string timeout = "Error: ReadVar timeout!\r\ntime:\\d+, readvar..timeout error\r\n";
    const std::string out = Eval("readgv g_mm_reg_status");
    EXPECT_TRUE(std::regex_match(out, std::regex(timeout + "Retry readvar again...\r\n" + timeout +
                                                 "1\\|Can't read the global variable: g_mm_reg_status. Please check "
                                                 "the connection.\r\n")))
        << out;
    // One frame for the first try and one for the retry; after that the command gives up.
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"TST_READ_GLOBAL_VARIABLE", "TST_READ_GLOBAL_VARIABLE"}));
    const std::string mem = Eval("readmem 0x3000 4");
    EXPECT_NE(mem.find("0|"), std::string::npos) << mem; // memory reads are answered
}

// Answers that come about when the watchdog expires: whichever wins, the
// command ends cleanly and the next read starts afresh.
TEST_F(MemoryCommandsTest, AnswersAtTheWatchdogsExpiry) {
    // Held answers stay at the target until DeliverHeld, which lets the test choose the moment of
    // arrival.
    target->SetDelivery("TST_READ_MEMORY_ADDR_CMD", LoopbackTarget::Delivery::Held);
    MemoryCommands::SetReadWatchdogMs(30);
    Start();
    // The answer is let go 25 to 34 ms after the request is seen, on both sides of the 30 ms
    // watchdog: round 0 waits 25 ms, round 5 waits 30 and round 9 waits 34.
    for (int i = 0; i < 25; ++i) {
        std::thread late([&] {
            // The count runs on over the rounds, so round i waits for request number i + 1.
            while (target->ReceivedCount() <= static_cast<size_t>(i))
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(25 + i % 10));
            target->DeliverHeld();
        });
        const std::string out = Eval("readmem 0x2000 4");
        // The thread has to be finished before the next round: it reads i by reference, and an
        // answer still to be delivered would fall into the next read.
        late.join();
        // The failure is searched for and not compared as a whole, since a read that times out may
        // print to the console before its result.
        EXPECT_TRUE(out == "0|01 02 03 04 " || out.find("1|Can't read memory: 0x2000. Please check the connection.") !=
                                                  std::string::npos)
            << out;
    }
}

// A stop asked for while a read waits ends the read at once (the watchdog's
// own time-out is an hour): not as a time-out, and the retry that follows a
// failed read never reaches the target.
TEST_F(MemoryCommandsTest, StopDuringARead) {
    target->SetDelivery("TST_READ_GLOBAL_VARIABLE", LoopbackTarget::Delivery::Never);
    MemoryCommands::SetReadWatchdogMs(3600 * 1000);
    // Raised along with the watchdog, so that neither limit can end the read before the stop does.
    engine.waitTimes.limit = 3600 * 1000;
    Start();
    // Pushed and not run through Eval, which would wait for the result; this thread must stay free
    // to ask for the stop.
    thread->PushCommand("readgv g_mm_reg_status");
    // The request is at the target: the read waits for the answer.
    while (target->ReceivedCount() == 0)
        std::this_thread::yield();
    thread->RequestStop();
    thread->Join();
    queue.Pump();
    // Gathers what the thread left behind; after Join nothing more is added.
    for (const std::string& text : thread->TakeOutput())
        console.output += text;
    EXPECT_EQ(SentNames(), std::vector<std::string>{"TST_READ_GLOBAL_VARIABLE"});
    EXPECT_EQ(console.output.find("ReadVar timeout"), std::string::npos) << console.output;
    // The notice of a retry is still printed, which together with the single frame above shows
    // that the second try began but sent nothing.
    EXPECT_NE(console.output.find("Retry readvar again...\r\n"), std::string::npos) << "the read failed";
}

TEST_F(MemoryCommandsTest, DownloadChunks) {
    // Each slice is saved and answered with the bytes it carried.
    std::vector<Bytes> files;
    // Plays the receiving side and puts the slices together again in files, one entry for each
    // download.
    target->On("TST_FILE_SAVE_CMD", [&files](const TstCommand& c, LoopbackTarget& t) {
        int64_t action = 0, length = 0, content = 0, token = 0;
        t.Field(c, "action", action);
        t.Field(c, "data_len", length);
        t.Field(c, "content_offset", content);
        t.Field(c, "token", token);
        const Bytes body = c.Body();
        // Five fields of 4 bytes each stand before the data.
        const size_t at = 20; // token, action, seek_pos, data_len, content_offset
        // Action 0 opens a new file. It has to come first, because the insert below needs an entry
        // to add to.
        if (action == 0)
            files.emplace_back();
        // data_len covers the path and the content, and content_offset is where the content
        // starts. With the 18-byte path used here, a slice's content runs from 20 + 18 to 20 +
        // data_len.
        files.back().insert(files.back().end(), body.begin() + static_cast<long>(at + content),
                            body.begin() + static_cast<long>(at + length));
        // Confirms the content bytes alone, without the path in front of them.
        t.Answer(TstReportType::kFileSave, t.Encoder().FileSave(static_cast<int32_t>(token),
                                                                static_cast<int32_t>(action),
                                                                static_cast<int32_t>(length - content)));
    });
    TempDir dir;
    Start();
    struct Case {
        size_t size;
        size_t frames;
    };
    // An empty file still takes one frame, so the target gets to create it. With 1024 content
    // bytes in a slice, 32768 would fit in 32 frames; 33 are expected because a slice holds less
    // than that.
    for (const Case& c : {Case{0, 1}, Case{32768, 33}, Case{40000, 40}}) {
        SCOPED_TRACE(c.size);
        Bytes content(c.size);
        // Neighbouring bytes differ (1, 8, 15, ...), so a slice that is off by a few bytes doesn't
        // go unnoticed.
        for (size_t i = 0; i < c.size; ++i)
            content[i] = static_cast<uint8_t>(i * 7 + 1);
        const std::string path = dir.File("source.bin");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the command opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                     static_cast<std::streamsize>(content.size()));
        // Four backslashes here are two in the script, which Tcl turns into one.
        EXPECT_EQ(Eval("downloadfile " + path + " C:\\\\x.bin"), "0|");
        const std::vector<TstCommand> sent = Sent();
        EXPECT_EQ(sent.size(), c.frames);
        // Guards files.back() below, which must not be called on an empty vector.
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(files.back(), content);
        // The path leads every slice: "C:\x.bin" in UTF-16 with its zero.
        int64_t content16 = 0;
        // Taken from the last slice. The path has 8 characters and a zero: 9 units of 2 bytes, 18
        // in all.
        target->Field(sent.back(), "content_offset", content16);
        EXPECT_EQ(content16, 18);
    }
    EXPECT_EQ(Eval("downloadfile " + dir.File("absent.bin") + " x"),
              "1|TCL downloadfile: Failed to open file: " + dir.File("absent.bin") + ".\r\n");
    // 242 characters take 484 bytes, and the closing zero brings them to 486, over the limit. The
    // source file is still there from the last round, so the path's length is the sole reason to
    // refuse.
    EXPECT_EQ(Eval("downloadfile " + dir.File("source.bin") + " [string repeat p 242]"),
              "1|TCL downloadfile: The target path " + std::string(242, 'p') +
                  " is too long! max size: 484 bytes\r\n");
    EXPECT_TRUE(Sent().empty());
}

} // namespace
