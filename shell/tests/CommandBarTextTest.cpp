/*
 * Checks the text side of the command bar: parsing and loading the command list, the AT command
 * file, command indexes, single command lines and the external command file. Parsers get their
 * text directly, while the loaders work on files in a temporary folder, so that size limits,
 * special files and search order can be tried. Parsing appends repeated names to a separate list,
 * from which the report text is made afterwards. A load that fails must leave the caller's list as
 * it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "CommandBarText.h"
#include "ExternalCommandMenuFile.h"
#include "TempDir.h"

namespace {

// One text with its expected result. lines and names run in parallel, the name being the last word
// of its line; duplicates holds the names that were dropped, and title labels a failure.
struct CommandListCase {
    const char* title;
    std::string text;
    std::vector<std::string> lines;
    std::vector<std::string> names;
    std::vector<std::string> duplicates;
};

TEST(CommandListFile, ParsesTable) {
    // In the last case "3 4 b ONE" meets the name One from the line before: the whole line is
    // dropped and ONE, in its own spelling, goes to the duplicates.
    const std::vector<CommandListCase> cases = {
        {"runs of blanks and tabs become one space",
         "tst   module\t\tcmd    Name\n",
         {"tst module cmd Name"},
         {"Name"},
         {}},
        {"comment only at the start; blank lines skipped",
         "// skipped\n   \n\t// also skipped\nmod // 3 Kept\n",
         {"mod // 3 Kept"},
         {"Kept"},
         {}},
        {"single word is only a name", "Alone\r\n", {"Alone"}, {"Alone"}, {}},
        {"names equal but for case: the first stays",
         "1 2 a One\n3 4 b ONE\n5 6 c Two",
         {"1 2 a One", "5 6 c Two"},
         {"One", "Two"},
         {"ONE"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> duplicates;
        const CommandList list = ParseCommandList(c.text, duplicates);
        EXPECT_EQ(list.lines, c.lines) << c.title;
        EXPECT_EQ(list.names, c.names) << c.title;
        EXPECT_EQ(duplicates, c.duplicates) << c.title;
    }
    EXPECT_EQ(CommandNameExistsText("ONE"), "Command Name : ONE has already existed.");
}

// A load's duplicates make one report: the one name's own text, or the count
// with the first different names.
TEST(CommandListFile, DuplicatesAreReportedOnceWithTheirCount) {
    // The last case has eight entries but seven different names, a coming twice. The count takes
    // all eight, the list stops after five different names, and the dots stand for the rest.
    const struct {
        const char* title;
        std::vector<std::string> duplicates;
        std::string text;
    } cases[] = {
        {"one", {"go"}, "Command Name : go has already existed."},
        {"the same name again and again", std::vector<std::string>(999999, "same"),
         "999999 command names have already existed: same."},
        {"more names than are named", {"a", "b", "a", "c", "d", "e", "f", "g"},
         "8 command names have already existed: a, b, c, d, e, ..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandNamesExistText(c.duplicates), c.text) << c.title;
}

TEST(CommandListFile, LongLineIsReadInChunksOfTheLineBuffer) {
    // "m 1 " is 4 characters, so the first part is 4 + (kCommandListChunkChars - 5) =
    // kCommandListChunkChars - 1 long and the chunk ends right after the last a. What remains, "
    // tail", is then read as a line of its own.
    const std::string first(kCommandListChunkChars - 5, 'a');
    std::vector<std::string> duplicates;
    const CommandList list = ParseCommandList("m 1 " + first + " tail\n", duplicates);
    // 199 characters, then the rest of the line as a command of its own.
    ASSERT_EQ(list.names.size(), 2u);
    EXPECT_EQ(list.names[1], "tail");
}

TEST(CommandListFile, UnreadableFileLeavesTheListAlone) {
    TempDir dir;
    CommandList list;
    list.names = {"kept"};
    std::vector<std::string> duplicates;
    EXPECT_FALSE(LoadCommandList(dir.File("missing.txt"), list, duplicates));
    EXPECT_EQ(list.names, std::vector<std::string>{"kept"});
    ASSERT_TRUE(WriteWholeFile(dir.File("list.txt"), "7 1 go Go\n"));
    EXPECT_TRUE(LoadCommandList(dir.File("list.txt"), list, duplicates));
    // A successful load replaces the old contents instead of adding to them, so "kept" is gone.
    EXPECT_EQ(list.names, std::vector<std::string>{"Go"});
}

// A load that counts its progress (for another thread to show) comes to
// twice the file's size (read, then parsed) and gives the same list as one
// that does not; over several 64 KiB steps the count goes through them.
TEST(CommandListFile, LoadCountsReadAndParsedBytes) {
    TempDir dir;
    std::string text;
    // The names start again after 15000, so the last 20000 - 15000 = 5000 lines repeat earlier
    // ones. At about 18 bytes a line the text spans several 64 KiB steps.
    for (int i = 0; i < 20000; ++i)
        text += "M1 " + std::to_string(i % 256) + " s name" + std::to_string(i % 15000) + "\n";
    ASSERT_TRUE(WriteWholeFile(dir.File("list.txt"), text));
    CommandList plain, counted;
    std::vector<std::string> plainDuplicates, countedDuplicates;
    ASSERT_TRUE(LoadCommandList(dir.File("list.txt"), plain, plainDuplicates));
    CommandListProgress progress;
    // The fourth argument would receive the error text; null leaves it out.
    ASSERT_TRUE(LoadCommandList(dir.File("list.txt"), counted, countedDuplicates, nullptr, &progress));
    EXPECT_EQ(progress.total.load(), 2 * static_cast<int64_t>(text.size()));
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_EQ(counted.lines, plain.lines);
    EXPECT_EQ(counted.names, plain.names);
    EXPECT_EQ(countedDuplicates, plainDuplicates);
    EXPECT_EQ(countedDuplicates.size(), 5000u);
}

TEST(CommandListFile, OversizedFifoAndFolderAreRefusedWithAReason) {
    TempDir dir;
    const std::string big = dir.File("big.txt");
    // The line break makes the file one byte longer than the limit.
    ASSERT_TRUE(WriteWholeFile(big, std::string(kCommandFileMaxBytes, 'x') + "\n"));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
    // load has to recognise it without waiting.
    ASSERT_EQ(::mkfifo(dir.File("pipe.txt").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {big, "The command file " + big + " is larger than 16 MB and was not loaded."},
        {dir.File("pipe.txt"), dir.File("pipe.txt") + ": not a regular file (a FIFO)"},
        {dir.Path(), dir.Path() + ": not a regular file (a folder)"},
    };
    for (const auto& c : cases) {
        CommandList list;
        std::vector<std::string> duplicates;
        std::string error;
        EXPECT_FALSE(LoadCommandList(c.path, list, duplicates, &error));
        EXPECT_EQ(error, c.error);
    }
    // Exactly at the limit is read.
    ASSERT_TRUE(WriteWholeFile(big, std::string(kCommandFileMaxBytes - 3, ' ') + "Go\n"));
    // The file now holds kCommandFileMaxBytes - 3 blanks and the three bytes of "Go" with its line
    // break, which is the limit itself. The blanks vanish in parsing and one name is left.
    CommandList list;
    std::vector<std::string> duplicates;
    EXPECT_TRUE(LoadCommandList(big, list, duplicates));
    EXPECT_EQ(list.names, std::vector<std::string>{"Go"});
}

TEST(AtCommandFile, ChunksOf99AndDuplicatesIgnoringCase) {
    std::vector<std::string> existing = {"AT+CGMI"};
    const std::string longLine(150, 'x');
    // at+cgmi matches the existing entry and at+csq the one just added, so both are dropped, as is
    // the empty line. The 150 characters split into 99 + 51, and the last line counts without a
    // line break.
    const auto added = ParseAtCommandFile("at+cgmi\nAT+CSQ\n\nat+csq\n" + longLine + "\nlast", existing);
    const std::vector<std::string> expected = {"AT+CSQ", std::string(99, 'x'), std::string(51, 'x'), "last"};
    EXPECT_EQ(added, expected);
    // The accepted commands are also appended to the caller's list: 1 + 4 = 5. This is how the
    // second CSQ line was recognised as a repeat.
    EXPECT_EQ(existing.size(), 5u);
}

// Blanks around the number are accepted, but signs are not, and 0255 is refused although its value
// would be in range.
TEST(CommandIndex, OnlyWholeNumbersUpTo255) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"255", true, 255}, {"0", true, 0}, {" 7 ", true, 7}, {"256", false, 0}, {"abc", false, 0},
                 {"-1", false, 0},   {"", false, 0},   {"1x", false, 0}, {"0255", false, 0}, {"+1", false, 0}};
    for (const auto& c : cases) {
        // The value is compared for accepted texts alone, so callers should not rely on what it
        // holds after a refusal.
        int value = -99;
        EXPECT_EQ(ParseCommandIndex(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
    }
}

// The last word is the name, the first the module and the second the index; whatever lies between
// is the string, blanks included. With two words the index and string stay empty, and a single
// word is only a name.
TEST(CommandLine, SplitsIntoModuleIndexStringAndName) {
    const struct {
        const char* line;
        CommandLineFields fields;
    } cases[] = {
        {"MOD_A 12 set all now Go", {"MOD_A", "12", "set all now", "Go"}},
        {"MOD_A 12 Go", {"MOD_A", "12", "", "Go"}},
        {"MOD_A Go", {"MOD_A", "", "", "Go"}},
        {"Alone", {"", "", "", "Alone"}},
    };
    for (const auto& c : cases) {
        const CommandLineFields f = SplitCommandLine(c.line);
        EXPECT_EQ(f.module, c.fields.module) << c.line;
        EXPECT_EQ(f.index, c.fields.index) << c.line;
        EXPECT_EQ(f.text, c.fields.text) << c.line;
        EXPECT_EQ(f.name, c.fields.name) << c.line;
    }
}

TEST(CommandBarExternalCommandFile, SectionsArgumentsAndFlags) {
    // One leading + or - is a mark for on or off and is removed with the blanks after it, so
    // "--keep" becomes "-keep", switched off. An unmarked line is an argument that is on, and a
    // section without lines still gives a command.
    const auto commands = ParseExternalCommandFile(
        "[ (o)Viewer ]\n+ /usr/bin/viewer\n-  --quiet \n\n--keep\n[Second]\nplain arg\n[Empty]\n");
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "(o)Viewer");
    EXPECT_EQ(commands[0].arguments, (std::vector<std::string>{"/usr/bin/viewer", "--quiet", "-keep"}));
    EXPECT_EQ(commands[0].argumentOn, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(commands[1].arguments, std::vector<std::string>{"plain arg"});
    EXPECT_EQ(commands[1].argumentOn, std::vector<bool>{true});
    EXPECT_TRUE(commands[2].arguments.empty());
    // The mark is cut off only at the start of the name; CommandRulesTest uses the same mark for
    // commands that may run while connected.
    EXPECT_EQ(ExternalCommandMenuText("(o)Viewer"), "Viewer");
    EXPECT_EQ(ExternalCommandMenuText("x(o)"), "x(o)");
}

TEST(CommandBarExternalCommandFile, ConfigFolderFirstThenExecutableFolderNeverWorkingFolder) {
    TempDir config, exe, cwd;
    EXPECT_EQ(FindExternalCommandFile(config.Path(), exe.Path()), "");
    ASSERT_TRUE(WriteWholeFile(cwd.File(kExternalCommandFileName), "[X]\n"));
    EXPECT_EQ(FindExternalCommandFile(config.Path(), exe.Path()), "");
    ASSERT_TRUE(WriteWholeFile(exe.File(kExternalCommandFileName), "[X]\n"));
    // The executable's folder is the fallback: it is used until the configuration folder has a
    // file of its own, which then wins.
    EXPECT_EQ(FindExternalCommandFile(config.Path(), exe.Path()), exe.File(kExternalCommandFileName));
    ASSERT_TRUE(WriteWholeFile(config.File(kExternalCommandFileName), "[X]\n"));
    EXPECT_EQ(FindExternalCommandFile(config.Path(), exe.Path()), config.File(kExternalCommandFileName));
    EXPECT_EQ(FindExternalCommandFile("", ""), "");
}

} // namespace
