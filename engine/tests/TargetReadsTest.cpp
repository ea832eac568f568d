// Reads out of the target end to end: the engine builds and sends the
// requests, the loopback target answers them as report frames, the decoder
// hands the answers to the engine's reply callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "RecordingReceivers.h"
#include "ReportHeaders.h"
#include "SampleTargetDatabase.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"
#include "commModule.h"

namespace {

// The commands are named here once. The same names go to the type database, to the target's
// handlers and into the checks on the sent frames, so a name that differs in one place leaves a
// request without an answer.
constexpr const char* kRead = "TST_READ_MEMORY_ADDR_CMD";
constexpr const char* kReadFcore = "TST_READ_FCORE_MEMORY_ADDR_CMD";
constexpr const char* kRange = "TST_QUERY_MEMORY_RANGE_CMD";
constexpr const char* kFcoreRange = "TST_QUERY_FCORE_MEMORY_RANGE_CMD";
constexpr const char* kVariable = "TST_READ_GLOBAL_VARIABLE";
constexpr const char* kTransfer = "TST_FILE_TRANSFER_CMD";
constexpr const char* kRaze = "TST_RAZE_QUERY_HEADER_CMD";
// These two report types are passed to Answer as plain numbers, while the other reports use
// TstReportType.
constexpr uint8_t kFileTransferReport = 126;
constexpr uint8_t kRazeHeaderReport = 146;
// Target address of the first byte of a test's memory vector: offset 10 of the vector is read at
// 0x100A.
constexpr uint32_t kBase = 0x1000;

// The field lists fix the offsets the tests rely on. The memory command comes to 1 + 3 + 4 + 2 + 2
// + 4 + 4 = 20 bytes. In the file-transfer command, buf starts at offset 12, behind three 4-byte
// fields. A change here shifts the expected command lengths and payload bytes below.
const std::vector<std::pair<std::string, std::string>>& ReadCommands() {
    static const std::vector<std::pair<std::string, std::string>> commands = {
        {kRead, "unsigned char token; unsigned char pad[3]; unsigned int address; unsigned short length; "
                "unsigned short pad2; unsigned int mem_type; unsigned int access_type"},
        {kReadFcore,
         "unsigned char token; unsigned char pad[3]; unsigned int address; unsigned short length; "
         "unsigned short pad2; unsigned int mem_type; unsigned int access_type"},
        {kRange, ""},
        {kFcoreRange, ""},
        {kVariable, "unsigned int token; int data"},
        {kTransfer,
         "unsigned int token; unsigned int start_address; unsigned int buf_length; unsigned char buf[4]"},
        {kRaze, ""},
    };
    return commands;
}

// The target build: the read commands (tst_read_memory_addr_cmd_struct
// serves both memory commands), GV_Struct, and the report structures. With
// listForm the memory-range report is the form with token and last flag.
void DeclareReadTypes(TestTargetDb& db, bool listForm) {
    PsFrameBuilder::DeclareHeaderTypes(db);
    db.TstCommands(ReadCommands());
    db.Typedef("tst_read_memory_addr_cmd_struct", "struct tst_read_memory_addr_cmd_struct");
    db.Struct("GV_Struct", "unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; "
                           "unsigned int NbrOFPtr; unsigned short Ptrs[1]");
    if (listForm) {
        // One entry is 8 bytes: token at 0, last at 1, mem_type_num at 2, value at 4.
        // RangeListTest reads the reports at these offsets.
        db.Struct("tst_query_memory_range_report_struct",
                  "kal_uint8 token; kal_uint8 last; kal_uint16 mem_type_num; kal_uint32 value");
        db.Struct(
            "tst_read_memory_addr_report_struct",
            "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; kal_uint32 address; kal_uint32 length; "
            "kal_uint8 buf[4]");
        // Both forms use the same structure name for the memory-range report, so the list form
        // returns before DeclareReportHeaders, which serves the other form.
        return;
    }
    DeclareReportHeaders(db);
}

// The factor 7 runs through all 256 byte values before it repeats, and i / 251 breaks that repeat:
// bytes 0, 256 and 512 are 0, 1 and 2. Data from one 256-byte or 512-byte chunk therefore can't
// pass for the data of its neighbour when it lands in the wrong place.
Bytes Pattern(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// Little-endian: bytes 0x34, 0x12, 0, 0 give 0x1234. The top byte is widened to uint32_t first,
// because shifting a promoted int by 24 would run into its sign bit for values from 0x80 up. Four
// bytes must exist from `at` on.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// gtest builds a new fixture for each test, so tokens, messages, handlers and received frames
// start afresh. A test installs its answers with one of the Answer helpers or target->On, calls
// the engine, and then checks three things: the result, the engine's state and the frames the
// target recorded.
class TargetReadsTest : public ::testing::Test {
protected:
    // An engine over the read build with loopback targets on channels 0 and
    // 2, every wait shortened to 0, sleep mode off.
    explicit TargetReadsTest(bool listForm = false) {
        TestTargetDb db;
        DeclareReadTypes(db, listForm);
        // EXPECT and not ASSERT: the fatal gtest macros return from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(db.LoadInto(engine.primaryDb));
        EXPECT_TRUE(db.LoadInto(engine.secondaryDb));
        engine.waitTimes.fcoreRange = 0;
        // The transfer tests count on 0, where a transfer from offset 0 sends sixteen requests.
        // With 1 it sends a single one, and tests that want this set it themselves.
        engine.sleepModeState = 0;
    }

    std::vector<std::string> Messages() const { return rig.Messages(); }

    // Looks a field up by name in the recorded command. An unknown name fails the test but doesn't
    // stop it, and yields -1. The 64-bit result keeps an unsigned 0xFFFFFFFF apart from that -1.
    int64_t Field(const TstCommand& c, const char* path) const {
        int64_t v = -1;
        EXPECT_TRUE(target->Field(c, path, v)) << path;
        return v;
    }

    // Waits until the target has received count frames (the caller runs on
    // another thread).
    void WaitForFrames(size_t count) {
        for (;;) {
            // The reset has to come before the count is read. A frame that arrives after the reset
            // sets the event again and the wait returns; with the order swapped, a frame arriving
            // between the check and the reset would be forgotten and the wait could hang.
            target->frameArrived.Reset();
            if (target->ReceivedCount() >= count)
                return;
            target->frameArrived.Wait();
        }
    }

    // Memory reads answered from `memory` at kBase, except the chunks whose
    // index (in arrival order) is in `lost`; a chunk in `longer` gets 8 bytes
    // more than it asked for.
    void AnswerMemory(const Bytes& memory, std::vector<int> lost = {}, std::vector<int> longer = {},
                      const char* command = kRead) {
        // The counter sits behind a shared pointer because the handler outlives this call and its
        // by-value captures are const. Copies of the handler still share one count.
        auto count = std::make_shared<int>(0);
        target->On(command, [=, this](const TstCommand& c, LoopbackTarget& t) {
            // Counted before the loss check, so a lost request uses up an index too: with lost =
            // {1}, requests 0, 2 and 3 are answered.
            const int index = (*count)++;
            for (int l : lost)
                if (l == index)
                    return;
            const int64_t address = Field(c, "address");
            int64_t length = Field(c, "length");
            for (int l : longer)
                if (l == index)
                    length += 8;
            // 0xAB marks the bytes that lie outside `memory`. For a 40-byte memory, a chunk at
            // offset 30 that asks for 10 bytes and is in `longer` gets 18: ten real ones and eight
            // times 0xAB. The tests fill their guard bytes with 0xEE, so the two can be told
            // apart.
            Bytes data(static_cast<size_t>(length), 0xAB);
            for (size_t i = 0; i < data.size(); ++i) {
                // Signed 64-bit arithmetic: an address below kBase gives a negative offset that
                // the check rejects, and not a huge index.
                const int64_t at = address - kBase + int64_t(i);
                if (at >= 0 && at < int64_t(memory.size()))
                    data[i] = memory[static_cast<size_t>(at)];
            }
            t.Answer(TstReportType::kMemoryRead,
                     t.Encoder().MemoryRead(static_cast<uint8_t>(t.AnswerToken(c)),
                                            static_cast<uint32_t>(address), data));
        });
    }

    // The target's answer to a file-transfer request: the 512 bytes of file
    // at its start_address (fewer at the end, none past it) and `extra`
    // bytes more, after the report structure and the request's path.
    Bytes FileReport(const TstCommand& c, LoopbackTarget& t, const Bytes& file, int extra) const {
        // A start of -1 becomes 0xFFFFFFFF here, which is past the end of the test files and gives
        // an answer without file data.
        const uint32_t start = static_cast<uint32_t>(Field(c, "start_address"));
        const uint32_t pathBytes = static_cast<uint32_t>(Field(c, "buf_length"));
        const Bytes body = c.Body();
        // Clamped to the file size so that the subtraction in the next line can't wrap. For a
        // 1300-byte file, start 1024 gives 276 bytes, and start 1536 gives from = 1300 and none.
        const size_t from = start < file.size() ? start : file.size();
        const size_t n = std::min<size_t>(512, file.size() - from) + static_cast<size_t>(extra);
        Bytes report = t.Encoder().Report("tst_file_transfer_report_header_struct",
                                          {{"token", t.AnswerToken(c)},
                                           {"start_address", start},
                                           {"path_length", pathBytes},
                                           {"data_length", static_cast<int64_t>(n)}});
        // The path begins at byte 12 of the request body, after token, start_address and
        // buf_length. It is sent back between the report structure and the file data, and
        // path_length tells where the data begins.
        report.insert(report.end(), body.begin() + 12, body.begin() + 12 + pathBytes);
        // Extra bytes continue with the file's own content where there is any; 0xCD stands in only
        // past its end.
        for (size_t i = 0; i < n; ++i)
            report.push_back(from + i < file.size() ? file[from + i] : 0xCD);
        return report;
    }

    // File transfers answered from `file`, except the requests whose index
    // (in arrival order) is in `lost`.
    void AnswerFile(const Bytes& file, std::vector<int> lost = {}, int extra = 0) {
        // The index runs on over retries and later transfers of the same test. With sixteen
        // requests in the first round, 15 is its last request and 16 is the retry.
        auto count = std::make_shared<int>(0);
        target->On(kTransfer, [=, this](const TstCommand& c, LoopbackTarget& t) {
            const int index = (*count)++;
            for (int l : lost)
                if (l == index)
                    return;
            t.Answer(kFileTransferReport, FileReport(c, t, file, extra));
        });
    }

    // Must stay ahead of the next two members: members are initialized in the order of
    // declaration, and both take their value from rig.
    BuilderEngine rig{BuilderEngine::Prepared{}};
    LumbrixTran& engine = rig.engine;
    LoopbackTarget* target = rig.target;
};

// ---------------------------------------------------------------- memory

struct ChunkCase {
    uint32_t total;
    uint32_t step;
    // Expected length field of each request in sending order. Its size is also the expected number
    // of requests: total divided by step, rounded up.
    std::vector<int64_t> lengths;
};

// Only adds the parameter to the fixture, so each case runs on its own engine and target.
class MemoryChunks : public TargetReadsTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(MemoryChunks, ReadInChunksWithConsecutiveTokens) {
    const ChunkCase& k = GetParam();
    const Bytes memory = Pattern(k.total);
    AnswerMemory(memory);
    // A start value other than the initial 1 shows that the read continues from the engine's token
    // and doesn't begin a count of its own.
    engine.readToken = 5;
    // The last 4 bytes are a guard: they must still hold 0xEE after the read.
    Bytes buffer(k.total + 4, 0xEE);
    int out = 0;
    // The false after the buffer picks kRead; the next test passes true and gets kReadFcore. The 3
    // must arrive as mem_type, and out ends at 0 when the commands were sent.
    ASSERT_TRUE(engine.ReadMemory(kBase, k.total, k.step, buffer.data(), false, 3, true, &out));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + k.total), memory);
    EXPECT_EQ(Bytes(buffer.end() - 4, buffer.end()), Bytes(4, 0xEE));
    const auto sent = target->Received();
    ASSERT_EQ(sent.size(), k.lengths.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].name, kRead);
        EXPECT_EQ(Field(sent[i], "token"), int64_t(5 + i));
        // Addresses advance by the full step even when the last chunk is shorter: for 1000 bytes
        // by 256, the fourth request starts at 0x1300 and asks for 232.
        EXPECT_EQ(Field(sent[i], "address"), int64_t(kBase + i * k.step));
        EXPECT_EQ(Field(sent[i], "length"), k.lengths[i]);
        EXPECT_EQ(Field(sent[i], "mem_type"), 3);
        EXPECT_EQ(Field(sent[i], "access_type"), 0x24540002);
        EXPECT_EQ(sent[i].cmdLen, 20);
        // cmdLen counts the 20-byte structure alone, while the payload also holds the 4-byte
        // header in front of it.
        EXPECT_EQ(sent[i].payload.size(), 4u + 20u);
    }
    EXPECT_EQ(engine.readToken, int32_t(5 + k.lengths.size()));
    // A destination left behind would let a late reply write into a buffer the caller may have
    // freed, and a busy flag left at 1 would refuse the next read.
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
    EXPECT_EQ(engine.memoryWaitBusy, 0);
    EXPECT_EQ(engine.lastReadAddress, "0x1000");
    EXPECT_EQ(engine.decoder.PendingReadLabel(), "0x1000");
    EXPECT_TRUE(Messages().empty());
}

