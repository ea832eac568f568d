// The record reader: time arithmetic, tasks and interrupts, calls, hardware
// jobs, source marks, losses, and the legacy layout.
#include <gtest/gtest.h>

#include <functional>

#include "RazeTestSupport.h"

using namespace raze_test;
using B = RazeFileBuilder;

namespace {

// Old clock, frame numbers; in one frame a record's time is its counter - 9
// when the first counter is 10.
B OldClock(uint32_t flags = 0) {
    B b;
    b.Flags(B::kOldClock | flags).JobSize(12);
    return b;
}

struct SegmentRow {
    std::string name;
    uint64_t start;
    uint64_t end;
    int flags;
    bool operator==(const SegmentRow&) const = default;
};

std::vector<SegmentRow> Segments(const std::vector<McuJob>& jobs) {
    std::vector<SegmentRow> rows;
    for (const McuJob& j : jobs)
        rows.push_back({j.name, j.start, j.end, j.flags});
    return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SegmentRow; without it a failed comparison prints raw bytes.
void PrintTo(const SegmentRow& r, std::ostream* os) {
    *os << r.name << " " << r.start << ".." << r.end << " flags " << r.flags;
}

// Task "TSK" from 1; outer entered at 11, inner at 21, inner left at 31,
// outer at 41; task "IDL" from 51.
B NestedCalls(const std::string& outer, const std::string& inner) {
    B b = OldClock();
    b.Record(B::Task("TSK"), 10, 1)
        .Record(B::FunctionEntry(outer), 20, 1)
        .Record(B::FunctionEntry(inner), 30, 1)
        .Record(B::FunctionExit(inner), 40, 1)
        .Record(B::FunctionExit(outer), 50, 1)
        .Record(B::Task("IDL"), 60, 1);
    return b;
}

// In customJobs a call is cut into segments: E marks the one that begins with the entry, X the one
// that ends with the exit, and C comes with that exit. A segment cut short by an inner call keeps
// end 0. customJobsCS holds whole calls, which carry E and C but no X.
constexpr int E = McuJob::CallEntry;
constexpr int X = McuJob::CallExit;
constexpr int C = McuJob::CallComplete;

} // namespace

class RazeRecordTest : public RazeTest {};

TEST_F(RazeRecordTest, InterruptReturnsToTheTaskOnlyWhenSaidSo) {
    const struct {
        bool fcore;
        bool returnsToTask;
        bool irqNamesInDatabase;
        std::vector<JobRow> jobs;
    } cases[] = {
        {false, false, false, {{"IDLE", 1, 11}, {"IRQ0x12", 11, 21}}},
        {true, false, false, {{"IDLE", 1, 11}, {"IRQ0x12", 11, 21}, {"IDLE", 21, 121}}},
        {false, true, false, {{"IDLE", 1, 11}, {"IRQ0x12", 11, 21}, {"IDLE", 21, 121}}},
        {false, false, true, {{"IDLE", 1, 11}, {"IRQ_TIMER", 11, 21}}},
    };
    for (const auto& c : cases) {
        // Database and capabilities start afresh for each row, so that no setting carries over
        // from the row before.
        UseDatabase();
        if (c.irqNamesInDatabase)
            Database()->Enum("Irq_Code_Def_Enum", "Enum_IRQ_TIMER_CODE = 0x12, Enum_IRQ_Code_End = 0x20");
        LoadscopeCapability().Clear();
        if (c.fcore)
            LoadscopeCapability().Set(TargetCapability::kDbOnFcore);
        B b = OldClock(c.returnsToTask ? B::kIrqReturnsToTask : 0);
        b.Record(B::Task("IDLE"), 10, 1).Record(B::IrqEntry(0x12), 20, 1).Record(B::IrqExit(), 30, 1);
        ASSERT_TRUE(Read(b.Version1())) << error;
        EXPECT_EQ(Rows(list), c.jobs) << c.fcore << c.returnsToTask << c.irqNamesInDatabase;
        // With three jobs IDLE runs twice, 1 to 11 and 21 to 121: 10 + 100 = 110. The last job of
        // a read has no successor and is given a length of 100, which other tests here show too.
        EXPECT_EQ(list.idleTime, c.jobs.size() == 3 ? 110u : 10u);
    }
}

TEST_F(RazeRecordTest, NestedInterruptsAndBackToTheLastTask) {
    B b = OldClock();
    // The first exit goes back to the interrupt below, at 31. The second empties the stack and
    // starts nothing: T1 resumes with the marker at 51, which leaves 41 to 51 without a job. The
    // unknown record at 56 doesn't end T1.
    b.Record(B::Task("T1"), 10, 1)
        .Record(B::IrqEntry(0x03), 20, 1)
        .Record(B::IrqEntry(0x104), 30, 1)
        .Record(B::IrqExit(), 40, 1)
        .Record(B::IrqExit(), 50, 1)
        .Record(B::BackToTask(), 60, 1)
        .Record(std::string("\x90\x01\x02\x03", 4), 65, 1) // not a record kind: skipped
        .Record(B::Task("T2"), 70, 1);
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"T1", 1, 11},
                                              {"IRQ0x03", 11, 21},
                                              {"IRQ0x104", 21, 31},
                                              {"IRQ0x03", 31, 41},
                                              {"T1", 51, 61},
                                              {"T2", 61, 161}}));
}

