// The register tool without its window: value texts, scripts, the history
// file, the workers over a scripted engine, and one read through the real
// engine from a loopback target's memory image.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FakeRegisterEngine.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "RegisterAccess.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"

namespace {

// Both forms have a fixed width, filled with leading zeros: eight hex digits in two groups, or 32
// binary digits in eight groups of four.
TEST(RegisterValueText, BothFormsOfOneValue) {
    EXPECT_EQ(RegisterValueText::Hex(0x1234ABCD), "0x1234_ABCD");
    EXPECT_EQ(RegisterValueText::Binary(0x1234ABCD), "0001_0010_0011_0100_1010_1011_1100_1101");
    // 32 digits and 7 underscores between the eight groups.
    EXPECT_EQ(RegisterValueText::Binary(0x1234ABCD).size(), 39u);
    EXPECT_EQ(RegisterValueText::Hex(0x10), "0x0000_0010");
}

// Underscores do not count towards the length, but the number of digits must be exact: eight for
// hex, 32 for binary. The prefix is known only in lower case, so with 0X the text is taken as ten
// characters and refused.
TEST(RegisterValueText, PageAddressAndValue) {
    const struct {
        const char* text;
        bool binary;
        bool ok;
        uint32_t value;
    } values[] = {
        {"0x00000010", false, true, 0x10},
        {"0X00000010", false, false, 0}, // upper-case prefix: 10 characters
        {"0x1234_abcd", false, true, 0x1234ABCD},
        {"0000_0000_0000_0000_0000_0000_0000_0001", true, true, 1},
        {"0000000000000000000000000000001", true, false, 0},   // 31 digits
        {"000000000000000000000000000000001", true, false, 0}, // 33 digits
        {"1000000", false, false, 0},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.text);
        uint32_t value = 0;
        EXPECT_EQ(RegisterValueText::ParseValue(c.text, c.binary, value), c.ok);
        // Only an accepted text promises a value; what a refused one leaves in the variable is not
        // checked.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    uint32_t address = 0;
    EXPECT_TRUE(RegisterValueText::ParseAddress("  1234_ABCD ", address));
    EXPECT_EQ(address, 0x1234ABCDu);
    // The address field takes bare digits only, with spaces around them and an underscore allowed.
    // Scripts are wider here and accept both 0x and 0X before an address.
    EXPECT_FALSE(RegisterValueText::ParseAddress("0x1234ABCD", address));
}

TEST(RegisterScript, LinesAndFormats) {
    const std::string script = "// a comment\n"
                               "0x8000_0000 W 0x0000_0001\n"
                               "0X00001000\tR\n"
                               "00001000 r\n"
                               "00001004 W 0x1234567\n"
                               "00001008 X\n"
                               "justone\n"
                               "00002000 W 0000_0000_0000_0000_0000_0000_0000_0011\n"
                               "00002000 R\n"
                               "00003000 W 1234ABCD trailing\n"
                               "00003000 R\n";
    // The fields are address, read, binary and value. Five of the eleven lines drop out without an
    // error: the comment, the lower-case r, the value of seven digits, the unknown X and the
    // single word. Text after a complete write is ignored. The read at 0x2000 is binary after the
    // binary write before it, the one at 0x3000 hex after a hex write.
    const std::vector<RegisterStep> expected = {
        {0x80000000, false, false, 1}, {0x1000, true, false, 0},           {0x2000, false, true, 3},
        {0x2000, true, true, 0},       {0x3000, false, false, 0x1234ABCD}, {0x3000, true, false, 0},
    };
    EXPECT_EQ(ParseRegisterScript(script), expected);
}

TEST(RegisterScript, LongLinesComeInChunksOf999) {
    // The first command has 10 characters and the filling 989, together exactly 999, so the cut
    // falls right before the second command.
    const std::string longLine = "00001000 R" + std::string(989, ' ') + "00002000 R\n";
    const std::vector<std::string> lines = SplitRegisterFileLines(longLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 999u);
    // Each chunk is parsed as a line of its own, so one long line gives two steps.
    EXPECT_EQ(ParseRegisterScript(longLine).size(), 2u);
}

TEST(RegisterHistory, SavedRowsByteForByte) {
    TempDir dir;
    int error = 0;
    // An empty history is still a success and leaves a file of zero length.
    ASSERT_TRUE(SaveRegisterHistory(dir.File("empty.txt"), {}, error));
    EXPECT_EQ(ReadWholeFile(dir.File("empty.txt")), "");
    ASSERT_TRUE(SaveRegisterHistory(
        dir.File("h.txt"),
        {MakeHistoryRow(0x1000, true, 0x04030201, false), MakeHistoryRow(0x2000, false, 5, true)}, error));
    EXPECT_EQ(ReadWholeFile(dir.File("h.txt")),
              "0x0000_1000\tR\t0x0403_0201\n0x0000_2000\tW\t0000_0000_0000_0000_0000_0000_0000_0101\n");
    // Missing folders are not created; the save fails and hands back a nonzero error code.
    EXPECT_FALSE(SaveRegisterHistory(dir.File("no/such/folder.txt"), {}, error));
    EXPECT_NE(error, 0);
}

// The sink runs on the worker's thread while the test asks for the count on its own, hence the
// lock on both sides.
struct RegisterRowLog {
    std::mutex mutex;
    std::vector<RegisterHistoryRow> rows;
    // The returned function keeps a pointer to this log, so the log must stay in place until the
    // job has ended.
    RegisterRowSink Sink() {
        return [this](const RegisterHistoryRow& row) {
            std::lock_guard<std::mutex> lock(mutex);
            rows.push_back(row);
        };
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return rows.size();
    }
};

// Polls for up to ten seconds, so a worker that hangs fails the test and does not block the run.
// Ended is asked once more at the end, so a job that finishes right at the limit still counts.
bool WaitEnded(const RegisterWorker& worker) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!worker.Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return worker.Ended();
}