// One case with a shorter last chunk, one exact multiple that must not produce an empty fifth
// request, and one read smaller than its step.
INSTANTIATE_TEST_SUITE_P(Lengths, MemoryChunks,
                         ::testing::Values(ChunkCase{1000, 256, {256, 256, 256, 232}},
                                           ChunkCase{1024, 256, {256, 256, 256, 256}},
                                           ChunkCase{1, 256, {1}}),
                         [](const ::testing::TestParamInfo<ChunkCase>& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // and they must differ: the first case becomes 1000By256.
                             return std::to_string(info.param.total) + "By" + std::to_string(info.param.step);
                         });

TEST_F(TargetReadsTest, TokensWrapFrom127To1AndTheFcoreCommandSharesTheStruct) {
    const Bytes memory = Pattern(30);
    AnswerMemory(memory, {}, {}, kReadFcore);
    // Three chunks from 126 on cross the wrap: 126, 127, then 1. Zero is skipped, and the next
    // read would start at 2.
    engine.readToken = 126;
    Bytes buffer(30);
    ASSERT_TRUE(engine.ReadMemory(kBase, 30, 10, buffer.data(), true, 0, false, nullptr));
    EXPECT_EQ(buffer, memory);
    const auto sent = target->Received();
    ASSERT_EQ(sent.size(), 3u);
    const int64_t tokens[] = {126, 127, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].name, kReadFcore);
        EXPECT_EQ(Field(sent[i], "token"), tokens[i]);
        EXPECT_EQ(Field(sent[i], "access_type"), 0);
    }
    EXPECT_EQ(engine.readToken, 2);
}

