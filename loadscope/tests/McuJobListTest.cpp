// The job model: inserts, the search rule, durations and names.
#include <gtest/gtest.h>

#include "RazeTestSupport.h"

using namespace raze_test;

namespace {

// Exercises the job list as a model in memory: jobs are inserted with ascending times, then
// searched, summed over time ranges and named. TwoJobs gives two jobs that touch at 10, which is
// where the search rule matters. The faster paths, the cursor and DurationOf, are checked against
// the plain Search and DurationTotal instead of fixed numbers. The name tests change state shared
// by the whole process (frame interrupt code, capabilities, database), so they must put it back
// for the tests that follow.
McuJobList TwoJobs() {
    McuJobList list;
    list.Insert("A", 0, 10);
    list.Insert("B", 10, 20);
    return list;
}

// The constructor takes no flags, so they are set afterwards; the nested call test needs them to
// mark entry and completion.
McuJob Segment(const std::string& name, uint64_t start, uint64_t end, uint8_t flags) {
    McuJob job(name, start, end);
    job.flags = flags;
    return job;
}

} // namespace

// Clear goes back to some of these values, so a changed default must also be changed in the test
// of Clear.
TEST(McuJobListTest, NewListHasTheDefaults) {
    McuJobList list;
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.dbRegistered);
    EXPECT_TRUE(list.oldClock);
    EXPECT_EQ(list.includeIdle, 1);
    EXPECT_EQ(list.statisticsKind, 0);
    EXPECT_EQ(list.ratioMode, 2);
    EXPECT_EQ(list.deductOverhead, 0);
    EXPECT_EQ(list.usageHistory.value, 5000);
    EXPECT_EQ(list.usageHistory.unit, 2);
    EXPECT_EQ(list.usageHistory.startMarker, -1);
    EXPECT_EQ(list.usageDistribution.extraInfoIndex, -1);
    EXPECT_EQ(list.tstModelling.type, 4);
    EXPECT_EQ(list.taskEmiRatio.endMarker, -1);
    EXPECT_EQ(list.splitMode, 0);
    EXPECT_TRUE(list.splitUnitSize.empty());
}

TEST(McuJobListTest, ClearKeepsTheLookupsAndTheSplitChoice) {
    McuJobList list;
    ASSERT_TRUE(list.registerDBCallback(&FindStruct, &FindEnum));
    list.Insert("A", 1, 2);
    // The settings are moved away from their defaults first, so that what is kept and what is
    // reset can be told apart. The lookups, the split mode and the unit size survive; the jobs,
    // the clock, the ratio mode and the modelling type do not.
    list.splitMode = 1;
    list.splitUnitSize = "4";
    list.tarskMode = true;
    list.oldClock = false;
    list.ratioMode = 0;
    list.tstModelling.type = 7;
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.endTime, 0u);
    EXPECT_TRUE(list.dbRegistered);
    EXPECT_EQ(list.splitMode, 1);
    EXPECT_EQ(list.splitUnitSize, "4");
    EXPECT_FALSE(list.tarskMode);
    EXPECT_TRUE(list.oldClock);
    EXPECT_EQ(list.ratioMode, 2);
    EXPECT_EQ(list.tstModelling.type, 4);
}

TEST(McuJobListTest, RegisterRefusesAMissingLookup) {
    McuJobList list;
    // One lookup without the other is refused, whichever is missing, and the list stays
    // unregistered.
    EXPECT_FALSE(list.registerDBCallback(&FindStruct, nullptr));
    EXPECT_FALSE(list.registerDBCallback(nullptr, &FindEnum));
    EXPECT_FALSE(list.dbRegistered);
}

TEST(McuJobListTest, JobsCompareByNameStartAndEnd) {
    McuJob a("A", 1, 2);
    McuJob b = a;
    // Frame number, counter and flags take no part in the comparison. A test that cares about
    // flags has to check them separately, as the one for call slices does.
    b.frameNo = 9;
    b.counter = 8;
    b.flags = 4;
    EXPECT_EQ(a, b);
    b.end = 3;
    EXPECT_FALSE(a == b);
}

