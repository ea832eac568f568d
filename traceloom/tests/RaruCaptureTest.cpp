// The software-trace capture without a window: the download's chunks,
// retries, cancel and wrap-around header; the range checks; Start and Stop
// through fake callbacks; and the download thread with its watchdog, the
// question answered through the receiver, and joins mid-download.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "RaruCapture.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

// Target memory: byte i of the image is at address base + i.
struct RaruFakeMemory {
    uint32_t base = 0x1000;
    std::vector<uint8_t> image;
    // Does no bounds check, so the address must lie within the image. The pointer goes stale once
    // image is assigned anew.
    const uint8_t* At(uint32_t address) const { return image.data() + (address - base); }
};

// Byte i is (i * 7 + 3) mod 256, so an image starts 3, 10, 17 and repeats every 256 bytes.
// Neighbouring bytes differ, so data shifted by one byte fails a comparison.
std::vector<uint8_t> RaruPatternImage(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

// A host whose reads fail as its script says (true: the read succeeds).
class RaruScriptedHost : public RaruDownloadHost {
public:
    // Keeps a reference, so the memory must outlive the host.
    explicit RaruScriptedHost(const RaruFakeMemory& memory) : memory_(memory) {}

    bool ReadChunk(uint32_t address, uint32_t length, uint8_t* buffer, bool reportErrors) override {
        // Logs the request before its outcome is known, so failed reads are listed too. A
        // 4,096-byte read with error reporting on is logged as "4096r", one without it as "4096".
        reads.push_back(std::to_string(length) + (reportErrors ? "r" : ""));
        // Each read uses up one script entry; once the script is empty, reads succeed. A script of
        // one false thus fails the first read only.
        const bool ok = script.empty() ? true : script.front();
        if (!script.empty())
            script.erase(script.begin());
        if (ok)
            std::copy(memory_.At(address), memory_.At(address) + length, buffer);
        // Only successful reads are counted, because a failed one stops at the first operand. The
        // flag is raised while the read still returns true, so the chunk that triggers the cancel
        // is delivered and can be kept. The default of -1 is not reached by a count that rises
        // from 0.
        if (ok && ++goodReads == cancelAfterReads)
            cancelled = true;
        return ok;
    }
    bool Cancelled() const override { return cancelled; }
    bool AskRetry(const std::string& question) override {
        questions.push_back(question);
        // Without a scripted answer the reply is No, so an unexpected question ends the download
        // instead of retrying for ever.
        const bool yes = answers.empty() ? false : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return yes;
    }
    void Progress(uint64_t done, uint64_t total) override { progress.push_back({done, total}); }

    std::vector<bool> script;
    std::vector<bool> answers;
    int cancelAfterReads = -1;
    int goodReads = 0;
    bool cancelled = false;
    std::vector<std::string> reads;
    std::vector<std::string> questions;
    std::vector<std::pair<uint64_t, uint64_t>> progress;

private:
    const RaruFakeMemory& memory_;
};

// Gives the exact bytes WriteHeader produces, so the tests can compare whole files without knowing
// the header's layout.
std::string RaruHeaderBytes(const RARUJobList& list) {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    list.WriteHeader(f);
    // The stream must be closed before data and size are used, since open_memstream brings them up
    // to date only on a flush or close. The buffer then belongs to the caller, which is why it is
    // freed below.
    std::fclose(f);
    // Built with an explicit size because a header may contain zero bytes, at which a plain C
    // string would end.
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

class RaruDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        memory.image = RaruPatternImage(25000);
        header.traceTimeScale = 16;
        header.headerStartTime1 = 1000;
        header.headerStartTime2 = 500;
        header.headerTimeScaleForOneSec = 5;
        request.path = dir.File("raru.bin");
        request.header = header;
        // The end address is exclusive: 25,000 bytes are read as 10,000 + 10,000 + 5,000. The last
        // value is the wrap-around flag.
        request.range = {memory.base, memory.base + 25000, false};
    }
    // The file a plain download leaves: the header unchanged, then the first bytes of the image.
    // The count must not exceed the image size.
    std::string Expected(uint32_t bytes) const {
        return RaruHeaderBytes(header) + std::string(memory.image.begin(), memory.image.begin() + bytes);
    }

    TempDir dir;
    RaruFakeMemory memory;
    RARUJobList header;
    RaruDownloadRequest request;
};

