#pragma once
// Reading and writing single 32-bit registers of the target by address
// (CRegisterRWDlg's logic without its window): the value texts, the
// read/write script files, the history file, and the page workers that read
// until the target answers or run a script on a thread of their own.
//
// Threads: a RegisterWorker runs one job on its own thread; the running flag
// is an atomic the page clears (Cancel) and the job polls. Rows of finished
// accesses go to the job's row callback on the worker thread; the page hands
// them to the UI thread. Each ReadRegister call owns its watchdog, so reads
// from several threads never share state.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "AThread.h"

class LumbrixTran;

// ------------------------------------------------------------ value texts

// The value texts of the register tool (also the scenarios'), and the
// parsers of the register page's fields.
struct RegisterValueText {
    // "0x1234_ABCD": upper-case digits, an underscore after the fourth digit.
    static std::string Hex(uint32_t value);
    // 32 binary digits, most significant first, an underscore after every
    // group of four but the last (39 characters).
    static std::string Binary(uint32_t value);
    static std::string Format(uint32_t value, bool binary);
    // The text trimmed, every blank (space or tab) and underscore removed.
    static std::string Compact(std::string_view text);
    // 32 characters: character i sets bit 31 - i when it is '1'.
    static uint32_t ParseBits(std::string_view digits);
    // Leading hexadecimal digits (none: 0).
    static uint32_t ParseHex(std::string_view digits);
    // The register page's address: compacted it must be exactly 8 characters.
    static bool ParseAddress(std::string_view text, uint32_t& address);
    // The register page's value in format Hex (8 characters) or Binary (32);
    // a leading lower-case "0x" is dropped after compaction.
    static bool ParseValue(std::string_view text, bool binary, uint32_t& value);
};

// ------------------------------------------------------------ scripts

struct RegisterStep {
    uint32_t address = 0;
    bool isRead = false;
    bool isBinary = false;
    uint32_t value = 0; // to write; the value read for a read step
    bool operator==(const RegisterStep&) const = default;
};

// The lines of a text as a line reader with a 1000-byte buffer gives them:
// at most 999 characters at a time (a longer line comes as several), the
// line end removed.
std::vector<std::string> SplitRegisterFileLines(std::string_view content);
// A line with tabs as blanks, trimmed at both ends.
std::string NormalizeRegisterLine(std::string_view line);

// "addr R" and "addr W value" lines; "//" comments and malformed lines are
// skipped. A read step takes the display format of the last write before it.
std::vector<RegisterStep> ParseRegisterScript(std::string_view content);

// ------------------------------------------------------------ history

struct RegisterHistoryRow {
    std::string address; // hex form
    std::string access;  // "R" or "W"
    std::string value;   // in the step's display format
    bool operator==(const RegisterHistoryRow&) const = default;
};
RegisterHistoryRow MakeHistoryRow(uint32_t address, bool read, uint32_t value, bool binary);
// "%s\t%s\t%s\n" per row. False with the system's error code when the file
// cannot be created.
bool SaveRegisterHistory(const std::string& path, const std::vector<RegisterHistoryRow>& rows,
                         int& errorCode);

// ------------------------------------------------------------ engine access

// What the register tool needs of the engine: one blocking read of a 32-bit
// word (ended by AbortRead) and one write.
class RegisterEngine {
public:
    virtual ~RegisterEngine() = default;
    virtual bool ReadWord(uint32_t address, uint32_t& value) = 0;
    virtual void AbortRead() = 0;
    virtual bool WriteWord(uint32_t address, const uint8_t* data, int length) = 0;
};

// The document's engine: reads with the normal-processor memory read
// (length 4, chunk 1024, memory type 0, access flag set), writes with the
// memory-write command.
class LumbrixRegisterEngine final : public RegisterEngine {
public:
    explicit LumbrixRegisterEngine(LumbrixTran& engine) : engine_(engine) {}
    bool ReadWord(uint32_t address, uint32_t& value) override;
    void AbortRead() override;
    bool WriteWord(uint32_t address, const uint8_t* data, int length) override;

private:
    LumbrixTran& engine_;
};

// CRegisterRWSheet's shared part: the engine and the busy flag both pages
// test before starting a worker.
class RegisterRWSheet {
public:
    static constexpr int64_t kWatchdogMs = 10000;
    explicit RegisterRWSheet(RegisterEngine& engine, int64_t watchdogMs = kWatchdogMs)
        : engine_(engine), watchdogMs_(watchdogMs) {}

    // The word at address under a watchdog that aborts the engine's wait;
    // false and 0 when the target did not answer (or the engine was busy).
    bool ReadRegister(uint32_t address, uint32_t& value);
    // The little-endian bytes of value; true when the command was sent.
    bool WriteRegister(uint32_t address, uint32_t value);
    RegisterEngine& Engine() { return engine_; }

    std::atomic<bool> busy{false};

private:
    RegisterEngine& engine_;
    int64_t watchdogMs_;
};

// ------------------------------------------------------------ workers

// One page's worker: a job on its own thread with the page's running flag.
// Start joins a previous job first (a cancelled one ends at its next test of
// the flag, at the latest when its read returns). Stop clears the flag, ends
// a pending read and joins.
class RegisterWorker : public AThread {
public:
    using Job = std::function<void(RegisterWorker&)>;
    explicit RegisterWorker(RegisterEngine* engine = nullptr) : engine_(engine) {}
    ~RegisterWorker() override;

    // False when the thread could not be made (the page stays idle).
    bool StartJob(Job job);
    // Cancel: the flag cleared, the sleeper woken; the thread is not joined.
    void Cancel();
    void Stop() override;
    int Run() override;

    bool Running() const { return running_.load(); }
    // The job has ended (or none was started).
    bool Ended() const { return ended_.load(); }
    // Counts the starts and cancels: rows of an older run are stale.
    uint64_t Generation() const { return generation_.load(); }
    // Sleeps the interval unless Cancel comes first; false when cancelled.
    bool SleepRetry(int milliseconds);

private:
    RegisterEngine* engine_;
    Job job_;
    std::atomic<bool> running_{false};
    std::atomic<bool> ended_{true};
    std::atomic<uint64_t> generation_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

// A finished access for the history list (any thread).
using RegisterRowSink = std::function<void(const RegisterHistoryRow&)>;

// The register page's reader (on its worker): reads until the target
// answers or the flag is cleared; the row only while the flag is still set.
void ReadRegisterThread(RegisterWorker& worker, RegisterRWSheet& sheet, uint32_t address, bool binary,
                        int retryMs, const RegisterRowSink& row);
// The register page's script run (on its worker): the steps in order; a read
// repeats until answered, a write that was not sent ends the run.
void RunScriptThread(RegisterWorker& worker, RegisterRWSheet& sheet, std::vector<RegisterStep> steps,
                     int retryMs, const RegisterRowSink& row);

// The page's texts.
struct RegisterTexts {
    static constexpr const char* kBusy = "Some data is still transferring, please try again later.";
    static constexpr const char* kBadAddress = "The addr is invalid.";
    static constexpr const char* kBadValue = "The value is invalid.";
    static constexpr const char* kWriteFailed = "Failed to write register.";
    static constexpr const char* kReadThreadFailed = "Failed to create ReadRegisterThread";
    static constexpr const char* kScriptThreadFailed = "Failed to create RunScriptThread";
    static constexpr const char* kReading = "Status: Reading...";
    static constexpr const char* kRunning = "Status: Running...";
    static constexpr const char* kDone = "Status: Done";
    static constexpr const char* kCancel = "Status: Cancel";
};
