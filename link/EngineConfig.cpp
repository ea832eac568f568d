/*
 * Loads the engine's settings from an ini file and runs the diagnostic log that the same file
 * configures. EngineConfig owns the log, and the log reaches back through owner_ for the ini path,
 * the temporary folder and the fields it fills in. DiagnosticLog::Open maps numbered files to
 * message categories, and the write methods then append to them under a mutex. Methods that change
 * the ini or copy the statistics close the log first and normally open it again afterwards, which
 * rereads the configuration.
 */
#include "EngineConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "IniFile.h"
#include "ProgramFolder.h"

namespace {
const char* const kCategoryKeys[kDiagnosticCategoryCount] = {"CT_ERROR", "CT_WARN", "CT_INFO",
                                                             "CT_PS_STATISTICS", "CT_L1_STATISTICS"};
const char kTraceSection[] = "LUMBRIX_TRACE";

// A time-out the file gives in seconds, in milliseconds; a number of seconds
// whose milliseconds an int cannot hold is held at the largest that fits.
int32_t Milliseconds(const IniFile& ini, const char* key) {
    // The limit is 2147483 seconds. A setting of 3000000 becomes 2147483000 ms, where multiplying
    // it directly would overflow.
    constexpr int32_t kMaxSeconds = INT32_MAX / 1000;
    const int32_t seconds = ini.GetInt("LUMBRIX_TIME_OUT", key, 0);
    return std::clamp(seconds, -kMaxSeconds, kMaxSeconds) * 1000;
}
} // namespace

// Built on the first call and shared from then on; the language makes that first construction
// thread-safe.
EngineConfig& EngineConfig::Global() {
    static EngineConfig config;
    return config;
}

EngineConfig::EngineConfig(const std::string& iniPath, const std::string& tempFolder)
    : iniPath_(iniPath), tempFolder_(tempFolder), log_(*this) {
    // With an explicit ini path and no folder given, temporary files go beside the ini. With
    // neither, TempFolder works the folder out at each call.
    if (tempFolder_.empty() && !iniPath_.empty())
        tempFolder_ = std::filesystem::path(iniPath_).parent_path().string();
    Load();
}

std::string EngineConfig::IniPath() const {
    return iniPath_.empty() ? ProgramFilePath("config.ini") : iniPath_;
}

std::string EngineConfig::TempFolder() const {
    return tempFolder_.empty() ? std::filesystem::path(IniPath()).parent_path().string() : tempFolder_;
}

EngineConfig::~EngineConfig() {
    // The log is closed before its temporary file is deleted. The error_code form of remove is
    // needed because an exception leaving a destructor would end the program.
    log_.Close();
    if (!tempStatsPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(tempStatsPath, ec);
    }
}

// Returns 1 when there is no ini path, leaving the fields as they were, and 0 otherwise. Keys that
// are absent take the defaults given here.
int EngineConfig::Load() {
    const std::string iniPath = IniPath();
    if (iniPath.empty())
        return 1;
    const IniFile ini = IniFile::Load(iniPath);
    benchmarkFile = ini.GetString(kTraceSection, "BENCHMARK_DMP", "");
    xonInterval = ini.GetInt("UART", "SWFC_SEND_XON_INTERVAL", 0);
    memoryDumpReadTimeout = Milliseconds(ini, "MEMORY_DUMP_READ");
    memoryDumpQueryTimeout = Milliseconds(ini, "MEMORY_DUMP_QUERY");
    memoryDumpRazeConfigTimeout = Milliseconds(ini, "MEMORY_DUMP_GET_RAZE_CONFIG");
    // Only the word "false", in any case, gives 0; any other text or a missing key gives 1.
    autoClearDisabled =
        EqualsNoCase(ini.GetString("LUMBRIX_TIME_OUT", "DISABLE_AUTO_CLEAR_WHEN_NO_LOG", "true"), "false")
            ? 0
            : 1;
    sleepModeAfterUpload = ini.GetInt("LUMBRIX_TCL", "ENABLE_SLEEP_MODE_AFTER_UPLOADFILE", 1);
    dccArm0Description = ini.GetString("MAILRUN_INTERFACE", "DCC_ARM0_DESCRIPTION", "");
    dccArm0Id = ini.GetString("MAILRUN_INTERFACE", "DCC_ARM0_ID", "");
    dccArm0BlockSize = ini.GetInt("MAILRUN_INTERFACE", "DCC_ARM0_BLOCKSIZE", 0);
    dccArm0BlockCount = ini.GetInt("MAILRUN_INTERFACE", "DCC_ARM0_BLOCKCOUNT", 0);
    traceArm0Description = ini.GetString("MAILRUN_INTERFACE", "TRACE_ARM0_DESCRIPTION", "");
    traceShmId = ini.GetString("MAILRUN_INTERFACE", "TRACE_SHM_ID", "");
    traceShmBlockSize = ini.GetInt("MAILRUN_INTERFACE", "TRACE_SHM_BLOCKSIZE", 0);
    traceShmBlockCount = ini.GetInt("MAILRUN_INTERFACE", "TRACE_SHM_BLOCKCOUNT", 0);
    return 0;
}