// The chunks read, the questions asked and the file kept, per script.
TEST_F(RaruDownloadTest, ChunksRetriesAndCancel) {
    struct Case {
        const char* name;
        std::vector<bool> script;
        std::vector<bool> answers;
        int cancelAfterReads;
        std::vector<std::string> reads;
        size_t questions;
        int exitCode;
        uint32_t bytesKept;
        const char* text;
    };
    // With one failure, the 10,000-byte read yields nothing and the whole range is read again in
    // short chunks: 6 * 4,096 = 24,576, and 424 more make 25,000. With two failures and a Yes, the
    // failed 4,096-byte read is repeated, so that length is listed seven times instead of six.
    // Only reads of the shorter length ask for errors to be reported, and only their failure
    // raises the question.
    const Case cases[] = {
        {"succeeds", {}, {}, -1, {"10000", "10000", "5000"}, 0, 0, 25000, "Finish getting Memory."},
        // The first failure only drops the chunk length, for the rest of the download.
        {"fails once",
         {false},
         {},
         -1,
         {"10000", "4096r", "4096r", "4096r", "4096r", "4096r", "4096r", "424r"},
         0,
         0,
         25000,
         "Finish getting Memory."},
        {"fails always, No", {false, false}, {false}, -1, {"10000", "4096r"}, 1, 1, 0, ""},
        {"fails twice, Yes",
         {false, false},
         {true},
         -1,
         {"10000", "4096r", "4096r", "4096r", "4096r", "4096r", "4096r", "4096r", "424r"},
         1,
         0,
         25000,
         "Finish getting Memory."},
        {"cancel after the first chunk", {}, {}, 1, {"10000"}, 0, 1, 10000, ""},
    };
    // The cases share one path, so each also proves that the file of the case before is replaced.
    // The refused retry, for example, must leave the bare header where 25,000 bytes stood.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaruScriptedHost host(memory);
        host.script = c.script;
        host.answers = c.answers;
        host.cancelAfterReads = c.cancelAfterReads;
        const RaruDownloadResult result = RunRaruDownload(request, host);
        EXPECT_EQ(host.reads, c.reads);
        EXPECT_EQ(host.questions.size(), c.questions);
        for (const std::string& q : host.questions)
            EXPECT_EQ(q, "Failed to Get RARU Memory. \nPress Yes to try again or press No to cancel.");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(ReadWholeFile(request.path), Expected(c.bytesKept));
        // Start times are corrected for wrap-around downloads only, and none of these cases is
        // one.
        EXPECT_FALSE(result.startTimesCorrected);
    }
}

TEST_F(RaruDownloadTest, EmptyRangeWritesOnlyTheHeader) {
    // Begin equals end, as when tracing stopped before a record was written. This counts as a
    // completed download and not as an error.
    request.range = {memory.base + 40, memory.base + 40, false};
    RaruScriptedHost host(memory);
    const RaruDownloadResult result = RunRaruDownload(request, host);
    EXPECT_TRUE(host.reads.empty());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.text, "Finish getting Memory.");
    EXPECT_EQ(ReadWholeFile(request.path), RaruHeaderBytes(header));
}

TEST_F(RaruDownloadTest, UnopenableFileIsTold) {
    // The test does not create the directory "missing", so opening the file is expected to fail.
    // The empty read list below shows that the file is opened before the target is asked for
    // anything.
    request.path = dir.File("missing/raru.bin");
    RaruScriptedHost host(memory);
    const RaruDownloadResult result = RunRaruDownload(request, host);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.text, "Could not open the file");
    EXPECT_TRUE(host.reads.empty());
}

// Records of 12 bytes whose first word carries an 18-bit tick.
std::vector<uint8_t> RaruRecordImage(const std::vector<int>& ticks) {
    std::vector<uint8_t> image;
    for (int tick : ticks) {
        // Only the tick varies between records; the other two words are fixed filler. The tick is
        // not masked here, so callers must pass values that already fit in 18 bits.
        const uint32_t words[3] = {static_cast<uint32_t>(tick), 0x41424344u, 0x2000u};
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b)
                image.push_back(static_cast<uint8_t>(w >> (8 * b)));
    }
    return image;
}

