/*
 * Drives the application's option handlers and the dump batch command with fake windows, services
 * and timers, then checks option flags, recorded calls and files on disk. The option-file tests
 * share a fixture and work in the folder GetProgramFolder names, so each writes the file content
 * it starts from; ReadOnlyFolder makes writes there fail for the length of a block. The remaining
 * tests build their own application.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "CLumbrixApp.h"
#include "FakeAppWindows.h"
#include "FakeShellServices.h"
#include "FakeTimerService.h"
#include "ProgramFolder.h"
#include "ProgramOptionFiles.h"
#include "TempDir.h"

namespace {

// A folder nobody may write into while the object lives. The superuser
// writes anyway, so for it every file write fails by the file-size limit.
class ReadOnlyFolder {
public:
    // For an ordinary user the missing write permission is enough. For the superuser a file-size
    // limit of zero makes the writes fail, and that limit holds for the whole process, not just
    // for this folder.
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() == 0) {
            ::getrlimit(RLIMIT_FSIZE, &limit_);
            // Exceeding the limit raises SIGXFSZ, which by default ends the process; with the
            // signal ignored the write just returns an error. This has to come before the limit
            // drops.
            oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
            rlimit none = limit_;
            // The hard limit keeps its value, so the destructor can raise the soft one again.
            none.rlim_cur = 0;
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
    }
    // Objects must go in the reverse order of their making. For the superuser, with two alive, the
    // second has saved a limit of 0 and SIG_IGN, so its destructor puts those back, and the first
    // one's then restores the original values.
    ~ReadOnlyFolder() {
        if (::geteuid() == 0) {
            ::setrlimit(RLIMIT_FSIZE, &limit_);
            std::signal(SIGXFSZ, oldSignal_);
        }
        ::chmod(folder_.c_str(), 0755);
    }

private:
    std::string folder_;
    rlimit limit_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

class AppOptionFilesTest : public testing::Test {
protected:
    void SetUp() override {
        app.SetWindows(&windows);
        folder = GetProgramFolder();
        std::filesystem::create_directories(folder + "/Uplift");
    }
    std::string folder;
    FakeAppWindows windows;
    CLumbrixApp app;
};

TEST_F(AppOptionFilesTest, FilterL1TwiceLeavesOneSectionAtTheEndAndTheOthersAsTheyWere) {
    const std::string others = "; settings\n[LUMBRIX_TRACE]\nl1=1\n\n[LUMBRIX_PARSE_L1]\nparse_L1=1\n[VIEW]\nfont=9\n";
    ASSERT_TRUE(WriteWholeFile(ProgramConfigPath(), others));
    ASSERT_TRUE(app.m_bParseL1);
    ASSERT_TRUE(app.OnFilterL1Option());
    EXPECT_FALSE(app.m_bParseL1);
    ASSERT_TRUE(app.OnFilterL1Option());
    EXPECT_TRUE(app.m_bParseL1);
    EXPECT_EQ(ReadWholeFile(ProgramConfigPath()),
              "; settings\n[LUMBRIX_TRACE]\nl1=1\n\n[VIEW]\nfont=9\n\n[LUMBRIX_PARSE_L1]\nparse_L1=1\n");
    ASSERT_TRUE(app.OnFilterL1Option());
    // A new application starts with the option on, so finding it off here shows that the third
    // switch reached the file.
    CLumbrixApp next;
    next.ReadUpdateConfig();
    EXPECT_FALSE(next.m_bParseL1);
}

TEST_F(AppOptionFilesTest, AWriteThatFailsLeavesFileAndOptionAsTheyWere) {
    const std::string config = "[A]\na=1\n";
    const std::string uplift = "[UPDATE_CONFIG]\ncheck_update = 1\n";
    ASSERT_TRUE(WriteWholeFile(ProgramConfigPath(), config));
    ASSERT_TRUE(WriteWholeFile(UpliftSettingsPath(), uplift));
    {
        ReadOnlyFolder lockConfig(folder);
        ReadOnlyFolder lockUplift(folder + "/Uplift");
        EXPECT_FALSE(app.OnFilterL1Option());
        EXPECT_FALSE(app.OnDisableUpdaterOption());
    }
    EXPECT_TRUE(app.m_bParseL1);
    EXPECT_FALSE(app.m_bUpdateCheckDisabled);
    EXPECT_EQ(ReadWholeFile(ProgramConfigPath()), config);
    EXPECT_EQ(ReadWholeFile(UpliftSettingsPath()), uplift);
    EXPECT_EQ(windows.Count("ShowMessage Failed to open tmp Uplift.ini."), 1u);
    // No temporary file stays behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".ini."), std::string::npos) << entry.path();

    // Written: the option follows.
    EXPECT_TRUE(app.OnDisableUpdaterOption());
    EXPECT_TRUE(app.m_bUpdateCheckDisabled);
    EXPECT_EQ(ReadWholeFile(UpliftSettingsPath()), "[UPDATE_CONFIG]\ncheck_update = never\n");
}

TEST_F(AppOptionFilesTest, OnlyALowerCaseNeverDisablesTheUpdateCheck) {
    // The value must be exactly "never" once surrounding blanks and quotes are gone. The empty
    // line leaves the section without the key, which counts as not disabled.
    const struct {
        const char* line;
        bool disabled;
    } cases[] = {
        {"check_update = never", true},   {"check_update=never", true},  {"check_update = Never", false},
        {"check_update = NEVER", false},  {"check_update = 1", false},   {"check_update = never ever", false},
        {"check_update = \"never\"", true}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(WriteWholeFile(UpliftSettingsPath(), std::string("[UPDATE_CONFIG]\n") + c.line + "\n"));
        // Starts from the opposite value, so a read that leaves the flag alone fails in every
        // case.
        app.m_bUpdateCheckDisabled = !c.disabled;
        app.ReadUpdateConfig();
        EXPECT_EQ(app.m_bUpdateCheckDisabled, c.disabled);
    }
}

} // namespace

namespace {

TEST(DumpBatchTest, TheBatchDialogReadsWithTheConversionType) {
    FakeShellServices fakes;
    FakeAppWindows windows;
    CLumbrixApp app;
    app.SetWindows(&windows);
    app.SetServices(&fakes.services);
    app.m_nConversionType = 2;
    app.m_bOfflineParse = true;
    app.OnOpenDumpFileBatch();
    // The log holds the conversion type and the number of files: 2 and 0 here, 2 and 2 once two
    // dump files are set.
    EXPECT_EQ(fakes.targetTools.log.Last(), "RunReadDumpFileBatch 2 0");
    EXPECT_TRUE(app.m_bReadingDumpFile);
    EXPECT_FALSE(app.m_bOfflineParse);
    EXPECT_FALSE(app.m_bBatchDumpReading);

    // The settings file's dump files: the dialog starts on them by itself.
    app.m_dumpFiles = {"/logs/a.dmp", "/logs/b.dmp"};
    app.RunDumpBatchFromSettings();
    EXPECT_EQ(fakes.targetTools.log.Last(), "RunReadDumpFileBatch 2 2");
}

} // namespace

namespace {

TEST(AutoGdiSnapshotTest, TheIntervalSetsTimer267AndCancelLeavesItOff) {
    FakeTimerService timers;
    CLumbrixApp app;
    app.SetTimers(&timers);
    // The period is in milliseconds: 1 h 30 min is 90 * 60000 = 5400000. An accepted 0:00 leaves
    // the snapshot off, as cancelling does even with 1:30 entered. The last case has to end
    // switched on, because the switch-off after the loop starts from it.
    const struct {
        bool answer;
        int hours, minutes;
        bool on;
        int period;
    } cases[] = {
        {true, 1, 30, true, 5400000}, {false, 1, 30, false, 0}, {true, 0, 0, false, 0}, {true, 0, 1, true, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // The handler toggles, so an option left on by the case before would be switched off
        // without asking.
        app.m_bAutoGdiSnapshot = false;
        timers.KillTimer(CLumbrixApp::kGdiSnapshotTimer);
        app.OnAutoGdiSnapshot([&](int& hours, int& minutes) {
            hours = c.hours;
            minutes = c.minutes;
            return c.answer;
        });
        EXPECT_EQ(app.m_bAutoGdiSnapshot, c.on);
        EXPECT_EQ(timers.PeriodOf(CLumbrixApp::kGdiSnapshotTimer), c.period);
    }
    // Off again: the timer stops; the dialog is not asked.
    app.OnAutoGdiSnapshot([](int&, int&) {
        ADD_FAILURE() << "asked";
        return false;
    });
    EXPECT_FALSE(app.m_bAutoGdiSnapshot);
    EXPECT_FALSE(timers.IsTimerSet(CLumbrixApp::kGdiSnapshotTimer));
}

} // namespace

namespace {

// The QBR master switch needs a default log path: with one it just flips;
// without, the dialog is asked, and no path given leaves it off with the
// message.
TEST(QbrMasterOptionTest, SwitchingOnNeedsADefaultLogPath) {
    // In the first case the dialog is not asked, so its answer is unused. In the last it is
    // accepted with an empty path, which has the same outcome as cancelling it.
    const struct {
        const char* name;
        std::string base;   // the default log path before
        bool answers;       // the dialog is accepted
        std::string chosen; // with this path
        bool on;
        std::string baseAfter;
        bool asked, failed;
    } cases[] = {
        {"a path is set", "/logs", false, "", true, "/logs", false, false},
        {"the dialog gives one", "", true, "/saved", true, "/saved", true, false},
        {"the dialog is cancelled", "", false, "", false, "", true, true},
        {"the dialog gives none", "", true, "", false, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAppWindows windows;
        CLumbrixApp app;
        app.SetWindows(&windows);
        app.m_strAutoSaveBase = c.base;
        windows.autoSaveBaseAnswers = c.answers;
        windows.autoSaveBase = c.chosen;
        app.OnQbrMasterOption();
        EXPECT_EQ(app.m_bQbrMaster, c.on);
        EXPECT_EQ(app.m_strAutoSaveBase, c.baseAfter);
        EXPECT_EQ(windows.Called("AskAutoSaveBase"), c.asked);
        EXPECT_EQ(windows.Called(std::string("ShowMessage ") + CLumbrixApp::kMasterModeFailedText), c.failed);
        // Off again without a question.
        if (app.m_bQbrMaster) {
            // Forgets the calls made while switching on, so that the emptiness check covers the
            // switching off alone.
            windows.calls.clear();
            app.OnQbrMasterOption();
            EXPECT_FALSE(app.m_bQbrMaster);
            EXPECT_TRUE(windows.calls.empty());
        }
    }
}

} // namespace