TEST_F(RazeRecordTest, NumericTaskIdentifiersWithCapability17) {
    UseDatabase().Enum("module_type", "MOD_L1 = 7");
    LoadscopeCapability().Set(TargetCapability::kDbOnFcore);
    B b = OldClock();
    b.Record(B::TaskId(7), 10, 1).Record(B::TaskId(9), 20, 1);
    ASSERT_TRUE(Read(b.Version1())) << error;
    ASSERT_EQ(list.size(), 2u);
    // 7 is found in module_type; 9 isn't, so the name is the identifier's own byte.
    EXPECT_EQ(list[0].name, "MOD_L1");
    EXPECT_EQ(list[1].name, std::string("\x09", 1));
}

TEST_F(RazeRecordTest, OldClockTimeArithmetic) {
    // Two records: the first job's length.
    const struct {
        // The length is frames passed * frame length + counter difference: from 4990 in frame 7 to
        // 10 in frame 9 it is 2 * 5000 - 4980 = 5020. A counter that falls within one frame counts
        // as one frame more, 5000 - 4980 = 20.
        const char* name;
        std::string firstId;
        uint32_t firstCounter, firstFrame, secondCounter, secondFrame;
        // Bit 15 is no part of the length. After a frame interrupt it takes one frame off: 2 *
        // 5000 - 4980 - 5000 = 20. Without the bit, a counter ahead does the same: 5000 + 100 -
        // 5000 = 100. With both, still one frame is taken off.
        uint16_t secondFrameLength;
        uint64_t length;
    } cases[] = {
        {"next frame", B::Task("A"), 4990, 7, 10, 8, 5000, 20},
        {"same frame", B::Task("A"), 100, 7, 250, 7, 5000, 150},
        {"counter wrapped in the frame", B::Task("A"), 4990, 7, 10, 7, 5000, 20},
        {"two frames on", B::Task("A"), 4990, 7, 10, 9, 5000, 5020},
        {"counter ahead, next frame", B::Task("A"), 100, 7, 200, 8, 5000, 5100},
        {"frame interrupt, counter behind", B::IrqEntry(0), 4990, 7, 10, 8, 5000, 20},
        {"frame interrupt, two frames on", B::IrqEntry(0), 4990, 7, 10, 9, 5000, 5020},
        {"frame interrupt, counter ahead", B::IrqEntry(0), 100, 7, 200, 8, 5000, 100},
        {"frame interrupt, bit 15", B::IrqEntry(0), 4990, 7, 10, 9, 5000 | 0x8000, 20},
        {"frame interrupt, bit 15, three frames", B::IrqEntry(0), 4990, 7, 10, 10, 5000 | 0x8000, 5020},
        // Hostile values: time stands still rather than running backwards.
        {"frame length 0, counter behind", B::Task("A"), 100, 7, 10, 7, 0, 0},
        {"frame interrupt, bit 15, counter ahead, next frame", B::IrqEntry(0), 100, 7, 200, 8, 5000 | 0x8000, 100},
    };
    for (const auto& c : cases) {
        B b = OldClock();
        b.Record(c.firstId, c.firstCounter, c.firstFrame).Record(B::Task("B"), c.secondCounter, c.secondFrame, {},
                                                                   c.secondFrameLength);
        ASSERT_TRUE(Read(b.Version1())) << c.name << error;
        ASSERT_EQ(list.size(), 2u) << c.name;
        // Times count from the first record, so it begins at 1 whether its counter is 100 or 4990.
        EXPECT_EQ(list[0].start, 1u) << c.name;
        EXPECT_EQ(list[0].end - list[0].start, c.length) << c.name;
    }
}

