// Find all on its worker: the range check, the titles and hits of every
// view kind, one find all per kind at a time, Escape, a criterion that does
// not parse, and the view or its document closed while the worker runs (the
// worker is stopped and joined first; its completion message is dropped).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "FindAllFlags.h"
#include "FindAllThread.h"
#include "SyntheticTraceSource.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"

namespace {

struct View {
    explicit View(TraceRecordSource* source, TraceViewKind kind = TraceViewKind::L1)
        : core(std::make_unique<TraceListCore>(kind, 2, source, host, list)) {
        core->Refresh(false);
    }
    FakeList list;
    FakeHost host;
    std::unique_ptr<TraceListCore> core;
};

FindCriteria Criterion(const char* text) {
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.criterion = text;
    return c;
}

TEST(FindAll, AWrongRangeStartsNothing) {
    SyntheticTraceSource source(100);
    struct Case {
        int64_t from, to;
    };
    for (const Case c : {Case{10, 5}, Case{-1, 5}, Case{0, -1}}) {
        SCOPED_TRACE(c.from);
        View v(&source);
        v.core->SetCriteria(Criterion("type == 1"));
        EXPECT_FALSE(v.core->StartFindAll(c.from, c.to));
        EXPECT_EQ(v.host.messages, (std::vector<std::string>{"The range is wrong."}));
        EXPECT_FALSE(v.core->IsFindAllRunning());
        EXPECT_TRUE(v.host.titleLog.empty());
        EXPECT_FALSE(source.HoldsList(23));
        EXPECT_TRUE(g_traceL1FindAllIdle.load());
    }
}

TEST(FindAll, HitsGoToANewResultKeyTitledByKind) {
    struct Case {
        TraceViewKind kind;
        int32_t key;
        const char* searching;
        const char* finished;
    };
    const Case cases[] = {
        {TraceViewKind::L1, 23, "L1 Trace : Find All : type == 1 (Searching)",
         "L1 Trace : Find All : type == 1 (Finished, total:10)"},
        {TraceViewKind::Sys, 23, "Sys Trace : Find All : type == 1 (Searching)",
         "Sys Trace : Find All : type == 1 (Finished, total:10)"},
        {TraceViewKind::Ps, -100, "Primitive Log : Find All : type == 1 (Searching)",
         "Primitive Log : Find All : type == 1 (Finished, total:10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searching);
        SyntheticTraceSource source(100000);
        View v(&source, c.kind);
        int done = 0;
        v.core->SetFindAllDone([&] { ++done; });
        v.core->SetCriteria(Criterion("type == 1"));
        ASSERT_TRUE(v.core->StartFindAll(10, 49));
        EXPECT_EQ(v.core->FindAllResultKey(), c.key);
        ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
        EXPECT_EQ(v.host.titleLog, (std::vector<std::string>{c.searching, c.finished}));
        EXPECT_EQ(v.host.refreshed, (std::vector<int32_t>{c.key}));
        EXPECT_EQ(source.ResultList(c.key), (std::vector<int64_t>{13, 17, 21, 25, 29, 33, 37, 41, 45, 49}));
        EXPECT_EQ(source.HitCount(c.key), 10);
        EXPECT_TRUE(FindAllIdleFlag(c.kind).load());
        EXPECT_FALSE(v.core->IsFindAllRunning());
        // The next find all takes the next free key.
        ASSERT_TRUE(v.core->StartFindAll(0, 3));
        EXPECT_EQ(v.core->FindAllResultKey(), c.key == 23 ? 24 : -101);
        ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
    }
}

TEST(FindAll, OneFindAllPerKindAtATime) {
    SyntheticTraceSource source(1000);
    Gate gate;
    source.SetMatchHook([&](int64_t) { gate.Wait(); });
    View first(&source), second(&source), ps(&source, TraceViewKind::Ps);
    for (View* v : {&first, &second, &ps})
        v->core->SetCriteria(Criterion("type == 1"));
    ASSERT_TRUE(first.core->StartFindAll(0, 999));
    ASSERT_TRUE(gate.WaitForWaiter());
    EXPECT_FALSE(g_traceL1FindAllIdle.load());
    EXPECT_FALSE(AllFindAllIdle());
    EXPECT_FALSE(second.core->StartFindAll(0, 10));
    EXPECT_EQ(second.host.messages, (std::vector<std::string>{TraceListCore::kSearchRunningText}));
    EXPECT_FALSE(first.core->StartFindAll(0, 10)); // nor a second one of the same view
    // Another kind runs beside it.
    EXPECT_TRUE(ps.core->StartFindAll(0, 10));
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !first.core->IsFindAllRunning() && !ps.core->IsFindAllRunning(); }));
    EXPECT_EQ(source.HitCount(23), 250);
    EXPECT_TRUE(AllFindAllIdle());
    EXPECT_TRUE(second.core->StartFindAll(0, 10));
    ASSERT_TRUE(PumpUntil([&] { return !second.core->IsFindAllRunning(); }));
}