TEST_F(TargetReadsTest, ChunkCountStepAndLengthLimits) {
    AnswerMemory(Pattern(128 * 4));
    Bytes buffer(128 * 4 + 8);
    // Tokens run from 1 to 127, so a 128th chunk would have to reuse a token that is still in
    // flight, and its reply could not be told from the first one's. 127 chunks are the most one
    // read can have.
    EXPECT_FALSE(engine.ReadMemory(kBase, 128 * 4, 4, buffer.data(), false, 0, false, nullptr));
    EXPECT_EQ(target->ReceivedCount(), 0u);
    EXPECT_TRUE(Messages().empty()); // refused without a message
    EXPECT_TRUE(engine.ReadMemory(kBase, 127 * 4, 4, buffer.data(), false, 0, false, nullptr));
    EXPECT_EQ(target->ReceivedCount(), 127u);

    // A zero step, a zero length or no destination: refused, nothing sent.
    const size_t before = target->ReceivedCount();
    EXPECT_FALSE(engine.ReadMemory(kBase, 16, 0, buffer.data(), false, 0, false, nullptr));
    EXPECT_FALSE(engine.ReadMemory(kBase, 0, 4, buffer.data(), false, 0, false, nullptr));
    EXPECT_FALSE(engine.ReadMemory(kBase, 16, 4, nullptr, false, 0, false, nullptr));
    // A step wider than the length field would be cut by the target.
    EXPECT_FALSE(engine.ReadMemory(kBase, 70000, 70000, buffer.data(), false, 0, false, nullptr));
    EXPECT_EQ(target->ReceivedCount(), before);
    // Four messages for the four refusals just above; the refusal of 128 chunks added none. Index
    // 0 is therefore the zero step and index 3 the step that exceeds the 16-bit length field.
    EXPECT_EQ(Messages().size(), 4u);
    EXPECT_EQ(Messages()[0], "Memory read of 16 bytes in steps of 0 bytes refused.");
    EXPECT_EQ(Messages()[3], "70000 does not fit length of tst_read_memory_addr_cmd_struct.");
    // Matters most for the last refusal, which is found only when a value is put into the length
    // field.
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
    EXPECT_EQ(engine.memoryWaitBusy, 0);
}

TEST_F(TargetReadsTest, ABusyReadIsRefused) {
    AnswerMemory(Pattern(16));
    Bytes buffer(16);
    // Stands for a read in progress. Memory, variable and RAZE header reads share this one flag,
    // so none of them may start while it is set.
    engine.memoryWaitBusy = 1;
    EXPECT_FALSE(engine.ReadMemory(kBase, 16, 8, buffer.data(), false, 0, false, nullptr));
    int expected = 4;
    NamedTypeDef v;
    // Matches the expected length of 4, so that the variable read can only be refused for the busy
    // flag and not for its size.
    v.byteSize = 4;
    EXPECT_FALSE(engine.ReadGlobalVariable(v, buffer.data(), &expected));
    int length = 0;
    EXPECT_FALSE(engine.QueryRazeHeader(buffer.data(), &length, true, nullptr));
    EXPECT_EQ(target->ReceivedCount(), 0u);
}

