// Find next and find all over the bus-monitor rows, through the shared list
// machinery: nothing selected, a lone match, wrapping, a criterion that does
// not parse, the time-stamp rows before each run of hits, a find all on a
// result view, and a result view closed or a document reset while the
// worker runs.
#include <gtest/gtest.h>

#include <memory>

#include "BmFakeStore.h"
#include "BmRecordSource.h"
#include "FindAllFlags.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"

namespace {

struct BmFindRig {
    explicit BmFindRig(std::vector<ASMTrace> records, int module = -1) : source(shared) {
        BmFakeStore::records = std::move(records);
        BmFakeStore::Install(shared);
        shared.m_ViewMap.Insert(-1, nullptr, 5);
        shared.SetDefaultViewItemCountEx(static_cast<int>(BmFakeStore::records.size()));
        core = std::make_unique<TraceListCore>(TraceViewKind::BusMonitor, module, &source, host, list);
        core->Refresh(false);
    }
    std::vector<int> Rows(int module) const {
        std::vector<int> out;
        for (int p = 0; p < shared.m_ViewMap.GetOrderSize(module); ++p)
            out.push_back(shared.m_ViewMap.GetOrder(module, p));
        return out;
    }
    // Runs find next to its end.
    FindNextSearch::State FindNext(int64_t selected, bool down) {
        EXPECT_TRUE(core->StartFindNext(selected, down));
        for (int i = 0; i < 100 && core->IsFindNextActive(); ++i)
            core->ContinueFindNext(1000);
        return core->LastFindResult();
    }
    BM_DLL_Shared_Data_T shared;
    BmRecordSource source;
    FakeList list;
    FakeHost host;
    std::unique_ptr<TraceListCore> core;
};

std::vector<ASMTrace> Writes(int n) {
    std::vector<ASMTrace> out;
    for (int i = 0; i < n; ++i)
        out.push_back(BmFakeStore::Write("*0x1000000" + std::to_string(i) + " = 0x0", static_cast<uint32_t>(i)));
    return out;
}

FindCriteria Filter(const char* criterion, bool includeLost = false) {
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.text = "G";
    c.criterion = criterion;
    c.includeLost = includeLost;
    return c;
}

TEST(BmFindNext, NothingSelectedALoneMatchAndWrapping) {
    std::vector<ASMTrace> records = Writes(10);
    records[6].text = "needle";
    BmFindRig rig(records);
    rig.core->SetCriteria(TextCriteria("NeEdLe"));
    // Nothing selected: from the top, no question.
    EXPECT_EQ(rig.FindNext(-1, true), FindNextSearch::State::Found);
    EXPECT_EQ(rig.list.selected, 6);
    EXPECT_TRUE(rig.host.questions.empty());
    // From the lone match itself: every other row, the wrap question, then
    // back at the start: not found.
    rig.host.answers = {true};
    EXPECT_EQ(rig.FindNext(6, true), FindNextSearch::State::NotFound);
    EXPECT_EQ(rig.host.questions.size(), 1u);
    EXPECT_EQ(rig.host.messages.back(), "Search string not found.");
    // From row 8 down: Yes finds it after the wrap, No ends the search.
    rig.host.answers = {true};
    EXPECT_EQ(rig.FindNext(8, true), FindNextSearch::State::Found);
    rig.host.answers = {false};
    EXPECT_EQ(rig.FindNext(8, true), FindNextSearch::State::NotFound);
    // Up from 3 asks about the beginning.
    rig.host.answers = {true};
    EXPECT_EQ(rig.FindNext(3, false), FindNextSearch::State::Found);
    EXPECT_EQ(rig.host.questions.back(), FindNextSearch::kWrapUpQuestion);
    // Case-sensitive: the upper-case key misses.
    FindCriteria exact = TextCriteria("NEEDLE");
    exact.caseSensitive = true;
    rig.core->SetCriteria(exact);
    rig.host.answers = {true};
    EXPECT_EQ(rig.FindNext(-1, true), FindNextSearch::State::NotFound);
}

TEST(BmFindNext, PostProcessTextsAreSearchedAndASyntaxErrorStops) {
    BmFindRig rig(Writes(10));
    rig.shared.AppendPostProcessText(4, "decoded by plug-in");
    rig.core->SetCriteria(TextCriteria("PLUG-IN"));
    EXPECT_EQ(rig.FindNext(-1, true), FindNextSearch::State::Found);
    EXPECT_EQ(rig.list.selected, 4);
    rig.source.SetConditions({"0"}, {"x"});
    rig.core->SetCriteria(Filter("0 1"));
    EXPECT_EQ(rig.FindNext(-1, true), FindNextSearch::State::SyntaxError);
    EXPECT_EQ(rig.host.messages.back(), "Syntax error.");
}

// An empty key, an empty criterion, one of spaces and "()" match every
// record, in find next and in find all; a find-by-filter result is named by
// its find text, not by its criterion.
TEST(BmFindAll, EmptyKeysAndCriteriaMatchEveryRecord) {
    std::vector<ASMTrace> records = Writes(6);
    records[2] = BmFakeStore::Stamp(100);
    BmFindRig rig(records);
    rig.source.SetConditions({"0"}, {"nowhere"});
    struct Case {
        FindCriteria criteria;
        const char* title;
    };
    FindCriteria named = Filter("()");
    named.text = "every row";
    const Case cases[] = {
        {TextCriteria(""), "Bus Monitor Trace : Find All :  (Finished, total:6)"},
        {Filter(""), "Bus Monitor Trace : Find All : G (Finished, total:6)"},
        {Filter("   "), "Bus Monitor Trace : Find All : G (Finished, total:6)"},
        {named, "Bus Monitor Trace : Find All : every row (Finished, total:6)"},
    };
    int done = 0;
    rig.core->SetFindAllDone([&] { ++done; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        rig.core->SetCriteria(c.criteria);
        EXPECT_EQ(rig.FindNext(3, true), FindNextSearch::State::Found);
        EXPECT_EQ(rig.list.selected, 4);
        const int before = done;
        ASSERT_TRUE(rig.core->StartFindAll(0, 5));
        ASSERT_TRUE(PumpUntil([&] { return done == before + 1; }));
        EXPECT_EQ(rig.Rows(rig.core->FindAllResultKey()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(rig.host.titleLog.back(), c.title);
    }
    EXPECT_TRUE(rig.host.messages.empty());
}

TEST(BmFindAll, StampRowsPrecedeEachRunOfHits) {
    std::vector<ASMTrace> records = Writes(12);
    records[2] = BmFakeStore::Stamp(100);
    records[5].text = "hit";
    records[9].text = "hit";
    records[11].text = "hit";
    records[10] = BmFakeStore::Stamp(200);
    BmFindRig rig(records);
    int done = 0;
    rig.core->SetFindAllDone([&] { ++done; });
    rig.core->SetCriteria(TextCriteria("hit"));
    ASSERT_TRUE(rig.core->StartFindAll(0, 11));
    const int module = rig.core->FindAllResultKey();
    EXPECT_EQ(module, 0);
    EXPECT_EQ(rig.host.titleLog.front(), "Bus Monitor Trace : Find All : hit (Searching)");
    ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
    EXPECT_EQ(rig.Rows(module), (std::vector<int>{2, 5, 9, 10, 11}));
    EXPECT_EQ(rig.host.titleLog.back(), "Bus Monitor Trace : Find All : hit (Finished, total:5)");
    EXPECT_TRUE(g_traceBmFindAllIdle.load());

    // A matching time stamp alone is listed once.
    rig.core->SetCriteria(TextCriteria("TIMESTAMP"));
    ASSERT_TRUE(rig.core->StartFindAll(2, 2));
    const int second = rig.core->FindAllResultKey();
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
    EXPECT_EQ(rig.Rows(second), (std::vector<int>{2}));

    // A wrong range starts nothing.
    EXPECT_FALSE(rig.core->StartFindAll(10, 5));
    EXPECT_EQ(rig.host.messages.back(), "The range is wrong.");

    // Find all on the result view searches its own rows.
    FakeList list;
    FakeHost host;
    TraceListCore result(TraceViewKind::BusMonitor, module, &rig.source, host, list);
    result.Refresh(false);
    int resultDone = 0;
    result.SetFindAllDone([&] { ++resultDone; });
    result.SetCriteria(TextCriteria("hit"));
    ASSERT_TRUE(result.StartFindAll(2, 4)); // rows 2..4 show records 9, 10, 11
    ASSERT_TRUE(PumpUntil([&] { return resultDone == 1; }));
    // Row 9 is a hit before any stamp; stamp 10 heads the run of 11.
    EXPECT_EQ(rig.Rows(result.FindAllResultKey()), (std::vector<int>{9, 10, 11}));
}

TEST(BmFindAll, FilterCriteriaIncludeLostAndASyntaxErrorKeepsWhatWasFound) {
    std::vector<ASMTrace> records = Writes(8);
    records[1].text = "alpha beta";
    records[3] = BmFakeStore::Lost(4);
    records[5].text = "alpha";
    BmFindRig rig(records);
    rig.source.SetConditions({"0", "1"}, {"alpha", "beta"});
    int done = 0;
    rig.core->SetFindAllDone([&] { ++done; });
    rig.core->SetCriteria(Filter("(0&!1)", true));
    ASSERT_TRUE(rig.core->StartFindAll(0, 7));
    ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
    EXPECT_EQ(rig.Rows(rig.core->FindAllResultKey()), (std::vector<int>{3, 5}));
    // 0|x reads x only when condition 0 is false: rows 0 and 2 pass through
    // the hit of row 1, the error stops at row 2 with row 1 kept.
    rig.core->SetCriteria(Filter("1|x"));
    ASSERT_TRUE(rig.core->StartFindAll(1, 7));
    ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
    EXPECT_EQ(rig.Rows(rig.core->FindAllResultKey()), (std::vector<int>{1}));
    EXPECT_EQ(rig.host.messages.back(), "Syntax error.");
}

// Find all over runs the store reads at once gives the rows of the records
// fetched one by one: stamps before each run of hits, lost notes, records
// that cannot be read, by text and by criterion; with the run reader every
// record comes from a run.
TEST(BmFindAll, RunsReadAtOnceGiveTheRowsOfSingleFetches) {
    std::vector<ASMTrace> records = Writes(5000);
    for (size_t i = 0; i < records.size(); ++i) {
        if (i % 97 == 3)
            records[i] = BmFakeStore::Stamp(static_cast<uint32_t>(i));
        else if (i % 211 == 5)
            records[i] = BmFakeStore::Lost(static_cast<int>(i));
        else if (i % 7 == 1)
            records[i].text = "alpha " + records[i].text;
    }
    const struct {
        const char* name;
        FindCriteria criteria;
    } cases[] = {{"text", TextCriteria("alpha")}, {"criterion", Filter("(0&!1)", true)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> rows[2];
        for (const bool runs : {false, true}) {
            BmFindRig rig(records);
            rig.source.SetConditions({"0", "1"}, {"alpha", "0X10000012"});
            if (runs)
                rig.shared.SetRunCallBack(&BmFakeStore::GetRun);
            BmFakeStore::failFrom = 4700;
            int done = 0;
            rig.core->SetFindAllDone([&] { ++done; });
            rig.core->SetCriteria(c.criteria);
            ASSERT_TRUE(rig.core->StartFindAll(0, 4999));
            ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
            rows[runs] = rig.Rows(rig.core->FindAllResultKey());
            if (runs) {
                EXPECT_EQ(BmFakeStore::fetches.load(), 0) << "every record came from a run";
                EXPECT_GE(BmFakeStore::runs.load(), 5);
            }
        }
        EXPECT_GT(rows[0].size(), 100u);
        EXPECT_EQ(rows[1], rows[0]);
    }
}

// The result view goes (its frame closed) or the document resets while the
// worker fills it: later appends change nothing, nothing is read freed.
TEST(BmFindAll, ResultClosedOrDocumentResetWhileSearching) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        BmFindRig rig(Writes(200000));
        int done = 0;
        rig.core->SetFindAllDone([&] { ++done; });
        rig.core->SetCriteria(TextCriteria("= 0X0"));
        ASSERT_TRUE(rig.core->StartFindAll(0, 199999));
        const int module = rig.core->FindAllResultKey();
        if (reset)
            rig.shared.Reset();
        else
            rig.source.ReleaseList(module);
        ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
        if (reset) {
            EXPECT_FALSE(rig.shared.m_ViewMap.Has(-1));
        }
        EXPECT_EQ(rig.host.titleLog.back(), "Bus Monitor Trace : Find All : = 0X0 (Finished, total:0)");
    }
}

TEST(BmFindAll, ClosingTheStartingViewStopsTheWorker) {
    BmFindRig rig(Writes(300000));
    rig.core->SetCriteria(TextCriteria("nothing matches"));
    ASSERT_TRUE(rig.core->StartFindAll(0, 299999));
    rig.core.reset();
    EXPECT_TRUE(g_traceBmFindAllIdle.load());
    MessageQueue::Main().Pump();
}

} // namespace
