#include "L2CoproSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeL2CoproReader.h"
#include "ViewIndexMaps.h"

namespace {

TEST(L2CoproRawText, LinesOfSixteenWithDashAfterEight) {
    std::vector<uint8_t> bytes(18);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(L2CoproRawText(bytes.data(), 18),
              "a0 a1 a2 a3 a4 a5 a6 a7 - a8 a9 aa ab ac ad ae af \nb0 b1 ");
    EXPECT_EQ(L2CoproRawText(bytes.data(), 8), "a0 a1 a2 a3 a4 a5 a6 a7 - ");
    EXPECT_EQ(L2CoproRawText(bytes.data(), 0), "");
    // Two payloads of six bytes, back to back: each counts its own bytes.
    const std::string two = L2CoproRawText(bytes.data(), 6) + L2CoproRawText(bytes.data(), 6);
    EXPECT_EQ(two, "a0 a1 a2 a3 a4 a5 a0 a1 a2 a3 a4 a5 ");
}

TEST(L2CoproViewIndexes, RowToRecordOfFileAndResultViews) {
    ViewIndexMap map;
    map.SetView(-1, nullptr);
    map.AddIndex(0, 7);
    map.AddIndex(0, 9);
    struct Case {
        int32_t key;
        int64_t row;
        int64_t record;
    } cases[] = {{-1, 0, 0}, {-1, 12345, 12345}, {-1, -1, -1}, {0, 0, 7},
                 {0, 1, 9},  {0, 2, -1},         {5, 0, -1},  {-2, 3, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(map.RowToRecord(c.key, c.row), c.record) << c.key << " row " << c.row;
    // A file view given a list shows the list's entries first.
    map.AddIndex(-1, 40);
    EXPECT_EQ(map.RowToRecord(-1, 0), 40);
    EXPECT_EQ(map.RowToRecord(-1, 1), 1);
}

TEST(L2CoproViewIndexes, ClearListsKeepsKeysAndWindows) {
    ViewIndexMap map;
    DocumentView view;
    map.SetView(0, &view);
    map.AddIndex(0, 3);
    map.ClearLists();
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_EQ(map.GetView(0), &view);
    EXPECT_EQ(map.GetCount(0), 0);
}

// ------------------------------------------------------------ row cache

TEST(L2CoproRowCache, HintRulesAndSlots) {
    FakeL2CoproReader reader;
    reader.Fill(5000);
    reader.unreadable = {3};
    const L2CoproRowToRecord identity = [](int64_t row) { return row == 4 ? -1 : row; };
    L2CoproRowCache cache;
    cache.Hint(0, 9, identity, reader);
    EXPECT_EQ(cache.Used(), 9); // row 4 shows no record
    ASSERT_NE(cache.Find(3), nullptr);
    EXPECT_EQ(cache.Find(3)->description, ""); // unreadable: an empty record
    EXPECT_EQ(cache.Find(4), nullptr);
    EXPECT_EQ(cache.Find(9)->description, "frame 9");
    // Rows already held are not read again.
    const int64_t before = reader.reads;
    cache.Hint(5, 12, identity, reader);
    EXPECT_EQ(reader.reads - before, 3);
    EXPECT_EQ(cache.Used(), 12);
    // 1500 rows do not fit the 1000 - 12 free: cleared, then all cached.
    cache.Hint(2000, 3499, identity, reader);
    EXPECT_EQ(cache.Used(), 1500);
    EXPECT_EQ(cache.Find(5), nullptr);
    EXPECT_EQ(cache.Find(3499)->description, "frame 3499");
    // A hint longer than the slots is cut to them.
    cache.Hint(0, 4999, identity, reader);
    EXPECT_EQ(cache.Used(), L2CoproRowCache::kSlots);
    EXPECT_NE(cache.Find(2048), nullptr); // row 4 skipped: 2049 rows for 2048 slots
    EXPECT_EQ(cache.Find(2049), nullptr);
}

// ------------------------------------------------------------ find next

struct FindNextCase {
    const char* name;
    int64_t start;
    bool down;
    std::vector<bool> answers; // to the wrap questions, in order
    int64_t matchRow;          // the row whose record matches (-1: none)
    L2CoproFindNext::State state;
    int64_t row;
    std::vector<bool> asked; // questions asked: true end, false beginning
};

TEST(L2CoproFindNext, SteppingAndWrapQuestions) {
    const FindNextCase cases[] = {
        {"down finds the next row", 2, true, {}, 4, L2CoproFindNext::State::Found, 4, {}},
        {"down from the last row asks, Yes", 9, true, {true}, 0, L2CoproFindNext::State::Found, 0, {true}},
        {"down from the last row asks, No", 9, true, {false}, 0, L2CoproFindNext::State::NotFound, -1, {true}},
        {"up from row 0 asks, Yes", 0, false, {true}, 9, L2CoproFindNext::State::Found, 9, {false}},
        {"up from row 0 asks, No", 0, false, {false}, 9, L2CoproFindNext::State::NotFound, -1, {false}},
        {"round to the start row", 5, true, {true}, -1, L2CoproFindNext::State::NotFound, -1, {true}},
        {"the start row itself is not a hit", 5, true, {true}, 5, L2CoproFindNext::State::NotFound, -1, {true}},
        {"nothing selected starts at row 0", -1, true, {}, 0, L2CoproFindNext::State::Found, 0, {}},
        {"nothing selected never asks", -1, true, {true}, -1, L2CoproFindNext::State::NotFound, -1, {}},
    };
    for (const FindNextCase& c : cases) {
        std::vector<bool> asked;
        size_t answer = 0;
        L2CoproFindNext::Hooks hooks;
        hooks.rowToRecord = [](int64_t row) { return row + 100; };
        hooks.askWrap = [&](bool atEnd) {
            asked.push_back(atEnd);
            return answer < c.answers.size() && c.answers[answer++];
        };
        hooks.match = [&](int64_t record) {
            return record == c.matchRow + 100 ? L2CoproMatch::Yes : L2CoproMatch::No;
        };
        L2CoproFindNext find(c.start, 10, c.down);
        // One row per slice: the slices end where one run would.
        int slices = 0;
        while (find.Run(1, hooks) == L2CoproFindNext::State::Running)
            ASSERT_LT(++slices, 100) << c.name;
        EXPECT_EQ(find.Current(), c.state) << c.name;
        EXPECT_EQ(find.Row(), c.row) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST(L2CoproFindNext, SyntaxErrorAndUnmappedRowEndTheSearch) {
    L2CoproFindNext::Hooks hooks;
    hooks.rowToRecord = [](int64_t row) { return row; };
    hooks.askWrap = [](bool) { return true; };
    hooks.match = [](int64_t) { return L2CoproMatch::SyntaxError; };
    L2CoproFindNext syntax(0, 10, true);
    EXPECT_EQ(syntax.Run(100, hooks), L2CoproFindNext::State::SyntaxError);
    EXPECT_EQ(syntax.Row(), -1);

    hooks.rowToRecord = [](int64_t row) { return row == 3 ? -1 : row; };
    hooks.match = [](int64_t) { return L2CoproMatch::No; };
    L2CoproFindNext unmapped(0, 10, true);
    EXPECT_EQ(unmapped.Run(100, hooks), L2CoproFindNext::State::NotFound);

    L2CoproFindNext stopped(0, 10, true);
    stopped.Stop();
    EXPECT_EQ(stopped.Run(100, hooks), L2CoproFindNext::State::NotFound);
}

// ------------------------------------------------------------ find all

TEST(L2CoproFindAll, TextRawAndSyntaxError) {
    FakeL2CoproReader reader;
    reader.Fill(300);
    reader.unreadable = {11};
    std::atomic<bool> stop{false};
    const L2CoproRowToRecord identity = [](int64_t row) { return row == 21 ? -1 : row; };
    L2CoproQuery text;
    text.text = "frame 1";
    std::vector<uint32_t> found;
    EXPECT_FALSE(L2CoproFindAllRows(reader, text, 300, identity, stop, found));
    // 1, 10, 12..19 and 100..199; 11 cannot be read.
    EXPECT_EQ(found.size(), 1u + 1 + 8 + 100);
    EXPECT_EQ(found[0], 1u);
    EXPECT_EQ(found[2], 12u);

    L2CoproQuery raw;
    raw.rawData = true;
    raw.text = "[0]=0x15";
    found.clear();
    EXPECT_FALSE(L2CoproFindAllRows(reader, raw, 300, identity, stop, found));
    EXPECT_EQ(found, (std::vector<uint32_t>{277u})); // 21 matches too but its row shows none

    raw.text = "0x15";
    found.clear();
    EXPECT_TRUE(L2CoproFindAllRows(reader, raw, 300, identity, stop, found));
    EXPECT_TRUE(found.empty());

    stop = true;
    EXPECT_FALSE(L2CoproFindAllRows(reader, text, 300, identity, stop, found));
    EXPECT_TRUE(found.empty());
}

TEST(L2CoproFindAll, WorkerStoppedAndJoinedWhenItsOwnerGoes) {
    FakeL2CoproReader reader;
    reader.Fill(1'000'000);
    std::atomic<bool> escape{true}; // an old Escape does not end a new walk
    std::atomic<int> done{0};
    {
        L2CoproFindAllWorker::Job job;
        job.reader = &reader;
        job.query.text = "frame";
        job.rowCount = reader.GetRecordCount();
        job.done = [&done] { ++done; };
        L2CoproFindAllWorker worker(std::move(job), escape);
        ASSERT_TRUE(worker.Start());
        // It walks (an Escape before it ended it at once: no read).
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (reader.reads == 0 && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        EXPECT_GT(reader.reads.load(), 0);
        // Gone while it walks: the destructor stops and joins it.
    }
    EXPECT_EQ(done.load(), 1);
}

TEST(L2CoproFindAll, AResultViewSearchesItsOwnRows) {
    FakeL2CoproReader reader;
    reader.Fill(10);
    std::atomic<bool> escape{false};
    std::atomic<bool> finished{false};
    L2CoproFindAllWorker::Job job;
    job.reader = &reader;
    job.query.text = "frame";
    job.rowCount = reader.GetRecordCount();
    job.rows = {5, 6, 7}; // a result view's rows
    job.fileView = false;
    job.rowCount = 3;
    job.done = [&finished] { finished = true; };
    L2CoproFindAllWorker worker(std::move(job), escape);
    ASSERT_TRUE(worker.Start());
    worker.Join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(worker.Found(), (std::vector<uint32_t>{5, 6, 7}));
}

// ------------------------------------------------------------ synchronisation

TEST(L2CoproSync, RowOfRecordWithUnmappedProbes) {
    const std::vector<int64_t> rows = {3, 7, -1, 9, 15, 20};
    const L2CoproRowToRecord map = [&rows](int64_t row) { return rows[static_cast<size_t>(row)]; };
    EXPECT_EQ(L2CoproRowOfRecord(6, map, 9), 3);
    EXPECT_EQ(L2CoproRowOfRecord(6, map, 15), 4);
    // The probe at row 2 shows none: it steps down to row 1 (record 7).
    EXPECT_EQ(L2CoproRowOfRecord(6, map, 7), 1);
    EXPECT_EQ(L2CoproRowOfRecord(6, map, 8), 2);  // range empties: the upper bound, mapped or not
    EXPECT_EQ(L2CoproRowOfRecord(6, map, 1), 0);  // upper bound -1: the lower one
    EXPECT_EQ(L2CoproRowOfRecord(6, map, 99), 5);
    const L2CoproRowToRecord none = [](int64_t) { return int64_t{-1}; };
    EXPECT_EQ(L2CoproRowOfRecord(6, none, 9), -1); // an unmapped row 0 gives up
}

struct TimeRows {
    std::vector<uint32_t> target;
    std::vector<uint64_t> local;
    std::set<int64_t> unreadable;
    mutable int64_t probes = 0;
    L2CoproRowTimes Accessors() const {
        L2CoproRowTimes t;
        t.rowToRecord = [](int64_t row) { return row; };
        t.localTimeOf = [this](int64_t row, uint64_t& v) {
            if (unreadable.count(row))
                return false;
            v = local[static_cast<size_t>(row)];
            return true;
        };
        t.targetTimeOf = [this](int64_t row, uint32_t& v) {
            ++probes;
            if (unreadable.count(row))
                return false;
            v = target[static_cast<size_t>(row)];
            return true;
        };
        return t;
    }
};

TEST(L2CoproSync, RecordNumberWinsOverTimes) {
    TimeRows rows;
    for (int i = 0; i < 100; ++i) {
        rows.target.push_back(static_cast<uint32_t>(i));
        rows.local.push_back(static_cast<uint64_t>(i) * 10);
    }
    L2CoproSyncRequest both;
    both.hasRecord = true;
    both.record = 42;
    both.hasLocalTime = true;
    both.localTime = 700;
    EXPECT_EQ(L2CoproSyncRow(both, 100, rows.Accessors()), 42);
    L2CoproSyncRequest local;
    local.hasLocalTime = true;
    local.localTime = 705;
    EXPECT_EQ(L2CoproSyncRow(local, 100, rows.Accessors()), 70); // between 70 and 71: the upper bound
    L2CoproSyncRequest target;
    target.hasTargetTime = true;
    target.targetTime = 33;
    EXPECT_EQ(L2CoproSyncRow(target, 100, rows.Accessors()), 33);
    EXPECT_EQ(L2CoproSyncRow(target, 0, rows.Accessors()), -1);
}

TEST(L2CoproSync, LocalTimeRefinedByTargetTime) {
    // Local time in steps of 1000 rows; target time rising by one per row
    // but starting again at 0 at row 30,000 (the target restarted).
    TimeRows rows;
    const int n = 60'000;
    for (int i = 0; i < n; ++i) {
        rows.local.push_back(static_cast<uint64_t>(i / 1000));
        rows.target.push_back(static_cast<uint32_t>(i < 30'000 ? 5000 + i : i - 30'000));
    }
    struct Case {
        const char* name;
        uint64_t local;
        bool withTarget;
        uint32_t target;
        int64_t row;
    } cases[] = {
        {"target time later, same run", 40, true, 10'000, 40'000},      // 10,000 after the restart is row 40,000
        {"target time earlier, same run", 45, true, 12'000, 42'000},    // probes back from 45,000
        {"target time forwards", 32, true, 20'000, 50'000},             // probes forwards from 32,000
        {"before the restart, backwards", 31, true, 100, 30'100},       // stops at the descent
        {"target time later than any", 58, true, 40'000, n - 1},        // the last row
    };
    for (const Case& c : cases) {
        L2CoproSyncRequest request;
        request.hasLocalTime = true;
        request.localTime = c.local;
        request.hasTargetTime = c.withTarget;
        request.targetTime = c.target;
        EXPECT_EQ(L2CoproSyncRow(request, n, rows.Accessors()), c.row) << c.name;
    }
    // Without a target time any row of that local time will do.
    L2CoproSyncRequest local;
    local.hasLocalTime = true;
    local.localTime = 40;
    EXPECT_EQ(L2CoproSyncRow(local, n, rows.Accessors()) / 1000, 40);
}

TEST(L2CoproSync, RefinementStopsAfterFiveHundredProbes) {
    // Ten million rows, time = row: probing back from the end for time 0
    // takes more than 500 probes; the 500th probe row is taken.
    int64_t probes = 0;
    const L2CoproRowTime32 timeOf = [&probes](int64_t row, uint32_t& v) {
        ++probes;
        v = static_cast<uint32_t>(row);
        return true;
    };
    const int64_t n = 10'000'000;
    int64_t expected = n - 1 - 1000;
    for (int64_t step = 2000, i = 1; i < 500; ++i, step = std::min<int64_t>(step + 1000, 10000))
        expected -= step;
    EXPECT_EQ(L2CoproRefineByTargetTime(n, n - 1, 0, timeOf), expected);
    EXPECT_LE(probes, 502);
}

TEST(L2CoproSync, UnreadableProbeRowsStepBack) {
    TimeRows rows;
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        rows.local.push_back(0);
        rows.target.push_back(static_cast<uint32_t>(i));
    }
    // Row 3999 (the first probe back from 4999) and a few below cannot be read.
    for (int64_t r = 3990; r <= 3999; ++r)
        rows.unreadable.insert(r);
    EXPECT_EQ(L2CoproRefineByTargetTime(n, 4999, 3500, rows.Accessors().targetTimeOf), 3500);
    // Nothing readable within reach below the probe: the last good bound.
    for (int64_t r = 2000; r <= 3999; ++r)
        rows.unreadable.insert(r);
    EXPECT_EQ(L2CoproRefineByTargetTime(n, 4999, 3500, rows.Accessors().targetTimeOf), 4999);
}

} // namespace
