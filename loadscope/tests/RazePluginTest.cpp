// The binding of RAZE parsing plug-ins, with the stand-ins built in testing/.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "ProgramFolder.h"
#include "RazePluginStandinPaths.h"
#include "RazeTestSupport.h"

using namespace raze_test;
using B = RazeFileBuilder;

namespace {

constexpr uint32_t kPlugin = 65542;
// A second identifier, so that one file can hold two plug-in items naming the same library and the
// messages can be counted per item.
constexpr uint32_t kOtherPlugin = 65551;

class RazePluginTest : public RazeTest {
protected:
    // The libraries are in place before SetProgramFolder points the reader at the folder. A copy
    // is named after the plug-in plus .so: an item naming RZFULL leads to External/RZFULL.so.
    void SetUp() override {
        RazeTest::SetUp();
        namespace fs = std::filesystem;
        program = dir.File("program");
        fs::create_directories(program + "/External");
        fs::copy_file(LUMBRIX_RAZE_PLUGIN_FULL, program + "/External/RZFULL.so");
        fs::copy_file(LUMBRIX_RAZE_PLUGIN_TARSK, program + "/External/RZTARSK.so");
        SetProgramFolder(program);
    }
    void TearDown() override {
        // Undone before the base class tears down, so that the folder set in SetUp doesn't outlast
        // its test.
        ResetProgramFolder();
        RazeTest::TearDown();
    }

    // Standard layout, old clock: the plug-in item (4 bytes), then a 259
    // item (4 bytes); two records.
    B Standard(const std::string& plugin, const std::string& init = "") {
        B b;
        b.Flags(B::kOldClock).JobSize(12).PluginItem(kPlugin, 4, plugin).Item(259, 4);
        if (!init.empty())
            b.Init(kPlugin, init);
        // The first value of a record belongs to the plug-in item, the second to item 259, so 111
        // and 222 can't pass for 5 and 6 if the reader loses its place. Counters 10 and 30 make
        // the first sample 20 long.
        b.Record(B::Task("IDLE"), 10, 1, {111, 5}).Record(B::Task("A"), 30, 1, {222, 6});
        return b;
    }

    std::string program;
};

} // namespace

TEST_F(RazePluginTest, ThePathIsTheConfigFolderThenBesideTheProgram) {
    EXPECT_EQ(list.GetParsingDllPath("RZFULL"), program + "/External/RZFULL.so");
    EXPECT_EQ(list.GetParsingDllPath("NOPE"), program + "/External/NOPE.so");
    // The name comes from the log file and becomes part of a path: separators, dots and spaces are
    // refused, and nine characters are too many. The answer to a bad name is an empty path.
    for (const char* bad : {"", "../x", "a.b", "NINECHARS", "a/b", "x y"})
        EXPECT_EQ(list.GetParsingDllPath(bad), "") << bad;
}

TEST_F(RazePluginTest, StandardValuesComeFromThePlugin) {
    ASSERT_TRUE(Read(Standard("RZFULL").Version1())) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(messages.empty());
    // Columns follow the order of the items. ExtraInfo numbers the plain values alone, so it
    // starts at 0 even after the plug-in's two.
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"PLUG_A", "PLUG_BCD", "ExtraInfo[0]"}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    // The item's first uint32 and the sample's length; then the 259 value.
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{111, 20, 5}));
    // No record follows the last sample, so its length is the 100 given to a last job, where the
    // first has 30 - 10 = 20.
    EXPECT_EQ(list.extraInfos[1].values, (std::vector<int>{222, 100, 6}));
    // -5, 0 and 1000 occur in no sample of their columns, so these limits come from the plug-in.
    // 222, and the 5 and 6 of item 259, are values seen in the records.
    EXPECT_EQ(list.extraInfoMin, (std::vector<int>{-5, 0, 5}));
    EXPECT_EQ(list.extraInfoMax, (std::vector<int>{222, 1000, 6}));
    EXPECT_TRUE(list.infoItems.empty()); // released after the read
}

TEST_F(RazePluginTest, MissingLibraryIsReportedPerItemAndTheFileIsRead) {
    B b;
    // Both plug-in items are dropped, yet their four bytes each are still stepped over: of 1, 2, 3
    // just the 3 reaches ExtraInfo[0].
    b.Flags(B::kOldClock).JobSize(12).PluginItem(kPlugin, 4, "NOPE").PluginItem(kOtherPlugin, 4, "NOPE").Item(259, 4);
    b.Record(B::Task("IDLE"), 10, 1, {1, 2, 3}).Record(B::Task("A"), 30, 1, {4, 5, 6});
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_EQ(messages, (std::vector<std::string>{"DLL doesn't exist. (NOPE)", "DLL doesn't exist. (NOPE)"}));
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{3}));
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(RazePluginTest, BadNamesLoadNothing) {
    // Working plug-ins where the two names would lead if they were joined
    // to the folder unchecked.
    std::filesystem::copy_file(LUMBRIX_RAZE_PLUGIN_FULL, program + "/x.so");
    // Seen from External, ../x leads to program/x.so and a.b to External/a.b.so, so a reader
    // without the name check would load a working library and show its PLUG columns.
    std::filesystem::copy_file(LUMBRIX_RAZE_PLUGIN_FULL, program + "/External/a.b.so");
    for (const char* name : {"../x", "a.b"}) {
        messages.clear();
        ASSERT_TRUE(Read(Standard(name).Version1())) << name << error;
        EXPECT_EQ(messages, (std::vector<std::string>{"Failed to get the path of DLL."})) << name;
        EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));
    }
}

