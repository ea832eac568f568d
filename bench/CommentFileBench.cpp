// Importing a comment file of 100,000 comments (every record kind, record
// lines between the entries) into an empty comment table.
#include <benchmark/benchmark.h>

#include "CommentFile.h"
#include "CommentTable.h"
#include "TempDir.h"

namespace {

// Times reading a comment file back into a table. An untimed block first fills a table with
// kComments entries and exports it to a temporary file. Each timed pass then imports that file
// into a fresh table and checks how many comments arrived. The same BenchRecords object answers
// for the records in both directions, so the import sees the positions the export saw.
constexpr int32_t kComments = 100'000;

struct BenchRecords : CommentFileRecords {
    int64_t PsRecordCount() override { return 1'000'000; }
    int64_t PsLogPosition(int64_t n) override { return 4096 + n * 64; }
    bool RecordLines(const CommentItem& item, std::string& out) override {
        out += "Frame #: " + std::to_string(item.index) + "\tTime: 1\tMessage: record line\n";
        return true;
    }
    // The largest index used below is 99,999 * 7 = 699,993, so the record of every comment exists.
    bool HasRecord(int32_t, int32_t index) override { return index >= 0 && index < 1'000'000; }
};

void BM_ImportCommentFile100k(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.Path() + "/comments.txt";
    BenchRecords records;
    {
        // The inner scope destroys the exported table before timing starts.
        CommentTable table;
        for (int32_t i = 0; i < kComments; ++i)
            table.AddComment(i % 4, 133000000000000000ULL + static_cast<uint64_t>(i) * 10000, i * 7,
                             "MESSAGE_" + std::to_string(i % 50), "comment number " + std::to_string(i),
                             static_cast<uint32_t>(i), i % 10 ? "" : "Group " + std::to_string(i % 7));
        std::string error;
        if (!ExportCommentFile(table, records, path, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        CommentTable table;
        std::string error;
        if (!ImportCommentFile(table, records, path, error) || table.Count() != static_cast<size_t>(kComments)) {
            state.SkipWithError(error.empty() ? "comments missing" : error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kComments);
}
BENCHMARK(BM_ImportCommentFile100k)->Unit(benchmark::kMillisecond);

} // namespace