TEST(McuJobListTest, SearchRule) {
    const McuJobList list = TwoJobs();
    struct Case {
        // A time on a boundary belongs to the earlier job: 10 ends A and starts B, and index 0 is
        // expected. Past the end, 25 gives false but still the index of the last job. Time 0, the
        // start of the first job, has no earlier one and gives index 0.
        uint64_t t;
        int index;
        bool result;
    } cases[] = {{10, 0, true}, {15, 1, true}, {25, 1, false}, {0, 0, true}, {19, 1, true}};
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(list.Search(c.t, index), c.result) << c.t;
        EXPECT_EQ(index, c.index) << c.t;
    }
    McuJobList empty;
    // Starts at 7 to show that a failed search in an empty list still sets the index, to 0.
    int index = 7;
    EXPECT_FALSE(empty.Search(5, index));
    EXPECT_EQ(index, 0);
}

TEST(McuJobListTest, SearchOfOtherContainersEndsAtTheTimelineEnd) {
    McuJobList list = TwoJobs();
    std::vector<McuJob> marks{McuJob("M", 3, 3), McuJob("N", 8, 8)};
    int index = -1;
    // Time 12 lies behind both marks. The last one, N at 8, is taken to reach up to the timeline's
    // end at 20, so index 1 is found. At 20 itself the search fails.
    EXPECT_TRUE(list.SearchOtherJob(12, index, &marks));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.SearchOtherJob(20, index, &marks));
    std::string name = "A";
    std::vector<int> none;
    list.InsertExtraInfo(none, 4, name);
    list.InsertExtraInfo(none, 9, name);
    // Time 9 is where the second entry starts, and as in Search the earlier entry is returned.
    EXPECT_TRUE(list.SearchExtraInfo(9, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list.SearchExtraInfo(19, index));
    EXPECT_EQ(index, 1);
}

TEST(McuJobListTest, InsertCountsJobsAndIdleTime) {
    McuJobList list;
    list.Insert("IDLE", 5, 5);
    list.Insert("IDLE", 5, 9);
    list.Insert("A", 9, 12);
    // The IDLE job from 5 to 5 counts as a job but adds no time, so the idle time is 9 - 5 = 4
    // while the count is 2.
    EXPECT_EQ(list.idleTime, 4u);
    EXPECT_EQ(list.jobCount["IDLE"], 2);
    EXPECT_EQ(list.jobCount["A"], 1);
    EXPECT_EQ(list.endTime, 12u);
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 5, 5}, {"IDLE", 5, 9}, {"A", 9, 12}}));
    McuJob out;
    EXPECT_TRUE(list.GetJob(2, out));
    EXPECT_EQ(out.name, "A");
    // Index 3 is one past the last job; it and -1 are refused.
    EXPECT_FALSE(list.GetJob(3, out));
    EXPECT_FALSE(list.GetJob(-1, out));
}

TEST(McuJobListTest, CustomJobsAndMarksRememberNamesInOrder) {
    McuJobList list;
    // The job's own end is 0 here; the time is taken from the second argument. F gets 25 - 10 = 15
    // and later 32 - 30 = 2, together 17.
    list.InsertCustomJob(McuJob("F", 10, 0), 25);
    list.InsertCustomJob(McuJob("G", 25, 30), 30);
    list.InsertCustomJob(McuJob("F", 30, 32), 32);
    EXPECT_EQ(list.customJobTime["F"], 17u);
    EXPECT_EQ(list.customJobTime["G"], 5u);
    // F was inserted twice but is remembered once, so there are two names.
    EXPECT_EQ(list.customJobShown.size(), 2u);
    list.InsertSourceMark(McuJob("M", 4, 4));
    list.InsertSourceMark(McuJob("M", 6, 6));
    EXPECT_EQ(list.sourceMarkCount["M"], 2);
    EXPECT_EQ(list.sourceMarkShown.size(), 1u);
}

