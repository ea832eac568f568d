// The job list read from version-639 and version-640 files, its search, the
// header writers and the capture's record walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "RaruFileBuilder.h"
#include "TraceloomTestSupport.h"

namespace {
// Addresses need not hit a symbol exactly: in the cases below 0x1010 resolves to fa and 0x2004 to
// fb, while 0x500 lies below both and gives "Unknown".
const std::string kSymbols = "0x1000 T fa\n0x2000 T fb\n";

std::string Tarsk(RaruFileBuilder& b) {
    return b.Version640();
}

// One input image with its expected reading. The jobs are written as "task:function:start:units",
// so "TSK1:fa:0:2" covers units 0 and 1, and totalUnits is the end of the last job.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::string jobs;
    int totalUnits;
};

std::vector<ReadCase> ReadCases() {
    std::vector<ReadCase> cases;
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0);
        cases.push_back({"prefix header only", b.Version640(), "", 0});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0);
        // The lost packet still becomes a job here, but of length 0, so TSK1 starts at unit 0 as
        // well and the total is 1.
        b.Lost(24).Record(5000, "TSK1", 0x1000);
        // 100 counts before the first sample are 0 units of 1000 counts.
        cases.push_back({"lost before the first sample", Tarsk(b), "%Lost:Unknown:0:0 TSK1:fa:0:1", 1});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0);
        // The two packets fold into one job whose length comes from the times around it: 4000 -
        // 1000 is 3 units of 1000 counts. TSK1 holds unit 0, the lost job units 1 to 3, and TSK2
        // starts at 4.
        b.Record(1000, "TSK1", 0x1000).Lost(10).Lost(14).Record(4000, "TSK2", 0x2000);
        cases.push_back({"two lost packets in a row", Tarsk(b), "TSK1:fa:0:1 %Lost:Unknown:1:3 TSK2:fb:4:1", 5});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0);
        // A lost packet gets its length from the record after it. With none following, no job is
        // added and the total stays at the two samples.
        b.Record(1000, "TSK1", 0x1000).Record(2000, "TSK2", 0x2000).Lost(8);
        cases.push_back({"lost at the end", Tarsk(b), "TSK1:fa:0:1 TSK2:fb:1:1", 2});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0);
        // The jump from 1000 to 90000 adds no units, because without a lost packet each record
        // counts as one unit. 0x1010 is still in fa and extends the first job; after that either
        // the function or the task changes with each record, so each starts a new job.
        b.Record(1000, "TSK1", 0x1000).Flush().Record(90000, "TSK1", 0x1010).Record(91000, "TSK1", 0x2004);
        b.Record(92000, "TSK2", 0x2004).Record(93000, "TSK1", 0x2008);
        cases.push_back({"merging by task and function", Tarsk(b), "TSK1:fa:0:2 TSK1:fb:2:1 TSK2:fb:3:1 TSK1:fb:4:1", 5});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0);
        // The IDLE record carries an address inside fa and still shows "Unknown": the task name
        // overrides the lookup. The second record reaches "Unknown" by the lookup itself.
        b.Record(1000, "IDLE", 0x1000).Record(2000, "TSK1", 0x500);
        cases.push_back({"IDLE and an address below every symbol", Tarsk(b), "IDLE:Unknown:0:1 TSK1:Unknown:1:1", 2});
    }
    {
        RaruFileBuilder b;
        // Kinds are listed in byte order, 4 bytes each, so kind 11, the time, now comes first
        // instead of at byte 8. A reader using the default offsets would take wrong times and
        // names from this record.
        b.SamplingPeriod(1).StartTimes(10, 0).Fields({11, 1, 0});
        b.Record(1000, "TSK1", 0x1000).Record(2000, "TSK2", 0x2000);
        cases.push_back({"field kinds reorder the record", Tarsk(b), "TSK1:fa:0:1 TSK2:fb:1:1", 2});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(10, 0).Fields({1, 0, 5, 11});
        b.Record(1000, "TSK1", 0x1000).Record(2000, "TSK2", 0x2000);
        // Kind 11 at byte 12 does not fit the record: the time stays at 8.
        cases.push_back({"a field beyond the record is ignored", Tarsk(b), "TSK1:fa:0:1 TSK2:fb:1:1", 2});
    }
    {
        // Version 639, sampling period 5 (10 ticks a unit): the first sample
        // 20 ticks after the start; the idle counter moved by 3 before TSK2
        // (a 40-tick gap: 3 idle units), not before the last TSK1.
        RaruFileBuilder b;
        b.SamplingPeriod(5).StartTimes(7, 0);
        // At 10 ticks a unit the first sample starts at unit 2 and the idle job fills units 3 to
        // 5, which puts TSK2 at 6. The last sample comes 40 ticks later but starts right behind at
        // 7, since only the idle counter opens a gap.
        b.Sample(20, 0, "TSK1", 0x1000).Sample(60, 3, "TSK2", 0x2000).Sample(100, 3, "TSK1", 0x1000);
        cases.push_back({"v639 idle insertion", b.Version639(), "TSK1:fa:2:1 IDLE::3:3 TSK2:fb:6:1 TSK1:fa:7:1", 8});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(5).StartTimes(7, 0);
        b.Sample(0, 0, "TSK1", 0x1000).Sample(50, 9, "TSK1", 0x1004).Sample(60, 9, "IDLE", 0);
        // A sample that extends its job inserts no idle job; "IDLE" has an
        // empty function in a version-639 file.
        cases.push_back({"v639 extension and IDLE", b.Version639(), "TSK1:fa:0:2 IDLE::2:1", 3});
    }
    {
        RaruFileBuilder b;
        b.SamplingPeriod(5).StartTimes(7, 262100);
        // The first tick wraps past 2^18: (20 - 262100) mod 2^18 = 64 ticks.
        b.Sample(20, 0, "TSK1", 0x1000).Sample(30, 0, "TSK1", 0x1000);
        // 64 ticks at 10 a unit round down to start 6; the two samples merge into 2 units, which
        // gives the total of 8.
        cases.push_back({"v639 start across the tick wrap", b.Version639(), "TSK1:fa:6:2", 8});
    }
    return cases;
}
} // namespace