TEST_F(TargetReadsTest, ALostMiddleChunkEndsTheReadEarlyAndFails) {
    const Bytes memory = Pattern(40);
    AnswerMemory(memory, {1});
    Bytes buffer(40, 0);
    // The reply to the last chunk ends the wait, whether or not the earlier ones came. The read
    // then fails because chunk 1 is missing, but what did arrive stays in the buffer, so a caller
    // must not use it after a false result.
    EXPECT_FALSE(engine.ReadMemory(kBase, 40, 10, buffer.data(), false, 0, false, nullptr));
    // Chunks 0, 2 and 3 arrived; the reply to the last one ended the wait.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), Bytes(memory.begin(), memory.begin() + 10));
    EXPECT_EQ(Bytes(buffer.begin() + 10, buffer.begin() + 20), Bytes(10, 0));
    EXPECT_EQ(Bytes(buffer.begin() + 20, buffer.end()), Bytes(memory.begin() + 20, memory.end()));
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
    EXPECT_EQ(engine.memoryWaitBusy, 0);
    // No timeout message, in contrast to the next test: the wait was ended by a reply and didn't
    // run out.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TargetReadsTest, ALostLastChunkTimesOutAtTheLimit) {
    // Index 3 is the last of the four chunks. Its reply is the one that ends the wait, so without
    // it only the time limit does.
    AnswerMemory(Pattern(40), {3});
    Bytes buffer(40, 0);
    EXPECT_FALSE(engine.ReadMemory(kBase, 40, 10, buffer.data(), false, 0, false, nullptr));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"No answer from the target to TST_READ_MEMORY_ADDR_CMD within 0 ms."});
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
    EXPECT_EQ(engine.memoryWaitBusy, 0);
    EXPECT_EQ(engine.readToken, 5); // the tokens were used
}

TEST_F(TargetReadsTest, AnAbortedReadNeverWritesTheBufferAgain) {
    const Bytes memory = Pattern(40);
    AnswerMemory(memory);
    // The target takes the requests but keeps its answers until DeliverHeld, which leaves the read
    // waiting.
    target->SetDelivery(kRead, LoopbackTarget::Delivery::Held);
    // The limit is 0 in the other tests and would end the read before the abort could.
    engine.waitTimes.limit = 600000; // ended by the abort
    Bytes buffer(40, 0);
    bool result = true;
    std::thread reader(
        [&] { result = engine.ReadMemory(kBase, 40, 10, buffer.data(), false, 0, false, nullptr); });
    // Aborting only after all four requests have arrived makes sure that four replies are held and
    // that the late delivery covers the whole read.
    WaitForFrames(4);
    engine.AbortWait();
    // The join comes before result and buffer are looked at: the reader thread writes them without
    // a lock.
    reader.join();
    EXPECT_FALSE(result);
    // The event must be cleared again, or the next read would be aborted as soon as it waits.
    EXPECT_FALSE(engine.abortEvent.IsSet());
    EXPECT_EQ(engine.memoryWaitBusy, 0);
    // The replies arrive late: none reaches the caller's buffer.
    EXPECT_EQ(target->DeliverHeld(), 4u);
    EXPECT_EQ(buffer, Bytes(40, 0));
    EXPECT_EQ(engine.responseLength, 10); // kept as an unrequested reply
}

TEST_F(TargetReadsTest, AReplyLongerThanItsChunkFailsTheReadWithoutOverrun) {
    const Bytes memory = Pattern(40);
    AnswerMemory(memory, {}, {3});
    // Eight guard bytes, as many as the reply has too many. An unchecked copy of all 18 bytes to
    // offset 30 would replace them with 0xAB.
    Bytes buffer(48, 0xEE);
    EXPECT_FALSE(engine.ReadMemory(kBase, 40, 10, buffer.data(), false, 0, false, nullptr));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 40), memory);
    EXPECT_EQ(Bytes(buffer.begin() + 40, buffer.end()), Bytes(8, 0xEE));
    // The message counts replies from 1, so chunk index 3 is reply 4. Its first ten bytes were
    // still stored, as the check of the 40 bytes shows.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Reply 4 of 18 bytes is longer than its 10-byte chunk."});
}

TEST_F(TargetReadsTest, ACommandTheBuildLacksLeavesNoDestination) {
    TestTargetDb db;
    db.TstCommands({{"TST_OTHER_CMD", "int token"}});
    // Replaced by an empty database first, so that the commands loaded by the fixture are gone and
    // just TST_OTHER_CMD is known.
    engine.primaryDb = TargetTypeDB();
    ASSERT_TRUE(db.LoadInto(engine.primaryDb));
    Bytes buffer(40);
    int out = 0;
    // The result is true although nothing was sent. Only the -2 in out tells that the command is
    // unknown, so a caller has to look at both before it uses the buffer.
    EXPECT_TRUE(engine.ReadMemory(kBase, 40, 10, buffer.data(), false, 0, false, &out));
    EXPECT_EQ(out, -2);
    EXPECT_EQ(target->ReceivedCount(), 0u);
    EXPECT_TRUE(engine.ReadDestinationsEmpty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"This load doesn't support this TST command: "
                                                   "TST_READ_MEMORY_ADDR_CMD."});
}

// --------------------------------------------------------- memory ranges