TEST(McuJobListTest, ExtraInformationWidensTheRanges) {
    McuJobList list;
    // Two values per entry: the third value of the first insert, 77, is dropped.
    list.extraInfoCount = 2;
    // The minimum starts very high and the maximum at 0, so the first inserted values can move
    // them. The first column sees 5 and 2, the second -3 and 8.
    list.extraInfoMin = {99999999, 99999999};
    list.extraInfoMax = {0, 0};
    std::string name = "A";
    std::vector<int> first{5, -3, 77};
    std::vector<int> second{2, 8};
    list.InsertExtraInfo(first, 1, name);
    list.InsertExtraInfo(second, 2, name);
    ASSERT_EQ(list.extraInfos.size(), 2u);
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{5, -3}));
    EXPECT_EQ(list.extraInfoMin, (std::vector<int>{2, -3}));
    EXPECT_EQ(list.extraInfoMax, (std::vector<int>{5, 8}));
}

TEST(McuJobListTest, DurationTotalClipsSkipsIdleAndDeductsOverhead) {
    McuJobList list;
    list.Insert("A", 0, 10);
    list.Insert("IDLE", 10, 30);
    list.Insert("B", 30, 35);
    list.Insert("A", 35, 60);
    std::map<std::string, uint64_t> out;
    // The range from 5 to 50 cuts both jobs of A: 10 - 5 = 5 from the first and 50 - 35 = 15 from
    // the second give 20. IDLE and B lie inside and count in full.
    list.DurationTotal(out, 5, 50);
    EXPECT_EQ(out, (std::map<std::string, uint64_t>{{"A", 20}, {"IDLE", 20}, {"B", 5}}));
    list.includeIdle = 0;
    list.deductOverhead = 1;
    list.taskOverhead = 8;
    list.DurationTotal(out, 5, 50);
    // A clipped at from is not reduced (5); B is shorter than the overhead
    // (0, not negative); the second A loses 8 of 15.
    EXPECT_EQ(out, (std::map<std::string, uint64_t>{{"A", 12}, {"B", 0}}));
    // The map still holds the totals from before. An empty range must leave it empty, so the
    // function replaces the content and does not add to it.
    list.DurationTotal(out, 7, 7);
    EXPECT_TRUE(out.empty());
}

TEST(McuJobListTest, CursorFindsWhatSearchFinds) {
    McuJobList list;
    // Starts with repeats, and far more jobs than a cursor steps before it
    // searches.
    for (uint64_t k = 0; k < 40; ++k)
        list.Insert("T", 10 + k / 2 * 10, 20 + k / 2 * 10);
    // Starts run from 10 to 200 in pairs, and the last job ends at 210. One cursor serves the
    // whole sequence of times, so a position left over from an earlier Find must not influence the
    // next result.
    McuJobCursor cursor(list);
    // Forward a little, back a little, long jumps both ways, before the
    // first job, on a repeated start, past the end.
    const uint64_t times[] = {0, 10, 11, 20, 25, 15, 14, 200, 205, 30, 0, 500, 219, 210, 211, 60, 5, 210, 9, 10};
    for (const uint64_t t : times) {
        int expected = -1;
        list.Search(t, expected);
        EXPECT_EQ(cursor.Find(t), expected) << t;
    }
    const std::vector<McuJob> none;
    // An empty list gives 0, the same index that Search sets.
    EXPECT_EQ(McuJobCursor(none).Find(7), 0);
}