int EngineConfig::XonTimerInterval(bool targetForcesXon) const {
    if (targetForcesXon)
        return 1000;
    if (xonInterval <= 0)
        return 0;
    // A positive setting is raised to at least 1000: 250 becomes 1000 and 2500 stays. A setting of
    // zero or less has already returned 0.
    return xonInterval < 1000 ? 1000 : xonInterval;
}

DiagnosticLog::~DiagnosticLog() {
    Close();
}

// The caller must hold mutex_. Several categories may point to one file, so files are closed
// through files_, once each, and the borrowed pointers in categories_ are cleared with them.
void DiagnosticLog::CloseLocked() {
    for (auto& [n, f] : files_)
        std::fclose(f);
    files_.clear();
    for (auto& c : categories_)
        c = nullptr;
    streams_.store(0, std::memory_order_relaxed);
}

void DiagnosticLog::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

void DiagnosticLog::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Close would lock mutex_ a second time, which a std::mutex does not allow.
    CloseLocked();
    owner_.tempStatsPath.clear();
    owner_.lastLogPath.clear();
    const IniFile ini = IniFile::Load(owner_.IniPath());
    for (int n = 0; n < kDiagnosticFileCount; ++n) {
        std::string path;
        if (!ini.Find(kTraceSection, "LOGFILE_" + std::to_string(n), &path))
            continue;
        // This word stands for a temporary statistics file, not a real path. The old file is
        // deleted first, since append mode would otherwise add to what an earlier run left.
        if (path == "LOG_SAVE_DIR") {
            path = owner_.TempFolder() + "/stsLog.tmp";
            owner_.tempStatsPath = path;
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        if (FILE* f = std::fopen(path.c_str(), "a"))
            files_[n] = f;
        // Set whether or not the file could be opened; the highest-numbered entry is the one that
        // remains.
        owner_.lastLogPath = path;
    }
    for (int c = 0; c < kDiagnosticCategoryCount; ++c) {
        // The value is the number of a LOGFILE_ entry, so CT_ERROR=1 sends errors to LOGFILE_1. A
        // category without a key, or whose file did not open, stays silent.
        const int n = ini.GetInt(kTraceSection, kCategoryKeys[c], -1);
        auto it = files_.find(n);
        if (n >= 0 && it != files_.end())
            categories_[c] = it->second;
    }
    uint32_t streams = 0;
    for (int c = 0; c < kDiagnosticCategoryCount; ++c)
        if (categories_[c])
            streams |= 1u << c;
    // One bit for each category with a file: categories 0 and 4 give 1 + 16 = 17. HasStream tests
    // these bits without taking the mutex.
    streams_.store(streams, std::memory_order_relaxed);
    owner_.showAverages = ini.GetInt(kTraceSection, "SHOW_AVG", 0);
}