TEST_F(RazePluginTest, ParsingInfoIsNeededOnlyForTheStandardLayout) {
    // RZTARSK lacks Parsing_Info, which this layout calls for, so its item is dropped with a
    // message. The Tarsk file below uses the same library without one.
    ASSERT_TRUE(Read(Standard("RZTARSK").Version1())) << error;
    EXPECT_EQ(messages, (std::vector<std::string>{"Failed to init DLL functions (Parsing_Info)."}));
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));

    messages.clear();
    B b;
    // The job size includes the plug-in's bytes: 12 as in the Tarsk files without items, and 4 for
    // this one.
    b.Flags(B::kTarsk).JobSize(16).TarskOffsets().PluginItem(kPlugin, 4, "RZTARSK");
    b.TarskJob(B::Task("IDLE"), 10, 1, {7}).TarskJob(B::Task("A"), 30, 1, {8});
    ASSERT_TRUE(Read(b.Prefixed(3))) << error;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"PLUG_A", "PLUG_BCD"}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    // Four raw header items; the last sample has no next record.
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{4, 1}));
    EXPECT_EQ(list.extraInfos[1].values, (std::vector<int>{4, 0}));
}

TEST_F(RazePluginTest, DisabledByInitConfigKeepsLaterValuesInPlace) {
    ASSERT_TRUE(Read(Standard("RZFULL", "FAIL").Version1())) << error;
    // A plug-in that turns down its configuration is dropped without a message, unlike one that
    // can't be loaded. Its four bytes are still skipped, or item 259 would show 111 in place of 5.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{5}));
    EXPECT_EQ(list.extraInfos[1].values, (std::vector<int>{6}));
}

TEST_F(RazePluginTest, PluginItemOfNoBytesIsDisabled) {
    B b;
    b.Flags(B::kOldClock).JobSize(12).PluginItem(kPlugin, 0, "RZFULL").Item(259, 4);
    b.Record(B::Task("IDLE"), 10, 1, {5}).Record(B::Task("A"), 30, 1, {6});
    ASSERT_TRUE(Read(b.Version1())) << error;
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{5}));
    EXPECT_EQ(list.extraInfos[1].values, (std::vector<int>{6}));
}

TEST_F(RazePluginTest, ImplausibleValueListsDisableTheItem) {
    for (const char* init : {"MANY", "NULL"}) {
        // A fresh copy of the library per case: its settings live in it.
        const std::string name = std::string("RZ") + init;
        // dlopen hands back the library already open when asked for the same file again, and with
        // it the static data an earlier case left behind.
        std::filesystem::copy_file(LUMBRIX_RAZE_PLUGIN_FULL, program + "/External/" + name + ".so");
        ASSERT_TRUE(Read(Standard(name, init).Version1())) << error;
        EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"ExtraInfo[0]"})) << init;
        ASSERT_EQ(list.extraInfos.size(), 2u);
        EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{5}));
    }
}

TEST_F(RazePluginTest, NoResultGivesZeros) {
    // A fresh copy of the library: the setting lives in it.
    std::filesystem::copy_file(LUMBRIX_RAZE_PLUGIN_FULL, program + "/External/RZNORES.so");
    ASSERT_TRUE(Read(Standard("RZNORES", "NORES").Version1())) << error;
    // A plug-in without a result keeps its columns and fills them with 0; a disabled one loses
    // them.
    EXPECT_EQ(list.extraInfoNames, (std::vector<std::string>{"PLUG_A", "PLUG_BCD", "ExtraInfo[0]"}));
    ASSERT_EQ(list.extraInfos.size(), 2u);
    EXPECT_EQ(list.extraInfos[0].values, (std::vector<int>{0, 0, 5}));
    EXPECT_EQ(list.extraInfos[1].values, (std::vector<int>{0, 0, 6}));
}

TEST_F(RazePluginTest, LoadFailureAndMissingEntryPoints) {
    ASSERT_TRUE(WriteWholeFile(program + "/External/JUNK.so", "not a library"));
    ASSERT_TRUE(Read(Standard("JUNK").Version1())) << error;
    EXPECT_EQ(messages, (std::vector<std::string>{"Failed to load DLL."}));
    messages.clear();
    // A real library without any of the entry points: this program's own
    // platform library.
    Dl_info self{};
    // dladdr returns 0 when no loaded object holds the address, and dli_fname would then give the
    // copy below nothing to work with.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadSharedLibrary), &self), 0);
    std::filesystem::copy_file(self.dli_fname, program + "/External/NOINIT.so");
    ASSERT_TRUE(Read(Standard("NOINIT").Version1())) << error;
    EXPECT_EQ(messages, (std::vector<std::string>{"Failed to init DLL functions."}));
    messages.clear();
    // A Tarsk file naming a library without the Tarsk entry points.
    std::filesystem::copy_file(LUMBRIX_RAZE_PLUGIN_STD, program + "/External/RZSTD.so");
    B b;
    b.Flags(B::kTarsk).JobSize(16).TarskOffsets().PluginItem(kPlugin, 4, "RZSTD");
    b.TarskJob(B::Task("IDLE"), 10, 1, {7});
    ASSERT_TRUE(Read(b.Prefixed(3))) << error;
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Failed to init DLL functions (Parsing_Info_TARSK, Parsing_Header_TARSK)."}));
    EXPECT_TRUE(list.extraInfoNames.empty());
}