// Runs every case through a fresh list and checks the result twice: against the written
// expectation, and against rules that hold for whatever jobs were read.
TEST(RaruJobList, ReadsTheFileVersionsIntoJobs) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        RecordedTexts texts;
        RARUJobList list;
        ReadBytes(list, c.bytes, kSymbols);
        EXPECT_EQ(JobsText(list), c.jobs);
        EXPECT_EQ(list.totalUnits, c.totalUnits);
        EXPECT_TRUE(RecordedTexts::Boxes().empty());
        // Invariants: contiguous jobs ending at totalUnits, names as in the jobs.
        int next = list.empty() ? 0 : list.front().start;
        std::set<std::string> names;
        for (const RARUJob& job : list) {
            // A version-639 list may begin after unit 0, so the chain begins at the first job's
            // own start. From there on a gap or an overlap between neighbours fails here.
            EXPECT_EQ(job.start, next);
            next += job.executionUnit;
            names.insert(job.taskName);
            // The pair is stored under the name that is displayed, so a job without a function
            // must be found under "Unknown" or, for a version-639 idle job, under the empty name.
            EXPECT_EQ(list.taskFunctions.count({job.taskName, list.FunctionNameOf(job)}), 1u);
        }
        EXPECT_EQ(next, list.totalUnits);
        // Comparing whole sets also catches a task name that is listed but belongs to no job.
        EXPECT_EQ(names, list.taskNames);
    }
}

