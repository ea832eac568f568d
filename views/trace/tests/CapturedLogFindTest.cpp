// The finds of the PS and layer-1 views over a log captured from the
// simulated target, saved and opened again, in both forms a log is written
// in (frame-stored: every record decoded again from its frame; record form):
// find all and find next, whose sources read and match runs of records
// together, give the rows that matching the records one by one gives, in
// the same order, by text and by a find-by-filter criterion; a find all
// stopped while it runs keeps a beginning of those rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "DocumentTraceSources.h"
#include "FindAllThread.h"
#include "FindByFilterCriteria.h"
#include "FindNextSearch.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "PsDocRecordSource.h"
#include "PsModuleTable.h"
#include "PsTraceSource.h"
#include "RegData.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "ViewIndexMaps.h"
#include "commModule.h"

namespace {

// Captures a log from a simulated target, saves and reopens it, then checks the faster searches
// against a plain record-by-record scan. SetUp runs before each test in each log form, so a test
// body works on its own freshly reopened document. HitsOneByOne supplies the expected records.
// FindAllHits runs the worker thread and FindNextRow runs the stepwise search, while
// FirstHitRowAfter turns the expected records into the row a find next must reach. The constant
// bounds the waits of the capture.
constexpr int64_t kCaptureWait = 120000;

// The rows of key that MatchRecord answers Yes for, one record at a time, in
// row order, up to a syntax error.
std::vector<int64_t> HitsOneByOne(TraceRecordSource& source, int32_t key, const FindCriteria& criteria,
                                  bool& syntaxError) {
    // Holds record numbers, not row numbers, so the result compares directly with FindAllHits,
    // which also maps its rows through RowToRecord.
    std::vector<int64_t> hits;
    syntaxError = false;
    const int64_t rows = source.RowCount(key);
    for (int64_t row = 0; row < rows; ++row) {
        const int64_t record = source.RowToRecord(key, row);
        // A negative number means the row has no record behind it, so it is passed over and never
        // reaches MatchRecord.
        if (record < 0)
            continue;
        const FindMatch match = MatchRecord(source, record, criteria);
        // Hits gathered before the error are kept and returned with the flag, because the caller
        // also compares find all's rows for a faulty criterion.
        if (match == FindMatch::SyntaxError) {
            syntaxError = true;
            break;
        }
        if (match == FindMatch::Yes)
            hits.push_back(record);
    }
    return hits;
}

// Find all over every row of key on its worker; stopAtOnce asks it to stop
// as soon as it started.
std::vector<int64_t> FindAllHits(TraceRecordSource& source, TraceViewKind kind, int32_t key,
                                 const FindCriteria& criteria, bool& syntaxError, bool stopAtOnce = false) {
    FindAllThread::Job job;
    job.source = &source;
    job.kind = kind;
    job.key = key;
    job.criteria = criteria;
    job.from = 0;
    // The end row is inclusive, hence the minus one. An empty list gives the range 0 to -1, which
    // holds no row.
    job.to = source.RowCount(key) - 1;
    // The worker writes its hits to a list created here in the source. The list must stay until
    // its rows are read below and is then released, so repeated searches don't pile up lists.
    job.resultKey = source.AddResultList(kind);
    FindAllThread worker(job, ReceiverRef(), 0);
    EXPECT_TRUE(worker.Start());
    // How far the worker gets before it sees the stop depends on thread timing. The result may be
    // empty, partial or complete, so callers can check only that it is a prefix.
    if (stopAtOnce)
        worker.Stop();
    // The error flag, the hit count and the result list are read only after the join, when the
    // worker no longer changes them.
    worker.Join();
    EXPECT_TRUE(worker.IsFinished());
    syntaxError = worker.HadSyntaxError();
    std::vector<int64_t> hits;
    for (int64_t row = 0; row < source.RowCount(job.resultKey); ++row)
        hits.push_back(source.RowToRecord(job.resultKey, row));
    // The worker's own counter has to agree with the rows in its result list, for a stopped run
    // too.
    EXPECT_EQ(worker.Hits(), static_cast<int64_t>(hits.size()));
    source.ReleaseList(job.resultKey);
    return hits;
}

// Find next from row start to its end (no wrap): the row found, -1 for none.
int64_t FindNextRow(TraceRecordSource& source, int32_t key, const FindCriteria& criteria, int64_t start) {
    FindNextSearch search(source, key, criteria, start);
    // Run works in bounded slices, so it is called again until the state is no longer Running.
    while (search.Run(1 << 20) == FindNextSearch::State::Running) {
    }
    // A search that reaches the end without a hit asks whether to wrap. Answering no ends it
    // there, which matches FirstHitRowAfter, where rows up to start are never considered.
    if (search.GetState() == FindNextSearch::State::AskingWrap)
        search.AnswerWrap(false);
    return search.FoundRow();
}

// The first row after start (down) whose record is among hits; -1 for none.
int64_t FirstHitRowAfter(TraceRecordSource& source, int32_t key, const std::vector<int64_t>& hits, int64_t start) {
    const std::set<int64_t> hit(hits.begin(), hits.end());
    // The start row itself is excluded, so a start of -1 looks from row 0 on.
    for (int64_t row = start + 1; row < source.RowCount(key); ++row)
        if (hit.count(source.RowToRecord(key, row)))
            return row;
    return -1;
}

FindCriteria Text(const std::string& text, bool caseSensitive = false) {
    FindCriteria c;
    c.text = text;
    c.caseSensitive = caseSensitive;
    return c;
}

// The operands inside a criterion are codes, not search texts: "(0|1)&!3" means operand 0 or 1
// matches and operand 3 doesn't. The PS test supplies the operand list.
FindCriteria Criterion(const std::string& criterion, bool includeLost = false, bool caseSensitive = false) {
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.criterion = criterion;
    c.includeLost = includeLost;
    c.caseSensitive = caseSensitive;
    return c;
}

// The bool parameter picks the form the log is written in: true for frame-stored, false for record
// form.
class CapturedLogFind : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        LumbrixTran targetDb;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
        SimTargetOptions options;
        // The stream must be long enough to pass the record counts asserted at the end of SetUp.
        // With fewer frames those assertions may fail before a test body runs.
        options.frames = 2400;
        options.l1Messages = 2;
        options.lossEvery = 97;
        SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
        const std::string slave = target.OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target.Start());
        const std::string path = dir_.File("captured.lmg");
        {
            // This document lives only inside the block, so it is gone before the file is opened
            // again and the finds work on what was saved.
            ConsoleDocHost host;
            host.quiet = true;
            host.loggingMode = 1;
            host.loggingState = 3;
            CLumbrixDoc doc(host);
            // The form is set before the log file is opened and before the first record arrives,
            // so the whole capture is written in one form.
            doc.Container().host.frameStoredLogs = GetParam();
            ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error)) << error;
            ASSERT_TRUE(doc.OpenLogFile(1, nullptr, 0));
            doc.Engine().waitTimes.generalAck = kCaptureWait;
            DocCapture capture(doc);
            ASSERT_EQ(capture.Connect(slave), commModule::kRunning);
            int out = 0;
            ASSERT_TRUE(doc.Engine().SetPrimModFilter(false, &out));
            ASSERT_TRUE(doc.Engine().generalAckEvent.Wait(kCaptureWait));
            // Totals are computed for the same number of frames the target sends, which tells how
            // many records the capture has to reach.
            const SimStreamTotals totals = target.Schedule().Totals(options.frames);
            ASSERT_TRUE(target.WaitStreamed(kCaptureWait));
            // The target having sent everything doesn't mean the capture has counted it.
            // Disconnecting before both counts are reached could cut off the tail of the log. Lost
            // layer-1 records are counted along with those received.
            ASSERT_TRUE(capture.counts.WaitFor(
                [&](const CaptureCounts& c) {
                    return c.l1 >= totals.l1Records + totals.l1Losses && c.primitives >= totals.primitives;
                },
                kCaptureWait));
            capture.Disconnect();
            doc.SetModifiedFlag(true);
            ASSERT_TRUE(doc.DoSave(path, true));
            ASSERT_TRUE(doc.WriteInfoBlock());
        }
        target.Stop();
        openedHost_.quiet = true;
        opened_ = std::make_unique<CLumbrixDoc>(openedHost_);
        ASSERT_TRUE(opened_->OnOpenDocument(path));
        CLumbrixDoc& doc = *opened_;
        // The whole log's list, as the program's open fills it for its view.
        if (!doc.PsModules().Contains(PSModuleTable::kIntegratedKey)) {
            doc.PsModules().AddModule(PSModuleTable::kIntegratedKey, nullptr, 0, std::string());
            doc.FillPsLists({PSModuleTable::kIntegratedKey});
        }
        ASSERT_GT(doc.PsModules().GetMessageCount(PSModuleTable::kIntegratedKey), 1100) << "more than one run";
        ASSERT_GT(doc.Hub().GetL1DB().GetCount(), 2048) << "more than two runs";
    }

    // A piece of the store's text of a record of the PS list, at its row.
    std::string PsTextPiece(int64_t row, size_t from, size_t length) {
        PsDocRecordSource source(*opened_);
        const bool all[8] = {true, true, true, true, true, true, true, true};
        const std::string text =
            opened_->Hub().GetPsDB().GetRecordText(source.RowToRecord(PSModuleTable::kIntegratedKey, row), all, true);
        // A text no longer than the offset is returned whole, since substr would throw for an
        // offset past the end. With offset 6 and length 5, an 8-character text gives its last 2
        // characters and a 6-character text gives all 6.
        return text.size() > from ? text.substr(from, length) : text;
    }

    TempDir dir_;
    ConsoleDocHost openedHost_;
    std::unique_ptr<CLumbrixDoc> opened_;
};