TEST_F(RazeRecordTest, NewClockWrapsAndDivides) {
    B b;
    b.Flags(B::kNewClock).JobSize(12);
    b.Record(B::Task("A"), 0xFFF0, 1).Record(B::Task("B"), 0x10, 2);
    ASSERT_TRUE(Read(b.Version1())) << error;
    ASSERT_EQ(list.size(), 2u);
    // 0x20 ticks over the wrap at 0x10000, two QBits each.
    EXPECT_EQ(list[0].end - list[0].start, 0x40u);
}

TEST_F(RazeRecordTest, FrameNumberGoingBackEndsTheRead) {
    B b = OldClock();
    b.Record(B::Task("A"), 10, 5).Record(B::Task("B"), 20, 6).Record(B::Task("C"), 30, 4).Record(B::Task("D"), 40, 7);
    const std::string bytes = b.Version1();
    EXPECT_FALSE(Read(bytes));
    const size_t position = bytes.size() - 12; // after the third record
    EXPECT_EQ(error, "Failed to parse the raw data to get correct time information." + std::string(31, ' ') +
                         "\nCurrrent file position: " + std::to_string(position) +
                         ", job's size: 12, last_timestamp: 0x6, timestamp: 0x4");
    // The jobs before the bad record stay in the list although the read failed. B begins at 1 +
    // 5000 + 10 = 5011 and is closed like a last job, 100 later, since the time of C can't be
    // worked out.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"A", 1, 5011}, {"B", 5011, 5111}}));
}

TEST_F(RazeRecordTest, NestedCallsAndTheirSegments) {
    ASSERT_TRUE(Read(NestedCalls("A", "B").Version1())) << error;
    EXPECT_EQ(Segments(list.customJobs),
              (std::vector<SegmentRow>{{"A", 11, 0, E}, {"B", 21, 31, E | X | C}, {"A", 31, 41, X | C}}));
    ASSERT_EQ(list.customJobsCS.size(), 2u);
    EXPECT_EQ(Segments(list.customJobsCS["A"]), (std::vector<SegmentRow>{{"A", 11, 41, E | C}}));
    EXPECT_EQ(Segments(list.customJobsCS["B"]), (std::vector<SegmentRow>{{"B", 21, 31, E | C}}));
    EXPECT_TRUE(list.openCustomJobsCS.empty());
    // This is the time of a call without its inner calls: A has 11 to 21 and 31 to 41, 20 in all.
    // DurationTotalCustomJob below counts 11 to 41 whole, so the 10 of B are in the 30 of A as
    // well.
    EXPECT_EQ(list.customJobTime["A"], 20u);
    EXPECT_EQ(list.customJobTime["B"], 10u);
    std::map<std::string, uint64_t> out;
    list.DurationTotalCustomJob(out, 0, 1000);
    EXPECT_EQ(out, (std::map<std::string, uint64_t>{{"A", 30}, {"B", 10}}));
}

TEST_F(RazeRecordTest, RecursiveCallsAreListedByStart) {
    // The inner call ends first; the complete calls still come in start order.
    ASSERT_TRUE(Read(NestedCalls("F", "F").Version1())) << error;
    EXPECT_EQ(Segments(list.customJobsCS["F"]), (std::vector<SegmentRow>{{"F", 11, 41, E | C}, {"F", 21, 31, E | C}}));
    EXPECT_TRUE(list.openCustomJobsCS.empty());
}

TEST_F(RazeRecordTest, ExitOfAnOuterCallLeavesTheCallStack) {
    B b = OldClock();
    b.Record(B::Task("TSK"), 10, 1)
        .Record(B::FunctionEntry("A"), 20, 1)
        .Record(B::FunctionEntry("B"), 30, 1)
        .Record(B::FunctionExit("A"), 40, 1) // not the innermost call
        .Record(B::FunctionExit("B"), 50, 1)
        .Record(B::FunctionExit("A"), 60, 1)
        .Record(B::Task("IDL"), 70, 1);
    ASSERT_TRUE(Read(b.Version1())) << error;
    // The early exit of A closes its call in customJobsCS at 31 but leaves the call stack alone: B
    // runs on to its own exit at 41, and A has its last segment from 41 to 51. The second exit of
    // A then finds no open call and adds none.
    EXPECT_EQ(Segments(list.customJobs),
              (std::vector<SegmentRow>{{"A", 11, 0, E}, {"B", 21, 41, E | X | C}, {"A", 41, 51, X | C}}));
    EXPECT_EQ(Segments(list.customJobsCS["A"]), (std::vector<SegmentRow>{{"A", 11, 31, E | C}}));
}

