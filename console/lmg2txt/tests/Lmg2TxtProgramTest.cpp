// The Lmg2Txt program: the golden text outputs of every line form, the
// command-line table with its exit codes (the built program is run), and the
// line writers on their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "DatabaseStream.h"
#include "Lmg2TxtProgram.h"
#include "Lmg2TxtTestSupport.h"
#include "LmgFile.h"
#include "LogFileFlag.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TextWriters.h"

namespace {

// Takes the usage text from the program's own printer, so the expected outputs follow any change
// of wording. The stream is closed before text and size are read, since they are not final until
// then.
std::string Usage() {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    PrintLmg2TxtUsage(f);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

bool Exists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link whose target is gone counts as not existing.
    return stat(path.c_str(), &st) == 0;
}

// Saves logs in the test's own folder and runs the built program there, so that relative output
// names such as "l.txt" land in dir_ and can be checked with dir_.File.
class Lmg2TxtProgramTest : public ConverterTest {
protected:
    std::string SaveLog(const Bytes& bytes, const std::string& name = "log.lmg") {
        return SaveBytes(bytes, name);
    }
    ProgramRun Run(const std::vector<std::string>& args) { return RunProgram(args, dir_.Path()); }
};

// ------------------------------------------------------------ golden outputs

// Compares an output with its golden file in tests/data; with
// LMG2TXT_UPDATE_GOLDEN set the golden file is written instead.
void ExpectGolden(const std::string& output, const std::string& goldenName) {
    const std::string golden = std::string(LUMBRIX_TEST_DATA_DIR) + "/" + goldenName;
    // In this mode nothing is compared and the test passes whatever the program wrote, so the
    // changed golden files themselves have to be read before they are kept.
    if (std::getenv("LMG2TXT_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WriteWholeFile(golden, output));
        return;
    }
    // A failing ASSERT leaves only this helper, not the test that called it, so the remaining
    // outputs are still compared.
    ASSERT_TRUE(Exists(golden)) << golden;
    EXPECT_EQ(output, ReadWholeFile(golden)) << goldenName;
}

// One log to build and convert. The name is the stem of the log, of its three outputs and of its
// golden files, so it must be unique in the table.
struct GoldenCase {
    const char* name;
    LogVersion version;
    std::vector<int> features;
    bool frameStored;
};

TEST_F(Lmg2TxtProgramTest, GoldenOutputsOfEveryLineForm) {
    const GoldenCase cases[] = {
        {"v40_ul1stamp", {4, 0}, {TargetCapability::kUl1Timestamp}, false},
        {"v40", {4, 0}, {}, false},
        {"v40_framed", {4, 0}, {}, true},
        {"v35", {3, 5}, {}, false},
        {"v34_ul1stamp", {3, 4}, {TargetCapability::kUl1Timestamp}, false},
        {"v32", {3, 2}, {}, false},
        {"v32_ul1stamp", {3, 2}, {TargetCapability::kUl1Timestamp}, false},
        {"v11", {1, 1}, {}, false},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        LumbrixTran engine;
        Bytes bytes;
        // A frame-stored log is built without the version or the features of its row; for the
        // other rows only the first feature is handed on. A row with two features would need a
        // change here.
        if (c.frameStored) {
            bytes = FrameStoredLog(engine, {});
        } else if (c.features.empty()) {
            bytes = LineFormLog(engine, c.version, {});
        } else {
            bytes = LineFormLog(engine, c.version, {c.features[0]});
        }
        const std::string log = SaveLog(bytes, std::string(c.name) + ".lmg");
        const std::string base = std::string(c.name);
        // "-slave" is given so that the golden files also cover the "[SIM2]" mark. Other tests
        // that compare with these files need the same option for their layer-1 output.
        const ProgramRun run =
            Run({log, "-slave", "-l", base + ".l1.txt", "-s", base + ".sys.txt", "-b", base + ".basic.txt"});
        // The program's exit code for success is 1, not 0; 255 and 2 stand for failures.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "Reading Lumbrix log file ... \nSave L1 message to file ... \n"
                           "Save SYS message to file ... \nSave BASIC message to file ... \n");
        EXPECT_EQ(run.err, "");
        for (const char* kind : {".l1.txt", ".sys.txt", ".basic.txt"})
            ExpectGolden(ReadWholeFile(dir_.File(base + kind)), base + kind);
    }
}

// ------------------------------------------------------------ command line

TEST_F(Lmg2TxtProgramTest, CommandLineTable) {
    LumbrixTran engine;
    const std::string log = SaveLog(LineFormLog(engine, {4, 0}, {}));
    LumbrixTran newerEngine;
    Bytes newer = LineFormLog(newerEngine, {4, 0}, {});
    // The header's minor version follows the database block.
    const size_t header = FixtureDatabaseBlock(newerEngine).size();
    // Raises the minor version from 0 to 1, which makes this a 4.1 log, one step newer than the
    // 4.0 the program accepts. The rest of the log stays intact, so the version alone causes the
    // different outcome.
    newer[header + 8] = 1;
    const std::string newerLog = SaveLog(newer, "newer.lmg");
    const std::string garbage = SaveLog(Bytes(100, 0x5A), "garbage.lmg");
    // The golden files of the 4.0 log double as the expected text of the "-std" rows. They were
    // made with "-slave", so those rows pass it too.
    const std::string l1Lines = ReadWholeFile(std::string(LUMBRIX_TEST_DATA_DIR) + "/v40.l1.txt");
    const std::string sysLines = ReadWholeFile(std::string(LUMBRIX_TEST_DATA_DIR) + "/v40.sys.txt");
    // An empty text would let the "-std" rows pass without any record having been written.
    ASSERT_FALSE(l1Lines.empty());
    const std::string reading = "Reading Lumbrix log file ... \n";
    const std::string usage = Usage();

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
        std::vector<std::string> files;  // created, with their content ("*": any)
        std::vector<std::string> absent; // not created
    };
    // Exit code 1 means the run went through, 255 a refused command line or an output that could
    // not be created, and 2 a log that could not be read. A failed output does not stop the
    // others: with "no/such/folder/l.txt" the SYS file is still written. A codec library that
    // cannot be had, or a newer log, only adds a message and leaves the code at 1.
    const Case cases[] = {
        {"no argument", {}, 255, usage, "", {}, {}},
        {"log and -l only", {log, "-l"}, 255, usage, "", {}, {"-l"}},
        {"unknown option", {log, "-x", "a.txt"}, 255, "Unknown parameter: -x\n" + usage, "", {}, {"a.txt"}},
        {"options are case-sensitive",
         {log, "-L", "a.txt"},
         255,
         "Unknown parameter: -L\n" + usage,
         "",
         {},
         {}},
        {"unknown after a good option",
         {log, "-l", "a.txt", "-q"},
         255,
         "Unknown parameter: -q\n" + usage,
         "",
         {},
         {"a.txt"}},
        {"L1 and SYS files",
         {log, "-s", "s.txt", "-l", "l.txt"},
         1,
         reading + "Save L1 message to file ... \nSave SYS message to file ... \n",
         "",
         {"l.txt", "s.txt"},
         {}},
        {"outputs in the order L1, PS, SYS, Basic",
         {log, "-b", "b.txt", "-s", "s.txt", "-l", "l.txt"},
         1,
         reading +
             "Save L1 message to file ... \nSave SYS message to file ... \nSave BASIC message to file ... \n",
         "",
         {"l.txt", "s.txt", "b.txt"},
         {}},
        {"-std writes to standard output and creates no file",
         {log, "-std", "-slave", "-l", "l.txt"},
         1,
         reading + l1Lines,
         "",
         {},
         {"l.txt"}},
        {"-l with an empty name and -std",
         {log, "-l", "", "-std", "-slave"},
         1,
         reading + l1Lines,
         "",
         {},
         {}},
        {"-l with an empty name alone writes nothing", {log, "-l", "", "-slave"}, 1, reading, "", {}, {}},
        {"an option standing last takes an empty name",
         {log, "-slave", "-std", "-s"},
         1,
         reading + sysLines,
         "",
         {},
         {}},
        {"an output file that cannot be created",
         {log, "-l", "no/such/folder/l.txt", "-s", "s.txt"},
         255,
         reading + "Save SYS message to file ... \n",
         "Can't create L1 outputfile.\n",
         {"s.txt"},
         {}},
        {"a file option takes the next argument whatever it is",
         {log, "-l", "-std"},
         1,
         reading + "Save L1 message to file ... \n",
         "",
         {"-std"},
         {}},
        {"-qln before -l binds the stored copy",
         {log, "-qln", "-l", "l.txt"},
         1,
         reading + "No RUZIRU library is stored in the log.\nSave L1 message to file ... \n",
         "",
         {"l.txt"},
         {}},
        {"-qln with a library path",
         {log, "-qln", "lib.so", "-nobuf"},
         1,
         reading + "Can't copy RUZIRU library lib.so.\n",
         "",
         {},
         {}},
        {"the PS output",
         {log, "-p", "p.txt", "-nobuf"},
         1,
         reading + "Save PS message to file ... \n",
         "",
         {"p.txt"},
         {}},
        {"a newer log",
         {newerLog, "-l", "l.txt", "-b", "b.txt"},
         1,
         reading +
             "Failed to parse file whose version is newer than LUML 4.0\nPlease use the latest version of "
             "Lmg2Txt!\nSave L1 message to file ... \nSave BASIC message to file ... \n",
         "",
         {"l.txt", "b.txt"},
         {}},
        {"a log that cannot be read",
         {garbage, "-l", "l.txt"},
         2,
         reading,
         "\tIncorrect File.\n\tFailed to read database(LumbrixTran).\n",
         {},
         {"l.txt"}},
        {"a missing log",
         {dir_.File("missing.lmg"), "-l", "l.txt"},
         2,
         reading,
         "\tIncorrect File.\n\tFile to open file.\n",
         {},
         {"l.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one folder, so a file left by an earlier row could pass for one created
        // now or break an "absent" check. A new output name in the table must be added to this
        // list.
        for (const char* name : {"l.txt", "s.txt", "b.txt", "p.txt", "a.txt", "-std", "-l"})
            std::remove(dir_.File(name).c_str());
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // Only the existence of the files is checked here; the text of the layer-1, system and
        // Basic outputs is compared in the golden test.
        for (const std::string& f : c.files)
            EXPECT_TRUE(Exists(dir_.File(f))) << f;
        for (const std::string& f : c.absent)
            EXPECT_FALSE(Exists(dir_.File(f))) << f;
    }
    // The newer log's outputs exist and are empty.
    EXPECT_EQ(ReadWholeFile(dir_.File("l.txt")), "");
}

// An output that is the log by any name is refused before anything is
// written: the log keeps every byte and no other output is created.
TEST_F(Lmg2TxtProgramTest, AnOutputThatIsTheLogIsRefused) {
    LumbrixTran engine;
    const Bytes bytes = LineFormLog(engine, {4, 0}, {});
    const std::string log = SaveLog(bytes, "a.lmg");
    // A hard link is a second name for the same file, with no path in common to compare, while a
    // symbolic link has to be resolved first. Together with "./a.lmg" they show that comparing the
    // names as text would not be enough.
    ASSERT_EQ(::link(log.c_str(), dir_.File("hard.txt").c_str()), 0);
    // The link target is relative to the link's own folder, so it finds a.lmg there whatever the
    // working directory is.
    ASSERT_EQ(::symlink("a.lmg", dir_.File("soft.txt").c_str()), 0);
    const std::string whole(bytes.begin(), bytes.end());
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // The harmless l.txt stands before the refused output in some rows and after it in others, and
    // in the last row the input itself is named through the symbolic link. The outcome must not
    // depend on either.
    const Case cases[] = {
        {{"a.lmg", "-p", "a.lmg"}, "a.lmg"},
        {{"a.lmg", "-l", "l.txt", "-s", "./a.lmg"}, "./a.lmg"},
        {{log, "-b", "hard.txt", "-l", "l.txt"}, "hard.txt"},
        {{"a.lmg", "-l", "soft.txt"}, "soft.txt"},
        {{"soft.txt", "-l", "l.txt", "-b", "hard.txt"}, "hard.txt"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, 255) << c.named;
        // Not even the "Reading" line may appear, which shows that the check comes before the log
        // is opened for conversion.
        EXPECT_EQ(run.out, "") << c.named;
        // The message repeats the name as it was typed, not the file it resolves to.
        EXPECT_EQ(run.err,
                  "The output file \"" + c.named + "\" is the input log file: nothing was converted.\n");
        // Opening the log for writing would already cut it to nothing, so its content is compared
        // after each run and not just its presence.
        EXPECT_EQ(ReadWholeFile(log), whole) << c.named;
        EXPECT_FALSE(Exists(dir_.File("l.txt"))) << c.named;
    }
}

TEST_F(Lmg2TxtProgramTest, EmptyLogGivesEmptyFiles) {
    LumbrixTran engine;
    FillFixtureDatabase(engine);
    // A well-formed log with a database, a header and one segment without records: there is
    // nothing to convert, but nothing is damaged either.
    LogFixture fixture(FixtureDatabaseBlock(engine), {4, 0}, "LUML");
    fixture.BeginSegment();
    fixture.EndSegment();
    const std::string log = SaveLog(fixture.Data());
    const ProgramRun run = Run({log, "-l", "l.txt", "-s", "s.txt", "-b", "b.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Reading Lumbrix log file ... \nSave L1 message to file ... \nSave SYS message to file ... \n"
              "Save BASIC message to file ... \n");
    for (const char* f : {"l.txt", "s.txt", "b.txt"}) {
        // Having no records is not an error: each requested file is still created and stays empty,
        // and the exit code is that of success.
        EXPECT_TRUE(Exists(dir_.File(f)));
        EXPECT_EQ(ReadWholeFile(dir_.File(f)), "");
    }
}

TEST_F(Lmg2TxtProgramTest, DamagedChainIsReportedAndTheRestConverted) {
    LumbrixTran engine;
    Bytes bytes = LineFormLog(engine, {4, 0}, {});
    // Cut the log inside the second segment's information records: the
    // records indexed before them stay, the damage is reported.
    LumbrixTran probe;
    // Opens the uncut log to make sure that the fixture still has two segments. If its layout
    // changed, the cut below could fall somewhere else and the test would no longer show what it
    // claims to.
    LmgFile whole(SaveLog(bytes, "whole.lmg"), probe, false);
    ASSERT_EQ(whole.SegmentCount(), 2);
    // The 60 bytes have to end inside the last segment's information records, behind its layer-1
    // records. A change to the fixture's last records may call for another number.
    bytes.resize(bytes.size() - 60);
    const std::string log = SaveLog(bytes);
    const ProgramRun run = Run({log, "-l", "l.txt", "-slave"});
    // Damage is reported on standard error but does not change the exit code, so a caller that
    // looks only at the code cannot tell this run from a complete one.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Damaged log: "), std::string::npos) << run.err << run.out;
    const std::string lines = ReadWholeFile(dir_.File("l.txt"));
    // Both texts come from records before the cut. Finding "Second segment" shows that even the
    // damaged segment keeps the records that were indexed before the damage.
    EXPECT_NE(lines.find("Handover"), std::string::npos);
    EXPECT_NE(lines.find("Second segment"), std::string::npos);
}

TEST(Lmg2TxtCommandLine, ParsesOptions) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string unknown;
        Lmg2TxtOptions expect;
    };
    // Builds the expected options from the defaults plus what the row changes, so a flag set by
    // mistake shows up as a difference. The input name is preset because each successful row uses
    // "in.lmg".
    auto opts = [](auto fill) {
        Lmg2TxtOptions o;
        o.input = "in.lmg";
        fill(o);
        return o;
    };
    // File options take the next argument blindly: in "-s -b -b c" the first "-b" becomes the name
    // of the system output and the second is the option with the name "c". "-qln" differs, as it
    // takes "lib.so" as its path but leaves a following "-l" to be read as an option. A lone "-l"
    // fails with no unknown name, which is why the program then prints the usage text alone.
    const Case cases[] = {
        {{"in.lmg", "-qln", "-l", "x"}, true, "", opts([](Lmg2TxtOptions& o) {
             o.codec = true;
             o.l1 = true;
             o.l1Name = "x";
         })},
        {{"in.lmg", "-qln", "lib.so", "-b", "b"}, true, "", opts([](Lmg2TxtOptions& o) {
             o.codec = true;
             o.codecPath = "lib.so";
             o.basic = true;
             o.basicName = "b";
         })},
        {{"in.lmg", "-std", "-slave", "-nobuf", "-p"}, true, "", opts([](Lmg2TxtOptions& o) {
             o.toStdout = o.slave = o.noBuf = o.ps = true;
         })},
        {{"in.lmg", "-s", "-b", "-b", "c"}, true, "", opts([](Lmg2TxtOptions& o) {
             o.sys = o.basic = true;
             o.sysName = "-b";
             o.basicName = "c";
         })},
        {{"in.lmg", "-l"}, false, "", {}},
        {{"in.lmg", "-std", "-Std"}, false, "-Std", {}},
    };
    for (const Case& c : cases) {
        // The parser expects the program name in front, as main receives it, and the count
        // includes it.
        std::vector<const char*> argv{"Lmg2Txt"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Lmg2TxtOptions o;
        std::string unknown;
        EXPECT_EQ(ParseLmg2TxtCommandLine(static_cast<int>(argv.size()), argv.data(), o, unknown), c.ok);
        EXPECT_EQ(unknown, c.unknown);
        // After a failed parse the options may be half filled, so nothing is expected of them.
        if (!c.ok)
            continue;
        EXPECT_EQ(o.input, c.expect.input);
        EXPECT_EQ(o.codec, c.expect.codec);
        EXPECT_EQ(o.codecPath, c.expect.codecPath);
        EXPECT_EQ(o.toStdout, c.expect.toStdout);
        EXPECT_EQ(o.slave, c.expect.slave);
        EXPECT_EQ(o.noBuf, c.expect.noBuf);
        EXPECT_EQ(o.l1, c.expect.l1);
        EXPECT_EQ(o.ps, c.expect.ps);
        EXPECT_EQ(o.sys, c.expect.sys);
        EXPECT_EQ(o.basic, c.expect.basic);
        EXPECT_EQ(o.l1Name, c.expect.l1Name);
        EXPECT_EQ(o.sysName, c.expect.sysName);
        EXPECT_EQ(o.basicName, c.expect.basicName);
    }
}

// Without modules the answer is the marker -99; with the fixture's database it is the id of the
// matching module, 0x3E (62).
TEST(Lmg2TxtCommandLine, BchsModuleIdComesFromTheModuleNames) {
    LumbrixTran engine;
    EXPECT_EQ(FindBchsModuleId(engine), -99);
    FillFixtureDatabase(engine);
    EXPECT_EQ(FindBchsModuleId(engine), 0x3E);
}

// Runs the conversion inside the test process with replaced hooks and checks the life of the codec
// copy: bound from the position stored in the log, released once, then deleted. This is a plain
// TEST without the fixture, so it makes its own folder and sets the time zone itself.
TEST(Lmg2TxtCommandLine, HooksBindAndReleaseTheCodecAndRemoveItsCopy) {
    TempDir dir;
    setenv("TZ", "UTC", 1);
    LumbrixTran engine;
    const Bytes bytes = LineFormLog(engine, {4, 0}, {});
    const std::string log = dir.File("log.lmg");
    ASSERT_TRUE(WriteWholeFile(log, std::string(bytes.begin(), bytes.end())));
    const std::string copy = dir.File("ruziru1.dll");
    std::string boundPath;
    // Starts at a value that no position can have. An empty boundPath would also be seen if the
    // hook had never run; the check for a position above 0 is what proves the call.
    int64_t boundPosition = -1;
    int released = 0;
    Lmg2TxtHooks hooks;
    hooks.bindCodecLibrary = [&](const std::string& path, int64_t position, const std::string& logPath,
                                 LumbrixTran&) {
        boundPath = path;
        boundPosition = position;
        EXPECT_EQ(logPath, log);
        EXPECT_TRUE(WriteWholeFile(copy, "lib"));
        // The returned path tells the program which file to remove at the end. The hook really
        // creates that file, or the later check that it is gone would prove nothing.
        return copy;
    };
    hooks.releaseCodecLibrary = [&] { ++released; };
    // "-nobuf" follows "-qln" and is read as an option, not as a library path, so the hook gets an
    // empty path and the stored copy is used.
    const char* argv[] = {"Lmg2Txt", log.c_str(), "-qln", "-nobuf"};
    EXPECT_EQ(RunLmg2Txt(4, argv, hooks), 1);
    EXPECT_EQ(boundPath, "");
    EXPECT_GT(boundPosition, 0);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(Exists(copy));
    // The run took place in this process and not in a child, so the shared log version is put to a
    // known value for the tests that follow.
    SetLogFormatVersion(4, 0);
}

// ------------------------------------------------------------ line writers

std::string L1Line(const L1_Trace& r, bool slave) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    TextOutputOptions options;
    options.slave = slave;
    WriteL1Line(f, r, options);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST_F(Lmg2TxtProgramTest, L1LineForms) {
    LumbrixTran engine;
    FillFixtureDatabase(engine);
    // Has to come before any line is written, because the line writer looks up the "[SIM2]"
    // modules in this process-wide set. In the fixture module 1 belongs to it and module 0 does
    // not.
    CollectSim2Modules(engine);
    EXPECT_TRUE(IsSim2Module(1));
    EXPECT_FALSE(IsSim2Module(0));
    L1_Trace r;
    r.text = "t";
    // This is the largest 32-bit value, and the time stamp -1 below has the same bits. Written as
    // unsigned, both read 4294967295, while a signed conversion would show up as -1.
    r.targetTime = 4294967295u;
    r.ul1TimeStamp = -1;
    r.time = FixtureTime(0);
    struct Case {
        int32_t type;
        uint32_t module;
        bool slave;
        bool ul1Feature;
        LogVersion version;
        const char* line;
    };
    // Types 3, 6 and 20 carry a number in any case, 5 and 22 only with the UL1 time stamp feature,
    // and 36 has just the clock time. The clock time in brackets appears at 4.0 but not at 3.2.
    // Types 1, 4, 21 and 37 are indented by two tabs and have no time; of these, only lines with
    // both "-slave" and module 1 get "[SIM2]".
    const Case cases[] = {
        {3, 0, false, false, {4, 0}, "t\t4294967295(05:06:07:089)\n"},
        {6, 0, false, false, {4, 0}, "t\t4294967295(05:06:07:089)\n"},
        {20, 0, false, false, {3, 2}, "t\t4294967295\n"},
        {5, 0, false, true, {4, 0}, "t\t4294967295(05:06:07:089)\n"},
        {22, 0, false, true, {3, 2}, "t\t4294967295\n"},
        {36, 0, false, false, {4, 0}, "t\t(05:06:07:089)\n"},
        {5, 0, false, false, {3, 2}, "t\n"},
        {4, 1, true, false, {4, 0}, "\t\t[SIM2]t\n"},
        {21, 1, false, false, {4, 0}, "\t\tt\n"},
        {37, 0, true, false, {4, 0}, "\t\tt\n"},
        {1, 1, true, false, {4, 0}, "\t\t[SIM2]t\n"},
        {1, 1, false, false, {4, 0}, "\t\tt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetLogFormatVersion(c.version.majorVersion, c.version.minorVersion);
        // The capabilities are shared by the whole process and Set only adds to them. Without the
        // Clear, the feature from the row of type 22 would still be on for the later row of type
        // 5, which expects no number.
        TargetCapability::Global().Clear();
        if (c.ul1Feature)
            TargetCapability::Global().Set(TargetCapability::kUl1Timestamp);
        r.recordType = c.type;
        r.moduleId = c.module;
        EXPECT_EQ(L1Line(r, c.slave), c.line);
    }
}

} // namespace
