#pragma once
// The dialog "Extract Memory Dump File" without its window: the fields of its
// controls, the two commands, the browse steps, a dropped dump, F5 (logging
// on), the recent paths and the extraction itself, which runs on a worker
// thread so that the window stays responsive and the user can cancel it.
//
// The window implements SymharvestDialogHost (file and folder choosers,
// message boxes, showing the fields and the progress) and calls PollJob from
// a timer while a job runs; the job's messages are shown when it has ended.
//
// Recent paths: the values "RecentFile" (last dump) and "RecentFileElf"
// (last ELF image) of the section "Symharvest" of "profile.ini" in the
// program folder; a value whose file no longer exists is not offered.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ElfReader.h"
#include "SymharvestLog.h"

// One command's work: the container (and the ELF image when set).
struct SymharvestJob {
    std::string dumpPath;
    std::string folder; // ends with '/'; empty in version-only mode
    bool versionOnly = false;
    std::string elfPath; // set: the load-version check follows the container
};

struct SymharvestJobResult {
    std::vector<std::string> messages; // the container readers' texts, in order
    std::string loadInformation;
    bool cancelled = false;
    bool elfChecked = false;
    ElfVersionCheck check;
};

// Progress and cancellation of a running job, shared with the worker thread.
struct SymharvestJobControl {
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> readingElf{false};
    // Called on the worker thread after each step of progress (a test seam).
    std::function<void()> onProgress;
};

// Runs a job on the calling thread.
SymharvestJobResult RunSymharvestJob(const SymharvestJob& job, SymharvestLog* log, SymharvestJobControl& control);

class SymharvestDialogHost {
public:
    virtual ~SymharvestDialogHost() = default;
    // The open-file dialog with a filter ("Description|pattern|...||") and an
    // initial file name (a path selects that file in its folder); the chosen
    // path, "" when cancelled.
    virtual std::string ChooseFile(const std::string& filter, const std::string& initialName) = 0;
    // The folder chooser (CDirDialog); true with the folder when the user
    // confirmed one.
    virtual bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& folder) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The fields changed: show them at once.
    virtual void Refresh() = 0;
    // A job started (show its progress, refuse other commands) or ended.
    virtual void JobStarted() = 0;
    virtual void JobEnded() = 0;
};

class SymharvestDialogModel {
public:
    static constexpr const char* kProfileSection = "Symharvest";
    static constexpr const char* kRecentFile = "RecentFile";
    static constexpr const char* kRecentFileElf = "RecentFileElf";
    // The longest recent path read back.
    static constexpr size_t kMaxRecentPath = 1023;
    static constexpr const char* kBinFilter = "bin Files (*.bin)|*.bin|All Files (*.*)|*.*||";
    static constexpr const char* kElfFilter = "elf Files (*.elf)|*.elf|All Files (*.*)|*.*||";
    static constexpr const char* kDefaultBinName = "MemoryDump.bin";
    static constexpr const char* kOutputTitle = "Set Output Path";
    static constexpr const char* kNoLoadInformation = "N/A. No load information.";
    static constexpr const char* kExtractingBin = "Extracting bin ...";
    static constexpr const char* kExtractingElf = "Extracting elf ...";
    static constexpr const char* kFinish = "Finish.";
    static constexpr const char* kCancelled = "Cancelled.";

    // The log at logPath is rotated here (the old one becomes ".bak").
    SymharvestDialogModel(SymharvestDialogHost& host, const std::string& logPath);
    // A running job is cancelled and waited for.
    ~SymharvestDialogModel();
    SymharvestDialogModel(const SymharvestDialogModel&) = delete;
    SymharvestDialogModel& operator=(const SymharvestDialogModel&) = delete;

    // The path edits (the window keeps them in step with its controls).
    std::string binPath;
    std::string elfPath;
    // The load information field, the ELF version field, the status line.
    const std::string& BinVersion() const { return binVersion_; }
    const std::string& ElfVersion() const { return elfVersion_; }
    const std::string& Status() const { return status_; }
    // The load information of the last container read.
    const std::string& LoadInformation() const { return loadInformation_; }

    void SetStatus(const std::string& text);
    void ClearVersionInfo();
    // path becomes the stored value when its file can be read; else it stays.
    static void LoadRecentPath(const std::string& valueName, std::string& path);
    static void SaveRecentPath(const std::string& valueName, const std::string& path);
    // The open-file dialogs; true when a path was chosen (it is in the edit).
    bool BrowseBinFile();
    bool BrowseElfFile();

    void OnExtractMemoryAndSave();
    void OnExtractVersionAndCompare();
    // A file dropped on the dialog: a path ending in ".bin" (exact case) is
    // extracted into its own folder; true when it was taken.
    bool OnDropFiles(const std::string& path);
    // F5: logging on for the life of the dialog.
    void OnKeyF5() { log_.SwitchOn(); }
    const SymharvestLog& Log() const { return log_; }

    // The folder a dump's regions go to when dropped, and where the folder
    // chooser starts: the dump's folder, "./" for a bare name.
    static std::string DumpFolderOf(const std::string& dumpPath);

    bool Busy() const { return worker_ != nullptr; }
    // Percent of the container read by the running job.
    int ProgressPercent() const;
    void CancelJob();
    // While a job runs, on the window's thread: follows its progress; true
    // (after the results are shown) once it has ended or when none runs.
    bool PollJob();
    // Waits for the running job to end, then as PollJob.
    void WaitForJob();
    // Called on the worker thread after each step of progress (tests).
    void SetProgressHook(std::function<void()> hook) { progressHook_ = std::move(hook); }

private:
    class Worker;
    void ExtractDump(const std::string& dumpPath, const std::string& folder, bool versionOnly,
                     const std::string& elf);
    void FinishJob(const SymharvestJobResult& result);

    SymharvestDialogHost& host_;
    SymharvestLog log_;
    std::string binVersion_;
    std::string elfVersion_;
    std::string status_;
    std::string loadInformation_;
    SymharvestJob job_;
    std::unique_ptr<Worker> worker_;
    std::function<void()> progressHook_;
};
