// The comment file written and read back, and the files an import refuses
// or takes in part.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CommentFile.h"
#include "TempDir.h"

namespace {

// A log of 10 records in every store; PS record n lies at 1000 x n.
struct FakeRecords : CommentFileRecords {
    // Tests set this to 0 to play an empty PS log. RecordLines and HasRecord keep to ten records
    // whatever it says.
    int64_t psCount = 10;
    int64_t PsRecordCount() override { return psCount; }
    // A number out of range gives 0, so an empty log, whose last record would be number -1, gets
    // the position 0 in the file header.
    int64_t PsLogPosition(int64_t n) override { return n >= 0 && n < psCount ? 1000 * n : 0; }
    bool RecordLines(const CommentItem& item, std::string& out) override {
        // False makes the export leave the comment out, which the item with index 12 below relies
        // on. Otherwise the line is appended, so what out already holds stays.
        if (item.index >= 10)
            return false;
        out += "\trecord " + std::to_string(item.kind) + "/" + std::to_string(item.index) + "\n";
        return true;
    }
    bool HasRecord(int32_t kind, int32_t index) override { return kind >= 0 && kind <= 3 && index < 10; }
};

std::string Data(const char* name) {
    return std::string(LUMBRIX_TEST_DATA_DIR) + "/" + name;
}

// Binary mode keeps \r\n as written; text mode on Windows would turn it into \n and the
// comparisons below would miss. A file that can't be opened reads as an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommentFileTest, ExportThenImportGivesEqualItems) {
    CommentTable table;
    table.AddComment(0, 100, 1, "L1 msg", "plain", 11, "");
    // The text holds a look-alike of the time tag and a line break, and the reader must take
    // neither for the end of the comment.
    table.AddComment(1, 200, 2, "sys msg", "holds (--time):3 inside\r\nand a second line", 22, "Group with blanks");
    table.AddComment(2, 300, 3, "ps msg", "", 33, "Default");
    table.AddComment(3, 400, 4, "[LumInfo] x", "info", 0, "G");
    // Index 12 lies past the ten records, so the export drops this item. It is added last and has
    // the highest position, so items 0 to 3 of both tables still match one to one.
    table.AddComment(1, 500, 12, "gone", "not readable: skipped", 0, "");
    FakeRecords records;
    TempDir dir;
    const std::string path = dir.File("c.txt");
    std::string error;
    ASSERT_TRUE(ExportCommentFile(table, records, path, error)) << error;
    const std::string text = Read(path);
    // The second line is the last PS record's number and its position: ten records give 9 and 1000
    // x 9 = 9000.
    EXPECT_EQ(text.rfind("==[Lumbrix Comment File]==\n9 9000\n\n--[Layer1 Trace]---", 0), 0u) << text;
    // The LumbrixId line has kind, index, position, while AddComment takes kind, position, index.
    EXPECT_NE(text.find("--[System Trace]-----------------------------------------\nLumbrixId: 1 2 200\n"
                        "Message: sys msg\n\trecord 1/2\nComment:\nholds (--time):3 inside\r\nand a second line"
                        "\r\n\r\n(--time):22\r\n(--group):Group with blanks\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("skipped"), std::string::npos);

    CommentTable back;
    ASSERT_TRUE(ImportCommentFile(back, records, path, error)) << error;
    ASSERT_EQ(back.Count(), 4u);
    for (size_t i = 0; i < back.Count(); ++i) {
        SCOPED_TRACE(i);
        CommentItem expected = table.At(i);
        EXPECT_EQ(back.At(i), expected);
    }
    // Item 0 was added with an empty group and comes back under Default, beside item 2, which
    // named that group.
    EXPECT_EQ(back.Groups(), (std::map<std::string, std::vector<int32_t>>{
                                 {"Default", {0, 2}}, {"G", {3}}, {"Group with blanks", {1}}}));
}

TEST(CommentFileTest, AnEmptyPsLogWritesMinusOneAndImportsIntoAnyLog) {
    CommentTable table;
    table.AddComment(1, 200, 2, "m", "t", 0, "");
    FakeRecords empty;
    empty.psCount = 0;
    TempDir dir;
    const std::string path = dir.File("c.txt");
    std::string error;
    ASSERT_TRUE(ExportCommentFile(table, empty, path, error));
    // 33 characters are the heading line with its line end (27) and "-1 0" with two line ends (6).
    EXPECT_EQ(Read(path).substr(0, 33), "==[Lumbrix Comment File]==\n-1 0\n\n");
    FakeRecords other;
    CommentTable back;
    // This log has ten PS records, so it differs from the exported one; the -1 lets the import
    // through where a real record number that does not fit is refused as a mismatch.
    EXPECT_TRUE(ImportCommentFile(back, other, path, error)) << error;
    EXPECT_EQ(back.Count(), 1u);
}

TEST(CommentFileTest, ImportFixtures) {
    struct Case {
        const char* file;
        const char* error; // "" when the import succeeds
        std::vector<std::string> texts;
        std::vector<std::string> groups;
    };
    // A bad entry makes the import return false, yet the good entries it took stay in the table,
    // so a row can expect both an error and texts.
    const Case cases[] = {
        {"comments_text_with_time_tag.txt", "", {"see (--time):5 here", "second"}, {"Night shift", "Default"}},
        {"comments_kind7.txt", kCommentEntryFailedText, {"kept"}, {"Default"}},
        {"comments_index_beyond.txt", kCommentEntryFailedText, {"kept"}, {"Default"}},
        {"comments_local_time_zero.txt", kCommentEntryFailedText, {}, {}},
        {"comments_bad_message_line.txt", kCommentEntryFailedText, {}, {}},
        {"comments_bad_header.txt", kCommentHeaderFailedText, {}, {}},
        {"comments_ps_mismatch.txt", kCommentLogMismatchText, {}, {}},
        {"comments_no_closing_heading.txt", "", {"line one\r\nline two"}, {"G"}},
        {"no_such_file.txt", kCommentOpenFailedText, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FakeRecords records;
        CommentTable table;
        std::string error;
        // The first character of "" is 0, so this expects true just for the rows without an error
        // text.
        EXPECT_EQ(ImportCommentFile(table, records, Data(c.file), error), *c.error == 0);
        EXPECT_EQ(error, c.error);
        std::vector<std::string> texts, groups;
        for (const CommentItem& item : table.Items()) {
            texts.push_back(item.text);
            groups.push_back(item.group);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(CommentFileTest, AFileThatCannotBeMadeIsReported) {
    CommentTable table;
    FakeRecords records;
    std::string error;
    EXPECT_FALSE(ExportCommentFile(table, records, "/nonexistent-folder/c.txt", error));
    // Only the start of the message is compared. The code 2 is ENOENT, which opening a file in a
    // missing folder gives.
    EXPECT_EQ(error.rfind("Can't create file : /nonexistent-folder/c.txt. Error code: 2", 0), 0u) << error;
}

} // namespace