// A complete wrap-around download rewrites the header with the start times
// of the first record; the reader reads them back.
TEST_F(RaruDownloadTest, WrapAroundHeaderIsCorrected) {
    std::vector<int> ticks;
    // Record 85 has tick 0x3FFFF and record 86 has tick 2, so the clock wraps early in the data.
    // The newest record, 1999, has tick 5,741.
    for (int i = 0; i < 2000; ++i)
        ticks.push_back((0x3FF00 + i * 3) & 0x3FFFF); // wraps the 18-bit clock
    memory.image = RaruRecordImage(ticks);
    // The stop report's tick is that of the newest record.
    request.header.headerStartTime2 = (0x3FF00 + 1999 * 3) & 0x3FFFF;
    // 2,000 records of 12 bytes give 24,000 bytes, which take more than one chunk.
    const uint32_t size = static_cast<uint32_t>(memory.image.size());
    request.range = {memory.base, memory.base + size, true};
    RaruScriptedHost host(memory);
    const RaruDownloadResult result = RunRaruDownload(request, host);
    ASSERT_EQ(result.exitCode, 0);
    // A completed wrap-around download returns no text, unlike a plain one with its "Finish
    // getting Memory."
    EXPECT_EQ(result.text, "");
    ASSERT_TRUE(result.startTimesCorrected);

    // What the parser sees over the same chunks.
    int consumed = 0, elapsed = 0, last = 0, previous = 0, firstTick = 0;
    bool first = true;
    std::vector<char> parse;
    // A chunk need not end on a record boundary: 10,000 bytes hold 833 records and 4 bytes of the
    // next. New bytes are therefore appended to what the last call left over.
    for (uint32_t at = 0; at < size; at += kRaruChunkLength) {
        const uint32_t n = std::min(kRaruChunkLength, size - at);
        parse.insert(parse.end(), memory.image.begin() + at, memory.image.begin() + at + n);
        RARUJobList::ParseBinFile(parse.data(), static_cast<int>(parse.size()), consumed, elapsed, first, last,
                                  previous, firstTick);
        // Drops only the bytes the parser used, so a split record stays at the front and is
        // completed by the next chunk.
        parse.erase(parse.begin(), parse.begin() + consumed);
    }
    // The correction works in place, from the values in the request: frame 1000 from the fixture
    // and the newest record's tick.
    int32_t frame = 1000;
    int32_t tick = request.header.headerStartTime2;
    RaruCorrectStartTimes(elapsed, firstTick, frame, tick);
    EXPECT_EQ(result.headerStartTime1, frame);
    EXPECT_EQ(result.headerStartTime2, tick);
    // The two checks above compare results of the same correction function; this literal ties them
    // to a value known from the test data.
    EXPECT_EQ(tick, 0x3FF00); // the first record's tick

    RARUJobList readBack;
    FILE* f = std::fopen(request.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(readBack.ReadHeader(f));
    std::fclose(f);
    // The values set as headerStartTime1 and headerStartTime2 come back in startTime1 and
    // startTime2. The time scale of 5 was set by the fixture and must survive the rewrite.
    EXPECT_EQ(readBack.startTime1, frame);
    EXPECT_EQ(readBack.startTime2, tick);
    EXPECT_EQ(readBack.timeScaleForOneSec, 5);
    // The temporary name may exist only while the download is unfinished.
    EXPECT_FALSE(std::filesystem::exists(request.path + ".part"));
    const std::string bytes = ReadWholeFile(request.path);
    // Compares the last 24,000 bytes, so the check does not depend on the header's length. It
    // shows that rewriting the header left the records as they were.
    EXPECT_EQ(bytes.substr(bytes.size() - size), std::string(memory.image.begin(), memory.image.end()));
}

// An unfinished wrap-around download keeps its bytes under ".part" and says so.
TEST_F(RaruDownloadTest, CancelledWrapAroundKeepsAPartFile) {
    // 3,000 records make 36,000 bytes, so the cancel after two chunks of 10,000 comes before the
    // end.
    memory.image = RaruRecordImage(std::vector<int>(3000, 7));
    request.range = {memory.base, memory.base + static_cast<uint32_t>(memory.image.size()), true};
    RaruScriptedHost host(memory);
    host.cancelAfterReads = 2;
    const RaruDownloadResult result = RunRaruDownload(request, host);
    EXPECT_EQ(result.exitCode, 1);
    const std::string part = request.path + ".part";
    EXPECT_EQ(result.keptPath, part);
    EXPECT_NE(result.text.find(part), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(request.path));
    // The part file starts with the header as requested: start times are not corrected when the
    // newer records are missing.
    EXPECT_EQ(ReadWholeFile(part),
              RaruHeaderBytes(header) + std::string(memory.image.begin(), memory.image.begin() + 20000));
}

// Without a wrap the data runs from the buffer's start to the current index. After a wrap, the
// part from the current index to the buffer's end is taken. A current index equal to either limit
// is accepted and can give an empty range.
TEST(RaruCaptureRulesTest, RangeOfTheStopReport) {
    struct Case {
        uint32_t start, end, current;
        bool wrap;
        bool ok;
        uint32_t begin, stop;
    };
    const Case cases[] = {
        {0x1000, 0x9000, 0x3000, false, true, 0x1000, 0x3000},
        {0x1000, 0x9000, 0x3000, true, true, 0x3000, 0x9000},
        {0x1000, 0x9000, 0x1000, false, true, 0x1000, 0x1000},
        {0x1000, 0x9000, 0x9000, true, true, 0x9000, 0x9000},
        {0x9000, 0x1000, 0x3000, false, false, 0, 0},  // start above end
        {0x1000, 0x9000, 0x0800, false, false, 0, 0},  // current before start
        {0x1000, 0x9000, 0x9001, true, false, 0, 0},   // current after end
        {0x0, (64u << 20), 0x10, false, true, 0, 0x10}, // 64 MiB is believed
        {0x0, (64u << 20) + 1, 0x10, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        RaruStopResult stop;
        stop.bufferStart = c.start;
        stop.bufferEnd = c.end;
        stop.currentIndex = c.current;
        stop.wrapAround = c.wrap;
        RaruDownloadRange range;
        // The address values are printed on failure because these cases have no names.
        EXPECT_EQ(RaruRangeOf(stop, range), c.ok) << c.start << " " << c.end << " " << c.current;
        // A rejected report promises nothing about the range, so it is checked only on success.
        if (c.ok) {
            EXPECT_EQ(range.begin, c.begin);
            EXPECT_EQ(range.end, c.stop);
            EXPECT_EQ(range.wrapAround, c.wrap);
        }
    }
}

TEST(RaruCaptureRulesTest, TaskIdsAndStartTimes) {
    // An ID packs the first four characters with the first one lowest: 'A' is 0x41 and 'B' is
    // 0x42, giving 0x4241. Shorter names are filled up with zeros and longer ones are cut.
    EXPECT_EQ(RaruTaskId("AB"), 0x00004241u);
    EXPECT_EQ(RaruTaskId("ABCDEF"), 0x44434241u);
    EXPECT_EQ(RaruTaskId(""), 0u);
    // Characters must be widened as unsigned; with sign extension this would give 0xFFFFFFFF.
    EXPECT_EQ(RaruTaskId("\xff"), 0xFFu);
    struct Case {
        int elapsed, firstTick, frame, tick;
        int wantFrame, wantTick;
    };
    // In the third case 10 - 100 = -90 becomes 0x3FFA6 on the 18-bit clock, which lies above the
    // first tick 0x3FF00 and is cut down to it. In the fourth, frame 5 - 100 = -95 becomes
    // 2,715,552.
    const Case cases[] = {
        {0, 100, 50, 100, 50, 100},
        {1477, 0, 50, 1477, 40, 0},                 // 1477 / 147.68 = 10 frames back
        {100, 0x3FF00, 50, 10, 49, 0x3FF00},        // the tick wraps, then is capped at the first tick
        {14768, 0, 5, 14768, 2715647 + 5 - 100, 0},  // the frame number wraps by 2,715,647
    };
    for (const Case& c : cases) {
        // Copies are needed because the function changes both arguments in place and the case
        // table is const.
        int32_t frame = c.frame;
        int32_t tick = c.tick;
        RaruCorrectStartTimes(c.elapsed, c.firstTick, frame, tick);
        EXPECT_EQ(frame, c.wantFrame) << c.elapsed;
        EXPECT_EQ(tick, c.wantTick) << c.elapsed;
    }
}

// ------------------------------------------------------------ Start and Stop

struct RaruFakeTarget {
    // The defaults describe a target on which everything succeeds; a test changes only what it
    // wants to fail.
    bool startReturns = true;
    int startError = 0;
    bool headerReturns = true;
    int headerError = 0;
    bool stopReturns = true;
    int stopError = 0;
    RaruStopResult report;
    std::vector<std::string> calls;
    std::vector<int> taskIds;
    int timeScale = 0;
    bool allTasks = false;
};
// The fake callbacks are free functions with no context argument, so they reach their script and
// their log through this global.
RaruFakeTarget g_raruTarget;

bool RaruFakeStart(int timeScale, bool allTasks, bool traceRegister, bool traceCallStack, bool traceData,
                   int* taskIds, int taskIdCount, int stackSize, int** dataAddresses, int dataAddressCount,
                   bool waitForAnswer, int& error) {
    g_raruTarget.calls.push_back(std::string("start") + (waitForAnswer ? " wait" : " send"));
    g_raruTarget.timeScale = timeScale;
    g_raruTarget.allTasks = allTasks;
    // Copies the IDs, since the caller's array need not exist after the call.
    g_raruTarget.taskIds.assign(taskIds, taskIds + taskIdCount);
    EXPECT_FALSE(traceRegister || traceCallStack || traceData);
    EXPECT_EQ(stackSize, 0);
    // Sixteen data addresses are handed over even though data tracing is off, and each must be
    // zero.
    EXPECT_EQ(dataAddressCount, 16);
    for (int i = 0; i < dataAddressCount; ++i)
        EXPECT_EQ((*dataAddresses)[i], 0);
    // The caller must clear error before the call; the scripted value is stored only after this
    // check.
    EXPECT_EQ(error, 0);
    error = g_raruTarget.startError;
    return g_raruTarget.startReturns;
}
bool RaruFakeHeader(int* error) {
    g_raruTarget.calls.push_back("header");
    *error = g_raruTarget.headerError;
    return g_raruTarget.headerReturns;
}
bool RaruFakeStop(int& startTime1, int& startTime2, unsigned long& bufferStartAddr, unsigned long& bufferEndAddr,
                  unsigned long& bufferCurrentIndexAddr, int& timeScaleForOneSec, bool& bufferWrapAround,
                  int* error) {
    g_raruTarget.calls.push_back("stop");
    // The report is copied out even when the stop is scripted to fail, so the failure tests also
    // show that its values are then ignored.
    const RaruStopResult& r = g_raruTarget.report;
    startTime1 = r.startTime1;
    startTime2 = r.startTime2;
    bufferStartAddr = r.bufferStart;
    bufferEndAddr = r.bufferEnd;
    bufferCurrentIndexAddr = r.currentIndex;
    timeScaleForOneSec = r.timeScaleForOneSec;
    bufferWrapAround = r.wrapAround;
    *error = g_raruTarget.stopError;
    return g_raruTarget.stopReturns;
}

class RaruActionsTest : public testing::Test {
protected:
    void SetUp() override {
        // Resets the script and the log. The captured texts and callbacks.hint are not reset here,
        // so tests that call SetUp again must see to those themselves.
        g_raruTarget = {};
        capability.Clear();
        callbacks.start = &RaruFakeStart;
        callbacks.queryHeader = &RaruFakeHeader;
        callbacks.stop = &RaruFakeStop;
        callbacks.capability = &capability;
    }
    // Builds a new object for each use, so changes a test has just made to callbacks take effect.
    // Its messages are collected in shown instead of opening a window.
    RaruConfigActions Actions() {
        return RaruConfigActions(callbacks, [this](const std::string& text) { shown.push_back(text); });
    }
    TargetCapability capability;
    RaruConfigCallbacks callbacks;
    RARUJobList jobList;
    std::vector<std::string> shown;
};

TEST_F(RaruActionsTest, StartByTheFlags) {
    struct Case {
        std::vector<int> flags;
        std::vector<std::string> calls;
        std::vector<std::string> shown;
    };
    // Flag 6 alone does not make the start wait; together with 13 it does. Flag 7 alone refuses
    // the start before any callback runs. Flag 37 overrides that refusal, waits for the answer and
    // then queries the header.
    const Case cases[] = {
        {{}, {"start send"}, {}},
        {{6}, {"start send"}, {}},
        {{6, 13}, {"start wait"}, {}},
        {{7}, {}, {"The target doesn't support the Software Tracer function."}},
        {{7, 37}, {"start wait", "header"}, {}},
        {{37}, {"start wait", "header"}, {}},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, so each case calls it again to clear the flags
        // and the call log.
        SetUp();
        shown.clear();
        for (int f : c.flags)
            capability.Set(static_cast<uint32_t>(f));
        Actions().OnButtonStart({}, jobList);
        EXPECT_EQ(g_raruTarget.calls, c.calls);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(RaruActionsTest, StartFailuresAndHeaderQuery) {
    struct Case {
        bool returns;
        int error;
        bool hint;
        const char* shown; // null: nothing
    };
    // The return value and the error code both matter. Code 3 is a failure even when the call
    // returns true, while code 1 with true shows nothing. Code 9 shows nothing even with false.
    // The hint adds the second line to the send failure only.
    const Case cases[] = {
        {true, 0, true, nullptr},
        {false, 0, true, "Failed to send Config RARU command. \nPlease see [View] -> [Lumbrix information]"},
        {false, 0, false, "Failed to send Config RARU command."},
        {true, 3, false, "Failed to send Config RARU command."},
        {false, 1, true, "Receive wrong report data.\r\n"},
        {false, 2, true, "Timeout. The operation may be not successful.\r\n"},
        {false, 9, true, nullptr},
        {true, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        shown.clear();
        callbacks.hint = c.hint;
        g_raruTarget.startReturns = c.returns;
        g_raruTarget.startError = c.error;
        Actions().OnButtonStart({}, jobList);
        EXPECT_EQ(shown, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    }
    // Logging mode asks for the header whatever the start reported.
    SetUp();
    shown.clear();
    capability.Set(TargetCapability::kTarskRaruHeader);
    g_raruTarget.startReturns = false;
    g_raruTarget.startError = 2;
    // The header callback still returns true, so the error code alone must be enough for the
    // failure message.
    g_raruTarget.headerError = 1;
    Actions().OnButtonStart({}, jobList);
    EXPECT_EQ(g_raruTarget.calls, (std::vector<std::string>{"start wait", "header"}));
    // Both failures are told, in the order of the calls.
    EXPECT_EQ(shown, (std::vector<std::string>{kRaruTimeout, "Failed to query RARU header"}));
}

// The configuration reaches the target and the job list, failed or not.
TEST_F(RaruActionsTest, StartRecordsTheConfiguration) {
    RaruConfigActions::Settings settings;
    settings.timeScale = 250;
    // Selection 1 traces the named tasks, selection 0 all tasks.
    settings.taskSelection = 1;
    settings.taskNames[0] = "AB";
    settings.taskNames[2] = "LONGNAME";
    // Stale values from an earlier run, set so that the test can see them cleared.
    jobList.dataAddress = {1, 2};
    jobList.traceRegister = 1;
    g_raruTarget.startReturns = false;
    Actions().Start(false, settings, jobList);
    EXPECT_EQ(g_raruTarget.timeScale, 250);
    EXPECT_FALSE(g_raruTarget.allTasks);
    // Empty slots stay as 0 in their own positions. "LONGNAME" is cut to its first four characters
    // for the target, while the job list below keeps the whole name.
    EXPECT_EQ(g_raruTarget.taskIds, (std::vector<int>{0x00004241, 0, 0x474E4F4C, 0, 0, 0}));
    EXPECT_EQ(jobList.traceTimeScale, 250u);
    EXPECT_FALSE(jobList.allTask);
    EXPECT_EQ(jobList.taskFilter, (std::vector<std::string>{"AB", "", "LONGNAME", "", "", ""}));
    EXPECT_TRUE(jobList.dataAddress.empty());
    EXPECT_EQ(jobList.traceRegister, 0);

    settings.taskSelection = 0;
    Actions().Start(false, settings, jobList);
    EXPECT_TRUE(g_raruTarget.allTasks);
    // The names are still set in the settings, yet with all tasks selected only zeros are sent.
    EXPECT_EQ(g_raruTarget.taskIds, std::vector<int>(6, 0));
    EXPECT_TRUE(jobList.allTask);
}

TEST_F(RaruActionsTest, StopOutcomes) {
    using Outcome = RaruConfigActions::StopOutcome;
    struct Case {
        const char* name;
        std::vector<int> flags;
        bool returns;
        int error;
        RaruStopResult report;
        Outcome outcome;
        const char* shown;
    };
    RaruStopResult good;
    good.startTime1 = 77;
    // One bit wider than the 18-bit clock, so the recorded value must come out masked as 0x3FFFF.
    good.startTime2 = 0x7FFFF;
    good.bufferStart = 0x1000;
    good.bufferEnd = 0x2000;
    good.currentIndex = 0x1800;
    good.timeScaleForOneSec = 9;
    RaruStopResult bad = good;
    // Beyond the buffer's end at 0x2000, so no range can be formed from this report.
    bad.currentIndex = 0x3000;
    // A stop fails on a false return or on an error code, even if the call returned true. In
    // logging mode the stop succeeds but nothing is downloaded.
    const Case cases[] = {
        {"plain", {}, true, 0, good, Outcome::Download, nullptr},
        {"logging mode", {37}, true, 0, good, Outcome::Stopped, nullptr},
        {"no tracer", {7}, true, 0, good, Outcome::Refused, "The target doesn't support the Software Tracer function."},
        {"fails", {}, false, 0, good, Outcome::Failed,
         "Can't stop RARU.\nPlease check if target is sleeping and see [View] -> [Lumbrix information]"},
        {"error", {}, true, 2, good, Outcome::Failed,
         "Can't stop RARU.\nPlease check if target is sleeping and see [View] -> [Lumbrix information]"},
        {"bad range", {}, true, 0, bad, Outcome::BadRange,
         "Can't read debug Info.\nIs target sleeping?\n Please see [View] -> [Lumbrix information]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        shown.clear();
        // A marker that no report in the table contains, so an unchanged job list can be told from
        // a written one.
        jobList.headerStartTime1 = -1;
        for (int f : c.flags)
            capability.Set(static_cast<uint32_t>(f));
        g_raruTarget.stopReturns = c.returns;
        g_raruTarget.stopError = c.error;
        g_raruTarget.report = c.report;
        RaruDownloadRange range;
        EXPECT_EQ(Actions().OnButtonStop(jobList, range), c.outcome);
        EXPECT_EQ(shown, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
        // A bad range still counts as stopped: the target did report, so its start times are
        // recorded although there is nothing to download.
        const bool stopped = c.outcome == Outcome::Download || c.outcome == Outcome::Stopped ||
                             c.outcome == Outcome::BadRange;
        EXPECT_EQ(jobList.headerStartTime1, stopped ? 77 : -1);
        if (stopped) {
            EXPECT_EQ(jobList.headerStartTime2, 0x3FFFF);
            EXPECT_EQ(jobList.headerTimeScaleForOneSec, 9);
        }
        if (c.outcome == Outcome::Download) {
            // The trace did not wrap, so the range ends at the current index and not at the
            // buffer's end.
            EXPECT_EQ(range.begin, 0x1000u);
            EXPECT_EQ(range.end, 0x1800u);
        }
    }
}

// ------------------------------------------------------------ the thread

// The fake target memory of the threaded tests: reads succeed, fail or block
// until aborted.
struct RaruThreadTarget {
    // Guards the counters and flags shared by the read, the abort and the test. The two atomics
    // are outside it because the callbacks use them before they take the lock.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<uint8_t> image;
    uint32_t base = 0x1000;
    int failReads = 0;     // the next reads fail
    bool block = false;    // reads wait for an abort
    bool aborted = false;
    int reads = 0;
    int aborts = 0;
    std::atomic<bool> closed{false}; // no callback may run any more
    std::atomic<int> lateCalls{0};
};
RaruThreadTarget* g_raruThreadTarget = nullptr;

bool RaruThreadRead(unsigned long address, unsigned long length, unsigned long commandLength, void* buffer,
                    const int& lengthRef, bool, unsigned int, bool, int* error) {
    RaruThreadTarget& t = *g_raruThreadTarget;
    if (t.closed)
        ++t.lateCalls;
    // The command length stays at 1,024 whatever the chunk length is.
    EXPECT_EQ(commandLength, 1024u);
    EXPECT_EQ(static_cast<unsigned long>(lengthRef), length);
    std::unique_lock<std::mutex> lock(t.mutex);
    // Counted and announced before the read can block, so WaitForReads wakes while the read is
    // still in progress.
    ++t.reads;
    t.cv.notify_all();
    if (t.block) {
        // Waiting releases the mutex, which is what lets RaruThreadAbort take it and set the flag.
        t.cv.wait(lock, [&] { return t.aborted; });
        // Uses up the abort, so the next blocked read waits for one of its own.
        t.aborted = false;
        *error = 2;
        return false;
    }
    if (t.failReads > 0) {
        // Fails with the error code left as it was, unlike an aborted read, which sets 2.
        --t.failReads;
        return false;
    }
    std::copy(t.image.begin() + (address - t.base), t.image.begin() + (address - t.base) + length,
              static_cast<uint8_t*>(buffer));
    return true;
}
void RaruThreadAbort() {
    RaruThreadTarget& t = *g_raruThreadTarget;
    if (t.closed)
        ++t.lateCalls;
    std::lock_guard<std::mutex> lock(t.mutex);
    ++t.aborts;
    // Set under the lock, so a reader about to wait cannot miss it. If no read is waiting, the
    // flag stays set and ends the next blocked read at once.
    t.aborted = true;
    t.cv.notify_all();
}

// The user-interface side: keeps what the download posted and answers its
// questions as told.
class RaruTestReceiver : public MessageReceiver {
public:
    explicit RaruTestReceiver(RaruCapture& capture) : capture_(capture) {}
    // Detaches while this class's own members still exist, so that no message reaches a
    // half-destroyed receiver.
    ~RaruTestReceiver() override { DetachReceiver(); }
    // The message id decides the payload's type: a string for text and question, a
    // RaruDownloadResult for the end. The casts rely on that pairing, so a new message needs its
    // type matched here. Payloads are copied, since the tests read them after the message is gone.
    void OnMessage(WindowMessage& message) override {
        switch (message.id) {
        case kRaruMsgText:
            texts.push_back(*static_cast<std::string*>(message.payload.Get()));
            break;
        case kRaruMsgQuestion:
            questions.push_back(*static_cast<std::string*>(message.payload.Get()));
            // The question's wParam goes back with the answer to say which question is meant. With
            // answerQuestions off, the download is left waiting.
            if (answerQuestions)
                capture_.Answer(message.wParam, answerYes);
            break;
        case kRaruMsgFinished:
            finished = true;
            result = *static_cast<RaruDownloadResult*>(message.payload.Get());
            break;
        case kRaruMsgProgress:
            ++progress;
            break;
        }
    }
    bool answerQuestions = true;
    bool answerYes = false;
    std::vector<std::string> texts;
    std::vector<std::string> questions;
    int progress = 0;
    bool finished = false;
    RaruDownloadResult result;

private:
    RaruCapture& capture_;
};

class RaruCaptureThreadTest : public testing::Test {
protected:
    void SetUp() override {
        // Makes the test's thread play the user-interface thread; messages are handled when it
        // pumps.
        MessageQueue::Main().BindToCurrentThread();
        target.image = RaruPatternImage(25000);
        g_raruThreadTarget = &target;
        request.path = dir.File("raru.bin");
        request.range = {target.base, target.base + 25000, false};
        request.readMemory = &RaruThreadRead;
        request.abort = &RaruThreadAbort;
    }
    void TearDown() override {
        // Handles what is still queued before the next test uses the same main queue.
        MessageQueue::Main().Pump();
        g_raruThreadTarget = nullptr;
    }
    // Pumps until the download has said it ended.
    void PumpUntilFinished(RaruTestReceiver& receiver) {
        // One wait may bring only progress or text, hence the loop on the flag. The receiver must
        // be set on the capture and must answer questions, or the download must be cancelled;
        // otherwise this does not return.
        while (!receiver.finished)
            MessageQueue::Main().WaitAndPump(-1);
    }
    void WaitForReads(int n) {
        std::unique_lock<std::mutex> lock(target.mutex);
        // Tests the count and not just the signal, so a read that started before this call is
        // noticed as well.
        target.cv.wait(lock, [&] { return target.reads >= n; });
    }

    TempDir dir;
    RaruThreadTarget target;
    RaruDownloadRequest request;
};

TEST_F(RaruCaptureThreadTest, DownloadsOnItsThread) {
    RaruCapture capture;
    RaruTestReceiver receiver(capture);
    capture.SetReceiver(receiver.Ref());
    ASSERT_TRUE(capture.StartDownload(request));
    EXPECT_TRUE(capture.IsHeld());
    // The second start must be refused without disturbing the first; the single set of three reads
    // below confirms it.
    EXPECT_FALSE(capture.StartDownload(request)); // one at a time
    PumpUntilFinished(receiver);
    // The finished message alone does not release the capture; Reap does, and IsHeld is false only
    // after it.
    EXPECT_TRUE(capture.Reap());
    EXPECT_FALSE(capture.IsHeld());
    EXPECT_EQ(receiver.result.exitCode, 0);
    EXPECT_EQ(receiver.result.text, "Finish getting Memory.");
    // One progress message for each chunk of 10,000, 10,000 and 5,000 bytes.
    EXPECT_EQ(receiver.progress, 3);
    EXPECT_EQ(target.reads, 3);
    EXPECT_EQ(ReadWholeFile(request.path).size(), RaruHeaderBytes(request.header).size() + 25000);
}

// Failures after the first are told and asked; the answer comes from the
// user-interface thread.
TEST_F(RaruCaptureThreadTest, RetryQuestionAnsweredThroughTheReceiver) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        // The first failure only shortens the chunks and is not told. The second one gives one
        // text and one question; after a Yes the third read succeeds.
        target.failReads = 2;
        target.reads = 0;
        RaruCapture capture;
        RaruTestReceiver receiver(capture);
        receiver.answerYes = yes;
        capture.SetReceiver(receiver.Ref());
        ASSERT_TRUE(capture.StartDownload(request));
        PumpUntilFinished(receiver);
        capture.Shutdown();
        EXPECT_EQ(receiver.texts,
                  std::vector<std::string>{"Can't read debug Info.\nIs target sleeping?\n Please see [View] -> "
                                           "[Lumbrix information]"});
        EXPECT_EQ(receiver.questions, std::vector<std::string>{kRaruRetryQuestion});
        EXPECT_EQ(receiver.result.exitCode, yes ? 0 : 1);
    }
}

// A read the target never answers is ended by the watchdog through the
// abort callback; it counts as a failed read.
TEST_F(RaruCaptureThreadTest, WatchdogEndsABlockedRead) {
    target.block = true;
    RaruCapture capture;
    // A short limit, so the test need not wait out the normal one.
    capture.SetReadTimeout(20);
    RaruTestReceiver receiver(capture);
    // The target keeps blocking, so with Yes every retry would time out and ask again without end.
    receiver.answerYes = false;
    capture.SetReceiver(receiver.Ref());
    ASSERT_TRUE(capture.StartDownload(request));
    PumpUntilFinished(receiver);
    capture.Shutdown();
    EXPECT_EQ(target.reads, 2); // 10,000 bytes, then 4,096
    // Each blocked read needs an abort of its own, because the fake clears the flag when it wakes.
    EXPECT_EQ(target.aborts, 2);
    EXPECT_EQ(receiver.questions.size(), 1u);
    EXPECT_EQ(receiver.result.exitCode, 1);
    EXPECT_EQ(ReadWholeFile(request.path), RaruHeaderBytes(request.header));
}

// Cancel, the document's close (Shutdown) and the library's unload (the
// capture destroyed) end a download that waits on a blocked read or on an
// unanswered question; no callback runs afterwards.
TEST_F(RaruCaptureThreadTest, JoinedMidDownload) {
    enum class End { Cancel, Shutdown, Destroy };
    for (End end : {End::Cancel, End::Shutdown, End::Destroy}) {
        for (bool blocked : {true, false}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(end) << " blocked " << blocked);
            target.block = blocked;
            // Far more failures than a pass uses, so the download is sure to reach its question
            // and stay there.
            target.failReads = blocked ? 0 : 1000;
            target.reads = 0;
            target.closed = false;
            // An abort in an earlier pass may have found no read waiting and left the flag set,
            // which would end this pass's first read at once.
            target.aborted = false;
            // Held by pointer so that the Destroy case can end the capture while the receiver
            // still exists.
            auto capture = std::make_unique<RaruCapture>();
            RaruTestReceiver receiver(*capture);
            // This also keeps the receiver from using its reference to the capture, which matters
            // below, where messages are pumped after the capture is gone.
            receiver.answerQuestions = false; // the dialog is closed: nobody answers yet
            capture->SetReceiver(receiver.Ref());
            ASSERT_TRUE(capture->StartDownload(request));
            // The first read is the one that blocks. Without blocking, two must fail before there
            // is a question.
            WaitForReads(blocked ? 1 : 2);
            if (!blocked) {
                // The question arrives as a message, so it is seen only by pumping. Seeing it
                // shows that the download has got as far as asking.
                while (receiver.questions.empty())
                    MessageQueue::Main().WaitAndPump(-1);
            }
            switch (end) {
            case End::Cancel:
                // Cancel does not finish the job by itself: the end is still reported by message,
                // and Reap then releases the capture. Shutdown and destruction need no pumping.
                capture->Cancel();
                PumpUntilFinished(receiver);
                capture->Reap();
                break;
            case End::Shutdown:
                capture->Shutdown();
                break;
            case End::Destroy:
                capture.reset();
                break;
            }
            // From here on the fakes count any call as late. The flag is set before the reset
            // below, so the destructor is covered too.
            target.closed = true;
            // Null in the Destroy case.
            if (capture) {
                EXPECT_FALSE(capture->IsHeld());
            }
            capture.reset();
            MessageQueue::Main().Pump();
            EXPECT_EQ(target.lateCalls.load(), 0);
            // No read succeeded in either variant, so the file holds the header and nothing else.
            EXPECT_EQ(ReadWholeFile(request.path), RaruHeaderBytes(request.header));
        }
    }
}

} // namespace
