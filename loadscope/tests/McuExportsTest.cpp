// The ".slam" marker file byte for byte and the three RAZE text exports.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "McuMarkerFile.h"
#include "McuTextExport.h"
#include "TempDir.h"

namespace {
// Checks the marker file encoding and the text exports against literal expected output, so a
// changed byte or space shows as a failure. ExBytes turns integer lists into byte vectors, which
// the round trip test and the SlamCase table feed to the decoder. ExFixture builds one job list
// that the timeline, extra information and custom logging tests share, so changing it shifts the
// expected text of those three. The rebuilding of function calls has a list of its own, with
// harder nesting. Write failures are provoked with a missing folder and with /dev/full, which ties
// these tests to Linux.
std::vector<uint8_t> ExBytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(McuMarkerFile, ThreeMarkersGiveFortyBytesInNumberOrder) {
    McuMarkerList markers;
    // The markers are listed as 5, 0, 2 on purpose: the bytes must come out sorted by number. The
    // time of marker 2 has eight different bytes, so a swapped byte order or a time cut to 32 bits
    // would show.
    markers.markers = {{5, 7}, {0, 100}, {2, 0x0102030405060708ull}};
    // A 4-byte count, then 12 bytes per marker: the number in 4 bytes and the time in 8, lowest
    // byte first. Three markers give 4 + 3 x 12 = 40 bytes.
    const std::vector<uint8_t> expected = ExBytes({3, 0, 0, 0,                                  // count
                                                   0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0,        // 0: 100
                                                   2, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1,          // 2
                                                   5, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0});        // 5: 7
    EXPECT_EQ(EncodeMarkerFile(markers), expected);
    McuMarkerList back;
    DecodeMarkerFile(expected.data(), expected.size(), back);
    EXPECT_EQ(back.markers, markers.markers);
}

// One decoder input with the markers that must be left afterwards; what is printed when the row
// fails.
struct SlamCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::map<int32_t, uint64_t> markers;
};

class McuMarkerFileDecode : public testing::TestWithParam<SlamCase> {};

TEST_P(McuMarkerFileDecode, ReadsOnlyThePairsPresent) {
    McuMarkerList markers;
    // The list starts with two markers that no row expects, so the table also proves that decoding
    // replaces the old content, even when the input is empty or too short for a count.
    markers.markers = {{1, 11}, {3, 33}};
    DecodeMarkerFile(GetParam().bytes.data(), GetParam().bytes.size(), markers);
    EXPECT_EQ(markers.markers, GetParam().markers) << GetParam().what;
}

// The count is an upper limit on the pairs read, and a negative one sets no limit. With count 5
// and 15 bytes behind it, one whole pair of 12 bytes is read and the 3 left over are dropped. With
// count 1 and two pairs, the second pair is ignored. Fewer than 4 bytes hold no count and give no
// markers.
INSTANTIATE_TEST_SUITE_P(
    Table, McuMarkerFileDecode,
    testing::Values(SlamCase{"empty file", {}, {}}, SlamCase{"count 0", ExBytes({0, 0, 0, 0}), {}},
                    SlamCase{"short count", ExBytes({1, 0}), {}},
                    SlamCase{"negative count reads the pairs present",
                             ExBytes({0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}),
                             {{4, 9}}},
                    SlamCase{"count past the end, a torn pair",
                             ExBytes({5, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}),
                             {{4, 9}}},
                    SlamCase{"count below the pairs present",
                             ExBytes({1, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0,
                                      0, 0, 0, 0}),
                             {{4, 9}}},
                    SlamCase{"a number twice keeps its first time; 60 is kept",
                             ExBytes({3, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,
                                      0, 0, 0, 0, 60, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}),
                             {{4, 9}, {60, 2}}}));