TEST_F(TargetReadsTest, MemoryRangeHandsBackTheTablesOfTheReply) {
    target->On(kRange, [](const TstCommand& c, LoopbackTarget& t) {
        EXPECT_EQ(c.payload.size(), 5u); // header + 1
        // The counts split buf: noOfElement 2 goes with the first 8 bytes, noOfMcuElement 1 with
        // the following 4, which makes 4 bytes an element.
        t.Answer(TstReportType::kMemoryRange,
                 t.Encoder().Report("tst_query_memory_range_report_struct",
                                    {{"address_internal_ram", 0x100},
                                     {"length_internal_ram", 0x200},
                                     {"address_external_ram", 0x300},
                                     {"length_external_ram", 0x400},
                                     {"address_softLA", 0x11},
                                     {"length_softLA", 0x22},
                                     {"ptr_softLA", 0x33},
                                     {"noOfElement", 2},
                                     {"noOfMcuElement", 1}},
                                    "buf", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    });
    unsigned values[4] = {};
    std::string system, softLa, mcu;
    int out = 0;
    ASSERT_TRUE(engine.QueryMemoryRange(&values[0], &values[1], &values[2], &values[3], &system, &softLa,
                                        &mcu, &out));
    EXPECT_EQ(values[0], 0x100u);
    EXPECT_EQ(values[1], 0x200u);
    EXPECT_EQ(values[2], 0x300u);
    EXPECT_EQ(values[3], 0x400u);
    EXPECT_EQ(Bytes(system.begin(), system.end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Bytes(mcu.begin(), mcu.end()), (Bytes{9, 10, 11, 12}));
    // The text is built from three report fields, not copied from buf: address, length and pointer
    // as 32-bit little-endian values, one after the other.
    EXPECT_EQ(Bytes(softLa.begin(), softLa.end()), (Bytes{0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0}));
    // The older form has no whole report: the text query fails.
    std::string text;
    EXPECT_FALSE(engine.QueryMemoryRangeText(0, text, &out));
    EXPECT_EQ(out, 0);
}

TEST_F(TargetReadsTest, MemoryRangeQueriesOverConnectionType1SendNothing) {
    engine.connectionType = 1;
    std::string text;
    std::vector<std::string> list;
    EXPECT_FALSE(
        engine.QueryMemoryRange(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(engine.QueryMemoryRangeText(0, text, nullptr));
    EXPECT_FALSE(engine.QueryMemoryRangeList(0, list, nullptr));
    EXPECT_FALSE(engine.QueryFcoreMemoryRange(text, nullptr));
    // A query that did send would show up here even though no handler is set, because the target
    // records a frame whether it answers or not.
    EXPECT_EQ(target->ReceivedCount(), 0u);
}

TEST_F(TargetReadsTest, MemoryRangeWithoutAnswerFails) {
    // A value other than 0 shows that a failed query leaves the caller's output untouched.
    unsigned value = 7;
    EXPECT_FALSE(
        engine.QueryMemoryRange(&value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(target->ReceivedCount(), 1u);
}

// A fixture of its own, because a build can hold only one of the two forms of the memory-range
// report.
class RangeListTest : public TargetReadsTest {
protected:
    RangeListTest() : TargetReadsTest(true) {}
    // Answers the range query with reports of the given tokens (last flag on
    // the final one).
    void AnswerRanges(std::vector<int> tokens) {
        // One request is answered by several reports. For tokens {0, 1, 2} they carry the values
        // 0x1000, 0x1001 and 0x1002, and only the third has last = 1. The tokens are captured by
        // value since the handler runs after this function has returned.
        target->On(kRange, [tokens](const TstCommand&, LoopbackTarget& t) {
            for (size_t i = 0; i < tokens.size(); ++i)
                t.Answer(TstReportType::kMemoryRange,
                         t.Encoder().Report("tst_query_memory_range_report_struct",
                                            {{"token", tokens[i]},
                                             {"last", i + 1 == tokens.size() ? 1 : 0},
                                             {"mem_type_num", 3},
                                             {"value", 0x1000 + tokens[i]}}));
        });
    }
};

TEST_F(RangeListTest, InSequenceRepliesMakeTheList) {
    AnswerRanges({0, 1, 2});
    std::vector<std::string> list;
    ASSERT_TRUE(engine.QueryMemoryRangeList(0, list, nullptr));
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Bytes report(list[i].begin(), list[i].end());
        ASSERT_EQ(report.size(), 8u);
        EXPECT_EQ(report[0], i);
        EXPECT_EQ(Le32(report, 4), 0x1000u + i);
    }
    std::string text;
    // The handler answers this second query with the same three reports, and the text is the last
    // of them, not all three joined.
    ASSERT_TRUE(engine.QueryMemoryRangeText(-1, text, nullptr));
    EXPECT_EQ(Bytes(text.begin(), text.end()), Bytes(list[2].begin(), list[2].end()));
}

TEST_F(RangeListTest, ARepliesOutOfSequenceEmptyTheList) {
    // Token 1 is left out. The last flag still arrives, so the query ends on a report and has to
    // notice the gap itself.
    AnswerRanges({0, 2});
    // The old entry shows that the failed query empties the caller's list instead of leaving
    // earlier content in it.
    std::vector<std::string> list{"stale"};
    EXPECT_FALSE(engine.QueryMemoryRangeList(0, list, nullptr));
    EXPECT_TRUE(list.empty());
}

TEST_F(TargetReadsTest, FcoreMemoryRangeGivesTheWholeReport) {
    target->On(kFcoreRange, [](const TstCommand&, LoopbackTarget& t) {
        t.Answer(
            TstReportType::kFcoreMemoryRange,
            t.Encoder().Report("tst_query_fcore_memory_range_report_struct", {{"token", 9}, {"last", 1}}));
    });
    std::string text;
    ASSERT_TRUE(engine.QueryFcoreMemoryRange(text, nullptr));
    // Fields that the answer doesn't name are zero, and the text holds the whole 8-byte structure,
    // zeros included.
    EXPECT_EQ(Bytes(text.begin(), text.end()), (Bytes{9, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(target->Received().at(0).name, kFcoreRange);
}

// ------------------------------------------------------- global variable

// Answers variable reads with `value` (the ID read from the request's data).
void AnswerVariable(LoopbackTarget& target, Bytes value, int32_t* seenId = nullptr) {
    // The answer bytes are copied into the handler, but seenId is kept as a pointer: the int
    // behind it must live as long as requests can arrive. A second call for the same target
    // replaces the first answer.
    target.On(kVariable, [=](const TstCommand& c, LoopbackTarget& t) {
        // Offset 4 skips the 4-byte token. GV_Struct is written from the data field on, and ID is
        // its first field.
        if (seenId)
            *seenId = static_cast<int32_t>(Le32(c.Body(), 4));
        t.Answer(TstReportType::kVariableReturn,
                 t.Encoder().VariableReturn(static_cast<uint8_t>(t.AnswerToken(c)), value));
    });
}

// Each number is different, so a field written to the wrong place shows in the payload. The size
// is 4, which is the smallest expected length that ReadGlobalVariable accepts for it.
NamedTypeDef Variable(std::vector<int32_t> pointers) {
    NamedTypeDef v;
    v.id = 0x1234;
    v.typeCode = 7;
    v.byteSize = 4;
    v.offset = 0x40;
    v.pointers = std::move(pointers);
    v.name = "g_counter";
    return v;
}

TEST_F(TargetReadsTest, GlobalVariableRequestByteForByte) {
    AnswerVariable(*target, {0xDE, 0xAD, 0xBE, 0xEF});
    engine.readToken = 9;
    Bytes value(4);
    int expected = 4;
    // 0x1FF needs more than one byte and proves that the pointer offsets are sent as 16-bit
    // values.
    ASSERT_TRUE(engine.ReadGlobalVariable(Variable({8, 0x10, 0x1FF}), value.data(), &expected));
    EXPECT_EQ(value, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(engine.readToken, 10);
    EXPECT_EQ(engine.lastVariableName, "g_counter");
    EXPECT_EQ(engine.decoder.PendingReadLabel(), "g_counter");
    const auto sent = target->Received();
    ASSERT_EQ(sent.size(), 1u);
    // Header: command_type 4, cmd_len = 8 + (24 + 2 * 2) - 4 = 32; then token,
    // and GV_Struct from data (offset 4) with three pointer offsets.
    const Bytes expectedPayload = {
        4,    0,    32,   0,                   // header
        9,    0,    0,    0,                   // token
        0x34, 0x12, 0,    0,                   // ID
        7,    0,    0,    0,                   // Type
        0x40, 0,    0,    0,                   // offset
        4,    0,    0,    0,                   // size
        3,    0,    0,    0,                   // NbrOFPtr
        8,    0,    0x10, 0, 0xFF, 0x01, 0, 0, // Ptrs
    };
    // Type is one byte followed by three of padding. Ptrs starts at offset 20 of the structure;
    // three entries take 6 bytes, and the last two zeros fill the 28 bytes of the enlarged
    // structure.
    EXPECT_EQ(sent[0].payload, expectedPayload);
    EXPECT_EQ(sent[0].cmdLen, 32);
}

TEST_F(TargetReadsTest, GlobalVariableWithNoOrOnePointerSendsThePlainStruct) {
    // GV_Struct already has room for one pointer in Ptrs[1], so zero and one give the same 24
    // bytes. Only from the second pointer on does the request grow, by 2 bytes each.
    for (size_t pointers : {0u, 1u}) {
        AnswerVariable(*target, {1, 2, 3, 4});
        Bytes value(4);
        int expected = 4;
        ASSERT_TRUE(
            engine.ReadGlobalVariable(Variable(std::vector<int32_t>(pointers, 6)), value.data(), &expected));
        const TstCommand c = target->Received().back();
        EXPECT_EQ(c.cmdLen, 8 + 24 - 4) << pointers;
        EXPECT_EQ(c.payload.size(), 4u + 4u + 24u) << pointers;
    }
}

TEST_F(TargetReadsTest, GlobalVariableReplyOfOtherLengthOrTokenFails) {
    Bytes value(8, 0);
    int expected = 4;
    AnswerVariable(*target, {1, 2, 3});
    EXPECT_FALSE(engine.ReadGlobalVariable(Variable({}), value.data(), &expected));
    // The token still has its initial value: a failed variable read doesn't use it up, unlike a
    // failed memory read, which advances past all its tokens.
    EXPECT_EQ(engine.readToken, 1);
    AnswerVariable(*target, {1, 2, 3, 4});
    // The reply now has the right length but a token one higher than the request's, so the token
    // alone must make the read fail.
    target->SetTokenShift(kVariable, 1);
    EXPECT_FALSE(engine.ReadGlobalVariable(Variable({}), value.data(), &expected));
    EXPECT_EQ(engine.readToken, 1);
    EXPECT_EQ(value, Bytes(8, 0));
    // Expected length below the variable's size: refused before sending.
    const size_t sent = target->ReceivedCount();
    expected = 3;
    EXPECT_FALSE(engine.ReadGlobalVariable(Variable({}), value.data(), &expected));
    EXPECT_FALSE(engine.ReadGlobalVariable(Variable({}), value.data(), nullptr));
    EXPECT_EQ(target->ReceivedCount(), sent);
}

TEST_F(TargetReadsTest, GlobalVariableOfARawModuleGoesToTheThirdChannel) {
    LoopbackTarget& third = *rig.thirdTarget;
    // Only the third target gets an answer. A request sent to the first channel would find no
    // handler and the read would fail.
    AnswerVariable(third, {5, 6, 7, 8});
    engine.connectionType = 2; // the test filter set marks module 7 for the third channel
    NamedTypeDef v = Variable({});
    v.moduleId = 7;
    Bytes value(4);
    int expected = 4;
    ASSERT_TRUE(engine.ReadGlobalVariable(v, value.data(), &expected));
    EXPECT_EQ(value, (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(target->ReceivedCount(), 0u);
    EXPECT_EQ(third.ReceivedCount(), 1u);
}

TEST(TargetReadsMissing, GlobalVariableStructsAndFieldsAreReported) {
    // A null gv leaves GV_Struct out of the build altogether; the other cases drop one field each.
    struct Case {
        const char* gv;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "GV_struct is not defined."},
        {"unsigned char Type; unsigned int offset; unsigned int size; unsigned int NbrOFPtr; unsigned short "
         "Ptrs[1]",
         "ID is not defined in GV_Struct."},
        {"unsigned int ID; unsigned int offset; unsigned int size; unsigned int NbrOFPtr; unsigned short "
         "Ptrs[1]",
         "type is not defined in GV_Struct."},
        {"unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; unsigned short "
         "Ptrs[1]",
         "NbrOfPtr is not defined in GV_Struct."},
        {"unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; unsigned int NbrOFPtr",
         "Ptrs is not defined in GV_Struct."},
    };
    for (const Case& k : cases) {
        TestTargetDb db;
        db.TstCommands({{kVariable, "unsigned int token; int data"}});
        if (k.gv)
            db.Struct("GV_Struct", k.gv);
        // A new engine for each case, so the message list holds the one message of that case and
        // nothing from the previous one.
        BuilderEngine rig{BuilderEngine::Prepared{}};
        ASSERT_TRUE(db.LoadInto(rig.engine.primaryDb));
        Bytes value(4);
        int expected = 4;
        EXPECT_FALSE(rig.engine.ReadGlobalVariable(Variable({}), value.data(), &expected));
        // The texts are compared whole, in their own spelling: "type" and "NbrOfPtr" for the
        // fields Type and NbrOFPtr.
        EXPECT_EQ(rig.Messages(), std::vector<std::string>{k.message});
        EXPECT_EQ(rig.target->ReceivedCount(), 0u);
    }
}

// --------------------------------------------------------- file transfer

// "a/é" as UTF-16LE with its zero.
const Bytes kPath16 = {'a', 0, '/', 0, 0xE9, 0, 0, 0};
// The same path as the caller passes it, in UTF-8. Its four bytes are three characters, since 0xC3
// 0xA9 is the single U+00E9; with the closing zero they take 8 bytes in UTF-16.
const std::string kPath = "a/\xC3\xA9";

TEST_F(TargetReadsTest, FileTransferIntoChunksEndToEnd) {
    const Bytes file = Pattern(1300);
    AnswerFile(file);
    engine.readToken = 120;
    // Room for all sixteen 512-byte chunks plus 4 guard bytes. Of the 1300 bytes, 512 + 512 + 276
    // come with the first three answers; the other thirteen are empty.
    Bytes base(16 * 512 + 4, 0xEE);
    int result = -1;
    int out = 0;
    ASSERT_TRUE(engine.TransferFile(kPath, 0, &result, 0, base.data(), &out));
    EXPECT_EQ(result, 1300);
    EXPECT_EQ(Bytes(base.begin(), base.begin() + 1300), file);
    EXPECT_EQ(Bytes(base.end() - 4, base.end()), Bytes(4, 0xEE));
    const auto sent = target->Received();
    ASSERT_EQ(sent.size(), 16u);
    int token = 120;
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(Field(sent[i], "token"), token);
        EXPECT_EQ(Field(sent[i], "start_address"), int64_t(512 * i));
        EXPECT_EQ(Field(sent[i], "buf_length"), 8);
        EXPECT_EQ(sent[i].cmdLen, 16 + 8);
        const Bytes body = sent[i].Body();
        // The 16-byte structure already counts buf[4], and the 8 path bytes are added to it in
        // full. The path fills bytes 12 to 19, and the last 4 stay zero.
        ASSERT_EQ(body.size(), 24u);
        EXPECT_EQ(Bytes(body.begin() + 12, body.begin() + 20), kPath16);
        EXPECT_EQ(Bytes(body.begin() + 20, body.end()), Bytes(4, 0));
        token = LumbrixTran::NextReadToken(token);
    }
    // Sixteen tokens from 120: 120 to 127 are eight, 1 to 8 are the other eight, and 9 is next.
    EXPECT_EQ(engine.readToken, 9);
    EXPECT_TRUE(engine.TransferDestinationsEmpty());
    EXPECT_EQ(engine.transferWaitBusy, 0);
    EXPECT_EQ(engine.sleepModeState, 0);
}

TEST_F(TargetReadsTest, FileTransferPathBecomesUtf16WithSurrogatesAndReplacements) {
    AnswerFile(Pattern(10));
    engine.sleepModeState = 1;
    ASSERT_TRUE(engine.TransferFile("\xF0\x9F\x98\x80\xFF", 0, nullptr, 0, nullptr, nullptr));
    const TstCommand c = target->Received().at(0);
    EXPECT_EQ(Field(c, "buf_length"), 8);
    const Bytes body = c.Body();
    // U+1F600 lies above 0xFFFF and becomes the pair 0xD83D 0xDE00. The lone 0xFF is not valid
    // UTF-8 and becomes U+FFFD. With the closing zero that makes four units, or 8 bytes.
    EXPECT_EQ(Bytes(body.begin() + 12, body.begin() + 20), (Bytes{0x3D, 0xD8, 0x00, 0xDE, 0xFD, 0xFF, 0, 0}));
}

TEST_F(TargetReadsTest, FileTransferSendsOneRequestFromOffsetMinus1OrInSleepMode) {
    AnswerFile(Pattern(100));
    int result = -1;
    ASSERT_TRUE(engine.TransferFile(kPath, -1, &result, 0, nullptr, nullptr));
    ASSERT_EQ(target->ReceivedCount(), 1u);
    // The offset -1 goes out as the unsigned 32-bit value. The target has no data there, so the
    // transfer succeeds with a result of 0.
    EXPECT_EQ(Field(target->Received()[0], "start_address"), 0xFFFFFFFF);
    EXPECT_EQ(result, 0);

    engine.sleepModeState = 1;
    ASSERT_TRUE(engine.TransferFile(kPath, 0, &result, 0, nullptr, nullptr));
    EXPECT_EQ(target->ReceivedCount(), 2u);
    EXPECT_EQ(result, 100);
    EXPECT_EQ(engine.sleepModeState, 1);
}

TEST_F(TargetReadsTest, FileTransferWithoutDestinationEndsOnTheLastToken) {
    const Bytes file = Pattern(2000);
    AnswerFile(file);
    engine.readToken = 127;
    int result = -1;
    ASSERT_TRUE(engine.TransferFile(kPath, 0, &result, 0, nullptr, nullptr));
    // The bytes are counted even though there is no buffer to store them in: 3 * 512 + 464 = 2000.
    EXPECT_EQ(result, 2000);
    // The sixteen tokens are 127 and then 1 to 15. The transfer is over when the reply with the
    // last one arrives.
    EXPECT_EQ(engine.transferExpectedToken, 15); // 127 + 15 wrapped
}

TEST_F(TargetReadsTest, ALostTransferReplyIsRetriedOnceWithOneRequestAndTheSleepStateStays) {
    const Bytes file = Pattern(700);
    // Request 4 starts at 2048, past the end of the 700-byte file, and its answer would have been
    // empty. Its loss still fails the first round, because a missing reply can't be told from
    // missing data.
    AnswerFile(file, {4});
    Bytes base(16 * 512, 0);
    int result = -1;
    ASSERT_TRUE(engine.TransferFile(kPath, 0, &result, 0, base.data(), nullptr));
    const auto sent = target->Received();
    ASSERT_EQ(sent.size(), 17u);
    EXPECT_EQ(Field(sent[16], "start_address"), 0);
    // The retry is a single request and brings at most 512 bytes, so a true result doesn't mean
    // that the whole file was read. The next transfer goes back to sixteen requests and gets all
    // 700.
    EXPECT_EQ(result, 512);
    EXPECT_EQ(Bytes(base.begin(), base.begin() + 512), Bytes(file.begin(), file.begin() + 512));
    EXPECT_EQ(engine.sleepModeState, 0); // no word from the target changed it
    // The next transfer asks with all its requests again.
    ASSERT_TRUE(engine.TransferFile(kPath, 0, &result, 0, base.data(), nullptr));
    EXPECT_EQ(target->ReceivedCount(), 17u + 16u);
    EXPECT_EQ(result, 700);
}

TEST_F(TargetReadsTest, ALostLastTransferReplyTimesOutAndTheRetryFailsToo) {
    // 15 is the last request of the first round and 16 is the retry, so both rounds run into the
    // time limit. There is no second retry, and the result keeps its -1.
    AnswerFile(Pattern(100), {15, 16});
    int result = -1;
    EXPECT_FALSE(engine.TransferFile(kPath, 0, &result, 0, nullptr, nullptr));
    EXPECT_EQ(target->ReceivedCount(), 17u);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(engine.sleepModeState, 0);
}

TEST_F(TargetReadsTest, AnOversizeTransferReplyIsCutAndRetried) {
    // The answer for start 0 holds 516 bytes in the first round and again in the retry, so the
    // transfer fails for good after 17 requests.
    AnswerFile(Pattern(5000), {}, 4);
    Bytes base(16 * 512 + 16, 0xEE);
    int result = -1;
    EXPECT_FALSE(engine.TransferFile(kPath, 0, &result, 0, base.data(), nullptr));
    EXPECT_EQ(target->ReceivedCount(), 17u);
    EXPECT_EQ(Bytes(base.end() - 16, base.end()), Bytes(16, 0xEE));
    EXPECT_EQ(result, -1);
}

TEST_F(TargetReadsTest, AnAbortedTransferIsNotRetried) {
    // The first 16 answers come late; a retry would be answered at once.
    const Bytes file = Pattern(100);
    std::vector<Bytes> late;
    target->On(kTransfer, [&](const TstCommand& c, LoopbackTarget& t) {
        const Bytes report = FileReport(c, t, file, 0);
        // If the engine did retry after the abort, request 17 would be answered and the transfer
        // would succeed. Both ok and the frame count would then give it away.
        if (late.size() < 16)
            late.push_back(report);
        else
            t.Answer(kFileTransferReport, report);
    });
    engine.waitTimes.limit = 600000; // ended by the abort
    Bytes base(16 * 512, 0);
    bool ok = true;
    std::thread caller([&] { ok = engine.TransferFile(kPath, 0, nullptr, -1, base.data(), nullptr); });
    // The abort has to wait for all sixteen requests; otherwise fewer frames could be counted
    // below even without a fault.
    WaitForFrames(16);
    engine.AbortFileTransfer();
    caller.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(target->ReceivedCount(), 16u);
    EXPECT_FALSE(engine.transferAbortEvent.IsSet());
    EXPECT_EQ(engine.transferWaitBusy, 0);
    EXPECT_EQ(engine.sleepModeState, 0);
    // Feeds the kept reports straight into the engine's decoder, the way they would come in after
    // the transfer has ended.
    const LoopbackTarget::Sink sink = DecoderSink(engine.decoder);
    for (const Bytes& report : late)
        sink(kFileTransferReport, report);
    // The first report carries 100 bytes of pattern data, so a destination that survived the abort
    // would show here as bytes other than zero.
    EXPECT_EQ(base, Bytes(16 * 512, 0));
}

// ---------------------------------------------------------- RAZE header

TEST_F(TargetReadsTest, RazeHeaderFitsIn2048Bytes) {
    for (size_t size : {2048u, 2049u}) {
        // An unrequested memory reply lands in the reply buffer.
        target->On(kRaze, [size](const TstCommand&, LoopbackTarget& t) {
            t.Answer(TstReportType::kMemoryRead, t.Encoder().MemoryRead(0, 0, Bytes(size, 0x5A)));
        });
        // The data is 0x5A and the buffer zero, so a copy that runs past 2048 bytes would show in
        // the last 4.
        Bytes destination(2048 + 4, 0);
        int length = -1;
        EXPECT_EQ(engine.QueryRazeHeader(destination.data(), &length, true, nullptr), size == 2048) << size;
        // When the reply is one byte too long, the length isn't written at all and keeps its -1.
        EXPECT_EQ(length, size == 2048 ? 2048 : -1);
        EXPECT_EQ(Bytes(destination.end() - 4, destination.end()), Bytes(4, 0));
        EXPECT_EQ(engine.memoryWaitBusy, 0);
    }
}

TEST_F(TargetReadsTest, RazeHeaderEndToEndAndWithoutWait) {
    target->On(kRaze, [](const TstCommand&, LoopbackTarget& t) {
        Bytes report = t.Encoder().Report("tst_raze_query_header_report",
                                          {{"main_desc_len", 2}, {"addon_desc_len", 1}, {"init_blk_len", 0}});
        report.insert(report.end(), {0xA1, 0xA2, 0xA3});
        t.Answer(kRazeHeaderReport, report);
    });
    Bytes destination(2048, 0);
    int length = -1;
    ASSERT_TRUE(engine.QueryRazeHeader(destination.data(), &length, true, nullptr));
    // 3 * 4 bytes of length fields plus the 2 + 1 + 0 bytes they announce. The data therefore
    // starts at offset 12 of the destination.
    EXPECT_EQ(length, 15); // the three length fields and the bytes
    EXPECT_EQ(Bytes(destination.begin() + 12, destination.begin() + 15), (Bytes{0xA1, 0xA2, 0xA3}));
    // With the wait switched off, null pointers are accepted: the request only has to go out, and
    // its answer comes in with nobody waiting for it. The busy flag must still be 0 afterwards.
    EXPECT_TRUE(engine.QueryRazeHeader(nullptr, nullptr, false, nullptr));
    EXPECT_EQ(target->ReceivedCount(), 2u);
    EXPECT_EQ(engine.memoryWaitBusy, 0);
}

// ------------------------------------------------------- sample build

TEST(TargetReadsSample, TheSampleBuildAnswersMemoryAndVariableReads) {
    // No fixture here: its constructor would load the hand-written structures, while this test has
    // to work with the sample database alone.
    BuilderEngine rig{BuilderEngine::Prepared{}};
    LumbrixTran& engine = rig.engine;
    LoopbackTarget& target = *rig.target;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));

    const Bytes memory = Pattern(600);
    target.AnswerMemoryReads(kRead, kBase, memory);
    Bytes buffer(600);
    ASSERT_TRUE(engine.ReadMemory(kBase, 600, 256, buffer.data(), false, 0, false, nullptr));
    EXPECT_EQ(buffer, memory);
    // 600 bytes in steps of 256 make three requests, of 256, 256 and 88 bytes.
    EXPECT_EQ(target.ReceivedCount(), 3u);

    // at() throws if the sample build has no such variable, which ends the test here instead of
    // adding an empty entry.
    const NamedTypeDef& variable = engine.globalVariables.at("g_mm_reg_status");
    int32_t seenId = -1;
    AnswerVariable(target, {0x42}, &seenId);
    Bytes value(1);
    int expected = 1;
    ASSERT_TRUE(engine.ReadGlobalVariable(variable, value.data(), &expected));
    EXPECT_EQ(value[0], 0x42);
    // The ID is taken from the request's bytes, so this checks that the sample's own structure
    // layout puts it at the start of the data.
    EXPECT_EQ(seenId, variable.id);
    EXPECT_TRUE(rig.Messages().empty());
}

} // namespace