TEST(RaruJobList, LostJobsCountTheLostBytes) {
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(10, 0);
    b.Record(1000, "TSK1", 0x1000).Lost(10).Lost(14).Record(4000, "TSK2", 0x2000);
    RARUJobList list;
    ReadBytes(list, b.Version640(), kSymbols);
    ASSERT_EQ(list.size(), 3u);
    // For a lost job idleUnit holds bytes, here 10 + 14, and not units; its length in units stays
    // in executionUnit.
    EXPECT_EQ(list[1].idleUnit, 24);
    EXPECT_EQ(list[1].time, 0);
    EXPECT_TRUE(list.isTarskFormat);
}

TEST(RaruJobList, NameSetsHoldEveryTaskAndFunctionPairOnce) {
    // 70 tasks (more than fit a 64-bit mask) in fa, fb and no function, each
    // pair met twice, the second round backwards.
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(10, 0);
    const uint32_t addresses[] = {0x1000, 0x2004, 0x500};
    std::vector<std::pair<std::string, uint32_t>> samples;
    for (int task = 0; task < 70; ++task)
        for (uint32_t address : addresses)
            samples.push_back({"T" + std::to_string(task), address});
    // The second round starts with the sample that ended the first, T69 at 0x500, so those two
    // merge into one job. The sets compared below do not depend on that.
    std::vector<std::pair<std::string, uint32_t>> twice = samples;
    twice.insert(twice.end(), samples.rbegin(), samples.rend());
    uint32_t time = 1000;
    for (const auto& [task, address] : twice) {
        b.Record(time, task, address);
        time += 1000;
    }
    RARUJobList list;
    ReadBytes(list, b.Version640(), kSymbols);
    // The expected sets are rebuilt from the jobs themselves, so the check is that the list's own
    // sets, filled while reading, agree with the jobs it holds.
    std::set<RARUJobList::TaskFunction> pairs;
    std::set<std::string> tasks;
    for (const RARUJob& job : list) {
        pairs.insert({job.taskName, list.FunctionNameOf(job)});
        tasks.insert(job.taskName);
    }
    // 70 tasks times three outcomes: 0x1000 gives fa, 0x2004 gives fb and 0x500 gives "Unknown".
    EXPECT_EQ(pairs.size(), 210u);
    EXPECT_EQ(std::set<RARUJobList::TaskFunction>(list.taskFunctions.begin(), list.taskFunctions.end()), pairs);
    EXPECT_EQ(list.taskNames, tasks);
    EXPECT_EQ(tasks.size(), 70u);
}

TEST(RaruJobList, LostByteCountStopsAtTheLargestInt) {
    // Lost packets of hostile lengths: their sum stays the largest int
    // instead of overflowing (or turning negative).
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(10, 0);
    // The first packet alone brings the sum to 2147483647, so the two that follow must leave it
    // there. All three still fold into one job between TSK1 and TSK2.
    b.Record(1000, "TSK1", 0x1000).Lost(0x7FFFFFFF).Lost(0xFFFFFFFF).Lost(5).Record(4000, "TSK2", 0x2000);
    RARUJobList list;
    ReadBytes(list, b.Version640(), kSymbols);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].taskName, "%Lost");
    EXPECT_EQ(list[1].idleUnit, 2147483647);
}

TEST(RaruJobList, IdleJobOfVersion639CarriesTheCounterAndItsStart) {
    RaruFileBuilder b;
    b.SamplingPeriod(5).StartTimes(7, 0);
    // The idle counter wraps between these samples, from 16383 to 2, so a plain difference would
    // be negative. The inserted job has to be worked out modulo 2^14.
    b.Sample(20, 16383, "TSK1", 0x1000).Sample(60, 2, "TSK2", 0x2000);
    RARUJobList list;
    ReadBytes(list, b.Version639(), kSymbols);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].taskName, "IDLE");
    EXPECT_EQ(list[1].idleUnit, 3); // (2 - 16383) mod 2^14
    EXPECT_EQ(list[1].time, 30);    // 60 - 3 units of 10 ticks
    EXPECT_FALSE(list.HasFunction(list[1]));
}

