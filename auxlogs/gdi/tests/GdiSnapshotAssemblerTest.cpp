// Gathering a snapshot's bytes from the records after its report: report
// segments, and target files sent as 512-byte chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GdiSnapshotAssembler.h"
#include "TempDir.h"

namespace {

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// A record list in memory that the assemblers read through the GdiRecordSource interface. Tests
// append records in log order, and failAt makes one index fail although it is within Count, which
// separates a failed fetch from running out of records.
class FakeRecords : public GdiRecordSource {
public:
    int64_t Count() const override { return static_cast<int64_t>(records.size()); }
    bool Fetch(int64_t index, GdiPsRecord& out) override {
        if (index == failAt || index < 0 || index >= Count())
            return false;
        out = records[static_cast<size_t>(index)];
        return true;
    }
    // Adds one report segment. Segments belong together by status, and clipIndex gives their
    // order.
    void Segment(int32_t status, uint32_t clipIndex, std::vector<uint8_t> clip) {
        GdiPsRecord r;
        r.kind = GdiPsRecord::kReport;
        r.status = status;
        r.clipIndex = clipIndex;
        r.clip = std::move(clip);
        records.push_back(std::move(r));
    }
    // Adds one chunk of a target file. The fill byte identifies the chunk in the assembled result,
    // so a wrong or repeated chunk shows up in the content.
    void Chunk(const std::string& path, uint32_t offset, size_t size, uint8_t fill) {
        GdiPsRecord r;
        r.kind = GdiPsRecord::kFileContent;
        r.filePath = path;
        r.fileOffset = offset;
        r.data.assign(size, fill);
        records.push_back(std::move(r));
    }
    // A default record, placed between the wanted ones to show that the search does not need them
    // to be adjacent.
    void Other() { records.push_back(GdiPsRecord{}); }
    std::vector<GdiPsRecord> records;
    int64_t failAt = -1;
};

// Segment 0 is record 1, where the assembly starts. The following indexes must rise by one until
// one whose low 16 bits are 0xFFFF; the byte carried by that end mark is not added. A jump from 1
// to 3 is a lasting gap, while running out after 1 may still be cured by later records. Both leave
// the output empty.
TEST(GdiSnapshotAssembler, ReportSegments) {
    struct Case {
        const char* what;
        std::vector<uint32_t> indexes; // after segment 0
        GdiAssembly result;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"segments up to the end mark", {1, 2, 0xFFFF}, GdiAssembly::kDone, {0, 1, 2}},
        {"end mark in the low 16 bits", {1, 0x1FFFF}, GdiAssembly::kDone, {0, 1}},
        {"a segment missing", {1, 3}, GdiAssembly::kNotComplete, {}},
        {"records run out", {1}, GdiAssembly::kNotYet, {}},
    };
    for (const auto& c : cases) {
        FakeRecords records;
        records.Other();
        records.Segment(1, 0, {0});
        for (uint32_t index : c.indexes) {
            records.Other();
            records.Segment(2, index + 100, {0xEE}); // another status: passed over
            records.Segment(1, index, {static_cast<uint8_t>(index)});
        }
        std::vector<uint8_t> out;
        EXPECT_EQ(AssembleReportSegments(records, 1, out), c.result) << c.what;
        EXPECT_EQ(out, c.bytes) << c.what;
    }
    // Record 0 can be fetched and record 1 cannot, so the failure comes in the middle of the
    // search and must not be reported as kNotYet.
    FakeRecords broken;
    broken.Segment(1, 0, {0});
    broken.Segment(1, 1, {1});
    broken.failAt = 1;
    std::vector<uint8_t> out;
    EXPECT_EQ(AssembleReportSegments(broken, 0, out), GdiAssembly::kFetchFailed);
    EXPECT_STREQ(GdiAssemblyText(GdiAssembly::kFetchFailed), "Failed to get psMsg information!");
}

