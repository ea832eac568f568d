// The chart's find walk over scripted rows: every row tested once per
// search, the start row last, the wrap question at the end of the chart.
#include <gtest/gtest.h>

#include <vector>

#include "MscFind.h"
#include "MscTestRows.h"

namespace {

// One scripted search. Hits, tested rows and the row found are all given as row positions, which
// the test translates to and from record numbers. The wrap answer matters only if the walk asks.
struct FindCase {
    const char* what;
    int rows;
    int selected;
    bool down;
    std::vector<int32_t> hitRows;
    bool matchAll;
    bool wrapAnswer;
    // The rows tested, in order; the number of wrap questions; the row found
    // (-1: "Search string not found.").
    std::vector<int32_t> tested;
    int questions;
    int found;
};

// With six rows and row 3 selected, a downward walk tests 4 and 5, asks, then goes on from 0 and
// ends with row 3 itself. Without a selection the first pass already covers every row, so no
// question is asked.
TEST(MscFind, WalksEveryRowOnceStartingAfterTheSelection) {
    const FindCase cases[] = {
        {"down, wrap yes", 5, 2, true, {}, false, true, {3, 4, 0, 1, 2}, 1, -1},
        {"down, wrap no", 5, 2, true, {}, false, false, {3, 4}, 1, -1},
        {"up, wrap yes", 5, 2, false, {}, false, true, {1, 0, 4, 3, 2}, 1, -1},
        {"up, wrap no", 5, 2, false, {}, false, false, {1, 0}, 1, -1},
        {"no selection down: row 0 tested", 4, -1, true, {}, false, true, {0, 1, 2, 3}, 0, -1},
        {"no selection up", 4, -1, false, {}, false, true, {3, 2, 1, 0}, 0, -1},
        {"one row selected: asked, then tested", 1, 0, true, {}, false, true, {0}, 1, -1},
        {"one row selected, found after the wrap", 1, 0, true, {0}, false, true, {0}, 1, 0},
        {"one row, none selected", 1, -1, true, {}, false, true, {0}, 0, -1},
        {"hit before the end", 6, 1, true, {4}, false, true, {2, 3, 4}, 0, 4},
        {"hit after the wrap", 6, 3, true, {1}, false, true, {4, 5, 0, 1}, 1, 1},
        {"the selected row itself, last", 6, 3, true, {3}, false, true, {4, 5, 0, 1, 2, 3}, 1, 3},
        {"empty text: the next row", 6, 3, false, {}, true, true, {2}, 0, 2},
        {"no rows", 0, -1, true, {}, false, true, {}, 0, -1},
    };
    for (const FindCase& c : cases) {
        MscTestRows rows;
        for (int i = 0; i < c.rows; ++i)
            rows.Add(1, 2, i);
        for (int32_t row : c.hitRows)
            rows.hits.insert(rows.RowRecord(row));
        rows.matchAll = c.matchAll;
        MscFindWorker worker(rows, nullptr);
        // The search is the same empty one in every case; the scripted hits and matchAll decide
        // what matches.
        worker.Reset(MscFindWalk(c.rows, c.selected, c.down), MscSearch{});
        int questions = 0;
        MscFindReport report = worker.Walk();
        while (report.kind == MscFindReport::Kind::AskWrap) {
            EXPECT_EQ(report.down, c.down) << c.what;
            ++questions;
            // Stops the test if the walk asks a second time, which would otherwise keep this loop
            // running.
            ASSERT_LE(questions, 1) << c.what;
            // A refused wrap leaves AskWrap as the last report, which is why the check below asks
            // for anything but Found instead of NotFound.
            if (!c.wrapAnswer)
                break;
            worker.AcceptWrap();
            report = worker.Walk();
        }
        std::vector<int32_t> tested;
        for (int32_t record : rows.tested)
            tested.push_back(rows.FindRow(record));
        EXPECT_EQ(tested, c.tested) << c.what;
        EXPECT_EQ(questions, c.questions) << c.what;
        if (c.found >= 0) {
            EXPECT_EQ(report.kind, MscFindReport::Kind::Found) << c.what;
            EXPECT_EQ(report.record, rows.RowRecord(c.found)) << c.what;
        } else {
            EXPECT_NE(report.kind, MscFindReport::Kind::Found) << c.what;
        }
    }
}

// The walk believes in 4 rows while the source has 2. Starting after row 1 it reaches row 2, gets
// no record and gives up at once, without a wrap question and without testing rows 0 and 1.
TEST(MscFind, ARowWithoutARecordEndsTheSearch) {
    MscTestRows rows;
    rows.Add(1, 2, 0);
    rows.Add(1, 2, 0);
    MscFindWorker worker(rows, nullptr);
    // Rows beyond the source's (the chart's count is older than the index).
    worker.Reset(MscFindWalk(4, 1, true), MscSearch{});
    EXPECT_EQ(worker.Walk().kind, MscFindReport::Kind::NotFound);
    EXPECT_TRUE(rows.tested.empty());
}

TEST(MscFind, TheWorkerReportsOnceFromItsThread) {
    MscTestRows rows;
    for (int i = 0; i < 3; ++i)
        rows.Add(1, 2, i);
    rows.hits.insert(rows.RowRecord(2));
    // Declared before the worker so that it outlives it, since the callback holds a reference to
    // it.
    std::vector<MscFindReport> reports;
    MscFindWorker worker(rows, [&reports](const MscFindReport& r) { reports.push_back(r); });
    // The last row is selected, so nothing lies below it and the first report is the wrap
    // question. The resumed walk then finds row 2, the start row, as its last step.
    ASSERT_TRUE(worker.Begin(MscFindWalk(3, 2, true), MscSearch{}));
    // The callback appends from the worker's thread, so the reports may be read only after the
    // join.
    worker.Join();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, MscFindReport::Kind::AskWrap);
    ASSERT_TRUE(worker.ContinueAfterWrap());
    worker.Join();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].kind, MscFindReport::Kind::Found);
    EXPECT_EQ(reports[1].record, rows.RowRecord(2));
}

} // namespace