TEST(RaruJobList, NewTimeScaleMakesVersion639UnitsLonger) {
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(7, 0);
    b.Sample(64, 0, "TSK1", 0x1000);
    RARUJobList list;
    // The scale is applied while reading, so it has to be set before ReadBytes, and changing it
    // later takes effect only with another read. That second read replaces the jobs of the first,
    // which is why list[0] can be checked again.
    list.SetNewTimeScale(true);
    ReadBytes(list, b.Version639());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].start, 2); // 64 ticks of 32 a unit
    list.SetNewTimeScale(false);
    ReadBytes(list, b.Version639());
    EXPECT_EQ(list[0].start, 32); // of 2 a unit
}

// Reading moves the start to the first sample. startTime1 changes by the whole frames of 4615
// counts between startTime2 and that sample: 100 - 3 = 97 in the first case. A part of a frame is
// dropped, so 9229 counts in the third case move it by 1, from 5 to 6. In the last case the value
// is -2147483648 as a signed int, and adding 2715647 to it 791 times gives 593129.
TEST(RaruJobList, HeaderValuesAndStartTimeAlignment) {
    struct Case {
        uint32_t startTime1, startTime2, firstTime;
        int32_t expected1;
    } cases[] = {
        {100, 0, 4615 * 3, 97},
        {1, 0, 4615 * 3, 2715645},       // -2 wrapped once by 2715647
        {5, 4615 * 4, 4615 * 2 + 1, 6},  // an earlier first sample moves forward (1.9998 frames)
        {0x80000000u, 0, 0, 593129},     // far below 0: wrapped as often as needed
    };
    for (const Case& c : cases) {
        RaruFileBuilder b;
        b.SamplingPeriod(3).StartTimes(c.startTime1, c.startTime2).TimeScale(4615000);
        b.Record(c.firstTime, "TSK1", 0x1000);
        RARUJobList list;
        ReadBytes(list, b.Version640());
        EXPECT_EQ(list.startTime1, c.expected1) << c.startTime1 << " " << c.firstTime;
        // startTime2 takes the time of the first sample, whichever side of the header's value that
        // lies on.
        EXPECT_EQ(list.startTime2, static_cast<int32_t>(c.firstTime));
        EXPECT_EQ(list.samplingPeriod, 3);
        EXPECT_EQ(list.timeScaleForOneSec, 4615000);
    }
}

TEST(RaruJobList, ZeroHeaderBlockGivesTheDefaultLayout) {
    // The counts and the four values all zero: the default layout, but no
    // sampling period, so the file is refused.
    RecordedTexts texts;
    RaruFileBuilder zero;
    zero.RawBlock(std::string(1024, '\0'));
    TempDir dir;
    WriteWholeFile(dir.File("zero.bin"), zero.Version640());
    FILE* f = std::fopen(dir.File("zero.bin").c_str(), "rb");
    ASSERT_TRUE(f);
    RARUJobList list;
    // ReadHeader is called directly because the layout fields must already be set when it refuses
    // the file; they are checked right after.
    EXPECT_FALSE(list.ReadHeader(f));
    std::fclose(f);
    EXPECT_TRUE(list.isTarskFormat);
    EXPECT_EQ(list.addressOffset, 0);
    EXPECT_EQ(list.nameOffset, 4);
    EXPECT_EQ(list.timeOffset, 8);
    ReadBytes(list, zero.Version640());
    EXPECT_TRUE(list.empty());
    // The header was refused twice, by the direct call and by ReadBytes, yet one box is expected:
    // the refusing ReadHeader call shows none itself.
    EXPECT_EQ(RecordedTexts::Boxes(), std::vector<std::string>{"Failed to Read Bin File Header."});

    // No field kinds but a period: records read at 0, 4 and 8.
    RaruFileBuilder noKinds;
    // The list that just refused a file is used again, so a failed read must leave nothing behind
    // that spoils the next one.
    noKinds.SamplingPeriod(2).StartTimes(1, 0).Record(2000, "ABCD", 0x2000);
    ReadBytes(list, noKinds.Version640(), kSymbols);
    EXPECT_EQ(JobsText(list), "ABCD:fb:0:1");
}

