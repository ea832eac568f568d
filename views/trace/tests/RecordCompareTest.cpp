// Comparing PS records: the partners of "Compare All" and their groups of
// 50, the compare files (names, content, a private folder per process, gone
// with the document), the configured compare program (its lookup, the
// argument vector it receives, a missing one) and the default diff with its
// time-out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "ArgvStandinPath.h"
#include "CompareDiffRun.h"
#include "CompareProgram.h"
#include "ConsoleDocHost.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "ProgramFolder.h"
#include "PsDocRecordSource.h"
#include "PsRecordCompare.h"
#include "PsRecordText.h"
#include "PsTestSource.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// What a command did: messages, temporary files, asks for a group, and the
// pairs of the default diff.
struct Recorder {
    std::vector<std::string> messages;
    std::vector<std::string> tempFiles;
    std::vector<int> groupAsks;
    int group = 0; // the answer to a group question (-1 cancels)
    std::vector<RecordComparePair> pairs;
    int diffWindows = 0;

    // The hooks capture this Recorder by address, so it must stay in place and outlive each
    // PsRecordCompare that is given them.
    PsRecordCompare::Hooks Hooks() {
        PsRecordCompare::Hooks h;
        h.showMessage = [this](const std::string& text) { messages.push_back(text); };
        h.addTempFile = [this](const std::string& path) { tempFiles.push_back(path); };
        // Fixed text that depends only on the record number, so that a test can state a compare
        // file's whole content.
        h.writeRecordText = [](std::string& out, int64_t record) {
            out += "text of " + std::to_string(record) + "\n";
        };
        h.chooseGroup = [this](int partners) {
            groupAsks.push_back(partners);
            return group;
        };
        h.showDiffs = [this](std::vector<RecordComparePair> p, int) {
            // Counts calls, not pairs, which lets a test tell one window with many pairs from many
            // windows.
            ++diffWindows;
            pairs.insert(pairs.end(), p.begin(), p.end());
        };
        return h;
    }
    std::vector<int64_t> SecondRecords() const {
        std::vector<int64_t> out;
        for (const RecordComparePair& p : pairs)
            out.push_back(p.secondRecord);
        return out;
    }
};

// The end is left out: Range(100, 120) holds 20 numbers, the last of them 119.
std::vector<int64_t> Range(int64_t first, int64_t end) {
    std::vector<int64_t> out;
    for (int64_t i = first; i < end; ++i)
        out.push_back(i);
    return out;
}

