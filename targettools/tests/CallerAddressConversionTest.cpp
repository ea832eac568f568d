// "Convert all PS/SYS traces" over hand-made records: one comment per record
// whose text converts, PS records only of the trace-text kinds, unreadable
// records skipped, a failing store ending the loop, and the progress steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallerAddressConversion.h"
#include "DbgInfoFileBuilder.h"
#include "DecodedRecords.h"
#include "TempDir.h"

namespace {

// Runs ConvertCallerAddresses over records held in memory and collects what its hooks receive. The
// rig writes a database with one function and one source file to a temporary folder, turns each
// added comment into a line of text and counts the progress steps. A test builds its records, runs
// the conversion and compares the returned count with the comment lines, reads or steps. Results
// pile up in the rig across runs, so a test that checks them after a second run resets them first.
class HandMadeCallerRecords : public CallerAddressRecordSource {
public:
    struct Row {
        int32_t kind;
        std::string text;
        Fetch fetch = kRead;
    };
    explicit HandMadeCallerRecords(std::vector<Row> rows) : rows_(std::move(rows)) {}
    int64_t Count() override { return static_cast<int64_t>(rows_.size()); }
    // The index is not checked and must lie in 0..Count()-1. A skipped or stopping row still fills
    // the record, so its convertible text is kept out by the returned value alone.
    Fetch Read(int64_t index, CallerAddressRecord& out) override {
        const Row& row = rows_[static_cast<size_t>(index)];
        ++reads;
        out.kind = row.kind;
        out.text = row.text;
        out.localTime = 1000 + static_cast<uint64_t>(index);
        out.time = static_cast<uint32_t>(index * 10);
        return row.fetch;
    }
    int reads = 0;

private:
    std::vector<Row> rows_;
};

struct CallerConversionRig {
    CallerConversionRig() {
        DbgInfoFileBuilder b;
        // Both cover the same addresses, since a function's end is excluded and a range's last
        // address included: 0x1010 lies in both, 0x2000 in neither.
        b.Fn("main", 0x1000, 0x1100).Src("main.c", {{0x1000, 0x10FF}});
        path = dir.File(b.FileName());
        EXPECT_TRUE(WriteWholeFile(path, b.Bytes()));
        hooks.addComment = [this](int64_t index, const CallerAddressRecord& record, const std::string& result) {
            comments.push_back(std::to_string(index) + " " + std::to_string(record.time) + " " + result);
        };
        hooks.step = [this] {
            ++steps;
            // Returning false asks for the end of the loop. With stopAfterSteps 3 the steps answer
            // true, true, false.
            return steps < stopAfterSteps;
        };
    }
    TempDir dir;
    std::string path;
    DbgInfoDatabase db;
    CallerAddressConversionHooks hooks;
    std::vector<std::string> comments;
    int steps = 0;
    int stopAfterSteps = 1 << 30;
};

TEST(CallerAddressConversionTest, OneCommentPerConvertedRecord) {
    CallerConversionRig rig;
    const std::string caller = "assert Caller Address: 0x1010 Line:12 ";
    HandMadeCallerRecords ps({
        {kPsTrace, caller},
        {kPsPrimitive, caller}, // not a trace text
        {kPsInternalTrace, "Caller Address: 0x2000"},
        {kPsBriefTrace, "no address"},
        {kPsTrace, caller, CallerAddressRecordSource::kSkip},
        {kPsBriefTrace, caller},
    });
    // Records 0, 2 and 5 convert. Record 2 counts although its address matches nothing, because
    // "N/A" is still a result.
    EXPECT_EQ(ConvertCallerAddresses(rig.db, rig.path, ps, true, rig.hooks), 3);
    EXPECT_EQ(rig.comments, (std::vector<std::string>{"0 0 File: main.c, Function: main, Line: 12",
                                                      "2 20 File: N/A, Function: N/A",
                                                      "5 50 File: main.c, Function: main, Line: 12"}));
    // Fewer than 50 records: a step after each.
    EXPECT_EQ(rig.steps, 6);

    // SYS records: every kind converts.
    rig.comments.clear();
    HandMadeCallerRecords sys({{0, caller}, {7, caller}});
    EXPECT_EQ(ConvertCallerAddresses(rig.db, rig.path, sys, false, rig.hooks), 2);
    EXPECT_EQ(rig.comments.size(), 2u);
}

TEST(CallerAddressConversionTest, StoreFailureAndCancelEndTheLoop) {
    CallerConversionRig rig;
    const std::string caller = "Caller Address: 0x1010";
    HandMadeCallerRecords failing({{kPsTrace, caller}, {kPsTrace, caller, CallerAddressRecordSource::kStop},
                                   {kPsTrace, caller}});
    // The first record converts, the second read answers kStop, and the third record is not
    // fetched.
    EXPECT_EQ(ConvertCallerAddresses(rig.db, rig.path, failing, true, rig.hooks), 1);
    EXPECT_EQ(failing.reads, 2);

    // 120 records: a step every 2 records; cancelled at the third step.
    std::vector<HandMadeCallerRecords::Row> rows(120, {kPsTrace, caller});
    HandMadeCallerRecords many(rows);
    rig.steps = 0;
    rig.stopAfterSteps = 3;
    rig.comments.clear();
    // Three steps of two records each make six conversions, so the records read before the cancel
    // keep their comments.
    EXPECT_EQ(ConvertCallerAddresses(rig.db, rig.path, many, true, rig.hooks), 6);
    EXPECT_EQ(many.reads, 6);
    EXPECT_EQ(rig.steps, 3);
}

TEST(CallerAddressConversionTest, MissingDatabaseConvertsNothing) {
    CallerConversionRig rig;
    HandMadeCallerRecords ps({{kPsTrace, "Caller Address: 0x1010"}});
    // No file has this path, so the otherwise convertible record yields neither a count nor a
    // comment.
    EXPECT_EQ(ConvertCallerAddresses(rig.db, rig.path + "x", ps, true, rig.hooks), 0);
    EXPECT_TRUE(rig.comments.empty());
}

} // namespace