TEST(RegisterWorkers, SilentAddressRetriesUntilCancelAndAddsNoRow) {
    FakeRegisterEngine engine;
    RegisterRWSheet sheet(engine, 20); // the watchdog ends each silent read
    RegisterWorker worker(&engine);
    RegisterRowLog log;
    ASSERT_TRUE(worker.StartJob(
        [&](RegisterWorker& w) { ReadRegisterThread(w, sheet, 0x5000, false, 5, log.Sink()); }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Three reads show that a silent address is asked again after the watchdog has ended a read,
    // not given up after the first.
    while (engine.reads < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(engine.reads.load(), 3);
    EXPECT_FALSE(worker.Ended());
    worker.Cancel();
    // Cancel alone does not mean the thread is done; the log is checked and the next job started
    // only after the end was seen.
    ASSERT_TRUE(WaitEnded(worker));
    EXPECT_EQ(log.Count(), 0u);
    // The next run starts after the cancelled one has ended and answers.
    engine.Set(0x5000, 0xCAFE);
    ASSERT_TRUE(worker.StartJob(
        [&](RegisterWorker& w) { ReadRegisterThread(w, sheet, 0x5000, false, 5, log.Sink()); }));
    ASSERT_TRUE(WaitEnded(worker));
    ASSERT_EQ(log.Count(), 1u);
    // The rows are read without the lock, which is allowed because the worker has ended.
    EXPECT_EQ(log.rows[0], (RegisterHistoryRow{"0x0000_5000", "R", "0x0000_CAFE"}));
}

TEST(RegisterWorkers, StopEndsAPendingReadAtOnce) {
    FakeRegisterEngine engine;
    RegisterRWSheet sheet(engine); // ten seconds: Stop must not wait for them
    // Held by pointer so that the destructor can be run, and timed, in the middle of the test.
    auto worker = std::make_unique<RegisterWorker>(&engine);
    ASSERT_TRUE(
        worker->StartJob([&](RegisterWorker& w) { ReadRegisterThread(w, sheet, 0x5000, false, 1000, {}); }));
    // Waits until a read has reached the engine; a stop before that would not show that a pending
    // read is cut short.
    while (engine.reads == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    worker.reset();
    // Five seconds is half of the sheet's own wait, so staying below it shows that the read was
    // interrupted and did not just run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(RegisterWorkers, ScriptWritesReadsAndStopsAtAFailedWrite) {
    FakeRegisterEngine engine;
    RegisterRWSheet sheet(engine, 20);
    RegisterWorker worker(&engine);
    RegisterRowLog log;
    const std::vector<RegisterStep> steps =
        ParseRegisterScript("0x8000_0000 W 0x0000_0001\n"
                            "80000000 R\n"
                            "00002000 W 0000_0000_0000_0000_0000_0000_0000_0011\n"
                            "00002000 R\n");
    ASSERT_TRUE(worker.StartJob([&](RegisterWorker& w) { RunScriptThread(w, sheet, steps, 5, log.Sink()); }));
    ASSERT_TRUE(WaitEnded(worker));
    // Each step adds one row in script order, written in the form of its step: hex for the first
    // address, binary for the second. The fake engine keeps what was written, so each read returns
    // the value of the write before it.
    const std::vector<RegisterHistoryRow> expected = {
        {"0x8000_0000", "W", "0x0000_0001"},
        {"0x8000_0000", "R", "0x0000_0001"},
        {"0x0000_2000", "W", "0000_0000_0000_0000_0000_0000_0000_0011"},
        {"0x0000_2000", "R", "0000_0000_0000_0000_0000_0000_0000_0011"},
    };
    EXPECT_EQ(log.rows, expected);

    // Now the very first write fails. It adds no row itself, and the three steps after it are not
    // run, so the log stays empty.
    engine.writeOk = false;
    log.rows.clear();
    ASSERT_TRUE(worker.StartJob([&](RegisterWorker& w) { RunScriptThread(w, sheet, steps, 5, log.Sink()); }));
    ASSERT_TRUE(WaitEnded(worker));
    EXPECT_TRUE(log.rows.empty());
}

// The real engine: one read request of 4 bytes with the access flag, answered
// from the loopback target's image as a little-endian word.
TEST(RegisterEngineRead, WordFromTheTargetImage) {
    TestTargetDb db;
    PsFrameBuilder::DeclareHeaderTypes(db);
    // The pad members keep each field on its natural boundary: address at 4, length at 8, mem_type
    // at 12.
    db.TstCommands(
        {{"TST_READ_MEMORY_ADDR_CMD",
          "unsigned char token; unsigned char pad[3]; unsigned int address; unsigned short length; "
          "unsigned short pad2; unsigned int mem_type; unsigned int access_type"}});
    db.Typedef("tst_read_memory_addr_cmd_struct", "struct tst_read_memory_addr_cmd_struct");
    // Four bytes of buf are enough for one register word; they start at offset 12, after the
    // address and length.
    db.Struct("tst_read_memory_addr_report_struct",
              "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; "
              "kal_uint32 address; kal_uint32 length; kal_uint8 buf[4]");
    BuilderEngine rig{BuilderEngine::Prepared{}};
    ASSERT_TRUE(db.LoadInto(rig.engine.primaryDb));
    rig.engine.waitTimes.reply = 5000;
    rig.engine.waitTimes.limit = 60000;
    // The image has one byte more than a register, so a read that takes too much would bring in
    // the 0x05.
    rig.target->AnswerMemoryReads("TST_READ_MEMORY_ADDR_CMD", 0x1000, Bytes{0x01, 0x02, 0x03, 0x04, 0x05});
    LumbrixRegisterEngine access(rig.engine);
    RegisterRWSheet sheet(access);
    uint32_t value = 0;
    ASSERT_TRUE(sheet.ReadRegister(0x1000, value));
    // The first byte is the lowest: 0x01 + (0x02 << 8) + (0x03 << 16) + (0x04 << 24).
    EXPECT_EQ(value, 0x04030201u);
    const std::vector<TstCommand> sent = rig.target->Received();
    // One register read is one command on the wire, with no repeat when the answer comes; the
    // assert also guards sent[0] below.
    ASSERT_EQ(sent.size(), 1u);
    int64_t field = 0;
    ASSERT_TRUE(rig.target->Field(sent[0], "length", field));
    EXPECT_EQ(field, 4);
    ASSERT_TRUE(rig.target->Field(sent[0], "access_type", field));
    EXPECT_NE(field, 0);
}

} // namespace
