/*
 * Checks the retrieval of statistics as a timed sequence of two requests. Start sends the dynamic
 * read; the first OnAnswer sends the NVRAM read, and the second begins a pause, after which the
 * records are saved, the frame closed and the connection ended. One timer drives both the answer
 * time-outs and that pause. The fake timer moves time on at once, and a fixed clock makes the file
 * name predictable. Refused requests, repeated time-outs and a cancel end the sequence without a
 * file. The last tests cover how file paths are built from database texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeTargetToolServices.h"
#include "FakeTimerService.h"
#include "StatisticsRetrieval.h"
#include "TempDir.h"

namespace {

class Host : public StatisticsRetrievalHost {
public:
    StatisticViewHandle* view = nullptr;
    std::vector<std::string> calls;
    StatisticViewHandle* StatisticView() override { return view; }
    void CloseStatisticFrame() override {
        calls.push_back("close");
        // The view is gone once its frame is closed, so a test that starts another retrieval must
        // supply a new handle first.
        view = nullptr;
    }
    void Disconnect() override { calls.push_back("disconnect"); }
};

class StatisticsRetrievalTest : public testing::Test {
protected:
    // The build is read through a callback, so a test may change it after construction. The time
    // is fixed at 2026-03-07 09:05:04.012.
    StatisticsRetrievalTest()
        : retrieval(tools, timers, host, temp.Path(), [this] { return build; },
                    [] { return StatisticsTime{2026, 3, 7, 9, 5, 4, 12}; }) {
        host.view = tools.log.NewHandle<StatisticViewHandle>("statistic");
        // Drops whatever the making of the handle has logged, so tests can compare the complete
        // list of calls.
        tools.log.Clear();
    }
    // Every answer time-out.
    void Expire(int ms = StatisticsRetrieval::kAnswerTimeoutMs) {
        ASSERT_TRUE(timers.AdvanceBy(ms));
    }
    std::string Root() const { return temp.Path() + "/Statistics/"; }

    TempDir temp;
    FakeTargetToolServices tools;
    FakeTimerService timers;
    Host host;
    StatisticsBuild build{"PROJ", "MAIN.W14.20.SP"};
    // Built last, because its constructor is given the members above.
    StatisticsRetrieval retrieval;
    void SetUp() override {
        timers.SetHandler([this](int id) {
            // The fake timer hands over the id that expired; only the retrieval's own timer is
            // passed on.
            if (id == StatisticsRetrieval::kTimer)
                retrieval.OnTimer();
        });
    }
};

TEST_F(StatisticsRetrievalTest, TwoAnswersWriteTheFileAfterAPauseAndDisconnect) {
    ASSERT_TRUE(retrieval.Start());
    EXPECT_EQ(retrieval.Stage(), 1);
    EXPECT_EQ(timers.PeriodOf(349), 10000);
    retrieval.OnAnswer();
    EXPECT_EQ(retrieval.Stage(), 2);
    EXPECT_EQ(timers.PeriodOf(349), 10000);
    retrieval.OnAnswer();
    // The stage is back at 0 while the file is still to be written, so stage 0 alone does not mean
    // that all work is done.
    EXPECT_EQ(retrieval.Stage(), 0);
    // Nothing is saved before the pause has passed.
    EXPECT_FALSE(tools.log.CountNamed("SaveRecordsToFile"));
    EXPECT_TRUE(host.calls.empty());
    // 999 ms and then 1 ms more pin the pause to exactly 1000 ms.
    Expire(999);
    EXPECT_TRUE(host.calls.empty());
    Expire(1);
    // The version is cut before ".W": MAIN.W14.20.SP gives the folders MAIN and W14.20.SP with the
    // project between them. The file name keeps the whole version.
    const std::string file = Root() + "MAIN/PROJ/W14.20.SP/PROJ_MAIN.W14.20.SP_20260307_090504_012_Statistics.txt";
    EXPECT_EQ(tools.log.Calls(),
              (std::vector<std::string>{"RequestDynamicRead statistic1", "RequestNvramRead statistic1",
                                        "SaveRecordsToFile statistic1 " + file}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "disconnect"}));
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "MAIN/PROJ/W14.20.SP"));
    EXPECT_FALSE(timers.IsTimerSet(349));
}

TEST_F(StatisticsRetrievalTest, FourTimeOutsInStageTwoDisconnectWithoutAFile) {
    ASSERT_TRUE(retrieval.Start());
    retrieval.OnAnswer();
    tools.log.Clear();
    // Each of the first three time-outs sends the NVRAM request again and shows the count; the
    // fourth gives up.
    for (int retry = 1; retry <= 3; ++retry) {
        Expire();
        EXPECT_EQ(retrieval.Retries(), retry);
        EXPECT_EQ(tools.log.Last(), "SetStatus statistic1 Retry... (" + std::to_string(retry) + ")");
        EXPECT_TRUE(host.calls.empty());
    }
    EXPECT_EQ(tools.log.Count("RequestNvramRead statistic1"), 3u);
    Expire();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "disconnect"}));
    EXPECT_EQ(retrieval.Stage(), 0);
    EXPECT_EQ(tools.log.CountNamed("SaveRecordsToFile"), 0u);
    EXPECT_FALSE(timers.IsTimerSet(349));
}

TEST_F(StatisticsRetrievalTest, RequestsThatCannotGoOut) {
    // At the start: the frame closes and the caller disconnects.
    tools.requestDynamicReadSent = false;
    EXPECT_FALSE(retrieval.Start());
    EXPECT_EQ(host.calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(timers.IsTimerSet(349));

    // For the NVRAM statistics: the retrieval ends with the connection.
    host.calls.clear();
    host.view = tools.log.NewHandle<StatisticViewHandle>("statistic");
    tools.requestDynamicReadSent = true;
    tools.requestNvramReadSent = false;
    ASSERT_TRUE(retrieval.Start());
    retrieval.OnAnswer();
    // Here the retrieval makes the disconnect itself, since OnAnswer, unlike Start, reports no
    // failure that a caller could act on.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "disconnect"}));
    EXPECT_EQ(retrieval.Stage(), 0);
    EXPECT_FALSE(timers.IsTimerSet(349));
}

TEST_F(StatisticsRetrievalTest, CancelEndsAWaitingRetrievalOnly) {
    // With nothing running a cancel must not close the frame or drop the connection.
    retrieval.OnCancel();
    EXPECT_TRUE(host.calls.empty());
    ASSERT_TRUE(retrieval.Start());
    // Lets one time-out pass, so the cancel meets a retrieval that is already retrying and has to
    // bring the count back to 0.
    Expire();
    retrieval.OnCancel();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "disconnect"}));
    EXPECT_EQ(retrieval.Stage(), 0);
    EXPECT_EQ(retrieval.Retries(), 0);
    EXPECT_FALSE(timers.IsTimerSet(349));
    // A late answer changes nothing.
    retrieval.OnAnswer();
    EXPECT_EQ(host.calls.size(), 2u);
}

TEST_F(StatisticsRetrievalTest, ATimeOutWithoutTheFrameStops) {
    ASSERT_TRUE(retrieval.Start());
    // The frame disappears without the retrieval being told. The next time-out notices, stops the
    // timer and leaves both the stage and the connection as they are.
    host.view = nullptr;
    Expire();
    EXPECT_EQ(retrieval.Stage(), 1);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(timers.IsTimerSet(349));
}

TEST(StatisticsFilePathTest, NamesOfTheBuild) {
    const StatisticsTime t{2026, 12, 31, 23, 59, 58, 7};
    // Slashes, backslashes and line breaks become underscores, and a folder part that is just ".."
    // becomes one underscore. For "...W.." the cut before ".W" leaves ".." and "W..", so the
    // folders are "_", "_" for the project, and "W..".
    const struct {
        const char* project;
        const char* version;
        const char* path;
    } cases[] = {
        {"PROJ", "MAIN.W14.20.SP", "F/MAIN/PROJ/W14.20.SP/PROJ_MAIN.W14.20.SP_20261231_235958_007_Statistics.txt"},
        // Without ".W" the file lies under the project alone.
        {"PROJ", "1.0", "F/PROJ/PROJ_1.0_20261231_235958_007_Statistics.txt"},
        {"", "", "F/__20261231_235958_007_Statistics.txt"},
        // Texts of the database cannot leave the folder.
        {"../..", "../../x.W/../..", "F/.._.._x/.._../W_.._../.._.._.._.._x.W_.._.._20261231_235958_007_Statistics.txt"},
        {"..", "...W..", "F/_/_/W../__...W.._20261231_235958_007_Statistics.txt"},
        {"a\\b\nc", "/etc.W1", "F/_etc/a_b_c/W1/a_b_c__etc.W1_20261231_235958_007_Statistics.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(StatisticsFilePath("F/", {c.project, c.version}, t, false), c.path);
    }
}

TEST_F(StatisticsRetrievalTest, HostileDatabaseTextsStayUnderStatistics) {
    // The length 5 is given because the text contains a zero character; without it the string
    // would end after the two dots.
    build = {std::string("..\0/x", 5), "../../../tmp/evil.W/../../x"};
    ASSERT_TRUE(retrieval.Start());
    retrieval.OnAnswer();
    retrieval.OnAnswer();
    Expire(1000);
    ASSERT_EQ(tools.log.CountNamed("SaveRecordsToFile"), 1u);
    const std::filesystem::path file = retrieval.SavedFile();
    const std::string normal = file.lexically_normal().string();
    EXPECT_EQ(normal.rfind(Root(), 0), 0u) << normal;
    // lexically_normal resolves ".." parts, so equality with the unresolved path shows that the
    // path contained none.
    EXPECT_EQ(file.string(), normal);
    // Walks everything below the temporary folder, so a folder created beside Statistics is
    // noticed as well as a misplaced file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
        EXPECT_EQ(entry.path().string().rfind(temp.Path() + "/Statistics", 0), 0u) << entry.path();
}

} // namespace