TEST(McuJobListTest, DurationOfIsDurationTotalOfOneNameOrOfAll) {
    McuJobList list;
    list.Insert("A", 0, 10);
    list.Insert("IDLE", 10, 30);
    list.Insert("B", 30, 35);
    list.Insert("A", 35, 60);
    const std::string names[] = {"A", "B", "IDLE", "C"};
    // The ranges cut jobs at both ends, cover the whole list, lie inside a single job, are empty,
    // run past the end and lie wholly behind the last job.
    const std::pair<uint64_t, uint64_t> ranges[] = {{5, 50}, {0, 60}, {32, 33}, {7, 7}, {40, 100}, {61, 70}};
    // The first round counts idle time without deducting overhead, the second leaves idle out and
    // deducts 8.
    for (const int settings : {0, 1}) {
        list.includeIdle = settings == 0;
        list.deductOverhead = settings;
        list.taskOverhead = 8;
        // Shared by the ranges of this round, which do not ascend, so the cursor also has to move
        // back.
        McuJobCursor cursor(list);
        for (const auto& [from, to] : ranges) {
            std::map<std::string, uint64_t> totals;
            list.DurationTotal(totals, from, to);
            uint64_t all = 0;
            for (const auto& entry : totals)
                all += entry.second;
            // Without a name the sum over the counted names is returned: 45 for 5 to 50 in the
            // first round, 12 in the second.
            EXPECT_EQ(list.DurationOf(from, to, nullptr), all) << from << ".." << to;
            EXPECT_EQ(list.DurationOf(from, to, nullptr, &cursor), all) << from << ".." << to;
            for (const std::string& name : names) {
                // C has no job, and IDLE is absent when idle time is left out; both must give 0.
                // The count is asked first because reading a missing key with [] would insert it.
                const uint64_t expected = totals.count(name) ? totals[name] : 0;
                EXPECT_EQ(list.DurationOf(from, to, &name), expected) << name << " " << from << ".." << to;
                EXPECT_EQ(list.DurationOf(from, to, &name, &cursor), expected) << name << " " << from << ".." << to;
            }
        }
    }
}

TEST(McuJobListTest, NestedCallsCountForEveryOpenCall) {
    McuJobList list;
    list.Insert("T", 1, 100);
    // A is entered at 10 and stays open while B runs from 20 to 30. The entry segment of A has the
    // end 0, yet its time up to 20 counts. A gets 10 + 10 + 15 = 35, B its own 10.
    list.customJobs = {Segment("A", 10, 0, McuJob::CallEntry),
                       Segment("B", 20, 30, McuJob::CallEntry | McuJob::CallExit | McuJob::CallComplete),
                       Segment("A", 30, 45, McuJob::CallExit | McuJob::CallComplete)};
    std::map<std::string, uint64_t> out;
    list.DurationTotalCustomJob(out, 0, 1000);
    EXPECT_EQ(out, (std::map<std::string, uint64_t>{{"A", 35}, {"B", 10}}));
    // The entry of A lies before this range, so A does not count as open during B. It gets 10 from
    // its own segment between 30 and 40, and B gets 5 from 25 to 30.
    list.DurationTotalCustomJob(out, 25, 40);
    EXPECT_EQ(out, (std::map<std::string, uint64_t>{{"A", 10}, {"B", 5}}));
}

TEST(McuJobListTest, CallSlicesOfOneTask) {
    McuJobList list;
    list.Insert("T", 0, 10);
    list.Insert("U", 10, 20);
    list.Insert("T", 20, 30);
    list.Insert("T", 30, 30);
    std::map<uint64_t, McuJob> out;
    // The call runs from 5 to 25, but just the parts where T runs belong to it. U from 10 to 20
    // splits it into two slices, keyed by their start. The job of T at 30 lies behind the range.
    list.DurationTotalCustomJobCS(out, "T", "F", 5, 25, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.at(5), McuJob("F", 5, 10));
    EXPECT_EQ(out.at(5).flags, McuJob::CallEntry);
    EXPECT_EQ(out.at(20), McuJob("F", 20, 25));
    // The last argument decides whether the last slice is marked complete; with false its flags
    // are 0. The flags are checked apart because comparing jobs ignores them.
    EXPECT_EQ(out.at(20).flags, McuJob::CallComplete);
    list.DurationTotalCustomJobCS(out, "T", "F", 5, 25, false);
    EXPECT_EQ(out.at(20).flags, 0);
}