TEST(McuMarkerFile, FileRoundTripAndMissingFile) {
    TempDir dir;
    McuMarkerList markers;
    markers.markers = {{0, 10}, {60, 20}};
    ASSERT_TRUE(WriteMarkerFile(dir.File("m.slam"), markers));
    McuMarkerList back;
    ASSERT_TRUE(ReadMarkerFile(dir.File("m.slam"), back));
    EXPECT_EQ(back.markers, markers.markers);
    // Numbers of 50 and more stay; new markers still fill the free numbers.
    EXPECT_TRUE(back.AddMarker(30));
    // Numbers 0 and 60 are taken, so the new marker gets 1, the lowest free number, and not 61.
    EXPECT_EQ(back.markers.at(1), 30u);
    // A failed read leaves the list alone: markers 0, 1 and 60 are still there, which makes three.
    EXPECT_FALSE(ReadMarkerFile(dir.File("absent.slam"), back));
    EXPECT_EQ(back.markers.size(), 3u);
    // The writer does not create missing folders; it returns false.
    EXPECT_FALSE(WriteMarkerFile(dir.File("no/such/folder/m.slam"), markers));
    // A write that fails when the buffered bytes go out (a full disk).
    EXPECT_FALSE(WriteMarkerFile("/dev/full", markers));
}

TEST(McuMarkerFile, ProposedName) {
    // Just the part after the last dot is replaced, so ".v2" survives. A name without a dot gets
    // the ending appended.
    EXPECT_EQ(MarkerFileProposedName("/logs/raze.v2.bin"), "/logs/raze.v2.slam");
    EXPECT_EQ(MarkerFileProposedName("raze"), "raze.slam");
}

// TaskA, a job whose end equals its start, IDLE; f entered twice then
// completed (named in other case), g never ended, h complete behind it.
McuJobList ExFixture() {
    McuJobList list;
    McuJob a("TaskA", 0, 100);
    a.frameNo = 1;
    a.counter = 10;
    // Start and end are both 100. The timeline text shows 150 as the end of this job, which is the
    // start of the job behind it.
    McuJob b("TaskB", 100, 100);
    b.frameNo = 2;
    b.counter = 20;
    McuJob idle("IDLE", 150, 200);
    idle.frameNo = 3;
    idle.counter = 30;
    list.push_back(a);
    list.push_back(b);
    list.push_back(idle);
    // Later than the last job's end of 200. The exports use it as the end of whatever is still
    // open: call g and the last extra information entry.
    list.endTime = 250;
    auto seg = [](const char* name, uint64_t s, uint64_t e, uint8_t flags) {
        McuJob job(name, s, e);
        job.flags = flags;
        return job;
    };
    // The second entry of f, at 20, comes while f is open and starts no new call, so the
    // completion at 40 gives one call from 10 to 40.
    list.customJobs = {seg("f", 10, 20, McuJob::CallEntry), seg("f", 20, 30, McuJob::CallEntry),
                       seg("F", 30, 40, McuJob::CallComplete), seg("g", 50, 60, McuJob::CallEntry),
                       seg("h", 60, 70, McuJob::CallEntry | McuJob::CallComplete)};
    // The second f ends before it starts, to check that its duration is printed as 0 and not as a
    // wrapped unsigned difference.
    list.customJobsCS["f"] = {McuJob("f", 10, 40), McuJob("f", 50, 45)};
    list.customJobsCS["g"] = {McuJob("g", 5, 6)};
    list.extraInfoNames = {"EMI", "IPC"};
    // An entry carries just its start time. The one at 20 has no name and gets no row, yet it
    // still ends the row of TaskA at 20. The value -1 is printed as unsigned, 4294967295.
    list.extraInfos = {{10, {5, -1}, "TaskA"}, {20, {6, 7}, ""}, {30, {8, 9}, "TaskB"}};
    return list;
}