bool DiagnosticLog::HasStream(int category) const {
    return category >= 0 && category < kDiagnosticCategoryCount &&
           (streams_.load(std::memory_order_relaxed) >> category & 1) != 0;
}

void DiagnosticLog::WriteText(int category, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock, because the log may have been closed since the caller asked
    // HasStream.
    if (category < 0 || category >= kDiagnosticCategoryCount || !categories_[category])
        return;
    std::fwrite(text.data(), 1, text.size(), categories_[category]);
    std::fflush(categories_[category]);
}

void DiagnosticLog::WriteTimeStamp(int category) {
    time_t now = std::time(nullptr);
    char buf[64];
    if (!ctime_r(&now, buf))
        return;
    // ctime_r ends its text with a newline, so none is added.
    WriteText(category, std::string("---- ") + buf);
}

// Replaces the trace section of the ini text and reopens the log so that the change takes effect
// at once. With both l1On and psOn false the section is only removed. The 1 written for each
// category refers to LOGFILE_1.
bool DiagnosticLog::WriteDefaultSection(bool l1On, bool psOn, bool ownDirectory, const std::string& directory,
                                        bool showAvg) {
    std::string text;
    {
        std::FILE* f = std::fopen(owner_.IniPath().c_str(), "rb");
        if (f) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
    }
    const size_t at = text.find("[LUMBRIX_TRACE]");
    if (at != std::string::npos) {
        // The section runs to the next opening bracket or, if there is none, to the end of the
        // text.
        const size_t next = text.find('[', at + 1);
        text.erase(at, next == std::string::npos ? std::string::npos : next - at);
    }
    if (l1On || psOn) {
        text += "\n[LUMBRIX_TRACE]\n";
        text += ownDirectory ? "LOGFILE_1=" + directory + "\n" : std::string("LOGFILE_1=LOG_SAVE_DIR\n");
        if (l1On)
            text += "CT_L1_STATISTICS=1\n";
        if (psOn)
            text += "CT_PS_STATISTICS=1\n";
        if (showAvg)
            text += "SHOW_AVG=1\n";
    }
    Close();
    const bool ok = WriteFileAtomically(owner_.IniPath(), text);
    // Runs even when the write failed, so logging resumes with whatever the ini then holds.
    Open();
    return ok;
}

bool DiagnosticLog::AppendStatistics(const std::string& logFileName) {
    if (owner_.tempStatsPath.empty())
        return false;
    // Closing flushes buffered text to the temporary file before it is copied. Close leaves
    // tempStatsPath alone, so the path is still valid below.
    Close();
    // Drops a four-character ending: "run1.dmp" becomes "run1_sts.log". A name of four characters
    // or fewer is kept whole.
    std::string target = logFileName.size() > 4 ? logFileName.substr(0, logFileName.size() - 4) : logFileName;
    target += "_sts.log";
    std::FILE* in = std::fopen(owner_.tempStatsPath.c_str(), "rb");
    std::FILE* out = in ? std::fopen(target.c_str(), "ab") : nullptr;
    if (!in || !out) {
        if (in)
            std::fclose(in);
        return false; // the logs stay closed until the next Open
    }
    bool ok = true;
    char block[10240];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, in);
        if (n && std::fwrite(block, 1, n, out) != n)
            ok = false;
        if (n < sizeof block)
            break;
    }
    std::fclose(in);
    // The last buffered bytes may be written only here, so a failed close counts as a failed copy.
    if (std::fclose(out) != 0)
        ok = false;
    if (ok) {
        std::error_code ec;
        std::filesystem::remove(owner_.tempStatsPath, ec);
    }
    Open();
    return ok;
}

std::string DiagnosticLog::TempStatsPath() const {
    return owner_.tempStatsPath;
}
std::string DiagnosticLog::LastLogPath() const {
    return owner_.lastLogPath;
}
int DiagnosticLog::ShowAverages() const {
    return owner_.showAverages;
}
