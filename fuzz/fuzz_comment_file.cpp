// The comment file's import (views/trace/CommentFile.cpp) on arbitrary
// bytes, against a log of 50 PS records whose stores hold records 0 to 99.
// Whatever the import accepts holds only kept kinds and indexes of records,
// and the table it filled exports again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommentFile.h"
#include "CommentTable.h"
#include "FuzzSeeds.h"

namespace {

using fuzz_seeds::Check;

// Each input is written to a scratch file, imported into an empty CommentTable and checked item by
// item; the table is then exported, and that export is imported into a second table. FakeRecords
// serves both directions and keeps no state, so an input meets the same records on every run. The
// seeds come from the same export, one with three comments and one with none.
class FakeRecords : public CommentFileRecords {
public:
    int64_t PsRecordCount() override { return 50; }
    // Positions rise by 37, so no two records share one: record 0 is at 1000, record 49 at 2813. A
    // number outside 0 to 49 gets 0, which no record has.
    int64_t PsLogPosition(int64_t n) override { return n >= 0 && n < 50 ? 1000 + n * 37 : 0; }
    bool RecordLines(const CommentItem& item, std::string& out) override {
        out += "record " + std::to_string(item.kind) + "/" + std::to_string(item.index) + "\n";
        return true;
    }
    // The kind is ignored. The check on imported items repeats this range of 0 to 99, so the two
    // must change together.
    bool HasRecord(int32_t, int32_t index) override { return index >= 0 && index < 100; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Files of the comment view's export.
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        FakeRecords records;
        CommentTable table;
        // The indexes 7, 99 and 0 include both ends of the range HasRecord accepts.
        table.AddComment(2, 130000000000000000ull, 7, "MSG_ID_A", "first\r\nsecond line", 1234, "");
        table.AddComment(0, 130000000000000001ull, 99, "l1 text", "(--time):5", 0, "group with blanks");
        table.AddComment(3, 130000000000000002ull, 0, "info", "", 42, "Default");
        const std::string path = fuzz_seeds::ScratchFolder() + "/seed.txt";
        std::string error;
        if (!ExportCommentFile(table, records, path, error))
            std::abort();
        FILE* f = std::fopen(path.c_str(), "rb");
        std::string bytes;
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            bytes += static_cast<char>(c);
        if (f)
            std::fclose(f);
        write("three_comments", bytes);
        CommentTable empty;
        ExportCommentFile(empty, records, path, error);
        f = std::fopen(path.c_str(), "rb");
        bytes.clear();
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            bytes += static_cast<char>(c);
        if (f)
            std::fclose(f);
        write("no_comments", bytes);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_seeds::ScratchFile("comments.txt", data, size);
    FakeRecords records;
    CommentTable table;
    std::string error;
    // The result is not looked at: whatever a refused file leaves in the table must pass the same
    // checks.
    ImportCommentFile(table, records, path, error);
    for (const CommentItem& item : table.Items()) {
        Check(CommentTable::IsKeptKind(item.kind));
        Check(item.index >= 0 && item.index < 100);
    }
    std::string exportError;
    Check(ExportCommentFile(table, records, fuzz_seeds::ScratchFolder() + "/again.txt", exportError));
    CommentTable again;
    ImportCommentFile(again, records, fuzz_seeds::ScratchFolder() + "/again.txt", error);
    return 0;
}