TEST_F(RazeRecordTest, OpenCallsAtTheEndOfTheFile) {
    B b = OldClock();
    b.Record(B::Task("TSK"), 10, 1).Record(B::FunctionEntry("F"), 20, 1).Record(B::Task("U"), 30, 1);
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_EQ(Segments(list.customJobs), (std::vector<SegmentRow>{{"F", 11, 0, E}}));
    EXPECT_EQ(Segments(list.customJobsCS["F"]), (std::vector<SegmentRow>{{"F", 11, 0, E}}));
    // The call has no end, yet its time is counted up to the task switch at 21: 21 - 11 = 10.
    EXPECT_EQ(list.customJobTime["F"], 10u);
}

// Exits in another task do not close calls opened in the first one; many of
// them must not make the read scan every open call for every exit.
TEST_F(RazeRecordTest, ManyExitsOfCallsOpenInAnotherTask) {
    // Searching all open calls at each exit would take 20000 * 20000, or 400 million, steps,
    // enough to show in the running time of the test.
    constexpr int kCalls = 20000;
    B b = OldClock();
    b.Record(B::Task("A"), 10, 1);
    for (int i = 0; i < kCalls; ++i)
        b.Record(B::FunctionEntry("f"), 11, 1);
    b.Record(B::Task("B"), 12, 1);
    for (int i = 0; i < kCalls; ++i)
        b.Record(B::FunctionExit("f"), 13, 1);
    ASSERT_TRUE(Read(b.Version1())) << error;
    ASSERT_EQ(list.customJobsCS["f"].size(), static_cast<size_t>(kCalls));
    for (const McuJob& call : list.customJobsCS["f"])
        EXPECT_EQ(call.flags & C, 0);
}

TEST_F(RazeRecordTest, HardwareJobsAndSourceMarks) {
    B b = OldClock();
    b.Record(B::Task("TSK"), 10, 1)
        .Record(B::HwStart("DMA"), 20, 1)
        .Record(B::SourceMark("m1"), 25, 1)
        .Record(B::HwStart("DMA"), 30, 1)
        .Record(B::HwStart("GPU"), 35, 1)
        .Record(B::HwEnd("GPU"), 45, 1)
        .Record(B::HwEnd("XYZ"), 50, 1)
        .Record(B::SourceMark("m1"), 55, 1);
    ASSERT_TRUE(Read(b.Version1())) << error;
    // A second start without an end closes the first job one unit before the new one begins, at 20
    // for 21. The new one is never ended and keeps end 0.
    EXPECT_EQ(Rows(list.hwJobs["DMA"]), (std::vector<JobRow>{{"DMA", 11, 20}, {"DMA", 21, 0}}));
    EXPECT_EQ(Rows(list.hwJobs["GPU"]), (std::vector<JobRow>{{"GPU", 26, 36}}));
    // count is used because [] would create the very entry whose absence is checked: an end
    // without a start adds nothing.
    EXPECT_EQ(list.hwJobs.count("XYZ"), 0u);
    EXPECT_EQ(Rows(list.sourceMarks), (std::vector<JobRow>{{"m1", 16, 16}, {"m1", 46, 46}}));
    EXPECT_EQ(list.sourceMarkCount["m1"], 2);
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"TSK", 1, 101}}));
}