TEST(FindAll, EscapeStopsTheWorker) {
    SyntheticTraceSource source(2000000000);
    Gate gate;
    std::atomic<int64_t> seen{0};
    source.SetMatchHook([&](int64_t) {
        if (seen++ == 1000)
            gate.Wait();
    });
    View v(&source);
    v.core->SetCriteria(Criterion("type == 1"));
    ASSERT_TRUE(v.core->StartFindAll(0, 1999999999));
    ASSERT_TRUE(gate.WaitForWaiter());
    v.core->AbortFind();
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !v.core->IsFindAllRunning(); }));
    EXPECT_LE(seen.load(), 1002);
    EXPECT_EQ(v.host.titleLog.back(), "L1 Trace : Find All : type == 1 (Finished, total:250)");
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    g_traceFindAllAbort = false;
}

TEST(FindAll, ACriterionThatDoesNotParseEndsTheSearch) {
    SyntheticTraceSource source(100);
    View v(&source);
    v.core->SetCriteria(Criterion("type ~ 1"));
    ASSERT_TRUE(v.core->StartFindAll(0, 99));
    ASSERT_TRUE(PumpUntil([&] { return !v.core->IsFindAllRunning(); }));
    EXPECT_EQ(v.host.messages, (std::vector<std::string>{TraceListCore::kSyntaxErrorText}));
    EXPECT_EQ(v.host.titleLog.back(), "L1 Trace : Find All : type ~ 1 (Finished, total:0)");
}

TEST(FindAll, AViewClosedWhileItsWorkerRunsStopsItFirst) {
    auto source = std::make_unique<SyntheticTraceSource>(2000000000);
    Gate started;
    std::atomic<bool> first{true};
    source->SetMatchHook([&](int64_t) {
        if (first.exchange(false))
            started.Open();
    });
    auto v = std::make_unique<View>(source.get());
    v->core->SetCriteria(TextCriteria("nowhere"));
    ASSERT_TRUE(v->core->StartFindAll(0, 1999999999));
    ASSERT_TRUE(PumpUntil([&] { return !first.load(); }));
    v.reset(); // aborts and joins the worker before the view goes
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    MessageQueue::Main().Pump(); // its completion, if posted, finds no view
    EXPECT_EQ(MessageQueue::Main().Pending(), 0u);
    source.reset();
}