TEST(RaruJobList, FailuresShowTheirTexts) {
    const std::string header = "Failed to Read Bin File Header.";
    const std::string newer =
        "Failed to parse file whose version is newer than RARU 639\nPlease use the latest version of Lumbrix.";
    std::string v641 = RaruFileBuilder().Version640();
    // The version follows the 4-byte magic with its low byte first: 641 is 0x281, stored as 0x81
    // and 0x02.
    v641[4] = static_cast<char>(641 & 0xFF);
    v641[5] = static_cast<char>(641 >> 8);
    std::string badMagic = RaruFileBuilder().Version639();
    badMagic[0] = 'X';
    std::string oversizedCount = RaruFileBuilder().SamplingPeriod(1).Version640();
    // Byte 8 is the first one after the 8-byte file prefix. 252 + 5 words of 4 bytes are 1,028
    // bytes, so the count alone must get the header refused before anything is read past the
    // block.
    oversizedCount[8] = static_cast<char>(252); // 252 kinds + 5 words > 1,024 bytes
    RaruFileBuilder zeroPeriod639;
    zeroPeriod639.SamplingPeriod(0).Sample(1, 0, "TSK1", 0);
    RaruFileBuilder wrongType;
    // The good record in front shows that jobs read before a bad packet are kept: the read stops
    // there and does not clear the list.
    wrongType.SamplingPeriod(1).Record(1000, "TSK1", 0x1000).Flush().Packet(5, 0, "");
    RaruFileBuilder tooLong;
    // One byte over the limit, with the payload really present, so that the declared length is
    // what gets the packet refused and not a short file.
    tooLong.SamplingPeriod(1).Record(1000, "TSK1", 0x1000).Flush().Packet(199, 24481, std::string(24481, '\0'));
    RaruFileBuilder shortPayload;
    // The packet declares 24 bytes and the file ends after 12. Those 12 would make a whole record,
    // but a payload that is cut short adds no job and shows no box.
    shortPayload.SamplingPeriod(1).Record(1000, "TSK1", 0x1000).Flush().Packet(199, 24, std::string(12, '\0'));
    std::string shortSample = RaruFileBuilder().SamplingPeriod(1).Sample(10, 0, "TSK1", 0).Version639();
    shortSample += std::string(8, '\0'); // a tick word and half a name

    // Boxes are listed in the order they appear: a newer version first shows its own text and then
    // the general header text. The job count is what remains in the list after the failure.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> boxes;
        size_t jobs;
    } cases[] = {
        {"wrong magic", badMagic, {header}, 0},
        {"newer version", v641, {newer, header}, 0},
        {"count beyond the block", oversizedCount, {header}, 0},
        {"sampling period 0", zeroPeriod639.Version639(), {header}, 0},
        {"packet of another type", wrongType.Version640(), {"Incorrect Tarsk RARU file."}, 1},
        {"packet longer than 24480", tooLong.Version640(), {"Incorrect Tarsk RARU file."}, 1},
        {"short payload", shortPayload.Version640(), {}, 1},
        {"short sample", shortSample, {}, 1},
        {"short header", std::string("RARU\x7F\x02\0\0", 8), {header}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedTexts texts;
        RARUJobList list;
        ReadBytes(list, c.bytes);
        EXPECT_EQ(RecordedTexts::Boxes(), c.boxes);
        EXPECT_EQ(list.size(), c.jobs);
    }
}

