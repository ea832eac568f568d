// Find next in slices: the wrap questions from either end, the messages,
// Escape between slices, a criterion that does not parse, lost-record notes,
// an answer that comes later, and a hit that moves the row window.
#include <gtest/gtest.h>

#include <algorithm>

#include "FindAllFlags.h"
#include "SyntheticTraceSource.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"

namespace {

using State = FindNextSearch::State;

// Runs the search in slices of 1000 rows until it leaves Running, which includes stopping at an
// open wrap question. The limit on turns makes a search that never ends fail its test instead of
// hanging it.
State RunToEnd(TraceListCore& core) {
    State s = State::Running;
    for (int turns = 0; turns < 100000 && s == State::Running; ++turns)
        s = core.ContinueFindNext(1000);
    return s;
}

// Each row runs one whole search on a fresh source, list and host, so nothing selected, asked or
// reported carries over to the next row.
TEST(FindNext, Table) {
    const std::string notFound = TraceListCore::kNotFoundText;
    struct Case {
        const char* name;
        int64_t total;
        FindMode mode;
        const char* what; // text or criterion
        bool includeLost;
        bool caseSensitive;
        // The search begins at the row after this one in its direction, so the start row itself is
        // examined last, after a wrap. With -1 it covers the whole list from one end and has no
        // reason to ask.
        int64_t start;
        bool down;
        // Replies the host gives to the wrap question at once. Rows that expect no question leave
        // this empty, so an unexpected one would stay open and the result would be AskingWrap.
        std::deque<bool> answers;
        std::vector<std::string> questions;
        State result;
        int64_t selected; // the item selected afterwards (-1: none)
        std::vector<std::string> messages;
    };
    const std::string down = FindNextSearch::kWrapDownQuestion;
    const std::string up = FindNextSearch::kWrapUpQuestion;
    // Take "from row 0 up, Yes, hit": nothing lies above row 0, so the question comes first; after
    // Yes the search goes on with rows 9, 8 and 7, and 7 matches because case is ignored.
    const Case cases[] = {
        {"from the last row down, Yes, hit",
         10,
         FindMode::Text,
         "#3 frame",
         false,
         false,
         9,
         true,
         {true},
         {down},
         State::Found,
         3,
         {}},
        {"from the last row down, No",
         10,
         FindMode::Text,
         "#3 frame",
         false,
         false,
         9,
         true,
         {false},
         {down},
         State::NotFound,
         -1,
         {notFound}},
        {"from the last row down, Yes, back at the start",
         10,
         FindMode::Text,
         "nowhere",
         false,
         false,
         9,
         true,
         {true},
         {down},
         State::NotFound,
         -1,
         {notFound}},
        {"from row 0 up, Yes, hit",
         10,
         FindMode::Text,
         "#7 FRAME",
         false,
         false,
         0,
         false,
         {true},
         {up},
         State::Found,
         7,
         {}},
        {"case sensitive misses",
         10,
         FindMode::Text,
         "#2 FRAME",
         false,
         true,
         1,
         true,
         {true},
         {down},
         State::NotFound,
         -1,
         {notFound}},
        {"a hit before the end asks nothing",
         10,
         FindMode::Text,
         "#3 frame",
         false,
         false,
         2,
         true,
         {},
         {},
         State::Found,
         3,
         {}},
        {"nothing selected: every row once, no question",
         10,
         FindMode::Text,
         "nowhere",
         false,
         false,
         -1,
         true,
         {},
         {},
         State::NotFound,
         -1,
         {notFound}},
        {"nothing selected: row 0 first",
         10,
         FindMode::Text,
         "#0 frame",
         false,
         false,
         -1,
         true,
         {},
         {},
         State::Found,
         0,
         {}},
        {"nothing selected, up: the last row first",
         10,
         FindMode::Text,
         "#9 frame",
         false,
         false,
         -1,
         false,
         {},
         {},
         State::Found,
         9,
         {}},
        {"criterion",
         10,
         FindMode::Filter,
         "record == 6",
         false,
         false,
         2,
         true,
         {},
         {},
         State::Found,
         6,
         {}},
        {"criterion that does not parse",
         10,
         FindMode::Filter,
         "record ~ 6",
         false,
         false,
         2,
         true,
         {},
         {},
         State::SyntaxError,
         -1,
         {TraceListCore::kSyntaxErrorText}},
        {"lost note with include lost",
         2000,
         FindMode::Filter,
         "type == 9",
         true,
         false,
         0,
         true,
         {},
         {},
         State::Found,
         998,
         {}},
        {"lost note without include lost",
         2000,
         FindMode::Filter,
         "type == 9",
         false,
         false,
         1990,
         true,
         {false},
         {down},
         State::NotFound,
         -1,
         {notFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticTraceSource source(c.total);
        FakeList list;
        FakeHost host;
        host.answers = c.answers;
        TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
        core.Refresh(false);
        FindCriteria criteria;
        criteria.mode = c.mode;
        (c.mode == FindMode::Text ? criteria.text : criteria.criterion) = c.what;
        criteria.caseSensitive = c.caseSensitive;
        criteria.includeLost = c.includeLost;
        core.SetCriteria(criteria);
        // The start succeeds even for the criterion that does not parse; that error only shows as
        // the state ContinueFindNext returns.
        ASSERT_TRUE(core.StartFindNext(c.start, c.down));
        const State result = RunToEnd(core);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(core.LastFindResult(), c.result);
        EXPECT_FALSE(core.IsFindNextActive());
        // The whole list is compared, so a second question in one search fails the row as well.
        EXPECT_EQ(host.questions, c.questions);
        EXPECT_EQ(list.selected, c.selected);
        // Only the row the search started from stayed selected (row 0 when
        // none was).
        EXPECT_EQ(list.keptAlone, std::max<int64_t>(c.start, 0));
        EXPECT_EQ(host.messages, c.messages);
        // The host hears of the selected row just once per hit.
        if (c.selected >= 0) {
            EXPECT_EQ(host.rowsSelected, (std::vector<int64_t>{c.selected}));
        }
    }
}

TEST(FindNext, EscapeEndsTheSearchAtTheNextSliceWithoutAMessage) {
    SyntheticTraceSource source(1000000);
    FakeList list;
    FakeHost host;
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    core.Refresh(false);
    core.SetCriteria(TextCriteria("nowhere"));
    ASSERT_TRUE(core.StartFindNext(-1, true));
    // The first slice covers 500 of a million rows, so the search is surely still under way when
    // the next start and Escape come.
    ASSERT_EQ(core.ContinueFindNext(500), State::Running);
    ASSERT_FALSE(core.StartFindNext(-1, true)); // one search at a time
    core.AbortFind();
    // The flag is global and outlives this core, so the test clears it again before it goes on.
    EXPECT_TRUE(g_traceFindAllAbort.load()); // Escape stops find all too
    // AbortFind only asks for the stop; it is this next slice that ends the search and returns
    // Aborted.
    EXPECT_EQ(core.ContinueFindNext(500), State::Aborted);
    EXPECT_FALSE(core.IsFindNextActive());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(list.selected, -1);
    // The next search starts afresh.
    g_traceFindAllAbort = false;
    core.SetCriteria(TextCriteria("#5 frame"));
    ASSERT_TRUE(core.StartFindNext(-1, true));
    EXPECT_EQ(RunToEnd(core), State::Found);
    EXPECT_EQ(list.selected, 5);
}

// A running search says in the status pane how far it has come; its end
// clears the pane. Closing the view ends it without a message or question.
TEST(FindNext, TheStatusPaneFollowsTheSearchAndClosingTheViewEndsIt) {
    std::vector<std::string> status;
    SetTraceSearchStatusSink([&](const std::string& text) { status.push_back(text); });
    SyntheticTraceSource source(1000000);
    FakeList list;
    FakeHost host; // no answers: a wrap question would wait
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    core.Refresh(false);
    core.SetCriteria(TextCriteria("nowhere"));
    // Rows 999001 to 999999 lie ahead, 999 in all: the first slice takes 500, and the second takes
    // the other 499 and reaches the end, where the wrap question comes up.
    ASSERT_TRUE(core.StartFindNext(999000, true));
    ASSERT_EQ(core.ContinueFindNext(500), State::Running);
    // Starting the search writes nothing to the pane; the first text comes with the first slice
    // that ends without a result.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status.back(), "Searching \"nowhere\": 500 of 1000000 rows (press Esc to stop)");
    ASSERT_EQ(core.ContinueFindNext(1000), State::AskingWrap);
    ASSERT_EQ(host.pending.size(), 1u);
    // The search is ended while its question is still open, the state in which a late answer could
    // bring it back to life.
    core.EndSearches();
    EXPECT_FALSE(core.IsFindNextActive());
    EXPECT_EQ(core.LastFindResult(), State::Aborted);
    EXPECT_EQ(status.back(), "");
    host.pending.front()(true); // the answer comes after the view closed
    // Once ended, a further slice just gives the last result again; neither it nor the Yes above
    // starts the search anew.
    EXPECT_EQ(core.ContinueFindNext(1000), State::Aborted);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(list.selected, -1);
    // A search that ends by itself clears the pane too.
    status.clear();
    core.SetCriteria(TextCriteria("#5 frame"));
    ASSERT_TRUE(core.StartFindNext(-1, true));
    EXPECT_EQ(RunToEnd(core), State::Found);
    // Row 5 is hit within the first slice, so no progress text was written and the clearing text
    // is the only entry.
    EXPECT_EQ(status, (std::vector<std::string>{""}));
    // The sink is global and its lambda refers to the local status vector, so it must be taken out
    // before that vector goes.
    SetTraceSearchStatusSink({});
}

TEST(FindNext, AWrapQuestionAnsweredLaterResumesTheSearch) {
    SyntheticTraceSource source(20);
    FakeList list;
    FakeHost host; // no scripted answers: the question waits
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    core.Refresh(false);
    int resumed = 0;
    // The callback tells the owner of the search that an answer has come and that ContinueFindNext
    // is to be called again.
    core.SetFindNextResumed([&] { ++resumed; });
    core.SetCriteria(TextCriteria("#4 frame"));
    ASSERT_TRUE(core.StartFindNext(10, true));
    // Rows 11 to 19 hold no match, so the search stops at the question. After Yes it goes on from
    // row 0 and hits row 4.
    EXPECT_EQ(RunToEnd(core), State::AskingWrap);
    EXPECT_EQ(core.ContinueFindNext(1000), State::AskingWrap); // asked once
    ASSERT_EQ(host.pending.size(), 1u);
    // The answer only sets the search going again; the rows are examined by the slices RunToEnd
    // asks for afterwards.
    host.pending[0](true);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(RunToEnd(core), State::Found);
    EXPECT_EQ(list.selected, 4);
    // An answer that comes after the search ended does nothing.
    host.pending[0](true);
    EXPECT_EQ(resumed, 1);
    // Nothing to look for.
    core.SetCriteria(FindCriteria{});
    // Default criteria have neither text nor criterion, so the start is refused.
    EXPECT_FALSE(core.StartFindNext(0, true));
}

// The list control sees a window of at most 100000000 items over the rows. The hit at row
// 299999995 lies outside the first window, so the window must move before the item can be
// selected.
TEST(FindNext, AHitNearTheEndOf300MillionRowsMovesTheWindow) {
    constexpr int64_t kTotal = 300000000;
    SyntheticTraceSource source(kTotal);
    FakeList list;
    FakeHost host;
    TraceListCore core(TraceViewKind::L1, 2, &source, host, list);
    core.Refresh(false);
    ASSERT_EQ(core.Window().ItemCount(), 100000000);
    core.SetCriteria(TextCriteria("#299999995 frame"));
    // The search starts at row 299999990 and meets the hit five rows on, so the test stays quick
    // in spite of the size.
    ASSERT_TRUE(core.StartFindNext(kTotal - 10, true));
    EXPECT_EQ(RunToEnd(core), State::Found);
    EXPECT_EQ(core.Window().Base(), 200000000);
    // The list counts items within the window, 299999995 - 200000000 = 99999995, while the host
    // below is given the row number in the whole log.
    EXPECT_EQ(list.selected, 99999995);
    EXPECT_EQ(host.rowsSelected, (std::vector<int64_t>{299999995}));
}

} // namespace

// The cell search against a plain one (every start, every character folded
// to upper case for a case-blind search) over cells and texts made of
// letters of both cases, digits and signs around the case boundaries
// ('@', '[', '`', '{' sit next to the letters), at every length up to the
// cell's and beyond.
TEST(CellTextSearch, FindsWhatAPlainFoldedSearchFinds) {
    // Folds ASCII letters only and leaves other characters as they are, so the expected answer
    // does not depend on the locale.
    auto fold = [](std::string s, bool caseSensitive) {
        if (!caseSensitive)
            for (char& c : s)
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        return s;
    };
    // In ASCII '@' and '`' differ only in bit 0x20, as do '[' and '{' and the two cases of a
    // letter. A search that ignored that bit for every character would wrongly match these signs.
    const std::string alphabet = "aAbBzZ09@[`{ _x";
    // The fixed seed gives the same cells and texts in each run, so a failure can be repeated.
    uint32_t seed = 7;
    auto next = [&seed] {
        // The unsigned product wraps at 2^32 by design. The upper 16 bits are returned because the
        // low bits of such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int found = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string cell(next() % 12, ' ');
        for (char& c : cell)
            c = alphabet[next() % alphabet.size()];
        // A text has 1 to 4 characters and a cell 0 to 11, so some texts are longer than their
        // cell. Length 0 is left out because std::string::find would find an empty text
        // everywhere.
        std::string text(1 + next() % 4, ' ');
        for (char& c : text)
            c = alphabet[next() % alphabet.size()];
        // Half the texts are taken from the cell, in the other case.
        if (round % 2 && !cell.empty()) {
            const size_t from = next() % cell.size();
            // The length stays within the cell: with 6 characters and from = 4 it is 1 or 2.
            text = cell.substr(from, 1 + next() % (cell.size() - from));
            for (char& c : text)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                else if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
        }
        for (bool caseSensitive : {false, true}) {
            // On the odd rounds the case-blind search must hit, while the case-sensitive one
            // mostly misses because the letters were swapped.
            const bool expected = fold(cell, caseSensitive).find(fold(text, caseSensitive)) != std::string::npos;
            EXPECT_EQ(CellTextSearch(text, caseSensitive).In(cell), expected)
                << "cell '" << cell << "' text '" << text << "' case " << caseSensitive;
            found += expected;
        }
    }
    // About 11 in 12 of the 2000 odd rounds have a cell that is not empty, which alone gives some
    // 1800 case-blind hits.
    EXPECT_GT(found, 1000); // the table reaches both answers
    // An empty text is found nowhere, unlike with std::string::find.
    EXPECT_FALSE(CellTextSearch("", false).In("abc"));
    EXPECT_FALSE(CellTextSearch("abcd", false).In("abc"));
    // The match begins at the last place where three characters still fit, so a loop that stops
    // one start too early would miss it.
    EXPECT_TRUE(CellTextSearch("ABC", false).In("xabc"));
    EXPECT_FALSE(CellTextSearch("ABC", true).In("xabc"));
}
