/*
 * Runs the statistics retrieval as a small state machine driven by answers, a cancel and one
 * timer. Start sends the first request, and OnAnswer sends the second and then names the file. The
 * timer has two meanings, told apart by pendingFile_: when it is set, OnTimer saves the file and
 * disconnects; when it is empty, OnTimer repeats the unanswered request of stage_ or gives up.
 */
#include "StatisticsRetrieval.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "PathComponent.h"
#include "TargetToolServices.h"
#include "TimerService.h"

std::string StatisticsFilePath(const std::string& folder, const StatisticsBuild& build, const StatisticsTime& time,
                               bool createFolders) {
    const std::string project = SafePathComponent(build.project);
    const std::string version = SafePathComponent(build.version);
    std::string branch, week;
    // Splits at the first ".W" and drops the dot: "AB.W10.2" gives branch "AB" and week "W10.2"
    // before SafePathComponent is applied.
    if (const size_t w = build.version.find(".W"); w != std::string::npos) {
        branch = SafePathComponent(build.version.substr(0, w));
        week = SafePathComponent(build.version.substr(w + 1));
    }
    // Empty parts leave no folder level of their own.
    std::string path = folder;
    for (const std::string& part : {branch, project, week}) {
        if (part.empty())
            continue;
        path += part + "/";
        // mkdir makes one level only, so the folders are created from the outermost inwards. A
        // folder that already exists just makes the call fail, which does no harm.
        if (createFolders)
            ::mkdir(path.c_str(), 0755);
    }
    char stamp[64];
    // The remainders keep each field within its width, so the stamp always has 19 characters, such
    // as 20240305_140709_042.
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u_%02u%02u%02u_%03u", time.year % 10000, time.month % 100,
                  time.day % 100, time.hour % 100, time.minute % 100, time.second % 100, time.millisecond % 1000);
    return path + project + "_" + version + "_" + stamp + "_Statistics.txt";
}

// The source made here returns the same object on each call and holds it by reference, so tools
// must outlive the retrieval.
StatisticsRetrieval::StatisticsRetrieval(TargetToolServices& tools, TimerService& timers,
                                         StatisticsRetrievalHost& host, std::string folder,
                                         std::function<StatisticsBuild()> build,
                                         std::function<StatisticsTime()> clock)
    : StatisticsRetrieval([&tools]() -> TargetToolServices& { return tools; }, timers, host, std::move(folder),
                          std::move(build), std::move(clock)) {}

StatisticsRetrieval::StatisticsRetrieval(TargetToolsSource tools, TimerService& timers,
                                         StatisticsRetrievalHost& host, std::string folder,
                                         std::function<StatisticsBuild()> build,
                                         std::function<StatisticsTime()> clock)
    : tools_(std::move(tools)), timers_(timers), host_(host), folder_(std::move(folder)), build_(std::move(build)),
      clock_(std::move(clock)) {
    // "/opt/app" becomes "/opt/app/Statistics/"; an empty folder gets no slash and gives the
    // relative "Statistics/".
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
    folder_ += "Statistics/";
}

void StatisticsRetrieval::StartTimer(int periodMs) {
    timers_.SetTimer(kTimer, periodMs);
}

void StatisticsRetrieval::GiveUp() {
    timers_.KillTimer(kTimer);
    // The state is idle before the host is called, so an OnCancel that arrives from inside those
    // calls returns at once.
    stage_ = 0;
    retries_ = 0;
    pendingFile_.clear();
    host_.CloseStatisticFrame();
    host_.Disconnect();
}

bool StatisticsRetrieval::Start() {
    StatisticViewHandle* view = host_.StatisticView();
    if (!view || !tools_().RequestDynamicRead(view)) {
        host_.CloseStatisticFrame();
        return false;
    }
    StartTimer(kAnswerTimeoutMs);
    retries_ = 0;
    stage_ = 1;
    return true;
}

void StatisticsRetrieval::OnAnswer() {
    timers_.KillTimer(kTimer);
    StatisticViewHandle* view = host_.StatisticView();
    switch (stage_) {
    case 1:
        // The NVRAM request that cannot go out ends the retrieval: nothing
        // would ever move it on.
        if (!view || !tools_().RequestNvramRead(view)) {
            GiveUp();
            return;
        }
        StartTimer(kAnswerTimeoutMs);
        retries_ = 0;
        stage_ = 2;
        return;
    case 2: {
        stage_ = 0;
        retries_ = 0;
        ::mkdir(folder_.c_str(), 0755);
        // The name is fixed when the second answer comes, so its time is that of the answer and
        // not of the later save.
        const std::string file = StatisticsFilePath(folder_, build_ ? build_() : StatisticsBuild{},
                                                    clock_ ? clock_() : StatisticsTime{}, true);
        if (!view) {
            host_.Disconnect();
            return;
        }
        // The save follows after a pause, on the timer.
        pendingFile_ = file;
        StartTimer(kSaveDelayMs);
        return;
    }
    default:
        return;
    }
}

void StatisticsRetrieval::OnCancel() {
    // Stage 0 includes the pause before the save, so a cancel during it has no effect.
    if (stage_ == 0)
        return;
    GiveUp();
}

void StatisticsRetrieval::OnTimer() {
    timers_.KillTimer(kTimer);
    StatisticViewHandle* view = host_.StatisticView();
    // Tested before the stage, because stage_ is already 0 while a file waits to be saved.
    if (!pendingFile_.empty()) {
        const std::string file = std::move(pendingFile_);
        // A moved-from string has no guaranteed content, and an empty pendingFile_ is what marks
        // that no save is due.
        pendingFile_.clear();
        if (view) {
            tools_().SaveRecordsToFile(view, file);
            savedFile_ = file;
            host_.CloseStatisticFrame();
        }
        host_.Disconnect();
        return;
    }
    if (!view || stage_ == 0)
        return;
    // One request goes out at most four times, the first and three repeats, 10 seconds apart, so
    // giving up comes after about 40 seconds. The count starts again for the second request.
    if (retries_ >= kRetries) {
        GiveUp();
        return;
    }
    if (stage_ == 1)
        tools_().RequestDynamicRead(view);
    else
        tools_().RequestNvramRead(view);
    // A repeat counts even when it could not be sent, which keeps the number of attempts bounded.
    ++retries_;
    tools_().SetStatus(view, "Retry... (" + std::to_string(retries_) + ")");
    StartTimer(kAnswerTimeoutMs);
}
