// The layer-1 and system-trace record sources: lists and keys, find all
// grouped by frame into result keys from 23, find by filter with its
// operand match, system-trace find all into keys from 100 (a closed
// result view's key taken again), find next without a pump, and the
// answer time-out of the find worker.
#include <gtest/gtest.h>

#include "ACriticalSection.h"
#include "FindAllFlags.h"
#include "FindThread.h"
#include "SysNavigator.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"
#include "TraceStoreFakes.h"
#include "ViewIndexMaps.h"

namespace {

// Runs the layer-1 and system-trace sources over stores filled by the tests, covering row lists,
// find all, filter matching, find next, navigation and the worker's time-out. The fixtures own the
// store, the key lists, the lock and the filter services, and build the source on top of them.
// Find all goes through a TraceListCore, which writes its hits into a new result key of the shared
// lists. Searches that run in the background are waited for by pumping the main message queue, so
// results are checked after PumpUntil returns. Times are offsets from this base value.
constexpr FileTime kSourcesT0 = 130000000000000000ull;

// Members are constructed in declaration order, so store, lists, lock and filters must stay above
// source, which is built from them.
struct L1Fixture : testing::Test {
    VectorL1Store store;
    L1ViewIndexMap lists;
    ACriticalSection lock;
    FakeFilterServices filters;
    L1TraceSource source{store, lists, lock, L1TraceTextContext{}, &filters};
    FakeList list;
    FakeHost host;
};

TEST_F(L1Fixture, MainKeyShowsEveryRecordWithoutEntries) {
    store.records = {L1Frame2G(1, kSourcesT0), L1Line("a"), L1Line("b")};
    EXPECT_EQ(source.RowCount(2), 3);
    EXPECT_EQ(source.RowToRecord(2, 2), 2);
    EXPECT_EQ(source.RowCount(5), 0);
    EXPECT_EQ(source.RowToRecord(5, 0), -1);
    lists.AddRecord(5, 2);
    EXPECT_EQ(source.RowToRecord(5, 0), 2);
    EXPECT_EQ(lists.RecordToRow(5, 2), 0);
    EXPECT_EQ(lists.RecordToRow(5, 1), -1);
    // The main key maps a record to the same row without checking the store: 7 comes back although
    // there are three records. An unknown key such as 9 gives -1.
    EXPECT_EQ(lists.RecordToRow(2, 7), 7);
    EXPECT_EQ(lists.RecordToRow(9, 1), -1);
    // The view of a key closed: registration and list emptied, the key kept.
    source.ReleaseList(5);
    EXPECT_TRUE(lists.Contains(5));
    EXPECT_EQ(lists.GetCount(5), 0);
}

TEST_F(L1Fixture, FindAllNearestListsTheFrameOnceThenItsHits) {
    store.records = {L1Frame2G(1, kSourcesT0), L1Line("hit 1"),   L1Line("other"), L1Line("hit 2"),
                     L1Line("hit 3"),   L1Frame2G(2, kSourcesT0), L1Line("other")};
    lists.SetView(23, nullptr); // 23 taken: the result goes to 24
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    FindCriteria criteria = TextCriteria("hit");
    criteria.groupOptions = FindCriteria::kGroupNearest;
    core.SetCriteria(criteria);
    ASSERT_TRUE(core.StartFindAll(0, 6));
    ASSERT_TRUE(PumpUntil([&] { return !core.IsFindAllRunning(); }));
    EXPECT_EQ(core.FindAllResultKey(), 24);
    // Four rows for three hits: frame record 0 is listed once, then records 1, 3 and 4. Frame
    // record 5 has no hit after it and is left out. The hit count and the title's total leave the
    // frame row out.
    EXPECT_EQ(lists.GetCount(24), 4);
    EXPECT_EQ(lists.RowToRecord(24, 0), 0);
    EXPECT_EQ(lists.RowToRecord(24, 3), 4);
    EXPECT_EQ(lists.GetHits(24), 3);
    EXPECT_EQ(host.titles[24], "L1 Trace : Find All : hit (Finished, total:3)");
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
}

// Keys 23 to 98 are held and 99 is free, yet the next key is 100.
TEST(L1ResultKeys, NinetyNineIsNotAResultKey) {
    std::set<int32_t> held;
    for (int32_t k = 23; k < 99; ++k)
        held.insert(k);
    EXPECT_EQ(FirstFreeL1ResultKey([&](int32_t k) { return held.count(k) != 0; }), 100);
}

TEST_F(L1Fixture, FilterOperandsSavedFiltersAndText) {
    store.records = {L1Frame2G(1, kSourcesT0), L1Line("alpha", 1, 40, 2), L1Line("beta", 1, 40, 0),
                     L1Line("gamma", 3), L1Line(" msg lost in this frame.", 1, 2)};
    // A criterion names operands by index: #0 is a saved filter, #1 is plain text and #2 names a
    // filter that is not among the saved ones.
    filters.operands = {"DefaultFilter_A", "GAMMA", "DefaultFilter_missing"};
    std::vector<L1ModuleEntry> modules(2);
    modules[1].on = 1;
    modules[1].classes.resize(3);
    modules[1].classes[2].on = 1;
    filters.saved["DefaultFilter_A"] = modules;
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.criterion = "#0";
    // The saved filter turns on class 2 of module 1, and alpha (1, 40, 2) is the one record to
    // pass; beta (1, 40, 0) shares the module but not the class.
    const FindMatch saved[] = {FindMatch::No, FindMatch::Yes, FindMatch::No, FindMatch::No, FindMatch::No};
    for (int64_t r = 0; r < 5; ++r)
        EXPECT_EQ(source.Match(r, c), saved[r]) << r;
    c.criterion = "#1|#2";
    EXPECT_EQ(source.Match(3, c), FindMatch::Yes); // text, case-insensitive
    c.caseSensitive = true;
    // With case respected, "GAMMA" no longer matches "gamma". The No also shows that the missing
    // filter #2 counts as no match, since either side of the | would be enough.
    EXPECT_EQ(source.Match(3, c), FindMatch::No);
    c.criterion = "#7";
    EXPECT_EQ(source.Match(3, c), FindMatch::No); // an operand out of range
    c.criterion = "((";
    EXPECT_EQ(source.Match(3, c), FindMatch::SyntaxError);
    c.includeLost = true;
    // Record 4 is a lost-message line and matches although the criterion "((" does not parse, so
    // includeLost decides before the criterion is evaluated.
    EXPECT_EQ(MatchRecord(source, 4, c), FindMatch::Yes);
}

struct SysFixture : testing::Test {
    void SetUp() override {
        for (int i = 0; i < 50; ++i) {
            SYS_Trace r;
            // Hits fall on records 3, 13, 23, 33 and 43.
            r.text = i % 10 == 3 ? "boot hit" : "line";
            // Integer division gives two neighbouring records the same local time, while timeStamp
            // stays unique: records 20 and 21 both get base + 10.
            r.time = kSourcesT0 + static_cast<FileTime>(i / 2);
            r.timeStamp = static_cast<uint32_t>(i);
            store.records.push_back(r);
        }
    }
    VectorSysStore store;
    ViewIndexMap lists;
    ACriticalSection lock;
    FakeFilterServices filters;
    SysTraceSource source{store, lists, lock, SysTraceTextContext{}, &filters};
    FakeList list;
    FakeHost host;
};

TEST_F(SysFixture, FindAllKeysFromOneHundredAndAClosedKeyTakenAgain) {
    auto findAll = [&](TraceListCore& core) {
        // The second argument is the last row searched, not a count, hence the - 1.
        EXPECT_TRUE(core.StartFindAll(0, source.RowCount(0) - 1));
        EXPECT_TRUE(PumpUntil([&] { return !core.IsFindAllRunning(); }));
        return core.FindAllResultKey();
    };
    TraceListCore core(TraceViewKind::Sys, 0, &source, host, list);
    core.SetCriteria(TextCriteria("HIT"));
    EXPECT_EQ(findAll(core), 100);
    EXPECT_EQ(source.HitCount(100), 5);
    EXPECT_EQ(source.RowToRecord(100, 1), 13);
    EXPECT_EQ(source.RowToRecord(100, 5), -1);
    EXPECT_EQ(host.titles[100], "Sys Trace : Find All : HIT (Finished, total:5)");
    // Key 100 is still held by the first result, so the second search moves on to 101.
    EXPECT_EQ(findAll(core), 101);
    {
        // The result view of key 100 closes: its key is erased.
        TraceListCore resultView(TraceViewKind::Sys, 100, &source, host, list);
        resultView.Refresh(false);
        EXPECT_EQ(list.count, 5);
    }
    // Destroying the result view removes the key itself, unlike a layer-1 list, whose key stays
    // with no rows. That is why the next search gets 100 again and not 102.
    EXPECT_EQ(lists.Find(100), lists.End());
    EXPECT_EQ(findAll(core), 100);
    EXPECT_TRUE(g_traceSysFindAllIdle.load());
    // Key 0 keeps its mapping of rows to records.
    EXPECT_EQ(source.RowToRecord(0, 49), 49);
    EXPECT_EQ(source.RowCount(0), 50);
}

TEST_F(SysFixture, FindNextRowWithoutAPump) {
    FindCriteria c = TextCriteria("hit");
    std::vector<std::string> asked, shown;
    auto ask = [&](bool yes) {
        // yes is captured by copy because the returned function outlives the parameter; asked
        // belongs to the test body and can stay a reference.
        return [&, yes](const std::string& q) {
            asked.push_back(q);
            return yes;
        };
    };
    auto show = [&](const std::string& t) { shown.push_back(t); };
    // The search begins after the given row: -1 starts at row 0 and finds 3, and starting from hit
    // 3 finds 13, not 3 again.
    EXPECT_EQ(SysFindNextRow(source, 0, c, -1, true, ask(true), show), 3);
    EXPECT_EQ(SysFindNextRow(source, 0, c, 3, true, ask(true), show), 13);
    EXPECT_EQ(SysFindNextRow(source, 0, c, 43, false, ask(true), show), -1); // a wrap without prompt
    EXPECT_EQ(SysFindNextRow(source, 0, c, 43, true, ask(false), show), -1);
    EXPECT_EQ(SysFindNextRow(source, 0, c, 43, true, ask(true), show), 3);
    // Two questions for three searches past the last hit: the one with prompting off returned -1
    // without asking.
    EXPECT_EQ(asked.size(), 2u);
    c.down = false;
    EXPECT_EQ(SysFindNextRow(source, 0, c, 13, true, ask(true), show), 3);
    // A criterion that does not parse: -1 and the message.
    FindCriteria bad;
    bad.mode = FindMode::Filter;
    bad.criterion = "((";
    EXPECT_EQ(SysFindNextRow(source, 0, bad, 3, true, ask(true), show), -1);
    EXPECT_EQ(shown, (std::vector<std::string>{"Syntax error."}));
    // With prompting off the syntax error is silent too, so the message count stays at 1.
    EXPECT_EQ(SysFindNextRow(source, 0, bad, 3, false, ask(true), show), -1);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(SysFixture, GoToRecordAndTime) {
    std::unique_ptr<SysRowAccess> rows = source.RowsOf(0);
    SysNavigator nav(*rows);
    EXPECT_EQ(nav.RowOfRecord(17), 17);
    // These two rows sit in the middle of the 50, where a search that halves the range lands
    // first.
    store.unreadable = {24, 25};
    // Unreadable rows are stepped over and the search still ends.
    EXPECT_EQ(nav.RowOfRecord(30), 30);
    EXPECT_EQ(nav.RowOfRecord(23), 23);
    EXPECT_EQ(nav.RowOfRecord(99), -1);
    // Records 20 and 21 share a local time: the target time picks one.
    EXPECT_EQ(nav.RowOfTime(kSourcesT0 + 10, 21), 21);
    EXPECT_EQ(nav.RowOfTime(kSourcesT0 + 10, 20), 20);
    // A target time that neither record carries has the same effect as passing -1.
    EXPECT_EQ(nav.RowOfTime(kSourcesT0 + 10, 99), nav.RowOfTime(kSourcesT0 + 10, -1));
    TraceSyncToken token;
    token.Insert(TraceSyncToken::kSysRecord, 7);
    token.Insert(TraceSyncToken::kLocalTime, kSourcesT0 + 20);
    // The token's two entries disagree: the local time belongs to records 40 and 41, but the
    // record number wins and gives row 7.
    EXPECT_EQ(nav.RowOfToken(token), 7);
    const std::optional<TraceSyncToken> out = nav.TokenOfRow(9, true);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->Value(TraceSyncToken::kSysRecord), 9u);
    // Record 9 has local time base + 9 / 2 = base + 4 and target time 9.
    EXPECT_EQ(out->Value(TraceSyncToken::kLocalTime), kSourcesT0 + 4);
    EXPECT_EQ(out->Value(TraceSyncToken::kTargetTime), 9u);
}

TEST_F(SysFixture, FindWorkerGivesUpAWrapQuestionNobodyAnswers) {
    FindThread thread;
    thread.SetAnswerTimeout(50);
    struct Target : MessageReceiver {
        std::atomic<int> asks{0}, dones{0};
        // Message id 1 is the wrap question and 2 the end of the search, matching the last two
        // arguments of Start.
        void OnMessage(WindowMessage& m) override { (m.id == 1 ? asks : dones)++; }
    } target;
    // No record holds this text, so the search from row 10 runs to the end of the list and has to
    // ask about wrapping.
    ASSERT_TRUE(thread.Start(source, 0, TextCriteria("none such"), 10, target.Ref(), 1, 2));
    // The question is posted; nobody answers: the worker ends, aborted.
    ASSERT_TRUE(PumpUntil([&] { return thread.IsDone(); }));
    // Joining before the results are read also ends the worker before target, declared after
    // thread and so destroyed first, goes away.
    thread.Join();
    EXPECT_TRUE(thread.AnswerTimedOut());
    EXPECT_EQ(thread.Result(), FindNextSearch::State::Aborted);
}

} // namespace
