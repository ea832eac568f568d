// The check-field error file of a top-level script: set_msc_error_output,
// msc_error_output and the summary when the outermost source ends.
#include <sys/stat.h>

#include <regex>

#include "MscErrorOutput.h"
#include "TclThreadFixture.h"
#include "TempDir.h"

namespace {
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}
} // namespace

using MscErrorOutputScriptTest = TclThreadFixture;

TEST_F(MscErrorOutputScriptTest, ATopLevelScriptEndsWithTheCountAndThePathAndTheNextMayNameANewFile) {
    TempDir dir;
    const std::string first = dir.File("checks.txt");
    const std::string second = dir.File("ignored.txt");
    const std::string inner = dir.File("inner.tcl");
    const std::string outer = dir.File("outer.tcl");
    // A second file named during the same top-level run is ignored.
    WriteWholeFile(inner, "set_msc_error_output {" + second + "}\nmsc_error_output {Bad id} Detach 12\n");
    WriteWholeFile(outer, "set_msc_error_output {" + first + "}\nmsc_error_output {Bad len} Attach 3\nsource {" +
                              inner + "}\nputs ran\n");
    Start();
    const std::string out = Run("source {" + outer + "}");
    EXPECT_EQ(out, "ran\n\r\nThere are 2 check field errors! Please check " + first + "\r\n");
    EXPECT_FALSE(Exists(second));
    const std::string written = ReadWholeFile(first);
    // "#", the local date in the C library's form, then the entries.
    EXPECT_TRUE(std::regex_match(written, std::regex("#\\w{3} \\w{3} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
                                                     "Bad len, 3th Component in Attach\r\n"
                                                     "Bad id, 12th Component in Detach\r\n")))
        << written;
    // The file was closed with the script.
    EXPECT_EQ(Run("msc_error_output x y 1"), "No MSC error output file path!\r\n");
    // The next script names its own; without entries it ends without a summary.
    WriteWholeFile(outer, "set_msc_error_output {" + second + "}\nputs clean\n");
    EXPECT_EQ(Run("source {" + outer + "}"), "clean\n");
    EXPECT_TRUE(Exists(second));
}

TEST_F(MscErrorOutputScriptTest, WordsAndMissingFiles) {
    TempDir dir;
    Start();
    const std::pair<std::string, std::string> cases[] = {
        {"msc_error_output a b", "wrong # args: should be \"msc_error_output <Error_Str> <MSC_Name> <MSG_Sequence>\"\r\n"},
        {"set_msc_error_output", "wrong # args: should be \"set_msc_error_output <fileName>\"\r\n"},
        {"msc_error_output a b 1", "No MSC error output file path!\r\n"},
        // A file that cannot be made leaves no path: the command still succeeds.
        {"set_msc_error_output " + dir.File("missing/x.txt"), ""},
        {"msc_error_output a b 1", "No MSC error output file path!\r\n"},
        {"set_msc_error_output " + dir.File("x.txt"), ""},
        {"msc_error_output a b 7z", ""},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(Run(line), text) << line;
    EXPECT_NE(ReadWholeFile(dir.File("x.txt")).find("\na, 7th Component in b\r\n"), std::string::npos);
}

TEST(MscErrorOutputTest, TheSummaryShowsDoubledBackslashesOnceAndNothingWithoutEntries) {
    TempDir dir;
    MscErrorOutput out;
    const std::string path = dir.File("a\\\\b.txt");
    out.SetPath(path);
    ASSERT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.Write("e", 1, "m"));
    EXPECT_EQ(out.Finish(), "\r\nThere are 1 check field errors! Please check " + dir.File("a\\b.txt") + "\r\n");
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Path(), "");
    EXPECT_FALSE(out.Write("e", 1, "m"));
    out.SetPath(dir.File("quiet.txt"));
    EXPECT_EQ(out.Finish(), "");
    EXPECT_FALSE(out.IsOpen());
}
