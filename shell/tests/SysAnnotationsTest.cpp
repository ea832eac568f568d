/*
 * Tests how SysAnnotations turns records of the SYS trace into DbgInfo DB paths, readable modem
 * warnings and comments. A fake host supplies the records and the comment table and notes which
 * comments get selected and which warnings are shown. A fake of the tool services answers the
 * address lookups and logs them. The annotations object keeps state within a test: the published
 * paths, the warning texts and the collected warning lines, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommentTable.h"
#include "FakeTargetToolServices.h"
#include "SysAnnotations.h"

namespace {

class AnnotationsHost : public SysAnnotationHost {
public:
    bool document = true;
    std::vector<SysRecordFields> records;
    // Only the presence of an index counts, not its value: an entry set to false would still make
    // the record unreadable.
    std::map<int64_t, bool> unreadable;
    int64_t throwsAt = -1;
    CommentTable comments;
    std::vector<int32_t> selected;
    std::vector<std::string> warnings;

    bool HasDocument() const override { return document; }
    bool ReadSysRecord(int64_t index, SysRecordFields& out) override {
        // Tested before the range check, so with the default of -1 a read of record -1 throws
        // instead of returning false.
        if (index == throwsAt)
            throw std::runtime_error("read");
        if (index < 0 || index >= static_cast<int64_t>(records.size()) || unreadable.count(index))
            return false;
        out = records[static_cast<size_t>(index)];
        return true;
    }
    int64_t SysRecordCount() const override { return static_cast<int64_t>(records.size()); }
    // Null without a document, in step with HasDocument, so the code under test has to cope with a
    // missing table.
    CommentTable* Comments() override { return document ? &comments : nullptr; }
    void SelectComment(int32_t position) override { selected.push_back(position); }
    void ShowDatabaseWarning(const std::string& text) override { warnings.push_back(text); }
};

class SysAnnotationsTest : public testing::Test {
protected:
    AnnotationsHost host;
    FakeTargetToolServices tools;
    // Declared after host and tools because it is built from references to them.
    SysAnnotations annotations{host, tools};
};

TEST_F(SysAnnotationsTest, DbgInfoPathOfTheBuildLine) {
    // The name is joined from product, version and build time, with separators turned into
    // underscores: "2010/09/30 14:03" becomes 2010_09_30_14_03. With useSetting the folder goes in
    // front and the numeric tail of the database name is appended: "/x/BPLGUInfo_1_23_4" adds
    // _1_23_4, while "_ab_cd_1" adds nothing. A folder that ends in a slash gets no second one. A
    // line without a version fails with no error text.
    const struct {
        const char* source;
        const char* setting;
        const char* database;
        bool useSetting;
        bool ok;
        const char* path;
        const char* error;
    } cases[] = {
        {"Product: PRJ A Version: W10.40 BuildTime: 2010/09/30 14:03", "", "db", false, true,
         "DbgInfo_PRJ_A_W10_40_2010_09_30_14_03", ""},
        {"Product: PRJ A Version: W10.40 BuildTime: 2010/09/30 14:03", "/dbg", "/x/BPLGUInfo_1_23_4", true, true,
         "/dbg/DbgInfo_PRJ_A_W10_40_2010_09_30_14_03_1_23_4", ""},
        {"Product: P Version: V BuildTime: T", "/dbg/", "/x/BPLGUInfo_ab_cd_1", true, true, "/dbg/DbgInfo_P_V_T", ""},
        {"Product: P Version: V BuildTime: T", "", "db", true, false, "", "Please set DbgInfo DB path first!"},
        {"Product: P BuildTime: T", "", "db", false, false, "", ""},
        // Texts of the trace cannot leave the folder.
        {"Product: ../.. Version: a\\b BuildTime: x", "/dbg", "../_1_23_4", true, true,
         "/dbg/DbgInfo_.._.._a_b_x_1_23_4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        annotations.PublishPaths(c.setting, c.database);
        std::string source = c.source, path, error;
        EXPECT_EQ(annotations.GetDbgInfoDBPath(source, path, error, c.useSetting), c.ok);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(SysAnnotationsTest, DbgInfoPathFromTheSystemTrace) {
    annotations.PublishPaths("/dbg", "db");
    std::string source, path, error;
    // With an empty source the build line is searched for in the records. There are none yet,
    // hence the error about the SYS trace.
    EXPECT_FALSE(annotations.GetDbgInfoDBPath(source, path, error, true));
    EXPECT_EQ(error, "Failed to get DbgInfo DB path from SYS trace.");

    host.records = {{"boot"}, {"Product: A Version: B BuildTime: C"}, {"Product: D Version: E BuildTime: F"}};
    // Record 0 has no build line and record 1 cannot be read, so the search must go on to record
    // 2. The line it finds is handed back in source.
    host.unreadable[1] = true;
    EXPECT_TRUE(annotations.GetDbgInfoDBPath(source, path, error, true));
    EXPECT_EQ(source, "Product: D Version: E BuildTime: F");
    EXPECT_EQ(path, "/dbg/DbgInfo_D_E_F");

    // The last call filled source. Unless it is emptied, that text would be used and the records
    // would not be read.
    source.clear();
    // An exception from the host ends as a false result and does not reach the caller.
    host.throwsAt = 0;
    EXPECT_FALSE(annotations.GetDbgInfoDBPath(source, path, error, true));
    host.document = false;
    EXPECT_FALSE(annotations.GetDbgInfoDBPath(source, path, error, true));
}

TEST_F(SysAnnotationsTest, ModemWarningForms) {
    // The second number selects the text: [3][7] becomes [3][RLC reset]. On a hit the argument is
    // rewritten too, keeping its numbers but with a changed prefix. An unknown number, an empty
    // text, a missing second number or a prefix in lower case leaves both strings as they were.
    annotations.warningTexts = {{7, "RLC reset"}, {8, ""}};
    const struct {
        const char* text;
        const char* formatted;
        const char* rewritten;
    } cases[] = {
        {"Modem warning: [3][7] at 0x10", "Modem warning : [3][RLC reset] at 0x10", "Modem warning :  [3][7] at 0x10"},
        {"Modem warning: [3][9] unknown", "Modem warning: [3][9] unknown", "Modem warning: [3][9] unknown"},
        {"Modem warning: [3][8] empty", "Modem warning: [3][8] empty", "Modem warning: [3][8] empty"},
        {"Modem warning: [3] one", "Modem warning: [3] one", "Modem warning: [3] one"},
        {"Modem warning: [-1][7]", "Modem warning : [-1][RLC reset]", "Modem warning :  [-1][7]"},
        {"modem warning: [3][7]", "modem warning: [3][7]", "modem warning: [3][7]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(annotations.FormatModemWarning(text), c.formatted);
        EXPECT_EQ(text, c.rewritten);
    }
}

TEST_F(SysAnnotationsTest, HandlersAddTheirCommentsAndSelectThem) {
    annotations.warningTexts = {{7, "RLC reset"}};
    host.records = {{"boot", 100, 1, 11}, {"Modem warning: [3][7] x", 200, 2, 22}, {"Modem warning: [1][9]", 300, 3, 33}};
    EXPECT_EQ(annotations.OnModemWarning(1), 1);
    EXPECT_EQ(annotations.OnModemWarning(2), 1);
    // Index 5 lies past the three records. The handler still answers 1, but adds no comment, no
    // selection and no line of text.
    EXPECT_EQ(annotations.OnModemWarning(5), 1);
    EXPECT_EQ(annotations.ModemWarningText(),
              "Index: 1, Modem warning : [3][RLC reset] x\r\nIndex: 2, Modem warning: [1][9]\r\n");
    ASSERT_EQ(host.comments.Count(), 2u);
    const CommentItem& known = host.comments.At(0);
    EXPECT_EQ(known.kind, 1);
    EXPECT_EQ(known.index, 1);
    // The comment keeps both forms: message holds the rewritten record with its numbers, and text
    // the one with the warning's name.
    EXPECT_EQ(known.message, "Modem warning :  [3][7] x");
    EXPECT_EQ(known.text, "Modem warning : [3][RLC reset] x");
    EXPECT_EQ(known.localTime, 200u);
    EXPECT_EQ(known.time, 2u);
    EXPECT_EQ(known.secondsTime, 22u);
    EXPECT_EQ(host.comments.At(1).text, "Modem warning: [1][9]");
    EXPECT_EQ(host.selected, (std::vector<int32_t>{0, 1}));

    EXPECT_EQ(annotations.OnConvertCallerAddress(0, std::make_unique<std::string>("File: a.c, Function: f")), 1);
    ASSERT_EQ(host.comments.Count(), 3u);
    // The comment for record 0 lands ahead of the two added earlier, so a position is good only
    // until the next insertion. The handler selects the new position, 0.
    EXPECT_EQ(host.comments.At(0).message, "boot");
    EXPECT_EQ(host.comments.At(0).text, "File: a.c, Function: f");
    EXPECT_EQ(host.selected.back(), 0);

    // With index -1 there is no record to attach a comment to, so the text goes to the host as a
    // warning.
    EXPECT_EQ(annotations.OnConvertCallerAddress(-1, std::make_unique<std::string>("no db")), 1);
    EXPECT_EQ(annotations.OnConvertCallerAddress(-1, std::make_unique<std::string>("still none")), 1);
    EXPECT_EQ(host.warnings, (std::vector<std::string>{"no db", "still none"}));
    host.document = false;
    EXPECT_EQ(annotations.OnConvertCallerAddress(0, std::make_unique<std::string>("x")), 0);
}

TEST_F(SysAnnotationsTest, CallerAddressConversion) {
    const std::string assert =
        "Assert fail: x Caller Address: 0x9012ab34 Line: 88 Product: P Version: V1.2 BuildTime: 2010/09/30 14:03";
    std::string result;
    // Without a caller address the conversion fails silently. With an address but no published
    // path, the path error becomes the result.
    EXPECT_FALSE(annotations.ConvertSysCallerAddress("Fatal Error", result));
    EXPECT_EQ(result, "");
    EXPECT_FALSE(annotations.ConvertSysCallerAddress(assert, result));
    EXPECT_EQ(result, "Please set DbgInfo DB path first!");

    annotations.PublishPaths("/dbg", "db");
    tools.lookupFile = "sys.c";
    tools.lookupFunction = "assert_hit";
    EXPECT_TRUE(annotations.ConvertSysCallerAddress(assert, result));
    EXPECT_EQ(result, "File: sys.c, Function: assert_hit, Line: 88");
    // The lookup receives the path derived from the build line in the same text. The database name
    // "db" has no numeric tail, so nothing follows the build time.
    EXPECT_EQ(tools.log.Last(), "LookupCallerAddress /dbg/DbgInfo_P_V1_2_2010_09_30_14_03 0x9012ab34");

    // An error from the lookup is passed on as the result, in place of the file and function.
    tools.lookupError = "The DbgInfo DB doesn't exist!";
    EXPECT_FALSE(annotations.ConvertSysCallerAddress("Caller Address: 0x10 Product: P Version: V BuildTime: T",
                                                     result));
    EXPECT_EQ(result, "The DbgInfo DB doesn't exist!");
}

} // namespace