TEST(RaruJobList, MissingBinFileKeepsTheSymbols) {
    RecordedTexts texts;
    TempDir dir;
    WriteWholeFile(dir.File("f.sym"), kSymbols);
    RARUJobList list;
    // The symbols are read before the bin file is opened, so its absence costs the jobs but not
    // the function map.
    list.ReadFile(dir.File("f.sym"), dir.File("absent.bin"));
    EXPECT_EQ(RecordedTexts::Boxes(), std::vector<std::string>{"Failed to open bin file.\n"});
    EXPECT_EQ(list.functionByAddress.size(), 2u);
    EXPECT_TRUE(list.empty());
}

TEST(RaruJobList, SearchFindsTheCoveringJob) {
    RaruFileBuilder b;
    b.SamplingPeriod(5).StartTimes(7, 0);
    b.Sample(20, 0, "TSK1", 0x1000).Sample(60, 3, "TSK2", 0x2000).Sample(100, 3, "TSK1", 0x1000);
    RARUJobList list;
    ReadBytes(list, b.Version639(), kSymbols); // jobs at 2, 3, 6, 7; total 8
    struct Case {
        int unit, index;
        bool found;
    } cases[] = {{-1, 0, true}, {0, 0, true}, {2, 0, true}, {3, 1, true}, {5, 1, true},
                 {6, 2, true},  {7, 3, true}, {8, 3, false}, {100, 3, false}};
    for (const Case& c : cases) {
        // The index starts at a value no search returns, which shows that Search writes it even
        // when it finds nothing. Units before the first job give job 0 and count as found; units
        // from the total of 8 on give the last job and false.
        int index = -5;
        EXPECT_EQ(list.Search(c.unit, index), c.found) << c.unit;
        EXPECT_EQ(index, c.index) << c.unit;
    }
    RARUJobList empty;
    int index = 9;
    // With no jobs the index is still set, to 0, so callers must look at the return value before
    // using it to reach a job.
    EXPECT_FALSE(empty.Search(0, index));
    EXPECT_EQ(index, 0);
}

TEST(RaruJobList, ClearKeepsCaptureSettingsAndResetsTheRest) {
    RARUJobList list;
    // The first two values set here belong to the group WriteHeader puts into a new file, and
    // Clear must not lose them. The others describe the file that was read or the view of it and
    // return to their defaults, such as the 12-byte record.
    list.traceTimeScale = 9;
    list.headerStartTime1 = 4;
    list.areaPeriod = 7;
    list.pieIncludeIdle = 0;
    list.totalUnits = 3;
    list.recordSize = 5;
    list.Clear();
    EXPECT_EQ(list.traceTimeScale, 9u);
    EXPECT_EQ(list.headerStartTime1, 4);
    EXPECT_EQ(list.areaPeriod, 100);
    EXPECT_EQ(list.pieIncludeIdle, 1);
    EXPECT_EQ(list.totalUnits, 0);
    EXPECT_EQ(list.recordSize, 12);
    EXPECT_EQ(list.areaStartMarker, -1);
    EXPECT_EQ(list.areaEndMarker, -1);
}

// A job refers to its function by an iterator into the list's functionByAddress. Copying the
// members alone would leave those iterators in the source's map, so both ways of copying must
// point them at the new list's map.
TEST(RaruJobList, CopiesKeepTheirFunctionsInTheirOwnMap) {
    RaruFileBuilder b;
    b.SamplingPeriod(1).Record(1000, "TSK1", 0x1000).Record(2000, "TSK2", 0x2000);
    auto* list = new RARUJobList;
    ReadBytes(*list, b.Version640(), kSymbols);
    RARUJobList copy(*list);
    RARUJobList assigned;
    assigned = *list;
    // The source goes away before the copies are read, so an iterator still pointing into its map
    // would be used after the map is gone.
    delete list;
    EXPECT_EQ(JobsText(copy), "TSK1:fa:0:1 TSK2:fb:1:1");
    EXPECT_EQ(JobsText(assigned), "TSK1:fa:0:1 TSK2:fb:1:1");
}

