// The PS output of the converter, run as the built program over the PS test
// log, against golden text (tests/data/ps_*.txt), with and without the codec
// library stand-ins. LUMBRIX_UPDATE_GOLDEN=1 rewrites the golden files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>

#include "CodecLibraryCheck.h"
#include "CodecStandinPaths.h"
#include "Lmg2TxtTestSupport.h"
#include "LumbrixTran.h"
#include "PsTestLog.h"
#include "TempDir.h"

namespace {

std::string GoldenPath(const std::string& name) {
    return std::string(LUMBRIX_TEST_DATA_DIR) + "/" + name;
}

void ExpectPsGolden(const std::string& name, const std::string& actual) {
    if (const char* update = std::getenv("LUMBRIX_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(WriteWholeFile(GoldenPath(name), actual));
        return;
    }
    const std::string expected = ReadWholeFile(GoldenPath(name));
    ASSERT_FALSE(expected.empty()) << "missing golden file " << name;
    EXPECT_EQ(actual, expected) << "golden " << name;
}

// Host pointers of the codec's results change from run to run.
std::string MaskPointers(const std::string& text) {
    static const std::regex pointer("((?:data|items) = 0x)[0-9a-f]{16}");
    return std::regex_replace(text, pointer, "$1<pointer>");
}

Bytes FileBytes(const std::string& path) {
    const std::string s = ReadWholeFile(path);
    return Bytes(s.begin(), s.end());
}

// The private folders of codec copies left in a folder.
int CodecFolders(const std::string& folder) {
    int n = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
    while (dir) {
        const dirent* e = readdir(dir.get());
        if (!e)
            break;
        if (std::string(e->d_name).rfind("lumbrix-qln-", 0) == 0)
            ++n;
    }
    return n;
}

class PsOutputTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // The codec's private folders go here, so the test sees them.
        tmp_ = dir_.File("tmp");
        mkdir(tmp_.c_str(), 0700);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? std::make_unique<std::string>(old) : nullptr;
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        ConverterTest::TearDown();
    }
    std::string Log(const Bytes& codecCopy = {}, const PsTestDatabaseOptions& options = {}) {
        LumbrixTran engine;
        return SaveBytes(PsLineFormLog(engine, codecCopy, options));
    }
    // Runs the program; answers the PS file's text.
    std::string Run(std::vector<std::string> args, ProgramRun* run = nullptr) {
        const std::string out = dir_.File("p.txt");
        std::remove(out.c_str());
        ProgramRun r = RunProgram(args, dir_.Path());
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        if (run)
            *run = r;
        return ReadWholeFile(out);
    }
    std::string tmp_;
    std::unique_ptr<std::string> oldTmp_;
};

TEST_F(PsOutputTest, EveryLineFormWithoutCodec) {
    const std::string log = Log();
    ProgramRun run;
    const std::string text = Run({log, "-p", "p.txt"}, &run);
    EXPECT_EQ(run.out, "Reading Lumbrix log file ... \nSave PS message to file ... \n");
    EXPECT_EQ(run.err, "");
    ExpectPsGolden("ps_lines.txt", text);
}

TEST_F(PsOutputTest, NoBufferWritesHeaderAndEmptyLineOnly) {
    ExpectPsGolden("ps_nobuf.txt", Run({Log(), "-p", "p.txt", "-nobuf"}));
}

TEST_F(PsOutputTest, StandardOutputLeavesTheGpdToTheHexDump) {
    const ProgramRun run = RunProgram({Log(), "-std", "-p"}, dir_.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    ExpectPsGolden("ps_std.txt", run.out);
}

// An output that cannot be created or written exits with the code of the
// other errors (255 to the shell), never with the code of success; a partial
// file is removed, a device is left alone; the other outputs are written.
TEST_F(PsOutputTest, OutputFilesThatCannotBeCreatedOrWritten) {
    const std::string log = Log();
    // A read-only folder (the super-user ignores a folder's mode: /sys then).
    const std::string readOnly = dir_.File("ro");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    const std::string folder = geteuid() == 0 ? std::string("/sys") : readOnly;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a missing folder", {log, "-p", "no/such/folder/p.txt", "-s", "s.txt"}, "Can't create PS outputfile.\n"},
        {"a read-only folder", {log, "-p", folder + "/p.txt", "-s", "s.txt"}, "Can't create PS outputfile.\n"},
        {"a full disk", {log, "-p", "/dev/full", "-s", "s.txt"}, "Can't write PS outputfile.\n"},
    };
    // Never write into a /dev/full that is not the device (a regular file left
    // by someone who removed it).
    struct stat device;
    const bool fullDevice = stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.args[2] == "/dev/full" && !fullDevice) {
            ADD_FAILURE() << "/dev/full is not the full device on this machine";
            continue;
        }
        std::remove(dir_.File("s.txt").c_str());
        const ProgramRun run = RunProgram(c.args, dir_.Path());
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.err, c.err);
        struct stat st;
        EXPECT_EQ(stat(dir_.File("s.txt").c_str(), &st), 0) << "the SYS output is still written";
    }
    if (fullDevice) {
        ASSERT_EQ(stat("/dev/full", &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the run removed the device";
    }

    // A regular file the disk cannot hold whole (a file size limit of 1 KiB
    // stands in for a full disk): removed, and the run says so.
    const ProgramRun full = RunCommand(
        "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", LMG2TXT_PROGRAM, log, "-p", "p.txt"},
        dir_.Path());
    EXPECT_EQ(full.exitCode, 255);
    EXPECT_EQ(full.err, "Can't write PS outputfile.\nThe incomplete PS outputfile was removed.\n");
    struct stat st;
    EXPECT_NE(stat(dir_.File("p.txt").c_str(), &st), 0) << "the partial file stayed";
}