TEST(McuJobListTest, InterruptNamesWithoutADatabase) {
    McuJobList list;
    std::map<int, std::string> names;
    std::string frameIrq = "unchanged";
    LoadscopeFrameIrqCode() = 0x7f;
    list.GetIRQName(names, frameIrq);
    // Without a database the names for codes 0 to 0x7f are made from the code, as two lower case
    // hex digits.
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names.at(0), "IRQ0x00");
    EXPECT_EQ(names.at(0x1a), "IRQ0x1a");
    EXPECT_EQ(names.at(0x7f), "IRQ0x7f");
    EXPECT_EQ(frameIrq, "IRQ0x7f");
    // The code is shared by the whole process, so it is set back for later tests.
    LoadscopeFrameIrqCode() = 0;
}

TEST(McuJobListTest, InterruptAndTaskNamesFromTheDatabase) {
    UseDatabase(nullptr)
        .Enum("Irq_Code_Def_Enum", "Enum_IRQ_GPT_CODE = 3, Enum_IRQ_CTIRQ1_CODE = 5, Enum_KEYPAD = 6, "
                                   "Enum_IRQ_LATE_CODE = 9, Enum_IRQ_Code_End = 8")
        .Enum("module_type", "MOD_NIL = 0, MOD_L1 = 7, MOD_DUP = 7");
    McuJobList list;
    ASSERT_TRUE(list.registerDBCallback(&FindStruct, &FindEnum));
    std::map<int, std::string> names;
    std::string frameIrq;
    LoadscopeCapability().Clear();
    list.GetIRQName(names, frameIrq);
    // "Enum_" in front and "_CODE" at the end are cut from the name; KEYPAD shows that neither
    // "IRQ_" nor the ending is required.
    EXPECT_EQ(names.at(3), "IRQ_GPT");
    EXPECT_EQ(names.at(5), "IRQ_CTIRQ1");
    EXPECT_EQ(names.at(6), "KEYPAD");
    EXPECT_EQ(names.at(9), "IRQ0x09"); // at or above the end value
    // The frame interrupt code was set by the call, from the CTIRQ1 entry of the enum, and its
    // name follows from that.
    EXPECT_EQ(LoadscopeFrameIrqCode(), 5);
    EXPECT_EQ(frameIrq, "IRQ_CTIRQ1");

    // With the new clock the frame interrupt is not taken from the database.
    LoadscopeFrameIrqCode() = 0;
    LoadscopeCapability().Set(TargetCapability::kRazeNewClockEnable);
    list.GetIRQName(names, frameIrq);
    EXPECT_EQ(LoadscopeFrameIrqCode(), 0);
    EXPECT_EQ(frameIrq, "IRQ0x00");
    LoadscopeCapability().Clear();

    std::map<int, std::string> tasks{{0, "kept"}};
    list.GetTaskName(tasks);
    // Names are added to the map. The entry for 0 survives although the enum has MOD_NIL = 0, and
    // of the two names with value 7 the first one is used.
    EXPECT_EQ(tasks, (std::map<int, std::string>{{0, "kept"}, {7, "MOD_L1"}}));
    // The database is shared too; it is dropped so that later tests start without one.
    Database().reset();
}

TEST(McuJobListTest, LossEntriesByJobIndex) {
    McuJobList list;
    EXPECT_EQ(list.GetPDIInfoIndex(0), -1);
    // The last field is the job index that is looked up, and the result is the position in this
    // vector. The match must be exact: 6 lies between the entries for 5 and 9 and gives -1.
    list.pdiInfos = {{"A", 4, 2}, {"B", 8, 5}, {"C", 1, 9}};
    EXPECT_EQ(list.GetPDIInfoIndex(5), 1);
    EXPECT_EQ(list.GetPDIInfoIndex(9), 2);
    EXPECT_EQ(list.GetPDIInfoIndex(6), -1);
    EXPECT_EQ(list.GetPDIInfoIndex(10), -1);
}

TEST(McuJobListTest, FileExistAndVersion) {
    TempDir dir;
    McuJobList list;
    // A folder counts as existing, not just a plain file.
    EXPECT_EQ(list.FileExist(dir.Path()), 1);
    EXPECT_EQ(list.FileExist(dir.File("none")), 0);
    EXPECT_TRUE(list.GetVersion(1, 2));
}