// The pairs go straight into taskFunctions, without jobs, so only the order of the container is
// tested.
TEST(RaruJobList, TaskFunctionsOrderByTaskThenFunction) {
    RARUJobList list;
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"b", "z"}, {"B", "a"}, {"a", "y"}, {"A", "b"}, {"c", "a"}};
    for (const auto& [task, function] : pairs)
        list.taskFunctions.emplace(task, function);
    std::vector<std::pair<std::string, std::string>> order(list.taskFunctions.begin(), list.taskFunctions.end());
    // By task bytes ("B" before "a"), then by function.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A", "b"}, {"B", "a"}, {"a", "y"}, {"b", "z"}, {"c", "a"}};
    EXPECT_EQ(order, expected);
}

TEST(RaruJobList, TaskFunctionsHoldEveryPairOfTasksDifferingInCase) {
    // Jobs of tasks "", "u", "IDLE", "(", "^" and "U" without function (the
    // pair of "U" once went missing behind that of "u"), then of "B", "a"
    // and "b" in functions f2, f1 and f0: every job's pair is listed once,
    // in order.
    RARUJobList list;
    list.functionByAddress = {{0x100, "f0"}, {0x200, "f1"}, {0x300, "f2"}};
    const std::pair<const char*, uint32_t> jobs[] = {{"", 0},  {"u", 0},     {"IDLE", 0},  {"(", 0},    {"^", 0},
                                                     {"U", 0}, {"B", 0x300}, {"a", 0x200}, {"b", 0x100}};
    for (const auto& [task, address] : jobs) {
        RARUJob job;
        job.taskName = task;
        job.executionUnit = 1;
        // Address 0 is below every symbol and gives end(). hasFunction has to be set to match,
        // because an end iterator must not be followed for a name.
        job.function = list.FindFunction(address);
        job.hasFunction = job.function != list.functionByAddress.end();
        // InsertJob is what enters the pair into taskFunctions, so the job's name and function
        // must be complete before the call.
        list.InsertJob(job);
    }
    // Capitals sort before "^" and small letters by byte value, which sets "U" and "u" far apart.
    // IDLE has the empty function name where the other tasks without a function have "Unknown".
    const std::vector<RARUJobList::TaskFunction> expected = {
        {"", "Unknown"},  {"(", "Unknown"}, {"B", "f2"}, {"IDLE", ""},       {"U", "Unknown"},
        {"^", "Unknown"}, {"a", "f1"},      {"b", "f0"}, {"u", "Unknown"}};
    EXPECT_EQ(std::vector<RARUJobList::TaskFunction>(list.taskFunctions.begin(), list.taskFunctions.end()),
              expected);
    for (const RARUJob& job : list)
        EXPECT_EQ(list.taskFunctions.count({job.taskName, list.FunctionNameOf(job)}), 1u) << job.taskName;
}

