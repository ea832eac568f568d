// The dialog's logic without a window: the two commands, a dropped dump, the
// recent paths in "profile.ini", F5 and the log, and a cancelled extraction,
// driven through a host that answers the choosers from a script.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SymharvestDialogModel.h"
#include "SymharvestFixtures.h"
#include "TempDir.h"

namespace {
namespace fs = std::filesystem;

const std::string kDialogVersion = "(SHORT)(S1)(SF)(ST)";

class ScriptedSymharvestHost : public SymharvestDialogHost {
public:
    std::string ChooseFile(const std::string& filter, const std::string& initialName) override {
        fileRequests.push_back({filter, initialName});
        if (files.empty())
            return std::string();
        std::string answer = files.front();
        files.pop_front();
        return answer;
    }
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& folder) override {
        folderRequests.push_back({title, initialFolder});
        if (!folderAnswer)
            return false;
        folder = *folderAnswer;
        return true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void Refresh() override { ++refreshes; }
    void JobStarted() override { ++started; }
    void JobEnded() override { ++ended; }

    std::deque<std::string> files;                          // "" cancels
    std::vector<std::pair<std::string, std::string>> fileRequests; // filter, initial name
    std::optional<std::string> folderAnswer;                // none cancels
    std::vector<std::pair<std::string, std::string>> folderRequests; // title, initial folder
    std::vector<std::string> messages;
    int refreshes = 0, started = 0, ended = 0;
};

std::string RecentValue(const char* name) {
    return GetProfileString(SymharvestDialogModel::kProfileSection, name, "");
}

class SymharvestDialogModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No recent path of an earlier test in this process.
        WritePrivateProfileString(SymharvestDialogModel::kProfileSection, nullptr, nullptr, ProfilePath());
        dump_ = dir_.File("MemoryDump.bin");
        ASSERT_TRUE(WriteWholeFile(dump_, Version4Container({{"sys_mem", 0, SysMemWithLoadInfo(kDialogVersion)},
                                                              {"raze", 0x800, PatternBytes(700, 9)}})));
        fs::create_directories(dir_.File("out"));
    }
    std::string Elf(const std::string& name, const std::string& branch) {
        std::string error;
        const std::string o =
            CompileElfObject(dir_.Path(), name, VersionStringsSource(branch, "S1", "SF", "ST"), false, error);
        EXPECT_FALSE(o.empty()) << error;
        return o;
    }

    TempDir dir_;
    std::string dump_;
    ScriptedSymharvestHost host_;
    SymharvestDialogModel model_{host_, ProgramFilePath("Symharvest.log")};
};
} // namespace

// "Extract Memory and Save": the folder chooser starts at the dump's folder;
// the regions land in the chosen folder, the load information in its field,
// the dump in "RecentFile".
TEST_F(SymharvestDialogModelTest, ExtractMemoryAndSave) {
    model_.binPath = dump_;
    host_.folderAnswer = dir_.File("out");
    model_.OnExtractMemoryAndSave();
    EXPECT_TRUE(model_.Busy());
    model_.WaitForJob();
    ASSERT_EQ(host_.folderRequests.size(), 1u);
    EXPECT_EQ(host_.folderRequests[0].first, "Set Output Path");
    EXPECT_EQ(host_.folderRequests[0].second, dir_.Path() + "/");
    EXPECT_EQ(ReadWholeFile(dir_.File("out/sys_mem_0x00000000.bin")), SysMemWithLoadInfo(kDialogVersion));
    EXPECT_EQ(ReadWholeFile(dir_.File("out/sla_mem.bin")), PatternBytes(700, 9));
    EXPECT_EQ(model_.BinVersion(), kDialogVersion);
    EXPECT_EQ(model_.Status(), "Finish.");
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(RecentValue("RecentFile"), dump_);
    EXPECT_EQ(host_.started, 1);
    EXPECT_EQ(host_.ended, 1);
}

