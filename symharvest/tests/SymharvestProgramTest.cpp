// The built program on hand-made containers and images: batch extraction,
// the version comparison and their exit statuses, files that are not
// regular ones.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "DumpContainer.h"
#include "PeerProcess.h"
#include "ProgramFolder.h"
#include "RunProgram.h"
#include "SymharvestApp.h"
#include "SymharvestFixtures.h"
#include "TempDir.h"

namespace {
namespace fs = std::filesystem;

ProgramRun RunSymharvest(const TempDir& dir, const std::vector<std::string>& args) {
    return RunCommand(SYMHARVEST_PROGRAM, args, dir.Path());
}

const std::string kProgramSysMem =
    PatternBytes(70000, 5) + "[LoadInfo](MAIN)(W10.1)(DEFAULT)(2026)" + std::string(1, '\0') + PatternBytes(9, 6);
} // namespace

// Every region of a version-4 dump lands in out/, equal to its source.
TEST(SymharvestProgram, ExtractsAVersion4DumpIntoTheFolder) {
    TempDir dir;
    const std::vector<FixtureRegion> regions = {
        {"sys_mem", 0, kProgramSysMem}, {"sys_mem", 0x20000, PatternBytes(100000, 7)}, {"raze", 0x800, "ring"}};
    ASSERT_TRUE(WriteWholeFile(dir.File("fixture.bin"), Version4Container(regions)));
    const ProgramRun run = RunSymharvest(dir, {"fixture.bin", "out/"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> names = {"sys_mem_0x00000000.bin", "sys_mem_0x00020000.bin", "sla_mem.bin"};
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(WriteWholeFile(dir.File("source" + std::to_string(i)), regions[i].content));
        EXPECT_EQ(RunCommand("/usr/bin/cmp", {"source" + std::to_string(i), "out/" + names[i]}, dir.Path()).exitCode, 0)
            << names[i];
    }
    // Another zlib (python3's) reads every block alike: its stream gives the
    // region file, with the stored Adler-32.
    if (RunCommand("/usr/bin/python3", {"--version"}, dir.Path()).exitCode != 0)
        return;
    const std::string container = ReadWholeFile(dir.File("fixture.bin"));
    DumpContainerContents contents;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(reinterpret_cast<const uint8_t*>(container.data()), container.size(), contents,
                                  error));
    ASSERT_EQ(contents.items.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& item = contents.items[i];
        const std::string script = "import sys, zlib\n"
                                   "d = open('fixture.bin', 'rb').read()[" + std::to_string(item.dataPosition) + ":" +
                                   std::to_string(item.dataPosition + item.compressedSize) + "]\n"
                                   "r = zlib.decompress(d)\n"
                                   "sys.exit(0 if r == open(sys.argv[1], 'rb').read() and zlib.adler32(r) == " +
                                   std::to_string(item.checksum) + " else 3)\n";
        EXPECT_EQ(RunCommand("/usr/bin/python3", {"-c", script, "out/" + item.name}, dir.Path()).exitCode, 0)
            << item.name;
    }
}