// While find all runs the status pane shows the rows examined and the hits;
// closing the view ends the search: the worker stops, the result keeps the
// hits found so far under its finished title, and the pane is cleared.
TEST(FindAll, TheStatusPaneFollowsTheWorkerAndClosingTheViewEndsIt) {
    std::vector<std::string> status;
    SetTraceSearchStatusSink([&](const std::string& text) { status.push_back(text); });
    SyntheticTraceSource source(2000000000);
    Gate gate;
    std::atomic<int64_t> seen{0};
    source.SetMatchHook([&](int64_t) {
        if (seen++ == 3 * FindAllThread::kProgressRows)
            gate.Wait();
    });
    View v(&source);
    v.core->SetCriteria(Criterion("type == 1"));
    ASSERT_TRUE(v.core->StartFindAll(0, 1999999999));
    ASSERT_TRUE(gate.WaitForWaiter());
    ASSERT_TRUE(PumpUntil([&] { return status.size() >= 4; }));
    EXPECT_EQ(status[0], "Searching \"type == 1\": 0 of 2000000000 rows, 0 found (press Esc to stop)");
    EXPECT_EQ(status[1],
              "Searching \"type == 1\": 65536 of 2000000000 rows, 16384 found (press Esc to stop)");
    gate.Open();
    v.core->EndSearches(); // the view closes: the worker stops and is joined
    EXPECT_FALSE(v.core->IsFindAllRunning());
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    EXPECT_EQ(status.back(), "");
    EXPECT_EQ(v.host.titleLog.back().rfind("L1 Trace : Find All : type == 1 (Finished, total:", 0), 0u)
        << v.host.titleLog.back();
    MessageQueue::Main().Pump();
    EXPECT_EQ(v.host.titleLog.size(), 2u);
    SetTraceSearchStatusSink({});
}

TEST(FindAll, TheDocumentClosedWhileTheWorkerRunsDetachesTheViewFirst) {
    auto source = std::make_unique<SyntheticTraceSource>(2000000000);
    std::atomic<bool> started{false};
    source->SetMatchHook([&](int64_t) { started = true; });
    View v(source.get());
    v.core->SetCriteria(TextCriteria("nowhere"));
    ASSERT_TRUE(v.core->StartFindAll(0, 1999999999));
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    // The document stops its views before its stores go.
    v.core->DetachSource();
    source.reset();
    EXPECT_FALSE(v.core->IsFindAllRunning());
    EXPECT_EQ(v.core->Source(), nullptr);
    EXPECT_EQ(v.core->Window().Total(), 0);
    MessageQueue::Main().Pump();
    EXPECT_EQ(v.host.titleLog.size(), 1u); // only "(Searching)"
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
}

TEST(FindAll, ACompletionForAViewThatIsGoneIsDropped) {
    SyntheticTraceSource source(100);
    auto v = std::make_unique<View>(&source);
    v->core->SetCriteria(Criterion("type == 1"));
    ASSERT_TRUE(v->core->StartFindAll(0, 99));
    // The worker ends and posts; the view goes before the message is pumped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (MessageQueue::Main().Pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(MessageQueue::Main().Pending(), 1u);
    v.reset();
    EXPECT_EQ(MessageQueue::Main().Pump(), 0u);
}

TEST(FindThreadTest, FindNextOnAWorkerSelectsTheHitAndAsksThroughTheView) {
    SyntheticTraceSource source(1000);
    View v(&source);
    v.host.answers = {true};
    v.core->SetCriteria(TextCriteria("#5 frame"));
    ASSERT_TRUE(v.core->StartFindThread(900, 0));
    ASSERT_TRUE(PumpUntil([&] { return v.core->IsFindThreadDone() && v.list.selected == 5; }));
    EXPECT_EQ(v.host.questions, (std::vector<std::string>{FindNextSearch::kWrapDownQuestion}));
    // Option 1 starts at the row before the selected one: the selected row is a hit.
    v.core->SetCriteria(TextCriteria("#500 frame"));
    ASSERT_TRUE(v.core->StartFindThread(500, 1));
    ASSERT_TRUE(PumpUntil([&] { return v.core->IsFindThreadDone() && v.list.selected == 500; }));
    EXPECT_TRUE(v.host.messages.empty());
}

TEST(FindThreadTest, AViewClosedWhileItsWorkerWaitsForAnAnswerStopsIt) {
    SyntheticTraceSource source(1000);
    auto v = std::make_unique<View>(&source); // no answers: the question stays open
    v->core->SetCriteria(TextCriteria("nowhere"));
    ASSERT_TRUE(v->core->StartFindThread(10, 0));
    ASSERT_TRUE(PumpUntil([&] { return v->host.pending.size() == 1; }));
    EXPECT_FALSE(v->core->IsFindThreadDone());
    auto answer = v->host.pending[0];
    v.reset();
    answer(true); // an answer after the view went is dropped
    MessageQueue::Main().Pump();
}

} // namespace