// "--help" (any too short command line) says what "-qln" runs.
TEST_F(PsOutputTest, HelpSaysThatQlnRunsTheCodeOfTheLog) {
    const ProgramRun run = RunProgram({"--help"}, dir_.Path());
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.out.find("-qln loads and runs code: without a path, the library stored in the log"),
              std::string::npos)
        << run.out;
}

// A library the log carries that cannot tell its version, or that is no
// shared object, is refused before it is loaded (its initialiser and
// qln_init never run); the peer buffers then say "No ruziru.dll!".
TEST_F(PsOutputTest, CarriedLibraryWithoutVersionIsRefusedUnloaded) {
    struct Case {
        Bytes library;
        const char* refusal;
    } cases[] = {
        {FileBytes(LUMBRIX_CODEC_STANDIN_OLD), kCodecVersionCallMissing},
        {Bytes(4096, 0x7F), kCodecNotASharedObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ProgramRun run;
        const std::string text = Run({Log(c.library), "-qln", "-p", "p.txt"}, &run);
        EXPECT_EQ(run.out, std::string("Reading Lumbrix log file ... \n") + c.refusal +
                               "\nSave PS message to file ... \n");
        EXPECT_NE(text.find("No ruziru.dll!"), std::string::npos);
        EXPECT_EQ(CodecFolders(tmp_), 0);
    }
}

TEST_F(PsOutputTest, CodecLibraryGivenByPath) {
    ProgramRun run;
    const std::string text = MaskPointers(Run({Log(), "-qln", LUMBRIX_CODEC_STANDIN, "-p", "p.txt"}, &run));
    EXPECT_EQ(run.out, "Reading Lumbrix log file ... \nSave PS message to file ... \n");
    EXPECT_EQ(run.err, "");
    ExpectPsGolden("ps_codec.txt", text);
    EXPECT_EQ(CodecFolders(tmp_), 0) << "the private copy is removed at the end";
}

TEST_F(PsOutputTest, CodecLibraryStoredInTheLogGivesTheSameText) {
    const std::string log = Log(FileBytes(LUMBRIX_CODEC_STANDIN));
    ProgramRun run;
    const std::string text = MaskPointers(Run({log, "-qln", "-p", "p.txt"}, &run));
    EXPECT_EQ(run.err, "");
    ExpectPsGolden("ps_codec.txt", text);
    EXPECT_EQ(CodecFolders(tmp_), 0);
}

TEST_F(PsOutputTest, OldCodecInterface) {
    ProgramRun run;
    const std::string text =
        MaskPointers(Run({Log(), "-qln", LUMBRIX_CODEC_STANDIN_OLD, "-p", "p.txt"}, &run));
    // The old library has no qln_init (and no version check).
    EXPECT_EQ(
        run.out,
        "Reading Lumbrix log file ... \nError when calling qln_init()!\nSave PS message to file ... \n");
    EXPECT_EQ(run.err, "");
    ExpectPsGolden("ps_codec_old.txt", text);
}

TEST_F(PsOutputTest, LibraryOfAnotherVersionIsRefused) {
    PsTestDatabaseOptions other;
    other.softwareVersion = "SW_OTHER";
    const std::string log = Log(FileBytes(LUMBRIX_CODEC_STANDIN), other);
    ProgramRun run;
    const std::string text = Run({log, "-qln", "-p", "p.txt"}, &run);
    EXPECT_EQ(run.out,
              "Reading Lumbrix log file ... \nIncorrect RUZIRU.dll! DataBase version -- HW: HW0001, SW: "
              "SW_OTHER. RUZIRU version -- HW: HW0001, SW: SW_STANDIN_1.\nSave PS message to file ... \n");
    EXPECT_EQ(CodecFolders(tmp_), 0) << "a refused copy is removed at once";
    ExpectPsGolden("ps_codec_refused.txt", text);
}

TEST_F(PsOutputTest, DatabaseWithoutVersionTextsAcceptsTheLibrary) {
    PsTestDatabaseOptions none;
    none.hardwareVersion.clear();
    const std::string text = MaskPointers(Run({Log({}, none), "-qln", LUMBRIX_CODEC_STANDIN, "-p", "p.txt"}));
    ExpectPsGolden("ps_codec.txt", text);
}

TEST_F(PsOutputTest, NoStoredCopyGivesHexDumps) {
    ProgramRun run;
    const std::string text = Run({Log(), "-qln", "-p", "p.txt"}, &run);
    EXPECT_EQ(
        run.out,
        "Reading Lumbrix log file ... \nNo RUZIRU library is stored in the log.\nSave PS message to file "
        "... \n");
    ExpectPsGolden("ps_lines.txt", text);
    EXPECT_EQ(CodecFolders(tmp_), 0);
}

TEST_F(PsOutputTest, LibraryThatCannotBeLoaded) {
    const std::string notLibrary = dir_.File("garbage.dll");
    ASSERT_TRUE(WriteWholeFile(notLibrary, "not a shared object"));
    ProgramRun run;
    const std::string text = Run({Log(), "-qln", notLibrary, "-p", "p.txt"}, &run);
    EXPECT_NE(run.out.find("Can't load RUZIRU library: "), std::string::npos) << run.out;
    ExpectPsGolden("ps_lines.txt", text);
    EXPECT_EQ(CodecFolders(tmp_), 0);
}

} // namespace
