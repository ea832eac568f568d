// The chart's find over a capture document: its rows' records read from the
// PS store together and searched in runs give the reports of a search that
// asks the store record by record (the row found, the wrap question, the
// end), from every kind of start, in both directions, with and without case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "LumbrixDoc.h"
#include "MscDocRowSource.h"
#include "MscFind.h"
#include "MscViewIndex.h"
#include "RegData.h"
#include "TempDir.h"

namespace {

struct MscDocHost : LumbrixDocHost {
    RegData settings;
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    int LoggingState() const override { return kStateConnected; }
    void ShowMessage(const std::string&) override {}
    void SetMainWindowText(const std::string&) override {}
};

// The same rows, each record matched on its own.
class OneByOneRows : public MscDocRowSource {
public:
    using MscDocRowSource::MscDocRowSource;
    size_t MatchFirstRecord(const int32_t* records, size_t count, const MscSearch& search) override {
        return MscRowSource::MatchFirstRecord(records, count, search);
    }
};

// The reports of a walk, the wrap question answered yes once.
std::vector<MscFindReport> Reports(MscRowSource& rows, int32_t selected, bool down, const MscSearch& search) {
    std::vector<MscFindReport> reports;
    MscFindWorker worker(rows, nullptr);
    worker.Reset(MscFindWalk(rows.RowCount(), selected, down), search);
    reports.push_back(worker.Walk());
    if (reports.back().kind == MscFindReport::Kind::AskWrap) {
        worker.AcceptWrap();
        reports.push_back(worker.Walk());
    }
    return reports;
}

TEST(MscDocFind, RunsOfRecordsGiveTheReportsOfOneByOne) {
    TempDir dir;
    MscDocHost host;
    CLumbrixDoc doc(host);
    doc.Container().host.frameStoredLogs = false; // records stored whole
    ASSERT_TRUE(doc.StartCapture(1, dir.File("capture.lmg")));
    // Primitives between layer-1 records (their stored forms between them
    // in the file), every third a chart row.
    for (uint32_t i = 0; i < 3000; ++i) {
        L1_Trace l1;
        l1.recordType = 1;
        l1.text = "layer-1 line " + std::to_string(i);
        doc.Hub().AddL1Record(l1);
        PS_Trc_Prim r;
        r.kind = kPsPrimitive;
        r.frameNumber = 100000 + i * 7;
        r.timeStamp = 5000 + i;
        r.srcModId = 1 + i % 3;
        r.destModId = 4 + i % 2;
        r.msgId = i % 11;
        doc.Hub().AddPsRecord(r);
        if (i % 3 == 0) {
            ALockGuard lock(doc.RecordLock());
            doc.MscIndex().AddEntry(static_cast<int32_t>(i), static_cast<int32_t>(r.srcModId),
                                    static_cast<int32_t>(r.destModId));
        }
    }
    MscDocRowSource runs(doc);
    OneByOneRows single(doc);
    ASSERT_EQ(runs.RowCount(), 1000);
    const struct {
        const char* text;
        bool caseSensitive;
    } searches[] = {{"120993", false}, {"100000", false}, {"primitive", false}, {"primitive", true},
                    {"5999", false},   {"nowhere", false}};
    for (const auto& s : searches) {
        MscSearch search;
        search.text = s.text;
        search.caseSensitive = s.caseSensitive;
        for (const int32_t selected : {-1, 0, 400, 999}) {
            for (const bool down : {true, false}) {
                SCOPED_TRACE(std::string(s.text) + (s.caseSensitive ? " with case" : "") + " from " +
                             std::to_string(selected) + (down ? " down" : " up"));
                const std::vector<MscFindReport> expected = Reports(single, selected, down, search);
                const std::vector<MscFindReport> got = Reports(runs, selected, down, search);
                ASSERT_EQ(got.size(), expected.size());
                for (size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].kind, expected[i].kind) << i;
                    EXPECT_EQ(got[i].record, expected[i].record) << i;
                }
            }
        }
    }
    doc.CloseLog();
}

} // namespace
