/*
 * Checks how L1 and PS traffic is counted and how the counts are printed. A statistics object gets
 * a log, Reset opens a period, the count calls fill it, and WriteReport prints the totals and
 * items and closes it. Most tests print into an in-memory log with a fixed time stamp, so whole
 * reports can be compared as text; the last one goes through the engine's diagnostic log to a real
 * file. The known PS frame types and counting from several threads are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "L1Statistics.h"
#include "PSStatistics.h"
#include "PsFrameTypes.h"
#include "TempDir.h"

namespace {
// A diagnostic log in memory: which categories have a stream, and what was
// written to each.
class MemoryLog : public StatisticsLog {
public:
    // Tests may change this while a statistics object holds the log. Should there be more than
    // five categories, the rest start switched off, since the initializer fills only the first
    // five.
    bool on[kDiagnosticCategoryCount] = {true, true, true, true, true};
    bool averages = false;
    std::string text[kDiagnosticCategoryCount];
    int flushes = 0;

    bool HasStream(int category) const override { return on[category]; }
    void WriteText(int category, std::string_view t) override { text[category] += t; }
    // A constant line instead of the clock keeps the expected reports exact.
    void WriteTimeStamp(int category) override { text[category] += "---- TIME\n"; }
    // Flushes are counted over all categories together.
    void Flush(int) override { ++flushes; }
    bool ShowAverages() const override { return averages; }
};

// Resolver for L1 message names. It builds them from both numbers, so module 2 with message 7 is
// reported as G2_D7.
std::string L1Name(void*, int module, int message) {
    return "G" + std::to_string(module) + "_D" + std::to_string(message);
}

// Knows module 5 only. Returning false makes the report fall back to the number in hex, and name
// is left untouched.
bool ModuleName(void*, int moduleId, std::string& name) {
    if (moduleId != 5)
        return false;
    name = "MOD_MM";
    return true;
}
} // namespace

TEST(PsFrameTypes, TheEightyOneTypes) {
    // The loop variable is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
    int count = 0;
    for (int t = 0; t < 256; ++t)
        count += IsKnownPsFrameType(static_cast<uint8_t>(t));
    EXPECT_EQ(count, 81);
    struct Row {
        uint8_t type;
        const char* name;
    };
    for (const Row& r : std::vector<Row>{{0x60, "Primitive"},
                                         {0x63, "Comm"},
                                         {0x87, "RAZEEMIConfig"},
                                         {0x99, "QueryPriorityTracingReport"},
                                         {0x9D, "RARUHeaderReport"},
                                         {0xA0, "Primitive_MD2"},
                                         {0xA7, "Primitive_MD9"},
                                         {0xB0, "Log Primitive_MD2"},
                                         {0xBF, "Sys Trace_MD9"},
                                         {0xC0, "DropIndicator"},
                                         {0xD8, "Log Tunnel Primitive_MD1"},
                                         {0xDF, "Log Tunnel Primitive_MD8"},
                                         {0xE3, "SIBBufferOverflow"}}) {
        // Ends the test on a null name, before the string comparison that needs a real one.
        ASSERT_NE(PsFrameTypeName(r.type), nullptr) << int(r.type);
        EXPECT_STREQ(PsFrameTypeName(r.type), r.name);
    }
    // Many of these lie right beside a named type, such as 0x5F below 0x60, 0x64 above 0x63 and
    // 0xE4 above 0xE3, so a range that is one too wide shows up.
    for (uint8_t t :
         {0x07, 0x0A, 0x5F, 0x64, 0x6A, 0x73, 0x75, 0x79, 0x86, 0x8A, 0x9E, 0xA8, 0xC1, 0xD7, 0xE0, 0xE4})
        EXPECT_FALSE(IsKnownPsFrameType(t)) << int(t);
}

// An item line holds name, count and bytes, and with averages on also average, minimum and
// maximum. G2_D7 collects 3 + 1 records and 30 + 4 bytes: the average is 34 / 4 = 8 rounded down,
// and the extremes are the sizes per record, 4 and 10. G1_D9 has no record, so its average is 0
// and its size is the full 5 bytes.
TEST(L1Statistics, ReportLines) {
    for (bool averages : {false, true}) {
        L1Statistics s;
        MemoryLog log;
        log.averages = averages;
        s.SetLog(&log);
        s.Reset();
        s.CountFrame(100);
        s.CountFrame(50);
        // Counted from the highest type down, yet the report prints 0xFC before 0xFE and 0xFF: its
        // order does not depend on arrival. The messages show the same, with G1_D9 printed ahead
        // of G2_D7.
        for (uint8_t t : {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9})
            s.CountControl(t, 6);
        s.CountControl(0xFF, 9); // 0xFF: 2 items, 15 bytes, 6..9
        // The three lost messages exceed the single 0xFC control, so the overflow message line
        // appears. The overflow and data-lost lines carry a plain number, without bytes or
        // averages.
        s.CountLostMessages(3);
        s.CountMessage(2, 7, 3, 30, &L1Name, nullptr); // size 10
        s.CountMessage(2, 7, 1, 4, &L1Name, nullptr);  // size 4
        s.CountMessage(1, 9, 0, 5, &L1Name, nullptr);  // no record: size 5
        s.WriteReport();
        const std::string avg = averages ? "\t6\t6\t6" : "";
        const std::string expected = "---- TIME\n"
                                     "L1_TOTAL_Frames: 2\nL1_TOTAL_Bytes: 150\nL1_TOTAL_Messages: 4\n"
                                     "L1_CTRL_Pairon:\t1\t6" +
                                     avg +
                                     "\n"
                                     "L1_CTRL_fa:\t1\t6" +
                                     avg +
                                     "\n"
                                     "L1_CTRL_UL1Time:\t1\t6" +
                                     avg +
                                     "\n"
                                     "L1_CTRL_Overflow_Times:\t1\n"
                                     "L1_CTRL_Overflow_Messages:\t3\n"
                                     "L1_CTRL_Datalost_Times:\t1\n"
                                     "L1_CTRL_HandOver:\t1\t6" +
                                     avg +
                                     "\n"
                                     "L1_CTRL_L1Time:\t2\t15" +
                                     (averages ? "\t7\t6\t9" : "") +
                                     "\n"
                                     "L1_MSG_G1_D9:\t0\t5" +
                                     (averages ? "\t0\t5\t5" : "") +
                                     "\n"
                                     "L1_MSG_G2_D7:\t4\t34" +
                                     (averages ? "\t8\t4\t10" : "") + "\n";
        EXPECT_EQ(log.text[CT_L1_STATISTICS], expected) << "averages " << averages;
        EXPECT_EQ(log.flushes, 1);
        // Read after the report: closing the period leaves the totals in place. The sum is 30 + 4
        // + 5.
        EXPECT_EQ(s.MessageBytes(), 39);
    }
}

TEST(L1Statistics, OverflowMessagesOnlyWhenAboveTheCount) {
    for (int lost : {5, 6}) {
        L1Statistics s;
        MemoryLog log;
        s.SetLog(&log);
        s.Reset();
        // Five overflow controls set the number that the lost messages have to exceed.
        for (int i = 0; i < 5; ++i)
            s.CountControl(0xFC, 2);
        s.CountLostMessages(lost);
        s.WriteReport();
        // Compares whether the line was found with whether it is due, so one check serves both
        // rounds.
        EXPECT_EQ(log.text[CT_L1_STATISTICS].find("L1_CTRL_Overflow_Messages:\t6\n") != std::string::npos,
                  lost == 6);
        EXPECT_NE(log.text[CT_L1_STATISTICS].find("L1_CTRL_Overflow_Times:\t5\n"), std::string::npos);
    }
}

// CountMessage takes no frame type; a message goes under the type of the frame counted just before
// it. The order of these calls therefore decides between PS_Primitive_ and PS_07_. Two frames of
// 10 and 20 bytes give 30 in total, average 15. Numbers without a name are printed as two
// lowercase hex digits, and a null resolver has the same effect as one that finds nothing.
TEST(PSStatistics, ReportLines) {
    PSStatistics s;
    MemoryLog log;
    log.averages = true;
    s.SetLog(&log);
    s.Reset();
    s.CountFrame(0x60, 10);
    s.CountMessage(0x3F, 10, &ModuleName, nullptr); // no name: Primitive_3f
    s.CountFrame(0x60, 20);
    s.CountMessage(5, 20, &ModuleName, nullptr); // named by the table
    s.CountFrame(0x07, 3);                       // a type without a name
    s.CountMessage(5, 3, nullptr, nullptr);
    s.WriteReport();
    EXPECT_EQ(log.text[CT_PS_STATISTICS], "---- TIME\n"
                                          "PS_TOTAL_Frames: 3\nPS_TOTAL_Bytes: 33\n"
                                          "PS_FRAME_07:\t1\t3\t3\t3\t3\n"
                                          "PS_FRAME_Primitive:\t2\t30\t15\t10\t20\n"
                                          "PS_07_05:\t1\t3\t3\t3\t3\n"
                                          "PS_Primitive_MOD_MM:\t1\t20\t20\t20\t20\n"
                                          "PS_Primitive_3f:\t1\t10\t10\t10\t10\n");
    // Both kinds share one log, so the PS report must not leak into the L1 category.
    EXPECT_EQ(log.text[CT_L1_STATISTICS], "");
}

// Reset zeroes the counts only when no period is open, and WriteReport is what closes one. A
// second Reset in between therefore keeps the frame already counted, and a report without an open
// period writes nothing.
TEST(FrameStatistics, PeriodRules) {
    PSStatistics s;
    MemoryLog log;
    s.SetLog(&log);
    s.WriteReport();
    EXPECT_EQ(log.text[CT_PS_STATISTICS], "") << "no period open";
    s.Reset();
    s.CountFrame(0x60, 4);
    s.Reset(); // a period is open: nothing is zeroed
    EXPECT_EQ(s.Frames(), 1);
    s.WriteReport();
    EXPECT_FALSE(s.IsPeriodOpen());
    EXPECT_NE(log.text[CT_PS_STATISTICS].find("PS_TOTAL_Frames: 1\n"), std::string::npos);
    s.Reset(); // a new period starts from zero
    EXPECT_EQ(s.Frames(), 0);
    StatisticsItem item;
    EXPECT_FALSE(s.GetFrameItem(0x60, item));

    // Category off: totals only, and the report closes the period silently.
    log.on[CT_PS_STATISTICS] = false;
    log.text[CT_PS_STATISTICS].clear();
    // The period was opened while the category was still on, so the switch is honoured at the time
    // of counting and not just at Reset.
    s.CountFrame(0x60, 4);
    s.CountMessage(1, 4, nullptr, nullptr);
    EXPECT_EQ(s.Frames(), 1);
    EXPECT_FALSE(s.GetFrameItem(0x60, item));
    EXPECT_FALSE(s.GetMessageItem(0x60, 1, item));
    s.WriteReport();
    EXPECT_FALSE(s.IsPeriodOpen());
    EXPECT_EQ(log.text[CT_PS_STATISTICS], "");

    // Without a log it behaves as with the category off: the totals go on, no items are kept, and
    // the report still closes the period.
    L1Statistics l1; // no log at all
    l1.Reset();
    l1.CountControl(0xFF, 3);
    l1.CountMessage(1, 1, 1, 3, &L1Name, nullptr);
    EXPECT_FALSE(l1.GetControlItem(0xFF, item));
    EXPECT_FALSE(l1.GetMessageItem(1, 1, item));
    EXPECT_EQ(l1.Messages(), 1);
    l1.WriteReport();
    EXPECT_FALSE(l1.IsPeriodOpen());
}

// Several splitter threads count into one object while another thread
// writes a report: every count arrives, and each thread's messages go under
// its own frame type.
TEST(FrameStatistics, CountingFromSeveralThreads) {
    PSStatistics ps;
    L1Statistics l1;
    MemoryLog log;
    ps.SetLog(&log);
    l1.SetLog(&log);
    ps.Reset();
    l1.Reset();
    // A multiple of 50, so each thread counts each of its 50 message numbers 400 times.
    constexpr int kPerThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop changes t while the threads are
        // running.
        threads.emplace_back([&, t] {
            // Each thread has its own type, 0x60 to 0x63. If the last frame type were shared
            // between threads, messages would land under a wrong type and the lookups below could
            // fail.
            const uint8_t type = static_cast<uint8_t>(0x60 + t);
            for (int i = 0; i < kPerThread; ++i) {
                ps.CountFrame(type, 2);
                ps.CountMessage(i % 50, 2, nullptr, nullptr);
                l1.CountFrame(3);
                l1.CountControl(static_cast<uint8_t>(0xF9 + i % 7), 1);
                l1.CountMessage(t, i % 30, 1, 4, &L1Name, nullptr);
            }
        });
    }
    // Works on its own statistics and log, so its Reset and WriteReport do not touch the period
    // the counting threads fill.
    std::thread reporter([&] {
        MemoryLog other;
        PSStatistics scratch;
        scratch.SetLog(&other);
        for (int i = 0; i < 200; ++i) {
            scratch.Reset();
            scratch.CountFrame(0x60, 1);
            scratch.WriteReport();
        }
    });
    // All threads are joined before the first ASSERT: an early return that destroyed a joinable
    // std::thread would terminate the program.
    for (auto& th : threads)
        th.join();
    reporter.join();
    EXPECT_EQ(ps.Frames(), 4 * kPerThread);
    // Four threads with frames of 2 bytes each give 8 bytes per round.
    EXPECT_EQ(ps.Bytes(), 8 * kPerThread);
    EXPECT_EQ(l1.Frames(), 4 * kPerThread);
    EXPECT_EQ(l1.Messages(), 4 * kPerThread);
    StatisticsItem item;
    int64_t messages = 0;
    for (int t = 0; t < 4; ++t) {
        ASSERT_TRUE(ps.GetFrameItem(static_cast<uint8_t>(0x60 + t), item));
        EXPECT_EQ(item.count, kPerThread);
        for (int m = 0; m < 50; ++m) {
            ASSERT_TRUE(ps.GetMessageItem(static_cast<uint8_t>(0x60 + t), m, item));
            messages += item.count;
        }
    }
    EXPECT_EQ(messages, 4 * kPerThread);
    ASSERT_TRUE(l1.GetControlItem(0xF9, item));
    // 20000 is not divisible by 7, so 0xF9 gets one count more per thread than the other types.
    // That is why the sum is checked and not each item.
    int64_t controls = 0;
    for (int c = 0xF9; c <= 0xFF; ++c) {
        ASSERT_TRUE(l1.GetControlItem(static_cast<uint8_t>(c), item));
        controls += item.count;
    }
    EXPECT_EQ(controls, 4 * kPerThread);
    ASSERT_TRUE(l1.GetMessageItem(3, 29, item));
    EXPECT_EQ(item.name, "G3_D29");
}

// The engine's diagnostic log as the report's destination: the statistics
// file named in config.ini receives both reports after a time-stamp line.
TEST(FrameStatistics, ReportsIntoTheDiagnosticLog) {
    TempDir dir;
    const std::string ini = dir.File("config.ini");
    const std::string stats = dir.File("stats.log");
    // The file has to exist before EngineConfig is built on its path. SHOW_AVG=1 accounts for the
    // three extra columns in the expected lines.
    WriteWholeFile(ini, "[LUMBRIX_TRACE]\nLOGFILE_1=" + stats +
                            "\nCT_L1_STATISTICS=1\nCT_PS_STATISTICS=1\nSHOW_AVG=1\n");
    EngineConfig config(ini, dir.Path());
    config.Log().Open();
    DiagnosticStatisticsLog log(config.Log());
    L1Statistics l1(&log);
    PSStatistics ps(&log);
    l1.Reset();
    ps.Reset();
    l1.CountFrame(8);
    l1.CountControl(0xFE, 8);
    ps.CountFrame(0x61, 4);
    // The report calls decide the order in the shared file, L1 before PS.
    l1.WriteReport();
    ps.WriteReport();
    // Closed before the file is read back, so that no buffered text is missing.
    config.Log().Close();
    // The time-stamp text varies from run to run, so those lines are cut from the marker through
    // their newline. If the newline were missing, the length would wrap to a huge value and erase
    // would remove the rest, so the loop still ends.
    std::string text = ReadWholeFile(stats);
    // Drop the two time-stamp lines ("---- " and ctime's text).
    for (size_t at; (at = text.find("---- ")) != std::string::npos;)
        text.erase(at, text.find('\n', at) + 1 - at);
    // Totals are printed even when zero, as for the messages here, while control types that were
    // never counted get no line.
    EXPECT_EQ(text, "L1_TOTAL_Frames: 1\nL1_TOTAL_Bytes: 8\nL1_TOTAL_Messages: 0\n"
                    "L1_CTRL_HandOver:\t1\t8\t8\t8\t8\n"
                    "PS_TOTAL_Frames: 1\nPS_TOTAL_Bytes: 4\n"
                    "PS_FRAME_Trace:\t1\t4\t4\t4\t4\n");
}