TEST_F(RazeRecordTest, TarskLossNamesTheStretchLost) {
    B b;
    b.Flags(B::kTarsk).JobSize(12).TarskOffsets();
    // A tick is two units here, as with the new clock: counters 10, 20, 25 and 30 become 2, 22, 32
    // and 42.
    b.TarskJob(B::Task("A"), 10, 1)
        .TarskJob(B::Task("B"), 20, 1)
        .TarskJob(B::FunctionEntry("F"), 25, 1)
        .Loss(64)
        .Loss(16)
        .TarskJob(B::Task("C"), 30, 1);
    ASSERT_TRUE(Read(b.Prefixed(3))) << error;
    // What ran after B started isn't known, so its job is renamed %Lost and the name B moves to
    // pdiInfos. Losses in a row make one entry: 64 + 16 = 80 bytes.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"A", 2, 22}, {"%Lost", 22, 42}, {"C", 42, 142}}));
    ASSERT_EQ(list.pdiInfos.size(), 1u);
    EXPECT_EQ(list.pdiInfos[0].name, "B");
    EXPECT_EQ(list.pdiInfos[0].lostBytes, 80);
    EXPECT_EQ(list.pdiInfos[0].jobIndex, 1);
    EXPECT_EQ(list.GetPDIInfoIndex(1), 0);
    // The open call was closed at the loss's task record.
    EXPECT_EQ(Rows(list.customJobsCS["F"]), (std::vector<JobRow>{{"F", 32, 42}}));
}

TEST_F(RazeRecordTest, TarskPacketsAssembleJobs) {
    // A whole job of 12 bytes, which the rows cut, lengthen or number wrongly. The packet after
    // those of A is due with sequence 0; one with 1 is dropped without an error. A file that ends
    // within a packet is no error either.
    const std::string payload = B::TarskPayload(B::Task("B"), 20, 1);
    const struct {
        const char* name;
        // In the truncated row the literal is split before ABCD because a hex escape takes in all
        // hex digits that follow it, and its length is given because of the zero bytes inside.
        std::function<void(B&)> packets;
        bool ok;
        std::string error;
        size_t jobs;
    } cases[] = {
        {"wrong sequence dropped", [&](B& b) { b.Packet(0xC8, 1, payload); }, true, "", 1},
        {"short job", [&](B& b) { b.Packet(0xC8, 0, payload.substr(0, 8)); }, false,
         "Incorrect RAZE data. Header job size: 12, record size: 8", 1},
        {"long packet", [&](B& b) { b.Packet(0xC8, 0, payload + "xx"); }, false,
         "Incorrect Tarsk RAZE file. Incorrect packet length.", 1},
        {"unknown packet", [&](B& b) { b.Packet(0x10, 0, ""); }, false,
         "Incorrect Tarsk RAZE file. Incorrect packet id.", 1},
        {"truncated packet", [&](B& b) { b.Raw(std::string("\xC8\x00\x00\x0C\x00\x00\x00" "ABCD", 11)); }, true, "", 1},
        {"whole job", [&](B& b) { b.Packet(0xC8, 0, payload); }, true, "", 2},
    };
    for (const auto& c : cases) {
        B b;
        b.Flags(B::kTarsk).JobSize(12).TarskOffsets();
        b.TarskJob(B::Task("A"), 10, 1);
        c.packets(b);
        EXPECT_EQ(Read(b.Prefixed(3)), c.ok) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(list.size(), c.jobs) << c.name;
    }
}

TEST_F(RazeRecordTest, TarskWithoutTimeStampKeepsTheFrameNumber) {
    B b;
    // Without the time stamp the frame numbers aren't read: 9 followed by 3 isn't taken for a step
    // back, which would end the read, and frameNo stays 0.
    b.Flags(B::kTarsk).JobSize(12).TarskOffsets(false);
    b.TarskJob(B::Task("A"), 10, 9).TarskJob(B::Task("B"), 20, 3);
    ASSERT_TRUE(Read(b.Prefixed(3))) << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].frameNo, 0u);
}

TEST_F(RazeRecordTest, LegacyWithoutTheStructure) {
    B b;
    b.LegacyRecord(B::Task("IDLE"), 10, 5000, false, {}, 0, true, 1)
        .LegacyRecord(B::BackToTask(), 20, 5000, false, {}, 0, true, 1) // no such marker here: skipped
        .LegacyRecord(B::Task("A"), 30, 5000, false, {}, 0, true, 1);
    ASSERT_TRUE(Read(b.Legacy())) << error;
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 1, 21}, {"A", 21, 121}}));
    EXPECT_EQ(list.extraInfoCount, 0);
}

