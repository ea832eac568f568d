// The layer-1 view's texts: cells, save lines, colours, SIM prefixes and
// the frame grouping of find all.
#include <gtest/gtest.h>

#include "L1TraceText.h"
#include "LogFormatVersion.h"
#include "TraceStoreFakes.h"

namespace {

// 2013/07/04 17:05:06.789 as a FILETIME.
FileTime T0() {
    SystemTime st;
    st.year = 2013;
    st.month = 7;
    st.day = 4;
    st.hour = 17;
    st.minute = 5;
    st.second = 6;
    st.milliseconds = 789;
    FileTime t = 0;
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function
    // returns a FileTime.
    EXPECT_TRUE(SystemTimeToFileTime(st, &t));
    return t;
}

// The log format version is set through a free function and so outlives a test. It is put back to
// 4.0 on both sides of each test, because the table of CellsAndSaveLinesOfEveryKind switches it to
// 3.2.
class L1TextTest : public testing::Test {
protected:
    void SetUp() override { SetLogFormatVersion(4, 0); }
    void TearDown() override { SetLogFormatVersion(4, 0); }
    // Every context names module 7 as the slave module, so a line built with module 7 stands for
    // SIM 2 and one with module 1 for SIM 1.
    L1TraceTextContext Context(bool ul1, bool psNoFn) {
        L1TraceTextContext c;
        c.ul1Timestamp = ul1;
        c.psNoFn = psNoFn;
        c.slaveModules = {7};
        return c;
    }
};

// Each record is formatted twice, as grid cells and as a saved line, because the two differ: the
// cells put a space between frame number and time, 1234 (17:05:06:789), and the saved line does
// not.
TEST_F(L1TextTest, CellsAndSaveLinesOfEveryKind) {
    // The text starts with a space, which has to survive in the cell and in the saved line.
    L1_Trace lost = L1Line(" msg lost in this frame.", 1, 2);
    L1_Trace slave = L1Line("slave line", 7);
    struct Case {
        const char* name;
        L1_Trace record;
        // slavePrefix reaches L1SaveLine only, while the prefix in the Message cell depends on
        // psNoFn. The two can therefore disagree for one record: with psNoFn and slavePrefix both
        // set, the cell reads "slave line" and the saved line "[SIM2]slave line".
        bool ul1, psNoFn, oldLog, slavePrefix;
        std::string note;
        std::vector<std::string> cells; // Index, Frame #, Time, Message, PostProcess
        // Tabs separate frame kind, frame number with time, and message. A note goes on a second
        // line behind three tabs, one column to the right of the message.
        std::string line;
    } cases[] = {
        {"2G frame",
         L1Frame2G(1234, T0()),
         false,
         false,
         false,
         false,
         "",
         {"5", "FRAME", "1234 (17:05:06:789)", "", ""},
         "FRAME\t1234(17:05:06:789)\n"},
        {"2G frame of SIM 3",
         L1Frame2G(99, T0(), 2),
         false,
         false,
         false,
         false,
         "",
         {"5", "FRAME", "99 (17:05:06:789)", "", ""},
         "FRAME\t99(17:05:06:789)\n"},
        {"2G frame, log without local time",
         L1Frame2G(1234, T0()),
         false,
         false,
         true,
         false,
         "",
         {"5", "FRAME", "1234", "", ""},
         "FRAME\t1234\n"},
        {"3G frame with UL1 time stamps",
         L1Frame3G(77, T0()),
         true,
         false,
         false,
         false,
         "",
         {"5", "UFRAME", "77 (17:05:06:789)", "", ""},
         "UFRAME\t77(17:05:06:789)\n"},
        {"3G frame without UL1 time stamps",
         L1Frame3G(77, T0()),
         false,
         false,
         false,
         false,
         "",
         {"5", "UFRAME", "(17:05:06:789)", "", ""},
         "UFRAME\t(17:05:06:789)\n"},
        {"3G frame without either",
         L1Frame3G(77, T0()),
         false,
         false,
         true,
         false,
         "",
         {"5", "UFRAME", "", "", ""},
         "UFRAME\n"},
        {"trace line",
         L1Line("hello"),
         false,
         false,
         false,
         true,
         "",
         {"5", "", "", "hello", ""},
         "\t\thello\n"},
        {"slave line, prefix asked",
         slave,
         false,
         false,
         false,
         true,
         "",
         {"5", "", "", "[SIM2]slave line", ""},
         "\t\t[SIM2]slave line\n"},
        {"slave line, no prefix asked",
         slave,
         false,
         false,
         false,
         false,
         "",
         {"5", "", "", "[SIM2]slave line", ""},
         "\t\tslave line\n"},
        {"slave line, no frame numbers in PS",
         slave,
         false,
         true,
         false,
         true,
         "",
         {"5", "", "", "slave line", ""},
         "\t\t[SIM2]slave line\n"},
        {"line with a note",
         L1Line("noted"),
         false,
         false,
         false,
         false,
         "decoded: 3",
         {"5", "", "", "noted", "decoded: 3"},
         "\t\tnoted\n\t\t\tdecoded: 3\n"},
        {"lost data",
         lost,
         false,
         false,
         false,
         false,
         "",
         {"5", "", "", " msg lost in this frame.", ""},
         "\t\t msg lost in this frame.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The version is set in both branches, since an earlier case may have left it at 3.2.
        // Under 3.2 a frame loses its local time, so 1234 stands alone.
        if (c.oldLog)
            SetLogFormatVersion(3, 2);
        else
            SetLogFormatVersion(4, 0);
        const L1TraceTextContext context = Context(c.ul1, c.psNoFn);
        TraceRow row;
        FillL1Cells(5, c.record, c.note, context, row);
        EXPECT_EQ(row.cells, c.cells);
        EXPECT_EQ(row.type, c.record.recordType);
        std::string line;
        L1SaveLine(c.record, context, c.slavePrefix, c.note, line);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(L1TextTest, ColoursOfTypesAndSims) {
    // The types sit at the edges of the colour groups: 6 and 20 share one pair of colours, 22 and
    // 36 another, while 21, 37 and -1 get the pair of white and 0x444444.
    const struct {
        int32_t type;
        L1RowColors colors;
    } cases[] = {{0, {0xEEDDDD, 0xFF0000}},  {1, {0xEEDDDD, 0x007000}},  {2, {0xEEDDDD, 0x0000FF}},
                 {3, {0xEEEEEE, 0xFF0000}},  {4, {0xEEEEDD, 0x222222}},  {5, {0xDDDDEE, 0xFF0000}},
                 {6, {0xEEEEEE, 0xFF0000}},  {20, {0xEEEEEE, 0xFF0000}}, {21, {0xFFFFFF, 0x444444}},
                 {22, {0xDDDDEE, 0xFF0000}}, {36, {0xDDDDEE, 0xFF0000}}, {37, {0xFFFFFF, 0x444444}},
                 {-1, {0xFFFFFF, 0x444444}}};
    for (const auto& c : cases)
        EXPECT_EQ(L1ColorsOfType(c.type), c.colors) << c.type;
    // The length takes in both brackets, so "[SIM3]" gives 6 and the text proper starts right
    // after it. It is still 6 when the loop below starts, so the first failing call must set it
    // back to 0.
    size_t length = 0;
    EXPECT_EQ(L1SimPrefix("[SIM3]text", &length), 3);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(L1SimBackground(3), 0xDDF3DAu);
    EXPECT_EQ(L1SimBackground(1), 0xEEDDDDu);
    EXPECT_EQ(L1SimBackground(10), 0xEEDDDDu); // (n - 1) mod 9
    // 0 is also what L1SimPrefix returns for a text without a prefix, so it needs a colour of its
    // own.
    EXPECT_EQ(L1SimBackground(0), 0xB3FFFFu);  // no negative index
    // One defect each: no digit, a letter after the digits would go, no opening bracket, no
    // closing bracket, nothing at all, and lower case.
    for (const char* text : {"[SIM]x", "[SIMa]", "SIM2]", "[SIM2", "", "[sim2]"}) {
        EXPECT_EQ(L1SimPrefix(text, &length), 0) << text;
        EXPECT_EQ(length, 0u);
    }
}

TEST_F(L1TextTest, GroupHeadsAndRecordSimsByChoice) {
    const int32_t nearest = FindCriteria::kGroupNearest, g2 = FindCriteria::kGroup2G;
    // SIMs count from 0 here. For 2G, SIM 0 is headed by type 3 and a later SIM by 5 + sim, so 1
    // gives 6 and 15 gives 20. For 3G (options 0), SIM 0 is headed by type 5 and a later one by 21
    // + sim, so 1 gives 22 and 15 gives 36. Nearest takes frames whatever the SIM: type 5 is a
    // head with sim 4 too.
    const struct {
        int32_t type, options, sim;
        bool head;
    } heads[] = {
        {3, nearest, 0, true},  {5, nearest, 4, true}, {22, nearest, 0, true}, {40, nearest, 0, false},
        {2, nearest, 0, false}, {3, g2, 0, true},      {5, g2, 0, false},      {6, g2, 1, true},
        {7, g2, 1, false},      {3, g2, 1, false},     {5, 0, 0, true},        {3, 0, 0, false},
        {22, 0, 1, true},       {23, 0, 1, false},     {36, 0, 15, true},      {20, g2, 15, true},
    };
    for (const auto& h : heads)
        EXPECT_EQ(IsL1GroupHead(h.type, h.options, h.sim), h.head)
            << h.type << " " << h.options << " " << h.sim;

    L1TraceTextContext plain = Context(false, false);
    L1TraceTextContext noFn = Context(false, true);
    // The result counts from 0. Normally the module decides, so slave module 7 gives 1. With
    // psNoFn the text's prefix decides instead: "[SIM3]" gives 2, and a module 7 line without a
    // prefix gives 0.
    EXPECT_EQ(L1RecordSim(L1Line("x", 7), plain), 1);
    EXPECT_EQ(L1RecordSim(L1Line("x", 1), plain), 0);
    EXPECT_EQ(L1RecordSim(L1Line("[SIM3]x", 1), noFn), 2);
    EXPECT_EQ(L1RecordSim(L1Line("x", 7), noFn), 0);
}

// Feeds records through the grouper: what find all lists, and the hits.
std::vector<int64_t> Grouped(const std::vector<L1_Trace>& records, const std::vector<bool>& match,
                             int32_t options, int32_t sim, const L1TraceTextContext& context, int64_t& hits) {
    L1FrameGrouper grouper(options, sim, context);
    std::vector<int64_t> listed;
    hits = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t n = static_cast<int64_t>(i);
        // Visit has to come first in the condition: the grouper must see the records that do not
        // match as well, or it would miss the frames that head later hits. A false result means
        // the record is skipped even if it matches.
        if (!grouper.Visit(n, records[i]) || !match[i])
            continue;
        // A negative result means there is no head to list, either because it is listed already or
        // because no fitting frame came before the hit.
        const int64_t head = grouper.HeadBeforeHit(n);
        if (head >= 0)
            listed.push_back(head);
        // The head goes in ahead of its hit and is not counted, so the list can be longer than the
        // hit count.
        listed.push_back(n);
        ++hits;
    }
    return listed;
}

TEST_F(L1TextTest, NearestListsTheFrameOnceBeforeItsHits) {
    const L1TraceTextContext context = Context(false, false);
    const std::vector<L1_Trace> records = {L1Frame2G(1, T0()), L1Line("a"), L1Line("hit"),
                                           L1Line("hit"),      L1Line("b"), L1Line("hit"),
                                           L1Frame3G(2, T0()), L1Line("c")};
    std::vector<bool> match(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        match[i] = records[i].text == "hit";
    int64_t hits = 0;
    // Frame 0 is listed before hit 2 and not repeated for 3 and 5. Frame 6 is left out because no
    // hit follows it.
    EXPECT_EQ(Grouped(records, match, FindCriteria::kGroupNearest, 0, context, hits),
              (std::vector<int64_t>{0, 2, 3, 5}));
    EXPECT_EQ(hits, 3);
    // A frame row that is itself a hit is listed once.
    match[0] = true;
    EXPECT_EQ(Grouped(records, match, FindCriteria::kGroupNearest, 0, context, hits),
              (std::vector<int64_t>{0, 2, 3, 5}));
    // The list is unchanged, but row 0 now counts as a hit itself: 0, 2, 3 and 5 make four.
    EXPECT_EQ(hits, 4);
}

TEST_F(L1TextTest, ChosenRatAndSimGroupAndSkipOtherSims) {
    const L1TraceTextContext context = Context(false, false);
    // SIM 2 (slave module 7) lines between frames of both SIMs.
    const std::vector<L1_Trace> records = {L1Frame2G(1, T0(), 0), L1Line("hit", 1), L1Frame2G(1, T0(), 1),
                                           L1Line("hit", 7),      L1Line("hit", 1), L1Frame3G(1, T0(), 1),
                                           L1Line("hit", 7)};
    std::vector<bool> match(records.size());
    // Rows 1, 3, 4 and 6 match: 1 and 4 belong to SIM 1, 3 and 6 to SIM 2.
    for (size_t i = 0; i < records.size(); ++i)
        match[i] = records[i].text == "hit";
    int64_t hits = 0;
    // 2G, SIM 2: the type-6 frame heads the slave lines; the SIM 1 lines are skipped.
    EXPECT_EQ(Grouped(records, match, FindCriteria::kGroup2G, 1, context, hits),
              (std::vector<int64_t>{2, 3, 6}));
    EXPECT_EQ(hits, 2);
    // 3G, SIM 2: only the type-22 frame heads; the slave line before it has no head.
    EXPECT_EQ(Grouped(records, match, 0, 1, context, hits), (std::vector<int64_t>{3, 5, 6}));
    // 2G, SIM 1.
    EXPECT_EQ(Grouped(records, match, FindCriteria::kGroup2G, 0, context, hits),
              (std::vector<int64_t>{0, 1, 4}));
}

} // namespace