// Missing paths end the command silently; an empty edit asks for the dump
// first (offering "MemoryDump.bin", or the recent dump while its file exists);
// a bare file name starts the folder chooser in the current folder.
TEST_F(SymharvestDialogModelTest, PathsAskedForAndCancelled) {
    // No dump chosen: no folder asked, nothing run.
    model_.OnExtractMemoryAndSave();
    ASSERT_EQ(host_.fileRequests.size(), 1u);
    EXPECT_EQ(host_.fileRequests[0].first, "bin Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    EXPECT_EQ(host_.fileRequests[0].second, "MemoryDump.bin");
    EXPECT_TRUE(host_.folderRequests.empty());
    // The folder chooser cancelled: nothing run, the version fields cleared.
    host_.files = {dump_};
    model_.OnExtractMemoryAndSave();
    EXPECT_EQ(model_.binPath, dump_);
    EXPECT_EQ(host_.folderRequests.size(), 1u);
    EXPECT_EQ(host_.started, 0);
    EXPECT_EQ(model_.BinVersion(), "");
    // A bare name.
    model_.binPath = "MemoryDump.bin";
    model_.OnExtractMemoryAndSave();
    ASSERT_EQ(host_.folderRequests.size(), 2u);
    EXPECT_EQ(host_.folderRequests[1].second, "./");

    // The recent dump is offered while it exists.
    SymharvestDialogModel::SaveRecentPath("RecentFile", dump_);
    model_.binPath.clear();
    model_.OnExtractVersionAndCompare();
    EXPECT_EQ(host_.fileRequests.back().second, dump_);
    fs::remove(dump_);
    model_.OnExtractVersionAndCompare();
    EXPECT_EQ(host_.fileRequests.back().second, "MemoryDump.bin");
    // The ELF dialog comes only with a dump, without a recent image empty.
    host_.files = {dir_.File("x.bin"), ""};
    model_.OnExtractVersionAndCompare();
    EXPECT_EQ(host_.fileRequests.back().first, "elf Files (*.elf)|*.elf|All Files (*.*)|*.*||");
    EXPECT_EQ(host_.fileRequests.back().second, "");
    EXPECT_EQ(host_.started, 0);
}

// "&Extract Version and Compare" reads only the dump's load information,
// writes no region, shows both versions and the check's result; the image is
// kept as "RecentFileElf" when it could be read.
TEST_F(SymharvestDialogModelTest, ExtractVersionAndCompare) {
    if (!HaveCompiler())
        GTEST_SKIP() << "gcc is not installed";
    const std::string noLoadInfo = dir_.File("plain.bin");
    ASSERT_TRUE(WriteWholeFile(noLoadInfo, Version4Container({{"sys_mem", 0, PatternBytes(900, 2)}})));
    const std::string same = Elf("same", "SHORT"), other = Elf("other", "OTHER");
    const std::string cut = dir_.File("cut.bin");
    ASSERT_TRUE(WriteWholeFile(cut, EntryContainer("DBGINFOV3", {{"sys_mem", {"abcdef"}}}).substr(0, 20)));
    struct Case {
        std::string dump, elf, binVersion, elfVersion, message;
        bool keptAsRecent;
    };
    const std::vector<Case> cases = {
        {dump_, same, kDialogVersion, kDialogVersion, "Pass version check.", true},
        {dump_, other, kDialogVersion, "(OTHER)(S1)(SF)(ST)", "Fail version check (Versions of bin and elf are different)!",
         true},
        {noLoadInfo, other, "N/A. No load information.", "(OTHER)(S1)(SF)(ST)",
         "Pass version check (No load information).", true},
        {dump_, dir_.File("missing.elf"), kDialogVersion, "", "Could not open the elf file.", false},
        // A damaged dump: its error, and no verdict on the versions.
        {cut, same, "N/A. No load information.", "", "File Format Error.", false},
    };
    const auto before = std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator());
    for (const Case& c : cases) {
        WriteProfileString(SymharvestDialogModel::kProfileSection, "RecentFileElf", "");
        host_.messages.clear();
        model_.binPath = c.dump;
        model_.elfPath = c.elf;
        model_.OnExtractVersionAndCompare();
        model_.WaitForJob();
        EXPECT_EQ(model_.BinVersion(), c.binVersion) << c.message;
        EXPECT_EQ(model_.ElfVersion(), c.elfVersion) << c.message;
        EXPECT_EQ(host_.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(model_.Status(), "Finish.");
        EXPECT_EQ(RecentValue("RecentFileElf"), c.keptAsRecent ? c.elf : "") << c.message;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), before);
    EXPECT_TRUE(fs::is_empty(dir_.File("out")));
}

// A dropped ".bin" is extracted into its own folder with its regions written,
// whatever ran before; ".BIN" and other names are ignored.
TEST_F(SymharvestDialogModelTest, DroppedFiles) {
    fs::create_directories(dir_.File("drop"));
    const std::string upper = dir_.File("drop/DUMP.BIN"), lower = dir_.File("drop/dump.bin");
    const std::string bytes = EntryContainer("DBGINFOV2", {{"sys_mem", {"[LoadInfo](A)(B)(C)(D)"}}, {"b", {"bb"}}});
    ASSERT_TRUE(WriteWholeFile(upper, bytes));
    ASSERT_TRUE(WriteWholeFile(lower, bytes));
    EXPECT_FALSE(model_.OnDropFiles(upper));
    EXPECT_FALSE(model_.OnDropFiles(dir_.File("drop/dump.bin.txt")));
    EXPECT_EQ(host_.started, 0);
    EXPECT_EQ(model_.binPath, "");

    // After a version-only run, a drop still writes the regions.
    model_.binPath = lower;
    model_.elfPath = dir_.File("missing.elf");
    model_.OnExtractVersionAndCompare();
    model_.WaitForJob();
    EXPECT_FALSE(fs::exists(dir_.File("drop/b.bin")));
    model_.binPath.clear();
    ASSERT_TRUE(model_.OnDropFiles(lower));
    EXPECT_FALSE(model_.OnDropFiles(lower)) << "a second drop while the first runs";
    model_.WaitForJob();
    EXPECT_EQ(model_.binPath, lower);
    EXPECT_EQ(ReadWholeFile(dir_.File("drop/b.bin")), "bb");
    EXPECT_EQ(ReadWholeFile(dir_.File("drop/sys_mem.bin")), "[LoadInfo](A)(B)(C)(D)");
    EXPECT_EQ(model_.BinVersion(), "(A)(B)(C)(D)");
    EXPECT_EQ(model_.Status(), "Finish.");
}