TEST_P(CapturedLogFind, PsFindsInRunsGiveTheRowsOfOneByOne) {
    CLumbrixDoc& doc = *opened_;
    PsDocRecordSource source(doc);
    RegData settings;
    PsTraceSource rows(source, settings, PSModuleTable::kIntegratedKey);
    // Each code is the index of an operand in the list below. "9" is deliberately absent, for the
    // case of an operand not listed.
    const std::vector<std::string> codes = {"0", "1", "2", "3", "4", "5"};
    // Texts of the log's own records, a text of the cells alone (a number),
    // the title of the primitives and one no record holds.
    const std::vector<std::string> operands = {PsTextPiece(5, 0, 8),       PsTextPiece(400, 6, 5), "nowhere at all",
                                               "primitive",                "L,no_such_type.field,1", "DefaultFilter_none"};
    rows.SetOperandList([&](int32_t index, std::string& text) {
        // The sign is tested before the cast, because a negative index would turn into a huge
        // unsigned one. Indexes 0 to 5 are answered here.
        if (index < 0 || static_cast<size_t>(index) >= operands.size())
            return false;
        text = operands[static_cast<size_t>(index)];
        return true;
    });
    // No saved filter is ever found, so operand 5 names a filter that doesn't exist.
    rows.SetSavedFilters([](const std::string&) -> const FilterSetting* { return nullptr; });
    rows.SetCriterionEvaluator([&codes](const std::string& criterion, const std::function<bool(int32_t)>& match,
                                        bool& syntaxError) {
        return EvaluateFindByFilterCriterion(criterion, codes, match, syntaxError);
    });
    const int32_t key = PSModuleTable::kIntegratedKey;
    struct Case {
        const char* name;
        FindCriteria criteria;
    } cases[] = {
        {"a record's text", Text(operands[0])},
        {"another, with case", Text(operands[1], true)},
        {"a number of the cells", Text("12")},
        {"nowhere", Text("nowhere at all")},
        {"texts: (0|1)&!3", Criterion("(0|1)&!3")},
        {"texts with case: 1|3", Criterion("1|3", false, true)},
        {"negation: !0", Criterion("!0")},
        {"element and saved filter: 4|5|2", Criterion("4|5|2")},
        {"an operand not listed: 9|0", Criterion("9|0")},
        {"lost notes: 2", Criterion("2", true)},
        {"a syntax error later on: 3|(", Criterion("3|(")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool expectedError = false;
        const std::vector<int64_t> expected = HitsOneByOne(rows, key, c.criteria, expectedError);
        bool error = false;
        EXPECT_EQ(FindAllHits(rows, TraceViewKind::Ps, key, c.criteria, error), expected);
        EXPECT_EQ(error, expectedError);
        // Rows up to the error were compared above. There is no reference for the rows after it,
        // so the find next and stop checks are left out.
        if (expectedError)
            continue;
        // One search covers the list from its first row and the other begins in the middle, so
        // hits before the start must be ignored.
        for (const int64_t start : {int64_t{-1}, rows.RowCount(key) / 2}) {
            const int64_t first = FirstHitRowAfter(rows, key, expected, start);
            EXPECT_EQ(FindNextRow(rows, key, c.criteria, start), first) << "from row " << start;
        }
        bool stoppedError = false;
        const std::vector<int64_t> stopped = FindAllHits(rows, TraceViewKind::Ps, key, c.criteria, stoppedError, true);
        // This has to hold before std::equal, which reads as many elements from expected as
        // stopped has and would run past the end otherwise.
        ASSERT_LE(stopped.size(), expected.size());
        EXPECT_TRUE(std::equal(stopped.begin(), stopped.end(), expected.begin())) << "a beginning of the rows";
    }
}

TEST_P(CapturedLogFind, L1FindsInRunsGiveTheRowsOfOneByOne) {
    DocumentL1Source l1(*opened_);
    L1TraceSource& rows = l1.Source();
    const int32_t key = L1ViewIndexMap::kMainKey;
    L1_Trace r;
    ASSERT_TRUE(opened_->Hub().GetL1DB().GetRecord(rows.RowToRecord(key, 30), r, false));
    // Without four characters, the size minus 4 below would wrap round and substr would throw.
    ASSERT_GE(r.text.size(), 4u);
    // The texts are the first four characters of a real record ignoring case, its last four with
    // case, and one meant to match nothing.
    for (const FindCriteria& criteria :
         {Text(r.text.substr(0, 4)), Text(r.text.substr(r.text.size() - 4), true), Text("nowhere at all")}) {
        SCOPED_TRACE(criteria.text);
        bool expectedError = false;
        const std::vector<int64_t> expected = HitsOneByOne(rows, key, criteria, expectedError);
        // Plain text searches have no criterion to parse, so the reference scan must not report a
        // syntax error.
        EXPECT_FALSE(expectedError);
        bool error = false;
        EXPECT_EQ(FindAllHits(rows, TraceViewKind::L1, key, criteria, error), expected);
        for (const int64_t start : {int64_t{-1}, rows.RowCount(key) / 3})
            EXPECT_EQ(FindNextRow(rows, key, criteria, start), FirstHitRowAfter(rows, key, expected, start))
                << "from row " << start;
        const std::vector<int64_t> stopped = FindAllHits(rows, TraceViewKind::L1, key, criteria, error, true);
        ASSERT_LE(stopped.size(), expected.size());
        EXPECT_TRUE(std::equal(stopped.begin(), stopped.end(), expected.begin())) << "a beginning of the rows";
    }
}

// Both tests run once per form, which makes four captures in all. The generator below gives each
// run a readable suffix in place of an index.
INSTANTIATE_TEST_SUITE_P(Forms, CapturedLogFind, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FrameStored" : "RecordForm";
                         });

} // namespace