TEST(McuTextExport, TimelineTextWithBothClocks) {
    McuJobList list = ExFixture();
    list.oldClock = true;
    const std::string calls = "\n"
                              "FunctionName: f\n    Start: 10,  End: 40, duration: 30\n"
                              "FunctionName: g\n    Start: 50,  End: 250, duration: 200\n"
                              "FunctionName: h\n    Start: 60,  End: 70, duration: 10\n";
    EXPECT_EQ(McuTimelineText(list), "JobName: TaskA\n    FrameNo: 1,  TQCNT: 10,  Start: 0,  End: 100\n"
                                     "JobName: TaskB\n    FrameNo: 2,  TQCNT: 20,  Start: 100,  End: 150\n"
                                     "JobName: IDLE\n    FrameNo: 3,  TQCNT: 30,  Start: 150,  End: 200\n" +
                                         calls);
    list.oldClock = false;
    // The clock changes the label from TQCNT to USCNT and not the numbers. The first job's two
    // lines have 15 + 49 = 64 characters, line feeds included, hence the length of the substring.
    EXPECT_EQ(McuTimelineText(list).substr(0, 64), "JobName: TaskA\n    FrameNo: 1,  USCNT: 10,  Start: 0,  End: 100\n");
}

TEST(McuTextExport, CallsBehindOneNeverEndedWaitInOpeningOrder) {
    // g never ends; f completes twice behind it and opens again after its
    // first call closed; k opens and closes in one segment; F closes f; G
    // opens nothing while g is open.
    McuJobList list;
    // Becomes the end of g, which is never completed.
    list.endTime = 90;
    auto seg = [](const char* name, uint64_t s, uint64_t e, uint8_t flags) {
        McuJob job(name, s, e);
        job.flags = flags;
        return job;
    };
    list.customJobs = {seg("g", 0, 10, McuJob::CallEntry),
                       seg("f", 10, 20, McuJob::CallEntry | McuJob::CallComplete),
                       seg("f", 20, 30, McuJob::CallEntry),
                       seg("k", 30, 40, McuJob::CallEntry | McuJob::CallComplete),
                       seg("F", 40, 50, McuJob::CallComplete),
                       seg("f", 50, 60, McuJob::CallComplete),
                       seg("G", 60, 70, McuJob::CallEntry)};
    // The last field tells whether a completion was seen, so it is false for g alone. The f
    // segment from 50 to 60 completes while no f is open and yields no call.
    const std::vector<McuFunctionCall> expected = {
        {"g", 0, 90, false}, {"f", 10, 20, true}, {"f", 20, 50, true}, {"k", 30, 40, true}};
    EXPECT_EQ(McuRebuildFunctionCalls(list), expected);
}

TEST(McuTextExport, ExtraInfoText) {
    EXPECT_EQ(McuExtraInfoText(ExFixture()), "TaskName, StartTime, EndTime, EMI, IPC\n"
                                             "TaskA, 10, 20, 5, 4294967295\n"
                                             "TaskB, 30, 250, 8, 9\n");
}

TEST(McuTextExport, CustomLoggingText) {
    EXPECT_EQ(McuCustomLoggingText(ExFixture()), "Func\tStart\tEnd\tDuration\n"
                                                 "f\t10\t40\t30\n"
                                                 "f\t50\t45\t0\n"
                                                 "g\t5\t6\t1\n");
}

TEST(McuTextExport, WritesLineFeedsAndTellsAFileThatCannotBeCreated) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteMcuTextFile(dir.File("t.txt"), "a\nb\n", error));
    EXPECT_EQ(error, "");
    // Opened as binary so that no line end translation can hide a wrong byte.
    std::ifstream in(dir.File("t.txt"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "a\nb\n");
    const std::string bad = dir.File("no/such/t.txt");
    EXPECT_FALSE(WriteMcuTextFile(bad, "x", error));
    // Code 2 is ENOENT: the folder is missing, and the system's error number goes into the text.
    EXPECT_EQ(error, "Can't create file : " + bad + ". Error code: 2");
}

TEST(McuTextExport, AWriteThatFailsIsTold) {
    std::string error;
    // /dev/full can be opened but refuses data with ENOSPC, 28. The failed write is reported with
    // the same text as a failed creation.
    EXPECT_FALSE(WriteMcuTextFile("/dev/full", "x", error));
    EXPECT_EQ(error, "Can't create file : /dev/full. Error code: 28");
}
} // namespace