TEST(RaruJobList, WriteHeaderIsByteExactAndReadsBack) {
    RARUJobList list;
    list.traceTimeScale = 0x01020304;
    list.traceRegister = 1;
    list.traceCallStack = 2;
    list.traceStackSize = 0x0A0B0C0D;
    list.traceData = 3;
    list.dataAddress = {0x11223344};
    list.headerStartTime1 = 5;
    list.headerStartTime2 = 6;
    list.headerTimeScaleForOneSec = 7;
    FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    EXPECT_TRUE(list.WriteHeader(f));
    EXPECT_FALSE(list.WriteHeader(nullptr));
    // The buffer is larger than the 39 bytes expected, so surplus output would show up in the
    // comparison instead of being cut off.
    std::string bytes(64, '\0');
    std::rewind(f);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              HexBytes("52415255 7f020000 04030201 01 02 0d0c0b0a 03 01000000 44332211 05000000 06000000 07000000"));
    // Samples appended to the written header read back with its values.
    std::fseek(f, 0, SEEK_END);
    // Without a data address the version-639 header takes 35 bytes, 4 fewer than the one written
    // above, so substr(35) leaves just the sample record.
    const std::string sample = RaruFileBuilder().Sample(100, 0, "TSK1", 0x10).Version639().substr(35);
    std::fwrite(sample.data(), 1, sample.size(), f);
    std::rewind(f);
    RARUJobList read;
    ASSERT_TRUE(read.ReadHeader(f));
    std::fclose(f);
    // The writer's fields come back under other names: traceTimeScale as samplingPeriod, and the
    // three header values as startTime1, startTime2 and timeScaleForOneSec.
    EXPECT_EQ(read.samplingPeriod, 0x01020304);
    EXPECT_EQ(read.startTime1, 5);
    EXPECT_EQ(read.startTime2, 6);
    EXPECT_EQ(read.timeScaleForOneSec, 7);
}

TEST(RaruJobList, PrefixHeaderIsTheDocumentsOwn) {
    FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    RARUJobList::WriteTarskPrefixHeader(f);
    RARUJobList::WriteTarskPrefixHeader(nullptr);
    // The position right after both calls must be exactly one header, 8 + 1024 bytes, which ties
    // the size function to what is really written.
    EXPECT_EQ(std::ftell(f), RARUJobList::GetTarskPrefixHeaderSize());
    std::string bytes(2000, '\0');
    std::rewind(f);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    EXPECT_EQ(bytes, std::string("RARU\x80\x02\0\0", 8) + std::string(1024, '\0'));
    EXPECT_EQ(RARUJobList::GetTarskPrefixHeaderSize(), 1032);
}

// ParseBinFile consumes a 12-byte record only while more than 12 bytes remain, so something is
// left for the next call. 24 bytes give one record; 30 bytes give two, since 18 remain after the
// first, and leave 6.
TEST(RaruJobList, ParseBinFileLeavesTheLastRecord) {
    const std::string samples = RaruFileBuilder()
                                    .Sample(262140, 1, "TSK1", 1)
                                    .Sample(4, 1, "TSK1", 2)
                                    .Sample(10, 1, "TSK1", 3)
                                    .Version639()
                                    .substr(35);
    struct Case {
        int length, consumed, elapsed, last, firstTick;
    } cases[] = {
        {24, 12, 0, 262140, 262140}, // two records: the first only
        {36, 24, 8, 4, 262140},      // across the tick wrap: 8 ticks
        {12, 0, 0, -1, -1},          // 12 bytes or fewer: nothing
        {30, 24, 8, 4, 262140},
    };
    for (const Case& c : cases) {
        // Values that a parsed record would overwrite, so that the 12-byte case can show they are
        // left alone. The first record only sets the base tick; elapsed grows from the second on,
        // as in (4 - 262140) mod 2^18 = 8.
        int consumed = -1, elapsed = 0, last = -1, previous = 0, firstTick = -1;
        bool first = true;
        RARUJobList::ParseBinFile(samples.data(), c.length, consumed, elapsed, first, last, previous, firstTick);
        EXPECT_EQ(consumed, c.consumed) << c.length;
        EXPECT_EQ(elapsed, c.elapsed) << c.length;
        EXPECT_EQ(last, c.last) << c.length;
        EXPECT_EQ(firstTick, c.firstTick) << c.length;
    }
    // consumed starts at 5 to show that a null buffer sets it to 0 whatever the length says, so a
    // caller will not skip data.
    int consumed = 5, elapsed = 0, last = 0, previous = 0, firstTick = 0;
    bool first = true;
    RARUJobList::ParseBinFile(nullptr, 100, consumed, elapsed, first, last, previous, firstTick);
    EXPECT_EQ(consumed, 0);
}