// Without a folder the regions go beside the dump; failures exit 1 with the
// messages on stderr; names from the container stay inside the folder.
TEST(SymharvestProgram, BatchFoldersAndFailures) {
    TempDir dir;
    fs::create_directories(dir.File("a/b"));
    ASSERT_TRUE(WriteWholeFile(dir.File("a/b/c.bin"),
                               EntryContainer("DBGINFOV2", {{"sys_mem", {"abc"}}, {"../../x", {"y"}}})));
    ProgramRun run = RunSymharvest(dir, {"a/b/c.bin"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(dir.File("a/b/sys_mem.bin")), "abc");
    EXPECT_EQ(ReadWholeFile(dir.File("a/b/entry_1.bin")), "y");
    EXPECT_FALSE(fs::exists(dir.File("x.bin")));

    ASSERT_TRUE(WriteWholeFile(dir.File("cut.bin"), EntryContainer("DBGINFOV3", {{"a", {"abcdef"}}}).substr(0, 20)));
    run = RunSymharvest(dir, {"cut.bin", "cutout"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "File Format Error.\n");
    EXPECT_TRUE(fs::exists(dir.File("cutout/a.bin")));

    run = RunSymharvest(dir, {"missing.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Could not open the bin file.\n");
    run = RunSymharvest(dir, {"--log"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.substr(0, 20), "No dump file given.\n");
    run = RunSymharvest(dir, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, CSymharvestApp::Usage());
}

// --compare reads only the load information and compares it with the image.
TEST(SymharvestProgram, ComparesTheLoadVersion) {
    if (!HaveCompiler())
        GTEST_SKIP() << "gcc is not installed";
    TempDir dir;
    std::string error;
    const std::string elf =
        CompileElfObject(dir.Path(), "load",
                         "const char build_branch_str[] = \"MAIN\";\nconst char verno_str[] = \"W10.1\";\n"
                         "const char build_flavor_str[] = \"DEFAULT\";\nconst char build_date_time_str[] = \"2026\";\n",
                         false, error);
    ASSERT_FALSE(elf.empty()) << error;
    ASSERT_TRUE(WriteWholeFile(dir.File("same.bin"), Version4Container({{"sys_mem", 0, kProgramSysMem}})));
    ASSERT_TRUE(WriteWholeFile(dir.File("other.bin"),
                               EntryContainer("DBGINFOV2", {{"sys_mem", {"[LoadInfo](MAIN)(W9)(DEFAULT)(2026)"}}})));
    ASSERT_TRUE(WriteWholeFile(dir.File("none.bin"), Version1Container({"in", "ex", {}, {}})));
    // Damaged dumps: cut inside an entry, and a version-4 one cut by its last byte.
    ASSERT_TRUE(WriteWholeFile(dir.File("cut.bin"), EntryContainer("DBGINFOV3", {{"sys_mem", {"abcdef"}}}).substr(0, 20)));
    const std::string whole = Version4Container({{"sys_mem", 0, kProgramSysMem}});
    ASSERT_TRUE(WriteWholeFile(dir.File("short.bin"), whole.substr(0, whole.size() - 1)));
    struct Case {
        const char* dump;
        int exitCode;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {"same.bin", 0, "Bin: (MAIN)(W10.1)(DEFAULT)(2026)\nElf: (MAIN)(W10.1)(DEFAULT)(2026)\n",
         "Pass version check.\n"},
        {"other.bin", 1, "Bin: (MAIN)(W9)(DEFAULT)(2026)\nElf: (MAIN)(W10.1)(DEFAULT)(2026)\n",
         "Fail version check (Versions of bin and elf are different)!\n"},
        {"none.bin", 2, "Bin: N/A. No load information.\nElf: (MAIN)(W10.1)(DEFAULT)(2026)\n",
         "Pass version check (No load information).\n"},
        // A dump that cannot be read is no verdict on the versions.
        {"cut.bin", 1, "", "File Format Error.\n"},
        {"short.bin", 1, "", "File Format Error.\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunSymharvest(dir, {"--compare", elf, c.dump});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.dump;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    // Nothing was extracted anywhere.
    size_t files = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 7u); // load.c, load.o and the five dumps
}

// --log writes the progress lines into "Symharvest.log" in the program
// folder; the next run keeps the old log as ".bak".
TEST(SymharvestProgram, LogInTheProgramFolder) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("d.bin"), EntryContainer("DBGINFOV3", {{"a", {"1"}}})));
    ASSERT_EQ(RunSymharvest(dir, {"--log", "d.bin", "o"}).exitCode, 0);
    const std::string log = ProgramFilePath("Symharvest.log");
    EXPECT_NE(ReadWholeFile(log).find("File name size: 1, File name: a.bin."), std::string::npos);
    ASSERT_EQ(RunSymharvest(dir, {"d.bin", "o"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_NE(ReadWholeFile(log + ".bak").find("File size: 1."), std::string::npos);
}

TEST(SymharvestApp, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string dump, folder, elf;
    };
    const std::vector<Case> cases = {
        {{"a/b/c.bin"}, true, "a/b/c.bin", "a/b/", ""},
        {{"c.bin", "out"}, true, "c.bin", "out/", ""},
        {{"c.bin"}, true, "c.bin", "./", ""},
        {{"/c.bin"}, true, "/c.bin", "/", ""},
        {{"--compare", "x.elf", "d/c.bin"}, true, "d/c.bin", "d/", "x.elf"},
        {{"--compare", "x.elf", "c.bin", "out"}, false, "", "", ""},
        {{"--compare"}, false, "", "", ""},
        {{"--bogus", "c.bin"}, false, "", "", ""},
        {{"a", "b", "c"}, false, "", "", ""},
    };
    for (const Case& c : cases) {
        CSymharvestApp::CommandLine line;
        std::string error;
        EXPECT_EQ(CSymharvestApp::ParseCommandLine(c.args, line, error), c.ok) << c.args[0];
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(line.dumpPath, c.dump);
        EXPECT_EQ(line.folder, c.folder);
        EXPECT_EQ(line.elfPath, c.elf);
    }
}

// Only the dialog links Qt: the core library needs none of it, directly or
// through the libraries it loads.
TEST(SymharvestProgram, TheCoreLinksNoQt) {
    TempDir dir;
    const ProgramRun run = RunCommand("/usr/bin/ldd", {SYMHARVEST_CORE_LIBRARY}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("libelf"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libQt"), std::string::npos) << run.out;
}

// The batch mode makes no application object: it runs where no display can
// be had. Without a dump the program is the dialog (here written to a PNG).
TEST(SymharvestProgram, BatchNeedsNoDisplayTheDialogDoes) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("d.bin"), EntryContainer("DBGINFOV2", {{"a", {"xyz"}}})));
    const std::string platform = getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ProgramRun run = RunSymharvest(dir, {"d.bin", "o"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(dir.File("o/a.bin")), "xyz");
    EXPECT_NE(RunSymharvest(dir, {"--screenshot", "no_display.png"}).exitCode, 0);

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    run = RunSymharvest(dir, {"--screenshot", "dialog.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(dir.File("dialog.png")).substr(1, 3), "PNG");
    if (platform.empty())
        unsetenv("QT_QPA_PLATFORM");
    else
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

// A FIFO named as the dump or as the image is refused at once, as any file
// that is not a regular one: opening it would wait for a writer for good.
TEST(SymharvestProgram, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(WriteWholeFile(dir.File("d.bin"), EntryContainer("DBGINFOV3", {{"a", {"1"}}})));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"extract from a FIFO", {fifo, dir.File("out")}, "Could not open the bin file.\n"},
        {"compare a FIFO dump", {"--compare", dir.File("d.bin"), fifo}, "Could not open the bin file.\n"},
        {"compare with a FIFO image", {"--compare", fifo, dir.File("d.bin")}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerProcess program;
        const std::string err = dir.File("stderr.txt");
        ASSERT_TRUE(program.StartProgram(SYMHARVEST_PROGRAM, c.args, err, {}, 60));
        EXPECT_EQ(program.Wait(70000), 1) << ReadWholeFile(err);
        if (c.message)
            EXPECT_EQ(ReadWholeFile(err).substr(0, std::string(c.message).size()), c.message);
    }
}