// What a child process wrote into the pipe until it closed its end.
std::string ReadToEndAndClose(int fd) {
    // The read ends only when no process holds the write end any more, so the caller has to close
    // its own copy first or it waits for ever. A failed read ends the loop too.
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Waits (at most 30 s) until done() holds.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before the deadline, so it is tried at least once and a condition
    // that already holds returns at once.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The stand-in's records: one line per run, "<count> <len>:<arg> ...".
std::vector<std::string> StandinArgs(const std::string& line) {
    // The length before each argument lets it contain blanks. In "2 3:x y 1:z" the first blank is
    // at 1 and the colon at 3, so three characters from 4 give "x y". The position then moves to
    // the blank at 7, and the next round gives "z".
    std::vector<std::string> args;
    std::istringstream in(line);
    size_t count = 0;
    in >> count;
    size_t at = line.find(' ');
    for (size_t i = 0; i < count && at != std::string::npos; ++i) {
        const size_t colon = line.find(':', at + 1);
        const size_t length = std::stoul(line.substr(at + 1, colon - at - 1));
        args.push_back(line.substr(colon + 1, length));
        // Lands on the blank after the argument, or at the end of the line after the last one.
        at = colon + 1 + length;
    }
    return args;
}

// Makes the folders on the way and replaces an earlier copy. The permissions are set outright
// because the lookup accepts only an executable file.
void CopyExecutable(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

} // namespace

// The partners come in groups of 50, and the group is asked for only when there are more than 50
// of them. Group 2 of 120 therefore starts at 100 and holds the last 20.
TEST(RecordCompare, PartnersAreMarkedRowsInRowOrderWithoutTheBaseInGroupsOfFifty) {
    struct Case {
        const char* what;
        std::vector<int64_t> partners;
        int group;
        std::vector<int> asks;
        std::vector<int64_t> compared;
    };
    // 50 and 51 partners lie on either side of the question. With 51, group 1 holds just the last
    // partner, 50, and the cancelled question compares nothing.
    const Case cases[] = {
        {"120 partners, group 2", Range(0, 120), 2, {120}, Range(100, 120)},
        {"120 partners, group 0", Range(0, 120), 0, {120}, Range(0, 50)},
        {"exactly 50: all, no question", Range(0, 50), 0, {}, Range(0, 50)},
        {"51: asked", Range(0, 51), 1, {51}, {50}},
        {"the question cancelled", Range(0, 51), -1, {51}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        r.group = c.group;
        // The program is not configured, so the pairs go to the showDiffs hook, where the recorder
        // can see them. The base 1000 lies outside each partner range.
        PsRecordCompare compare(r.Hooks(), CompareProgram());
        compare.CompareAll(1000, c.partners);
        EXPECT_EQ(r.groupAsks, c.asks);
        EXPECT_EQ(r.SecondRecords(), c.compared);
        for (const RecordComparePair& p : r.pairs)
            EXPECT_EQ(p.firstRecord, 1000);
        // A cancelled question must open no window at all, not an empty one.
        EXPECT_EQ(r.diffWindows, c.compared.empty() ? 0 : 1); // one window per command
        EXPECT_TRUE(r.messages.empty());
    }

    // Rows show records 40, 10, 30, 20, 50 (in that order); marked in another
    // order, the base 30 among them.
    const std::vector<int64_t> rows = {40, 10, 30, 20, 50};
    const auto recordOfRow = [&rows](int64_t row) { return rows[static_cast<size_t>(row)]; };
    // The rows are walked in order: 40 is marked and taken, 10 is not marked, 30 is the base, 20
    // is taken, 50 is not marked. Record 99 is marked but shown in no row, so it drops out.
    EXPECT_EQ(PsRecordCompare::CollectPartners(5, recordOfRow, {20, 30, 40, 99}, 30),
              (std::vector<int64_t>{40, 20}));
    // With only the base marked there is nothing to compare it with.
    EXPECT_TRUE(PsRecordCompare::CollectPartners(5, recordOfRow, {30}, 30).empty());
    // 120 partners fill groups 0 to 2. Group 3 would start at 150 and so comes back empty.
    EXPECT_TRUE(PsRecordCompare::PartnerGroup(Range(0, 120), 3).empty());
}

TEST(RecordCompare, CompareFilesHoldTheIndexLineThenTheRecordTextInAPrivateFolder) {
    PsTestSource source;
    source.modules = {{5, "MOD_A"}, {6, "MOD_B"}};
    // Twenty differing records, so that a file written from the wrong one would not match the text
    // of 7 or 12.
    for (int i = 0; i < 20; ++i) {
        PS_Trc_Prim r = PsStamped(kPsPrimitive, static_cast<uint32_t>(100 + i), 0);
        r.srcModId = 5;
        r.destModId = 6;
        r.text = "record " + std::to_string(i);
        source.Add(r);
    }
    LumbrixTran engine;
    PsRecordText text(source, &engine);
    Recorder r;
    PsRecordCompare::Hooks hooks = r.Hooks();
    // Replaces the recorder's fixed text by the real record text. The hook refers to the local
    // text object, which therefore has to live as long as compare.
    hooks.writeRecordText = [&text](std::string& out, int64_t n) { text.WriteRecordText(out, n); };
    PsRecordCompare compare(hooks, CompareProgram());
    compare.ComparePair(7, 12);

    const std::string folder = PsRecordCompare::CompareFolder();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may enter, read or write the folder, as the files hold record contents.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Both files are reported for later removal, in the order of the pair. An assertion that stops
    // the test is used because the reads below rely on these names.
    ASSERT_EQ(r.tempFiles, (std::vector<std::string>{folder + "/Cmp7.tmp", folder + "/Cmp12.tmp"}));
    for (int64_t n : {7, 12}) {
        std::string block;
        text.WriteRecordText(block, n);
        // An empty block would let the next check pass on the index line alone.
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(ReadWholeFile(folder + "/Cmp" + std::to_string(n) + ".tmp"),
                  "Index:" + std::to_string(n) + "\n" + block);
    }
    ASSERT_EQ(r.pairs.size(), 1u);
    EXPECT_EQ(r.pairs[0].first, folder + "/Cmp7.tmp");
    EXPECT_EQ(r.pairs[0].second, folder + "/Cmp12.tmp");
    EXPECT_EQ(r.pairs[0].firstRecord, 7);
    EXPECT_EQ(r.pairs[0].secondRecord, 12);
}

// The child writes the same file name as the parent and sends its path through a pipe. Equal names
// in different folders show that two running processes cannot overwrite each other's files.
TEST(RecordCompare, TwoProcessesWriteIntoTwoFoldersEachGoneWhenItsProcessEnds) {
    // A second process (this one, forked before either made its folder)
    // writes its Cmp7.tmp and tells where.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Recorder r;
        PsRecordCompare compare(r.Hooks(), CompareProgram());
        std::string path;
        const bool ok = compare.WriteCompareFile(7, path);
        // An empty answer tells the parent that writing failed, since the child's own results do
        // not reach the test.
        const std::string answer = ok ? path : std::string();
        (void)!::write(fds[1], answer.data(), answer.size());
        ::close(fds[1]);
        std::exit(0); // the process's folder goes with it
    }
    ::close(fds[1]);
    const std::string childPath = ReadToEndAndClose(fds[0]);
    int status = 0;
    // The path arrives before the child has ended. Its folder goes only at exit, so the check that
    // it is gone has to come after this wait.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(childPath.empty());

    Recorder r;
    PsRecordCompare compare(r.Hooks(), CompareProgram());
    std::string path;
    ASSERT_TRUE(compare.WriteCompareFile(7, path));
    EXPECT_EQ(fs::path(path).filename(), "Cmp7.tmp");
    EXPECT_EQ(fs::path(childPath).filename(), "Cmp7.tmp");
    EXPECT_NE(fs::path(path).parent_path(), fs::path(childPath).parent_path());
    EXPECT_FALSE(fs::exists(fs::path(childPath).parent_path()));
    // The parent's file is still there after the child's clean-up and holds the recorder's fixed
    // text under its index line.
    EXPECT_EQ(ReadWholeFile(path), "Index:7\ntext of 7\n");
}

// Uses the hook that a real document binds in place of the recorder's, so the files are listed
// with the document and go when it is destroyed at the end of the inner block.
TEST(RecordCompare, TheDocumentRemovesItsCompareFilesWhenItCloses) {
    ConsoleDocHost host;
    host.loggingState = LumbrixDocHost::kStateLogFileOpen;
    host.quiet = true;
    // Declared outside the block, because the document's own list is gone when the files are
    // looked for again.
    std::vector<std::string> written;
    {
        CLumbrixDoc doc(host);
        PsDocRecordSource source(doc);
        PsViewContext context(source, host.settings);
        // Has to run before the hook is copied below, as it puts the document's functions into the
        // context.
        BindPsDocumentHooks(context, doc);
        Recorder r;
        PsRecordCompare::Hooks hooks = r.Hooks();
        hooks.addTempFile = context.Hooks().addTempFile;
        PsRecordCompare compare(hooks, CompareProgram());
        compare.ComparePair(7, 12);
        compare.ComparePair(7, 12); // listed once
        EXPECT_EQ(doc.TempFiles().size(), 2u);
        written = doc.TempFiles();
        // The files must exist while the document lives. Otherwise their absence afterwards would
        // prove nothing.
        for (const std::string& f : written)
            EXPECT_TRUE(fs::exists(f)) << f;
    }
    // Keeps the loop below from passing on an empty list.
    ASSERT_EQ(written.size(), 2u);
    for (const std::string& f : written)
        EXPECT_FALSE(fs::exists(f)) << f;
}

TEST(RecordCompare, AConfiguredProgramIsFoundInTheConfigFolderThenBesideTheExecutableNeverOnPath) {
    TempDir dir;
    const std::string config = dir.File("config"), exe = dir.File("exe"), path = dir.File("path");
    struct Case {
        bool inConfig, inExe, inPath;
        std::string expected; // folder of the program found, "" none
    };
    // With a copy in each folder the config folder wins, then the executable's. The third row has
    // the tool on PATH alone and expects that nothing is found.
    const Case cases[] = {
        {true, true, true, config},
        {false, true, true, exe},
        {false, false, true, ""},
        {false, false, false, ""},
    };
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Placed in front of the old value, so a lookup that did use PATH would find this copy first.
    setenv("PATH", (path + ":" + oldPath).c_str(), 1);
    for (const Case& c : cases) {
        // Clears the copies of the previous case, which would otherwise still be found in this
        // one.
        fs::remove_all(config);
        fs::remove_all(exe);
        fs::remove_all(path);
        for (const auto& [on, folder] : {std::pair{c.inConfig, config}, {c.inExe, exe}, {c.inPath, path}})
            if (on)
                CopyExecutable(LUMBRIX_ARGV_STANDIN, folder + "/cmptool");
        const CompareProgram program("cmptool %1 %2", config, exe);
        EXPECT_EQ(program.ProgramPath(), c.expected.empty() ? "" : c.expected + "/cmptool");
    }
    setenv("PATH", oldPath.c_str(), 1);
    // A path is used as given; a file that is not executable is no program.
    ASSERT_TRUE(WriteWholeFile(dir.File("plain"), "x"));
    EXPECT_EQ(CompareProgram(dir.File("plain"), "", "").ProgramPath(), "");
    // The quotes belong to the command line and not to the path, so they must be gone from the
    // result.
    EXPECT_EQ(CompareProgram(std::string("\"") + LUMBRIX_ARGV_STANDIN + "\" %1", "", "").ProgramPath(),
              LUMBRIX_ARGV_STANDIN);
    // "%1" and "%2" inside their words; without them the files follow.
    EXPECT_EQ(CompareProgram(std::string(LUMBRIX_ARGV_STANDIN) + " -a --left=%1 \"%2\" %3", "", "")
                  .Argv("x y", "z"),
              (std::vector<std::string>{LUMBRIX_ARGV_STANDIN, "-a", "--left=x y", "z", "%3"}));
    EXPECT_EQ(CompareProgram(LUMBRIX_ARGV_STANDIN, "", "").Argv("x", "y"),
              (std::vector<std::string>{LUMBRIX_ARGV_STANDIN, "x", "y"}));
}

TEST(RecordCompare, TheConfiguredProgramReceivesExactlyTheTwoPathsOncePerPair) {
    TempDir dir;
    // Compare files in a folder with a blank in its path.
    const std::string temp = dir.File("tmp with blank");
    fs::create_directories(temp);
    // TMPDIR is the process's: it goes back when the test ends, so later
    // tests do not look for a removed folder.
    struct RestoreTmpdir {
        // Declared before value, whose initialiser reads it. Members are initialised in the order
        // of their declaration.
        bool had = std::getenv("TMPDIR") != nullptr;
        std::string value = had ? std::getenv("TMPDIR") : "";
        // A destructor restores the variable even when an assertion leaves the test early. An
        // unset variable is unset again and not left empty.
        ~RestoreTmpdir() {
            if (had)
                setenv("TMPDIR", value.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
    } restoreTmpdir;
    setenv("TMPDIR", temp.c_str(), 1);
    const std::string log = dir.File("argv.log");
    // Set before the fork, so the child and the programs it starts inherit it.
    setenv("ARGV_STANDIN_LOG", log.c_str(), 1);
    // The setting names a bare program of the config folder.
    CopyExecutable(LUMBRIX_ARGV_STANDIN, GetProgramFolder() + "/my compare");
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // settings are read. The quotes keep the blank inside the program's name.
    std::ofstream(ProgramFilePath("config.ini")) << "[LUMBRIX_COMPARE]\nCOMMAND=\"my compare\" %1 %2\n";
    const CompareProgram program = CompareProgram::FromSettings();
    ASSERT_TRUE(program.Configured());
    EXPECT_EQ(program.ProgramPath(), GetProgramFolder() + "/my compare");

    // A process makes its compare folder at its first use, under the TMPDIR
    // of that moment: the comparing runs in a child process of its own, so
    // that a folder an earlier test of this process made does not serve.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Recorder r;
        PsRecordCompare compare(r.Hooks(), program);
        // Two partners make two runs, each with record 3 as the first file.
        compare.CompareAll(3, {4, 5});
        // The folder when nothing was shown and no window opened.
        const std::string answer =
            r.messages.empty() && r.diffWindows == 0 ? PsRecordCompare::CompareFolder() : std::string("-");
        (void)!::write(fds[1], answer.data(), answer.size());
        ::close(fds[1]);
        ::_exit(0); // the folder lies in dir, which goes with the test
    }
    ::close(fds[1]);
    // Either the child's compare folder or "-" when a message or a window appeared. Assertions in
    // the child would not reach this test.
    const std::string folder = ReadToEndAndClose(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_NE(folder, "-") << "a message or a window";
    // Searching backwards from position 0 can match only there, which makes this a test for a
    // prefix.
    ASSERT_EQ(folder.rfind(temp + "/", 0), 0u) << folder;
    std::vector<std::string> lines;
    // The end of the child does not show that the programs it started have finished, so the log is
    // polled until both lines are there. The lines are rebuilt at each try, or earlier ones would
    // be counted twice.
    ASSERT_TRUE(WaitFor([&] {
        std::istringstream in(ReadWholeFile(log));
        lines.clear();
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines.size() >= 2;
    }));
    // The two runs may write in either order. Their lines differ first at Cmp4 and Cmp5, so
    // sorting puts the run with record 4 in front.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(StandinArgs(lines[0]), (std::vector<std::string>{folder + "/Cmp3.tmp", folder + "/Cmp4.tmp"}));
    EXPECT_EQ(StandinArgs(lines[1]), (std::vector<std::string>{folder + "/Cmp3.tmp", folder + "/Cmp5.tmp"}));
    EXPECT_EQ(lines[0].substr(0, 2), "2 ");
}

TEST(RecordCompare, AMissingProgramShowsTheMessageAndComparesNothing) {
    Recorder r;
    PsRecordCompare compare(
        r.Hooks(), CompareProgram("no-such-compare %1 %2", GetProgramFolder(), GetExecutableFolder()));
    compare.ComparePair(1, 2);
    // The message names only the program, without its placeholders.
    EXPECT_EQ(r.messages, std::vector<std::string>{"Failed to start the compare program: no-such-compare"});
    compare.CompareAll(1, {2, 3});
    // One message more for the whole command, although it has two pairs.
    EXPECT_EQ(r.messages.size(), 2u);
    // A configured program that is missing does not fall back to the default diff.
    EXPECT_EQ(r.diffWindows, 0);
}

TEST(RecordCompare, TheDefaultDiffIsUnifiedAndHeadedByItsRecordsAndBoundedByItsTimeOut) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("a"), "Index:1\nsame\nleft\n"));
    ASSERT_TRUE(WriteWholeFile(dir.File("b"), "Index:2\nsame\nright\n"));
    // The same content as the first file, for the pair that must report no differences.
    ASSERT_TRUE(WriteWholeFile(dir.File("c"), "Index:1\nsame\nleft\n"));
    // Outlives the run below, whose callback writes into it.
    std::string delivered;
    {
        CompareDiffRun run({{dir.File("a"), dir.File("b"), 1, 2}, {dir.File("a"), dir.File("c"), 1, 3}},
                           30000, [&delivered](const std::string& text) { delivered = text; });
        ASSERT_TRUE(run.Wait(30000));
        const std::string text = run.Text();
        // The heading with the two record numbers comes first in the text, directly followed by
        // the diff's own file lines.
        EXPECT_EQ(text.rfind(CompareDiffRun::PairHeading(1, 2) + "--- " + dir.File("a"), 0), 0u) << text;
        // Both files have three lines, hence "1,3" on each side. The index lines and the last
        // lines differ, and "same" stays as context.
        EXPECT_NE(text.find("\n@@ -1,3 +1,3 @@\n-Index:1\n+Index:2\n same\n-left\n+right\n"),
                  std::string::npos)
            << text;
        // A blank line parts the pairs, and equal files get a note in place of a hunk.
        EXPECT_NE(text.find("\n\n" + CompareDiffRun::PairHeading(1, 3) + "(no differences)\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_FALSE(delivered.empty());

    // A comparison that does not end is stopped at the time-out.
    const std::string hang = dir.File("hang.sh");
    // With exec the shell becomes the sleep itself, so stopping the started process leaves no
    // sleeping child behind.
    ASSERT_TRUE(WriteWholeFile(hang, "#!/bin/sh\nexec sleep 60\n"));
    fs::permissions(hang, fs::perms::owner_all);
    // The last argument replaces the diff program, and the null callback means that the result is
    // only read through Text.
    CompareDiffRun slow({{dir.File("a"), dir.File("b"), 1, 2}}, 200, nullptr, hang);
    // The script sleeps for 60 s and this wait gives up after 30 s, so it succeeds only if the 200
    // ms limit ended the comparison.
    ASSERT_TRUE(slow.Wait(30000));
    EXPECT_NE(slow.Text().find("took longer than 200 ms"), std::string::npos) << slow.Text();
    // Nor does a missing diff program hang.
    CompareDiffRun missing({{dir.File("a"), dir.File("b"), 1, 2}}, 30000, nullptr, dir.File("none"));
    ASSERT_TRUE(missing.Wait(30000));
    // The same wording as for a missing configured program, but delivered in the diff's text and
    // not as a message.
    EXPECT_NE(missing.Text().find("Failed to start the compare program: " + dir.File("none")),
              std::string::npos);
}
