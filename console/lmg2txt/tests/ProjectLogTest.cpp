// Logs written by the log document's own writer (testing/LogBuilder.h), in
// both storage formats, read by the converter: the same records give the same
// text as the hand-made fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "DatabaseStream.h"
#include "Lmg2TxtTestSupport.h"
#include "LmgFile.h"
#include "LogBuilder.h"
#include "LogFileFlag.h"
#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

std::string Golden(const std::string& name) {
    return ReadWholeFile(std::string(LUMBRIX_TEST_DATA_DIR) + "/" + name);
}

class ProjectLogTest : public ConverterTest {
protected:
    // Converts the log with -slave into L1, SYS and Basic files; their texts.
    std::vector<std::string> Convert(const std::string& log) {
        // The output names are relative and land in the test's folder, because the program runs
        // with that folder as its working directory.
        const ProgramRun run = RunProgram(
            {log, "-slave", "-l", "o.l1.txt", "-s", "o.sys.txt", "-b", "o.basic.txt"}, dir_.Path());
        // The converter reports success with exit code 1, not 0.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "");
        return {ReadWholeFile(dir_.File("o.l1.txt")), ReadWholeFile(dir_.File("o.sys.txt")),
                ReadWholeFile(dir_.File("o.basic.txt"))};
    }
};

TEST_F(ProjectLogTest, StoredRecordLogGivesTheGoldenTexts) {
    // The same records are written twice, without and with the UL1 time stamp feature in the
    // database. The feature changes the text, so each pass has its own set of golden files.
    for (const bool ul1Stamp : {false, true}) {
        SCOPED_TRACE(ul1Stamp);
        LumbrixTran engine;
        if (ul1Stamp)
            FillFixtureDatabase(engine, {TargetCapability::kUl1Timestamp});
        else
            FillFixtureDatabase(engine);
        const LineFormRecords r = MakeLineFormRecords();
        TestLogSegment first{.l1 = r.l1, .sys = r.sys, .ps = {}, .info = {r.info}};
        // The second segment has L1 and information records but no SYS records, so the writer must
        // also cope with a kind that is empty in one segment.
        TestLogSegment second{.l1 = r.l1Second, .sys = {}, .ps = {}, .info = {r.infoSecond}};
        const std::string log = dir_.File("project.lmg");
        std::string error;
        ASSERT_TRUE(WriteTestLog(engine, log, {first, second}, {}, {{0, 42, 1, "comment", ""}}, &error))
            << error;
        const std::string base = ul1Stamp ? "v40_ul1stamp" : "v40";
        const std::vector<std::string> texts = Convert(log);
        EXPECT_EQ(texts[0], Golden(base + ".l1.txt"));
        EXPECT_EQ(texts[1], Golden(base + ".sys.txt"));
        EXPECT_EQ(texts[2], Golden(base + ".basic.txt"));
    }
}

// The records of a frame-stored capture as the layer-1 and PS decoders hand
// them over in raw-storage mode: their frames, types and frame words.
TestLogSegment FramedSegment(LumbrixTran& engine) {
    TestLogSegment s;
    // Appends one layer-1 record with its frame words and, when there is one, the raw message it
    // was decoded from.
    auto l1 = [&](int32_t type, uint32_t module, uint32_t frame, uint32_t target, const Bytes& message,
                  int ms) {
        L1_Trace r;
        r.recordType = type;
        r.moduleId = module;
        r.frame = frame;
        r.targetTime = target;
        r.time = FixtureTime(ms);
        if (!message.empty())
            r.SetRawBytes(message.data(), static_cast<uint32_t>(message.size()));
        s.l1.push_back(std::move(r));
    };
    l1(3, 0, 1000, 600, L1TimeMessage(1000, 7, 0, false), 0);
    // The payload is two 16-bit values, high byte first: 0x0005 is band 5 and 0x0010 is arfcn 16.
    l1(1, 0, 1000, 600, L1Message(0, 0, {0x00, 0x05, 0x00, 0x10}), 0);
    // One message that gives two lines of text, with 0x2A (42) for the first and 0x07 for the
    // second. The record after it has no raw bytes, as its text comes from this same message;
    // giving it the bytes again would store the frame twice.
    l1(1, 0, 1000, 600, L1Message(0, 1, {0x2A, 0x07}), 0);
    l1(1, 0, 1000, 600, {}, 0); // the message's second line
    l1(6, 0, 2000, 600, L1SimTimeMessage(2, 2000, 3, 0, false), 0);
    // 0x0102 is read high byte first, as arfcn 258. The time moves on to 50 ms here and the target
    // word to 650.
    l1(1, 1, 1000, 650, L1Message(1, 0, {0x01, 0x02}), 50);
    l1(5, 0, 13, 11, Ul1TimeMessage(11, 12, 13, 0, false), 50);
    l1(37, 2, 1000, 650, L1Message(2, 0, {0x09}), 50);
    SYS_Trace sys;
    const Bytes payload = SysTracePayload(engine, 31, 32, 33, 0x0102, "system text");
    sys.SetRawFrame(101, payload.data(), static_cast<uint32_t>(payload.size()));
    sys.frameType = 101;
    sys.time = FixtureTime(70);
    s.sys.push_back(std::move(sys));
    PS_Trc_Prim ps;
    PsFrameBuilder build(engine.primaryDb);
    // A prompt trace is a header laid out by the database's structure, followed directly by the
    // text and a closing zero byte.
    Bytes prompt = build.Struct("tst_prompt_trace_header_struct", {{"time_stamp", 5}, {"module_id", 0x10}});
    for (char c : std::string("prompt text"))
        prompt.push_back(static_cast<uint8_t>(c));
    prompt.push_back(0);
    ps.SetRawFrame(prompt.data(), static_cast<uint32_t>(prompt.size()));
    ps.frameType = 98;
    ps.time = FixtureTime(90);
    s.ps.push_back(std::move(ps));
    InfoText info;
    info.time = FixtureTime(80);
    info.text = "framed info";
    s.info.push_back(info);
    return s;
}

TEST_F(ProjectLogTest, FrameStoredLogIsDecodedAgain) {
    LumbrixTran engine;
    // Must come before FramedSegment, which looks up the SYS and PS layouts in this engine's
    // database.
    FillFixtureDatabase(engine);
    LogBuilderOptions options;
    options.frameStored = true;
    const std::string log = dir_.File("framed.lmg");
    std::string error;
    ASSERT_TRUE(WriteTestLog(engine, log, {FramedSegment(engine)}, options, {}, &error)) << error;
    const std::vector<std::string> texts = Convert(log);
    // As the hand-made frame-stored fixture, whose frame tables hold the same
    // words.
    EXPECT_EQ(texts[0], Golden("v40_framed.l1.txt"));
    EXPECT_EQ(texts[1], Golden("v40_framed.sys.txt"));
    EXPECT_EQ(texts[2], Golden("v40_framed.basic.txt"));

    // A fresh engine, so what it needs for decoding has to come from the log and not from the
    // engine that wrote it.
    LumbrixTran reader;
    LmgFile lmg(log, reader, false);
    // Convert asks for no PS file, so the golden texts say nothing about the PS record; it is
    // checked here through the reader.
    ASSERT_EQ(lmg.PsCount(), 1);
    PS_Trc_Prim ps;
    ASSERT_TRUE(lmg.GetPsRecord(0, ps, reader));
    EXPECT_EQ(ps.text, "prompt text");
    EXPECT_EQ(ps.time, FixtureTime(90));
}

} // namespace
