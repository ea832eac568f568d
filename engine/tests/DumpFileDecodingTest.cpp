// The dump-file decoding run of the engine: what it binds, what it refuses,
// what it leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "DecodedRecordReceivers.h"
#include "DumpFileDecoding.h"
#include "IniFile.h"
#include "LumbrixTran.h"
#include "ProgramFolder.h"
#include "PsFrameBuilder.h"
#include "RecordingReceivers.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TraceParsing.h"

namespace {

struct L1Sink : L1RecordReceiver {
    void OnL1Record(const L1_Trace&) override { ++count; }
    int count = 0;
};

// Owns the receivers whose raw addresses Request hands out, so an instance must outlive the run
// that uses its requests. A request starts complete, and a test then sets a single pointer to null
// to provoke a refusal.
struct Receivers {
    L1Sink l1;
    RecordingPsDecoderReceivers ps;
    DumpFileDecodingRequest Request(const std::string& path) {
        DumpFileDecodingRequest r;
        r.path = path;
        r.l1 = &l1;
        r.ps = &ps.ps;
        r.ps2 = &ps.ps2;
        r.sys = &ps.sys;
        r.text = &ps.info;
        return r;
    }
};

// What every run leaves behind, whatever its result.
void ExpectTornDown(const LumbrixTran& e) {
    // The engine must drop its pointers to the caller's receivers: these live on the test's stack,
    // and a later decode through an old pointer would write into a dead object.
    EXPECT_EQ(e.l1Decoder.Receivers().l1, nullptr);
    EXPECT_EQ(e.l1Decoder.Receivers().info, nullptr);
    EXPECT_EQ(e.decoder.Receivers().ps, nullptr);
    EXPECT_EQ(e.decoder.Receivers().info, nullptr);
    EXPECT_FALSE(e.decoder.DumpFileDecoding());
    EXPECT_EQ(e.infoLogCallback, nullptr);
    EXPECT_EQ(e.rawDumpOn, 0);
    EXPECT_EQ(e.l1DeliveryOff, 0);
    EXPECT_TRUE(e.psDumpPath.empty() && e.l1DumpPath.empty() && e.asmDumpPath.empty());
    // The memory-report fields belong to the teardown too: a handle or path left over would send
    // the reports of the next run into the file of this one.
    EXPECT_EQ(e.memoryWaitBusy, 0);
    EXPECT_EQ(e.memoryOutFile, nullptr);
    EXPECT_TRUE(e.memoryOutPath.empty());
}

// The results are those of cutting four characters off the end and appending the suffix:
// "/logs/run1.dmp" has 14 characters, of which the first 10 stay. "ab" is shorter than the cut, so
// the suffix stands alone.
TEST(DumpFileDecoding, MemoryReportPathReplacesTheExtension) {
    EXPECT_EQ(MemoryReportPath("/logs/run1.dmp"), "/logs/run1_MemDump.bin");
    EXPECT_EQ(MemoryReportPath("/logs/cap.ptd"), "/logs/cap_MemDump.bin");
    EXPECT_EQ(MemoryReportPath("ab"), "_MemDump.bin");
}

TEST(DumpFileDecoding, ARequestWithoutBothReceiversBindsNothing) {
    TempDir dir;
    const std::string path = dir.File("x.dmp");
    // The file exists and can be opened, so the 1 returned below comes from the missing receiver
    // and not from a missing file.
    ASSERT_TRUE(WriteWholeFile(path, std::string(13, '\0')));
    Receivers rx;
    LumbrixTran e;
    DumpFileDecodingRequest noPs = rx.Request(path);
    noPs.ps = nullptr;
    noPs.escapeMode = 2;
    EXPECT_EQ(e.DecodeDumpFile(noPs), 1);
    EXPECT_EQ(e.flowControlScheme, 2) << "the escape mode is taken first";
    // The layer-1 receiver of a refused run must not stay bound to the caller's object.
    EXPECT_EQ(e.l1Decoder.Receivers().l1, nullptr);
    // The mirror case: the PS receivers are given and the layer-1 receiver is missing. Whichever
    // one is absent, neither may end up bound, and no PS record may have been delivered.
    DumpFileDecodingRequest noL1 = rx.Request(path);
    noL1.l1 = nullptr;
    EXPECT_EQ(e.DecodeDumpFile(noL1), 1);
    EXPECT_EQ(e.decoder.Receivers().ps, nullptr);
    EXPECT_EQ(rx.ps.Total(), 0u);
}

TEST(DumpFileDecoding, AFileThatDoesNotOpenGivesOneAndTearsDown) {
    TempDir dir;
    Receivers rx;
    LumbrixTran e;
    // These fields are made dirty before the run. On a fresh engine the teardown checks would pass
    // on default values and prove nothing about the reset.
    e.rawDumpOn = 1;
    e.l1DeliveryOff = 1;
    e.psDumpPath = "ps.dmp";
    e.memoryWaitBusy = 1;
    EXPECT_EQ(e.DecodeDumpFile(rx.Request(dir.File("missing.dmp"))), 1);
    ExpectTornDown(e);
    // A file that is no dump opens for reading but the replay does not start.
    ASSERT_TRUE(WriteWholeFile(dir.File("junk.dmp"), "junk"));
    EXPECT_EQ(e.DecodeDumpFile(rx.Request(dir.File("junk.dmp"))), 1);
    ExpectTornDown(e);
}

TEST(DumpFileDecoding, AnEmptyDumpRunsToItsEnd) {
    TempDir dir;
    const std::string path = dir.File("empty.dmp");
    // Version 21, index at 13, flow-control mode 0, "NEWT" with no entries.
    const std::string dump = std::string("\x15\0\0\0\x0D\0\0\0\0\0\0\0\0NEWT\0\0\0\0", 21);
    // The dump is built with an explicit length of 21 because it contains zero bytes; without the
    // length the string would end right after its first byte. The 13 bytes before "NEWT" are what
    // the index position 13 refers to.
    ASSERT_TRUE(WriteWholeFile(path, dump));
    Receivers rx;
    LumbrixTran e;
    // The result 2 means the replay reached its end, in contrast to the 1 of a run that was
    // refused or could not start.
    EXPECT_EQ(e.DecodeDumpFile(rx.Request(path)), 2);
    ExpectTornDown(e);
    EXPECT_EQ(e.DecodeDumpFile(rx.Request(path)), 2) << "and again";
    // The report file is created with the first memory report, and this dump holds none, so the
    // run must not leave an empty file beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("empty_MemDump.bin")));
}

TEST(DumpFileDecoding, SpecialTraceIdsAreFoundWithoutRegardToCase) {
    // One name is in lower case and must still be found. The end notice is left undeclared, so its
    // id has to come out as -1, and with no module declared the BCHS module stays at its "none"
    // value.
    TestTargetDb decl;
    decl.Declare({{TestDecl::PsTrace, "tr_redump_warn", "id=4 module=1", "w"},
                  {TestDecl::PsTrace, "TST_MSG2", "id=9 module=1 d", "lost %d"}});
    LumbrixTran e;
    ASSERT_TRUE(decl.LoadTraceMessagesInto(e.decoder.TraceMessages()));
    TempDir dir;
    const std::string path = dir.File("empty.dmp");
    ASSERT_TRUE(WriteWholeFile(path, std::string("\x15\0\0\0\x0D\0\0\0\0\0\0\0\0NEWT\0\0\0\0", 21)));
    Receivers rx;
    // BindDecoderTraceIds is not called in this test, so the ids checked below are the ones the
    // run itself looked up in the loaded trace messages.
    EXPECT_EQ(e.DecodeDumpFile(rx.Request(path)), 2);
    EXPECT_EQ(e.decoder.RedumpWarnId(), 4);
    EXPECT_EQ(e.decoder.RedumpEndWarnId(), -1);
    EXPECT_EQ(e.decoder.LostMessageId(), 9);
    EXPECT_EQ(e.decoder.BchsModuleId(), TraceDecoder::kNoBchsModule);
}

// A re-dump notice raised by a live link before the run belongs to that link:
// the run starts with the notice flags clear, as a connection does.
TEST(DumpFileDecoding, ReDumpNoticesOfEarlierTrafficAreCleared) {
    TestTargetDb decl;
    PsFrameBuilder::DeclareHeaders(decl);
    PsFrameBuilder::DeclareTraceHeaders(decl);
    decl.PsTrace("TR_REDUMP_WARN", "redump", "id=9 module=MOD_TST");
    decl.PsTrace("TR_REDUMP_END_WARN", "redump end", "id=10 module=MOD_TST");
    LumbrixTran e;
    ASSERT_TRUE(decl.LoadInto(e.primaryDb));
    ASSERT_TRUE(decl.LoadTraceMessagesInto(e.decoder.TraceMessages()));
    // The decoder has to know ids 9 and 10 as the two notices before the frames are decoded;
    // otherwise they would pass as ordinary traces and raise nothing.
    e.BindDecoderTraceIds();
    Receivers rx;
    e.decoder.SetReceivers(rx.ps.Receivers());
    PsFrameBuilder build(e.primaryDb);
    // Decodes one live frame for the start notice (id 9) and one for the end notice (id 10), as a
    // connected target would send them.
    auto raiseNotices = [&] {
        for (uint32_t id : {9u, 10u}) {
            std::vector<uint8_t> frame = build.Struct(
                "tst_index_trace_header_struct", {{"time_stamp", 1}, {"msg_index", id}, {"trace_class", 0}});
            e.decoder.DecodePSFrame(97, frame.data(), static_cast<int>(frame.size()), DecodeWorkArea::kLive,
                                    false, true);
        }
    };
    raiseNotices();
    // The first round proves that these frames really raise both notices. The second round raises
    // them anew, so that the run has something to clear; without this proof the checks at the end
    // could pass for the wrong reason.
    ASSERT_TRUE(TraceTextParser::TakeRedumpStarted() && TraceTextParser::TakeRedumpEnded(0));
    raiseNotices();
    e.decoder.ClearReceivers();
    TempDir dir;
    const std::string path = dir.File("empty.dmp");
    ASSERT_TRUE(WriteWholeFile(path, std::string("\x15\0\0\0\x0D\0\0\0\0\0\0\0\0NEWT\0\0\0\0", 21)));
    EXPECT_EQ(e.DecodeDumpFile(rx.Request(path)), 2);
    EXPECT_FALSE(TraceTextParser::TakeRedumpStarted());
    EXPECT_FALSE(TraceTextParser::TakeRedumpEnded(0));
    EXPECT_FALSE(TraceTextParser::TakeRedumpEnded(1));
}

TEST(DumpFileDecoding, MemoryReportsGoToTheirFileCreatedAtTheFirstReport) {
    TempDir dir;
    LumbrixTran e;
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {4, 5};
    e.WriteMemoryReportToFile(1, 3, a); // no path: nothing
    EXPECT_EQ(e.memoryOutFile, nullptr);
    e.memoryOutPath = dir.File("run1_MemDump.bin");
    EXPECT_FALSE(std::filesystem::exists(e.memoryOutPath));
    // The first argument (7, then 8) and the length do not reach the file. It receives the data
    // bytes alone, one report directly behind the other: 01 02 03, then 04 05.
    e.WriteMemoryReportToFile(7, 3, a);
    e.WriteMemoryReportToFile(8, 2, b);
    // The engine keeps the file open between reports, so the buffered bytes must be flushed before
    // the file is read by its path.
    std::fflush(e.memoryOutFile);
    EXPECT_EQ(ReadWholeFile(e.memoryOutPath), std::string("\x01\x02\x03\x04\x05"));
    std::fclose(e.memoryOutFile);
    // The pointer is reset along with the close: a null handle is what makes the next report open
    // a file at the new path, while a stale one would be written to after its close.
    e.memoryOutFile = nullptr;
    // A folder that does not exist: no file now, tried again with the next report.
    e.memoryOutPath = dir.File("none/x_MemDump.bin");
    e.WriteMemoryReportToFile(1, 3, a);
    EXPECT_EQ(e.memoryOutFile, nullptr);
    std::filesystem::create_directory(dir.File("none"));
    e.WriteMemoryReportToFile(1, 3, a);
    ASSERT_NE(e.memoryOutFile, nullptr);
    std::fclose(e.memoryOutFile);
    e.memoryOutFile = nullptr;
}

TEST(DumpFileDecoding, CoprocessorQueueListByTheBuildsVersion) {
    // The first enumerator decides, by its name and not its value: "VB = 3, VC" gives list B, "VC
    // = 1, VB" gives list C. In "V9, VB" the known name comes second and is ignored, so the
    // default list A stays.
    const struct {
        const char* name;
        const char* enumerators; // null: no enumeration
        const char* list;
    } cases[] = {
        {"no enumeration", nullptr, kL2CoproQueueListA},
        {"first names version B", "VB = 3, VC", kL2CoproQueueListB},
        {"first names version C", "VC = 1, VB", kL2CoproQueueListC},
        {"another version", "V9, VB", kL2CoproQueueListA},
    };
    for (const auto& c : cases) {
        TestTargetDb decl;
        if (c.enumerators)
            decl.Declare({{TestDecl::Enum, kL2CoproVersionEnum, c.enumerators}});
        // A known version name inside an unrelated enumeration must not count. It matters most in
        // the case without a version enumeration, which still has to give list A.
        decl.Declare({{TestDecl::Enum, "other_enum", "VB"}});
        TargetTypeDB db;
        ASSERT_TRUE(decl.LoadInto(db)) << c.name;
        EXPECT_STREQ(SelectL2CoproQueueList(db, "VB", "VC"), c.list) << c.name;
    }
    // The version names come from config.ini.
    TestTargetDb decl;
    decl.Declare({{TestDecl::Enum, kL2CoproVersionEnum, "MY_COPRO_V7"}});
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    // Without names passed in, they are taken from the settings. MY_COPRO_V7 is unknown until
    // config.ini is written below, so this check has to come first; the later call must then see
    // the new file instead of names kept from this one.
    EXPECT_STREQ(SelectL2CoproQueueList(db), kL2CoproQueueListA);
    ASSERT_TRUE(
        WriteWholeFile(ProgramFilePath("config.ini"), std::string("[DUMP_DECODING]\nL2COPRO_VERSION_C = "
                                                                  "MY_COPRO_V7\n")));
    EXPECT_STREQ(SelectL2CoproQueueList(db), kL2CoproQueueListC);
}

} // namespace
