// External commands: the command file, word splitting, placeholders with
// Linux paths, and the runs through the document with a stand-in program
// that records its arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "ArgvStandinPath.h"
#include "ConsoleDocHost.h"
#include "ExternalCommand.h"
#include "ExternalCommandRunner.h"
#include "LumbrixDoc.h"
#include "ProgramFolder.h"
#include "TempDir.h"
#include "Time.h"

namespace {

using Words = std::vector<std::string>;

// Quotes group blanks and are then dropped, even in the middle of a word. An empty pair still
// yields a word, and an unclosed quote runs to the end of the line. Characters such as ; | and &
// are ordinary text, because no shell takes part.
TEST(ExternalCommandWords, SplitByBlanksWithQuotesGrouping) {
    const std::pair<const char*, Words> cases[] = {
        {"notepad %f", {"notepad", "%f"}},
        {"  a\t b   c ", {"a", "b", "c"}},
        {"\"/opt/my tool/run\" --in \"%f\"", {"/opt/my tool/run", "--in", "%f"}},
        {"pre\"fix and\"post x", {"prefix andpost", "x"}},
        {"\"\" x", {"", "x"}},
        {"\"unclosed quote x", {"unclosed quote x"}},
        {"", {}},
        {"a;b|c&&d", {"a;b|c&&d"}},
    };
    for (const auto& [line, words] : cases)
        EXPECT_EQ(SplitCommandWords(line), words) << line;
}

// The longer placeholder has to win: %pn.txt gives /logs/a.txt, whereas taking %p first would give
// /logsn.txt. %f is the folder, a slash and the file name, so an empty log path turns it into "/".
// Unknown or upper-case placeholders and a lone percent sign stay as they are, and a path with
// blanks or quotes remains one argument.
TEST(ExternalCommandWords, PlaceholdersWithLinuxPaths) {
    struct Case {
        const char* line;
        const char* logPath;
        Words argv;
    } cases[] = {
        {"+notepad %f", "/logs/a.lmg", {"+notepad", "/logs/a.lmg"}},
        {"viewer %pn.txt", "/logs/a.lmg", {"viewer", "/logs/a.txt"}},
        {"tool %n %p", "/logs/a.lmg", {"tool", "a", "/logs"}},
        {"tool %exep/bin", "/logs/a.lmg", {"tool", "/opt/lumbrix/bin"}},
        {"tool %x 100% 5%%", "/logs/a.lmg", {"tool", "%x", "100%", "5%%"}},
        {"tool --log=%f,%n", "/logs/a.lmg", {"tool", "--log=/logs/a.lmg,a"}},
        {"tool %p %f %n", "", {"tool", "", "/", ""}},
        {"tool %p %f", "/a.lmg", {"tool", "", "/a.lmg"}},
        {"tool %f", "/logs dir/x \"q\";rm.lmg", {"tool", "/logs dir/x \"q\";rm.lmg"}},
        {"tool %F %P", "/logs/a.lmg", {"tool", "%F", "%P"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExternalCommandArgv(c.line, c.logPath, "/opt/lumbrix/"), c.argv) << c.line << " | " << c.logPath;
}

// Blanks around a section name and carriage returns are dropped, and the menu text loses the "(o)"
// prefix. A leading + or - is taken off and sets the wait flag. A line without a marker is waited
// for, and a section without lines is still a command.
TEST(ExternalCommandFile, SectionsLinesAndMarkers) {
    TempDir dir;
    WriteWholeFile(dir.File(kExternalCommandFileName),
                   "[ (o)Open in editor ]\r\n+editor %f\r\n\r\n-viewer %pn.txt\r\nplain line = with value\r\n"
                   "; a comment\r\n[Second]\nrun\n[Empty]\n");
    const auto commands = ReadExternalCommands(dir.File(kExternalCommandFileName));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "(o)Open in editor");
    EXPECT_EQ(ExternalCommandMenuText(commands[0]), "Open in editor");
    EXPECT_EQ(commands[0].commandLines, (Words{"editor %f", "viewer %pn.txt", "plain line = with value"}));
    EXPECT_EQ(commands[0].waitFlags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(commands[1].commandLines, Words{"run"});
    EXPECT_TRUE(commands[2].commandLines.empty());
    EXPECT_TRUE(ReadExternalCommands(dir.File("missing.ini")).empty());
}

TEST(ExternalCommandFile, ConfigFolderThenExecutableFolderNeverTheWorkingFolder) {
    // Declared before the Restore object, so they are destroyed after it: the process has left the
    // working folder by the time that folder is removed.
    TempDir config, program, working;
    // The working and program folders are the process's: both go back as
    // they were, so that later tests do not write into a removed folder.
    struct Restore {
        std::string cwd = std::filesystem::current_path().string();
        std::string programFolder = GetProgramFolder();
        ~Restore() {
            std::filesystem::current_path(cwd);
            SetProgramFolder(programFolder);
        }
    } restore;
    std::filesystem::current_path(working.Path());
    // A decoy: if the working folder were searched, the next check would find this file instead of
    // getting an empty path.
    WriteWholeFile(working.File(kExternalCommandFileName), "[Working]\nx\n");
    EXPECT_EQ(FindExternalCommandFile(config.Path(), program.Path()), "");
    WriteWholeFile(program.File(kExternalCommandFileName), "[Program]\nx\n");
    EXPECT_EQ(FindExternalCommandFile(config.Path(), program.Path()), program.File(kExternalCommandFileName));
    // With files in both places the one in the config folder wins.
    WriteWholeFile(config.File(kExternalCommandFileName), "[Config]\nx\n");
    EXPECT_EQ(FindExternalCommandFile(config.Path(), program.Path()), config.File(kExternalCommandFileName));
    // The program's own lookup ignores the working folder too.
    SetProgramFolder(program.Path());
    // The working folder still holds its file, so falling back to it would load one command here.
    std::filesystem::remove(program.File(kExternalCommandFileName));
    EXPECT_TRUE(LoadExternalCommands().empty());
}

// ------------------------------------------------------------------ runs

std::vector<Words> RecordedRuns(const std::string& log) {
    // A run is stored as the argument count, then a blank, a length, a colon and the bytes for
    // each argument, then a line end. The lengths let arguments contain blanks, quotes or tabs.
    // For "2 3:a b 1:c" the count is read at 0, the first length at 2, its three bytes at 4, the
    // second length at 8 and its byte at 10.
    std::vector<Words> runs;
    const std::string text = ReadWholeFile(log);
    size_t at = 0;
    while (at < text.size()) {
        size_t end;
        const int count = std::stoi(text.substr(at), &end);
        at += end;
        Words argv;
        for (int i = 0; i < count; ++i) {
            ++at; // the blank
            const size_t length = std::stoul(text.substr(at), &end);
            // The position from stoul is relative to the substring, so it is added to at, with one
            // more for the colon.
            at += end + 1; // the colon
            argv.push_back(text.substr(at, length));
            at += length;
        }
        ++at; // the line end
        runs.push_back(argv);
    }
    return runs;
}

class ExternalCommandRun : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ARGV_STANDIN_LOG", log.c_str(), 1); }
    // The command table is shared by the process, so it is emptied to keep later tests from seeing
    // this one's command.
    void TearDown() override { SetExternalCommandTable({}); }
    // Polls the log, since a recorded run is the only sign that a program has started. It gives up
    // after 30 seconds and reports whether at least n runs were recorded.
    bool WaitForRuns(size_t n) {
        const uint64_t deadline = GetTickCount64() + 30000;
        while (RecordedRuns(log).size() < n && GetTickCount64() < deadline)
            doc.WaitExternalCommandsIdle(20);
        return RecordedRuns(log).size() >= n;
    }
    // Replaces the whole table with one command, which therefore has the id
    // kFirstExternalCommandId. Only '-' makes a line unwaited, as in the command file.
    void Command(std::vector<std::pair<char, std::string>> lines) {
        CExternalCommand c;
        c.name = "Test";
        for (const auto& [marker, line] : lines) {
            c.commandLines.push_back(line);
            c.waitFlags.push_back(marker != '-');
        }
        SetExternalCommandTable({c});
    }

    // The order matters: log is built from dir, and doc takes a reference to host, so host must be
    // constructed before it and destroyed after it.
    TempDir dir;
    std::string log = dir.File("argv.log");
    ConsoleDocHost host;
    CLumbrixDoc doc{host};
};

// The names hold quotes, blanks, a tab and shell syntax. They must arrive unchanged, which works
// because the line is split into words before the path is put in, and the program is started
// without a shell.
TEST_F(ExternalCommandRun, HostileLogNamesStayOneArgument) {
    const std::string standin = LUMBRIX_ARGV_STANDIN;
    const char* names[] = {"a b.lmg", "x\";rm -rf q;\".lmg", "it's $(id) `x` *.lmg", "tab\there.lmg"};
    size_t runs = 0;
    for (const char* name : names) {
        const std::string logPath = dir.Path() + "/log dir/" + name;
        doc.SetCapturePath(logPath);
        // The program path is quoted so that a blank in it does not split the word. The
        // placeholders need no quotes.
        Command({{'+', "\"" + standin + "\" %f --name=%n %p"}});
        doc.OnExternalCommand(kFirstExternalCommandId);
        // The log grows over the loop, so the number of runs to wait for goes up with each name.
        ASSERT_TRUE(WaitForRuns(++runs)) << name;
        // %n gives the name without its extension, here the last four characters.
        const std::string title = std::string(name).substr(0, std::strlen(name) - 4);
        EXPECT_EQ(RecordedRuns(log).back(), (Words{logPath, "--name=" + title, dir.Path() + "/log dir"})) << name;
    }
    EXPECT_TRUE(host.messages.empty());
}

// The first program records its arguments and then stays alive until the release file appears,
// which holds the command at a known point without relying on timing.
TEST_F(ExternalCommandRun, AWaitedLineDelaysTheNextAndTheUiDoesNotWait) {
    const std::string standin = LUMBRIX_ARGV_STANDIN;
    const std::string release = dir.File("release");
    Command({{'+', standin + " --wait-file " + release + " first"}, {'+', standin + " second"}});
    doc.OnExternalCommand(kFirstExternalCommandId); // returns while the first line runs
    ASSERT_TRUE(WaitForRuns(1));
    // Not idle while the first program runs, and the 50 ms give a second line that was started too
    // early a chance to be recorded.
    EXPECT_FALSE(doc.WaitExternalCommandsIdle(50));
    EXPECT_EQ(RecordedRuns(log).size(), 1u) << "the second line waits for the first";
    WriteWholeFile(release, "");
    ASSERT_TRUE(WaitForRuns(2));
    EXPECT_EQ(RecordedRuns(log)[1], (Words{"second"}));
}

// Both runs are recorded while the first program is still held, which could not happen if the
// second line waited for it.
TEST_F(ExternalCommandRun, UnwaitedLinesStartAtOnceAndAreReaped) {
    const std::string standin = LUMBRIX_ARGV_STANDIN;
    const std::string release = dir.File("release");
    Command({{'-', standin + " --wait-file " + release + " first"}, {'-', standin + " second"}});
    doc.OnExternalCommand(kFirstExternalCommandId);
    ASSERT_TRUE(WaitForRuns(2)); // the first has not ended
    WriteWholeFile(release, "");
    ExternalCommandRunner runner(nullptr);
    // A run consists of the arguments, the text used in error reports and the wait flag.
    runner.Run({{{standin, "third"}, "third", false}});
    ASSERT_TRUE(runner.WaitIdle(30000));
    const uint64_t deadline = GetTickCount64() + 30000;
    // Idle is not taken to mean that the unwaited process has ended, so its removal from the child
    // count is polled separately.
    while (runner.Children() > 0 && GetTickCount64() < deadline)
        runner.WaitIdle(20);
    EXPECT_EQ(runner.Children(), 0u) << "an ended process not waited for is reaped";
}

// Start works without a runner and leaves the process to its caller. Adopt then hands it over, and
// the runner reaps it when it ends. Until the release file exists the process cannot end, so the
// count of 1 is certain.
TEST_F(ExternalCommandRun, AProcessStartedElsewhereIsAdoptedAndReaped) {
    const std::string release = dir.File("release");
    // Set to -1 so that the 0 after a successful start is known to have been written by Start.
    int error = -1;
    const pid_t pid = ExternalCommandRunner::Start({LUMBRIX_ARGV_STANDIN, "--wait-file", release}, -1, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    ExternalCommandRunner runner(nullptr);
    runner.Adopt(pid);
    EXPECT_EQ(runner.Children(), 1u);
    WriteWholeFile(release, "");
    const uint64_t deadline = GetTickCount64() + 30000;
    while (runner.Children() > 0 && GetTickCount64() < deadline)
        runner.WaitIdle(20);
    EXPECT_EQ(runner.Children(), 0u);
    // waitpid would return 0 for a running child and the pid for one that has ended but not been
    // collected. An error means that the runner has already collected it.
    EXPECT_LT(::waitpid(pid, nullptr, WNOHANG), 0) << "already reaped";
    // A program that is not there: its error number.
    EXPECT_EQ(ExternalCommandRunner::Start({"/nonexistent/tool"}, -1, &error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(ExternalCommandRun, AFailingFirstLineStopsTheCommand) {
    // Declared before the runner because its callback holds a reference to this list.
    std::vector<std::string> reports;
    ExternalCommandRunner runner([&](const std::string& text) { reports.push_back(text); });
    // The failed start of the first line produces one report and the second line is not run, as
    // the empty log shows.
    runner.Run({{{"/nonexistent/tool", "a"}, "/nonexistent/tool a", true},
                {{LUMBRIX_ARGV_STANDIN, "second"}, "second", true}});
    ASSERT_TRUE(runner.WaitIdle(30000));
    EXPECT_TRUE(RecordedRuns(log).empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Failed to execute: /nonexistent/tool a\nPlease check executable module name or check its "
                          "path.\n\nIf you just use the executable module name directly, please make sure its file "
                          "path could be found in windows environment PATH.");
    // A bare name goes through PATH.
    const std::string folder = std::filesystem::path(LUMBRIX_ARGV_STANDIN).parent_path().string();
    const std::string name = std::filesystem::path(LUMBRIX_ARGV_STANDIN).filename().string();
    ::setenv("PATH", (folder + ":" + ::getenv("PATH")).c_str(), 1);
    runner.Run({{{name, "via-path"}, name, true}});
    ASSERT_TRUE(runner.WaitIdle(30000));
    // The log holds this run alone, which also confirms that the "second" line was not started
    // late.
    EXPECT_EQ(RecordedRuns(log), (std::vector<Words>{{"via-path"}}));
}

// With an empty table even the first command id is unknown, and the user gets exactly one message.
TEST_F(ExternalCommandRun, NoSuchCommand) {
    SetExternalCommandTable({});
    doc.OnExternalCommand(kFirstExternalCommandId);
    EXPECT_EQ(host.messages, Words{kNoSuchExternalCommandText});
}

// The title keeps its extension here, unlike %n in a command line. With no capture path both calls
// return false.
TEST_F(ExternalCommandRun, LogFolderAndTitle) {
    doc.SetCapturePath("/logs/a.lmg");
    std::string folder, name;
    EXPECT_TRUE(doc.GetLogDirectory(folder));
    EXPECT_TRUE(doc.GetLogFileTitle(name));
    EXPECT_EQ(folder, "/logs");
    EXPECT_EQ(name, "a.lmg");
    doc.SetCapturePath("");
    EXPECT_FALSE(doc.GetLogDirectory(folder));
    EXPECT_FALSE(doc.GetLogFileTitle(name));
}

} // namespace
