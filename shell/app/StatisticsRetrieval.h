#pragma once
// The target's system statistics read automatically at disconnect (logging
// mode with "[Option] Auto Read Statistics"): the statistics view asks for
// the dynamic statistics, then for the NVRAM statistics, saves both into a
// text file under "Statistics/" in the program folder, named after the
// target build, and only then the connection ends. The main frame drives it
// with the view's two messages (an answer came, "Cancel Auto Read") and
// timer 349; nothing here waits on the thread it runs on.
#include <cstdint>
#include <functional>
#include <string>

#include "ShellServiceTypes.h"

class TargetToolServices;
class TimerService;
struct StatisticViewHandle;

// What the retrieval needs of the main frame.
class StatisticsRetrievalHost {
public:
    // The statistics frame's view; null when the frame is gone.
    virtual StatisticViewHandle* StatisticView() = 0;
    // The statistics frame is closed (its view is gone afterwards).
    virtual void CloseStatisticFrame() = 0;
    // The application's Disconnect with empty texts.
    virtual void Disconnect() = 0;

protected:
    ~StatisticsRetrievalHost() = default;
};

// The names of the target build the file is filed under.
struct StatisticsBuild {
    // The first member of "@PROJECT_NAME@KVN"; without that enumeration the
    // first 6 characters of "TARGET_HW_VERSION_FOR_LUMBRIX"; else empty.
    std::string project;
    // "TARGET_SW_VERSION_FOR_LUMBRIX".
    std::string version;
};

// Local time as the file name shows it (year, month, day, hour, minute,
// second, millisecond).
struct StatisticsTime {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The file of a retrieval: "<folder>B/P/W/P_V_<yyyymmdd_hhmmss_mmm>_Statistics.txt"
// with branch B (the version before ".W"), week W (the version from the
// "W" after the '.'), both empty for a version without ".W". Every part is a
// safe component (SafePathComponent); folder ends with '/'. The three folders are made when
// createFolders (failures are left to the save).
std::string StatisticsFilePath(const std::string& folder, const StatisticsBuild& build, const StatisticsTime& time,
                               bool createFolders);

class StatisticsRetrieval {
public:
    static constexpr int kTimer = 349;
    static constexpr int kAnswerTimeoutMs = 10000;
    // The pause before the save (the view shows the last answer first).
    static constexpr int kSaveDelayMs = 1000;
    // Repeats of one request before the retrieval gives up.
    static constexpr int kRetries = 3;

    // folder: where the "Statistics/" tree goes (the program folder);
    // build and clock are asked when the file is named.
    StatisticsRetrieval(TargetToolsSource tools, TimerService& timers, StatisticsRetrievalHost& host,
                        std::string folder, std::function<StatisticsBuild()> build,
                        std::function<StatisticsTime()> clock);
    StatisticsRetrieval(TargetToolServices& tools, TimerService& timers, StatisticsRetrievalHost& host,
                        std::string folder, std::function<StatisticsBuild()> build,
                        std::function<StatisticsTime()> clock);

    // At disconnect, with the statistics frame shown and its view cleared:
    // asks for the dynamic statistics. False when it could not be asked: the
    // frame is closed and the caller disconnects at once.
    bool Start();
    // UM_STATISTICS_AUTO_SAVE: an answer to the pending request came.
    void OnAnswer();
    // UM_STATISTICS_DONE: "Cancel Auto Read".
    void OnCancel();
    // Timer 349 expired.
    void OnTimer();

    // 0 idle, 1 waiting for the dynamic statistics, 2 for the NVRAM ones.
    int Stage() const { return stage_; }
    int Retries() const { return retries_; }
    // The file of the last save ("" before one).
    const std::string& SavedFile() const { return savedFile_; }

private:
    void StartTimer(int periodMs);
    // Closes the frame and disconnects; back to idle.
    void GiveUp();

    TargetToolsSource tools_;
    TimerService& timers_;
    StatisticsRetrievalHost& host_;
    std::string folder_;
    std::function<StatisticsBuild()> build_;
    std::function<StatisticsTime()> clock_;
    int stage_ = 0;
    int retries_ = 0;
    // The file waiting for the pause before the save; "" when none.
    std::string pendingFile_;
    std::string savedFile_;
};