// The recent paths come back exactly (blanks at either end, quotes); a path
// whose file is gone, a directory or an over-long value is not offered; a path
// with a line end is not stored.
TEST_F(SymharvestDialogModelTest, RecentPaths) {
    struct Case {
        std::string file; // created under the folder, "" none
        bool offered;
    };
    const std::vector<Case> cases = {
        {" dump one.bin ", true},
        {"\"quoted\".bin", true},
        {"dir", false},
        {std::string(240, 'n') + "/" + std::string(240, 'm') + "/" + std::string(240, 'o') + "/" +
             std::string(240, 'p') + "/" + std::string(240, 'q'),
         false},
    };
    for (const Case& c : cases) {
        const std::string path = dir_.File(c.file);
        if (c.file == "dir") {
            fs::create_directories(path);
        } else {
            fs::create_directories(fs::path(path).parent_path());
            ASSERT_TRUE(WriteWholeFile(path, "x"));
        }
        SymharvestDialogModel::SaveRecentPath("RecentFile", path);
        std::string offered = "unchanged";
        SymharvestDialogModel::LoadRecentPath("RecentFile", offered);
        EXPECT_EQ(offered, c.offered ? path : "unchanged") << c.file;
    }
    SymharvestDialogModel::SaveRecentPath("RecentFileElf", dump_);
    SymharvestDialogModel::SaveRecentPath("RecentFileElf", dump_ + "\nx");
    std::string offered;
    SymharvestDialogModel::LoadRecentPath("RecentFileElf", offered);
    EXPECT_EQ(offered, dump_);
    EXPECT_NE(ReadWholeFile(ProfilePath()).find("[Symharvest]"), std::string::npos);
}

// The log is rotated when the dialog is made; lines are appended only after
// F5, by the entry readers.
TEST_F(SymharvestDialogModelTest, F5SwitchesTheLogOn) {
    const std::string log = ProgramFilePath("Symharvest.log");
    ASSERT_TRUE(WriteWholeFile(log, "old"));
    ScriptedSymharvestHost host;
    SymharvestDialogModel model(host, log);
    EXPECT_EQ(ReadWholeFile(log + ".bak"), "old");
    EXPECT_FALSE(fs::exists(log));
    ASSERT_TRUE(WriteWholeFile(dir_.File("v3.bin"), EntryContainer("DBGINFOV3", {{"a", {"x"}}})));
    ASSERT_TRUE(model.OnDropFiles(dir_.File("v3.bin")));
    model.WaitForJob();
    EXPECT_FALSE(fs::exists(log));
    model.OnKeyF5();
    ASSERT_TRUE(model.OnDropFiles(dir_.File("v3.bin")));
    model.WaitForJob();
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("File name size: 1, File name: a.bin."), std::string::npos) << text;
    EXPECT_EQ(text[0], '\n');
}

// Cancelling stops the readers before their next chunk: finished regions
// stay, the one being written is removed, nothing is reported or remembered.
TEST_F(SymharvestDialogModelTest, CancelledExtraction) {
    struct Case {
        std::string what, container;
        std::vector<std::string> kept, removed;
    };
    const std::vector<Case> cases = {
        {"between entries", EntryContainer("DBGINFOV2", {{"a", {"aaa"}}, {"b", {"bbb"}}}), {"a.bin"}, {"b.bin"}},
        {"inside a block", Version4Container({{"sys_mem", 0, NoiseBytes(3u << 20, 1)}}), {},
         {"sys_mem_0x00000000.bin"}},
    };
    model_.SetProgressHook([this] { model_.CancelJob(); });
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteWholeFile(dump_, c.container));
        fs::remove_all(dir_.File("out"));
        fs::create_directories(dir_.File("out"));
        model_.binPath = dump_;
        host_.folderAnswer = dir_.File("out");
        model_.OnExtractMemoryAndSave();
        model_.WaitForJob();
        EXPECT_EQ(model_.Status(), "Cancelled.") << c.what;
        EXPECT_TRUE(host_.messages.empty()) << c.what;
        EXPECT_EQ(model_.BinVersion(), "") << c.what;
        for (const std::string& name : c.kept)
            EXPECT_TRUE(fs::exists(dir_.File("out/" + name))) << c.what << ' ' << name;
        for (const std::string& name : c.removed)
            EXPECT_FALSE(fs::exists(dir_.File("out/" + name))) << c.what << ' ' << name;
    }
    EXPECT_EQ(RecentValue("RecentFile"), "");
}
