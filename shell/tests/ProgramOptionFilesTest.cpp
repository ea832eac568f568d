/*
 * Checks two functions that edit ini files as text, comparing the whole file afterwards with the
 * expected bytes. A test works in a temporary folder of its own: it writes the starting text,
 * calls the function and reads the file back. RewriteParseL1Setting creates a missing file and
 * reports success as a bool, while RewriteUpdateCheckSetting needs an existing file and returns an
 * error text that is empty on success.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProgramOptionFiles.h"
#include "TempDir.h"

namespace {

struct ParseL1Case {
    const char* name;
    const char* before; // nullptr: no file
    bool parseL1;
    const char* after;
};

TEST(ProgramOptionFilesTest, ParseL1SectionMovesToTheEndWithItsValue) {
    const ParseL1Case cases[] = {
        {"no file", nullptr, true, "\n[LUMBRIX_PARSE_L1]\nparse_L1=1\n"},
        {"other sections", "[A]\na=1\n", false, "[A]\na=1\n\n[LUMBRIX_PARSE_L1]\nparse_L1=0\n"},
        {"section between others", "[A]\na=1\n[LUMBRIX_PARSE_L1]\nparse_L1=1\n[B]\nb=2\n", false,
         "[A]\na=1\n[B]\nb=2\n\n[LUMBRIX_PARSE_L1]\nparse_L1=0\n"},
        {"section at the end", "[A]\na=1\n[LUMBRIX_PARSE_L1]\nparse_L1=0\n", true,
         "[A]\na=1\n\n[LUMBRIX_PARSE_L1]\nparse_L1=1\n"},
        // A stale copy (in any letter case) would be the one the profile reader finds first.
        {"no line end at the end", "[A]\na=1", true, "[A]\na=1\n\n[LUMBRIX_PARSE_L1]\nparse_L1=1\n"},
        {"section twice, once in other case", "[lumbrix_parse_l1]\nparse_L1=1\n[A]\na=1\n[LUMBRIX_PARSE_L1]\n", false,
         "[A]\na=1\n\n[LUMBRIX_PARSE_L1]\nparse_L1=0\n"},
    };
    for (const ParseL1Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("config.ini");
        if (c.before) {
            ASSERT_TRUE(WriteWholeFile(path, c.before));
        }
        ASSERT_TRUE(RewriteParseL1Setting(path, c.parseL1));
        EXPECT_EQ(ReadWholeFile(path), c.after);
    }
}

TEST(ProgramOptionFilesTest, ToggledTwiceLeavesOneSectionAndTheOthersUnchanged) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    ASSERT_TRUE(WriteWholeFile(path, "; comment\n[LUMBRIX_TRACE]\nl1=1\n"));
    ASSERT_TRUE(RewriteParseL1Setting(path, false));
    ASSERT_TRUE(RewriteParseL1Setting(path, true));
    const std::string text = ReadWholeFile(path);
    // With start position 0, rfind can match only at the very beginning, so 0 means the text
    // starts with the old content.
    EXPECT_EQ(text.rfind("; comment\n[LUMBRIX_TRACE]\nl1=1\n", 0), 0u);
    // First and last position agree when the section occurs once. They would also agree if it were
    // absent, which the next check rules out.
    EXPECT_EQ(text.find("[LUMBRIX_PARSE_L1]"), text.rfind("[LUMBRIX_PARSE_L1]"));
    EXPECT_EQ(text.substr(text.size() - 30), "[LUMBRIX_PARSE_L1]\nparse_L1=1\n");
}

TEST(ProgramOptionFilesTest, ParseL1InAMissingFolderIsNotWritten) {
    TempDir dir;
    // The function creates a missing file but not a missing folder.
    EXPECT_FALSE(RewriteParseL1Setting(dir.File("missing/config.ini"), true));
}

struct UpliftCase {
    const char* name;
    const char* before;
    bool disabled;
    const char* after;
};

TEST(ProgramOptionFilesTest, UpdateCheckLinesAreRewritten) {
    const UpliftCase cases[] = {
        {"disable", "[UPDATE_CONFIG]\ncheck_update = 1\nserver = x\n", true,
         "[UPDATE_CONFIG]\ncheck_update = never\nserver = x\n"},
        {"enable, last line without line feed", "[UPDATE_CONFIG]\nserver = x\ncheck_update=never", false,
         "[UPDATE_CONFIG]\nserver = x\ncheck_update = 1\n"},
        {"only lines that begin with the key", " check_update = 1\nno_check_update = 1\n", true,
         " check_update = 1\nno_check_update = 1\n"},
        {"empty file", "", true, ""},
    };
    for (const UpliftCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Uplift.ini");
        ASSERT_TRUE(WriteWholeFile(path, c.before));
        // An empty text means success even where no line matched and the file stays as it was.
        EXPECT_EQ(RewriteUpdateCheckSetting(path, c.disabled), "");
        EXPECT_EQ(ReadWholeFile(path), c.after);
    }
}

TEST(ProgramOptionFilesTest, MissingUpdaterSettingsAreReported) {
    TempDir dir;
    // The message carries the bare file name, not the temporary folder's path.
    EXPECT_EQ(RewriteUpdateCheckSetting(dir.File("Uplift.ini"), true), "Failed to open Uplift.ini.");
}

} // namespace
