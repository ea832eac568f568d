#pragma once
// The engine's settings from "config.ini" in the program folder, and its
// diagnostic log files. One process-wide object, built at program start.
//
// The statistics reports of the frame splitters and the diagnostic texts of
// the decoders are written from several threads, so the log streams are
// guarded by a lock.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Categories of the diagnostic logs.
enum DiagnosticCategory : int {
    CT_ERROR = 0,
    CT_WARN = 1,
    CT_INFO = 2,
    CT_PS_STATISTICS = 3,
    CT_L1_STATISTICS = 4,
};
constexpr int kDiagnosticCategoryCount = 5;
constexpr int kDiagnosticFileCount = 5;

class EngineConfig;

class DiagnosticLog {
public:
    explicit DiagnosticLog(EngineConfig& owner) : owner_(owner) {}
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // (Re)opens the log files named in the "LUMBRIX_TRACE" section.
    void Open();
    // Closes every log file; categories write nowhere until the next Open.
    void Close();
    void WriteText(int category, std::string_view text);
    // "---- " and the local time as ctime prints it.
    void WriteTimeStamp(int category);
    bool HasStream(int category) const;
    // Rewrites the "LUMBRIX_TRACE" section of config.ini and reopens the logs.
    bool WriteDefaultSection(bool l1On, bool psOn, bool ownDirectory, const std::string& directory,
                             bool showAvg);
    // Moves the temporary statistics log into "<log name without extension>_sts.log".
    bool AppendStatistics(const std::string& logFileName);

    std::string TempStatsPath() const;
    std::string LastLogPath() const;
    int ShowAverages() const;

private:
    void CloseLocked();

    EngineConfig& owner_;
    mutable std::mutex mutex_;
    std::map<int, FILE*> files_;
    FILE* categories_[kDiagnosticCategoryCount] = {};
    // Bit c set while category c has a file: HasStream answers from it
    // without the lock (the statistics ask for every frame).
    std::atomic<uint32_t> streams_{0};
};

class EngineConfig {
public:
    // The process-wide object, reading config.ini of the program folder.
    static EngineConfig& Global();

    // Reads the given file (the program folder's config.ini when empty). The
    // temporary statistics log goes to tempFolder (the program folder when empty).
    // Without a file of its own the object follows the program folder: it is
    // looked up again at each use, so a folder set after the first use (or a
    // test's own folder) is the one read.
    explicit EngineConfig(const std::string& iniPath = {}, const std::string& tempFolder = {});
    ~EngineConfig();

    // Reads the keys again; 1 when there is no file path, else 0.
    int Load();
    DiagnosticLog& Log() { return log_; }
    const DiagnosticLog& Log() const { return log_; }

    // Interval of the XON timer in ms (0: no timer): 1,000 when the target
    // forces XON, else the configured value, at least 1,000.
    int XonTimerInterval(bool targetForcesXon) const;

    std::string IniPath() const;
    std::string TempFolder() const;

    std::string benchmarkFile;
    int32_t xonInterval = 0;
    std::string dccArm0Description;
    std::string dccArm0Id;
    int32_t dccArm0BlockSize = 0;
    int32_t dccArm0BlockCount = 0;
    std::string traceArm0Description;
    std::string traceShmId;
    int32_t traceShmBlockSize = 0;
    int32_t traceShmBlockCount = 0;
    std::string tempStatsPath;
    std::string lastLogPath;
    int32_t showAverages = 0;
    int32_t memoryDumpReadTimeout = 0;
    int32_t memoryDumpQueryTimeout = 0;
    int32_t memoryDumpRazeConfigTimeout = 0;
    int32_t autoClearDisabled = 1;
    int32_t sleepModeAfterUpload = 1;

private:
    friend class DiagnosticLog;
    // Empty: the program folder's config.ini, and that folder.
    std::string iniPath_;
    std::string tempFolder_;
    DiagnosticLog log_;
};