TEST_F(RazeRecordTest, LegacyOldClockWithValuesAroundTheFrameNumber) {
    UseDatabase().Struct("SA_LoggingNode_T", "unsigned int id; unsigned short cnt; unsigned short len; "
                                             "unsigned int v0; unsigned int frameNo; unsigned int v1; unsigned int v2");
    B b;
    // One value lies before frameNo and two after it, as in the structure. The reader has to step
    // over the frame number for 1, 2, 3 to come out side by side.
    b.LegacyRecord(B::Task("IDLE"), 10, 5000, false, {1, 2, 3}, 1, true, 1)
        .LegacyRecord(B::IrqExit(), 15, 5000, false, {9, 9, 9}, 1, true, 1) // empty stack: no name
        .LegacyRecord(B::Task("A"), 30, 5000, false, {4, 5, 6}, 1, true, 2);
    ASSERT_TRUE(Read(b.Legacy())) << error;
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]", "ExtraInfo[1]", "ExtraInfo[2]"}));
    // The exit at 6 ends IDLE and starts no job, yet its values are kept as a sample, which is
    // where the maximum of 9 comes from. A begins at 1 + 5000 + 20 = 5021.
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 1, 6}, {"A", 5021, 5121}}));
    ASSERT_EQ(list.extraInfos.size(), 3u);
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.extraInfos[0].jobName, "IDLE");
    EXPECT_EQ(list.extraInfos[2].values, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(list.extraInfoMin, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.extraInfoMax, (std::vector<int>{9, 9, 9}));
}

TEST_F(RazeRecordTest, LegacyNewClockNeedsTheCounterField) {
    LoadscopeCapability().Set(TargetCapability::kRazeNewClockEnable);
    UseDatabase().Struct("SA_LoggingNode_T", "unsigned int id; unsigned int USCNT; unsigned int v0; unsigned int v1");
    B b;
    b.LegacyRecord(B::Task("IDLE"), 10, 0, true, {1, 2}, 2, false, 0)
        .LegacyRecord(B::Task("A"), 30, 0, true, {3, 4}, 2, false, 0);
    ASSERT_TRUE(Read(b.Legacy())) << error;
    EXPECT_FALSE(list.oldClock);
    EXPECT_EQ(Rows(list), (std::vector<JobRow>{{"IDLE", 2, 42}, {"A", 42, 142}}));
    EXPECT_EQ(list.extraInfoCount, 2);

    // The same bytes are read from here on and just the database changes. Each one lacks something
    // the new clock needs: first the counter field, then the clock structure, then a usable wrap
    // or rate.
    UseDatabase().Struct("SA_LoggingNode_T", "unsigned int id; unsigned int cnt; unsigned int v0");
    EXPECT_FALSE(Read(b.Legacy()));
    EXPECT_EQ(error, "Failed to get \"USCNT\" field from database.");
    UseDatabase(nullptr).Struct("SA_LoggingNode_T", "unsigned int id; unsigned int USCNT; unsigned int v0");
    EXPECT_FALSE(Read(b.Legacy()));
    EXPECT_EQ(error, "Failed to get \"Lumbrix_RAZE_Clock\" structure from database.");
    UseDatabase("RAZE_Clock_Wrap = 9").Struct("SA_LoggingNode_T", "unsigned int id; unsigned int USCNT");
    EXPECT_FALSE(Read(b.Legacy()));
    EXPECT_EQ(error, "Failed to get wrap or rate value from database.");
}

// Job names stay for the program's whole run, so a file naming more jobs
// than any log does (garbage read as records: every three bytes a new source
// mark) is refused with its reason instead of filling the name table.
TEST_F(RazeRecordTest, AFileNamingMoreJobsThanAnyLogIsRefused) {
    B b = OldClock();
    b.Record(B::Task("TSK"), 10, 1);
    constexpr uint32_t kNames = (1u << 20) + 16;
    for (uint32_t i = 0; i < kNames; ++i) {
        // The name is i in base 255 with 1 added to each digit, so no byte is 0, which could end a
        // name early. Three digits give 255^3 = 16581375 names, more than kNames, so none repeats:
        // i = 255 gives the bytes 1, 2, 1.
        const std::string name{static_cast<char>(1 + i % 255), static_cast<char>(1 + (i / 255) % 255),
                               static_cast<char>(1 + i / (255 * 255))};
        // The frame number rises with each record, so the read can't stop early at one going back,
        // which has an error of its own.
        b.Record(B::SourceMark(name), 10, 2 + i);
    }
    EXPECT_FALSE(Read(b.Version1()));
    EXPECT_NE(error.find("different jobs: it is damaged"), std::string::npos) << error;
}