// A chunk is accepted if its offset equals the number of bytes gathered so far. The repeat at 512
// arrives when 1024 is expected and is passed over. The 100-byte chunk is shorter than 512 and so
// ends the file at 1124 bytes, even though the log is not complete.
TEST(GdiSnapshotAssembler, ChunksRepeatsAndAShortLastChunk) {
    TempDir dir;
    FakeRecords records;
    records.Segment(0, 0, {});
    records.Chunk("D:\\GDILog\\7.log", 0, 512, 'a');
    records.Other();
    records.Chunk("D:\\GDILog\\other.raw", 0, 512, 'x');
    records.Chunk("d:\\gdilog\\7.LOG", 512, 512, 'b'); // names compared ignoring case
    records.Chunk("D:\\GDILog\\7.log", 512, 512, 'z'); // sent again: passed over
    records.Chunk("D:\\GDILog\\7.log", 1024, 100, 'c');
    records.Chunk("D:\\GDILog\\7_0_0.raw", 0, 10, 'd');
    int64_t cursor = 1;
    const std::string local = dir.File("7.log");
    ASSERT_EQ(AssembleTargetFile(records, "D:\\GDILog\\7.log", local, &cursor, false), GdiAssembly::kDone);
    EXPECT_EQ(ReadWholeFile(local), std::string(512, 'a') + std::string(512, 'b') + std::string(100, 'c'));
    // The cursor is shared between files: staying on the last chunk used lets the next search go
    // on from there without starting over.
    EXPECT_EQ(cursor, 6); // on the short chunk
    EXPECT_FALSE(Exists(local + ".part"));
    // The same cursor finds the next file.
    ASSERT_EQ(AssembleTargetFile(records, "D:\\GDILog\\7_0_0.raw", dir.File("7_0_0.raw"), &cursor, false),
              GdiAssembly::kDone);
    EXPECT_EQ(ReadWholeFile(dir.File("7_0_0.raw")), std::string(10, 'd'));
}

// A file of exactly 1024 bytes has no short chunk to mark its end. While the capture runs, more
// may follow, so the result is kNotYet; once the log is complete, the two full chunks are taken as
// the whole file. Offset 1024 after 512 bytes is a gap that completeness does not excuse.
TEST(GdiSnapshotAssembler, GapsAndRunningOutKeepNoFile) {
    struct Case {
        const char* what;
        std::vector<uint32_t> offsets; // chunks of 512 bytes
        bool logComplete;
        GdiAssembly result;
        size_t size; // of the kept file; 0: no file
    };
    const Case cases[] = {
        {"a chunk missing", {0, 1024}, true, GdiAssembly::kNotComplete, 0},
        {"1024 bytes, capture still running", {0, 512}, false, GdiAssembly::kNotYet, 0},
        {"1024 bytes, log complete", {0, 512}, true, GdiAssembly::kDone, 1024},
        {"nothing found", {}, true, GdiAssembly::kNotComplete, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FakeRecords records;
        for (uint32_t offset : c.offsets)
            records.Chunk("a.jpg", offset, 512, 'j');
        int64_t cursor = 0;
        const std::string local = dir.File("a.jpg");
        EXPECT_EQ(AssembleTargetFile(records, "A.JPG", local, &cursor, c.logComplete), c.result) << c.what;
        EXPECT_EQ(ReadWholeFile(local).size(), c.size) << c.what;
        EXPECT_EQ(Exists(local), c.size > 0) << c.what;
        // The partial file must be gone on failure as well as on success.
        EXPECT_FALSE(Exists(local + ".part")) << c.what;
    }
    TempDir dir;
    FakeRecords records;
    records.Chunk("a.jpg", 0, 512, 'j');
    records.failAt = 0;
    int64_t cursor = 0;
    EXPECT_EQ(AssembleTargetFile(records, "a.jpg", dir.File("a.jpg"), &cursor, true),
              GdiAssembly::kFetchFailed);
    // The folder no/such does not exist, so the local file cannot be created. That is reported
    // ahead of the fetch failure, which the same records still have.
    EXPECT_EQ(AssembleTargetFile(records, "a.jpg", dir.File("no/such/a.jpg"), &cursor, true),
              GdiAssembly::kNoFile);
}

} // namespace
